// The whole-program run, statistics, snapshots, seeks, and the wiring of cutter radius
// compensation into the block step.
#include "ncdata/ncd_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ncdata/ncd_data.h"
#include "ncdata/ncd_exec_detail.h"
#include "platform/core/input.h"
#include "platform/core/system.h"

namespace {

constexpr std::uint16_t kErrBit = NCD_ST_ERROR;

bool is_error(std::uint16_t st) { return (st & kErrBit) && st != kErrBit; }

// "%8d : ERR(%.4x) %s"; past the list's capacity the error is only counted.
void add_error_line(NCD_DATA& d, int line, std::uint16_t code, const std::string& msg) {
  if (d.run.err_count++ >= NCD_ERR_LIST_MAX) return;
  char head[40];
  std::snprintf(head, sizeof head, "%8d : ERR(%.4x) ", line + 1, code);
  d.run.err_list.push_back(head + msg);
}

// Lines that say what the figures of a program in inches or in feed per revolution mean:
// they are not errors and are not counted as such.
void add_unit_warnings(NCD_DATA& d) {
  auto add = [&](std::int32_t line, const char* text) {
    if (line < 0) return;
    char head[40];
    std::snprintf(head, sizeof head, "%8d : ", line + 1);
    d.run.err_list.push_back(head + std::string(text));
  };
  add(d.exec.inch_line,
      "警告 G20 (インチ指定) : 座標・長さは mm として読んでいます (4 インチは 4 mm と表示)");
  add(d.exec.per_rev_line,
      "警告 G95 (毎回転送り) : F を mm/min として加工時間を計算しています (時間は正しくありません)");
}

// The line after the listed errors that tells how many more the run found.
void add_errors_left_line(NCD_DATA& d) {
  const std::int64_t left = d.run.err_count - NCD_ERR_LIST_MAX;
  if (left <= 0) return;
  d.run.err_list.push_back("         : ほか " + std::to_string(left) + " 件のエラーは表示しません");
}

// Asks for Escape while a long run goes on: the clock is read every 1024 steps and the
// latch at most every NCD_RUN_POLL_MS.
class EscapePoll {
 public:
  bool stop() {
    if (stopped_ || (++steps_ & 1023u) != 0) return stopped_;
    const std::uint32_t now = plat::tick_ms();
    if (polled_ && now - last_ < NCD_RUN_POLL_MS) return false;
    polled_ = true;
    last_ = now;
    stopped_ = plat::escape_pressed();
    // That press stops this run only: a key still held stops no later work.
    if (stopped_) plat::escape_stopped_work();
    return stopped_;
  }
  bool stopped() const { return stopped_; }
  // The calls of stop() to come that ask nothing, and those calls made at once.
  std::uint32_t quiet() const { return stopped_ ? 0 : 1023u - (steps_ & 1023u); }
  void skip(std::uint32_t n) { steps_ += n; }

