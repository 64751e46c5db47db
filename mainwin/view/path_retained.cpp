#include "mainwin/view/path_retained.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/key_hash.h"
#include "mainwin/view/path_gl.h"

namespace {

std::uint32_t bits_of(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

float float_of(std::uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

// The float of a whole number of micrometres, as the reader makes it (to_um takes only the
// values that come back bit for bit).
float of_um(std::int64_t um) { return static_cast<float>(static_cast<double>(um) * 1e-3); }

// Whether f is a whole number of micrometres that of_um gives back bit for bit.
bool to_um(float f, std::int64_t& um) {
  if (!(std::fabs(f) < 1e12f)) return false;  // also NaN
  um = std::llround(static_cast<double>(f) * 1000.0);
  return bits_of(of_um(um)) == bits_of(f);
}

// Signed numbers as unsigned varints (7 bits a byte, low first), small either side of 0 short.
void put_varint(std::vector<std::uint8_t>& out, std::int64_t v) {
  std::uint64_t u = (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
  while (u >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(u | 0x80));
    u >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(u));
}

std::size_t varint_size(std::int64_t v) {
  std::uint64_t u = (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
  std::size_t n = 1;
  while (u >= 0x80) u >>= 7, ++n;
  return n;
}

std::int64_t get_varint(const std::uint8_t*& p) {
  std::uint64_t u = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t b = *p++;
    u |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (b < 0x80) break;
  }
  return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
}

// The two bits of a coordinate in the header.
enum : std::uint8_t {
  kSame = 0,     // the last value again
  kUmByte = 1,   // micrometres: one signed byte moved from the last (which was in micrometres)
  kUm = 2,       // micrometres: a varint moved from the last, or the whole value after bits
  kBits = 3,     // a varint the bit pattern moved from the last
};

}  // namespace

void PackedVertices::clear() {
  bytes_.clear();
  count_ = head_ = 0;
  for (int i = 0; i < 3; ++i) bits_[i] = 0, um_[i] = 0, on_um_[i] = true;
}

void PackedVertices::release() {
  clear();
  bytes_.shrink_to_fit();
}

std::size_t PackedVertices::fit() {
  const std::size_t had = bytes_.capacity();
  if (had / 2 > bytes_.size()) bytes_.shrink_to_fit();
  return had - bytes_.capacity();
}

void PackedVertices::add(const float v[3]) {
  // The header goes first, the coordinates after it; a vertex that goes as the last header
  // says (which has room) takes no header of its own.
  const std::size_t head = bytes_.size();
  bytes_.push_back(0);
  std::uint8_t codes = 0;
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t b = bits_of(v[i]);
    if (b == bits_[i]) continue;  // kSame
    const std::int64_t bit_move =
        static_cast<std::int32_t>(b - bits_[i]);  // wraps round: any pattern from any other
    std::int64_t um = 0;
    std::uint8_t code = kBits;
    if (to_um(v[i], um)) {
      const std::int64_t move = on_um_[i] ? um - um_[i] : um;
      if (on_um_[i] && move >= -128 && move <= 127) {
        code = kUmByte;
        bytes_.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(move)));
      } else if (varint_size(move) <= varint_size(bit_move)) {
        code = kUm;
        put_varint(bytes_, move);
      }
    }
    if (code == kBits) {
      put_varint(bytes_, bit_move);
      on_um_[i] = false;
    } else {
      um_[i] = um;
      on_um_[i] = true;
    }
    bits_[i] = b;
    codes |= static_cast<std::uint8_t>(code << (2 * i));
  }
  if (count_ > 0 && (bytes_[head_] & 0x3F) == codes && bytes_[head_] < 0xC0) {
    bytes_[head_] += 0x40;
    bytes_.erase(bytes_.begin() + static_cast<std::ptrdiff_t>(head));
  } else {
    bytes_[head] = codes;
    head_ = head;
  }
  ++count_;
}

void PackedVertices::Reader::read(std::size_t n, float* out) {
  const std::uint8_t* p = at_;
  for (std::size_t k = 0; k < n; ++k, out += 3) {
    if (left_ == 0) {
      codes_ = *p & 0x3F;
      left_ = (*p++ >> 6) + 1;
    }
    --left_;
    for (int i = 0; i < 3; ++i) {
      switch ((codes_ >> (2 * i)) & 3) {
        case kSame:
          break;
        case kUmByte:
          um_[i] += static_cast<std::int8_t>(*p++);
          bits_[i] = bits_of(of_um(um_[i]));
          break;
        case kUm: {
          const std::int64_t move = get_varint(p);
          um_[i] = on_um_[i] ? um_[i] + move : move;
          on_um_[i] = true;
          bits_[i] = bits_of(of_um(um_[i]));
          break;
        }
        default:
          bits_[i] += static_cast<std::uint32_t>(get_varint(p));
          on_um_[i] = false;
          break;
      }
      out[i] = float_of(bits_[i]);
    }
  }
  at_ = p;
}

