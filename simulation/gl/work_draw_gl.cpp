// The tool body, the passes over all works (opaque ones, then the see-through works, the tool
// and the picked point) and the work frame.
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

// ---- the tool body ------------------------------------------------------------------------

namespace {

// A point of a tool section's outline: its distance r from the spin axis and its height z.
struct RZ {
  double r, z;
};

// The profile of a section from its bottom up, without the disc.
std::vector<RZ> section_profile(const TTOOL_PARAM& t) {
  std::vector<RZ> p;
  const double z0 = t.ref_z, e = t.edge_len;
  // Steps phi from 0 to a quarter turn in five points along a circle of radius br centred at (fr,
  // z0 + br). Each r is cut at r_end and z is worked out again from the cut r, so the last point
  // stays on the circle. For example, fr 0, br 2 and r_end 1 give (0, z0), then (0.765, z0 +
  // 0.152), then (1, z0 + 0.268), and the loop stops there.
  auto arc = [&](double fr, double br, double r_end) {
    // Corner of radius br about (fr, z0 + br) from the bottom out to radius r_end.
    for (int k = 0; k <= 4; ++k) {
      const double phi = k * ATS_PI / 8;
      double r = fr + br * std::sin(phi);
      if (r > r_end) r = r_end;
      const double s = std::clamp((r - fr) / br, 0.0, 1.0);
      p.push_back({r, z0 + br - br * std::sqrt(1 - s * s)});
      if (r >= r_end) break;
    }
  };
  switch (t.type) {
    case 1:  // flat
      p.push_back({t.FR, z0});
      p.push_back({t.FR, z0 + e});
      break;
    case 2:  // ball
    case 3:  // ball cut off at AR
      if (t.BR > 0) arc(0, t.BR, t.AR);
      // When BR is not positive the arc adds nothing, so p is empty and the outline steps straight
      // out to AR at height z0 + e.
      p.push_back({t.AR, std::max(p.empty() ? z0 : p.back().z, z0 + e)});
      break;
    case 4:  // corner radius out to AR
    case 6:
      p.push_back({t.FR, z0});
      if (t.BR > 0) arc(t.FR, t.BR, t.AR);
      // p is never empty here, because FR was pushed first.
      p.push_back({t.AR, std::max(p.back().z, z0 + e)});
      break;
    case 5:  // cone
      p.push_back({t.FR, z0});
      p.push_back({t.AR, z0 + e});
      break;
    default: break;
  }
  // The shank above the cutting edge is added only when effective_len is longer than edge_len.
  if (!p.empty() && t.effective_len > e) p.push_back({t.AR, z0 + t.effective_len});
  return p;
}

void ring_strip(const RZ& a, const RZ& b) {
  const double dr = b.r - a.r, dz = b.z - a.z;
  const double l = std::sqrt(dr * dr + dz * dz);
  if (!(l > 0)) return;
  // The normal (dz, -dr)/l is the segment turned a quarter turn. A segment going straight up gets
  // the normal (1, 0), which points away from the axis.
  const float nr = static_cast<float>(dz / l), nz = static_cast<float>(-dr / l);
  glBegin(GL_QUAD_STRIP);
  // idx moves by 16 of the table's 256 entries, so the ring has 16 segments. At k = 16, idx wraps
  // back to 0 and repeats the first pair of vertices, which closes the strip.
  for (int k = 0; k <= 16; ++k) {
    const int idx = (k * 16) % 256;
    const float c = SinCos_table[256 + idx], s = SinCos_table[idx];
    glNormal3f(nr * c, nr * s, nz);
    glVertex3f(static_cast<float>(a.r) * c, static_cast<float>(a.r) * s, static_cast<float>(a.z));
    glVertex3f(static_cast<float>(b.r) * c, static_cast<float>(b.r) * s, static_cast<float>(b.z));
  }
  glEnd();
}

void disc(double r, double z) {
  // The negated test also skips a NaN radius.
  if (!(r >= 1e-6)) return;
  glNormal3f(0, 0, -1);
  glBegin(GL_POLYGON);
  for (int k = 0; k < 16; ++k) {
    // The indices run downward, the opposite of ring_strip's order, so the polygon winds the other
    // way, in step with its downward normal.
    const int idx = (256 - k * 16) % 256;
    glVertex3f(static_cast<float>(r) * SinCos_table[256 + idx],
               static_cast<float>(r) * SinCos_table[idx], static_cast<float>(z));
  }
  glEnd();
}

}  // namespace

