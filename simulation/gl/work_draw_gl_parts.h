// What the drawings of the works share among their files: window boxes and the projection of
// the frame, a work's tiles with their screen boxes, what a slot keeps of them, and the
// passes over all works.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <QOpenGLContext>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/ats_func.h"
#include "simulation/work_cells.h"
#include "simulation/work_store.h"

namespace work_parts {

inline std::uint8_t clamp_byte(double v) {
  const int i = float_round_to_int(v, 0);
  return static_cast<std::uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

// A rectangle of window pixels (origin bottom left), inclusive.
struct Box {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool empty() const { return x1 < x0 || y1 < y0; }
  bool meets(const Box& o) const {
    return !empty() && !o.empty() && x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
  }
  bool within(const Box& o) const {
    return !empty() && x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1;
  }
  void add(const Box& o) {
    if (o.empty()) return;
    if (empty()) {
      *this = o;
      return;
    }
    x0 = std::min(x0, o.x0);
    y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1);
    y1 = std::max(y1, o.y1);
  }
};

// A point of the window (origin bottom left); not `ok` when it lies behind the eye.
struct WinPt {
  double x = 0, y = 0;
  bool ok = false;
};

// The matrices and viewport the caller's frame set up, for the screen boxes of tiles.
struct Projector {
  double pm[16] = {}, mv[16] = {};
  double pmv[16] = {};  // pm x mv
  GLint vp[4] = {};
  int w = 0, h = 0;  // the surface
  void load(int width, int height) {
    glGetDoublev(GL_PROJECTION_MATRIX, pm);
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetIntegerv(GL_VIEWPORT, vp);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) {
        double v = 0;
        for (int k = 0; k < 4; ++k) v += pm[k * 4 + r] * mv[c * 4 + k];
        pmv[c * 4 + r] = v;
      }
    w = width;
    h = height;
  }
  WinPt point(double x, double y, double z) const {
    WinPt o;
    const double cw = pmv[3] * x + pmv[7] * y + pmv[11] * z + pmv[15];
    if (!(cw > 1e-9)) return o;
    const double cx = pmv[0] * x + pmv[4] * y + pmv[8] * z + pmv[12];
    const double cy = pmv[1] * x + pmv[5] * y + pmv[9] * z + pmv[13];
    o.x = vp[0] + (cx / cw + 1) * 0.5 * vp[2];
    o.y = vp[1] + (cy / cw + 1) * 0.5 * vp[3];
    o.ok = std::isfinite(o.x) && std::isfinite(o.y);
    return o;
  }
  Box all() const { return Box{0, 0, w - 1, h - 1}; }
  // The pixels a world box can cover, with a margin; all of them when a corner lies behind
  // the eye.
  Box box(double x0, double x1, double y0, double y1, double z0, double z1) const {
    double lx = HUGE_VAL, ly = HUGE_VAL, hx = -HUGE_VAL, hy = -HUGE_VAL;
    for (int c = 0; c < 8; ++c) {
      const double p[3] = {c & 1 ? x1 : x0, c & 2 ? y1 : y0, c & 4 ? z1 : z0};
      double e[4], q[4];
      for (int r = 0; r < 4; ++r)
        e[r] = mv[r] * p[0] + mv[4 + r] * p[1] + mv[8 + r] * p[2] + mv[12 + r];
      for (int r = 0; r < 4; ++r)
        q[r] = pm[r] * e[0] + pm[4 + r] * e[1] + pm[8 + r] * e[2] + pm[12 + r] * e[3];
      if (!(q[3] > 1e-9)) return all();
      const double wx = vp[0] + (q[0] / q[3] + 1) * 0.5 * vp[2];
      const double wy = vp[1] + (q[1] / q[3] + 1) * 0.5 * vp[3];
      if (!std::isfinite(wx) || !std::isfinite(wy)) return all();
      lx = std::min(lx, wx);
      hx = std::max(hx, wx);
      ly = std::min(ly, wy);
      hy = std::max(hy, wy);
    }
    constexpr double kMargin = 2;
    Box b;
    b.x0 = static_cast<int>(std::max(0.0, std::floor(lx - kMargin)));
    b.y0 = static_cast<int>(std::max(0.0, std::floor(ly - kMargin)));
    b.x1 = static_cast<int>(std::min(w - 1.0, std::ceil(hx + kMargin)));
    b.y1 = static_cast<int>(std::min(h - 1.0, std::ceil(hy + kMargin)));
    return b;
  }
};

// A drawn tile of a work: its cells, the point tiles its cells read (the row and column
// before it too), their newest revision and its screen box.
struct TileInfo {
  TCELL_TILE t{};
  int index = 0;
  int px0 = 0, px1 = -1, py0 = 0, py1 = -1;  // point tiles
  std::uint64_t rev = 0;
  Box box;
};

// A tile's floor as last worked out, with what it was worked out from.
struct TileFloor {
  std::uint64_t rev = 0, shape = 0;
  float z = 0;
};