 private:
  std::uint32_t steps_ = 0, last_ = 0;
  bool polled_ = false, stopped_ = false;
};

void error_text(std::uint16_t code, std::string& out) {
  // 0x9102 shares its table text with 0x9101; the list names its own cause.
  if (code == COMP_ERR_SMALL_ARC) {
    out = std::string("G41,G42 工具径オフセッで") + COMP_TEXT_SMALL_ARC;
    return;
  }
  get_NCD_err_msg(code, out);
}

// ---- the block as compensation sees it ------------------------------------------------------

int comp_code_of(std::uint16_t flags) {
  switch (flags & NCD_WF_COMP_FIELD) {
    case NCD_WF_G41: return 41;
    case NCD_WF_G42: return 42;
    default: return 40;
  }
}

// Inline: built for every block, and read at once by the compensation step. With `lazy`
// the line is asked whether it gives G40, G41 or G42 itself only when that can matter to
// the step: when the code in force before or after the block is not 40 (with 40 on both
// sides the code does not change, whatever the line gives). The look-ahead compares with
// another block's code, so it asks always.
[[gnu::always_inline]] inline TComp_block block_of(const NCD_DATA& d, bool lazy = false) {
  const NCD_EXEC& e = d.exec;
  TComp_block b;
  b.motion = e.status & NCD_ST_MOTION;
  const std::uint16_t f = e.flags;
  b.moved = (f & (NCD_WF_AXIS | NCD_WF_ARC)) && !(f & (NCD_WF_G04 | NCD_WF_NOSIM)) &&
            b.motion != 0;
  b.code = comp_code_of(f);
  const int line = d.pos.cur_line;
  b.comp_word = (!lazy || b.code != 40 || d.run.st.comp.code_p != 40) && line >= 0 &&
                line < d.line_count && (d.line(line).flags & NCD_WF_COMP_FIELD);
  b.plane = static_cast<int>(e.mode & NCD_PLANE_MASK);
  b.elem.start = e.prev;
  b.elem.end = e.cur;
  if (ncd_is_arc(b.motion) && b.moved && (f & NCD_WF_ARC)) {
    b.elem.kind = b.motion;
    b.elem.centre = ncd_arc_centre(e);
    b.elem.radius = std::fabs(e.arc_r);
  } else {
    b.elem.kind = COMP_LINE;
  }
  return b;
}

// The tool whose radius compensation uses follows the current T.
void refresh_comp_tool(NCD_DATA& d) {
  TComp_state& c = d.run.st.comp;
  const std::int32_t t = d.exec.t_cur;
  if (t == c.tool_T) return;
  c.tool_T = t;
  c.tool_radius = 0;
  c.tool_known = d.host().tool_radius(t, c.tool_radius);
}

// The length of a compensated move or of a programmed element: a straight move's 3D
// distance; an arc's sweep around its centre (G02 clockwise) with the travel across the
// plane, a whole turn when its ends meet and `full` allows it.
double path_length(std::int32_t kind, const VEC3& a, const VEC3& b, const VEC3& c, float radius,
                   bool full) {
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  if (kind != COMP_G02 && kind != COMP_G03) return std::sqrt(dx * dx + dy * dy + dz * dz);
  constexpr double kTurn = 6.283185307179586;
  double sweep = 0;
  if (std::fabs(dx) < 1e-6 && std::fabs(dy) < 1e-6) {
    sweep = full ? kTurn : 0;
  } else {
    const double as = std::atan2(a.y - c.y, a.x - c.x), ae = std::atan2(b.y - c.y, b.x - c.x);
    sweep = kind == COMP_G03 ? ae - as : as - ae;
    while (sweep <= 0) sweep += kTurn;
    while (sweep > kTurn) sweep -= kTurn;
  }
  return std::hypot(std::fabs(static_cast<double>(radius)) * sweep, dz);
}

// The tool's lengths and time follow the compensated moves of the block in place of its
// programmed element. A move that the first-point rules leave out (the feed moves before
// the cut start in G90, the travel of a G90 rapid that sets a first-point axis) stays out.
void comp_statistics(NCD_DATA& d, const TComp_block& b, int first_flags_before) {
  const TComp_state& c = d.run.st.comp;
  if (!c.comp_applied || c.comp_move_count < 1) return;
  NCD_EXEC& e = d.exec;
  const bool rapid = ncd_is_rapid(b.motion);
  if (!rapid && !ncd_is_feed(b.motion) && !ncd_is_arc(b.motion)) return;
  const bool abs = e.status & NCD_ST_G90;
  if (rapid && abs && (first_flags_before & 7) != 7) return;
  const TComp_elem& p = b.elem;
  const bool full = p.kind != COMP_LINE;
  double moved = 0;
  for (int i = 0; i < c.comp_move_count; ++i) {
    const TComp_move& m = c.comp_moves[static_cast<std::size_t>(i)];
    moved += path_length(m.kind, m.start, m.end, m.centre, m.radius, full && i == 0);
  }
  const double diff = moved - path_length(p.kind, p.start, p.end, p.centre, p.radius, full);
  NCD_TOOL_RUN& t = e.tool;
  if (rapid) {
    t.rapid_len += diff;
    t.time += diff / e.rapid_feed;
    return;
  }
  t.time += diff / e.feed;
  if (abs && !(first_flags_before & 8) && !ncd_is_arc(b.motion)) return;  // not yet cutting
  t.cut_len += diff;
}

// At a tool change the values of the finished tool are put aside for its statistics record
// and added to the totals; the new tool starts from zero.
void add_totals(NCD_TOTALS& tot, const NCD_TOOL_RUN& t) {
  tot.rapid_len += t.rapid_len + t.shift_len;
  tot.cut_len += t.cut_len;
  tot.time += t.time;
  tot.high_z = std::max(tot.high_z, t.high_z);
}

void end_tool(NCD_DATA& d) {
  NCD_RUN_STATE& rs = d.run.st;
  NCD_TOOL_RUN& t = d.exec.tool;
  rs.closing = t;
  rs.closing_first_block = rs.tool_first_block;
  rs.closing_line = rs.tool_line;
  add_totals(rs.totals, t);
  NCD_TOOL_RUN fresh;
  fresh.first = t.first;  // the tool change has set the new tool's first point
  fresh.first_flags = t.first_flags;
  fresh.cut_start_z = t.cut_start_z;
  t = fresh;
  ++rs.stat_index;
  rs.tool_first_block = d.pos.block_count - 1;
  rs.tool_line = d.pos.cur_line;
}

void fill_record(NCD_DATA& d, NCD_TOOL_STAT& r, int t, const NCD_TOOL_RUN& v, int first_block,
                 int last_block, int tool_line) {
  r.tool = t;
  r.cut_start_z = v.cut_start_z;
  r.high_z = v.high_z;
  r.first = v.first;
  r.rapid_len = v.rapid_len + v.shift_len;
  r.cut_len = v.cut_len;
  r.shift_len = v.shift_len;
  r.time = v.time;
  r.rapid_count = v.rapid_count;
  r.rapid_z_high = v.rapid_z_high;
  r.rapid_z_low = v.rapid_z_low;
  r.rapid_xy_z_low = v.rapid_xy_z_low;
  r.pecks = v.pecks;
  r.dwell = v.dwell;
  r.cycle = d.exec.cyc;
  r.comp = d.exec.comp;
  r.pitch = v.pitch_set ? v.pitch : 0;
  r.feed_rev = v.feed_rev_set ? v.feed_rev : 0;
  r.first_block = first_block;
  r.last_block = last_block;
  char code[2][24] = {"", ""};
  if (d.exec.dh_read & 1) std::snprintf(code[0], sizeof code[0], "D%.2d", d.exec.d);
  if (d.exec.dh_read & 2) std::snprintf(code[1], sizeof code[1], "H%.2d", d.exec.h);
  r.block_text = {code[0], code[1]};
  auto num = [](float x) { return float_to_str(x, 3); };
  r.desc.clear();
  if (v.pitch_set) r.desc += " ,(Pitch=" + num(v.pitch) + "mm)";
  if (v.feed_rev_set) r.desc += " ,(Pitch=" + num(v.feed_rev) + "mm)";
  r.desc += "( x" + num(v.first.x) + " y" + num(v.first.y) + " z" + num(v.first.z) +
            " ,cut_st_z=" + num(v.cut_start_z) + " ,min_Z=" + num(v.rapid_z_low) + ")";
  r.tool_text.clear();
  if (tool_line >= 0 && tool_line < d.line_count) r.tool_text = get_NCD_line_view(d, tool_line);
  r.tool_text += r.desc + "\n";
}

void close_record(NCD_DATA& d, int t, const NCD_TOOL_RUN& v, int first_block, int last_block,
                  int tool_line) {
  if (static_cast<int>(d.run.stats.size()) >= NCD_STAT_MAX) return;
  d.run.stats.emplace_back();
  fill_record(d, d.run.stats.back(), t, v, first_block, last_block, tool_line);
}

}  // namespace

int NCD_snap_slots(const NCD_DATA& d) { return d.cap.run_moves / d.cap.snap_blocks + 1; }

namespace {

NCD_SNAPSHOT* slot_ptr(NCD_DATA& d, int slot, bool grow) {
  if (slot < -NCD_SNAP_PRIVATE || slot >= NCD_snap_slots(d)) return nullptr;
  if (slot < 0) return &d.run.priv[static_cast<size_t>(-slot - 1)];
  auto& v = d.run.slots;
  if (static_cast<size_t>(slot) >= v.size()) {
    if (!grow) return nullptr;
    v.resize(static_cast<size_t>(slot) + 1);
  }
  return &v[static_cast<size_t>(slot)];
}

}  // namespace

// ---- the first block of each line ------------------------------------------------------------

namespace {

using plat::kHugePage;
using plat::kLargeBlock;

// Whether a table goes on huge pages: it must come to half a huge page at least, and the
// unused end of its last huge page, which is memory held for nothing, to at most a
// sixteenth of the table.
bool on_huge_pages(std::size_t bytes) {
  if (bytes < kHugePage / 2) return false;
  const std::size_t span = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  return span - bytes <= bytes / 16;
}

}  // namespace

