// JPEG through libjpeg-turbo.  Its errors leave by longjmp: every call into the library runs in
// one of the small stage functions below, which set the jump target and hold no object with a
// destructor.  Colour is decoded straight into B G R order.

#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include "imgcodecs/detail/codec.h"

namespace ovix {
namespace codecs {
namespace {

// A progressive file may hold any number of scans, each costing a pass over the coefficients;
// more than this many is taken as hostile.
constexpr int kMaxScans = 200;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void fail(j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorManager*>(c->err)->jump, 1); }

// Warnings are ignored except running out of data: a truncated file is a failed read, not an
// image padded with grey.
void message(j_common_ptr c, int level) {
  if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF) fail(c);
}

void progress(j_common_ptr c) {
  if (c->is_decompressor && reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxScans) fail(c);
}

void no_output(j_common_ptr) {}

void init_error_manager(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = fail;
  err.pub.emit_message = message;
  err.pub.output_message = no_output;
}

struct Header {
  JDIMENSION width, height;
  int components;
  J_COLOR_SPACE space;
};

bool read_header(j_decompress_ptr d, const unsigned char* data, size_t size, Header* h) {
  if (setjmp(reinterpret_cast<ErrorManager*>(d->err)->jump)) return false;
  jpeg_mem_src(d, data, static_cast<unsigned long>(size));
  jpeg_save_markers(d, JPEG_APP0 + 1, 0xFFFF);
  if (jpeg_read_header(d, TRUE) != JPEG_HEADER_OK) return false;
  h->width = d->image_width;
  h->height = d->image_height;
  h->components = d->num_components;
  h->space = d->jpeg_color_space;
  return true;
}

// Decodes into rows of step bytes from base.  CMYK rows go through cmyk (4 bytes per pixel) and
// are turned into B G R.
bool read_pixels(j_decompress_ptr d, J_COLOR_SPACE out_space, unsigned char* base, size_t step,
                 unsigned char* cmyk) {
  if (setjmp(reinterpret_cast<ErrorManager*>(d->err)->jump)) return false;
  d->out_color_space = out_space;
  jpeg_start_decompress(d);
  while (d->output_scanline < d->output_height) {
    unsigned char* row = base + step * d->output_scanline;
    JSAMPROW target = out_space == JCS_CMYK ? cmyk : row;
    if (jpeg_read_scanlines(d, &target, 1) != 1) return false;
    if (out_space == JCS_CMYK) {
      // Adobe files store CMYK inverted: each value is the amount of the colour left out.
      const bool inverted = d->saw_Adobe_marker;
      for (JDIMENSION x = 0; x < d->output_width; ++x) {
        const unsigned char* p = cmyk + 4 * x;
        const int c = inverted ? p[0] : 255 - p[0], m = inverted ? p[1] : 255 - p[1];
        const int yy = inverted ? p[2] : 255 - p[2], k = inverted ? p[3] : 255 - p[3];
        row[3 * x + 0] = static_cast<unsigned char>((yy * k + 127) / 255);
        row[3 * x + 1] = static_cast<unsigned char>((m * k + 127) / 255);
        row[3 * x + 2] = static_cast<unsigned char>((c * k + 127) / 255);
      }
    }
  }
  jpeg_finish_decompress(d);
  return true;
}

struct Destination {
  jpeg_destination_mgr pub;
  std::vector<unsigned char>* out;
};

void dest_init(j_compress_ptr c) {
  Destination* d = reinterpret_cast<Destination*>(c->dest);
  d->pub.next_output_byte = d->out->data();
  d->pub.free_in_buffer = d->out->size();
}

boolean dest_grow(j_compress_ptr c) {
  Destination* d = reinterpret_cast<Destination*>(c->dest);
  const size_t used = d->out->size();
  bool grown = true;
  try {
    d->out->resize(used * 2);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  if (!grown) ERREXIT(c, JERR_OUT_OF_MEMORY);
  d->pub.next_output_byte = d->out->data() + used;
  d->pub.free_in_buffer = d->out->size() - used;
  return TRUE;
}

void dest_term(j_compress_ptr c) {
  Destination* d = reinterpret_cast<Destination*>(c->dest);
  d->out->resize(d->out->size() - d->pub.free_in_buffer);
}

struct WriteSetup {
  JDIMENSION width, height;
  int channels, quality, luma, chroma, restart;
  bool progressive, optimize;
};

bool write_pixels(j_compress_ptr c, const WriteSetup* s, const unsigned char* base, size_t step) {
  if (setjmp(reinterpret_cast<ErrorManager*>(c->err)->jump)) return false;
  c->image_width = s->width;
  c->image_height = s->height;
  c->input_components = s->channels;
  c->in_color_space = s->channels == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(c);
  jpeg_set_quality(c, s->quality, TRUE);
  if (s->luma >= 0 || s->chroma >= 0) {
    // Separate qualities for the luma and chroma tables: build each at its quality, keep table 0.
    JQUANT_TBL luma_table;
    jpeg_set_quality(c, s->luma >= 0 ? s->luma : s->quality, TRUE);
    luma_table = *c->quant_tbl_ptrs[0];
    jpeg_set_quality(c, s->chroma >= 0 ? s->chroma : s->quality, TRUE);
    *c->quant_tbl_ptrs[0] = luma_table;
  }
  if (s->progressive) jpeg_simple_progression(c);
  c->optimize_coding = s->optimize ? TRUE : FALSE;
  c->restart_interval = static_cast<unsigned>(s->restart);
  jpeg_start_compress(c, TRUE);
  while (c->next_scanline < c->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(base + step * c->next_scanline);
    jpeg_write_scanlines(c, &row, 1);
  }
  jpeg_finish_compress(c);
  return true;
}

bool create_decompress(j_decompress_ptr d) {
  if (setjmp(reinterpret_cast<ErrorManager*>(d->err)->jump)) return false;
  jpeg_create_decompress(d);
  d->mem->max_memory_to_use = 1L << 30;
  return true;
}

bool create_compress(j_compress_ptr c) {
  if (setjmp(reinterpret_cast<ErrorManager*>(c->err)->jump)) return false;
  jpeg_create_compress(c);
  return true;
}

// Destroying a structure that was never created (all zero) does nothing.
struct DecompressGuard {
  jpeg_decompress_struct d;
  ~DecompressGuard() { jpeg_destroy_decompress(&d); }
};

struct CompressGuard {
  jpeg_compress_struct c;
  ~CompressGuard() { jpeg_destroy_compress(&c); }
};

}  // namespace

bool decode_jpeg(const unsigned char* data, size_t size, const Limits& limits, Mat& out, int& orientation) {
  orientation = 1;
  ErrorManager err;
  init_error_manager(err);
  jpeg_progress_mgr prog{};
  prog.progress_monitor = progress;
  DecompressGuard g;
  std::memset(&g.d, 0, sizeof g.d);
  g.d.err = &err.pub;
  if (!create_decompress(&g.d)) return false;
  g.d.progress = &prog;
  Header h{};
  if (!read_header(&g.d, data, size, &h)) return false;
  if (!extent_ok(h.width, h.height, limits)) return false;
  for (jpeg_saved_marker_ptr m = g.d.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      orientation = exif_orientation(m->data, m->data_length);
      break;
    }
  const bool gray = h.components == 1;
  const bool cmyk = h.space == JCS_CMYK || h.space == JCS_YCCK;
  if (!gray && !cmyk && h.components != 3) return false;
  Mat img(int(h.height), int(h.width), gray ? OV_8UC1 : OV_8UC3);
  std::vector<unsigned char> cmyk_row(cmyk ? size_t(h.width) * 4 : 0);
  if (!read_pixels(&g.d, gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR, img.ptr(0), img.step[0],
                   cmyk_row.data()))
    return false;
  out = img;
  return true;
}

bool encode_jpeg(const Mat& img, const Params& params, std::vector<unsigned char>& out) {
  if (img.depth() != OV_8U || (img.channels() != 1 && img.channels() != 3)) return false;
  auto clamp = [](int v, int lo, int hi) { return std::min(std::max(v, lo), hi); };
  WriteSetup s{};
  s.width = JDIMENSION(img.cols);
  s.height = JDIMENSION(img.rows);
  s.channels = img.channels();
  s.quality = clamp(params.get(kImwriteJpegQuality, 95), 0, 100);
  s.luma = params.get(kImwriteJpegLumaQuality, -1) < 0 ? -1 : clamp(params.get(kImwriteJpegLumaQuality, -1), 1, 100);
  s.chroma =
      params.get(kImwriteJpegChromaQuality, -1) < 0 ? -1 : clamp(params.get(kImwriteJpegChromaQuality, -1), 1, 100);
  s.restart = clamp(params.get(kImwriteJpegRstInterval, 0), 0, 65535);
  s.progressive = params.get(kImwriteJpegProgressive, 0) != 0;
  s.optimize = params.get(kImwriteJpegOptimize, 0) != 0;
  // A region of a larger matrix is read row by row at its own step.
  out.assign(std::max<size_t>(img.data_byte_size() / 8, 4096), 0);

  ErrorManager err;
  init_error_manager(err);
  CompressGuard g;
  std::memset(&g.c, 0, sizeof g.c);
  g.c.err = &err.pub;
  if (!create_compress(&g.c)) return false;
  Destination dest{};
  dest.pub.init_destination = dest_init;
  dest.pub.empty_output_buffer = dest_grow;
  dest.pub.term_destination = dest_term;
  dest.out = &out;
  g.c.dest = &dest.pub;
  return write_pixels(&g.c, &s, img.ptr(0), img.step[0]);
}

}  // namespace codecs
}  // namespace ovix
