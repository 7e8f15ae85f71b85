// Value model of the tool, parameter and result classes: defaults, what copies share and what
// they own, moves, self-assignment and destruction.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "ovix/ovix.h"

namespace geo = meridex::geometry;
using namespace ovix;

namespace {

// A pointer to a protected member, formed inside a derived class (where it is accessible) and
// applied to objects from outside.
#define OPEN_MEMBER(Class, member)                                 \
  ([] {                                                            \
    struct Open : Class {                                          \
      static constexpr auto pointer() { return &Open::member; }    \
    };                                                             \
    return Open::pointer();                                        \
  }())

// ---- Handles: classes whose copies share implementation objects ----

// The shared members of each handle class.
template <class T>
struct Shares;

// Specialises `Shares` for one class. The arguments are expanded inside `members`, so they can use
// its parameter `object`. std::tie yields references to the shared pointers, not copies, so
// looking at the members leaves their use counts alone.
#define SHARES(Class, ...)                                                          \
  template <>                                                                       \
  struct Shares<Class> {                                                            \
    static auto members(const Class& object) { return std::tie(__VA_ARGS__); }         \
  };
// Usable only inside SHARES, since it relies on a variable called `object`. A pointer to an
// inherited member has the type of the class that declares it, so it applies to a plain `Class`
// object and not just to the local `Open`.
#define SHARE(Class, member) (object.*OPEN_MEMBER(Class, member))

// A class in HandleTypes needs a line here: the primary template is only declared, so a missing
// entry stops the build. ExtractBlobs, BarcodeReader and CalibBoardModel name two members, and
// their count vectors have two entries.
SHARES(CaliperMeasurePairs, SHARE(CaliperMeasurePairs, impl))
SHARES(FindEllipse, SHARE(FindEllipse, impl))
SHARES(TipPosition, SHARE(TipPosition, impl))
SHARES(EdgeWidthMeasure, SHARE(EdgeWidthMeasure, impl))
SHARES(FindEdgePair, SHARE(FindEdgePair, impl))
SHARES(CaliperSingleEdge, SHARE(CaliperSingleEdge, impl))
SHARES(CaliperDualEdge, SHARE(CaliperDualEdge, impl))
SHARES(FindCircle, SHARE(FindCircle, impl))
SHARES(FindLine, SHARE(FindLine, impl))
SHARES(SingleEdgeInspect, SHARE(SingleEdgeInspect, impl))
SHARES(DualEdgeInspect, SHARE(DualEdgeInspect, impl))
SHARES(BlobHierarchies, SHARE(BlobHierarchies, impl))
SHARES(ExtractBlobs, SHARE(ExtractBlobs, impl), SHARE(ExtractBlobs, labels))
SHARES(ExtractBlobsExc, SHARE(ExtractBlobsExc, impl))
SHARES(BlobExc, SHARE(BlobExc, impl))
SHARES(EvaluateImageSharpness, SHARE(EvaluateImageSharpness, impl))
SHARES(TemplateMatchDof, SHARE(TemplateMatchDof, impl))
SHARES(TemplateMatchModel, SHARE(TemplateMatchModel, impl))
SHARES(TemplateMatchRuntime, SHARE(TemplateMatchRuntime, impl))
SHARES(TemplateMatchResultSet, SHARE(TemplateMatchResultSet, impl))
SHARES(TemplateMatchResult, SHARE(TemplateMatchResult, impl))
SHARES(RegionSearch, SHARE(RegionSearch, impl))
SHARES(RegionSearchResult, SHARE(RegionSearchResult, impl))
SHARES(RegionSearchResultSet, SHARE(RegionSearchResultSet, impl))
SHARES(BarcodeReader, SHARE(BarcodeReader, settings), SHARE(BarcodeReader, decoder))
SHARES(CalibBoardModel, SHARE(CalibBoardModel, layout), SHARE(CalibBoardModel, detector))

// Use counts of all shared members, in member order.
template <class T>
std::vector<long> use_counts(const T& object) {
  std::vector<long> counts;
  // The comma fold pushes from left to right, which gives the member order. The pack is taken by
  // reference because a copied shared pointer would raise the count being read.
  std::apply([&](const auto&... shared) { (counts.push_back(shared.use_count()), ...); },
             Shares<T>::members(object));
  return counts;
}

// True when every shared member of `a` points to the same object as the same member of `b`. A null
// pointer counts as not shared, so two empty handles give false.
template <class T>
bool shares_all(const T& a, const T& b) {
  bool same = true;
  auto ma = Shares<T>::members(a);
  auto mb = Shares<T>::members(b);
  std::apply([&](const auto&... x) {
    // Both packs expand in the same fold, so the members are compared pairwise, first with first
    // and second with second, not each with all. `mb` is captured by reference from the enclosing
    // function.
    std::apply([&](const auto&... y) { ((same = same && x && x.get() == y.get()), ...); }, mb);
  }, ma);
  return same;
}

// An empty fixture that only carries the type parameter; the typed tests below run once for each
// type in the list.
template <class T>
class Handle : public ::testing::Test {};
using HandleTypes =
    ::testing::Types<CaliperMeasurePairs, FindEllipse, TipPosition, EdgeWidthMeasure, FindEdgePair,
                     CaliperSingleEdge, CaliperDualEdge, FindCircle, FindLine, SingleEdgeInspect,
                     DualEdgeInspect, BlobHierarchies, ExtractBlobs, ExtractBlobsExc, BlobExc,
                     EvaluateImageSharpness, TemplateMatchDof, TemplateMatchModel,
                     TemplateMatchRuntime, TemplateMatchResultSet, TemplateMatchResult,
                     RegionSearch, RegionSearchResult, RegionSearchResultSet, BarcodeReader,
                     CalibBoardModel>;
TYPED_TEST_SUITE(Handle, HandleTypes, ::testing::internal::DefaultNameGenerator);

// Follows the counts of one handle through copying, assignment and destruction.
TYPED_TEST(Handle, CopiesShareAndReleaseTheirShare) {
  TypeParam source;
  const std::vector<long> alone = use_counts(source);
  // A count of 1 also shows that a default-constructed handle already holds an object: a null
  // shared pointer would report 0.
  for (long count : alone) EXPECT_EQ(count, 1);
  {
    TypeParam copy(source);
    EXPECT_TRUE(shares_all(copy, source));
    TypeParam assigned;
    assigned = source;
    EXPECT_TRUE(shares_all(assigned, source));
    // The three owners are `source`, `copy` and `assigned`. The object `assigned` was built with
    // has been let go and does not count.
    for (long count : use_counts(source)) EXPECT_EQ(count, 3);
  }
  // Both copies are gone here, so every member must be back at the count taken before the block; a
  // higher number would mean a share that was never released.
  EXPECT_EQ(use_counts(source), alone);
}

TYPED_TEST(Handle, SelfAssignmentKeepsTheObjectAndItsCounts) {
  TypeParam object;
  // The second handle keeps the shared objects alive and reachable, so an assignment that swapped
  // them for new ones would show up against it.
  TypeParam other(object);
  const std::vector<long> before = use_counts(object);
  // `*&object` names the same object but avoids the warning compilers give for a plain
  // self-assignment.
  object = *&object;
  EXPECT_EQ(use_counts(object), before);
  EXPECT_TRUE(shares_all(object, other));
}

TYPED_TEST(Handle, CopyOutlivesItsSource) {
  auto source = std::make_unique<TypeParam>();
  TypeParam copy(*source);
  // Destroying the source must leave the copy as the only owner, with its objects still alive.
  source.reset();
  for (long count : use_counts(copy)) EXPECT_EQ(count, 1);
}

TYPED_TEST(Handle, AssignmentReleasesTheTargetsOldObjects) {
  TypeParam target;
  TypeParam source;
  // Weak pointers to const void can watch members of differing types and do not keep them alive.
  std::vector<std::weak_ptr<const void>> old;
  std::apply([&](const auto&... shared) { (old.push_back(shared), ...); },
             Shares<TypeParam>::members(target));
  target = source;
  // The target was the sole owner of its first objects, so the assignment must have destroyed
  // them; an unexpired pointer would mean a leaked share.
  for (const auto& weak : old) EXPECT_TRUE(weak.expired());
}

TEST(Handle, MovedBarcodeReaderLeavesItsSourceEmpty) {
  BarcodeReader source;
  // Holds a second share, so the objects can still be compared after `source` has been emptied.
  const BarcodeReader witness(source);
  BarcodeReader moved(std::move(source));
  // Moving transfers the pointers instead of copying them: both members of the source become null
  // and report 0.
  EXPECT_EQ(use_counts(source), (std::vector<long>{0, 0}));
  EXPECT_TRUE(shares_all(moved, witness));
  BarcodeReader target;
  target = std::move(moved);
  EXPECT_EQ(use_counts(moved), (std::vector<long>{0, 0}));
  // The remaining owners are `witness` and `target`. The object `target` started with was released
  // by the move.
  EXPECT_EQ(use_counts(witness), (std::vector<long>{2, 2}));
}

// Tools that hold members of their own beside the shared object copy those members deeply.
TEST(Handle, OwnMembersOfToolsAreCopiedDeeply) {
  CaliperSingleEdge caliper;
  // OPEN_MEMBER yields a pointer to member, so one pointer serves both the original and its copy
  // through the .* operator.
  const auto results = OPEN_MEMBER(CaliperSingleEdge, results);
  const auto mask = OPEN_MEMBER(CaliperSingleEdge, mask_region);
  (caliper.*results).resize(3);
  (caliper.*mask).resize(2);
  // The copy has to be made after both vectors are filled; emptying them in the copy then must not
  // reach the original's 3 results and 2 mask entries.
  CaliperSingleEdge copy(caliper);
  (copy.*results).clear();
  (copy.*mask).clear();
  EXPECT_EQ((caliper.*results).size(), 3u);
  EXPECT_EQ((caliper.*mask).size(), 2u);

  AnnularEdgeWidthMeasure measure;
  // The measure holds an AnnularCaliper, which itself holds the results and the single-edge
  // caliper, so reaching them takes two steps.
  const auto inner = OPEN_MEMBER(AnnularEdgeWidthMeasure, caliper);
  const auto inner_caliper = OPEN_MEMBER(AnnularCaliper, caliper);
  const auto annular_results = OPEN_MEMBER(AnnularCaliper, results);
  ((measure.*inner).*annular_results).resize(4);
  AnnularEdgeWidthMeasure measure_copy;
  // Goes through assignment, while the caliper above was copy-constructed, so both ways of copying
  // are covered.
  measure_copy = measure;
  ((measure_copy.*inner).*annular_results).clear();
  EXPECT_EQ(((measure.*inner).*annular_results).size(), 4u);
  // The inner single-edge caliper is a handle: both measures reach one implementation object.
  EXPECT_TRUE(shares_all((measure.*inner).*inner_caliper, (measure_copy.*inner).*inner_caliper));
}

// ---- Profile caliper sets ----

TEST(ProfileCaliperSetValues, TypeThroughTheBase) {
  LineProfileCaliperSet line;
  CircleProfileCaliperSet circle;
  const ProfileCaliperSet& line_base = line;
  const ProfileCaliperSet& circle_base = circle;
  EXPECT_EQ(line_base.get_type(), ProfileCaliperSet::kLineSeg);
  EXPECT_EQ(circle_base.get_type(), ProfileCaliperSet::kCircleArc);
  LineProfileCaliperSet line_copy(line);
  // The copy is asked through its base again: the type code has to survive copying, and here it is
  // compared with its plain value.
  EXPECT_EQ(static_cast<ProfileCaliperSet&>(line_copy).get_type(), 0);
}

TEST(ProfileCaliperSetValues, NewSetsLayNoCalipers) {
  // A set that has not been configured answers an empty list.
  EXPECT_TRUE(LineProfileCaliperSet().get_caliper_rects().empty());
  EXPECT_TRUE(CircleProfileCaliperSet().get_caliper_rects().empty());
}

// ---- Defaults ----

TEST(Defaults, EdgeInspectionParameters) {
  const EdgePositionDefectParams defect;
  EXPECT_EQ(defect.min_distance, 4.0);
  EXPECT_EQ(defect.max_distance, 1000.0);
  EXPECT_TRUE(defect.size_enabled);
  EXPECT_EQ(defect.min_size, 10.0);
  EXPECT_EQ(defect.max_size, 1000.0);
  EXPECT_TRUE(defect.area_enabled);
  EXPECT_EQ(defect.min_area, 10.0);
  EXPECT_EQ(defect.max_area, 1000.0);
  EXPECT_FALSE(defect.filter_left_defect);
  EXPECT_FALSE(defect.filter_right_defect);
  EXPECT_EQ(defect.st_sort_type, kEdgeFlawSortByPos);
  EXPECT_EQ(defect.max_defects_num, 1000);

  const EdgeGapParams gap;
  EXPECT_TRUE(gap.gap_enabled);
  EXPECT_EQ(gap.gap_min, 3.0);
  EXPECT_EQ(gap.gap_max, 1000.0);
  EXPECT_EQ(gap.max_gaps_num, 1000);
  EXPECT_FALSE(gap.ignore_gap_end);
  EXPECT_EQ(gap.st_sort_type, kEdgeFlawSortByPos);

  const EdgeFitParams fit;
  EXPECT_FALSE(fit.filter_outliers_enabled);
  EXPECT_FALSE(fit.rescore_enabled);
  EXPECT_FALSE(fit.refit_enabled);
  EXPECT_EQ(fit.fit_distance_filter, 5);
  // A single argument switches outlier filtering on and leaves the other settings at their
  // defaults.
  const EdgeFitParams filtering(true);
  EXPECT_TRUE(filtering.filter_outliers_enabled);
  EXPECT_EQ(filtering.fit_distance_filter, 5);
  EXPECT_FALSE(filtering.rescore_enabled);
  EXPECT_FALSE(filtering.refit_enabled);
  // The constructor takes the distance second although it is stored last.
  const EdgeFitParams ordered(false, 9, true, false);
  // The three later arguments can be told apart by their results: 9 must land in the distance,
  // true in the rescoring flag and false in the refitting flag.
  EXPECT_EQ(ordered.fit_distance_filter, 9);
  EXPECT_TRUE(ordered.rescore_enabled);
  EXPECT_FALSE(ordered.refit_enabled);

  const DualEdgeScoreParams dual;
  EXPECT_TRUE(dual.single_edge_score_param.first_edge_enabled);
  EXPECT_FALSE(dual.single_edge_score_param.strongest_edge_enabled);
  // The pair parameters embed the single-edge ones, so the nested defaults are checked through
  // them.
  EXPECT_EQ(dual.single_edge_score_param.score_threshold, 20);
  EXPECT_FALSE(dual.pair_size_enabled);
  EXPECT_EQ(dual.pair_size, 10.0);
}

TEST(Defaults, ResultsAndFeatures) {
  const AnnularEdgeWidthMeasureResult annular;
  EXPECT_EQ(annular.width.radian, 0.0f);
  EXPECT_EQ(annular.edge_angles.first.radian, 0.0f);
  EXPECT_EQ(annular.edge_angles.second.radian, 0.0f);

  const EdgeWidthMeasureResult width;
  EXPECT_TRUE(width.edges_points.empty());
  EXPECT_TRUE(width.edges_width.empty());
  // The ids start at 0 although no widths exist, so an id is only meaningful once `edges_width` is
  // known not to be empty.
  EXPECT_EQ(width.max_width_id, 0);
  EXPECT_EQ(width.min_width_id, 0);

  const PointFeat feat;
  EXPECT_EQ(feat.pt.x, 0.0f);
  EXPECT_EQ(feat.pt.y, 0.0f);
  EXPECT_EQ(feat.angle, 0.0);
  // The magnitude starts at -1 while weight and score start at 1, so a new feature is not simply
  // all zeros.
  EXPECT_EQ(feat.magnitude, -1.0);
  EXPECT_EQ(feat.weight, 1.0);
  EXPECT_EQ(feat.score, 1.0);
  EXPECT_FALSE(feat.is_mod_180);
  EXPECT_EQ(feat.size.width, 0.0);
  EXPECT_EQ(feat.size.height, 0.0);
  EXPECT_EQ(feat.pyr_level, 0);

  const VisionSystemCalibResult vision;
  EXPECT_EQ(vision.verticality_x, 0.0);
  EXPECT_EQ(vision.verticality_y, 0.0);
  EXPECT_EQ(vision.board_pos.x, 0.0f);
  EXPECT_EQ(vision.board_angle.radian, 0.0f);
  EXPECT_EQ(vision.pixel_equivalent, 0.0);
  EXPECT_EQ(vision.mtf, 0.0);
  for (double channel : vision.rgb.val) EXPECT_EQ(channel, 0.0);

  const CaliperSingleEdgeResult single;
  EXPECT_EQ(single.score, 0.0);
  EXPECT_EQ(single.polarity, EdgePolarityType::kDarkToLight);
  const BarcodeResult barcode;
  EXPECT_EQ(barcode.score, 0.0f);
  EXPECT_EQ(barcode.barcode_type, kBarTypeNone);
}

TEST(Defaults, LabelClasses) {
  const extend::KeyPoint key;
  // A key point wraps a PointFeat and must not override that class's own defaults.
  EXPECT_EQ(key.point_feat.magnitude, -1.0);
  EXPECT_EQ(key.point_feat.weight, 1.0);
  EXPECT_EQ(key.point_feat.score, 1.0);
  EXPECT_TRUE(key.name.empty());
  EXPECT_TRUE(key.ext_info.empty());

  const extend::LabelRegion region;
  EXPECT_TRUE(region.polygon.outer.empty());
  EXPECT_TRUE(region.polygon.inners.empty());
  EXPECT_EQ(region.angle, 0.0f);
  EXPECT_EQ(region.score, 0.0f);

  const extend::Label label;
  EXPECT_EQ(label.dataset_type, extend::Label::kUnknown);
  EXPECT_EQ(label.score, 0.0f);
  EXPECT_EQ(label.img_size.width, 0.0);
  EXPECT_TRUE(label.regions.empty());
}

TEST(Defaults, CalibrationBoardAndBarcodeParameters) {
  const CalibBoardModel board;
  // These settings are protected, so the test reads them through member pointers; .* works on a
  // const object because it only reads here.
  EXPECT_EQ(board.*OPEN_MEMBER(CalibBoardModel, type), CalibBoardModel::kOVBoardRect);
  EXPECT_EQ(board.*OPEN_MEMBER(CalibBoardModel, background), CalibBoardModel::kWhite);
  EXPECT_EQ(board.*OPEN_MEMBER(CalibBoardModel, grid_width), 7);
  EXPECT_EQ(board.*OPEN_MEMBER(CalibBoardModel, grid_height), 7);
  EXPECT_EQ(board.*OPEN_MEMBER(CalibBoardModel, scale), 0.00375);

  EXPECT_EQ(BarDecodeParam().type, kBarTypeNone);
  // Each derived parameter class has to set the type for itself: the base leaves it at
  // kBarTypeNone, and any code that sees only the base part has just this field to tell them
  // apart.
  EXPECT_EQ(BarDecodeParamCode128().type, kBarTypeCode128);
  EXPECT_EQ(BarDecodeParamCode39().type, kBarTypeCode39);
  EXPECT_EQ(BarDecodeParamCode93().type, kBarTypeCode93);
  EXPECT_EQ(BarDecodeParamEAN13().type, kBarTypeEAN13);
  EXPECT_EQ(BarDecodeParamEAN8().type, kBarTypeEAN8);
  EXPECT_EQ(BarDecodeParamUPCA().type, kBarTypeUPCA);
  EXPECT_EQ(BarDecodeParamUPCE().type, kBarTypeUPCE);
  const BarDecodeParamCode39 code39;
  EXPECT_EQ(code39.check_sum_character, kBarCheckSumTypeCheckNone);
  EXPECT_FALSE(code39.full_ascii);

  const OvvBarcodeReader reader;
  // Unlike a plain BarDecodeParam, which starts with no type, this reader starts on Code 128.
  EXPECT_EQ(reader.*OPEN_MEMBER(OvvBarcodeReader, barcode_type), kBarTypeCode128);
}

// ---- 3-D shapes, poses and fit models ----

struct ShapeCase {
  // One row of the shape table: the expected type code, a maker and a copier. The functions hide
  // the concrete class, so a single loop can handle all the shapes.
  Geometry3DBase::GeometryType code;
  std::unique_ptr<Geometry3DBase> (*make)();
  std::unique_ptr<Geometry3DBase> (*copy)(const Geometry3DBase&);
};

// Builds the row for shape class S. The lambdas capture nothing, which lets them convert to the
// plain function pointers that ShapeCase stores.
template <class S>
ShapeCase shape_case(Geometry3DBase::GeometryType code) {
  return {code, [] { return std::unique_ptr<Geometry3DBase>(new S()); },
          [](const Geometry3DBase& s) {
            return std::unique_ptr<Geometry3DBase>(new S(static_cast<const S&>(s)));
          }};
}

TEST(Shapes3D, CopiesKeepTheirTypeCode) {
  const ShapeCase cases[] = {
      shape_case<Plane3D>(Geometry3DBase::kPlane3D),
      shape_case<Sphere3D>(Geometry3DBase::kSphere3D),
      shape_case<Line3D>(Geometry3DBase::kLine3D),
      shape_case<LineSeg3D>(Geometry3DBase::kLineSeg3D),
      shape_case<Circle3D>(Geometry3DBase::kCircle3D),
      shape_case<AlignedBox3D>(Geometry3DBase::kAlignedBox3D),
      shape_case<Box3D>(Geometry3DBase::kBox3D),
      shape_case<Cylinder3D>(Geometry3DBase::kCylinder3D),
  };
  for (const ShapeCase& c : cases) {
    auto shape = c.make();
    EXPECT_EQ(shape->geometry_type(), c.code);
    // The copier casts its argument down to the concrete class without a check, so it may only be
    // given a shape made by the same row, as here.
    EXPECT_EQ(c.copy(*shape)->geometry_type(), c.code);
  }
}

TEST(Shapes3D, DefaultValues) {
  const Plane3D plane;
  EXPECT_EQ(plane.norm()[2], 1.0);
  EXPECT_EQ(plane.plane_point().x, 0.0);
  EXPECT_EQ(Sphere3D().radius(), 1.0);
  EXPECT_EQ(Line3D().norm()[2], 1.0);
  // Together with the z normals above, this gives the default shapes a common direction along the
  // z axis.
  EXPECT_EQ(LineSeg3D().point2().z, 1.0);
  EXPECT_EQ(Circle3D().radius(), 1.0);
  EXPECT_EQ(AlignedBox3D().size()[1], 1.0);
  EXPECT_EQ(Box3D().size()[0], 1.0);
  const Cylinder3D cylinder;
  EXPECT_EQ(cylinder.radius(), 1.0);
  EXPECT_EQ(cylinder.height(), 1.0);
}

TEST(Shapes3D, AssignmentCopiesMembersAndKeepsTheTargetsClass) {
  Sphere3D a;
  a.update(Point3d(1, 2, 3), 4);
  Sphere3D b;
  b = a;
  EXPECT_EQ(b.center().y, 2.0);
  EXPECT_EQ(b.radius(), 4.0);
  // Self-assignment must leave the radius of 4 in place.
  b = *&b;
  EXPECT_EQ(b.radius(), 4.0);
  // Through the base only the type code is copied.
  Plane3D plane;
  // Calling the assignment on a base reference selects the base's operator, so the sphere's centre
  // and radius have nowhere to go.
  static_cast<Geometry3DBase&>(plane) = a;
  // The plane now carries the sphere's code while its normal is untouched, so after such an
  // assignment the code does not tell the object's class.
  EXPECT_EQ(plane.type, Geometry3DBase::kSphere3D);
  EXPECT_EQ(plane.norm()[2], 1.0);
}

// Reads one element of a matrix of doubles. The row offset is counted in bytes through the step,
// so rows with padding work too; neither the type nor the indices are checked.
double element(const Mat& m, int r, int c) {
  return reinterpret_cast<const double*>(m.data + r * m.step.p[0])[c];
}

TEST(Shapes3D, PosesAreIdentityByDefaultAndCopiesOwnTheirMatrix) {
  Box3D box;
  // Reaches the pose stored in the box itself. The public `pose().get_rt_matrix()` answers a copy,
  // through which the storage could not be compared.
  const auto box_pose = OPEN_MEMBER(Box3D, pose_);
  Mat rt = box.pose().get_rt_matrix();
  ASSERT_EQ(rt.rows, 4);
  ASSERT_EQ(rt.cols, 4);
  ASSERT_EQ(rt.type(), OV_64FC1);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(element(rt, r, c), r == c ? 1.0 : 0.0);

  const auto pose_matrix = OPEN_MEMBER(Pose3DRT, rt);
  Box3D copy(box);
  // Copying a Mat alone would share its pixels, so distinct data pointers show that the pose
  // clones its matrix.
  EXPECT_NE(((copy.*box_pose).*pose_matrix).data, ((box.*box_pose).*pose_matrix).data);
  // Element 3 of the first row is row 0, column 3, the x translation of the 4 x 4 matrix. Written
  // through the copy, it must stay 0 in `box`.
  reinterpret_cast<double*>(((copy.*box_pose).*pose_matrix).data)[3] = 5.0;
  EXPECT_EQ(element(box.pose().get_rt_matrix(), 0, 3), 0.0);
  box = copy;
  EXPECT_EQ(element(box.pose().get_rt_matrix(), 0, 3), 5.0);
  // The assignment has brought the value 5 over but not the buffer, so a later write to one pose
  // stays out of the other.
  EXPECT_NE(((copy.*box_pose).*pose_matrix).data, ((box.*box_pose).*pose_matrix).data);
  // An assignment that released its matrix before copying would lose the 5 here.
  box = *&box;
  EXPECT_EQ(element(box.pose().get_rt_matrix(), 0, 3), 5.0);
  // The answered matrix is a copy: writing into it leaves the pose.
  Mat answered = box.pose().get_rt_matrix();
  reinterpret_cast<double*>(answered.data)[0] = -1.0;
  EXPECT_EQ(element(box.pose().get_rt_matrix(), 0, 0), 1.0);
}

TEST(FitModels, CopiesAndMovesKeepSettingsAndResult) {
  CircleFitModel model;
  model.set_fit_mode(kTukey);
  model.set_clip_factor(2.5);
  (model.*OPEN_MEMBER(CircleFitModel, result)).radius = 3.0f;
  CircleFitModel moved(std::move(model));
  // The loop covers the moved-from model as well: for these plain values a move acts as a copy, so
  // the source keeps its mode, factor and radius.
  for (const CircleFitModel* m : {&model, &moved}) {
    EXPECT_EQ(m->*OPEN_MEMBER(CircleFitModel, fit_mode), kTukey);
    EXPECT_EQ(m->get_clip_factor(), 2.5);
    EXPECT_EQ(m->get_result().radius, 3.0f);
  }
  // The minimum follows from the shape: two points fix a line, and a general ellipse has five
  // parameters.
  EXPECT_EQ(LineFitModel().get_min_sample_num(), 2);
  EXPECT_EQ(EllipseFitModel().get_min_sample_num(), 5);
  PlaneFitModel plane;
  PlaneFitModel plane_copy(plane);
  EXPECT_EQ(plane_copy.get_result().geometry_type(), Geometry3DBase::kPlane3D);
  EXPECT_EQ(SphereFitModel(SphereFitModel()).get_result().radius(), 1.0);
  std::vector<int> indices{0, 1, 2};
  // Fitting an empty matrix answers false, even though the index list names three points.
  EXPECT_FALSE(plane.fit(Mat(), indices));
}

// ---- Value classes that own containers ----

geo::MultiPoint2f points(int n) {
  // Makes n points along y = 1 with x = 0, 1, 2 and so on. The tests below look only at how many
  // there are.
  geo::MultiPoint2f result;
  for (int i = 0; i < n; ++i) result.push_back(geo::Point2f(static_cast<float>(i), 1.0f));
  return result;
}

TEST(OwnedContainers, CaliperEdgeSetCopiesAreIndependent) {
  CaliperEdgeSet set;
  // The set holds three nested containers. Each gets a distinct size, so a mixed-up or skipped
  // member would show in the checks.
  set.caplier_results.resize(2);
  set.caplier_results[0].push_back(geo::Segment2f(geo::Point2f(0, 0), geo::Point2f(1, 1)));
  set.estimate_pts.push_back(points(3));
  set.fit_pts.push_back(points(2));
  CaliperEdgeSet copy(set);
  // Clearing the copy must leave both levels of the original intact: the outer lists and the lists
  // inside them.
  copy.clear();
  EXPECT_EQ(set.caplier_results.size(), 2u);
  EXPECT_EQ(set.caplier_results[0].size(), 1u);
  EXPECT_EQ(set.estimate_pts[0].size(), 3u);
  copy = set;
  // `copy` was empty before the assignment, so the 2 points must have come from `set`.
  EXPECT_EQ(copy.fit_pts[0].size(), 2u);
  copy = *&copy;
  EXPECT_EQ(copy.caplier_results.size(), 2u);
}

// The smallest concrete result class, so that the base's copying can be tried on a real object.
// Its clear() does nothing, and the test empties the members directly instead.
class LineInspectResult : public SingleEdgeInspectResultBase {
 public:
  void clear() override {}
};

TEST(OwnedContainers, InspectionResultCopiesAreIndependent) {
  LineInspectResult result;
  result.defects.resize(2);
  result.defects[1].area = 7.0;
  result.gaps.resize(1);
  result.gaps[0].flaw_type = kEdgeFlawGap;
  result.edges.fit_pts.push_back(points(4));
  // The subclass declares no copying of its own, so the base's copy constructor does the work.
  LineInspectResult copy(result);
  ASSERT_EQ(copy.defects.size(), 2u);
  EXPECT_EQ(copy.defects[1].area, 7.0);
  EXPECT_EQ(copy.gaps[0].flaw_type, kEdgeFlawGap);
  copy.defects.clear();
  // Clears an inner list, not the outer one: a copy that shared the inner points would lose the
  // original's 4.
  copy.edges.fit_pts[0].clear();
  EXPECT_EQ(result.defects.size(), 2u);
  EXPECT_EQ(result.edges.fit_pts[0].size(), 4u);
  result = *&result;
  EXPECT_EQ(result.defects.size(), 2u);
  EXPECT_EQ(result.gaps.size(), 1u);
  // Setting an inspection result's edges goes through the edge set's assignment.
  CaliperEdgeSet edges;
  edges.fit_pts.push_back(points(1));
  copy.edges = edges;
  EXPECT_EQ(copy.edges.fit_pts[0].size(), 1u);
}

TEST(OwnedContainers, EdgeWidthResultMoves) {
  EdgeWidthMeasureResult result;
  result.edges_points.push_back(points(2));
  result.edges_width.push_back(EdgeWidthSet(3));
  result.max_width_id = 4;
  result.min_width_id = 2;
  EdgeWidthMeasureResult moved(std::move(result));
  // A move takes the containers and leaves them empty, but the ids are plain integers and keep
  // their values, so a moved-from result still shows 4 and 2.
  EXPECT_TRUE(result.edges_points.empty());
  EXPECT_TRUE(result.edges_width.empty());
  EXPECT_EQ(result.max_width_id, 4);
  EXPECT_EQ(result.min_width_id, 2);
  EXPECT_EQ(moved.edges_width[0].size(), 3u);
  // Moving an object onto itself must keep its contents. The standard only promises that a vector
  // stays valid after a self-move, so moving member by member would not be enough to guarantee
  // this.
  moved = std::move(*&moved);
  EXPECT_EQ(moved.edges_points.size(), 1u);
  EXPECT_EQ(moved.edges_width.size(), 1u);
  // `result` was emptied by the earlier move and must be usable again as a target.
  result = std::move(moved);
  EXPECT_EQ(result.edges_points.size(), 1u);
  EXPECT_TRUE(moved.edges_points.empty());
}

TEST(OwnedContainers, PointFeatArraySetMoves) {
  PointFeatArraySet set;
  // Two chains of five features, with one `chains_info` entry for each chain, so the outer lists
  // are equally long.
  set.point_features.resize(2, std::vector<PointFeat>(5));
  set.chains_info.resize(2);
  set.chains_info[1].is_closed = true;
  PointFeatArraySet copy(set);
  // Copying is tried before moving because the move below empties `set`.
  copy.point_features[0].clear();
  EXPECT_EQ(set.point_features[0].size(), 5u);
  PointFeatArraySet moved(std::move(set));
  EXPECT_TRUE(set.point_features.empty());
  EXPECT_TRUE(set.chains_info.empty());
  // Both lists must survive the self-move, as well as the closed flag inside the second entry.
  moved = std::move(*&moved);
  EXPECT_EQ(moved.point_features.size(), 2u);
  EXPECT_TRUE(moved.chains_info[1].is_closed);
  // Moves the lists back into the object they first came from, which then leaves `moved` empty.
  set = std::move(moved);
  EXPECT_EQ(set.chains_info.size(), 2u);
  EXPECT_TRUE(moved.chains_info.empty());
}

TEST(OwnedContainers, HistogramCopiesAreIndependent) {
  Histogram histogram;
  histogram.bin_num = 256;
  // The loop over pointers fills all four bin vectors with ones; the list compiles only because
  // the four members have the same type.
  for (auto* bins : {&histogram.bin_min, &histogram.bin_max, &histogram.bin_mid, &histogram.bin_count}) {
    bins->assign(256, 1);
  }
  Histogram copy(histogram);
  for (auto* bins : {&copy.bin_min, &copy.bin_max, &copy.bin_mid, &copy.bin_count}) {
    EXPECT_EQ(bins->size(), 256u);
    (*bins)[0] = 9;
  }
  // The first bins of the copy are 9 by now, so any vector still shared would show 9 here as well.
  for (const auto* bins : {&histogram.bin_min, &histogram.bin_max, &histogram.bin_mid, &histogram.bin_count}) {
    EXPECT_EQ((*bins)[0], 1);
  }
  EXPECT_EQ(copy.bin_num, 256);
}

TEST(OwnedContainers, RegionLogicOperationRegionsAreIndependent) {
  RegionLogicOperation operation;
  geo::MultiPolygon2f region;
  region.resize(1);
  region[0].outer.push_back(geo::Point2f(1, 1));
  operation.set_region1(region);
  RegionLogicOperation copy(operation);
  // Setting an empty region on the copy must not empty the original's, which keeps its one
  // polygon.
  copy.set_region1(geo::MultiPolygon2f());
  EXPECT_EQ((operation.*OPEN_MEMBER(RegionLogicOperation, region1)).size(), 1u);
  EXPECT_TRUE((copy.*OPEN_MEMBER(RegionLogicOperation, region1)).empty());
}

TEST(OwnedContainers, LabelCopiesAndMoves) {
  extend::Label label;
  label.regions.resize(2);
  label.regions[0].name = "scratch";
  label.regions[0].ext_info["k"] = "v";
  extend::Label copy(label);
  // Changes the copy one level down, in a region's own list and map, so a copy that shared the
  // regions would fail the next two checks.
  copy.regions[1].key_points.push_back(extend::KeyPoint());
  copy.regions[0].ext_info.clear();
  EXPECT_TRUE(label.regions[1].key_points.empty());
  EXPECT_EQ(label.regions[0].ext_info.at("k"), "v");

  extend::LabelRegion region = label.regions[0];
  region.polygon.outer.push_back(geo::Point2f(2, 3));
  region.key_points.resize(2);
  region.angle = 0.5f;
  // Name, key points and polygon must all outlast the self-move; the region is then used as the
  // source of a real one.
  region = std::move(*&region);
  EXPECT_EQ(region.name, "scratch");
  EXPECT_EQ(region.key_points.size(), 2u);
  EXPECT_EQ(region.polygon.outer.size(), 1u);
  extend::LabelRegion moved(std::move(region));
  EXPECT_TRUE(region.key_points.empty());
  EXPECT_TRUE(region.name.empty());
  EXPECT_TRUE(region.ext_info.empty());
  EXPECT_TRUE(region.polygon.outer.empty());
  // The angle is a plain number, so it is checked on the new owner only; the emptied source is
  // judged by its containers.
  EXPECT_EQ(moved.angle, 0.5f);
  region = std::move(moved);
  EXPECT_EQ(region.key_points.size(), 2u);
  EXPECT_TRUE(moved.key_points.empty());

  extend::KeyPoint key;
  key.name = "tip";
  key.point_feat.angle = 1.5;
  key.ext_info["a"] = "b";
  extend::KeyPoint key_moved(std::move(key));
  EXPECT_TRUE(key.name.empty());
  EXPECT_TRUE(key.ext_info.empty());
  // The embedded feature holds plain values, which a move merely copies, so the source keeps its
  // angle of 1.5 while its name and map are taken.
  EXPECT_EQ(key.point_feat.angle, 1.5);
  EXPECT_EQ(key_moved.ext_info.size(), 1u);
}

TEST(OwnedContainers, BarcodeResultMovesTakeTheStrings) {
  BarcodeResult result;
  result.score = 0.75f;
  // 40 characters do not fit the small-string storage of the common libraries, so this string
  // lives on the heap, while the short message below may be held in place. Both must be empty
  // after the move.
  result.code_string = std::string(40, 'c');
  result.error_msg = "none";
  result.barcode_type = kBarTypeEAN8;
  result.region.size = geo::Size2f(3, 4);
  BarcodeResult moved(std::move(result));
  EXPECT_TRUE(result.code_string.empty());
  EXPECT_TRUE(result.error_msg.empty());
  // Score, type and region are plain values that remain readable in the moved-from result.
  EXPECT_EQ(result.score, 0.75f);
  EXPECT_EQ(result.barcode_type, kBarTypeEAN8);
  EXPECT_EQ(result.region.size.h, 4.0f);
  BarcodeResult target;
  target = std::move(moved);
  EXPECT_EQ(target.code_string.size(), 40u);
  EXPECT_TRUE(moved.code_string.empty());
}

TEST(OwnedContainers, CalibratorsCopyTheirMapsAndShareTheBoard) {
  // Mixes both kinds of member: maps that each calibrator owns and a board that is a handle, so
  // one copy operation has to treat them differently.
  SingleCameraCalib calib;
  const auto features = OPEN_MEMBER(SingleCameraCalib, view_features);
  const auto poses = OPEN_MEMBER(SingleCameraCalib, view_poses);
  const auto board = OPEN_MEMBER(SingleCameraCalib, calibboard);
  (calib.*features)[0];
  (calib.*features)[3];
  (calib.*poses)[0];
  // The bare subscripts above insert default entries: views 0 and 3 among the features and view 0
  // among the poses.
  SingleCameraCalib copy(calib);
  EXPECT_EQ((copy.*features).size(), 2u);
  EXPECT_EQ((copy.*features).count(3), 1u);
  (copy.*features)[5];
  (copy.*poses).clear();
  // The original still has its two feature views and its pose, although the copy gained view 5 and
  // lost its poses.
  EXPECT_EQ((calib.*features).size(), 2u);
  EXPECT_EQ((calib.*poses).size(), 1u);
  EXPECT_TRUE(shares_all(calib.*board, copy.*board));
  copy = *&copy;
  // Views 0, 3 and 5 must survive the self-assignment.
  EXPECT_EQ((copy.*features).size(), 3u);

  MultiCamerasCalib multi(std::vector<CameraModel>(2), 0);
  MultiCamerasCalib multi_copy;
  multi_copy = multi;
  EXPECT_EQ((multi_copy.*OPEN_MEMBER(MultiCamerasCalib, cameras)).size(), 2u);
  // The feature list has one entry for each of the two cameras, and an assignment to a
  // default-constructed calibrator has to bring both lists over.
  EXPECT_EQ((multi_copy.*OPEN_MEMBER(MultiCamerasCalib, view_features)).size(), 2u);

  CameraCalib tool;
  CameraCalib tool_copy(tool);
  // The board inside the tool is a handle too, so the copied tool reaches the same layout and
  // detector.
  EXPECT_TRUE(shares_all(tool.*OPEN_MEMBER(CameraCalib, board), tool_copy.*OPEN_MEMBER(CameraCalib, board)));
}

// ---- Matrix members share their pixel data ----

TEST(MatMembers, CopiesShareThePixelDataAndHoldTheirOwnHeaders) {
  CameraModel camera;
  const auto param = OPEN_MEMBER(CameraModel, camera_param);
  // The matrix sits two levels down, in the parameter object inside the camera, and is reached by
  // chaining the two member pointers.
  const auto intrinsic = OPEN_MEMBER(CameraIntrinParamNoneLinear, intrinsic);
  const auto name = OPEN_MEMBER(CameraModel, camera_name);
  camera.*name = "left";
  ((camera.*param).*intrinsic).create(3, 3, OV_64FC1);
  CameraModel copy(camera);
  EXPECT_EQ(copy.*name, "left");
  // Equal data pointers mean shared pixels, unlike the pose matrix above: changing an element
  // through one camera would change it in the other.
  EXPECT_EQ(((copy.*param).*intrinsic).data, ((camera.*param).*intrinsic).data);

  RangeImage range;
  const auto depth = OPEN_MEMBER(RangeImage, image_data);
  (range.*depth).create(2, 2, OV_8UC1);
  // Four bytes cover the 2 x 2 single-byte image, so the 42 written below cannot already be there
  // by chance.
  std::memset((range.*depth).data, 0, 4);
  RangeImage range_copy(range);
  (range_copy.*depth).data[3] = 42;
  // The write went through the copy and shows up in the original, which proves sharing by content
  // as well as by address.
  EXPECT_EQ((range.*depth).data[3], 42);

  extend::OvImage images;
  const auto list = OPEN_MEMBER(extend::OvImage, images);
  (images.*list).push_back(Mat(2, 2, OV_8UC1));
  extend::OvImage images_copy(images);
  EXPECT_EQ((images_copy.*list)[0].data, (images.*list)[0].data);
  (images_copy.*list).clear();
  // The list itself is owned: emptying the copy's list drops its headers, not the original's.
  EXPECT_EQ((images.*list).size(), 1u);
  // `int_a` acts here as the number of headers on the pixel block. It is back to 1 once the copy
  // has let go of its header.
  EXPECT_EQ((images.*list)[0].u->int_a, 1);
  images = *&images;
  EXPECT_EQ((images.*list).size(), 1u);

  ImageViewer viewer;
  const auto frames = OPEN_MEMBER(ImageViewer, frames);
  (viewer.*frames).push_back(Mat(1, 1, OV_8UC1));
  viewer = *&viewer;
  EXPECT_EQ((viewer.*frames).size(), 1u);
  // A self-assignment that took an extra reference, or dropped one, would leave a count other than
  // 1.
  EXPECT_EQ((viewer.*frames)[0].u->int_a, 1);

  Plane3DEstimator estimator;
  const auto fitted = OPEN_MEMBER(Plane3DEstimator, fitted_points);
  (estimator.*fitted).resize(3);
  Plane3DEstimator estimator_copy(estimator);
  (estimator_copy.*fitted).clear();
  // The fitted points are an ordinary vector rather than matrix data, so each estimator keeps its
  // own.
  EXPECT_EQ((estimator.*fitted).size(), 3u);

  PhotometricStero stereo;
  const auto results = OPEN_MEMBER(PhotometricStero, results);
  // The enumerator is used as an index into the results, so the array has to reach at least this
  // slot.
  const int last = PhotometricStero::gauss_shape_type;
  (stereo.*results)[last].create(1, 1, OV_8UC1);
  {
    PhotometricStero stereo_copy(stereo);
    EXPECT_EQ((stereo_copy.*results)[last].data, (stereo.*results)[last].data);
    // The original and the copy hold one header each while the block lasts; after it the count has
    // to fall back to 1.
    EXPECT_EQ((stereo.*results)[last].u->int_a, 2);
  }
  EXPECT_EQ((stereo.*results)[last].u->int_a, 1);
}

TEST(OwnedContainers, BufferAssignment) {
  const auto bytes = OPEN_MEMBER(serialize::Buffer, bytes);
  serialize::Buffer full;
  (full.*bytes).assign(100, 'x');
  serialize::Buffer empty;
  serialize::Buffer target(full);
  // The buffer owns its bytes: a copy gets storage of its own, in contrast to the matrices above.
  EXPECT_NE((target.*bytes).data(), (full.*bytes).data());
  // Assigning an empty buffer has to remove the 100 bytes the target held, not just leave them
  // because there is nothing to copy.
  target = empty;
  EXPECT_TRUE((target.*bytes).empty());
  full = *&full;
  EXPECT_EQ((full.*bytes).size(), 100u);
}

// Classes without data: assignment changes nothing and answers the target.
TEST(NoData, AssignmentAnswersTheTarget) {
  RangeImageProcessor a;
  RangeImageProcessor b;
  // Comparing addresses shows that the operator answers a reference to its left side, not a
  // temporary, so assignments can be chained.
  EXPECT_EQ(&(a = b), &a);
  LineFitModel line;
  line.set_clip_factor(3.0);
  // Assigning through the base reference runs the base's operator only.
  FitModelBase& base = line;
  const LineFitModel other;
  EXPECT_EQ(&(base = other), &base);
  // `other` has the default clip factor, so the 3.0 still found here shows that the settings of
  // the derived model were not overwritten.
  EXPECT_EQ(line.get_clip_factor(), 3.0);
  ROIArray roi;
  ROIArray roi_other;
  // The move assignment also has to answer its target.
  EXPECT_EQ(&(roi = std::move(roi_other)), &roi);
}

}  // namespace
