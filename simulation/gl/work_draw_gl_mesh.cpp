// The current work's mesh tile by tile: each tile's faces from the grid points, drawn from
// client arrays or from the buffer objects a slot keeps per tile, and the screen boxes of the
// tiles; under a scissor only the cells that can reach into it.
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

std::uint32_t (*work_draw_clock)() = plat::tick_ms;

namespace {

constexpr std::uint32_t kPollAfterMs = 200;

struct Vtx {
  float p[3];
  float n[3];
  std::uint8_t c[4];
};

void alpha_of(const Tmat& m, const TWORK_DATA& w, std::uint8_t& a) {
  a = m.blend ? clamp_byte(255.0 * (w.jig ? m.jig_alpha : m.work_alpha)) : 255;
}

// Polls Escape and the mouse once more than 200 ms have passed since the drawing began.
// True when the drawing must stop.
bool poll_abort(Tmat& m, std::uint32_t start) {
  if (work_draw_clock() - start <= kPollAfterMs) return false;
  if (plat::escape_pressed()) {
    m.abort_flag = 1;
    return true;
  }
  if (plat::key_down(plat::Key::LButton) || plat::key_down(plat::Key::RButton)) m.abort_flag = 2;
  return false;
}

}  // namespace

void work_point_colour(const Tmat& m, const TWORK_DATA& w, const TGRID_POINT& p,
                       std::uint8_t out[4]) {
  double f = 1.0;
  if (is_collision_point(p) && m.blink) {
    static const double kPhase[3] = {1.0, 0.6, 0.3};
    f = kPhase[std::clamp(m.blink_phase, 0, 2)];
  }
  for (int i = 0; i < 3; ++i) out[i] = clamp_byte(p.col[i] * f);
  alpha_of(m, w, out[3]);
}

namespace {

int tile_index(const TCELL_TILE& t, int tiles_i) {
  return (t.j0 / WORK_TILE) * tiles_i + t.i0 / WORK_TILE;
}
int tiles_across(const TCELL_LATTICE& L) {
  return (static_cast<int>(L.ix.size()) + WORK_TILE - 1) / WORK_TILE;
}

// The tiles of a work in drawing order, with what they read and their screen boxes.
bool whole_cell(const TWORK_DATA& w, const TCELL_LATTICE& L, int i, int j);

// The lowest height a tile draws at when its inner walls are left out: the work's bottom
// where a wall of the tile still goes down to it (the border, cells not whole or next to
// cells not whole), else its lowest point.
float tile_floor(const TWORK_DATA& w, const TCELL_LATTICE& L, const TCELL_TILE& t, float bottom) {
  const int ni = static_cast<int>(L.ix.size()), nj = static_cast<int>(L.iy.size());
  float lo = HUGE_VALF;
  for (int j = t.j0; j <= t.j1; ++j)
    for (int i = t.i0; i <= t.i1; ++i) {
      if (i == 0 || j == 0 || !whole_cell(w, L, i, j)) return bottom;
      if ((j + 1 < nj && !whole_cell(w, L, i, j + 1)) || (i + 1 < ni && !whole_cell(w, L, i + 1, j)))
        return bottom;
      for (int b = j - 1; b <= j; ++b)
        for (int a = i - 1; a <= i; ++a)
          lo = std::min(lo, w.grid[static_cast<std::size_t>(w.nx + 1) * L.iy[static_cast<std::size_t>(b)] +
                                   L.ix[static_cast<std::size_t>(a)]].z);
    }
  return std::isfinite(lo) ? std::max(lo, bottom) : bottom;
}

}  // namespace