// With `floors` (walls left out) each tile's box reaches down to its floor only; the floors
// are kept by revision.
std::vector<TileInfo> tile_infos(const TWORK_DATA& w, const TCELL_LATTICE& L, int q,
                                 const Projector& pr, std::vector<TileFloor>* floors = nullptr);

// Whether the solid is closed as drawn now (no blending, no clip plane), so that its inner
// walls can be left out.
bool inner_walls_hidden();

// The faces of a tile kept in a buffer object while its points and colours stay.
struct TileGeom {
  GLuint vbo = 0;
  GLsizei tops = 0, walls = 0;
  // Where each cell's vertices begin among the tops and among the walls (cells in drawing
  // order, then the ends); empty when they do not fit.
  std::vector<std::uint16_t> cell_at;
  std::uint64_t rev = 0;
  std::uint32_t colour_key = 0;
  std::size_t bytes = 0;
  bool valid = false;
};

// What a slot keeps of one work.
struct WorkKept {
  std::uint64_t geometry_key = 0;      // lattice, order and shape the buffers were made for
  std::vector<Box> boxes;              // each tile's screen box in the kept picture
  std::vector<TileGeom> geom;          // by tile index
  std::vector<std::uint64_t> coll_rev; // by point tile: the revision coll was found at
  std::vector<Box> coll;               // by point tile: grid indices of its collision points
  std::vector<Box> pboxes;             // by point tile: its cells' screen box (point_boxes)
  std::vector<TileFloor> floors;       // by tile index, while the inner walls are left out
};

// What a slot keeps of its frames: the opaque works' picture with its depth, and the tiles'
// buffers.
struct Kept {
  QOpenGLContext* ctx = nullptr;
  int w = 0, h = 0;
  GLuint fbo = 0, col = 0, dep = 0;
  bool valid = false;
  std::uint64_t config = 0;
  std::uint64_t rev_at = 0;
  int phase = 0;
  std::size_t retained = 0;
  WorkKept works[WORK_MAX];

  ~Kept() {
    if (!ctx || QOpenGLContext::currentContext() != ctx) return;  // gone with its context
    free_pictures();
    for (WorkKept& k : works)
      for (TileGeom& g : k.geom)
        if (g.vbo) glDeleteBuffers(1, &g.vbo);
  }
  void free_pictures() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (col) glDeleteRenderbuffers(1, &col);
    if (dep) glDeleteRenderbuffers(1, &dep);
    fbo = col = dep = 0;
    w = h = 0;
    valid = false;
  }
  // A picture of the surface's size and formats; false when it cannot be made. Its depth
  // buffer is its stencil too, as the surface's is, so that both are copied together (see
  // copy_rect).
  bool size_to(int width, int height) {
    if (fbo && w == width && h == height) return true;
    free_pictures();
    if (width <= 0 || height <= 0) return false;
    GLint draw_fbo = 0, read_fbo = 0, rb = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fbo);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &rb);
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &col);
    glGenRenderbuffers(1, &dep);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glBindRenderbuffer(GL_RENDERBUFFER, col);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, col);
    glBindRenderbuffer(GL_RENDERBUFFER, dep);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, dep);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(rb));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_fbo));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_fbo));
    w = width;
    h = height;
    if (!ok) free_pictures();
    return ok;
  }
};

// Whether point tile k of the work holds collision points (found again when its points
// changed).
// The grid indices (x, y) of point tile k's collision points, found again when its points
// changed; empty when it holds none.
const Box& tile_collision(WorkKept& k, const TWORK_DATA& w, int tx, int ty);
bool tile_collides(WorkKept& k, const TWORK_DATA& w, int tx, int ty);
bool info_collides(WorkKept& k, const TWORK_DATA& w, const TileInfo& f);

// Which tiles of the current work a mesh drawing draws and where it keeps their faces.
struct MeshSel {
  const std::vector<char>* draw = nullptr;  // by tile index; null: all
  // With draw: the scissor rectangle the tiles are drawn under, and the projection of the
  // frame. The faces of a buffered tile that cannot reach into it are left out.
  const Box* clip = nullptr;
  const Projector* pr = nullptr;
  Kept* kept = nullptr;                     // buffers of the slot, or null
  const std::vector<TileInfo>* infos = nullptr;  // in drawing order (with kept)
  int tiles = 0;                            // drawn, counted
  int cull = -1;                            // inner walls left out (1) or not (0), -1 ask GL
};

// The current work's mesh; `sel`, when given, chooses its tiles and keeps their faces.
void draw_mesh(Tmat& m, int reverse_order, MeshSel* sel);

// The passes of DRAW_ALL_WORK (work_draw_gl.cpp).
void begin_works(Tmat& m, int set_gl_state, int jig_transparency, int work_transparency);
bool opaque_work(const Tmat& m, const TWORK_DATA& w);
void opaque_pass(Tmat& m, MeshSel* sel);
void finish_works(Tmat& m, const float tool_pos[3], Kept* kept);

}  // namespace work_parts
