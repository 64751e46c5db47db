/*
 * Builds the panel's read-out texts from the interpreter state and drives the panel's buttons
 * through the host interfaces. controler_status_texts fills the caption, the A/B/C labels and the
 * call chain, then hands the block to motion_texts and offset_text unless the status is at or past
 * NCD_ST_ERROR. CONTROLER_CORE::press dispatches a button tag to a CONTROLER_SIM action, debounced
 * against last_event_. play_loop steps until an error, Escape, the abort flag or a late press on
 * its own button, and asks Check_interference_alarm after each step that reports a collision.
 * While it runs, playing_ makes press ignore every click.
 */
#include "mainwin/core/control_panel.h"

#include <cstdio>
#include <cstring>

#include "common/ats_func.h"
#include "ncdata/ncd_data.h"
#include "ncdata/ncd_exec.h"
#include "platform/core/input.h"

namespace {

// snprintf truncates longer output, so the result holds at most 63 characters.
std::string fmt(const char* f, int a) {
  char b[64];
  std::snprintf(b, sizeof b, f, a);
  return b;
}

std::string coord(char letter, float v) { return std::string(1, letter) + float_to_str_fixed(v, 9, 3); }

// The text of call level i (entry i + 1 of the call stack).
std::string level_text(const NCD_EXEC& e, int i) {
  // Returns an empty text when the call stack has no entry i + 1; for example, a stack of size 1
  // gives an empty text for level 0. strnlen stops at the array's size, so a text with no
  // terminating NUL is still read only within bounds.
  if (i + 1 >= static_cast<int>(e.sub.size())) return {};
  const auto& t = e.sub[i + 1].text;
  return std::string(t.data(), strnlen(t.data(), t.size()));
}

void call_chain(const NCD_EXEC& e, CONTROLER_TEXTS& t) {
  std::string* lab = &t.stat[8];  // stat_9 .. stat_12
  for (int i = 0; i < 4; ++i) lab[i].clear();
  // The depth is clamped to the four labels: a sub_depth of 6 fills all four labels, and -1 is
  // treated as 0.
  const int depth = e.sub_depth < 0 ? 0 : (e.sub_depth > 4 ? 4 : e.sub_depth);
  const bool returned = (e.status & NCD_ST_PROG_END) != 0;
  if (depth == 0) {
    // At the top level, "MAIN PRG" shows unless the program ended or the status is an error; in
    // that case the text of entry 1 is shown instead.
    lab[0] = (returned || e.status == NCD_ST_ERROR) ? level_text(e, 0) : std::string("MAIN PRG");
    return;
  }
  for (int i = 0; i < depth; ++i) lab[i] = level_text(e, i);
  // After a return, one more label shows the level that was just left, when a label is free for
  // it.
  if (depth < 4 && returned) lab[depth] = level_text(e, depth);
}

// stat_1 and the coordinate labels stat_3 .. stat_8 of a block without error.
void motion_texts(const NCD_EXEC& e, CONTROLER_TEXTS& t) {
  std::string s1;
  // Each modal field is padded with blanks when it is unset, so the later fields keep their
  // columns.
  s1 += (e.status & NCD_ST_G98) ? "G98" : (e.status & NCD_ST_G99) ? "G99" : "   ";
  s1 += (e.status & NCD_ST_G90) ? " G90" : (e.status & NCD_ST_G91) ? " G91" : "    ";
  // The plane comes from bits 4 and 5 of mode, and the work system from the low nibble. For mode
  // 0x23, the plane is 2 (G18) and ws is 3, which gives G53 + 3 = G56; a ws of 7 gives G92 and any
  // other value gives blanks.
  const unsigned plane = (e.mode >> 4) & 3u;
  s1 += plane == 1 ? " G17" : plane == 2 ? " G18" : plane == 3 ? " G19" : "    ";
  const unsigned ws = e.mode & 0xFu;
  if (ws >= 1 && ws <= 6) s1 += fmt(" G%d", 53 + static_cast<int>(ws));
  else if (ws == 7) s1 += " G92";
  else s1 += "    ";

  std::string* c = &t.stat[2];  // stat_3 .. stat_8
  auto clear_coords = [&] { for (int i = 0; i < 6; ++i) c[i].clear(); };
  const int group = e.status & NCD_ST_MOTION;
  // A flag field of 0 lists the motion group and its words. 0x0400 and 0x0800 show G80 and G04.
  // Any other value still rewrites stat_1 with the modal fields only, but leaves stat_3 .. stat_8
  // as they were.
  switch (e.flags & 0x0C00) {
    case 0: {
      s1 += " ";
      s1 += controler_motion_name(group);
      clear_coords();
      auto xyz = [&] {
        c[0] = coord('X', static_cast<float>(e.cur.x));
        c[1] = coord('Y', static_cast<float>(e.cur.y));
        c[2] = coord('Z', static_cast<float>(e.cur.z));
      };
      // Labels c[0..2] hold X, Y and Z, c[3..4] hold the arc or cycle words and c[5] holds F; a
      // group not listed leaves all six cleared.
      switch (group) {
        case 1: case 5: case 6:  // G01, G31, G33
          xyz();
          c[5] = coord('F', e.f);
          break;
        case 2: case 3:  // G02, G03
          xyz();
          c[5] = coord('F', e.f);
          if (e.flags & NCD_WF_R) {
            c[3] = coord('R', e.arc_r);
          } else if (e.flags & NCD_WF_IJK) {
            const unsigned pl = (e.mode >> 4) & 3u;
            if (pl == 2) { c[3] = coord('K', e.arc_k); c[4] = coord('I', e.arc_i); }
            else if (pl == 3) { c[3] = coord('J', e.arc_j); c[4] = coord('K', e.arc_k); }
            else { c[3] = coord('I', e.arc_i); c[4] = coord('J', e.arc_j); }
          }
          break;
        case 31: case 4:  // G00, G60
          xyz();
          break;
        case 7: case 9: case 13: case 17:  // G73, G76, G83, G87
          xyz();
          c[3] = coord('R', e.cyc.r);
          c[4] = coord('Q', e.q);
          c[5] = coord('F', e.f);
          break;
        case 8: case 12: case 14: case 18: case 19:  // G74, G82, G84, G88, G89
          xyz();
          c[3] = coord('R', e.cyc.r);
          c[4] = std::string("P") + float_to_str_fixed(static_cast<float>(e.p), 9, 0);
          c[5] = coord('F', e.f);
          break;
        case 11: case 15: case 16:  // G81, G85, G86
          xyz();
          c[3] = coord('R', e.cyc.r);
          c[5] = coord('F', e.f);
          break;
        default:
          break;
      }
      break;
    }
    case 0x0400:
      s1 += " G80";
      clear_coords();
      c[0] = coord('X', static_cast<float>(e.cur.x));
      c[1] = coord('Y', static_cast<float>(e.cur.y));
      c[2] = coord('Z', static_cast<float>(e.cur.z));
      break;
    case 0x0800:
      s1 += " G04";
      clear_coords();
      // Shows P when the P word is set in the mask, otherwise X when the X flag is set; if neither
      // is set, the label stays empty.
      if (e.mask & (1u << NCD_MB_P)) c[0] = fmt("P %d", e.p);
      else if (e.flags & NCD_WF_X) c[0] = coord('X', static_cast<float>(e.cur.x));
      break;
    default:  // no motion: the labels keep their texts
      break;
  }
  t.stat[0] = s1;
}

std::string offset_text(const NCD_EXEC& e) {
  std::string s;
  switch (e.flags & NCD_WF_LEN_FIELD) {
    // %2.2d pads to two digits, so an h of 5 gives "G43 H05". An unset length or compensation
    // field adds no text.
    case 0x4000: s = fmt("G43 H%2.2d", e.h); break;
    case 0x8000: s = fmt("G44 H%2.2d", e.h); break;
    case 0xC000: s = "G49    "; break;
    default: break;
  }
  switch (e.flags & NCD_WF_COMP_FIELD) {
    case 0x1000: s += fmt(" G41 D%2.2d", e.d); break;
    case 0x2000: s += fmt(" G42 D%2.2d", e.d); break;
    case 0x3000: s += " G40    "; break;
    default: break;
  }
  if (e.cyc.active) {
    std::string cyc;
    get_cycle_step_text(e, cyc);
    s += cyc;
  }
  return s;
}

}  // namespace