void* ncd_line_table_alloc(std::size_t bytes) {
  // A block smaller than plat::large_alloc puts on huge pages is asked as one that size: only
  // the huge pages that the table touches are ever backed.
  if (on_huge_pages(bytes)) return plat::large_alloc(std::max(bytes, kLargeBlock));
  return ::operator new(bytes);
}

void ncd_line_table_free(void* p, std::size_t bytes) noexcept {
  if (on_huge_pages(bytes))
    plat::large_free(p, std::max(bytes, kLargeBlock));
  else
    ::operator delete(p);
}

void NCD_FIRST_BLOCKS::reset(int n) {
  n = std::max(n, 0);
  // A table that a bigger program left gives back the room this one does not need.
  const auto lines = static_cast<std::size_t>(n);
  if (dist_.capacity() > lines + lines / 4) *this = NCD_FIRST_BLOCKS{};
  base_.assign((static_cast<std::size_t>(n) + (1u << SHIFT) - 1) >> SHIFT, -1);
  dist_.assign(static_cast<std::size_t>(n), NONE);
  far_.clear();
}

void NCD_FIRST_BLOCKS::finish() {
  std::sort(far_.begin(), far_.end(), [](const Far& a, const Far& b) { return a.line < b.line; });
}

std::int32_t NCD_FIRST_BLOCKS::get(int n) const {
  const std::uint16_t k = dist_[static_cast<std::size_t>(n)];
  if (k == NONE) return -1;
  if (k != FAR) return base_[static_cast<std::size_t>(n) >> SHIFT] + k;
  const auto it = std::lower_bound(far_.begin(), far_.end(), n,
                                   [](const Far& f, int line) { return f.line < line; });
  return it != far_.end() && it->line == n ? it->block : -1;
}

// ---- reset -----------------------------------------------------------------------------------

void Reset_NCD_run(NCD_DATA& d) {
  Reset_NCD_exec(d);
  NCD_RUN& r = d.run;
  r.th = NCD_TH_STATE{};
  r.st = NCD_RUN_STATE{};
  // What the last run found belongs to a program that is being run again or was cleared.
  ++r.serial;
  r.valid_serial = 0;
  r.err_list.clear();
  r.err_count = 0;
  r.incomplete = false;
  r.stopped = false;
  r.stats.clear();
  r.samples.clear();
  r.summary.clear();
  r.sum_cut.clear();
  r.sum_rapid.clear();
  r.sum_time.clear();
}

// ---- compensation wiring -------------------------------------------------------------------

