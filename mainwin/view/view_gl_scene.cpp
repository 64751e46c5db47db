// The scene frame under the works: the axis figure, the path extents with their dimensions,
// the selected work's frame, the picked cell, the clip planes and the key of all of it.
#include "mainwin/view/view_gl.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/key_hash.h"
#include "common/stroke_font.h"
#include "mainwin/core/path_pick.h"
#include "mainwin/core/path_step.h"
#include "mainwin/core/session.h"
#include "mainwin/core/view_fit.h"
#include "mainwin/core/view_tool.h"
#include "mainwin/view/path_gl.h"
#include "mainwin/view/path_retained.h"
#include "mainwin/view/view_gl_parts.h"
#include "platform/core/input.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"
#include "simulation/gl/tool_outline_gl.h"
#include "simulation/gl/work_draw_gl.h"
#include "simulation/work_cells.h"

using namespace view_parts;

// Builds a key from every input the scene frame and the picked cell draw from: the background,
// each light's parameters, the axis figure's colour and size, the boundary and dimension settings,
// the clip settings, the path extents, the current work, the frame colour and the picked cell. A
// change in any of them changes the key, barring a hash collision.
std::uint64_t TVLM_view::work_view_key(int id) {
  KeyHash h;
  auto mix = [&h](const void* p, std::size_t n) { h.bytes(p, n); };
  const Tdisp_status& d = s_.disp;
  const TGL_VIEW& v = gl_.slot[id].view;
  mix(v.background, sizeof v.background);
  // Each light field is mixed on its own, so any padding bytes inside TGL_LIGHT never enter the
  // key.
  for (const TGL_LIGHT& l : v.lights) {
    mix(&l.enabled, sizeof l.enabled);
    mix(l.ambient, sizeof l.ambient);
    mix(l.diffuse, sizeof l.diffuse);
    mix(l.specular, sizeof l.specular);
    mix(l.position, sizeof l.position);
    mix(l.spot_direction, sizeof l.spot_direction);
    mix(&l.spot_exponent, sizeof l.spot_exponent);
    mix(&l.spot_cutoff, sizeof l.spot_cutoff);
    mix(&l.constant_att, sizeof l.constant_att);
    mix(&l.linear_att, sizeof l.linear_att);
    mix(&l.quadratic_att, sizeof l.quadratic_att);
  }
  mix(d.XYZ_ORG_rgba, sizeof d.XYZ_ORG_rgba);
  mix(&d.XYZ_ORG_width, sizeof d.XYZ_ORG_width);
  mix(&d.XYZ_ORG_height, sizeof d.XYZ_ORG_height);
  mix(&d.VIS_BOUNDARY, sizeof d.VIS_BOUNDARY);
  mix(d.BOX_rgba, sizeof d.BOX_rgba);
  mix(d.dim_rgba, sizeof d.dim_rgba);
  mix(&d.dim_height, sizeof d.dim_height);
  mix(&d.clip_on, sizeof d.clip_on);
  mix(&d.CLIP_ANGLE, sizeof d.CLIP_ANGLE);
  mix(&d.CLIP_GAP, sizeof d.CLIP_GAP);
  const ViewBox box = program_box();
  // The validity flag always goes in, but the corners only when valid, so stale corners of an
  // invalid box cannot change the key.
  mix(&box.valid, sizeof box.valid);
  if (box.valid) {
    mix(box.lo, sizeof box.lo);
    mix(box.hi, sizeof box.hi);
  }
  const Tmat& m = *s_.mat;
  mix(&m.cur_work, sizeof m.cur_work);
  mix(m.frame_color, sizeof m.frame_color);
  // The picked cell with its lines, texts and the lattice at the frame height.
  const TPICK_CELL& p = m.pick;
  // The same test draw_picked_cell makes before drawing, so the cell enters the key only when it
  // is actually drawn.
  const bool picked = p.work >= 0 && p.work < WORK_MAX && m.works[p.work].in_use;
  mix(&picked, sizeof picked);
  if (picked) {
    mix(&p.work, sizeof p.work);
    for (const float* f : {&p.x, &p.y, &p.z, &p.top, &m.frame_height}) mix(f, sizeof *f);
  }
  // A hash of 0 is returned as 1, so this function never returns 0.
  return h.h == 0 ? 1 : h.h;
}

