// Stepping: a drawn step of one block with its cut into the works, paced frames, and the
// run to the end of a block's sub-steps.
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

// ---- stepping -----------------------------------------------------------------------------

// draw_STEP_with_check_forSIM2: one block stepped; in a canned cycle's block one sub-move
// (single) or the sub-moves up to the next stop (path_step_stops). Each move is cut into the
// works when they are shown, and the drawn range grows to take the block in.
// Without works the move is drawn onto the picture; with them (or the tool drawn into the
// back buffer) a full frame follows. While steps come in faster than frames, frames are
// paced: the path still goes into the picture, the rest waits for the next frame.
int TVLM_view::step_draw(bool single) {
  NCD_DATA& d = s_.nc();
  Tmat& m = *s_.mat;
  const Tdisp_status& disp = s_.disp;
  const bool cut = works_shown();
  const bool full_frame = cut || disp.TOOL_DRAW_AT_BG;
  const double t0 = plat::tick_ms();
  const bool due = single || pacer_.due(t0);
  tool_pos_picked_ = false;
  m.cut_flags_acc = 0;
  PathGlSink sink;
  PathEmitter em(disp, path_options(slot_), sink);
  const bool drawing = !full_frame && gl_.setup(win_, slot_, false, GL_VIEW_RENDER);
  if (drawing) {
    if (due) gl_.swapbuffer(win_, slot_, "draw_STEP_with_check_forSIM2 - 1 ");
    glEnable(GL_DEPTH_TEST);
    if (disp.CHK_SEETH_PATH) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    set_clip_planes(slot_);
    gl_.draw_to_both_buffers(slot_);
  }
  em.reset();
  PathMove current;
  const bool ended = path_step_to_stop(d, single, [&](const NCD_STEP_MOVES& mv) {
    if (cut && m.any_work) cut_PATH_only(m, mv);
    if (!drawing) return;
    current = path_move_of_step(d, mv);
    em.draw_PATH_seg(current);
  });
  if (drawing) {
    sink.end();
    glDisable(GL_BLEND);
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);
    glLineWidth(1);
    if (due) {
      gl_.draw_to_front_buffer(slot_);
      // the current move marked over the picture (the next frame takes it away)
      glDisable(GL_DEPTH_TEST);
      em.mark(current);
      sink.end();
      glEnable(GL_DEPTH_TEST);
      glLineWidth(1);
      const float pos[3] = {static_cast<float>(d.exec.seg_end.x),
                            static_cast<float>(d.exec.seg_end.y),
                            static_cast<float>(d.exec.seg_end.z)};
      draw_tool_at_pos(slot_, false, pos);
      gl_.draw_to_back_buffer(slot_);
      gl_.flush2(win_, slot_, "draw_STEP_with_check_forSIM2");
    } else {
      gl_.draw_to_back_buffer(slot_);
    }
  }
  // the drawn range takes in the block the simulation came to
  d.pos.mark_first = std::min(d.pos.mark_first, d.pos.block_count);
  d.pos.mark_last = std::max(d.pos.mark_last, d.pos.block_count);
  if (due) {
    if (full_frame) {
      // A frame that follows the last one sooner than the timer turns the tool comes from a
      // loop or a held button: the next frame comes before a turn would.
      paced_frame_ = !single && t0 - last_step_frame_ < kToolTurnMs;
      draw_all(slot_, win_, false);
      paced_frame_ = false;
    }
    last_step_frame_ = t0;
    pacer_.drawn(t0, plat::tick_ms());
    frame_owed_ = false;
  } else {
    frame_owed_ = true;
  }
  const bool stop = damage_stop() || m.abort_flag != 0;
  return (ended || error_status(d.exec.status) || stop) ? 1 : 0;
}

int TVLM_view::run_to_end() {
  NCD_DATA& d = s_.nc();
  Tmat& m = *s_.mat;
  const bool cut = works_shown();
  m.cut_flags_acc = 0;
  int r = 0;
  // One block, nothing drawn: a canned cycle's sub-moves run to the cycle's end (also from
  // inside its block, where a step left the simulation).
  for (;;) {
    NCD_STEP_MOVES mv;
    const bool ended = STEP_NCD(d, true);
    get_NCD_step_moves(d, mv);
    if (cut && m.any_work) cut_PATH_only(m, mv);
    if (damage_stop()) {
      r = 1;
      break;
    }
    if (ended || m.abort_flag || NCD_cycle_sub_steps(d) == 0) break;
  }
  d.pos.mark_last = std::max(d.pos.mark_last, d.pos.block_count);
  return r;
}

bool TVLM_view::draw_step(int mode) {
  if (busy_) return STEP_NCD_stop_on_err(s_.nc(), false);
  return draw_data(mode) != 0;
}