namespace {

// The look-ahead after the block `cur`, which is the one just executed.
void look_ahead_from(NCD_DATA& d, const TComp_block& cur, TComp_next& nx) {
  nx = TComp_next{};
  // Only the interpreter runs ahead, so its state and the positions are what is copied;
  // the run's own state and the displayed tool holder stay as they are.
  const NCD_EXEC saved = d.exec;
  const NCD_POS pos = d.pos;
  const NCD_BLOCK_TEXTS texts = d.exec_opt.block_text ? d.block_text : NCD_BLOCK_TEXTS{};
  for (int i = 0; i < COMP_LOOK_AHEAD; ++i) {
    if (exec_NCD_word(d, false)) {
      nx.result = TComp_next::ENDS;
      break;
    }
    if (d.exec.status & kErrBit) {
      nx.result = TComp_next::ENDS;  // an error or the program end
      break;
    }
    if (comp_take_next(cur, block_of(d), nx)) break;
  }
  // Back by copy: no tool holder selection, no redraw.
  d.exec = saved;
  d.pos = pos;
  if (d.exec_opt.block_text) d.block_text = texts;
}

// Compensation of the block just executed, which `b` describes.
void radius_comp(NCD_DATA& d, const TComp_block& b) {
  TComp_state& c = d.run.st.comp;
  if (!comp_active(c, b.code)) {
    comp_block_plain(c, b);
    return;
  }
  const std::uint16_t st =
      comp_block_step(c, b, [&d, &b](TComp_next& nx) { look_ahead_from(d, b, nx); });
  if (st) {
    d.exec.status = st;
    d.exec.flags = 0;
  }
}

// Compensation of the block just executed without an error or a cycle under way; the
// tool's first-point flags before it decide which lengths its compensated moves change.
[[gnu::always_inline]] inline void compensate(NCD_DATA& d, int first_flags) {
  TComp_state& c = d.run.st.comp;
  refresh_comp_tool(d);
  if (!d.exec_opt.comp_enabled || !c.tool_known) {
    // The segment ends where the step left it, at the programmed end.
    comp_block_plain(c, block_of(d, true));
    return;
  }
  const TComp_block b = block_of(d, true);
  radius_comp(d, b);
  comp_statistics(d, b, first_flags);
  NCD_EXEC& e = d.exec;
  e.seg_end = (c.comp_applied && c.comp_move_count >= 1)
                  ? NCD_POINT(c.comp_moves[static_cast<size_t>(c.comp_move_count - 1)].end)
                  : e.cur;
}

// The next block when its line is a plain straight line (ncd_exec_detail::plain_straight_block)
// that compensation leaves as programmed, with the results of exec_NCD_block: no tool
// change, error, end or cycle, the tool's radius known as it was, and no G41/G42 offsetting
// the path (compensation switched off, or no radius known for the tool, or neither code in
// force). False, with nothing changed, otherwise.
[[gnu::always_inline]] inline bool plain_block(NCD_DATA& d) {
  TComp_state& c = d.run.st.comp;
  const NCD_EXEC& e = d.exec;
  if (c.tool_T != e.t_cur ||
      (d.exec_opt.comp_enabled && c.tool_known && comp_active(c, comp_code_of(e.flags))))
    return false;
  ncd_exec_detail::MOVE_ENDS ends;
  if (!ncd_exec_detail::plain_straight_block(d, ends)) return false;
  // The block as block_of gives it: a straight element that moved, on a line without a
  // compensation code of its own.
  comp_line_plain(c, comp_code_of(e.flags), ends.from, ends.to);
  return true;
}

// The samples of the run: every interval blocks, the straight feed move of the next block
// that has one.
struct RUN_SAMPLES {
  std::vector<NCD_SAMPLE>& list;
  std::int64_t interval;
  std::int64_t countdown;
  void take(const NCD_EXEC& e) {
    if (--countdown >= 0 || !(e.flags & NCD_WF_AXIS)) return;
    const std::uint16_t st = e.status;
    const int g = st & NCD_ST_MOTION;
    if (!(st & kErrBit) && (g == NCD_MG_NONE || g == NCD_MG_G01)) add(e.prev, e.cur);
  }
  void add(const VEC3& from, const VEC3& to) {
    if (static_cast<int>(list.size()) < NCD_SAMPLE_MAX) list.push_back({from, to});
    countdown = interval;
  }
};

// The last two moves of those pushed into a history, [1] the last, with their block numbers
// and how many were pushed.
struct LAST_MOVES {
  std::array<VEC3, 2> from, to;
  std::array<std::int32_t, 2> block{};
  int count = 0;
  void push(const VEC3& f, const VEC3& t, std::int32_t b) {
    from[0] = from[1];
    to[0] = to[1];
    block[0] = block[1];
    from[1] = f;
    to[1] = t;
    block[1] = b;
    ++count;
  }
};

// Plain blocks one after another (plain_block) in the whole-program run, from the next line
// on and none of them at block `until` or later, each noted as the first block of its line
// where it is, with the samples on the way. The position and the sums of the move stay in
// locals from block to block, and of the compensation history and state only what their
// last pushes leave; all go back to the record at the end, as the blocks run one by one
// leave them. It takes blocks whose tool has its first point and cut start, and path
// extents to widen. Returns the blocks run.
int plain_stretch(NCD_DATA& d, int until, NCD_FIRST_BLOCKS& noted, RUN_SAMPLES& samples) {
  using namespace ncd_exec_detail;
  NCD_EXEC& e = d.exec;
  NCD_POS& pos = d.pos;
  NCD_TOOL_RUN& t = e.tool;
  TComp_state& c = d.run.st.comp;
  const int first = pos.next_line;
  if (!direct_plain_lines || (e.status & NCD_ST_ERROR) || e.cyc.active || first < 0 ||
      (t.first_flags & 15) != 15 || !e.ext_set || c.tool_T != e.t_cur ||
      (d.exec_opt.comp_enabled && c.tool_known && comp_active(c, comp_code_of(e.flags))))
    return 0;
  until = std::min(until, pos.total_blocks);
  const int code = comp_code_of(e.flags);
  int n = first, bc = pos.block_count;
  std::uint16_t st = e.status;
  NCD_POINT cur = e.cur, prev = e.prev;
  VEC3 cur_f = cur;  // cur in single precision: the start of the next move
  double time = t.time, cut_len = t.cut_len, rapid_len = t.rapid_len;
  std::int32_t rapid_count = t.rapid_count;
  float rapid_z_high = t.rapid_z_high, rapid_z_low = t.rapid_z_low;
  float rapid_xy_z_low = t.rapid_xy_z_low, high_z = t.high_z, prog_high_z = e.prog_high_z;
  VEC3 lo = e.ext_min, hi = e.ext_max;
  bool fed = false;  // the block before was a feed move of the stretch
  LAST_MOVES xy, travel;
  bool moved_xy = false;
  const double feed = e.feed, rapid_feed = e.rapid_feed;
  while (bc < until && n < d.line_count) {
    const NCD_LINE& rec = d.line(n);
    const std::uint16_t ls = rec.status, lf = rec.flags;
    const std::uint32_t* const words = plain_straight_words(d, st, rec);
    if (!words) break;
    float x, y, z;
    std::memcpy(&x, words, 4);
    std::memcpy(&y, words + 1, 4);
    std::memcpy(&z, words + 2, 4);
    // The step: the line merged into the modal state.
    st = ls ? merged_status(st, ls) : st & 0x01FF;
    const std::uint16_t fl = merged_flags(e.flags, lf);
    e.status = e.saved_status = st;
    e.flags = e.saved_flags = fl;
    // straight_move, past the first-point rules.
    const bool abs = st & NCD_ST_G90, rapid = ncd_is_rapid(st & NCD_ST_MOTION);
    NCD_POINT to = cur;
    if (lf & NCD_WF_X) to.x = abs ? x : to.x + x;
    if (lf & NCD_WF_Y) to.y = abs ? y : to.y + y;
    if (lf & NCD_WF_Z) to.z = abs ? z : to.z + z;
    const double lx = to.x - cur.x, ly = to.y - cur.y, lz = to.z - cur.z;
    const double len = std::sqrt(lx * lx + ly * ly + lz * lz);
    const VEC3 from_f = cur_f, to_f = to;
    prev = cur;
    cur = to;
    cur_f = to_f;
    if (rapid) {
      rapid_len += len;
      time += len / rapid_feed;
      ++rapid_count;
      rapid_z_high = std::max(rapid_z_high, to_f.z);
      rapid_z_low = std::min(rapid_z_low, to_f.z);
      if (lf & (NCD_WF_X | NCD_WF_Y)) rapid_xy_z_low = std::min(rapid_xy_z_low, to_f.z);
    } else {
      time += len / feed;
      cut_len = cut_len + len;
      // The extents take the start, then the end. The start is the end of the block before:
      // when that was a feed move here, it is in already, and a point taken twice in a row
      // changes nothing (std::min and std::max keep the first of two equal values).
      const auto widen = [&lo, &hi](const VEC3& p) {
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        lo.z = std::min(lo.z, p.z);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
        hi.z = std::max(hi.z, p.z);
      };
      if (!fed) widen(from_f);
      widen(to_f);
    }
    fed = !rapid;
    high_z = std::max(high_z, to_f.z);
    prog_high_z = std::max(prog_high_z, to_f.z);
    // The compensation history takes the moves in XY; compensation, the moves that
    // travel in XY (push_comp_history and comp_line_plain, written back at the end).
    moved_xy = lf & (NCD_WF_X | NCD_WF_Y);
    if (moved_xy) xy.push(from_f, to_f, bc);
    if (comp_line_xy_travel(from_f, to_f)) travel.push(from_f, to_f, bc);
    ++n;
    ++bc;
    if (--samples.countdown < 0) {
      if ((st & NCD_ST_MOTION) == NCD_MG_G01) samples.add(from_f, to_f);
    }
  }
  const int blocks = n - first;
  if (blocks == 0) return 0;
  noted.note_lines(first, pos.block_count + 1, blocks);
  // The history and the compensation state as the blocks' pushes leave them: pushed one by
  // one, only the last few of them stay. Every block of the stretch pushes one code into the
  // history under G40, only the moves in XY under G41 or G42; each pushes the code in force.
  NCD_COMP_HISTORY& h = e.comp;
  const std::uint16_t field = e.flags & NCD_WF_COMP_FIELD;
  const int codes = field == NCD_WF_G40 ? blocks : xy.count;
  for (int k = std::min(codes, 3); k > 0; --k) {
    h.code[0] = h.code[1];
    h.code[1] = h.code[2];
    h.code[2] = field == NCD_WF_G41 ? 41 : (field == NCD_WF_G42 ? 42 : 40);
  }
  for (int k = 2 - std::min(xy.count, 2); k < 2; ++k) {
    h.type[0] = h.type[1];
    h.type[1] = 1;
    h.prev_start = h.cur_start;
    h.prev_end = h.cur_end;
    h.prev_centre = h.cur_centre;
    h.cur_start = xy.from[k];
    h.cur_end = xy.to[k];
    h.cur_centre = VEC3{};
    h.xy_block[0] = h.xy_block[1];
    h.xy_block[1] = xy.block[k];
  }
  h.moved_xy = moved_xy;
  // Compensation: the code in force is pushed by every block under G40, by the moves that
  // travel in XY otherwise.
  comp_detail::clear_results(c);
  for (int k = std::min(code == 40 ? blocks : travel.count, 2); k > 0; --k) {
    c.code_pp = c.code_p;
    c.code_p = code;
  }
  if (travel.count > 0) {
    c.next_valid = false;
    c.prev.kind = COMP_LINE;
    c.prev.start = travel.from[1];
    c.prev.end = travel.to[1];
    c.prev.centre = VEC3{};
    c.prev.radius = 0;
    c.prev_valid = true;
  }
  c.last_pos = cur_f;
  c.last_valid = true;
  pos.cur_line = n - 1;
  pos.next_line = n;
  pos.block_count = bc;
  e.prev = prev;
  e.cur = e.seg_end = cur;
  e.mask = 0;
  e.cyc.counter = 0;
  t.time = time;
  t.cut_len = cut_len;
  t.rapid_len = rapid_len;
  t.rapid_count = rapid_count;
  t.rapid_z_high = rapid_z_high;
  t.rapid_z_low = rapid_z_low;
  t.rapid_xy_z_low = rapid_xy_z_low;
  t.high_z = high_z;
  e.prog_high_z = prog_high_z;
  e.ext_min = lo;
  e.ext_max = hi;
  return blocks;
}

}  // namespace