const char* controler_motion_name(int group) {
  static const char* const names[20] = {nullptr, "G01", "G02", "G03", "G60", "G31", "G33",
                                        "G73", "G74", "G76", nullptr, "G81", "G82", "G83",
                                        "G84", "G85", "G86", "G87", "G88", "G89"};
  if (group == 31) return "G00";
  if (group >= 0 && group < 20 && names[group]) return names[group];
  return "???";
}

void clear_controler_texts(CONTROLER_TEXTS& t, bool show_abc) {
  t.caption = "controler";
  for (auto& s : t.stat) s.clear();
  t.stat[0] = "G54 G17 G98 G91 G00";
  t.stat[1] = "G49     G40    ";
  t.abc_visible = show_abc;
}

std::string controler_tool_text(const NCD_DATA& d) {
  const NCD_EXEC& e = d.exec;
  std::string s = fmt("T%d", e.t_cur);
  // Only spindle states 3 and 4 add an M code, and an s of -1 leaves out the S word. With t_cur 5,
  // spindle 3 and s 1200, the text is "T5 M03 S1200 ".
  if (e.spindle == 3 || e.spindle == 4) {
    if (e.s == -1) {
      s += fmt(" M%2.2d ", e.spindle);
    } else {
      char b[64];
      std::snprintf(b, sizeof b, " M%2.2d S%d ", e.spindle, e.s);
      s += b;
    }
  }
  return s;
}

