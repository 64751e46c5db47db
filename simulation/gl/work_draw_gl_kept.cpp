// The keyed drawing of all works: the opaque works' picture with its depth kept with the slot,
// and a frame on the same view that takes it and draws again only the screen area of the
// tiles that changed since.
#include "simulation/gl/work_draw_gl.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <QOpenGLContext>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "common/ats_func.h"
#include "common/key_hash.h"
#include "platform/core/input.h"
#include "platform/core/system.h"
#include "simulation/gl/gl_stat.h"
#include "simulation/gl/work_draw_gl_parts.h"
#include "simulation/work_cells.h"

using namespace work_parts;

namespace {

// Whether the lattice is the whole grid, cell (i, j) having the grid points (i - 1 .. i,
// j - 1 .. j) as corners: then what a changed point can alter is known to the cell.
bool full_lattice(const TWORK_DATA& w, const TCELL_LATTICE& L) {
  if (L.ix.size() != static_cast<std::size_t>(w.nx) + 1 ||
      L.iy.size() != static_cast<std::size_t>(w.ny) + 1)
    return false;
  for (std::size_t i = 0; i < L.ix.size(); ++i)
    if (L.ix[i] != static_cast<std::int32_t>(i)) return false;
  for (std::size_t j = 0; j < L.iy.size(); ++j)
    if (L.iy[j] != static_cast<std::int32_t>(j)) return false;
  return true;
}

// The screen box of the cells whose faces a grid point in columns x0..x1 and rows y0..y1 can
// alter (on a full lattice): a cell's faces are made from its corners and, where its inner
// walls are left out, the corners of the cells beyond, so cells (x0 - 1 .. x1 + 1, y0 - 1
// .. y1 + 1). Down to the floors of their tiles (`floors`, by tile index) or the bottom.
Box cells_box(const TWORK_DATA& w, const Projector& pr, int x0, int x1, int y0, int y1,
              const std::vector<TileFloor>* floors) {
  const int ci0 = std::max(x0 - 1, 0), ci1 = std::min(x1 + 1, w.nx);
  const int cj0 = std::max(y0 - 1, 0), cj1 = std::min(y1 + 1, w.ny);
  const int gx0 = std::max(ci0 - 1, 0), gy0 = std::max(cj0 - 1, 0);
  float zhi = -HUGE_VALF;
  for (int ty = gy0 >> WORK_TILE_SHIFT; ty <= std::min(cj1 >> WORK_TILE_SHIFT, w.tiles_y - 1); ++ty)
    for (int tx = gx0 >> WORK_TILE_SHIFT; tx <= std::min(ci1 >> WORK_TILE_SHIFT, w.tiles_x - 1); ++tx)
      zhi = std::max(zhi, w.tile_max[static_cast<std::size_t>(ty) * w.tiles_x + tx]);
  if (!std::isfinite(zhi)) zhi = w.top_z;
  const float bottom = std::min(w.bottom_z, w.min.z);
  float zlo = bottom;
  if (floors) {
    const int ti = (w.nx + WORK_TILE) / WORK_TILE;
    zlo = HUGE_VALF;
    for (int tj = cj0 / WORK_TILE; tj <= cj1 / WORK_TILE; ++tj)
      for (int t = ci0 / WORK_TILE; t <= ci1 / WORK_TILE; ++t) {
        const std::size_t at = static_cast<std::size_t>(tj) * ti + t;
        zlo = std::min(zlo, at < floors->size() && (*floors)[at].rev != 0 ? (*floors)[at].z : bottom);
      }
  }
  return pr.box(w.xs[static_cast<std::size_t>(gx0)], w.xs[static_cast<std::size_t>(ci1)],
                w.ys[static_cast<std::size_t>(gy0)], w.ys[static_cast<std::size_t>(cj1)], zlo,
                std::max(zhi, zlo));
}

// Each point tile's cells_box, by point tile.
std::vector<Box> point_boxes(const TWORK_DATA& w, const Projector& pr,
                             const std::vector<TileFloor>* floors) {
  std::vector<Box> out(static_cast<std::size_t>(w.tiles_x) * w.tiles_y);
  for (int ty = 0; ty < w.tiles_y; ++ty)
    for (int tx = 0; tx < w.tiles_x; ++tx) {
      const int x0 = tx << WORK_TILE_SHIFT, y0 = ty << WORK_TILE_SHIFT;
      out[static_cast<std::size_t>(ty) * w.tiles_x + tx] =
          cells_box(w, pr, x0, std::min(w.nx, x0 + WORK_TILE - 1), y0,
                    std::min(w.ny, y0 + WORK_TILE - 1), floors);
    }
  return out;
}

// The kept state of slot id, made on first use; null for a slot without a real surface.
Kept* kept_of(Tgl_func& gl, int id) {
  if (id < 0 || id >= GL_SLOT_COUNT || !gl.slot[id].flag_open) return nullptr;
  GlSlotSurface* s = gl.surface(id);
  plat::GlSurface* real = s ? s->gl_surface() : nullptr;
  if (!real || !real->context() || QOpenGLContext::currentContext() != real->context())
    return nullptr;
  std::shared_ptr<void>& slot = gl.slot[id].work_kept;
  Kept* k = static_cast<Kept*>(slot.get());
  if (!k || k->ctx != real->context()) {
    auto made = std::make_shared<Kept>();
    made->ctx = real->context();
    slot = made;
    k = made.get();
  }
  if (!k->size_to(s->width(), s->height())) return nullptr;
  return k;
}

// Everything besides the tiles' points that the opaque picture depends on.
std::uint64_t frame_config(const Tmat& m, std::uint64_t key, const Projector& pr,
                           int set_gl_state) {
  KeyHash h;
  h.add(key).add(set_gl_state).add(pr.w).add(pr.h);
  for (double v : pr.pm) h.add(v);
  for (double v : pr.mv) h.add(v);
  for (GLint v : pr.vp) h.add(v);
  GLdouble range[2] = {0, 0};
  glGetDoublev(GL_DEPTH_RANGE, range);
  h.add(range[0]).add(range[1]);
  h.add(m.mesh_mode).add(work_cell_quadrant(m.view_azimuth, m.view_order != 0, false));
  h.add(m.see_through_works).add(m.show_jigs).add(m.blink);
  for (const TWORK_DATA& w : m.works) {
    h.add(w.in_use).add(w.visible).add(w.jig).add(w.see_through);
    if (!w.in_use) continue;
    h.add(w.nx).add(w.ny).add(w.top_z).add(w.bottom_z).add(w.min).add(w.max);
    h.add(w.color[0]).add(w.color[1]).add(w.color[2]).add(w.color[3]);
    h.add(w.grid.data()).add(w.xs.data()).add(w.ys.data());
    h.add(w.disp_steps_x).add(w.disp_steps_y);
    for (int i = 0; i <= WORK_DISP_STEP_MAX; ++i) h.add(w.disp_index_x[i]).add(w.disp_index_y[i]);
  }
  return h.h;
}

// The framebuffer the caller draws into, with its read and draw buffers, and the scissor.
struct Target {
  GLint draw_fbo = 0, read_fbo = 0, read_buf = 0, draw_buf = 0;
  GLboolean scissor = GL_FALSE;
  GLint scissor_box[4] = {0, 0, 0, 0};
  GLboolean depth_mask = GL_TRUE;
  void save() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fbo);
    glGetIntegerv(GL_READ_BUFFER, &read_buf);
    glGetIntegerv(GL_DRAW_BUFFER0, &draw_buf);
    scissor = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, scissor_box);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
  }
  void restore() const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(draw_fbo));
    glReadBuffer(static_cast<GLenum>(read_buf));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_fbo));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_fbo));
    if (scissor)
      glEnable(GL_SCISSOR_TEST);
    else
      glDisable(GL_SCISSOR_TEST);
    glScissor(scissor_box[0], scissor_box[1], scissor_box[2], scissor_box[3]);
    glDepthMask(depth_mask);
  }
};