namespace work_parts {

// With `floors` (walls left out) each tile's box reaches down to its floor only; the floors
// are kept by revision.
std::vector<TileInfo> tile_infos(const TWORK_DATA& w, const TCELL_LATTICE& L, int q,
                                 const Projector& pr, std::vector<TileFloor>* floors) {
  std::vector<TileInfo> out;
  const int ti = tiles_across(L);
  const float bottom = std::min(w.bottom_z, w.min.z);
  for (const TCELL_TILE& t : work_cell_tiles(L, q)) {
    TileInfo f;
    f.t = t;
    f.index = tile_index(t, ti);
    const int gx0 = L.ix[static_cast<std::size_t>(std::max(t.i0 - 1, 0))];
    const int gx1 = L.ix[static_cast<std::size_t>(t.i1)];
    const int gy0 = L.iy[static_cast<std::size_t>(std::max(t.j0 - 1, 0))];
    const int gy1 = L.iy[static_cast<std::size_t>(t.j1)];
    float zhi = w.top_z;
    if (w.tiles_x > 0 && w.tiles_y > 0 && w.tile_rev.size() == w.tile_max.size()) {
      f.px0 = std::min(gx0 >> WORK_TILE_SHIFT, w.tiles_x - 1);
      f.px1 = std::min(gx1 >> WORK_TILE_SHIFT, w.tiles_x - 1);
      f.py0 = std::min(gy0 >> WORK_TILE_SHIFT, w.tiles_y - 1);
      f.py1 = std::min(gy1 >> WORK_TILE_SHIFT, w.tiles_y - 1);
      zhi = -HUGE_VALF;
      for (int ty = f.py0; ty <= f.py1; ++ty)
        for (int tx = f.px0; tx <= f.px1; ++tx) {
          const std::size_t k = static_cast<std::size_t>(ty) * w.tiles_x + tx;
          f.rev = std::max(f.rev, w.tile_rev[k]);
          zhi = std::max(zhi, w.tile_max[k]);
        }
      if (!std::isfinite(zhi)) zhi = w.top_z;
      // A tile's inner walls are left out where the next cells across them are whole (see
      // build_tile), so the tile also changes with the row and column of cells beyond it.
      const int ex = std::min(L.ix[static_cast<std::size_t>(std::min<std::size_t>(t.i1 + 1, L.ix.size() - 1))] >> WORK_TILE_SHIFT, w.tiles_x - 1);
      const int ey = std::min(L.iy[static_cast<std::size_t>(std::min<std::size_t>(t.j1 + 1, L.iy.size() - 1))] >> WORK_TILE_SHIFT, w.tiles_y - 1);
      for (int ty = f.py0; ty <= ey; ++ty)
        for (int tx = f.px0; tx <= ex; ++tx)
          if (ty > f.py1 || tx > f.px1)
            f.rev = std::max(f.rev, w.tile_rev[static_cast<std::size_t>(ty) * w.tiles_x + tx]);
    } else {
      f.rev = ~std::uint64_t{0};  // nothing tells what changed: always drawn again
    }
    float zlo = bottom;
    if (floors && f.rev != ~std::uint64_t{0}) {
      const std::size_t at = static_cast<std::size_t>(f.index);
      if (floors->size() <= at) floors->resize(at + 1);
      TileFloor& fl = (*floors)[at];
      const std::uint64_t shape = (static_cast<std::uint64_t>(gx0) << 48) ^
                                  (static_cast<std::uint64_t>(gx1) << 32) ^
                                  (static_cast<std::uint64_t>(gy0) << 16) ^ static_cast<std::uint64_t>(gy1) ^
                                  (static_cast<std::uint64_t>(L.ix.size()) << 56);
      if (fl.rev != f.rev || fl.shape != shape || fl.rev == 0) {
        fl.z = tile_floor(w, L, t, bottom);
        fl.rev = f.rev;
        fl.shape = shape;
      }
      zlo = fl.z;
    }
    f.box = pr.box(w.xs[static_cast<std::size_t>(gx0)], w.xs[static_cast<std::size_t>(gx1)],
                   w.ys[static_cast<std::size_t>(gy0)], w.ys[static_cast<std::size_t>(gy1)], zlo,
                   std::max(zhi, zlo));
    out.push_back(f);
  }
  return out;
}

}  // namespace work_parts

