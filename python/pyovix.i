/* The Python extension module _pyovix and its companion module pyovix: the frame first, then
 * one interface per area of the two libraries.  Every area file includes what it needs, so this
 * list only fixes the order in which the classes, functions and constants are registered. */

%module pyovix

%include "frame.i"
%include "core/constants.i"
%include "geometry/values.i"
%include "geometry/shapes.i"
%include "geometry/sequences.i"
%include "geometry/setops.i"
%include "geometry/predicates.i"
%include "core/exceptions.i"
%include "core/digests.i"
%include "core/matx.i"
%include "core/vec.i"
%include "core/types.i"
%include "core/mat.i"
%include "core/moments.i"
%include "imgcodecs/imgcodecs.i"
%include "geometry/transforms.i"
%include "geometry/measures.i"
%include "measure/values.i"
%include "match/values.i"
%include "imgutil/values.i"
%include "imgutil/stopwatch.i"
%include "calib/values.i"
%include "code/values.i"
%include "region/label.i"
