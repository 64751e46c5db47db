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
#include "mainwin/core/readout_text.h"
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
  // (the Z shown is raised as the path is: by the ball radius of the tool in force)
  const double dz = s_.disp.CHK_UP_BALL_R ? tool_ball_radius(s_, s_.nc().run.th.T) : 0.0;
  const std::array<std::string, 3> lines = readout_lines(s_.nc(), dz);
  readout_shown_ = lines;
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