namespace {

// Whether cell (i, j) of the lattice has all four corners (its whole top).
bool whole_cell(const TWORK_DATA& w, const TCELL_LATTICE& L, int i, int j) {
  const auto at = [&](int a, int b) {
    return static_cast<std::int32_t>((w.nx + 1) * L.iy[static_cast<std::size_t>(b)] +
                                     L.ix[static_cast<std::size_t>(a)]);
  };
  return work_cell_code(w, at(i, j), at(i - 1, j), at(i, j - 1), at(i - 1, j - 1)) == 15;
}

// Drops the inner walls of cell (i, j) that lie inside the solid: a whole cell's walls go
// down from edges that the next cell across (also whole) covers with its top too, so from
// outside the solid they are always behind a face that is drawn. Only for opaque works
// without clip planes, which would open the solid.
void drop_hidden_walls(const TWORK_DATA& w, const TCELL_LATTICE& L, int i, int j,
                       std::vector<TCELL_FACE>& faces, std::size_t from) {
  const int ni = static_cast<int>(L.ix.size()), nj = static_cast<int>(L.iy.size());
  if (i <= 0 || j <= 0 || !whole_cell(w, L, i, j)) return;
  const bool next_row = j + 1 < nj && whole_cell(w, L, i, j + 1);
  const bool next_col = i + 1 < ni && whole_cell(w, L, i + 1, j);
  if (!next_row && !next_col) return;
  const auto at = [&](int a, int b) {
    return static_cast<std::int32_t>((w.nx + 1) * L.iy[static_cast<std::size_t>(b)] +
                                     L.ix[static_cast<std::size_t>(a)]);
  };
  const std::int32_t c1 = at(i, j), c2 = at(i - 1, j), c3 = at(i, j - 1);
  const auto hidden = [&](const TCELL_FACE& f) {
    if (f.kind != TCELL_FACE::Wall || f.a != c1) return false;
    return (next_row && f.b == c2) || (next_col && f.b == c3);
  };
  faces.erase(std::remove_if(faces.begin() + static_cast<std::ptrdiff_t>(from), faces.end(), hidden),
              faces.end());
}

}  // namespace

namespace work_parts {

// Whether the solid is closed as drawn now (no blending, no clip plane), so that its inner
// walls can be left out.
bool inner_walls_hidden() {
  return !glIsEnabled(GL_BLEND) && !glIsEnabled(GL_CLIP_PLANE0) && !glIsEnabled(GL_CLIP_PLANE1);
}

}  // namespace work_parts

