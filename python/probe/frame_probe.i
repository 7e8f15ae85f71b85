/* Test-only module: purpose-made types on which the tests pin the frame's conventions.  It
 * shares the type table with _pyovix, so it also takes the matrices that module makes. */

%module frame_probe

%include "frame.i"
%include <std_vector.i>
%include <std_list.i>

%{
#include "probe_types.h"
%}

%template(ProbeIntVec) std::vector<int>;
%template(ProbeDoubleVec) std::vector<double>;
%frame_proxy_only_container(std::vector<double>)

namespace ovix {
class Mat;
}

%ignore probe::inner_count;
%include "probe_types.h"