// Copies colour, depth and stencil of rectangle r (0 = target, else the kept picture's
// framebuffer). Nothing draws with the stencil; it goes along because depth and stencil of
// one buffer copied together are a plain copy of its memory, its depth alone is drawn.
void copy_rect(const Target& t, GLuint from, GLuint to, const Box& r) {
  if (r.empty()) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from ? from : static_cast<GLuint>(t.draw_fbo));
  if (!from) glReadBuffer(static_cast<GLenum>(t.draw_buf));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to ? to : static_cast<GLuint>(t.draw_fbo));
  glBlitFramebuffer(r.x0, r.y0, r.x1 + 1, r.y1 + 1, r.x0, r.y0, r.x1 + 1, r.y1 + 1,
                    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
}

// The parts of `whole` that none of the rectangles `rs` covers, as disjoint rectangles: the
// rows cut into bands at the rectangles' edges, the gaps between the rectangles across each
// band, and a band's gaps joined to the ones of the band below when they span the same
// columns.
std::vector<Box> outside(const Box& whole, const std::vector<Box>& rs) {
  std::vector<Box> in;
  std::vector<int> ys{whole.y0, whole.y1 + 1};
  for (const Box& r : rs) {
    const Box c{std::max(r.x0, whole.x0), std::max(r.y0, whole.y0), std::min(r.x1, whole.x1),
                std::min(r.y1, whole.y1)};
    if (c.empty()) continue;
    in.push_back(c);
    ys.push_back(c.y0);
    ys.push_back(c.y1 + 1);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::sort(in.begin(), in.end(), [](const Box& a, const Box& b) { return a.x0 < b.x0; });
  std::vector<Box> out;
  std::size_t below = 0, below_end = 0;  // the gaps of the band below, in out
  for (std::size_t b = 0; b + 1 < ys.size(); ++b) {
    const int y0 = ys[b], y1 = ys[b + 1] - 1;
    if (y0 < whole.y0 || y1 > whole.y1) continue;
    std::vector<Box> gaps;
    int x = whole.x0;
    for (const Box& r : in) {
      if (r.y0 > y0 || r.y1 < y1) continue;  // a rectangle lies across a band whole or not at all
      if (r.x0 > x) gaps.push_back(Box{x, y0, r.x0 - 1, y1});
      x = std::max(x, r.x1 + 1);
    }
    if (x <= whole.x1) gaps.push_back(Box{x, y0, whole.x1, y1});
    bool same = below_end - below == gaps.size() && below_end == out.size();
    for (std::size_t i = 0; same && i < gaps.size(); ++i)
      same = out[below + i].x0 == gaps[i].x0 && out[below + i].x1 == gaps[i].x1 &&
             out[below + i].y1 + 1 == y0;
    if (same && !gaps.empty()) {
      for (std::size_t i = 0; i < gaps.size(); ++i) out[below + i].y1 = y1;
      continue;
    }
    below = out.size();
    out.insert(out.end(), gaps.begin(), gaps.end());
    below_end = out.size();
  }
  return out;
}

// Disjoint rectangles covering the given ones (overlapping ones merged; many become one).
std::vector<Box> merge_rects(std::vector<Box> r) {
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < r.size() && !merged; ++i)
      for (std::size_t j = i + 1; j < r.size(); ++j)
        if (r[i].meets(r[j])) {
          r[i].add(r[j]);
          r.erase(r.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          break;
        }
  }
  constexpr std::size_t kMaxRects = 24;
  if (r.size() > kMaxRects) {
    Box all;
    for (const Box& b : r) all.add(b);
    r.assign(1, all);
  }
  return r;
}

}  // namespace

