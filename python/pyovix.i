/* The Python extension module _pyovix and its companion module pyovix: the frame first, then
 * one interface per area of the two libraries. */

%module pyovix

%include "frame.i"
%include "constants.i"
%include "geometry_values.i"
%include "geometry_shapes.i"
%include "geometry_sequences.i"
%include "geometry_setops.i"
%include "geometry_predicates.i"
%include "exceptions.i"
%include "digests.i"
%include "core/mat.i"
%include "core/matx.i"
%include "geometry_transforms.i"
%include "geometry_measures.i"