void controler_status_texts(const NCD_DATA& d, const CONTROLER_TOOL& tool, bool show_abc,
                            CONTROLER_TEXTS& t) {
  const NCD_EXEC& e = d.exec;
  const std::string name = tool.set ? tool.name : std::string("工具未設定");
  if (d.line_count > 0) {
    char b[512];
    // The line numbers are shown one-based: a cur_line of 0 shows as 1.
    std::snprintf(b, sizeof b, " %d : %d : %d (%2d) %s : %s", d.pos.start_line + 1,
                  d.pos.last_line + 1, d.pos.cur_line + 1, tool.use_index,
                  controler_tool_text(d).c_str(), name.c_str());
    t.caption = b;
  } else {
    t.caption = "controler";
  }
  t.abc_visible = show_abc;
  if (show_abc) {
    t.stat[12] = coord('A', e.a);
    t.stat[13] = coord('B', e.b);
    t.stat[14] = coord('C', e.c);
  } else {
    t.stat[12].clear();
    t.stat[13].clear();
    t.stat[14].clear();
  }
  call_chain(e, t);
  if (e.status == NCD_ST_ERROR) return;  // the program end keeps the last block's labels
  // A status past NCD_ST_ERROR writes ERR into both G-code labels and empties the coordinate
  // labels.
  if (e.status > NCD_ST_ERROR) {
    t.stat[0] = "ERR";
    t.stat[1] = "ERR";
    for (int i = 2; i < 8; ++i) t.stat[i].clear();
    return;
  }
  controler_block_texts(e, t);
}

void controler_block_texts(const NCD_EXEC& e, CONTROLER_TEXTS& t) {
  motion_texts(e, t);
  t.stat[1] = offset_text(e);
}

std::string interference_alarm_text(std::uint32_t bits) {
  // A zero value, or bit 0 alone, gives no message. Each set bit that the table knows adds its
  // reason, in the table's order.
  if ((bits & ~1u) == 0) return {};
  static const struct { std::uint32_t bit; const char* text; } kReasons[] = {
      {2, "無刃領域で加工,"},         {4, "刃長が足りません,"},
      {8, "シャンクかホルダが干渉しました,"}, {16, "冶具を加工,"},
      {32, "側面で加工,"},           {128, "G00で加工,"}};
  std::string s = "干渉エラー発生 : ";
  for (const auto& r : kReasons)
    if (bits & r.bit) s += r.text;
  s += "\n\n続けるときは OK を、停止するときは キャンセルを押してください";
  return s;
}

// ---- CONTROLER_CORE ----------------------------------------------------------------------