void comp_look_ahead(NCD_DATA& d, TComp_next& nx) { look_ahead_from(d, block_of(d), nx); }

void Tool_radius_comp(NCD_DATA& d) { radius_comp(d, block_of(d)); }

bool exec_NCD_block(NCD_DATA& d, bool sub_step) {
  if (plain_block(d)) return false;
  TComp_state& c = d.run.st.comp;
  const int first_flags = d.exec.tool.first_flags;
  const bool ended = exec_NCD_word(d, sub_step);
  NCD_EXEC& e = d.exec;
  if ((e.status & NCD_ST_TOOL_CHANGE) && !ended && !is_error(e.status)) end_tool(d);
  c.block_error = 0;
  // A canned cycle still under way in sub-step mode is one block for compensation: it is
  // taken when its last sub-move is done.
  const bool cycle_going = e.cyc.active && d.pos.next_line == d.pos.cur_line;
  if (ended || (e.status & kErrBit) || cycle_going) {
    if (cycle_going) e.seg_end = e.cur;
    c.comp_applied = 0;
    c.comp_move_count = 0;
    return ended;
  }
  compensate(d, (e.status & NCD_ST_TOOL_CHANGE) ? 0 : first_flags);
  return ended;
}

// ---- stepping and the tool holder ----------------------------------------------------------

void change_TH_zu(NCD_DATA& d) {
  if (!d.run_done) return;
  NCD_TH_STATE& th = d.run.th;
  const int t = d.exec.t_cur;
  NCD_HOST& h = d.host();
  th.T = t;  // shown as the current tool even when no holder is found
  int size = 0;
  const int idx = h.th_find(t, size);
  if (idx >= 0) {
    h.th_show(idx);
    th.index = idx;
    th.tool_present = true;
    return;
  }
  if (t == 0 && h.th_set_tool0()) {
    h.th_show(0);
    th.index = 0;
    th.tool_present = true;
    return;
  }
  th.index = -1;
  th.tool_present = false;
  if (size == NCD_TH_NO_LIST) return;  // nothing to find the tool in
  char msg[160];
  if (size == 0)
    std::snprintf(msg, sizeof msg, "change_TH_zu でエラー発生, SEL_MAX=0 , num(+1)= %d",
                  d.pos.cur_line + 1);
  else
    std::snprintf(msg, sizeof msg, "change_TH_zu でえらー発生, T=%d sel_max=%d, num(+1)= %d", t,
                  size, d.pos.cur_line + 1);
  h.show_system_err(msg);
}

bool STEP_NCD(NCD_DATA& d, bool sub_step) {
  const bool ended = exec_NCD_block(d, sub_step);
  if (d.exec.t_cur != d.run.th.T) change_TH_zu(d);
  return ended;
}

bool STEP_NCD_stop_on_err(NCD_DATA& d, bool sub_step) {
  const bool ended = STEP_NCD(d, sub_step);
  return ended || is_error(d.exec.status);
}

// ---- snapshots -----------------------------------------------------------------------------

bool Save_NCD_snapshot(NCD_DATA& d, int slot) {
  NCD_SNAPSHOT* s = slot_ptr(d, slot, true);
  if (!s) return false;
  s->cur_line = d.pos.cur_line;
  s->next_line = d.pos.next_line;
  s->block_count = d.pos.block_count;
  s->th_T = d.run.th.T;
  s->serial = d.run.serial;
  s->exec = d.exec;
  s->run = d.run.st;
  return true;
}

bool Load_NCD_snapshot(NCD_DATA& d, int slot) {
  const NCD_SNAPSHOT* s = slot_ptr(d, slot, false);
  if (!s || s->serial == 0 || s->serial != d.run.serial) return false;
  // Slots of a run that failed or was overtaken stay unused.
  if (slot >= 0 && s->serial != d.run.valid_serial) return false;
  d.pos.cur_line = s->cur_line;
  d.pos.next_line = s->next_line;
  d.pos.block_count = s->block_count;
  d.run.th.T = s->th_T;
  d.exec = s->exec;
  d.run.st = s->run;
  return true;
}

// ---- the count pass ------------------------------------------------------------------------

namespace {

int find_program_line(const NCD_DATA& d, int o) {
  const NCD_LINE_TABLE& t = d.prog_lines;
  for (int i = 0; i < t.count; ++i)
    if (t.e[static_cast<size_t>(i)].num == o) return t.e[static_cast<size_t>(i)].line;
  return -1;
}

}  // namespace

