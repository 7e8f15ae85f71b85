/* The matrix sequence OvMatVec (std::vector<ovix::Mat>): only its own proxies are taken where a
 * matrix sequence is declared, never a Python list. */

#ifndef PYOVIX_CORE_MATVEC_I
#define PYOVIX_CORE_MATVEC_I

%include "frame.i"
%include "core/mat.i"

%frame_sequence(OvMatVec, std::vector<ovix::Mat>)
%frame_proxy_only_container(std::vector<ovix::Mat>)

#endif