void DRAW_TOOL_BODY(Tmat& m, const float pos[3]) {
  if (m.tool_mode == 0) return;
  // The table is filled on first use, which is detected by entry 256 not holding 1.
  if (SinCos_table[256] != 1.0f) Preset_SinCos_table();
  glPushMatrix();
  glTranslatef(pos[0], pos[1], pos[2]);
  if (m.view_order) glRotatef(static_cast<float>(-m.view_azimuth), 0, 0, 1);
  if (m.tool_spin) {
    // The spin is taken without its sign, in thousandths of a degree, modulo 22.5 degrees. That is
    // one segment of the 16-sided body, so the picture repeats from there. For example, 50.0 gives
    // 50000 % 22500 = 5000, a turn of 5.0 degrees.
    const long long a = float_to_int64(std::fabs(m.spin_angle) * 1000.0, 0);
    glRotatef(static_cast<float>((a % 22500) * 0.001), 0, 0, 1);
  }
  glLineWidth(1);
  if (m.tool_mode == 2)
    glEnable(GL_LIGHTING);
  else
    glDisable(GL_LIGHTING);
  const int n = std::clamp(m.tpm_count, 0, TOOL_SHAPE_MAX);
  for (int i = 0; i < n; ++i) {
    const TTOOL_PARAM& t = m.tpm[i];
    std::uint8_t c[4] = {t.cut_color[0], t.cut_color[1], t.cut_color[2], 255};
    // During a blended pass the tool takes the works' alpha.
    if (m.blend) c[3] = clamp_byte(255.0 * m.work_alpha);
    glColor4ubv(c);
    const std::vector<RZ> p = section_profile(t);
    if (p.empty()) continue;
    // Only the section types whose outline starts at radius FR get a bottom disc. The ball types
    // start at radius 0.
    if (t.type == 1 || t.type == 4 || t.type == 5 || t.type == 6) disc(p.front().r, p.front().z);
    for (std::size_t k = 0; k + 1 < p.size(); ++k) ring_strip(p[k], p[k + 1]);
  }
  glDisable(GL_LIGHTING);
  glPopMatrix();
}

// ---- all works ------------------------------------------------------------------------------

namespace {

float alpha_factor(int transparency) {
  if (transparency == -1) return 1.0f;
  // Any value other than -1 is used as a percentage of its absolute value modulo 101. For example,
  // 150 gives 0.49 and -30 gives 0.30.
  const long long v = std::llabs(static_cast<long long>(transparency)) % 101;
  return static_cast<float>(v) * 0.01f;
}

bool drawable(const TWORK_DATA& w) { return w.in_use && w.visible; }

}  // namespace