void Count_NCD_blocks(NCD_DATA& d, NCD_COUNT_STATE& c) {
  if (c.next_line >= d.line_count || c.status == kErrBit) return;
  const int n = c.next_line;
  const NCD_LINE& ln = d.line(n);
  if (ln.status & kErrBit) {  // an error line (or a colour line below) is stepped over
    c.next_line = n + 1;
    return;
  }
  if (ln.status & NCD_ST_COLOUR) {
    c.next_line = n + 1;
    return;
  }
  const std::uint16_t field = ln.status & NCD_ST_END_FIELD;
  std::int32_t o = 0, p = 0, l = 0;
  bool has_p = false, has_l = false;
  if (ln.flags & NCD_WF_OTHER) {
    if (ncd_exec_detail::line_value(d, ln, NCD_MB_O, o)) c.o = o;
    if (field == NCD_ST_CALL) {
      has_p = ncd_exec_detail::line_value(d, ln, NCD_MB_P, p);
      has_l = ncd_exec_detail::line_value(d, ln, NCD_MB_L, l);
    }
  }
  if (field == NCD_ST_PROG_END) {
    c.status = kErrBit;
    return;
  }
  if (field == NCD_ST_CALL) {
    // The interpreter makes no call for L of 0 or below, and refuses one above the limit.
    const std::int32_t repeats = has_l ? l : 1;
    bool ok = has_p && c.depth < NCD_SUB_DEPTH && p != c.o && repeats > 0 &&
              repeats <= NCD_REPEAT_MAX;
    bool loop = p == c.o;
    for (int i = 1; !loop && i <= c.depth; ++i)
      loop = c.stack[static_cast<size_t>(i)].prog == p || c.stack[static_cast<size_t>(i)].caller_o == p;
    // A call that would loop empties the call stack, as the interpreter does; met again on
    // the same line in the same program, it ends the count as it ends the run.
    if (has_p && c.depth < NCD_SUB_DEPTH && loop) {
      c.depth = 0;
      if (c.loops.repeats(n, c.o)) {
        c.status = kErrBit;
        return;
      }
    }
    ok = ok && !loop;
    const int start = ok ? find_program_line(d, p) : -1;
    if (start >= 0) {
      auto& e = c.stack[static_cast<size_t>(++c.depth)];
      e.prog = p;
      e.caller_o = c.o;
      e.caller_line = n;
      e.start_line = start;
      e.left = repeats;
      c.next_line = start;
      return;
    }
  } else if (field == NCD_ST_RETURN) {
    if (c.depth == 0) {
      c.status = kErrBit;
      return;
    }
    auto& e = c.stack[static_cast<size_t>(c.depth)];
    if (--e.left <= 0) {
      c.next_line = e.caller_line + 1;
      c.o = e.caller_o;
      --c.depth;
    } else {
      c.next_line = e.start_line;
    }
    return;
  }
  c.next_line = n + 1;
}

// ---- statistics ----------------------------------------------------------------------------

void tool_statistics(NCD_DATA& d, int t) {
  const NCD_RUN_STATE& rs = d.run.st;
  close_record(d, t, d.exec.tool, rs.tool_first_block, d.pos.block_count, rs.tool_line);
}

// ---- the whole-program run -----------------------------------------------------------------

namespace {

// How many lines from line n on (at most `most`) the count pass only steps over, each one
// block: lines with an error or a colour, and lines without other words that neither call,
// return nor end. They are taken in a stretch rather than a step each.
int plain_lines(const NCD_DATA& d, int n, int most) {
  const int end = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(n) + most, d.line_count));
  int k = n;
  while (k < end) {
    const NCD_LINE& ln = d.line(k);
    const bool skipped = (ln.status & (kErrBit | NCD_ST_COLOUR)) != 0;
    const bool plain = !(ln.status & NCD_ST_END_FIELD) && !(ln.flags & NCD_WF_OTHER);
    if (!skipped && !plain) break;
    ++k;
  }
  return k - n;
}

void build_summary(NCD_DATA& d) {
  NCD_RUN& r = d.run;
  const NCD_TOTALS& t = r.st.totals;
  const std::string cut = float_to_str(t.cut_len, 0), rapid = float_to_str(t.rapid_len, 0);
  const std::string minutes = std::to_string(float_to_int(t.time));
  r.summary = "総切削長:" + cut + "mm, 早送り:" + rapid + "mm, 総加工時間:" + minutes + "分 ";
  if (d.exec.feed_code) r.summary += "(=F100)";
  if (d.exec.inch_line >= 0) r.summary += " [G20 インチ指定: 数値を mm として表示]";
  if (d.exec.per_rev_line >= 0) r.summary += " [G95 毎回転送り: 時間は F を mm/min として計算]";
  if (r.err_count > 0) r.summary += " , ( NC-data err : " + std::to_string(r.err_count) + " )";
  if (r.incomplete) r.summary += " , ( 途中で中断しました )";
  r.sum_cut = cut + " mm";
  r.sum_rapid = rapid + " mm";
  r.sum_time = minutes + " 分";
}

}  // namespace