namespace {

// The vertices of a cell's faces, appended.
void cell_vertices(const Tmat& m, const TWORK_DATA& w, const std::vector<TCELL_FACE>& faces,
                   const std::uint8_t plain[4], std::vector<Vtx>& tops, std::vector<Vtx>& walls) {
  for (const TCELL_FACE& f : faces) {
    const VEC3 a = work_grid_point(w, f.a), b = work_grid_point(w, f.b);
    if (f.kind == TCELL_FACE::Top) {
      const VEC3 c = work_grid_point(w, f.c);
      const VEC3 n = work_face_normal(a, b, c);
      Vtx v{};
      work_point_colour(m, w, w.grid[f.colour], v.c);
      v.n[0] = n.x;
      v.n[1] = n.y;
      v.n[2] = n.z;
      for (const VEC3& p : {a, b, c}) {
        v.p[0] = p.x;
        v.p[1] = p.y;
        v.p[2] = p.z;
        tops.push_back(v);
      }
    } else {
      Vtx v{};
      if (f.colour >= 0)
        work_point_colour(m, w, w.grid[f.colour], v.c);
      else
        std::copy(plain, plain + 4, v.c);
      v.n[1] = -1;
      for (const VEC3& p : {a, b, VEC3{b.x, b.y, w.bottom_z}, VEC3{a.x, a.y, w.bottom_z}}) {
        v.p[0] = p.x;
        v.p[1] = p.y;
        v.p[2] = p.z;
        walls.push_back(v);
      }
    }
  }
}

// The faces of one tile as vertex arrays: top triangles, and walls (drawn two-sided). With
// `cell_at`, where each cell's vertices begin in both arrays (cells in drawing order, then
// the ends).
void build_tile(const Tmat& m, const TWORK_DATA& w, const TCELL_LATTICE& L, const TCELL_TILE& t,
                int q, const std::uint8_t plain[4], bool cull, std::vector<TCELL_FACE>& faces,
                std::vector<Vtx>& tops, std::vector<Vtx>& walls,
                std::vector<std::uint32_t>* cell_at = nullptr) {
  tops.clear();
  walls.clear();
  if (cell_at) cell_at->clear();
  for_each_tile_cell(t, q, [&](int i, int j) {
    if (cell_at) {
      cell_at->push_back(static_cast<std::uint32_t>(tops.size()));
      cell_at->push_back(static_cast<std::uint32_t>(walls.size()));
    }
    faces.clear();
    work_cell_faces(w, L, i, j, faces);
    if (cull) drop_hidden_walls(w, L, i, j, faces, 0);
    cell_vertices(m, w, faces, plain, tops, walls);
  });
  if (cell_at) {
    cell_at->push_back(static_cast<std::uint32_t>(tops.size()));
    cell_at->push_back(static_cast<std::uint32_t>(walls.size()));
  }
}

void set_pointers(const Vtx* base) {
  glVertexPointer(3, GL_FLOAT, sizeof(Vtx), base->p);
  glNormalPointer(GL_FLOAT, sizeof(Vtx), base->n);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vtx), base->c);
}
// The same into the bound buffer object.
void set_buffer_pointers() {
  const auto at = [](std::size_t off) { return reinterpret_cast<const void*>(off); };
  glVertexPointer(3, GL_FLOAT, sizeof(Vtx), at(offsetof(Vtx, p)));
  glNormalPointer(GL_FLOAT, sizeof(Vtx), at(offsetof(Vtx, n)));
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vtx), at(offsetof(Vtx, c)));
}

void draw_walls(GLsizei first, GLsizei count, GLint two_sided) {
  if (count == 0) return;
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  glDrawArrays(GL_QUADS, first, count);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, two_sided);
}

// A tile's faces from its arrays.
void draw_tile_arrays(const std::vector<Vtx>& tops, const std::vector<Vtx>& walls,
                      GLint two_sided) {
  if (!tops.empty()) {
    set_pointers(tops.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(tops.size()));
  }
  if (!walls.empty()) {
    set_pointers(walls.data());
    draw_walls(0, static_cast<GLsizei>(walls.size()), two_sided);
  }
}

}  // namespace

namespace work_parts {

// Whether point tile k of the work holds collision points (found again when its points
// changed).
// The grid indices (x, y) of point tile k's collision points, found again when its points
// changed; empty when it holds none.
const Box& tile_collision(WorkKept& k, const TWORK_DATA& w, int tx, int ty) {
  const std::size_t n = w.tile_rev.size();
  if (k.coll_rev.size() != n) {
    k.coll_rev.assign(n, ~std::uint64_t{0});
    k.coll.assign(n, Box{});
  }
  const std::size_t t = static_cast<std::size_t>(ty) * w.tiles_x + tx;
  if (k.coll_rev[t] != w.tile_rev[t]) {
    const int x0 = tx << WORK_TILE_SHIFT, y0 = ty << WORK_TILE_SHIFT;
    const int x1 = std::min(w.nx, x0 + WORK_TILE - 1), y1 = std::min(w.ny, y0 + WORK_TILE - 1);
    Box found;
    for (int iy = y0; iy <= y1; ++iy) {
      const TGRID_POINT* p = &w.grid[static_cast<std::size_t>(w.nx + 1) * iy];
      for (int ix = x0; ix <= x1; ++ix)
        if (is_collision_point(p[ix])) found.add(Box{ix, iy, ix, iy});
    }
    k.coll[t] = found;
    k.coll_rev[t] = w.tile_rev[t];
  }
  return k.coll[t];
}

bool tile_collides(WorkKept& k, const TWORK_DATA& w, int tx, int ty) {
  return !tile_collision(k, w, tx, ty).empty();
}

bool info_collides(WorkKept& k, const TWORK_DATA& w, const TileInfo& f) {
  for (int ty = f.py0; ty <= f.py1; ++ty)
    for (int tx = f.px0; tx <= f.px1; ++tx)
      if (tile_collides(k, w, tx, ty)) return true;
  return false;
}

}  // namespace work_parts

