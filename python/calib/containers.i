/* The containers of the calibrators: OvIntDoubleMap (std::map<int, double>), OvIntPose3DRTMap,
 * OvIntCameraViewFeaturesMap (maps keyed by view index), OvIntCameraViewFeaturesMapVec (one such
 * map per camera) and OvCameraModelVec.
 *
 * Rules of this file beyond the frame's, for every function declared after it:
 * - a parameter of one of these types takes only its container proxies, never a Python dict or
 *   list (the containers' own constructors and inserts still do);
 * - one answered by value comes back as a new proxy that owns the copy (SWIG would make a dict or
 *   a tuple), one answered by const reference as a view of the object's own container.
 * Values and models are copied in; `m[k]` and `v[i]` of class values answer views that find
 * their element anew at every use. */

#ifndef PYOVIX_CALIB_CONTAINERS_I
#define PYOVIX_CALIB_CONTAINERS_I

%include "frame.i"
%include <std_map.i>
%include <std_vector.i>
%include "shape3d/shapes.i"
%include "calib/camera.i"

%frame_map(OvIntDoubleMap, std::map<int, double>)
%frame_map(OvIntPose3DRTMap, std::map<int, ovix::Pose3DRT>)
%frame_map(OvIntCameraViewFeaturesMap, std::map<int, ovix::CameraViewFeatures>)
%frame_sequence(OvIntCameraViewFeaturesMapVec, std::vector<std::map<int, ovix::CameraViewFeatures> >)
%frame_sequence(OvCameraModelVec, std::vector<ovix::CameraModel>)

%define %calib_container_rules(TYPE...)
%frame_proxy_only_container(TYPE)
%frame_owned_container_result(TYPE)
%frame_container_reference_results(TYPE)
%enddef
%calib_container_rules(std::map<int, double>)
%calib_container_rules(std::map<int, ovix::Pose3DRT>)
%calib_container_rules(std::map<int, ovix::CameraViewFeatures>)
%calib_container_rules(std::vector<std::map<int, ovix::CameraViewFeatures> >)
%calib_container_rules(std::vector<ovix::CameraModel>)

#endif
