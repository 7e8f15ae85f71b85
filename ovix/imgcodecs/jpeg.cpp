// JPEG through libjpeg-turbo.  Its errors leave by longjmp: every call into the library runs in
// one of the small stage functions below, which set the jump target and hold no object with a
// destructor.  Colour is decoded straight into B G R order.

#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>
// jerror.h after jpeglib.h: the configuration decides which messages exist.
#include <jerror.h>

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

// The warnings of damaged data: libjpeg goes on past them with blocks made up from nothing (grey,
// or the last DC value), but a truncated or corrupt file is a failed read, not such an image.
// The others (an unknown JFIF revision or Adobe transform, ...) are ignored.
bool damaged_data(int code) {
  switch (code) {
#if JPEG_LIB_VERSION >= 70 || defined(D_ARITH_CODING_SUPPORTED)
    case JWRN_ARITH_BAD_CODE:
#endif
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
      return true;
    default:
      return false;
  }
}

// Whether the Huffman-coded scan just decoded ends where its data ends, where bytes follow its
// last block (followed: bytes were skipped after it; else those the bit reader took in ahead).  A
// writer fills the last byte of a scan with one bits, so the bits of that byte left after the
// last block are all ones; a scan that lost its sync (damaged or missing bytes) decodes its
// blocks to some other point, where the bits left are data.  (A scan that nothing follows but its
// marker is not judged by its filling: some writers fill with zeros.)  The bit reader's state is
// libjpeg-turbo's: its sequential and progressive Huffman decoders begin with the public
// entropy-decoder part (two functions and a flag), then the bit buffer (a size_t on 64-bit
// targets, the newest bits lowest) and the count of its unread bits, as kept at the end of every
// group of blocks.  Arithmetic-coded scans (another bit reader) and other library builds are not
// judged.
bool scan_ends_with_data(j_decompress_ptr d, bool followed) {
#if defined(LIBJPEG_TURBO_VERSION_NUMBER) && LIBJPEG_TURBO_VERSION_NUMBER < 3000000
  struct HuffmanDecoder {
    void (*start_pass)(j_decompress_ptr);
    boolean (*decode_mcu)(j_decompress_ptr, JBLOCKROW*);
    boolean insufficient_data;
    size_t get_buffer;
    int bits_left;
  };
  if (sizeof(size_t) != 8 || d->arith_code || !d->entropy) return true;
  const HuffmanDecoder* h = reinterpret_cast<const HuffmanDecoder*>(d->entropy);
  if (h->bits_left < 0 || h->bits_left > 64) return true;  // not the state described above
  const int rest = h->bits_left % 8;                       // the bytes above it are read ahead whole
  if (rest == 0 || (!followed && h->bits_left < 8)) return true;
  const size_t ones = (size_t(1) << rest) - 1;
  return ((h->get_buffer >> (h->bits_left - rest)) & ones) == ones;
#else
  (void)d, (void)followed;
  return true;
#endif
}

// Warnings of damage that costs no image data, as files from cameras and other writers carry:
// - bytes that belong to no segment, skipped while looking for the next marker: between the
//   segments of the header (before any scan), after the only scan of a frame, or before a
//   segment that holds no image data (EOI, a comment, an application segment), where the scan
//   before them was read to its end (a scan whose data runs out warns that it hit a marker; one
//   whose blocks end before its data leaves bits that are not the last byte's filling,
//   scan_ends_with_data); elsewhere
//   such bytes may be a scan whose marker was lost, or data of a restart interval left unread;
// - a sequential scan whose spectral end is not 63: a sequential decoder reads every coefficient
//   of a block whatever the header says.  Any other progression parameter in a sequential scan
//   stays damage.
bool harmless(j_decompress_ptr d, int code) {
  if (code == JWRN_EXTRANEOUS_DATA) {
    const int marker = d->err->msg_parm.i[1];
    if (marker >= 0xD0 && marker <= 0xD7) return false;  // inside a scan
    // Bytes after a scan whose blocks ended before its data did: the rest is data left unread.
    if (d->input_scan_number > 0 && !scan_ends_with_data(d, true)) return false;
    const bool only_scan = d->input_scan_number == 1 && !d->progressive_mode && d->comps_in_scan == d->num_components;
    return d->input_scan_number == 0 || only_scan || marker == JPEG_EOI || marker == JPEG_COM ||
           (marker >= JPEG_APP0 && marker <= JPEG_APP0 + 15);
  }
  if (code == JWRN_NOT_SEQUENTIAL) return !d->progressive_mode && d->Ss == 0 && d->Ah == 0 && d->Al == 0;
  return false;
}