void TVLM_view::scene_frame(int id) {
  const TGL_VIEW& v = gl_.slot[id].view;
  const Tdisp_status& disp = s_.disp;
  Tmat& m = *s_.mat;
  // The azimuth is brought into [0, 360): a non-finite rot_z gives 0, and fmod keeps the sign, so
  // -30 becomes 330 and 725 becomes 5.
  double az = std::isfinite(v.rot_z) ? std::fmod(static_cast<double>(v.rot_z), 360.0) : 0.0;
  if (az < 0) az += 360;
  m.view_azimuth = az;
  m.view_order = 1;
  glDisable(GL_LIGHTING);
  glDisable(GL_LINE_STIPPLE);
  glEnable(GL_DEPTH_TEST);
  // the axis figure at the origin
  TStroke_figure axis;
  make_axis_mark(axis, static_cast<float>(v.pixel_size * axis_pixels(disp)));
  glColor4ubv(disp.XYZ_ORG_rgba);
  // At least 1 wide: an XYZ_ORG_width of 0 or below draws at width 1.
  glLineWidth(static_cast<float>(std::max(1, disp.XYZ_ORG_width)));
  draw_strokes_GL(axis, VEC3{});
  // Width is put back to 1 so the box edges and texts below do not inherit the axis width.
  glLineWidth(1);
  // the box of the path extents with its dimensions
  const ViewBox box = program_box();
  // The box is drawn only when the boundary is switched on and the extents are valid; its double
  // corners are narrowed to float for the GL calls.
  if (disp.VIS_BOUNDARY && box.valid) {
    const VEC3 lo{static_cast<float>(box.lo[0]), static_cast<float>(box.lo[1]),
                  static_cast<float>(box.lo[2])};
    const VEC3 hi{static_cast<float>(box.hi[0]), static_cast<float>(box.hi[1]),
                  static_cast<float>(box.hi[2])};
    glColor4ubv(disp.BOX_rgba);
    draw_box_edges_GL(lo, hi);
    const float h = static_cast<float>(v.pixel_size * dim_pixels(disp));
    glColor4ubv(disp.dim_rgba);
    for (const ViewDimText& t : view_dimension_texts(box, h))
      draw_3D_text(t.text, h, 0, h * 0.3f, t.mode,
                   VEC3{static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.z)});
  }
  // the selected work's frame
  DRAW_WORK_FRAME(m, m.cur_work, 1);
  // The same extents go to the picked cell, so its lines can reach the box's low edges.
  draw_picked_cell(id, box);
  glLineWidth(1);
}

