// The path geometry a full drawing emitted, kept so that a later drawing of the same path
// (after a rotation, a pan, a resize) draws it from GL 1.1 vertex arrays instead of running
// the interpreter again. Runs keep one style each (colour, width, point size, stipple) and
// their draw order. The vertices are kept packed (PackedVertices) and unpacked a piece at a
// time for drawing: the very same floats that were emitted.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mainwin/core/path_emit.h"
#include "platform/gl/gl_surface.h"

// What the kept geometry was made from; any difference makes it stale.
struct PathRetainedKey {
  std::uint32_t run_serial = 0, changes = 0;  // the program's run and its stored lines
  std::uint64_t settings = 0;                 // hash of the path rows and colouring switches
  std::int32_t first = 0, last = 0;           // the drawn block range
  double arc_scale = 0;                       // pixel size x scale of the arc points
  bool operator==(const PathRetainedKey&) const = default;
};

// Where the recorded geometry lies: its box in the world and the widest line or point.
struct PathBounds {
  bool any = false;
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  float widest = 1;
};

// Float vertices packed without loss. Each coordinate goes by the one before it: unchanged
// costs nothing, a value that is a whole number of micrometres (and comes back from it as
// the same float) goes as the micrometres it moved, any other value as the distance of its
// bit pattern from the last one. A header byte says which, two bits a coordinate, for up to
// four vertices in a row that go alike. A path of NC moves is mostly whole micrometres moving
// little: 1.25 to 5 bytes a vertex instead of 12.
class PackedVertices {
 public:
  void clear();
  void release();  // clear, and give the blocks back
  // Gives back the room of its blocks beyond twice what it holds (room that a bigger path
  // left, never the room that growing leaves); the bytes given back.
  std::size_t fit();
  void add(const float v[3]);
  std::size_t size() const { return count_; }
  std::size_t bytes() const { return bytes_.size(); }

  // Unpacks the vertices in order, from the first.
  class Reader {
   public:
    explicit Reader(const PackedVertices& p) : at_(p.bytes_.data()) {}
    // The next n vertices into out (3 floats each).
    void read(std::size_t n, float* out);

   private:
    const std::uint8_t* at_;
    std::uint8_t codes_ = 0;  // of the header in force
    int left_ = 0;            // vertices it still covers
    std::uint32_t bits_[3] = {0, 0, 0};
    std::int64_t um_[3] = {0, 0, 0};
    bool on_um_[3] = {true, true, true};
  };

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t count_ = 0;
  std::size_t head_ = 0;  // the last header
  std::uint32_t bits_[3] = {0, 0, 0};  // the last vertex, as the reader will have it
  std::int64_t um_[3] = {0, 0, 0};
  bool on_um_[3] = {true, true, true};
};

class PathRetained final : public PathSink {
 public:
  static constexpr std::size_t kBudgetBytes = 256u << 20;
  // Vertices unpacked for one glDrawArrays call.
  static constexpr std::size_t kDrawPiece = 4096;

  void clear();
  bool valid() const { return valid_; }
  const PathRetainedKey& key() const { return key_; }
  // Recording: begin, the emitted geometry, then finish (kept) or drop.
  void begin(const PathRetainedKey& k);
  // Recording goes on after what is kept, under the key of the grown range.
  void resume(const PathRetainedKey& k);
  // Kept whole. The room that a bigger path recorded before left in the blocks goes back:
  // the bytes given back.
  std::size_t finish();
  // Kept up to block `last` only (the drawing stopped there to go on later).
  void finish_at(std::int32_t last) {
    key_.last = last;
    end_recording();
  }
  std::size_t bytes() const { return verts_.bytes() + runs_.size() * sizeof(Run); }
  std::size_t vertices() const { return verts_.size(); }
  // Of everything emitted since the recording began, kept or not (past the budget).
  const PathBounds& bounds() const { return bounds_; }
  // Draws every run in order into the current context, unpacking at most `piece` vertices
  // at a time (a strip longer than that goes on from its last vertex in the next piece).
  void draw(std::size_t piece = kDrawPiece) const;
  // What draw() gives to glDrawArrays, in order: the style, primitive and unpacked vertices
  // of each call.
  template <class F>
  void for_each_piece(std::size_t piece, F&& f) const;

  void style(const PathStyle& s) override;
  void line(const PathPoint& a, const PathPoint& b) override;
  void strip(const std::vector<PathPoint>& pts) override;
  void point(const PathPoint& p) override;

 private:
  struct Run {
    PathStyle style;
    GLenum prim = GL_LINES;
    std::uint32_t first = 0, count = 0;
  };
  void end_recording() { valid_ = !over_; recording_ = false; }
  Run& run_for(GLenum prim);
  // Whether a line from `a` goes on from the last vertex of the open line run.
  bool goes_on(const PathPoint& a) const;
  void add(const PathPoint& p);
  void take_in(const PathPoint& p);
  // Unpacks each run in pieces of at most `piece` vertices into `buf`.
  void unpack(std::size_t piece, std::vector<float>& buf,
              void (*f)(void*, const Run&, const float*, std::size_t), void* ctx) const;

  PathRetainedKey key_;
  PathBounds bounds_;
  PathStyle cur_;
  PackedVertices verts_;
  float last_[3] = {0, 0, 0};  // the last vertex kept
  std::vector<Run> runs_;
  bool valid_ = false, recording_ = false, over_ = false, lines_open_ = false;
};

template <class F>
void PathRetained::for_each_piece(std::size_t piece, F&& f) const {
  std::vector<float> buf;
  auto call = [](void* ctx, const Run& r, const float* v, std::size_t n) {
    (*static_cast<F*>(ctx))(r.style, r.prim, v, n);
  };
  unpack(piece, buf, call, &f);
}

// Sends what is emitted to two sinks (the GL strip writer and the recorder).
class PathTee final : public PathSink {
 public:
  PathTee(PathSink& a, PathSink& b) : a_(a), b_(b) {}
  void style(const PathStyle& s) override { a_.style(s), b_.style(s); }
  void line(const PathPoint& p, const PathPoint& q) override { a_.line(p, q), b_.line(p, q); }
  void strip(const std::vector<PathPoint>& pts) override { a_.strip(pts), b_.strip(pts); }
  void point(const PathPoint& p) override { a_.point(p), b_.point(p); }

 private:
  PathSink& a_;
  PathSink& b_;
};

// The hash of what the path's colours and styles come from.
std::uint64_t path_settings_hash(const Tdisp_status& d, const PathOptions& o);