bool Run_all_NCD(NCD_DATA& d, int start_line) {
  NCD_RUN& r = d.run;
  if (d.comments.stale) Renew_NCD_file_comments(d);
  d.run_done = false;
  d.pos.start_line = start_line;
  Reset_NCD_run(d);
  d.pos.cur_line = d.pos.next_line = start_line;
  d.pos.block_count = 0;
  if (d.line_count <= 0 || start_line < 0 || start_line >= d.line_count) return false;

  // Count pass.
  const std::int64_t cap = d.cap.run_moves;
  // Long work that polls Escape: nothing else may change the program while it runs (the
  // guard, when taken, also forgets the presses made before).
  plat::BusyGuard busy;
  EscapePoll escape;
  NCD_COUNT_STATE cs;
  cs.next_line = start_line;
  std::int64_t count = 0;
  while (cs.status != kErrBit && cs.next_line < d.line_count && count < cap && !escape.stop()) {
    const int plain = plain_lines(d, cs.next_line,
                                  static_cast<int>(std::min<std::int64_t>(cap - count, 4096)));
    if (plain > 0) {
      cs.next_line += plain;
      count += plain;
      continue;
    }
    Count_NCD_blocks(d, cs);
    ++count;
  }
  const std::int64_t interval = count / NCD_SAMPLE_SPREAD;
  // The main pass executes about as many blocks as the count pass counted.
  const int snap = d.cap.snap_blocks;
  r.slots.reserve(static_cast<std::size_t>(
      std::min<std::int64_t>(count / snap + 1, NCD_snap_slots(d))));

  // Main pass. It notes the first block of every line it reaches.
  NCD_LINE_BLOCKS& noted = start_line == 0 ? r.from_top : r.from_line;
  noted.valid = false;
  noted.first.reset(d.line_count);
  Reset_NCD_run(d);
  d.pos.cur_line = d.pos.next_line = start_line;
  d.pos.block_count = 0;
  std::int32_t tool = d.exec.t_cur;
  // A snapshot is taken whenever the block count is a multiple of snap. snap_at is the least
  // multiple at or above the count, found again only when the count leaves the snap blocks
  // below it.
  int snap_at = 0;
  NCD_LOOP_WATCH loops;
  RUN_SAMPLES samples{r.samples, interval, interval};
  while (d.pos.next_line < d.line_count) {
    const int bc = d.pos.block_count;
    if (bc >= snap_at || bc <= snap_at - snap) {
      snap_at = (bc / snap + (bc % snap > 0)) * snap;
      if (bc == snap_at) Save_NCD_snapshot(d, bc / snap);
    }
    // Cycle sub-moves count against the capacity: nested repeats of a cycle are no escape.
    if (escape.stop() || bc + d.pos.sub_moves >= cap) {
      r.incomplete = true;
      r.stopped = escape.stopped();
      break;
    }
    // A stretch of plain lines, up to the next snapshot, the next look at Escape and the
    // capacity; else a plain line on its own.
    const std::int64_t room = std::min<std::int64_t>(
        {(bc == snap_at ? snap_at + snap : snap_at) - bc, cap - d.pos.sub_moves - bc,
         escape.quiet() + std::int64_t{1}});
    if (const int k = plain_stretch(d, static_cast<int>(bc + room), noted.first, samples)) {
      escape.skip(static_cast<std::uint32_t>(k - 1));
      continue;
    }
    if (plain_block(d)) {
      // One block, no error, tool change or end.
      noted.first.note(d.pos.cur_line, d.pos.block_count);
      samples.take(d.exec);
      continue;
    }
    const bool ended = exec_NCD_block(d, false);
    if (d.pos.block_count > bc) {
      const int cl = d.pos.cur_line;
      if (cl >= 0 && cl < d.line_count) noted.first.note(cl, d.pos.block_count);
    }
    if (ended) break;
    const NCD_EXEC& e = d.exec;
    const std::uint16_t st = e.status;
    if (st & kErrBit) {
      if (st == kErrBit) break;
      // From a looping call met before, the run would only go round again.
      if (st == NCD_ERR_SUB_LOOP && loops.repeats(d.pos.cur_line, e.o)) break;
      std::string msg;
      error_text(st, msg);
      add_error_line(d, d.pos.cur_line, st, msg);
    }
    if (const std::uint16_t ce = r.st.comp.block_error) {
      std::string msg;
      error_text(ce, msg);
      add_error_line(d, d.pos.cur_line, ce, msg);
    }
    if (!is_error(st) && (st & NCD_ST_TOOL_CHANGE)) {
      // exec_NCD_block has put the finished tool's values aside.
      const NCD_RUN_STATE& rs = r.st;
      close_record(d, tool, rs.closing, rs.closing_first_block, bc, rs.closing_line);
      tool = e.t_cur;
    }
    samples.take(d.exec);
  }
  tool_statistics(d, tool);
  add_totals(r.st.totals, d.exec.tool);
  add_errors_left_line(d);
  add_unit_warnings(d);
  d.pos.total_blocks = d.pos.block_count;
  d.pos.last_line = d.pos.cur_line;
  build_summary(d);
  const NCD_EXEC& e = d.exec;
  d.run_done = e.ext_set && (e.ext_min.x != e.ext_max.x || e.ext_min.y != e.ext_max.y ||
                             e.ext_min.z != e.ext_max.z);
  r.valid_serial = r.serial;
  // A run cut short (Escape, the capacity) did not see every line it would reach.
  noted.first.finish();
  noted.valid = true;
  noted.complete = !r.incomplete;
  noted.changes = d.change_count;
  noted.opt = d.exec_opt;
  noted.start = start_line;
  noted.serial = r.serial;
  noted.ran_off_end = d.pos.next_line >= d.line_count;
  return true;
}

// ---- seeks ---------------------------------------------------------------------------------

void Goto_NCD_step(NCD_DATA& d, int n, bool one_more) {
  if (d.line_count <= 0) return;
  if (n < 0) {
    if (Load_NCD_snapshot(d, n)) change_TH_zu(d);
    return;
  }
  if (n > d.pos.total_blocks) return;
  // The nearest slot at or before the block (an earlier one should a slot be missing).
  const int shown = d.run.th.T;  // the tool whose holder is selected for display
  int slot = n == 0 ? 0 : std::min((n - 1) / d.cap.snap_blocks, NCD_snap_slots(d) - 1);
  while (slot >= 0 && !Load_NCD_snapshot(d, slot)) --slot;
  if (slot < 0) return;
  const int loaded = d.run.th.T;
  NCD_EXEC& e = d.exec;
  // Until the tool has met its first point, show it there.
  const int si = d.run.st.stat_index;
  // The slot holds the compensated moves of the block it follows, so they stay, unless the
  // tool is moved to its first point and they no longer meet it.
  if (si >= 0 && si < static_cast<int>(d.run.stats.size()) && e.tool.first_flags < 7) {
    const VEC3 fp = d.run.stats[static_cast<size_t>(si)].first;
    e.prev = e.cur = e.seg_end = fp;
    d.run.st.comp.comp_applied = 0;
    d.run.st.comp.comp_move_count = 0;
  }
  e.cyc.counter = 0;
  if (n > 0) {
    while (d.pos.block_count < n - 1 && d.pos.block_count < d.pos.total_blocks)
      if (STEP_NCD(d, false)) break;
  }
  if (one_more) exec_NCD_block(d, false);
  // The display shows the holder of the tool in use at the block reached, also when the block
  // itself changes the tool or no tool change on the way selected it.
  if ((n > 0 || one_more) &&
      (d.exec.t_cur != d.run.th.T || (d.run.th.T == loaded && loaded != shown)))
    change_TH_zu(d);
}