namespace {

// The colours a tile's faces take beyond its points: the alpha, and the blink phase where
// the tile holds collision points.
std::uint32_t colour_key(const Tmat& m, std::uint8_t alpha, bool collides) {
  std::uint32_t k = alpha;
  if (collides && m.blink) k |= static_cast<std::uint32_t>(m.blink_phase + 1) << 8;
  return k;
}

struct CachedPt {
  WinPt p;
  bool done = false;
};

// Ranges of vertices, the touching ones joined.
struct Ranges {
  std::vector<GLint> first;
  std::vector<GLsizei> count;
  void clear() {
    first.clear();
    count.clear();
  }
  void add(GLint f, GLsizei n) {
    if (n <= 0) return;
    if (!count.empty() && first.back() + count.back() == f)
      count.back() += n;
    else {
      first.push_back(f);
      count.push_back(n);
    }
  }
};

// The vertex ranges of tile t's buffer (cells in the drawing order of quadrant q) whose
// cells can reach into rectangle r on the screen: each cell's window box from its corners,
// at the bottom too where it has walls, with a margin; a cell with a corner behind the eye
// counts as reaching in. Faces left out thus cover no pixel of r, and the ones drawn keep
// their order.
void cells_in(const TWORK_DATA& w, const TCELL_LATTICE& L, const TCELL_TILE& t, int q,
              const TileGeom& g, const Projector& pr, const Box& r, std::vector<CachedPt>& cache,
              Ranges& tops, Ranges& walls) {
  tops.clear();
  walls.clear();
  const int li0 = std::max(0, t.i0 - 1), lj0 = std::max(0, t.j0 - 1);
  const int span = t.i1 - li0 + 1, rows = t.j1 - lj0 + 1;
  // Each lattice point of the tile projected once, on top (0) and at the bottom (1, when a
  // wall needs it).
  cache.assign(static_cast<std::size_t>(span) * rows * 2, CachedPt{});
  const auto at = [&](int li, int lj, int bottom) -> const WinPt& {
    CachedPt& c = cache[(static_cast<std::size_t>(lj - lj0) * span + (li - li0)) * 2 + bottom];
    if (!c.done) {
      c.done = true;
      const std::size_t gx = static_cast<std::size_t>(L.ix[static_cast<std::size_t>(li)]);
      const std::size_t gy = static_cast<std::size_t>(L.iy[static_cast<std::size_t>(lj)]);
      const float z = bottom ? w.bottom_z : w.grid[(static_cast<std::size_t>(w.nx) + 1) * gy + gx].z;
      c.p = pr.point(w.xs[gx], w.ys[gy], z);
    }
    return c.p;
  };
  constexpr double kMargin = 2;
  const double rx0 = r.x0 - kMargin, ry0 = r.y0 - kMargin;
  const double rx1 = r.x1 + 1 + kMargin, ry1 = r.y1 + 1 + kMargin;
  std::size_t c = 0;
  for_each_tile_cell(t, q, [&](int i, int j) {
    const std::uint16_t* a = &g.cell_at[c * 2];
    ++c;
    const int nt = a[2] - a[0], nw = a[3] - a[1];
    if (nt == 0 && nw == 0) return;
    double lx = HUGE_VAL, ly = HUGE_VAL, hx = -HUGE_VAL, hy = -HUGE_VAL;
    bool in = false;
    for (int b = 0; b <= (nw ? 1 : 0) && !in; ++b)
      for (int lj = std::max(j - 1, 0); lj <= j && !in; ++lj)
        for (int li = std::max(i - 1, 0); li <= i; ++li) {
          const WinPt& p = at(li, lj, b);
          if (!p.ok) {
            in = true;
            break;
          }
          lx = std::min(lx, p.x);
          hx = std::max(hx, p.x);
          ly = std::min(ly, p.y);
          hy = std::max(hy, p.y);
        }
    if (!in && (hx < rx0 || lx > rx1 || hy < ry0 || ly > ry1)) return;
    tops.add(a[0], nt);
    walls.add(g.tops + a[1], nw);
  });
}

}  // namespace