namespace work_parts {

// Alphas, the GL state of the works and the blink phase of the frame.
void begin_works(Tmat& m, int set_gl_state, int jig_transparency, int work_transparency) {
  m.work_alpha = alpha_factor(work_transparency);
  m.jig_alpha = alpha_factor(jig_transparency);
  // Culling, winding and depth state are set only when the caller asks for them with 1.
  if (set_gl_state == 1) {
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
  }
  glDisable(GL_ALPHA_TEST);
  m.blend = 0;
  // While blinking, the phase cycles 0, 1, 2. Otherwise it is held at 0.
  m.blink_phase = m.blink ? (m.blink_phase + 1) % 3 : 0;
}

// Whether work n is drawn in the opaque pass.
bool opaque_work(const Tmat& m, const TWORK_DATA& w) {
  if (!drawable(w)) return false;
  if (w.jig) return m.show_jigs && !w.see_through;
  // A work with nx or ny equal to 0 always counts as opaque, whatever its see-through settings.
  if (w.nx != 0 && w.ny != 0) return !m.see_through_works && !w.see_through;
  return true;
}

// The opaque pass: each opaque work made current and drawn (sel[n], when given, chooses its
// tiles and keeps their faces).
void opaque_pass(Tmat& m, MeshSel* sel) {
  // An abort_flag of 1 stops the pass. Other values let it go on.
  for (int n = 0; n < WORK_MAX && m.abort_flag != 1; ++n) {
    if (!opaque_work(m, m.works[n])) continue;
    SET_WORK_NUM(m, n);
    draw_mesh(m, 0, sel ? &sel[n] : nullptr);
  }
}

// The tool, the see-through works, the see-through tool and the picked point.
void finish_works(Tmat& m, const float tool_pos[3], Kept* kept) {
  // The opaque tool is drawn before the blended works, so they are laid over it.
  if (m.tpm_count > 0 && !m.see_through_tool) DRAW_TOOL_BODY(m, tool_pos);
  for (int n = 0; n < WORK_MAX && m.abort_flag != 1; ++n) {
    const TWORK_DATA& w = m.works[n];
    // These tests choose exactly the non-jig works with a grid that opaque_work turned away for
    // being see-through, plus see-through jigs when jigs are shown.
    if (!drawable(w) || w.nx == 0 || w.ny == 0) continue;
    if (!((m.see_through_works && !w.jig) || w.see_through)) continue;
    if (w.jig && !m.show_jigs) continue;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Depth writes are turned off so blended works do not hide one another. Depth testing stays
    // on, so opaque surfaces still hide them.
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    m.blend = 1;
    SET_WORK_NUM(m, n);
    MeshSel sel;
    sel.kept = kept;
    // A MeshSel carrying only kept is passed when a kept state is given. Otherwise draw_mesh gets
    // null.
    draw_mesh(m, 0, kept ? &sel : nullptr);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    m.blend = 0;
  }
  if (m.tpm_count > 0 && m.see_through_tool) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    m.blend = 1;
    DRAW_TOOL_BODY(m, tool_pos);
    glDisable(GL_BLEND);
  }
  m.blend = 0;
  glDisable(GL_ALPHA_TEST);
  if (m.pick_count >= 1) {
    // The pick line is shown only while the tool sits exactly at the position where the pick was
    // made. Once the tool moves, pick_count is cleared, so the line does not come back.
    if (tool_pos[0] == m.pick_tool_pos.x && tool_pos[1] == m.pick_tool_pos.y &&
        tool_pos[2] == m.pick_tool_pos.z) {
      // The line width and point size are read first so they can be put back afterwards.
      GLfloat lw = 1, ps = 1;
      glGetFloatv(GL_LINE_WIDTH, &lw);
      glGetFloatv(GL_POINT_SIZE, &ps);
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_LIGHTING);
      glColor4ub(255, 255, 255, 255);
      glLineWidth(5);
      glBegin(GL_LINES);
      glVertex3f(m.pick_tool_pos.x, m.pick_tool_pos.y, m.pick_tool_pos.z);
      glVertex3f(m.pick_pos.x, m.pick_pos.y, m.pick_pos.z);
      glEnd();
      glPointSize(5);
      glBegin(GL_POINTS);
      glVertex3f(m.pick_pos.x, m.pick_pos.y, m.pick_pos.z);
      glEnd();
      glLineWidth(lw);
      glPointSize(ps);
      glEnable(GL_DEPTH_TEST);
      glEnable(GL_LIGHTING);
    } else {
      m.pick_count = 0;
    }
  }
}

}  // namespace work_parts

void DRAW_ALL_WORK(Tmat& m, int set_gl_state, const float tool_pos[3], int jig_transparency,
                   int work_transparency) {
  // begin_works must run first, because it sets the alphas, blend and blink phase that the passes
  // read.
  begin_works(m, set_gl_state, jig_transparency, work_transparency);
  opaque_pass(m, nullptr);
  finish_works(m, tool_pos, nullptr);
}

// ---- work frame ---------------------------------------------------------------------------

void DRAW_WORK_FRAME(Tmat& m, int work, int style) {
  // An index out of range, or style 0, draws nothing.
  if (work < 0 || work >= WORK_MAX || style == 0) return;
  const TWORK_DATA& w = m.works[work];
  if (!w.in_use) return;
  glDisable(GL_LINE_STIPPLE);
  glDisable(GL_LIGHTING);
  glColor4ubv(m.frame_color);
  glEnable(GL_DEPTH_TEST);
  if (style == 1 || style == 3) {
    glLineWidth(4);
    if (style == 3) {
      // Style 3 is the style 1 box with a stipple, each pattern bit repeated four times.
      glLineStipple(4, 0xCCCC);
      glEnable(GL_LINE_STIPPLE);
    }
    draw_box_edges_GL(w.min, w.max);
    if (style == 3) glDisable(GL_LINE_STIPPLE);
  } else if (style == 2) {
    glLineWidth(1);
    glPointSize(2);
    // Style 2 marks the points of lattice 1 at frame_height. Indices past the ends of xs or ys are
    // skipped.
    const TCELL_LATTICE L = work_cell_lattice(w, 1);
    glBegin(GL_POINTS);
    for (std::int32_t iy : L.iy)
      for (std::int32_t ix : L.ix)
        if (static_cast<std::size_t>(ix) < w.xs.size() && static_cast<std::size_t>(iy) < w.ys.size())
          glVertex3f(w.xs[ix], w.ys[iy], m.frame_height);
    glEnd();
    glPointSize(1);
  }
}
