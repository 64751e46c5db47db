// The kept path gives back the very floats that were emitted, whatever their values, and
// draws the same pixels whatever the size of the pieces it unpacks them in (Mesa under Xvfb).
#include "mainwin/view/path_retained.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "simulation/gl/gl_stat.h"

namespace {

std::uint32_t bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// One line, or a point (b unused), in the style it was drawn in; floats compared bit for bit.
struct Piece {
  PathStyle style;
  bool is_point = false;
  float a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
  bool operator==(const Piece& o) const {
    return std::memcmp(style.rgba, o.style.rgba, 4) == 0 && bits(style.width) == bits(o.style.width) &&
           bits(style.point_size) == bits(o.style.point_size) &&
           style.stipple.pattern == o.style.stipple.pattern && style.stipple.factor == o.style.stipple.factor &&
           is_point == o.is_point && std::memcmp(a, o.a, sizeof a) == 0 &&
           (is_point || std::memcmp(b, o.b, sizeof b) == 0);
  }
};

void put(float out[3], const PathPoint& p) {
  out[0] = static_cast<float>(p.x), out[1] = static_cast<float>(p.y), out[2] = static_cast<float>(p.z);
}

// What is emitted, as the lines and points GL is to draw.
class EmittedPieces final : public PathSink {
 public:
  std::vector<Piece> out;
  void style(const PathStyle& s) override { cur_ = s; }
  void line(const PathPoint& a, const PathPoint& b) override {
    Piece p{cur_};
    put(p.a, a), put(p.b, b);
    out.push_back(p);
  }
  void strip(const std::vector<PathPoint>& pts) override {
    for (std::size_t i = 1; i < pts.size(); ++i) line(pts[i - 1], pts[i]);
  }
  void point(const PathPoint& q) override {
    Piece p{cur_};
    p.is_point = true;
    put(p.a, q);
    out.push_back(p);
  }