void PathRetained::clear() {
  verts_.release();
  runs_.clear();
  runs_.shrink_to_fit();
  bounds_ = PathBounds{};
  valid_ = recording_ = over_ = lines_open_ = false;
}

std::size_t PathRetained::finish() {
  end_recording();
  // begin() kept the blocks of the path recorded before, which may have been far bigger.
  const std::size_t runs = runs_.capacity();
  if (runs / 2 > runs_.size()) runs_.shrink_to_fit();
  return verts_.fit() + (runs - runs_.capacity()) * sizeof(Run);
}

void PathRetained::begin(const PathRetainedKey& k) {
  // The blocks are kept: a new recording of the path mostly fills them to the same size
  // again, without reallocating and touching fresh pages.
  verts_.clear();
  runs_.clear();
  bounds_ = PathBounds{};
  valid_ = over_ = lines_open_ = false;
  key_ = k;
  recording_ = true;
  cur_ = PathStyle{};
}

void PathRetained::resume(const PathRetainedKey& k) {
  key_ = k;
  valid_ = false;
  recording_ = true;
  lines_open_ = false;  // the emitter starts again with its first style
  cur_ = PathStyle{};
}

PathRetained::Run& PathRetained::run_for(GLenum prim) {
  const auto n = static_cast<std::uint32_t>(verts_.size());
  // line pairs go on in one run until the style changes; strips and points are runs of
  // their own
  const bool go_on = prim == GL_LINES && lines_open_ && !runs_.empty() && runs_.back().prim == GL_LINES;
  lines_open_ = prim == GL_LINES;
  if (!go_on) {
    Run r;
    r.style = cur_;
    r.prim = prim;
    r.first = n;
    runs_.push_back(r);
  }
  return runs_.back();
}

void PathRetained::take_in(const PathPoint& p) {
  const double c[3] = {p.x, p.y, p.z};
  for (int i = 0; i < 3; ++i) {
    if (!bounds_.any || c[i] < bounds_.lo[i]) bounds_.lo[i] = c[i];
    if (!bounds_.any || c[i] > bounds_.hi[i]) bounds_.hi[i] = c[i];
  }
  bounds_.any = true;
}

void PathRetained::add(const PathPoint& p) {
  last_[0] = static_cast<float>(p.x);
  last_[1] = static_cast<float>(p.y);
  last_[2] = static_cast<float>(p.z);
  verts_.add(last_);
}

namespace {
bool same_style(const PathStyle& a, const PathStyle& b) {
  return std::memcmp(a.rgba, b.rgba, sizeof a.rgba) == 0 && a.width == b.width &&
         a.point_size == b.point_size && a.stipple.pattern == b.stipple.pattern &&
         a.stipple.factor == b.stipple.factor;
}
}  // namespace

void PathRetained::style(const PathStyle& s) {
  if (!recording_) return;
  bounds_.widest = std::max({bounds_.widest, s.width, s.point_size});
  if (over_) return;
  // Line pairs are independent lines (the stipple starts again at each), so a repeated
  // style goes on in the open run.
  if (lines_open_ && same_style(s, cur_)) return;
  cur_ = s;
  lines_open_ = false;  // the next vertices open a new run in this style
}

bool PathRetained::goes_on(const PathPoint& a) const {
  if (!lines_open_ || runs_.empty() || cur_.stipple.pattern != 0 || verts_.size() == 0) return false;
  return last_[0] == static_cast<float>(a.x) && last_[1] == static_cast<float>(a.y) &&
         last_[2] == static_cast<float>(a.z);
}