TWORK_FRAME DRAW_ALL_WORK(Tmat& m, int set_gl_state, const float tool_pos[3],
                          int jig_transparency, int work_transparency, Tgl_func& gl, int id,
                          std::uint64_t view_key) {
  TWORK_FRAME out;
  begin_works(m, set_gl_state, jig_transparency, work_transparency);
  Kept* k = kept_of(gl, id);
  if (!k) {
    opaque_pass(m, nullptr);
    finish_works(m, tool_pos, nullptr);
    return out;
  }
  Projector pr;
  pr.load(k->w, k->h);
  const std::uint64_t config = frame_config(m, view_key, pr, set_gl_state);
  const std::uint64_t now = current_WORK_revision();
  const int q = work_cell_quadrant(m.view_azimuth, m.view_order != 0, false);
  // The opaque works' tiles as they stand. Their boxes and their drawing agree on whether
  // the inner walls are left out.
  const int cull = inner_walls_hidden() ? 1 : 0;
  std::vector<std::vector<TileInfo>> infos(WORK_MAX);
  // On a full lattice the screen areas that change are found by point tile, which is finer.
  std::vector<std::vector<Box>> pnow(WORK_MAX);
  for (int n = 0; n < WORK_MAX; ++n) {
    const TWORK_DATA& w = m.works[n];
    if (!opaque_work(m, w) || m.mesh_mode == 0 || w.grid.size() < w.point_count() ||
        w.xs.size() < static_cast<std::size_t>(w.nx + 1) ||
        w.ys.size() < static_cast<std::size_t>(w.ny + 1))
      continue;
    const TCELL_LATTICE L = work_cell_lattice(w, m.mesh_mode);
    infos[static_cast<std::size_t>(n)] = tile_infos(w, L, q, pr, cull ? &k->works[n].floors : nullptr);
    if (full_lattice(w, L) && w.tiles_x > 0 && w.tiles_y > 0 &&
        w.tile_rev.size() == w.tile_max.size() &&
        w.tile_rev.size() == static_cast<std::size_t>(w.tiles_x) * w.tiles_y)
      pnow[static_cast<std::size_t>(n)] = point_boxes(w, pr, cull ? &k->works[n].floors : nullptr);
  }
  bool from_kept = view_key != 0 && k->valid && k->config == config;
  // The screen area of the changed tiles, before and after.
  std::vector<Box> rects;
  for (int n = 0; n < WORK_MAX && from_kept; ++n) {
    const std::vector<TileInfo>& fi = infos[static_cast<std::size_t>(n)];
    WorkKept& wk = k->works[n];
    if (fi.empty()) continue;
    const std::vector<Box>& pb = pnow[static_cast<std::size_t>(n)];
    const TWORK_DATA& w = m.works[n];
    if (!pb.empty() && wk.pboxes.size() == pb.size()) {
      // The cells a changed point tile alters, where they were and where they are; the
      // blink alters the cells coloured by collision points.
      const bool blinks = m.blink && m.blink_phase != k->phase;
      for (int ty = 0; ty < w.tiles_y; ++ty)
        for (int tx = 0; tx < w.tiles_x; ++tx) {
          const std::size_t at = static_cast<std::size_t>(ty) * w.tiles_x + tx;
          if (w.tile_rev[at] > k->rev_at) {
            Box b = wk.pboxes[at];
            b.add(pb[at]);
            rects.push_back(b);
          } else if (blinks) {
            const Box& c = tile_collision(wk, w, tx, ty);
            if (!c.empty())
              rects.push_back(cells_box(w, pr, c.x0, c.x1, c.y0, c.y1, cull ? &wk.floors : nullptr));
          }
        }
      for (const TileInfo& f : fi)
        if (static_cast<std::size_t>(f.index) >= wk.boxes.size()) from_kept = false;
      continue;
    }
    for (const TileInfo& f : fi) {
      const std::size_t at = static_cast<std::size_t>(f.index);
      if (at >= wk.boxes.size()) {
        from_kept = false;
        break;
      }
      const bool blinks = m.blink && m.blink_phase != k->phase && info_collides(wk, w, f);
      if (f.rev > k->rev_at || blinks) {
        Box b = wk.boxes[at];
        b.add(f.box);
        rects.push_back(b);
      }
    }
  }
  Target t;
  t.save();
  glDepthMask(GL_TRUE);
  std::vector<MeshSel> sel(WORK_MAX);
  for (int n = 0; n < WORK_MAX; ++n) {
    sel[static_cast<std::size_t>(n)].kept = k;
    sel[static_cast<std::size_t>(n)].cull = cull;
    if (!infos[static_cast<std::size_t>(n)].empty()) sel[static_cast<std::size_t>(n)].infos = &infos[static_cast<std::size_t>(n)];
  }
  const Box whole{0, 0, k->w - 1, k->h - 1};
  if (from_kept) {
    rects = merge_rects(std::move(rects));
    glDisable(GL_SCISSOR_TEST);
    // The kept picture around the (disjoint) rectangles; in them what the caller drew stays,
    // and the tiles over them are drawn again.
    for (const Box& r : outside(whole, rects)) copy_rect(t, k->fbo, 0, r);
    std::size_t done = 0;
    for (const Box& r : rects) {
      ++done;
      glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(t.draw_fbo));
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(t.draw_fbo));
      glEnable(GL_SCISSOR_TEST);
      glScissor(r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1);
      // Which tiles of each work meet the rectangle.
      std::vector<std::vector<char>> per(WORK_MAX);
      for (int n = 0; n < WORK_MAX; ++n) {
        MeshSel& s = sel[static_cast<std::size_t>(n)];
        if (!s.infos) continue;
        std::vector<char>& d = per[static_cast<std::size_t>(n)];
        d.assign(k->works[n].boxes.size(), 0);
        for (const TileInfo& f : *s.infos)
          if (f.box.meets(r)) d[static_cast<std::size_t>(f.index)] = 1;
        s.draw = &d;
      }
      for (MeshSel& s : sel) {
        s.clip = &r;
        s.pr = &pr;
      }
      opaque_pass(m, sel.data());
      glDisable(GL_SCISSOR_TEST);
      for (MeshSel& s : sel) {
        s.draw = nullptr;
        s.clip = nullptr;
      }
      if (m.abort_flag == 1) break;
    }
    out.from_kept = true;
    out.rects = static_cast<int>(rects.size());
    if (rects.empty()) {
      // Nothing changed: the works are made current as a full pass would.
      for (int n = 0; n < WORK_MAX; ++n)
        if (opaque_work(m, m.works[n])) SET_WORK_NUM(m, n);
    }
    if (m.abort_flag != 1) {
      for (const Box& r : rects) copy_rect(t, 0, k->fbo, r);
    } else {
      // Stopped: the rectangles not reached show the kept picture as it was.
      for (std::size_t i = done; i < rects.size(); ++i) copy_rect(t, k->fbo, 0, rects[i]);
    }
  } else {
    opaque_pass(m, sel.data());
    if (view_key != 0 && m.abort_flag != 1) copy_rect(t, 0, k->fbo, whole);
  }
  for (const MeshSel& s : sel) out.tiles += s.tiles;
  t.restore();
  // What the kept picture now holds.
  k->valid = view_key != 0 && m.abort_flag != 1;
  if (k->valid) {
    k->config = config;
    k->rev_at = now;
    k->phase = m.blink_phase;
    for (int n = 0; n < WORK_MAX; ++n) {
      WorkKept& wk = k->works[n];
      const std::vector<TileInfo>& fi = infos[static_cast<std::size_t>(n)];
      std::size_t count = 0;
      for (const TileInfo& f : fi) count = std::max(count, static_cast<std::size_t>(f.index) + 1);
      if (!from_kept || wk.boxes.size() != count) wk.boxes.assign(count, Box{});
      for (const TileInfo& f : fi) wk.boxes[static_cast<std::size_t>(f.index)] = f.box;
      wk.pboxes = std::move(pnow[static_cast<std::size_t>(n)]);
    }
  }
  finish_works(m, tool_pos, k);
  return out;
}