 private:
  PathStyle cur_;
};

// What the kept path gives to glDrawArrays, as lines and points.
std::vector<Piece> drawn(const PathRetained& r, std::size_t piece) {
  std::vector<Piece> out;
  r.for_each_piece(piece, [&](const PathStyle& s, GLenum prim, const float* v, std::size_t n) {
    EXPECT_LE(n, std::max<std::size_t>(piece, 2));
    auto add = [&](std::size_t i, std::size_t j, bool pt) {
      Piece p{s};
      p.is_point = pt;
      std::memcpy(p.a, v + 3 * i, sizeof p.a);
      if (!pt) std::memcpy(p.b, v + 3 * j, sizeof p.b);
      out.push_back(p);
    };
    if (prim == GL_POINTS)
      for (std::size_t i = 0; i < n; ++i) add(i, i, true);
    else if (prim == GL_LINES)
      for (std::size_t i = 0; i + 1 < n; i += 2) add(i, i + 1, false);
    else
      for (std::size_t i = 1; i < n; ++i) add(i - 1, i, false);
  });
  return out;
}

// Row i has red i * 10 and width i + 1; rows 1..3 are feed bands up to 100, 500, 1000 mm/min;
// rapids (row 0) are stippled.
Tdisp_status rows() {
  Tdisp_status d;
  for (int i = 0; i < DISP_PATH_ROWS; ++i) {
    auto& r = d.path[static_cast<std::size_t>(i)];
    r.rgba[0] = static_cast<std::uint8_t>(i * 10);
    r.rgba[3] = 255;
    r.width = i + 1;
    r.p_width = 1;
    r.sokudo = i == 0 ? 0.0f : static_cast<float>(i <= 3 ? (i == 1 ? 100 : i == 2 ? 500 : 1000) : 1000 * i);
  }
  d.path[0].style = 1;
  d.band_count = 3;
  return d;
}

PathMove move(PathMoveKind k, PathPoint a, PathPoint b, float feed = 300) {
  PathMove m;
  m.kind = k;
  m.start = a;
  m.end = b;
  m.feed = feed;
  return m;
}

PathMove arc(bool cw, PathPoint a, PathPoint b, PathPoint c, PathPlane plane = PathPlane::xy) {
  PathMove m = move(cw ? PathMoveKind::cw : PathMoveKind::ccw, a, b);
  m.centre = c;
  m.plane = plane;
  return m;
}

// A chain of feed moves from `from` by the steps, each step (dx, dy, dz).
void chain(std::vector<PathMove>& out, PathPoint from, const std::vector<PathPoint>& steps,
           float feed = 300) {
  for (const PathPoint& s : steps) {
    const PathPoint to{from.x + s.x, from.y + s.y, from.z + s.z};
    out.push_back(move(PathMoveKind::linear, from, to, feed));
    from = to;
  }
}

struct Path {
  const char* what;
  std::vector<PathMove> moves;
  double z_offset = 0;
};

std::vector<Path> paths() {
  std::vector<Path> out;
  {
    Path p{"zig-zag of whole micrometres, rapids and feeds between", {}};
    p.moves.push_back(move(PathMoveKind::rapid, {0, 0, 50}, {0, 0, 5}));
    for (int row = 0; row < 20; ++row) {
      std::vector<PathPoint> steps(300, PathPoint{row % 2 ? -0.1 : 0.1, 0, 0});
      steps.push_back({0, 0.1, 0});
      chain(p.moves, {row % 2 ? 30.0 : 0.0, row * 0.1, -1}, steps, row % 3 ? 1000.f : 90.f);
    }
    p.moves.push_back(move(PathMoveKind::rapid, {0, 2, -1}, {0, 2, 50}));
    out.push_back(std::move(p));
  }
  {
    Path p{"arcs in the three planes, full circles and helices", {}, 0.1234567};
    p.moves.push_back(arc(true, {10, 0, 0}, {0, 10, 0}, {0, 0, 0}));
    p.moves.push_back(arc(false, {5, 0, 0}, {5, 0, 0}, {0, 0, 0}));         // full circle
    p.moves.push_back(arc(false, {5, 0, 0}, {5, 0, -3}, {0, 0, 0}));        // helix, one turn
    p.moves.push_back(arc(true, {1000, 0, -1}, {0, 1000, -7}, {0, 0, 0}));  // long helix
    p.moves.push_back(arc(true, {3, 0, 0}, {0, 0, 3}, {0, 0, 0}, PathPlane::zx));
    p.moves.push_back(arc(false, {0, 3, 0}, {0, 0, 3}, {0, 0, 0}, PathPlane::yz));
    p.moves.push_back(arc(true, {0.001, 0, 0}, {0, 0.001, 0}, {0, 0, 0}));  // tiny
    out.push_back(std::move(p));
  }
  {
    Path p{"odd, huge and tiny values", {}};
    const double v[] = {1.0 / 3,  -2.0 / 7, 1e-7,   -1e-30, 1e-40,  123456.789, -9999999.999,
                        3e9,      -4.5e11,  1e12,   6e15,   1e30,   -3e38,      0.1,
                        -0.0,     0.0,      1e-3,   -1e-3,  16777217, 2147483.647, -2147483.648};
    PathPoint from{0, 0, 0};
    for (std::size_t i = 0; i < std::size(v); ++i) {
      const PathPoint to{v[i], v[(i * 7 + 3) % std::size(v)], v[(i * 5 + 1) % std::size(v)]};
      p.moves.push_back(move(i % 4 ? PathMoveKind::linear : PathMoveKind::rapid, from, to));
      from = to;
    }
    out.push_back(std::move(p));
  }
  {
    Path p{"a random walk off the micrometres, with jumps", {}};
    std::mt19937 rng(54);
    std::uniform_real_distribution<double> step(-2, 2);
    PathPoint at{100, -50, 0};
    for (int i = 0; i < 2000; ++i) {
      PathPoint to{at.x + step(rng), at.y + step(rng), i % 5 ? at.z : at.z + step(rng)};
      if (i % 97 == 0) to.x += 5e4;
      if (i % 3 == 0) to = {std::round(to.x * 1000) / 1000, std::round(to.y * 1000) / 1000, to.z};
      p.moves.push_back(move(i % 50 ? PathMoveKind::linear : PathMoveKind::rapid, at, to));
      at = to;
    }
    out.push_back(std::move(p));
  }
  return out;
}

PathRetainedKey key_of(int last) {
  PathRetainedKey k;
  k.last = last;
  return k;
}

// Emits the path to the kept path and to the reference, in one drawing or in two (the second
// going on after what the first kept); the bytes the kept path gave back when it was whole.
std::size_t record(const Path& p, PathRetained& kept, EmittedPieces& ref, bool in_two) {
  const Tdisp_status d = rows();
  PathOptions o;
  o.z_offset = p.z_offset;
  o.pixel_size = 0.05, o.scale = 1;
  PathTee tee(ref, kept);
  const std::size_t half = in_two ? p.moves.size() / 2 : p.moves.size();
  kept.begin(key_of(static_cast<int>(half)));
  {
    PathEmitter e(d, o, tee);
    e.reset();
    for (std::size_t i = 0; i < half; ++i) e.draw_PATH_seg(p.moves[i]);
  }
  if (in_two) {
    kept.finish_at(static_cast<int>(half));
    kept.resume(key_of(static_cast<int>(p.moves.size())));
    PathEmitter e(d, o, tee);
    e.reset();
    for (std::size_t i = half; i < p.moves.size(); ++i) e.draw_PATH_seg(p.moves[i]);
  }
  return kept.finish();
}

}  // namespace

TEST(PathRetained, GivesBackTheEmittedFloatsBitForBitInPiecesOfAnySize) {
  for (const Path& p : paths()) {
    for (const bool in_two : {false, true}) {
      PathRetained kept;
      EmittedPieces ref;
      record(p, kept, ref, in_two);
      ASSERT_TRUE(kept.valid()) << p.what;
      ASSERT_FALSE(ref.out.empty()) << p.what;
      for (const std::size_t piece : {std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64},
                                      PathRetained::kDrawPiece}) {
        const std::vector<Piece> got = drawn(kept, piece);
        ASSERT_EQ(got.size(), ref.out.size()) << p.what << ", pieces of " << piece;
        for (std::size_t i = 0; i < got.size(); ++i)
          ASSERT_TRUE(got[i] == ref.out[i]) << p.what << ", pieces of " << piece << ", line " << i;
      }
    }
  }
}