bool CONTROLER_CORE::Check_interference_alarm() {
  NCD_DATA& d = h_.data();
  const std::uint32_t bits = h_.check_bits();
  // inside is false once the last block has been counted or no line follows. Without alarm bits,
  // this alone decides whether the loop goes on, so the loop also stops at the end.
  const bool inside = d.pos.block_count < d.pos.total_blocks && d.pos.next_line < d.line_count;
  bool go = inside;
  if (bits & ~1u) {
    // The box asks about the block that collided: the view, the read-outs and the listing
    // stand on it first, whatever the pace of the frames left unshown.
    h_.draw_data(CD_FULL);
    f_.set_status(true);
    h_.redraw_list();
    // A collision in the last block is still shown, then the loop stops.
    const bool ok = f_.alarm_box(interference_alarm_text(bits), !inside);
    // At the last block the box offers OK alone, and the result is false whatever the answer.
    go = inside && ok;
  }
  // The bits are cleared on every call, so the next step reports only its own collisions.
  h_.clear_check_bits();
  return go;
}

// Only tags 5, 6 and 16 repeat; every other tag returns 0.
int CONTROLER_CORE::repeat_action(int tag) {
  switch (tag) {
    case 5: return CA_STEP;
    case 6: return CA_BACK_STEP;
    case 16: return CA_STEP2;
    default: return 0;
  }
}

// The repeat ends on a status already at error or end, on a back step at block 0, or when the
// action reports that it ended. It also ends when that action brings the status to error, or
// brings a back step to block 0, so no further repeat is tried.
bool CONTROLER_CORE::repeat(int tag) {
  const int a = repeat_action(tag);
  if (a == 0) return false;
  NCD_DATA& d = h_.data();
  if (d.exec.status >= NCD_ST_ERROR) return false;
  if (tag == 6 && d.pos.block_count <= 0) return false;
  if (h_.action(a)) return false;
  if (d.exec.status >= NCD_ST_ERROR) return false;
  return !(tag == 6 && d.pos.block_count <= 0);
}

// A left click collapses the mark to the current block. A right click marks from the current
// tool's first block, or from block 0 with Ctrl, up to the current block: with the tool starting
// at 120 and the current block at 150, the mark is 120 .. 150.
void CONTROLER_CORE::clear(bool right, bool ctrl) {
  NCD_DATA& d = h_.data();
  if (!right) {
    d.pos.mark_first = d.pos.mark_last = d.pos.block_count;
    h_.draw_data(CD_FULL);
    return;
  }
  d.pos.mark_first = ctrl ? 0 : h_.tool_first_block();
  d.pos.mark_last = d.pos.block_count;
  h_.draw_data(CD_FULL);
  if (h_.debug_window_shown()) h_.dump_status();
}

bool CONTROLER_CORE::press(int tag, CONTROLER_BUTTON b, bool ctrl, std::uint32_t now) {
  NCD_DATA& d = h_.data();
  if (d.line_count <= 0 || playing_) return false;
  // The unsigned difference stays correct across a wrap of the tick counter. With last_event_ at
  // 1000, a press at 1080 is ignored.
  if (now - last_event_ < CONTROLER_DEBOUNCE_MS) return false;
  const bool left = b == CONTROLER_BUTTON::Left;
  const bool right = b == CONTROLER_BUTTON::Right;
  const bool known = (tag >= 1 && tag <= 11) || tag == 14 || tag == 15 || tag == 16 || tag == 18;
  // Known tags rerun the program first when no full run is done.
  if (known && !d.run_done) h_.rerun();
  bool repeat_follows = false;
  switch (tag) {
    case 1:
      if (left) play_loop(tag, false, false);
      break;
    case 2:
      if (left || right) clear(right, ctrl);
      break;
    case 3: h_.action(CA_NEXT_TOOL); break;
    case 4: h_.action(CA_PREV_TOOL); break;
    case 5:
    case 16: {
      const int a = tag == 5 ? CA_STEP : CA_STEP2;
      if (left) {
        repeat_follows = !h_.action(a) && d.exec.status < NCD_ST_ERROR;
      } else if (right && !ctrl && h_.debug_window_shown()) {
        h_.action(a);
        h_.dump_status();
        f_.set_status(true);
      }
      break;
    }
    case 6:
      if (left) {
        repeat_follows = !h_.action(CA_BACK_STEP) && d.exec.status < NCD_ST_ERROR &&
                         d.pos.block_count > 0;
      } else if (right && !ctrl && h_.debug_window_shown()) {
        h_.action(CA_BACK_STEP);
        h_.dump_status();
      }
      break;
    // The left button goes to the end or the top; any other button uses the line variants.
    case 7: h_.action(left ? CA_END : CA_LAST_LINE); break;
    case 8: h_.action(left ? CA_TOP : CA_TOP_LINE); break;
    case 9: h_.zoom_by_factor(1.5); h_.draw_data(CD_FULL); break;
    case 10: h_.fit_scale(); h_.zoom_by_factor(1.0); h_.draw_data(CD_FULL); break;
    case 11: h_.zoom_by_factor(2.0 / 3.0); h_.draw_data(CD_FULL); break;
    case 14: h_.action(CA_PREV_PROG); break;
    case 15: h_.action(CA_NEXT_PROG); break;
    case 18:
      if (left || right) play_loop(tag, true, right);
      break;
    default:
      break;
  }
  // The time is taken from the form's clock after the action, not from now, so the debounce counts
  // from the end of a long action such as a whole play loop.
  last_event_ = f_.tick_ms();
  return repeat_follows;
}