void PathRetained::line(const PathPoint& a, const PathPoint& b) {
  if (!recording_) return;
  take_in(a);
  take_in(b);
  if (over_) return;
  // A solid line that starts where the last one of its style ended makes the two a strip,
  // which keeps one vertex per line: the same segments in the same order, so the same pixels
  // (a stippled strip would carry its pattern on from line to line instead).
  if (goes_on(a)) {
    Run& last = runs_.back();
    if (last.prim == GL_LINE_STRIP) {
      add(b);
      last.count += 1;
    } else if (last.count >= 2) {
      // The run's last pair opens the strip.
      last.count -= 2;
      Run s;
      s.style = last.style;
      s.prim = GL_LINE_STRIP;
      s.first = last.first + last.count;
      s.count = 3;
      if (last.count == 0) runs_.pop_back();
      runs_.push_back(s);
      add(b);
    }
    if (bytes() > kBudgetBytes) over_ = true;
    return;
  }
  Run& r = run_for(GL_LINES);
  add(a);
  add(b);
  r.count += 2;
  if (bytes() > kBudgetBytes) over_ = true;
}

void PathRetained::strip(const std::vector<PathPoint>& pts) {
  if (!recording_ || pts.empty()) return;
  for (const PathPoint& p : pts) take_in(p);
  if (over_) return;
  Run& r = run_for(GL_LINE_STRIP);
  for (const PathPoint& p : pts) add(p);
  r.count += static_cast<std::uint32_t>(pts.size());
  if (bytes() > kBudgetBytes) over_ = true;
}

void PathRetained::point(const PathPoint& p) {
  if (!recording_) return;
  take_in(p);
  if (over_) return;
  Run& r = run_for(GL_POINTS);
  add(p);
  r.count += 1;
}

void PathRetained::unpack(std::size_t piece, std::vector<float>& buf,
                          void (*f)(void*, const Run&, const float*, std::size_t), void* ctx) const {
  piece = std::max<std::size_t>(piece, 2);
  PackedVertices::Reader in(verts_);
  for (const Run& r : runs_) {
    std::size_t left = r.count;
    // A stippled strip is drawn in one call: its pattern goes on from line to line.
    const bool whole = r.prim == GL_LINE_STRIP && r.style.stipple.pattern != 0;
    const std::size_t most = whole ? std::max<std::size_t>(left, 1)
                             : r.prim == GL_LINES ? piece & ~std::size_t{1}
                                                  : piece;
    if (buf.size() < most * 3) buf.resize(most * 3);
    bool carried = false;  // the strip's last vertex heads the next piece
    while (left > 0) {
      const std::size_t from = carried ? 1 : 0;
      const std::size_t n = std::min(left, most - from);
      in.read(n, buf.data() + from * 3);
      left -= n;
      f(ctx, r, buf.data(), from + n);
      if (r.prim == GL_LINE_STRIP && left > 0) {
        std::copy_n(buf.data() + (from + n - 1) * 3, 3, buf.data());
        carried = true;
      }
    }
  }
}

void PathRetained::draw(std::size_t piece) const {
  if (!valid_ || runs_.empty()) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  // Only what changes from one run to the next is set: a path of many short arcs is mostly
  // runs of one style.
  const PathStyle* prev = nullptr;
  for_each_piece(piece, [&prev](const PathStyle& s, GLenum prim, const float* v, std::size_t n) {
    if (!prev || !same_style(*prev, s)) path_gl_style(s);
    prev = &s;
    glVertexPointer(3, GL_FLOAT, 0, v);
    glDrawArrays(prim, 0, static_cast<GLsizei>(n));
  });
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisable(GL_LINE_STIPPLE);
  glDisable(GL_POINT_SMOOTH);
  glLineWidth(1);
  glPointSize(1);
}

std::uint64_t path_settings_hash(const Tdisp_status& d, const PathOptions& o) {
  KeyHash h;
  auto mix = [&h](const void* p, std::size_t n) { h.bytes(p, n); };
  for (const TPATH_COLOR_ROW& r : d.path) {
    mix(&r.sokudo, sizeof r.sokudo);
    mix(r.rgba, sizeof r.rgba);
    mix(&r.style, sizeof r.style);
    mix(&r.width, sizeof r.width);
    mix(&r.p_width, sizeof r.p_width);
  }
  mix(&d.band_count, sizeof d.band_count);
  mix(&o.coloring, sizeof o.coloring);
  mix(&o.hide_rapid, sizeof o.hide_rapid);
  mix(&o.thick, sizeof o.thick);
  mix(&o.style_factor, sizeof o.style_factor);
  mix(&o.z_offset, sizeof o.z_offset);
  for (const auto& [tool, raise] : o.tool_raise) {
    mix(&tool, sizeof tool);
    mix(&raise, sizeof raise);
  }
  return h.h;
}