// The picked grid cell: its square at the work's top in the frame colour, lines of width 3
// from it to the edges of the extents (red along X, blue along Y), its coordinates as
// stroke texts, then the measuring lattice.
void TVLM_view::draw_picked_cell(int id, const ViewBox& box) {
  Tmat& m = *s_.mat;
  const TPICK_CELL& p = m.pick;
  // Nothing is drawn unless the picked work index lies in [0, WORK_MAX) and that work is in use.
  if (p.work < 0 || p.work >= WORK_MAX || !m.works[p.work].in_use) return;
  const TWORK_DATA& w = m.works[p.work];
  const TGL_VIEW& v = gl_.slot[id].view;
  // just above the work's top, so that the uncut top does not hide it
  const float top = p.top + static_cast<float>(2 * v.pixel_size);
  // Half a grid step on each side, with a floor of 1e-3 so a zero step still gives a square:
  // step_x 2 gives hx 1 and a square from p.x-1 to p.x+1.
  const float hx = std::max(w.step_x, 1e-3f) / 2, hy = std::max(w.step_y, 1e-3f) / 2;
  glDisable(GL_LIGHTING);
  glDisable(GL_LINE_STIPPLE);
  glColor4ubv(m.frame_color);
  glLineWidth(2);
  glBegin(GL_LINE_LOOP);
  glVertex3f(p.x - hx, p.y - hy, top);
  glVertex3f(p.x + hx, p.y - hy, top);
  glVertex3f(p.x + hx, p.y + hy, top);
  glVertex3f(p.x - hx, p.y + hy, top);
  glEnd();
  // The lines start at the lower of the extents' edge and the work's minimum; for example,
  // box.lo[0] -10 and w.min.x -5 give -10. With an invalid box, w.min.x is used alone.
  const float lo_x = box.valid ? std::min(static_cast<float>(box.lo[0]), w.min.x) : w.min.x;
  const float lo_y = box.valid ? std::min(static_cast<float>(box.lo[1]), w.min.y) : w.min.y;
  glLineWidth(3);
  glBegin(GL_LINES);
  glColor3ub(255, 0, 0);
  glVertex3f(lo_x, p.y, top);
  glVertex3f(p.x, p.y, top);
  glColor3ub(0, 0, 255);
  glVertex3f(p.x, lo_y, top);
  glVertex3f(p.x, p.y, top);
  glEnd();
  glLineWidth(1);
  // The text height uses a dim_height of at least 1.
  const float h = static_cast<float>(v.pixel_size * kDimFactor * std::max(1.0f, s_.disp.dim_height));
  glColor4ubv(m.frame_color);
  // Each coordinate text sits halfway along its line, offset by half a text height to one side; Z
  // sits beside the square's corner.
  draw_3D_text("X" + num3(p.x), h, 0, h * 0.3f, 1, VEC3{(lo_x + p.x) / 2, p.y + 0.5f * h, top});
  draw_3D_text("Y" + num3(p.y), h, 0, h * 0.3f, 2, VEC3{p.x + 0.5f * h, (lo_y + p.y) / 2, top});
  draw_3D_text("Z" + num3(p.z), h, 0, h * 0.3f, 3, VEC3{p.x + hx + 0.5f * h, p.y + hy, top});
  DRAW_WORK_FRAME(m, p.work, 2);
}

void TVLM_view::set_clip_planes(int id) {
  const Tdisp_status& disp = s_.disp;
  // With clipping off, no plane is set or enabled here.
  if (!disp.clip_on) return;
  const TGL_VIEW& v = gl_.slot[id].view;
  const double dx = -v.centre_shift[0], dy = -v.centre_shift[1];
  // The plane passes through the point (dx, dy) and turns with the view: t is rot_z less
  // CLIP_ANGLE in radians, so rot_z 30 with CLIP_ANGLE 30 gives t 0. GL keeps points where s*x +
  // c*y + p0[3] >= 0.
  const double t = (static_cast<double>(v.rot_z) - disp.CLIP_ANGLE) * 3.14159265358979323846 / 180;
  const double s = Sin_Z(t), c = Cos_Z(t);
  const GLdouble p0[4] = {s, c, 0, -(dx * s + dy * c)};
  glClipPlane(GL_CLIP_PLANE0, p0);
  glEnable(GL_CLIP_PLANE0);
  // A positive gap adds an opposite-facing plane shifted by CLIP_GAP, leaving only the slab where
  // s*(x-dx) + c*(y-dy) lies between 0 and CLIP_GAP. Without a gap, only the half-space of plane 0
  // is kept.
  if (disp.CLIP_GAP > 0) {
    const GLdouble p1[4] = {-s, -c, 0, -p0[3] + disp.CLIP_GAP};
    glClipPlane(GL_CLIP_PLANE1, p1);
    glEnable(GL_CLIP_PLANE1);
  }
}