void CONTROLER_CORE::play_loop(int tag, bool hispd, bool fastest) {
  NCD_DATA& d = h_.data();
  plat::BusyGuard busy;
  f_.disable_buttons(tag);
  d.pos.mark_last = d.pos.block_count;
  plat::key_down(plat::Key::Escape);
  plat::key_down(plat::Key::LButton);
  plat::key_down(plat::Key::RButton);
  h_.set_abort_flag(0);
  const std::uint32_t start = f_.tick_ms();
  // The run copy of the stop switch holds only during the loop; it is reset when the loop ends.
  h_.set_run_stop(h_.stop_on_interference());
  playing_ = true;
  // The interval is at least 1, so the counter reaches 0 at the latest every interval high-speed
  // steps.
  const int interval = h_.redraw_interval() > 0 ? h_.redraw_interval() : 1;
  int counter = interval;

  for (;;) {
    if (hispd) {
      // In high-speed mode, a draw result of 1 makes a full frame and asks about the interference;
      // in paced mode, a true result from the step does the same.
      if (h_.draw_data(CD_HISPD_STEP) == 1) {
        h_.draw_data(CD_FULL);
        h_.frame_drawn();
        if (!Check_interference_alarm()) break;
      }
    } else if (h_.action(CA_STEP)) {
      h_.draw_data(CD_PLAY_END);
      h_.frame_drawn();
      if (!Check_interference_alarm()) break;
    }
    if (d.exec.status >= NCD_ST_ERROR) break;
    if (plat::key_down(plat::Key::Escape)) break;
    if (h_.abort_flag() == 1) break;
    const bool l = plat::key_down(plat::Key::LButton);
    const bool r = plat::key_down(plat::Key::RButton);
    if (h_.abort_flag() == 2 || l || r) {
      // A click stops the loop only after 201 ms, and only when it lies on the loop's own button.
      // A click at 150 ms, or one elsewhere, only resets the flag.
      const bool stop = f_.tick_ms() - start >= CONTROLER_STOP_AFTER_MS && f_.press_inside(tag);
      h_.set_abort_flag(0);
      if (stop) break;
    }
    if (hispd) {
      --counter;
      // A tool change forces the refresh early, but the refresh still waits for a due frame.
      if (counter <= 0 || (d.exec.status & NCD_ST_TOOL_CHANGE)) {
        counter = interval;
        // The refresh waits for a frame that is due; the fastest mode draws only the status.
        if (h_.frame_due()) {
          f_.set_status(true);
          if (!fastest) {
            h_.draw_data(CD_REFRESH);
            h_.redraw_list();
          }
          h_.frame_drawn();
        }
      }
    }
  }

  playing_ = false;
  h_.set_run_stop(false);
  if (!hispd) {
    // The paced steps may have skipped the read-outs and the listing of the last blocks.
    f_.set_status(false);
    h_.redraw_list();
    f_.enable_buttons();
    h_.draw_data(CD_PLAY_END);
  } else {
    // In high-speed mode, a status equal to NCD_ST_ERROR, which controler_status_texts treats as
    // the program end, sends the view back to step 0 before the full redraw.
    if (d.exec.status == NCD_ST_ERROR) h_.goto_step(0);
    f_.enable_buttons();
    f_.set_status(true);
    h_.redraw_list();
    h_.draw_data(CD_FULL);
  }
  h_.frame_drawn();
}
