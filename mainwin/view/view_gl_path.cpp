// The path of the marked block range: drawn again from what is kept, grown at its end, or run
// through the interpreter, its lines going through the path layer.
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

// NCD_check_with_change_TH_zu: the path of the marked block range, with the interpreter
// back where it was afterwards.
void TVLM_view::draw_path(int id, plat::GlWindow* win, bool limit, bool swap_while) {
  draw_path_blocks(id, win, limit, swap_while);
  NCD_DATA& d = s_.nc();
  if (NCD_cycle_sub_steps(d) == 0 || d.pos.mark_last != d.pos.block_count) return;
  const Tdisp_status& disp = s_.disp;
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  if (disp.CHK_SEETH_PATH) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  PathGlSink sink;
  PathEmitter em(disp, path_options(id), sink);
  em.reset();
  path_cycle_sub_moves(d, [&](const NCD_STEP_MOVES& m) {
    em.draw_PATH_seg(path_move_of_step(d, m));
  });
  sink.end();
  glDisable(GL_BLEND);
  glDisable(GL_LINE_STIPPLE);
  glLineWidth(1);
  glPointSize(1);
}

void TVLM_view::draw_path_blocks(int id, plat::GlWindow* win, bool limit, bool swap_while) {
  NCD_DATA& d = s_.nc();
  const Tdisp_status& disp = s_.disp;
  const int last = d.pos.mark_last;
  int first = std::max(0, d.pos.mark_first);
  if (limit) first = std::max(first, last - 30);
  const PathOptions opt = path_options(id);
  PathRetainedKey key;
  key.run_serial = d.run.valid_serial;
  key.changes = d.change_count;
  key.settings = path_settings_hash(disp, opt);
  key.first = first;
  key.last = last;
  key.arc_scale = opt.pixel_size * opt.scale;
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  if (disp.CHK_SEETH_PATH) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  // only the panel's own full drawings are kept (the preview's picture has its own scale);
  // their lines go through the layer unless they are blended
  const bool record = !limit && id == slot_;
  if (record) path_partial_ = false;
  // A path the kept path cannot hold is drawn in one piece: a slice could not go on from it.
  const bool may_slice = record && slicing_on_ && !one_piece_owed_;
  if (record && !quiet_) one_piece_owed_ = false;
  PathLayer* layer = nullptr;
  std::uint64_t layer_view = 0;
  if (record && !disp.CHK_SEETH_PATH && path_layer_on_) {
    GlSlotSurface* sf = gl_.surface(id);
    if (sf && layer_.ready(sf->width(), sf->height())) {
      layer = &layer_;
      layer_view = PathLayer::view_key();
    }
  }
  if (retained_.valid() && retained_.key() == key) {
    if (quiet_) {
      // (nothing left to grow: the next frame shows it)
      glDisable(GL_BLEND);
      return;
    }
    if (record) {
      grown_unshown_ = false;
      path_shown_at_ = plat::tick_ms();
    }
    if (layer) {
      if (!layer->holds(layer_view, key)) {
        layer->begin(true);
        retained_.draw();
        layer->end();
        layer->set(layer_view, key);
      }
      layer->put(&retained_.bounds());
      ++layer_puts_;
    } else {
      retained_.draw();
    }
    glDisable(GL_BLEND);
    return;
  }
  // A range grown at its end (stepping, playing) draws what is kept and runs on from its
  // old end only, keeping what it adds.
  PathRetainedKey grown = retained_.key();
  grown.last = last;
  const int kept_last = retained_.key().last;
  const bool extend = record && retained_.valid() && grown == key && kept_last < last;
  if (layer) {
    // The layer holds what is kept unless the view changed; until the drawing is whole it
    // holds no kept range.
    const bool has_kept = extend && layer->holds(layer_view, retained_.key());
    layer->begin(!has_kept);
    if (extend && !has_kept) retained_.draw();
    layer->forget();
  } else if (extend && !quiet_) {
    retained_.draw();
  }
  if (extend)
    retained_.resume(key);
  else if (record) {
    retained_.begin(key);
    trimmed_at_ = 0;
  }
  Save_NCD_pos_A(d);
  // (a seek to block n stands after n - 1 blocks: the kept geometry ends after kept_last)
  Goto_NCD_step(d, extend ? kept_last + 1 : first, false);
  PathGlSink gl_sink;
  PathTee tee(gl_sink, retained_);
  // A slice without a frame and without a layer only keeps its lines: the next frame draws
  // them from the kept path.
  PathSink& sink = !record ? static_cast<PathSink&>(gl_sink)
                   : quiet_ && !layer ? static_cast<PathSink&>(retained_)
                                      : static_cast<PathSink&>(tee);
  PathEmitter em(disp, opt, sink);
  em.reset();
  std::uint32_t t0 = plat::tick_ms();
  const std::uint32_t started = t0;
  long n = 0;
  std::size_t settle_at = retained_.vertices() + kSettleVertices;
  bool whole = true;
  // The panel's own drawing keeps to its slice of time: what it drew is kept (a frame shows
  // it), and the drawing goes on from there once the input that came meanwhile is answered.
  bool sliced = false;
  for (;;) {
    const bool ended = path_step_block(d, [&](const NCD_STEP_MOVES& m) {
      em.draw_PATH_seg(path_move_of_step(d, m));
    });
    ++stepped_;
    if (ended || d.exec.status == NCD_ST_ERROR || d.pos.block_count >= last) break;
    if (++n % static_cast<long>(kPollBlocks) == 0) {
      // The poll may turn the event loop, whose paint presents the kept picture (binding the
      // slot's own framebuffer): no strip stays open over it, and the layer takes the lines
      // again after it.
      gl_sink.end();
      if (record && retained_.vertices() >= settle_at) {
        glFinish();
        settle_at = retained_.vertices() + kSettleVertices;
      }
      const bool stop = plat::escape_pressed() || plat::mouse_button_down();
      if (layer) layer->take_back();
      if (stop) {
        whole = false;
        break;
      }
      if (may_slice && plat::tick_ms() - started >= slice_ms_) {
        if (retained_.bytes() > PathRetained::kBudgetBytes) {
          // (a slice without a frame leaves it to a frame, which runs it anew)
          if (quiet_) {
            one_piece_owed_ = true;
            whole = false;
            break;
          }
        } else {
          sliced = true;
          break;
        }
      }
      if (swap_while && plat::tick_ms() - t0 > kPresentMs) {
        // what the layer holds so far goes over the picture (again: the same lines leave
        // the same pixels), and the layer takes the next lines after the swap
        if (layer) {
          layer->end();
          layer->put(&retained_.bounds());
        }
        glFinish();
        gl_.swapbuffer(win, id, "NCD_check_with_change_TH_zu");
        if (layer) layer->begin(false);
        t0 = plat::tick_ms();
      }
    }
  }
  gl_sink.end();
  if (layer) {
    layer->end();
    if (!quiet_) {
      layer->put(&retained_.bounds());
      ++layer_puts_;
    }
  }
  if (record) {
    std::size_t given_back = 0;
    if (!whole)
      retained_.clear();
    else if (sliced)
      retained_.finish_at(d.pos.block_count);
    else
      given_back = retained_.finish();
    // A big path was run and kept, or a bigger path's room given back: what was freed goes
    // back to the system (after the frame that shows the path, when the drawing is done).
    if (whole && !sliced &&
        (retained_.vertices() > trimmed_at_ + kTrimVertices || given_back >= kTrimBytes)) {
      trim_owed_ = true;
      trimmed_at_ = retained_.vertices();
    }
    path_partial_ = sliced && retained_.valid();
    if (sliced) ++slices_;
    if (layer && retained_.valid()) layer->set(layer_view, retained_.key());
    // What a slice without a frame added shows with the next frame; a frame shows it all.
    if (quiet_) {
      grown_unshown_ = whole && retained_.valid();
    } else {
      grown_unshown_ = false;
      path_shown_at_ = plat::tick_ms();
    }
  }
  glDisable(GL_BLEND);
  glDisable(GL_LINE_STIPPLE);
  glLineWidth(1);
  glPointSize(1);
  Load_NCD_pos_A(d);
}
