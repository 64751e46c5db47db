// The block interpreter: one stored, tokenised line at a time, as a three-axis milling
// controller runs it, on the modal state of NCD_EXEC: the merge of the line into the modal
// state, straight moves, G92, M98/M99 along the program-number table. The canned cycles live
// in ncd_cycle.cpp, the arcs in ncd_arc.cpp.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <type_traits>

#include "ncdata/ncd_exec_detail.h"

using namespace ncd_exec_detail;

namespace {

// Formats into the fixed 32-byte text. vsnprintf cuts anything longer at 31 bytes and always ends
// it with a null, so a long program number or count only shortens the text. The format attribute
// lets the compiler check the arguments against the format.
void set_text(std::array<char, 32>& t, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void set_text(std::array<char, 32>& t, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(t.data(), t.size(), fmt, ap);
  va_end(ap);
}

// G92: the axes it gives take their values, in G90 and G91 alike, without a move.
void set_position(NCD_EXEC& e, std::uint16_t lf, const NCD_LINE_WORDS& w) {
  // Only the axes the line gives are set, and the others keep their values. prev is then made
  // equal to cur, so the block leaves no segment from the old position to the new one.
  if (lf & NCD_WF_X) e.cur.x = w.x;
  if (lf & NCD_WF_Y) e.cur.y = w.y;
  if (lf & NCD_WF_Z) e.cur.z = w.z;
  e.prev = e.cur;
}

// Every path that does not jump steps on to the following line and counts the block. exec_block
// compares block_count with total_blocks to stop a run.
void advance(NCD_DATA& d) {
  ++d.pos.next_line;
  ++d.pos.block_count;
}

// Only the words present in this line get a new text, so the others keep showing what earlier
// lines set. %.2d pads to two digits: S5 gives "S05" and D12 gives "D12".
void block_texts(NCD_DATA& d, const NCD_LINE_WORDS& w) {
  NCD_BLOCK_TEXTS& t = d.block_text;
  const NCD_EXEC& e = d.exec;
  char b[64];
  if (w.has(NCD_MB_F)) {
    std::snprintf(b, sizeof b, "F%d", float_to_int(e.f));
    t.f = b;
  }
  if (w.has(NCD_MB_S)) {
    std::snprintf(b, sizeof b, "S%.2d", e.s);
    t.s = b;
  }
  if (w.has(NCD_MB_H)) {
    std::snprintf(b, sizeof b, "H%.2d", e.h);
    t.h = b;
  }
  if (w.has(NCD_MB_D)) {
    std::snprintf(b, sizeof b, "D%.2d", e.d);
    t.d = b;
  }
  // Any M word in the line replaces the whole M text. For example, M03 and M08 give "M03 M08".
  if (w.m_count() > 0) {
    t.m.clear();
    for (int i = 0; i < w.m_count(); ++i) {
      std::snprintf(b, sizeof b, "%sM%.2d", i ? " " : "", w.other.m[i]);
      t.m += b;
    }
  }
}

// Step 7: the other words of the line.
void take_words(NCD_DATA& d, const NCD_LINE_WORDS& w, bool has_other) {
  NCD_EXEC& e = d.exec;
  // A line without other words clears the mask, so later steps see none of this line's words. The
  // modal values are kept.
  if (!has_other) {
    e.mask = 0;
    return;
  }
  e.mask = w.other.mask;
  if (w.has(NCD_MB_N)) e.n = w.v(NCD_MB_N);
  if (w.has(NCD_MB_P)) e.p = w.v(NCD_MB_P);
  if (w.has(NCD_MB_O)) e.o = w.v(NCD_MB_O);
  if (w.has(NCD_MB_L)) e.l = w.v(NCD_MB_L);
  // Bit 2 records an H word and bit 1 a D word. They are OR-ed, so they add up over the lines.
  if (w.has(NCD_MB_H)) e.h = w.v(NCD_MB_H), e.dh_read |= 2;
  if (w.has(NCD_MB_D)) e.d = w.v(NCD_MB_D), e.dh_read |= 1;
  if (w.has(NCD_MB_S)) e.s = w.v(NCD_MB_S);
  if (w.has(NCD_MB_Q)) e.q = word_f(w, NCD_MB_Q);
  if (w.has(NCD_MB_T)) e.t_word = w.v(NCD_MB_T);
  if (w.has(NCD_MB_F)) take_feed(e, word_f(w, NCD_MB_F));
  // The rotary words are absolute in G90 and added in G91. With a = 10, A5 under G91 gives 15.
  const bool abs = e.status & NCD_ST_G90;
  if (w.has(NCD_MB_A)) e.a = abs ? word_f(w, NCD_MB_A) : e.a + word_f(w, NCD_MB_A);
  if (w.has(NCD_MB_B)) e.b = abs ? word_f(w, NCD_MB_B) : e.b + word_f(w, NCD_MB_B);
  if (w.has(NCD_MB_C)) e.c = abs ? word_f(w, NCD_MB_C) : e.c + word_f(w, NCD_MB_C);
  const int mc = w.m_count();
  if (mc > 0) {
    // The first three M codes are kept and the unused slots are set to -1. A line with only M03
    // gives {3, -1, -1}.
    for (int i = 0; i < 3; ++i) e.m_list[i] = i < mc ? w.other.m[i] : -1;
    for (int i = 0; i < mc; ++i) {
      // M03 and M04 set the spindle and M05 sets it to 0. M07 and M08 OR in bits 1 and 2 of the
      // coolant, and M09 clears both. Any other M code changes neither.
      switch (w.other.m[i]) {
        case 3: e.spindle = 3; break;
        case 4: e.spindle = 4; break;
        case 5: e.spindle = 0; break;
        case 7: e.coolant |= 1; break;
        case 8: e.coolant |= 2; break;
        case 9: e.coolant = 0; break;
        default: break;
      }
    }
  }
  if (w.has(NCD_MB_MODE)) {
    // Each mode group is replaced only when the line gives a value in it. A zero field means the
    // group is absent, so the modal value stays.
    const std::uint32_t ws = w.other.mode & NCD_WS_MASK, plane = w.other.mode & NCD_PLANE_MASK;
    if (ws) e.mode = (e.mode & ~NCD_WS_MASK) | ws;
    if (plane) e.mode = (e.mode & ~NCD_PLANE_MASK) | plane;
    const std::uint32_t unit = w.other.mode & NCD_UNIT_MASK;
    const std::uint32_t kind = w.other.mode & NCD_FEED_KIND_MASK;
    if (unit) e.mode = (e.mode & ~NCD_UNIT_MASK) | unit;
    if (kind) e.mode = (e.mode & ~NCD_FEED_KIND_MASK) | kind;
  }
  // Runs after the mode merge, so it sees the units this line just selected.
  note_units(e, d.pos.cur_line);
  if (d.exec_opt.block_text) block_texts(d, w);
}

// The program-number line of O = p, or -1.
int find_program(const NCD_DATA& d, std::int32_t p) {
  // A linear search in which the first matching entry wins. It gives -1 when no line holds that
  // program number.
  const NCD_LINE_TABLE& t = d.prog_lines;
  for (int i = 0; i < t.count; ++i)
    if (t.e[i].num == p) return t.e[i].line;
  return -1;
}

// M98: true when the block moved the next line itself (a call was made).
bool sub_call(NCD_DATA& d, const NCD_LINE_WORDS& w) {
  NCD_EXEC& e = d.exec;
  // The checks run in order: depth, P word, loop, L count, then the program's line. Each failure
  // returns false, so finish_block advances to the line after the M98.
  if (e.sub_depth >= NCD_SUB_DEPTH) {
    set_error(e, NCD_ERR_SUB_DEPTH);
    return false;
  }
  if (!w.has(NCD_MB_P)) {
    set_error(e, NCD_ERR_SUB_NO_P);
    return false;
  }
  const std::int32_t p = w.v(NCD_MB_P);
  // The check covers the running program's own O number and every caller and callee on the stack,
  // entries 1 to sub_depth.
  bool loop = p == e.o;
  // Every program of the call chain counts: the ones called and the ones that called them.
  for (int i = 1; i <= e.sub_depth; ++i) loop = loop || e.sub[i].prog == p || e.sub[i].caller_o == p;
  if (loop) {
    // The call is not made, and the call stack is emptied: the program goes on after it as
    // the main program, so its next M99 ends the run.
    set_error(e, NCD_ERR_SUB_LOOP);
    e.sub_depth = 0;
    set_text(e.sub_text, "endlessly loop");
    return false;
  }
  // L defaults to 1. L0 or a negative L makes no call and sets no error, so the line simply
  // advances.
  const std::int32_t l = w.has(NCD_MB_L) ? w.v(NCD_MB_L) : 1;
  if (l > NCD_REPEAT_MAX) {
    set_error(e, NCD_ERR_REPEATS);
    return false;
  }
  if (l <= 0) return false;  // called no times
  const int start = find_program(d, p);
  if (start < 0) {
    set_error(e, NCD_ERR_SUB_MISSING);
    return false;
  }
  // The pre-increment leaves sub[0] unused. Entries run from 1 to sub_depth, as the loop check
  // above reads them.
  NCD_SUB_ENTRY& s = e.sub[++e.sub_depth];
  s.prog = p;
  s.caller_o = e.o;
  s.caller_line = d.pos.cur_line;
  s.start_line = start;
  s.left = l;
  s.repeats = l;
  // P12 with L3 gives "P0012(3)".
  set_text(s.text, "P%4.4d(%d)", p, l);
  e.sub_text = s.text;
  // This jumps to the program-number line and counts the block here, because advance is not called
  // on this path.
  d.pos.next_line = start;
  ++d.pos.block_count;
  return true;
}

// M99: true when the block set the next line itself (a return, a repeat or the end).
bool sub_return(NCD_DATA& d) {
  NCD_EXEC& e = d.exec;
  // An M99 with no call active ends the run with "TAPE END". The status becomes the error flag
  // alone, and next_line is left as it was.
  if (e.sub_depth <= 0) {
    e.status = NCD_ST_ERROR;
    set_text(e.sub_text, "TAPE END");
    ++d.pos.block_count;
    return true;
  }
  NCD_SUB_ENTRY& s = e.sub[e.sub_depth];
  // left counts the runs still to go. With L3, the first M99 makes it 2 and the second 1, and each
  // jumps back to start_line. The third makes it 0, which returns to caller_line + 1, restores the
  // caller's O and pops the entry.
  if (--s.left <= 0) {
    d.pos.next_line = s.caller_line + 1;
    e.o = s.caller_o;
    set_text(s.text, "P%4.4d(END)", s.prog);
    e.sub_text = s.text;
    --e.sub_depth;
  } else {
    d.pos.next_line = s.start_line;
    set_text(s.text, "P%4.4d(%d)", s.prog, s.left);
    e.sub_text = s.text;
  }
  ++d.pos.block_count;
  return true;
}

// Steps 11 to 13 of a block whose motion is done: history, line status bits, advance.
[[gnu::always_inline]] inline void finish_block(NCD_DATA& d, const NCD_LINE& rec, const NCD_LINE_WORDS& w, bool moved) {
  NCD_EXEC& e = d.exec;
  push_comp_history(e, rec.flags, moved, d.pos.block_count, e.prev, e.cur);
  // A tool change forces G90, takes the T word as the current tool, and puts every position at the
  // origin given in the file comments, or at zero.
  if (rec.status & NCD_ST_TOOL_CHANGE) {
    e.status = static_cast<std::uint16_t>((e.status & ~NCD_ST_G91) | NCD_ST_G90 | NCD_ST_TOOL_CHANGE);
    e.t_cur = e.t_word;
    const NCD_FILE_COMMENTS& fc = d.comments;
    const VEC3 p = fc.origin_given ? fc.origin : VEC3{0, 0, 0};
    e.tool.first = e.cur = e.prev = e.seg_end = p;
    e.tool.first_flags = fc.origin_given ? 7 : 0;
    ++e.tool_changes;
  }
  // These copies are taken before the end field. A program end therefore keeps the state it had,
  // plus the PROG_END bit in saved_status.
  e.saved_status = e.status;
  e.saved_flags = e.flags;
  // A line has only one end kind. An M98 or M99 that made no jump falls through to the ordinary
  // advance.
  switch (rec.status & NCD_ST_END_FIELD) {
    case NCD_ST_PROG_END:
      e.saved_status = static_cast<std::uint16_t>(e.status | NCD_ST_PROG_END);
      e.status = NCD_ST_ERROR;
      e.sub_depth = 0;
      set_text(e.sub_text, "TAPE END");
      ++d.pos.block_count;
      return;
    case NCD_ST_CALL:
      if (sub_call(d, w)) return;
      break;
    case NCD_ST_RETURN:
      if (sub_return(d)) return;
      break;
    default:
      break;
  }
  advance(d);
}

}  // namespace

// Starts from a default NCD_EXEC at start_line with no block limit. When the file comments give an
// origin, the run starts there in G90; otherwise it starts at zero in G91. The peck return comes
// from the options when it is positive, else from the default.
void Reset_NCD_exec(NCD_DATA& d) {
  NCD_EXEC& e = d.exec;
  e = NCD_EXEC{};
  d.pos.cur_line = d.pos.next_line = d.pos.start_line;
  d.pos.block_count = 0;
  d.pos.sub_moves = 0;
  d.pos.total_blocks = NCD_TOTAL_BLOCKS_UNLIMITED;
  e.peck_d = d.exec_opt.peck_return > 0 ? d.exec_opt.peck_return : NCD_PECK_RETURN;
  e.colour = 45;
  color_code_to_RGBA(e.colour, 255, e.colour_rgba.data());
  if (d.comments.origin_given) {
    e.status = NCD_ST_G90 | NCD_ST_G98 | NCD_MG_G00;
    e.cur = e.prev = e.seg_end = e.tool.first = d.comments.origin;
    e.tool.first_flags = 7;
  } else {
    e.status = NCD_ST_G91 | NCD_ST_G98 | NCD_MG_G00;
  }
  e.flags = NCD_WF_G40 | NCD_WF_G49;
  e.saved_status = e.status;
  e.saved_flags = e.flags;
  d.block_text = NCD_BLOCK_TEXTS{};
}

namespace {

// Returns true only when no block can run: the block limit is reached or next_line lies outside 0
// to line_count - 1. Every other path returns false, including the fast path taken when
// plain_straight_block handles the line.
[[gnu::always_inline]] inline bool exec_block(NCD_DATA& d, bool sub_step) {
  if (MOVE_ENDS ends; plain_straight_block(d, ends)) return false;
  NCD_EXEC& e = d.exec;
  NCD_POS& pos = d.pos;
  // An error from the previous block is undone here from the saved copies, so each error lasts a
  // single block.
  if (e.status & NCD_ST_ERROR) {
    e.status = e.saved_status;
    e.flags = e.saved_flags;
  }
  if (pos.block_count >= pos.total_blocks || pos.next_line >= d.line_count || pos.next_line < 0)
    return true;
  pos.cur_line = pos.next_line;
  e.prev = e.cur;
  e.comp.moved_xy = false;
  const NCD_LINE rec = d.line(pos.cur_line);
  // line_words clears it before any use: a default-initialised one would be cleared twice.
  union Words {
    Words() {}
    NCD_LINE_WORDS w;
  } words;
  NCD_LINE_WORDS& w = words.w;

  // A cycle with sub-moves left runs its next one. A result of 1 keeps next_line on this line, so
  // the same line runs again for the following sub-move.
  if (e.cyc.active) {
    if (e.cyc.counter != 0) {
      const int r = run_cycle(d, sub_step);
      if (r == 1) {
        pos.next_line = pos.cur_line;
        return false;
      }
      line_words(d, rec, w);
      // When cycle_result returns true, the line advances without finish_block, so there is no
      // history entry and no end field.
      if (cycle_result(d, r)) {
        advance(d);
        return false;
      }
      finish_block(d, rec, w, true);
      return false;
    }
    e.cyc.active = false;
  }

  // The line carries an error code set when it was stored. The bare error flag alone does not
  // match here. The code becomes the block's error and the line is skipped.
  if ((rec.status & NCD_ST_ERROR) && rec.status != NCD_ST_ERROR) {
    set_error(e, rec.status);
    advance(d);
    return false;
  }
  // A colour line takes its colour from the low six bits. The status keeps its low nine bits and
  // the flags their high four, and the line advances without motion.
  if ((rec.status & 0xC000) == NCD_ST_COLOUR) {
    e.status &= 0x01FF;
    e.flags &= 0xF000;
    e.colour = rec.status & 63;
    color_code_to_RGBA(e.colour, 255, e.colour_rgba.data());
    advance(d);
    return false;
  }

  // Merge the line into the modal state.
  e.flags = merged_flags(e.flags, rec.flags);
  e.status = merged_status(e.status, rec.status);

  const bool has_words = line_words(d, rec, w);
  take_words(d, w, has_words && (rec.flags & NCD_WF_OTHER));

  // A motion that is not a cycle drops any sub-moves still counted.
  if (!ncd_is_cycle(e.status & NCD_ST_MOTION)) e.cyc.counter = 0;

  // Word flags of the line above the word groups.
  bool motion = true;
  if (rec.flags & NCD_WF_COMP_FIELD) {
    std::uint16_t field = rec.flags & NCD_WF_COMP_FIELD;
    // D0 together with a compensation code forces G40.
    if (w.has(NCD_MB_D) && w.v(NCD_MB_D) == 0) field = NCD_WF_G40;
    e.flags = static_cast<std::uint16_t>((e.flags & ~NCD_WF_COMP_FIELD) | field);
  }
  if (rec.flags & NCD_WF_LEN_FIELD)
    e.flags = static_cast<std::uint16_t>((e.flags & ~NCD_WF_LEN_FIELD) | (rec.flags & NCD_WF_LEN_FIELD));
  if (rec.flags & NCD_WF_G80) {
    e.cyc.active = false;
    e.cyc.counter = 0;
    // G00, unless the line itself gives another motion (G80 G01 X.. feeds).
    const int line_g = rec.status & NCD_ST_MOTION;
    // G80 alone, or G80 with a cycle code, leaves G00. G80 G01 X10 keeps G01 and feeds.
    if (line_g == 0 || ncd_is_cycle(line_g))
      e.status = static_cast<std::uint16_t>((e.status & ~NCD_ST_MOTION) | NCD_MG_G00);
  }
  if (rec.flags & NCD_WF_G04) {
    // P counts milliseconds, so P1500 gives 1.5 s. Without P, the X value is taken as seconds. 1.5
    // s adds 0.025 to the time.
    const float sec = w.has(NCD_MB_P) ? static_cast<float>(w.v(NCD_MB_P)) * 0.001f : w.x;
    e.tool.dwell += sec;
    e.tool.time += sec / 60.0f;
    motion = false;
  } else if (rec.flags & NCD_WF_NOSIM) {
    // Of the lines that are not simulated, only a G92 changes the position.
    if (w.has(NCD_MB_MODE) && (w.other.mode & NCD_WS_MASK) == NCD_WS_G92) set_position(e, rec.flags, w);
    motion = false;
  }
  // The copy an error of this or a later line falls back to: it holds the fields just set.
  e.saved_status = e.status;
  e.saved_flags = e.flags;

  if (motion) {
    const int g = e.status & NCD_ST_MOTION;
    const std::uint16_t lf = rec.flags;
    switch (g) {
      case NCD_MG_G01: case NCD_MG_G31: case NCD_MG_G33:
        if (lf & NCD_WF_AXIS) {
          straight_move(e, w.x, w.y, w.z, lf, false);
        } else if ((lf & 7) && (e.status & NCD_ST_G90) && !(e.tool.first_flags & 8)) {
          e.tool.cut_len = 0;
        }
        break;
      case NCD_MG_G00: case NCD_MG_G60:
        if (lf & NCD_WF_AXIS) straight_move(e, w.x, w.y, w.z, lf, true);
        break;
      case NCD_MG_G02: case NCD_MG_G03: {
        if (!(lf & (NCD_WF_AXIS | NCD_WF_ARC))) break;
        if (!(lf & NCD_WF_ARC)) {
          set_error(e, NCD_ERR_ARC_NO_RIJ);
          break;
        }
        const std::uint32_t plane = e.mode & NCD_PLANE_MASK;
        if (plane == NCD_PLANE_XY) arc_G17(d, w.x, w.y, w.z, w.r, w.i, w.j, w.k);
        else if (plane == NCD_PLANE_ZX) arc_G18(d, w.x, w.y, w.z, w.r, w.i, w.j, w.k);
        else if (plane == NCD_PLANE_YZ) arc_G19(d, w.x, w.y, w.z, w.r, w.i, w.j, w.k);
        else set_error(e, NCD_ERR_ARC_PLANE);
        break;
      }
      default:
        // A cycle code with axis words starts the cycle and runs its first sub-move at once. A
        // cycle code without axis words only keeps the levels the line gives.
        if (ncd_is_cycle(g) && (lf & NCD_WF_AXIS)) {
          start_cycle(d, rec, w);
          const int r = run_cycle(d, sub_step);
          if (r == 1) {
            pos.next_line = pos.cur_line;
            return false;
          }
          if (cycle_result(d, r)) {
            advance(d);
            return false;
          }
        } else if (ncd_is_cycle(rec.status & NCD_ST_MOTION)) {
          keep_cycle_levels(e, rec, w);
        }
        break;
    }
    // A motion error advances without finish_block, so the block adds no history, takes no tool
    // change and is not treated as a call or end.
    if (e.status & NCD_ST_ERROR) {
      advance(d);
      return false;
    }
  }
  finish_block(d, rec, w, motion);
  return false;
}

}  // namespace

// seg_end follows cur after every call, even when the run has ended.
bool exec_NCD_word(NCD_DATA& d, bool sub_step) {
  const bool ended = exec_block(d, sub_step);
  // The end of the last completed motion or sub-move; compensation may replace it.
  d.exec.seg_end = d.exec.cur;
  return ended;
}

// Codes below 0x8000 give an empty text. 0x9101 and 0x9102 share one message. An unlisted code
// shows its hex value, so 0x9abc gives "err_num= 9abc , " followed by the fixed text.
void get_NCD_err_msg(std::uint16_t code, std::string& out) {
  out.clear();
  if (code < 0x8000) return;
  switch (code) {
    case 0x9001: out = "NC-dataではありません"; break;
    case 0x9002: out = "アドレスに続く数値がありません"; break;
    case 0x9003: out = "符号\"+-\"が数値の先頭にありません"; break;
    case 0x9004: out = "小数点が１個以上指定されてます"; break;
    case 0x9005: out = "コメント行で \")\" がありません"; break;
    case 0x9006: out = "サポート外のＮＣコードです"; break;
    case 0x9007: out = "Ｆにﾏｲﾅｽ値が指定されてます"; break;
    case 0x9011: out = "４重以上サブプログラムが呼び出されました。"; break;
    case 0x9012: out = "M98 サブプログラム呼び出しで P の指定がありません"; break;
    case 0x9013: out = "サブプロ呼び出しでの無限ループはサポートしてません"; break;
    case 0x9014: out = "M98 サブプログラム呼び出しで P のプログラム番号(O)がありません"; break;
    case 0x9015: out = "繰り返し回数(L)が大きすぎます"; break;
    case 0x9021: out = "G17 XY 平面指定時の円弧補間で終点座標が合いませんでした"; break;
    case 0x9022: out = "G17 XY 平面指定時の円弧補間でＫ指定がありました"; break;
    case 0x9023: out = "円弧補間でＺ指定がありました(vlm では未サポート)"; break;
    case 0x9024: out = "G17 XY 平面指定時の円弧補間でＲ指定 あるいは ＩＪ指定がありません"; break;
    case 0x9025: out = "G17 XY 平面指定時の円弧補間でＲ指定値が 0.001 以下になっています"; break;
    case 0x9026: out = "G17 XY 平面指定時の円弧補間でＩＪ指定値が共に 0.001 以下になっています"; break;
    case 0x9031: out = "タッピングピッチが以前に指定されたものと違います"; break;
    case 0x9032: out = "G87 は G98モードで使用してください"; break;
    case 0x9033: out = "Z が R 点より高くなってます"; break;
    case 0x9034: out = "G74逆タッピング指令で M04 が指定されていません。"; break;
    case 0x9035: out = "固定サイクルでQ指定がありません。"; break;
    case 0x9036: out = "固定サイクルでP指定がありません。"; break;
    case 0x9037: out = "G84タッピング指令で M03 指定がありません。"; break;
    case 0x9038: out = "固定サイクルの動作数が多すぎます"; break;
    case 0x9040: out = "円弧エラー"; break;
    case 0x9041: out = "G18 ZX 平面指定時の円弧補間で終点座標が合いませんでした"; break;
    case 0x9042: out = "G18 ZX 平面指定時の円弧補間でＪ指定がありました"; break;
    case 0x9045: out = "G18 ZX 平面指定時の円弧補間でＲ指定値が 0.001 以下になっています"; break;
    case 0x9046: out = "G18 ZX 平面指定時の円弧補間でＫＩ指定値が共に 0.001 以下になっています"; break;
    case 0x9051: out = "G19 YZ 平面指定時の円弧補間で終点座標が合いませんでした"; break;
    case 0x9052: out = "G19 YZ 平面指定時の円弧補間でＩ指定がありました"; break;
    case 0x9055: out = "G19 YZ 平面指定時の円弧補間でＲ指定値が 0.001 以下になっています"; break;
    case 0x9056: out = "G19 YZ 平面指定時の円弧補間でＪＫ指定値が共に 0.001 以下になっています"; break;
    case 0x9061: out = "G41,G42 工具径オフセット中に G01,G02,G03,G04 以外のコードが使われました"; break;
    case 0x9101:
    case 0x9102: out = "G41,G42 工具径オフセッでオフセット後の半径値が０以下になりました"; break;
    case 0x9103: out = "G41,G42 工具径オフセッでオフセット後の交点が得られませんでした"; break;
    default: {
      char b[48];
      std::snprintf(b, sizeof b, "err_num= %4x , 未定義エラー", code);
      out = b;
      break;
    }
  }
}