namespace work_parts {

void draw_mesh(Tmat& m, int reverse_order, MeshSel* sel) {
  if (m.cur_work < 0 || m.cur_work >= WORK_MAX) return;
  TWORK_DATA& w = m.works[m.cur_work];
  if (!w.in_use || m.mesh_mode == 0) return;
  if (w.grid.size() < w.point_count() || w.xs.size() < static_cast<std::size_t>(w.nx + 1) ||
      w.ys.size() < static_cast<std::size_t>(w.ny + 1))
    return;
  const int q = work_cell_quadrant(m.view_azimuth, m.view_order != 0, reverse_order != 0);
  const TCELL_LATTICE L = work_cell_lattice(w, m.mesh_mode);
  const std::uint32_t start = work_draw_clock();
  std::uint8_t plain[4] = {w.color[0], w.color[1], w.color[2], 255};
  alpha_of(m, w, plain[3]);
  std::vector<TCELL_FACE> faces;
  std::vector<Vtx> tops, walls;
  std::vector<std::uint32_t> cell_at;
  std::vector<CachedPt> cache;
  Ranges top_ranges, wall_ranges;
  glEnable(GL_LIGHTING);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  GLint two_sided = 0;
  glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &two_sided);
  const bool cull = plain[3] == 255 && (sel && sel->cull >= 0 ? sel->cull == 1 : inner_walls_hidden());
  Kept* kept = sel ? sel->kept : nullptr;
  WorkKept* wk = kept ? &kept->works[m.cur_work] : nullptr;
  std::vector<TileInfo> own;
  const std::vector<TileInfo>* infos = sel ? sel->infos : nullptr;
  if (kept && !infos) {
    own = tile_infos(w, L, q, Projector{});
    infos = &own;
  }
  if (wk) {
    // The faces depend on the lattice, their order, the bottom and the plain colour too.
    KeyHash gh;
    gh.add(q).add(w.grid.data()).add(w.xs.data()).add(w.ys.data()).add(w.bottom_z);
    gh.add(w.min).add(w.max);
    gh.add(plain[0]).add(plain[1]).add(plain[2]).add(cull);
    for (const std::int32_t v : L.ix) gh.add(v);
    for (const std::int32_t v : L.iy) gh.add(v);
    if (gh.h != wk->geometry_key) {
      for (TileGeom& g : wk->geom) g.valid = false;
      wk->geometry_key = gh.h;
    }
    const std::size_t n = static_cast<std::size_t>(tiles_across(L)) *
                          ((L.iy.size() + WORK_TILE - 1) / WORK_TILE);
    if (wk->geom.size() != n) {
      for (TileGeom& g : wk->geom)
        if (g.vbo) {
          glDeleteBuffers(1, &g.vbo);
          kept->retained -= g.bytes;
        }
      wk->geom.assign(n, TileGeom{});
    }
  }
  const std::vector<TCELL_TILE> order = infos ? std::vector<TCELL_TILE>{} : work_cell_tiles(L, q);
  const std::size_t count = infos ? infos->size() : order.size();
  for (std::size_t k = 0; k < count; ++k) {
    const TCELL_TILE& t = infos ? (*infos)[k].t : order[k];
    if (sel && sel->draw && !(*sel->draw)[static_cast<std::size_t>(tile_index(t, tiles_across(L)))])
      continue;
    if (poll_abort(m, start)) break;
    if (sel) ++sel->tiles;
    if (!wk) {
      build_tile(m, w, L, t, q, plain, cull, faces, tops, walls);
      draw_tile_arrays(tops, walls, two_sided);
      continue;
    }
    const TileInfo& f = (*infos)[k];
    TileGeom& g = wk->geom[static_cast<std::size_t>(f.index)];
    const std::uint32_t ck = colour_key(m, plain[3], m.blink && info_collides(*wk, w, f));
    if (!(g.valid && g.rev == f.rev && g.colour_key == ck)) {
      build_tile(m, w, L, t, q, plain, cull, faces, tops, walls, &cell_at);
      const std::size_t bytes = (tops.size() + walls.size()) * sizeof(Vtx);
      kept->retained -= g.bytes;
      g.bytes = 0;
      g.valid = false;
      if (kept->retained + bytes <= WORK_RETAINED_BUDGET && bytes > 0) {
        if (!g.vbo) glGenBuffers(1, &g.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(tops.size() * sizeof(Vtx)),
                        tops.data());
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(tops.size() * sizeof(Vtx)),
                        static_cast<GLsizeiptr>(walls.size() * sizeof(Vtx)), walls.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        g.tops = static_cast<GLsizei>(tops.size());
        g.walls = static_cast<GLsizei>(walls.size());
        g.cell_at.clear();
        if (tops.size() <= 0xFFFF && walls.size() <= 0xFFFF)
          g.cell_at.assign(cell_at.begin(), cell_at.end());
        g.rev = f.rev;
        g.colour_key = ck;
        g.bytes = bytes;
        g.valid = true;
        kept->retained += bytes;
      } else {
        // Beyond the budget (or nothing to draw): drawn from the arrays.
        if (g.vbo) {
          glDeleteBuffers(1, &g.vbo);
          g.vbo = 0;
        }
        draw_tile_arrays(tops, walls, two_sided);
        continue;
      }
    }
    if (sel->clip && sel->pr && !g.cell_at.empty() && !f.box.within(*sel->clip)) {
      // Only the cells that can reach into the scissor rectangle.
      cells_in(w, L, t, q, g, *sel->pr, *sel->clip, cache, top_ranges, wall_ranges);
      if (top_ranges.first.empty() && wall_ranges.first.empty()) {
        --sel->tiles;
        continue;
      }
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      set_buffer_pointers();
      if (!top_ranges.first.empty())
        glMultiDrawArrays(GL_TRIANGLES, top_ranges.first.data(), top_ranges.count.data(),
                          static_cast<GLsizei>(top_ranges.first.size()));
      if (!wall_ranges.first.empty()) {
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        glMultiDrawArrays(GL_QUADS, wall_ranges.first.data(), wall_ranges.count.data(),
                          static_cast<GLsizei>(wall_ranges.first.size()));
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, two_sided);
      }
      glBindBuffer(GL_ARRAY_BUFFER, 0);
      continue;
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    set_buffer_pointers();
    if (g.tops) glDrawArrays(GL_TRIANGLES, 0, g.tops);
    draw_walls(g.tops, g.walls, two_sided);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
}

}  // namespace work_parts

void DRAW_WORK_MESH(Tmat& m, int reverse_order) { draw_mesh(m, reverse_order, nullptr); }
