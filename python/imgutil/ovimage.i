/* The multi-image container OvImage: its images, its stored form in files (".ovimg") and strings,
 * and deep copies.
 *
 * Rules of this file beyond the frame's:
 * - paths and stored forms are str only (their UTF-8 bytes, NUL characters included); the stored
 *   form comes back as a str (it is ASCII);
 * - the image list is an OvMatVec, in and out; a Python list is refused.
 * The help texts come from imgutil/ovimage_help.tsv. */

#ifndef PYOVIX_IMGUTIL_OVIMAGE_I
#define PYOVIX_IMGUTIL_OVIMAGE_I

%include "frame.i"
%include "core/mat.i"
%include "core/matvec.i"
%include "imgutil/ovimage_help.i"

%{
#include <climits>
#include "ovix/imgcodecs/imgcodecs.h"
%}

/* The images come back as a new OvMatVec owning headers that share the stored pixels. */
%typemap(out, noblock=1) std::vector<ovix::Mat> get_images {
  $result = SWIG_NewPointerObj(new std::vector<ovix::Mat>($1), $descriptor(std::vector<ovix::Mat> *), SWIG_POINTER_OWN);
}
/* A str holds at most 2^31 - 1 bytes here (SWIG would answer a bare pointer object instead). */
%typemap(out, noblock=1) std::string serialize_to_string {
  if ($1.size() > static_cast<size_t>(INT_MAX)) {
    SWIG_exception_fail(SWIG_OverflowError, "the serialized form is longer than 2147483647 bytes");
  }
  $result = PyUnicode_DecodeUTF8($1.data(), static_cast<Py_ssize_t>($1.size()), "surrogateescape");
}

namespace ovix {
namespace extend {

class OvImage {
 public:
  OvImage();
  virtual ~OvImage();
  bool parse_from_file(std::string const &file_path);
  bool save_to_file(std::string const &file_path) const;
  bool parse_from_string(std::string const &buffer);
  std::string serialize_to_string() const;
  std::vector<ovix::Mat> get_images() const;
  bool set_images(std::vector<ovix::Mat> const &images);
  OvImage clone() const;
};

}  // namespace extend
}  // namespace ovix

%typemap(out) std::vector<ovix::Mat> get_images;
%typemap(out) std::string serialize_to_string;

#endif