namespace {

// Steps until line n is the current line; false when the run ended first. The start line
// stands on the first block when that block is its own.
bool step_to_line(NCD_DATA& d, int n) {
  if (d.pos.block_count == 0 && d.pos.cur_line == n) {
    STEP_NCD(d, false);
    if (d.pos.cur_line != n) Goto_NCD_step(d, 0, false);
    return true;
  }
  while (d.pos.cur_line != n) {
    if (STEP_NCD(d, false)) break;
  }
  if (d.pos.cur_line == n) return true;
  if (d.pos.next_line >= d.line_count) {
    d.pos.cur_line = d.pos.next_line = n;
    return true;
  }
  return false;
}

// Whether the noted blocks belong to the program and the options as they are now.
bool still_holds(const NCD_DATA& d, const NCD_LINE_BLOCKS& m) {
  const NCD_EXEC_OPTIONS& o = m.opt;
  const NCD_EXEC_OPTIONS& c = d.exec_opt;
  return m.valid && m.changes == d.change_count &&
         m.first.size() == d.line_count && o.comp_enabled == c.comp_enabled &&
         o.block_text == c.block_text && o.peck_return == c.peck_return;
}

// Whether the snapshots are those of the run that noted m.
bool is_current(const NCD_DATA& d, const NCD_LINE_BLOCKS& m) {
  const NCD_RUN& r = d.run;
  return m.serial == r.serial && r.valid_serial == r.serial && d.pos.start_line == m.start;
}

// Seeks to the first block of line n as the current run noted it, so that the next step
// runs the block after it; false when the run did not reach it. The start line is current
// before the first block: it stands there, at block 0, unless the first block is its own.
bool seek_noted_line(NCD_DATA& d, const NCD_LINE_BLOCKS& m, int n) {
  const int b = m.first.get(n);
  if (n == m.start && b != 1) {
    Goto_NCD_step(d, 0, false);
  } else {
    if (b < 0) return false;
    Goto_NCD_step(d, b, false);
    STEP_NCD(d, false);
  }
  return d.pos.cur_line == n;
}

// Whether line `end` ends a program and the lines after it up to `n` hold nothing to run.
bool only_empty_lines_after_end(const NCD_DATA& d, int end, int n) {
  if ((d.line(end).status & (NCD_ST_ERROR | NCD_ST_PROG_END)) != NCD_ST_PROG_END) return false;
  for (int i = end + 1; i <= n; ++i) {
    const NCD_LINE& rec = d.line(i);
    if (rec.status != 0 || rec.flags != 0 || rec.word != 0) return false;
  }
  return true;
}

}  // namespace

void Goto_NCD_line(NCD_DATA& d, int n) {
  if (d.line_count <= 0) return;
  n = std::clamp(n, 0, d.line_count - 1);
  NCD_HOST& h = d.host();
  NCD_RUN& r = d.run;
  // What the last runs noted of the program as it is now spares the runs: the run from line
  // 0 is made only when its snapshots are not the current ones, or when it was cut short
  // before the line, and a line it does not reach is met in the run from the line after the
  // program end before it.
  const NCD_LINE_BLOCKS& top = r.from_top;
  const bool top_holds = still_holds(d, top);
  const bool top_reached = top_holds && (n == 0 || top.first.get(n) >= 0);
  const bool top_whole = top_holds && top.complete;
  // A seek whose run Escape stopped ends at the start, without a further run.
  auto stopped = [&d, &r] {
    if (!r.stopped) return false;
    Goto_NCD_step(d, 0, false);
    return true;
  };
  if (!top_whole || top_reached || top.ran_off_end || n == 0) {
    if (!top_holds || !is_current(d, top) || !(top_whole || top_reached)) {
      Run_all_NCD(d, 0);
      h.set_TOOL_defs(d);
    }
    const bool noted = still_holds(d, top);
    if (noted && seek_noted_line(d, top, n)) return;
    if (stopped()) return;
    // Stepping meets a line that the run did not reach only when the run ran off the end.
    if (!noted || top.ran_off_end) {
      Goto_NCD_step(d, 0, false);
      if (step_to_line(d, n)) return;
    }
  }
  // The line lies after a program end: run again from the line after the nearest end.
  const int end = Find_prev_end_line(d, n);
  if (end < n && only_empty_lines_after_end(d, end, n)) {
    // Nothing runs from there (a closing "%", comments, blank lines): the line stands where
    // the program ended, in the run that ended it.
    Goto_NCD_line(d, end);
    if (d.pos.cur_line == end) {
      d.pos.cur_line = d.pos.next_line = n;
      return;
    }
    if (r.stopped) return;
  }
  const int from = end == n ? n : std::min(end + 1, d.line_count);
  const NCD_LINE_BLOCKS& after = r.from_line;
  if (!(still_holds(d, after) && after.start == from && is_current(d, after) &&
        (after.complete || after.first.get(n) >= 0))) {
    Run_all_NCD(d, from);
    h.set_TOOL_defs(d);
    h.fit_scale(d);
  }
  if (from > 0 && still_holds(d, after) && after.start == from && seek_noted_line(d, after, n))
    return;
  if (stopped()) return;
  Goto_NCD_step(d, 0, false);
  if (step_to_line(d, n)) return;
  char msg[200];
  std::snprintf(msg, sizeof msg,
                "SYSTEM ERR : num(%d,last ser=%d),cnt(%d)が見つかりませんでした。max_cnt=%d", n,
                d.pos.cur_line, d.pos.block_count, d.pos.total_blocks);
  h.show_system_err(msg);
}

bool Goto_NCD_noted_line(NCD_DATA& d, int n) {
  if (n < 0 || n >= d.line_count) return false;
  const NCD_LINE_BLOCKS& top = d.run.from_top;
  if (!still_holds(d, top) || !is_current(d, top)) return false;
  if (n != top.start && top.first.get(n) < 0) return false;
  return seek_noted_line(d, top, n);
}

// ---- save areas ----------------------------------------------------------------------------

namespace {

void save_area(NCD_DATA& d, int a) {
  d.run.areas[static_cast<size_t>(a)].th = d.run.th;
  Save_NCD_snapshot(d, -1 - a);
}

void load_area(NCD_DATA& d, int a) {
  if (!Load_NCD_snapshot(d, -1 - a)) return;
  change_TH_zu(d);
  d.run.th = d.run.areas[static_cast<size_t>(a)].th;
}

}  // namespace

void Save_NCD_pos_A(NCD_DATA& d) { save_area(d, 0); }
void Load_NCD_pos_A(NCD_DATA& d) { load_area(d, 0); }
void Save_NCD_pos_B(NCD_DATA& d) { save_area(d, 1); }
void Load_NCD_pos_B(NCD_DATA& d) { load_area(d, 1); }
void Save_NCD_pos_C(NCD_DATA& d) { save_area(d, 2); }
void Load_NCD_pos_C(NCD_DATA& d) { load_area(d, 2); }
