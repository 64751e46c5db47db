// The tool with its holder at its position, its marker and the read-out box beside it.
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

// draw_TOOL_at_pos
void TVLM_view::draw_tool_at_pos(int id, bool keep_marker, const float pos[3]) {
  const TGL_VIEW& v = gl_.slot[id].view;
  if (!keep_marker) {
    tool_pos_[0] = pos[0], tool_pos_[1] = pos[1], tool_pos_[2] = pos[2];
    project_3Dpos(v, tool_pos_, marker_);
    marker_valid_ = true;
  }
  const Tdisp_status& disp = s_.disp;
  const TTOOL_OUTLINE_SET& o = *s_.th_outline;
  if (!(disp.VIS_TOOL || disp.VIS_HOLDER) || !o.valid) return;
  glLineWidth(1);
  glDisable(GL_LINE_STIPPLE);
  glDisable(GL_LIGHTING);
  glPushMatrix();
  glTranslatef(pos[0], pos[1], pos[2]);
  glRotatef(-v.rot_z, 0, 0, 1);
  glDisable(GL_DEPTH_TEST);
  const int mode = (o.kind == 10 && (s_.nc().exec.spindle == 0 || s_.nc().exec.spindle == 5)) ? 1 : 0;
  float label[3] = {0, 0, 0};
  draw_TOOL_HOLDER_GL(o, disp.VIS_TOOL != 0, disp.VIS_HOLDER != 0, mode, label);
  glEnable(GL_DEPTH_TEST);
  glPopMatrix();
}

// make_readout_text: the marker at the tool and, with the text, the box of the block's
// coordinates beside it.
void TVLM_view::make_readout_text(bool show_text) {
  if (!marker_valid_) return;
  const TGL_VIEW& v = gl_.slot[slot_].view;
  PresentsHeld held(gl_, slot_);
  gl_.draw_point_marker(slot_, true, marker_, 3);
  if (!show_text) return;
  const NCD_DATA& d = s_.nc();
  const NCD_EXEC& e = d.exec;
  const int g = e.status & NCD_ST_MOTION;
  double z = e.cur.z;
  if (ncd_is_cycle(g) && !e.cyc.active) z = e.cyc.z;
  std::string n[3] = {num3(e.cur.x), num3(e.cur.y), num3(z)};
  std::size_t w = 0;
  for (const std::string& s : n) w = std::max(w, s.size());
  const char* letters[3] = {"X", "Y", "Z"};
  std::string lines[3];
  for (int i = 0; i < 3; ++i) lines[i] = letters[i] + std::string(w - n[i].size() + 1, ' ') + n[i];
  if (ncd_is_arc(g)) {
    const VEC3 c = ncd_arc_centre(e);
    const std::uint32_t pl = e.mode & NCD_PLANE_MASK;
    std::string a1 = " cx", a2 = " cy";
    double c1 = c.x, c2 = c.y;
    if (pl == NCD_PLANE_ZX) a1 = " cz", c1 = c.z, a2 = " cx", c2 = c.x;
    if (pl == NCD_PLANE_YZ) a1 = " cy", c1 = c.y, a2 = " cz", c2 = c.z;
    std::string m[3] = {num3(std::fabs(c1)), num3(std::fabs(c2)), num3(std::fabs(e.arc_r))};
    std::size_t w2 = 0;
    for (const std::string& s : m) w2 = std::max(w2, s.size());
    const std::string heads[3] = {a1, a2, "  r"};
    for (int i = 0; i < 3; ++i) lines[i] += heads[i] + std::string(w2 - m[i].size() + 1, ' ') + m[i];
  }
  if (e.cyc.active) {
    std::string t;
    get_cycle_step_text(d, t);
    lines[2] += " " + t;
  }
  if (error_status(e.status)) {
    std::string t;
    get_NCD_err_msg(e.status, t);
    lines[1] = "ERR : " + t;
  }
  const int font_px = std::max(4, s_.disp.LOC_height);
  const int lh = font_px + 4;
  int widest = 0;
  for (const std::string& s : lines) widest = std::max(widest, Tgl_func::canvas_text_width(s, font_px));
  const int bw = widest + 7;
  int x = marker_[0] + 5, y = marker_[1] + 5;
  x = std::max(1, std::min(x, v.panel_w - bw - 9));
  y = std::max(1, std::min(y, v.panel_h - 3 * lh - 9));
  // A rounded box in the background colour, framed and written in the read-out colour.
  const auto byte = [](float c) { return static_cast<std::uint32_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f); };
  const std::uint32_t back = byte(v.background[0]) | byte(v.background[1]) << 8 | byte(v.background[2]) << 16;
  const std::int32_t r[4] = {x, y, x + bw, y + 3 * lh + 7};
  gl_.draw_canvas_box(slot_, back, s_.disp.LOC_tcolor, r, 6);
  for (int i = 0; i < 3; ++i)
    gl_.draw_canvas_text(slot_, x + 4, y + 4 + i * lh, lines[i], s_.disp.LOC_tcolor, font_px);
}
