/* The point features of shape matching: PointFeat, PointFeatArraySet with its chain information
 * OvChainInfo, and their lists OvPointFeatVec, OvPointFeatVecVec and OvChainInfoVec.
 *
 * Rules of this file beyond the frame's:
 * - a set's lists are taken only as their container proxies, never converted from Python lists;
 * - an element of OvPointFeatVecVec reads as a tuple of PointFeat copies of that chain. */

#ifndef PYOVIX_MATCH_VALUES_I
#define PYOVIX_MATCH_VALUES_I

%include "frame.i"
%include <std_vector.i>
%include "geometry/values.i"
%include "core/types.i"

%{
#include "ovix/match/match.h"
%}

%feature("flatnested") ovix::PointFeatArraySet::ChainInfo;
%rename(OvChainInfo) ovix::PointFeatArraySet::ChainInfo;

namespace ovix {

struct PointFeat {
  meridex::geometry::Point2f pt;
  double angle;
  double magnitude;
  double weight;
  double score;
  bool is_mod_180;
  ovix::Size2d size;
  int pyr_level;
};

}  // namespace ovix

%frame_sequence(OvPointFeatVec, std::vector<ovix::PointFeat>)
%frame_proxy_only_container(std::vector<ovix::PointFeat>)

%frame_sequence_guards(std::vector<std::vector<ovix::PointFeat> >)
/* A chain reads as a tuple of owned copies. */
%typemap(out, noblock=1) std::vector<std::vector<ovix::PointFeat> >::value_type const & __getitem__ {
  $result = swig::from(static_cast<const std::vector<ovix::PointFeat> &>(*$1));
}
%template(OvPointFeatVecVec) std::vector<std::vector<ovix::PointFeat> >;
%frame_proxy_only_container(std::vector<std::vector<ovix::PointFeat> >)

namespace ovix {

struct PointFeatArraySet {
  struct ChainInfo {
    bool is_closed;
  };
  std::vector<std::vector<ovix::PointFeat> > point_features;
  std::vector<ovix::PointFeatArraySet::ChainInfo> chains_info;
};

}  // namespace ovix

%frame_sequence(OvChainInfoVec, std::vector<ovix::PointFeatArraySet::ChainInfo>)
%frame_proxy_only_container(std::vector<ovix::PointFeatArraySet::ChainInfo>)

#endif