void message(j_common_ptr c, int level) {
  if (level >= 0 || !damaged_data(c->err->msg_code)) return;
  if (c->is_decompressor && harmless(reinterpret_cast<j_decompress_ptr>(c), c->err->msg_code)) return;
  fail(c);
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

bool start_decompress(j_decompress_ptr d, J_COLOR_SPACE out_space) {
  if (setjmp(reinterpret_cast<ErrorManager*>(d->err)->jump)) return false;
  d->out_color_space = out_space;
  jpeg_start_decompress(d);
  return true;
}

// Decodes the next count rows into rows of step bytes from base.  CMYK rows go through cmyk (4
// bytes per pixel) and are turned into B G R.
bool read_rows(j_decompress_ptr d, JDIMENSION count, unsigned char* base, size_t step, unsigned char* cmyk) {
  if (setjmp(reinterpret_cast<ErrorManager*>(d->err)->jump)) return false;
  const bool to_bgr = d->out_color_space == JCS_CMYK;
  const bool arith_one_scan = d->arith_code && !jpeg_has_multiple_scans(d);
  for (JDIMENSION i = 0; i < count; ++i) {
    unsigned char* row = base + step * i;
    JSAMPROW target = to_bgr ? cmyk : row;
    if (jpeg_read_scanlines(d, &target, 1) != 1) return false;
    // The data of a frame's only scan ends at EOI, or at a restart marker where the frame has
    // restart intervals (a DNL segment belongs only to frames of no stated height, which libjpeg
    // does not read).  An arithmetic decoder that meets another marker goes on with zeros
    // without a word, and the image would be made of them; a Huffman decoder warns when it runs
    // out of data, so any segment (a comment, an application segment) may follow its complete
    // scan.
    const int marker = d->unread_marker;
    const bool restart = marker >= 0xD0 && marker <= 0xD7 && d->restart_interval > 0;
    if (arith_one_scan && marker != 0 && marker != JPEG_EOI && !restart) return false;
    if (to_bgr) {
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
  return true;
}

bool finish_decompress(j_decompress_ptr d) {
  if (setjmp(reinterpret_cast<ErrorManager*>(d->err)->jump)) return false;
  jpeg_finish_decompress(d);
  return true;
}

// Whether the file holds enough entropy-coded bits for the blocks of its frame.  Huffman codes
// take at least one bit: a sequential scan spends one on a block's DC difference and one on the
// end of its AC run, a progressive file at least one in the DC scan.  A component's blocks are
// counted as a scan of it alone codes them (an interleaved scan codes more: the blocks that fill
// its last MCUs).  Arithmetic coding can spend less than a bit on a block and is not bounded here.
bool size_backs_frame(const jpeg_decompress_struct& d, size_t size) {
  if (d.arith_code) return true;
  uint64_t blocks = 0;
  // Both factors below 2^29, at most four components: no wrap.
  for (int i = 0; i < d.num_components; ++i)
    blocks += uint64_t(d.comp_info[i].width_in_blocks) * uint64_t(d.comp_info[i].height_in_blocks);
  return blocks * (d.progressive_mode ? 1 : 2) <= uint64_t(size) * 8;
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
  if (!size_backs_frame(g.d, size)) return false;
  if (!start_decompress(&g.d, gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR)) return false;
  // The first band of rows is decoded before the image is allocated: a file whose data is gone
  // from the start costs no memory in proportion to the size it claims.
  const int type = gray ? OV_8UC1 : OV_8UC3;
  const size_t step = size_t(h.width) * (gray ? 1 : 3);
  const JDIMENSION first = std::min<JDIMENSION>(h.height, JDIMENSION(std::max(1, g.d.max_v_samp_factor)) * DCTSIZE);
  std::vector<unsigned char> band(step * first), cmyk_row(cmyk ? size_t(h.width) * 4 : 0);
  if (!read_rows(&g.d, first, band.data(), step, cmyk_row.data())) return false;
  Mat img(int(h.height), int(h.width), type);
  for (JDIMENSION y = 0; y < first; ++y) std::memcpy(img.ptr(int(y)), band.data() + step * y, step);
  // The last scan's blocks end where its data ends, also when the bit reader's look-ahead took in
  // all that followed them, so that no bytes are left to warn of.
  if (!read_rows(&g.d, h.height - first, img.ptr(0) + img.step[0] * first, img.step[0], cmyk_row.data()) ||
      !scan_ends_with_data(&g.d, false) || !finish_decompress(&g.d))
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