// A path kept after a bigger one gives back the room that one left, and gives back nothing
// when it is recorded again or grows drawing by drawing (no copy of the kept path a frame).
TEST(PathRetained, AfterABiggerPathKeepsTheRoomOfItsOwn) {
  const std::vector<Path> all = paths();
  const Path& big = all[3];    // a random walk of 2000 moves
  const Path& small = all[2];  // 21 moves
  PathRetained kept;
  EmittedPieces first;
  record(big, kept, first, false);
  const std::size_t big_bytes = kept.bytes();
  struct Step {
    const Path& p;
    bool in_two, gives_back;
  } steps[] = {{small, false, true}, {small, false, false}, {big, true, false}, {big, false, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.p.what);
    EmittedPieces ref;
    const std::size_t given = record(s.p, kept, ref, s.in_two);
    if (s.gives_back) {
      EXPECT_GT(given, big_bytes / 2);
    } else {
      EXPECT_EQ(given, 0u);
    }
    EXPECT_TRUE(drawn(kept, PathRetained::kDrawPiece) == ref.out);
  }
}

TEST(PathRetained, PackedVerticesKeepEveryBitPattern) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  float odd_nan;
  const std::uint32_t odd_bits = 0x7FC01234u;
  std::memcpy(&odd_nan, &odd_bits, sizeof odd_nan);
  const std::vector<float> values = {0.0f,  -0.0f,    1e-3f,   -1e-3f, FLT_MIN,   FLT_TRUE_MIN, -FLT_TRUE_MIN,
                                     FLT_MAX, -FLT_MAX, inf,     -inf,   nan,       odd_nan,      16777216.f,
                                     0.1f,    0.127f,   -0.128f, 0.129f, 2147483.5f, 1e12f,       9.99e11f,
                                     1.5f,    1.5f,     1.5f,    -7.25f, 123.456f,  123.457f,     0.0f};
  // every value after every other, on each coordinate
  std::vector<float> in;
  for (std::size_t i = 0; i < values.size(); ++i)
    for (std::size_t j = 0; j < values.size(); ++j) {
      const float v[] = {values[i], values[j], values[(i + j) % values.size()]};
      in.insert(in.end(), v, v + 3);
    }
  PackedVertices packed;
  for (std::size_t i = 0; i < in.size(); i += 3) packed.add(in.data() + i);
  ASSERT_EQ(packed.size(), in.size() / 3);
  std::vector<float> out(in.size());
  PackedVertices::Reader r(packed);
  r.read(1, out.data());
  r.read(packed.size() - 1, out.data() + 3);
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(bits(out[i]), bits(in[i])) << i;
  // whole micrometres moving little along X, with Y and Z standing: a byte and a quarter
  PackedVertices steps;
  for (int i = 0; i < 1000; ++i) {
    const float v[] = {static_cast<float>(i * 0.1), 5.0f, -1.0f};
    steps.add(v);
  }
  EXPECT_LE(steps.bytes(), steps.size() * 5 / 4 + 16);
}

// Pieces of any size leave the same pixels: stippled rapids, wide lines, arcs, helices.
TEST(PathRetained, DrawsTheSamePixelsInPiecesOfAnySize) {
  constexpr int kW = 200, kH = 160;
  Tgl_func gl;
  gl.set_GL_view_area(1, kW, kH, 0, 0, 0, 0);
  gl.set_GL_default_view(1);
  ASSERT_TRUE(gl.open(nullptr, 1, true, false));
  for (const Path& p : paths()) {
    PathRetained kept;
    EmittedPieces ref;
    record(p, kept, ref, false);
    const PathBounds& b = kept.bounds();
    if (b.hi[0] - b.lo[0] > 1e6) continue;  // a picture of the huge values shows nothing
    auto picture = [&](std::size_t piece) {
      EXPECT_TRUE(gl.setup(nullptr, 1, true, GL_VIEW_RENDER));
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      // the path's box, from above
      const double pad = 1 + (b.hi[0] - b.lo[0]) * 0.05;
      glOrtho(b.lo[0] - pad, b.hi[0] + pad, b.lo[1] - pad, b.hi[1] + pad, -b.hi[2] - 1, -b.lo[2] + 1);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      glDisable(GL_DEPTH_TEST);
      kept.draw(piece);
      gl.draw(nullptr, 1, "t");
      return gl.grab(1);
    };
    const QImage whole = picture(PathRetained::kDrawPiece);
    bool lines_shown = false;  // anything but the background of the corner
    for (int y = 0; y < whole.height() && !lines_shown; ++y)
      for (int x = 0; x < whole.width(); ++x) lines_shown |= whole.pixel(x, y) != whole.pixel(0, 0);
    EXPECT_TRUE(lines_shown) << p.what;
    for (const std::size_t piece : {std::size_t{2}, std::size_t{3}, std::size_t{7}})
      EXPECT_EQ(picture(piece), whole) << p.what << ", pieces of " << piece;
  }
  gl.close(1);
}
