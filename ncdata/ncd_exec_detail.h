// The pieces that the interpreter's own files share: the block step with its straight moves
// and subprograms (ncd_exec.cpp), the canned cycles (ncd_cycle.cpp) and the arcs
// (ncd_arc.cpp). Not for callers outside the interpreter. No Qt here.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ncdata/ncd_data.h"

namespace ncd_exec_detail {

inline constexpr double PI = ATS_PI;
inline constexpr double TWO_PI = 2 * PI;
inline constexpr float EPS = 1e-6f;

inline void set_error(NCD_EXEC& e, std::uint16_t code) {
  e.status = code;
  e.flags = 0;
}

inline void extend(NCD_EXEC& e, const VEC3& p) {
  if (!e.ext_set) {
    e.ext_min = e.ext_max = p;
    e.ext_set = true;
    return;
  }
  e.ext_min.x = std::min(e.ext_min.x, p.x);
  e.ext_min.y = std::min(e.ext_min.y, p.y);
  e.ext_min.z = std::min(e.ext_min.z, p.z);
  e.ext_max.x = std::max(e.ext_max.x, p.x);
  e.ext_max.y = std::max(e.ext_max.y, p.y);
  e.ext_max.z = std::max(e.ext_max.z, p.z);
}

// extend(e, a), then extend(e, b).
inline void extend(NCD_EXEC& e, const VEC3& a, const VEC3& b) {
#if defined(__SSE2__)
  if (e.ext_set) {
    // Lane by lane: _mm_min_ps(p, m) is p < m ? p : m, as std::min(m, p) is, and
    // _mm_max_ps(p, m) is p > m ? p : m, as std::max(m, p) is.
    const auto load = [](const VEC3& v) { return _mm_setr_ps(v.x, v.y, v.z, 0.0f); };
    const auto store = [](VEC3& v, __m128 r) {
      _mm_storel_pi(reinterpret_cast<__m64*>(&v.x), r);
      _mm_store_ss(&v.z, _mm_movehl_ps(r, r));
    };
    const __m128 pa = load(a), pb = load(b);
    store(e.ext_min, _mm_min_ps(pb, _mm_min_ps(pa, load(e.ext_min))));
    store(e.ext_max, _mm_max_ps(pb, _mm_max_ps(pa, load(e.ext_max))));
    return;
  }
#endif
  extend(e, a);
  extend(e, b);
}

inline void note_z(NCD_EXEC& e, double z) {
  e.tool.high_z = std::max(e.tool.high_z, static_cast<float>(z));
  e.prog_high_z = std::max(e.prog_high_z, static_cast<float>(z));
}

// Clears decoded words as bytes with a few 16-byte stores. The compiler makes a string
// store of a memset or of an assignment of NCD_LINE_WORDS{} this size, and the start-up of
// that costs more than the whole clearing does, once for every block.
inline void clear_words(NCD_LINE_WORDS& out) {
  static_assert(std::is_trivially_copyable_v<NCD_LINE_WORDS>, "cleared as bytes");
#if defined(__SSE2__)
  constexpr std::size_t n = sizeof(NCD_LINE_WORDS);
  static_assert(n >= 16 && n <= 128);
  auto* const p = reinterpret_cast<char*>(&out);
  const __m128i z = _mm_setzero_si128();
  [&]<std::size_t... i>(std::index_sequence<i...>) {
    (_mm_storeu_si128(reinterpret_cast<__m128i*>(p + i * 16), z), ...);
  }(std::make_index_sequence<n / 16>{});
  if constexpr (n % 16 != 0) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), z);
#else
  std::memset(static_cast<void*>(&out), 0, sizeof out);
#endif
}

// The words of a stored line from its record (get_NCD_line_words by line number): the
// three or seven coordinates, then the other words by the set bits of their value mask;
// false (all zeros) without words.
inline bool line_words(const NCD_DATA& d, const NCD_LINE& rec, NCD_LINE_WORDS& out) {
  clear_words(out);
  if (rec.word == 0) return false;
  const std::uint32_t* const head =
      d.word_pages[static_cast<std::size_t>(ncd_handle_page(rec.word))] + ncd_handle_offset(rec.word);
  const std::uint32_t* w = head + 2;
  const std::uint32_t* const end = w + static_cast<int>(head[1]);
  const int low = rec.flags & 7;
  if (low & 3) {
    const int n = (low & 2) ? 7 : 3;
    if (end - w >= n) {  // every entry the tokenizer writes
      std::memcpy(&out.x, w, 4);
      std::memcpy(&out.y, w + 1, 4);
      std::memcpy(&out.z, w + 2, 4);
      if (n == 7) {
        std::memcpy(&out.r, w + 3, 4);
        std::memcpy(&out.i, w + 4, 4);
        std::memcpy(&out.j, w + 5, 4);
        std::memcpy(&out.k, w + 6, 4);
      }
      w += n;
    } else {  // a short entry: what it holds, the rest 0
      float* const v[7] = {&out.x, &out.y, &out.z, &out.r, &out.i, &out.j, &out.k};
      for (int i = 0; w < end; ++i) std::memcpy(v[i], w++, 4);
    }
  }
  if ((low & 4) && w < end) {
    NCD_OTHER_WORDS& o = out.other;
    o.mask = static_cast<std::uint16_t>(*w++);
    for (std::uint32_t bits = o.mask & ((1u << NCD_MB_VALUES) - 1); bits && w < end; bits &= bits - 1)
      o.vals[static_cast<std::size_t>(__builtin_ctz(bits))] = *w++;
    const int mc = (o.mask >> NCD_MB_M_COUNT) & 3;
    for (int i = 0; i < mc && w < end; ++i) o.m[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(*w++);
    if ((o.mask & (1u << NCD_MB_MODE)) && w < end) o.mode = *w++;
  }
  return true;
}

// One value (N .. Q) of the other words of a stored line, as line_words would decode it:
// false when the line does not give it.
inline bool line_value(const NCD_DATA& d, const NCD_LINE& rec, int bit, std::int32_t& v) {
  if (rec.word == 0 || !(rec.flags & 4)) return false;
  const std::uint32_t* const head =
      d.word_pages[static_cast<std::size_t>(ncd_handle_page(rec.word))] + ncd_handle_offset(rec.word);
  const std::uint32_t* w = head + 2;
  const std::uint32_t* const end = w + static_cast<int>(head[1]);
  if (rec.flags & 3) w += (rec.flags & 2) ? 7 : 3;
  if (w >= end) return false;
  const std::uint32_t mask = static_cast<std::uint16_t>(*w++);
  if (!((mask >> bit) & 1u)) return false;
  w += __builtin_popcount(mask & ((1u << bit) - 1));
  v = w < end ? static_cast<std::int32_t>(*w) : 0;  // a short entry leaves it 0
  return true;
}

// A real value of the other words (F, A, B, C, Q).
inline float word_f(const NCD_LINE_WORDS& w, int bit) {
  float v;
  std::memcpy(&v, &w.other.vals[static_cast<std::size_t>(bit)], 4);
  return v;
}

inline double& axis(NCD_POINT& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
inline double axis(const NCD_POINT& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
inline float axis(const VEC3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// ---- the other words ---------------------------------------------------------------------

// An F word: the feed, or a one-digit feed code timed as F100, or a zero (the rapid feed).
inline void take_feed(NCD_EXEC& e, float f) {
  if (f > 0) {
    e.f = f;
    e.feed = f;
  } else {  // a one-digit feed code, or a zero
    e.f = std::fabs(f);
    e.feed = e.f == 0 ? e.rapid_feed : 100.0f;
    if (e.f != 0) e.feed_code = true;
  }
  e.max_f = std::max(e.max_f, e.f);
}

// The first line run in inches and in feed per revolution, once a line with other words has
// been taken (line: the current line).
inline void note_units(NCD_EXEC& e, std::int32_t line) {
  if ((e.mode & NCD_UNIT_MASK) == NCD_UNIT_G20 && e.inch_line < 0) e.inch_line = line;
  if ((e.mode & NCD_FEED_KIND_MASK) == NCD_FEED_G95 && e.per_rev_line < 0) e.per_rev_line = line;
}

// ---- the line merged into the modal state ------------------------------------------------

// The word flags after a line with flags lf: the compensation and length fields persist,
// the rest is the line's.
inline std::uint16_t merged_flags(std::uint16_t cur, std::uint16_t lf) {
  return static_cast<std::uint16_t>((cur & 0xF000) | (lf & 0x0FFF));
}

// The status word after a line with status ls: the modal bits of cur, replaced by the motion,
// G90/G91 and G98/G99 that the line gives, with the line's offset bit.
inline std::uint16_t merged_status(std::uint16_t cur, std::uint16_t ls) {
  std::uint16_t st = cur & 0x01FF;
  if (ls & NCD_ST_MOTION)
    st = static_cast<std::uint16_t>((st & ~NCD_ST_MOTION) | (ls & NCD_ST_MOTION));
  if (ls & NCD_ST_G90)
    st = static_cast<std::uint16_t>((st & ~NCD_ST_G91) | NCD_ST_G90);
  else if (ls & NCD_ST_G91)
    st = static_cast<std::uint16_t>((st & ~NCD_ST_G90) | NCD_ST_G91);
  if (ls & NCD_ST_G98)
    st = static_cast<std::uint16_t>((st & ~NCD_ST_G99) | NCD_ST_G98);
  else if (ls & NCD_ST_G99)
    st = static_cast<std::uint16_t>((st & ~NCD_ST_G98) | NCD_ST_G99);
  st |= ls & NCD_ST_OFFSET_SET;
  return st;
}

// ---- straight moves ----------------------------------------------------------------------

// The ends of a move in single precision.
struct MOVE_ENDS {
  VEC3 from, to;
};

// A feed (G01, G31, G33) or rapid (G00, G60) move by the line's axis words x, y, z (those
// the word flags lf give).
[[gnu::always_inline]] inline MOVE_ENDS straight_move(NCD_EXEC& e, float x, float y, float z,
                                                      std::uint16_t lf, bool rapid) {
  NCD_TOOL_RUN& t = e.tool;
  const bool abs = e.status & NCD_ST_G90;
  const bool gx = lf & NCD_WF_X, gy = lf & NCD_WF_Y, gz = lf & NCD_WF_Z;
  NCD_POINT to = e.cur;
  if (gx) to.x = abs ? x : to.x + x;
  if (gy) to.y = abs ? y : to.y + y;
  if (gz) to.z = abs ? z : to.z + z;
  double lx = to.x - e.cur.x, ly = to.y - e.cur.y, lz = to.z - e.cur.z;
  bool restart_rapid = false, zero_cut = false;
  int& ff = t.first_flags;
  if ((ff & 15) != 15) {
    if (abs) {
      auto take = [&](bool given, int bit, double v, float& first, double& l) {
        if (!given || (ff & bit)) return;
        first = static_cast<float>(v);
        ff |= bit;
        if (rapid) {
          l = 0;
          restart_rapid = true;
        }
      };
      take(gx, 4, to.x, t.first.x, lx);
      take(gy, 2, to.y, t.first.y, ly);
      take(gz, 1, to.z, t.first.z, lz);
      if (!rapid && !(ff & 8)) {
        zero_cut = true;
        if (gx || gy) {
          t.cut_start_z = static_cast<float>(std::min(e.cur.z, to.z));
          ff |= 8;
        }
      }
    } else if (!rapid) {
      if ((ff & 7) != 7) {
        t.first = VEC3{0, 0, 0};
        ff |= 7;
      }
      if (!(ff & 8) && (gx || gy)) {
        t.cut_start_z = static_cast<float>(to.z);
        ff |= 8;
      }
    } else if ((ff & 7) == 0) {
      t.first = VEC3{0, 0, 0};
      ff |= 7;
    }
  }
  const double len = std::sqrt(lx * lx + ly * ly + lz * lz);
  const MOVE_ENDS ends{e.cur, to};
  e.cur = to;
  if (rapid) {
    if (restart_rapid) t.rapid_len = 0;
    t.rapid_len += len;
    t.time += len / e.rapid_feed;
    ++t.rapid_count;
    const float z = ends.to.z;
    t.rapid_z_high = std::max(t.rapid_z_high, z);
    t.rapid_z_low = std::min(t.rapid_z_low, z);
    if (gx || gy) t.rapid_xy_z_low = std::min(t.rapid_xy_z_low, z);
  } else {
    t.time += len / e.feed;
    t.cut_len = zero_cut ? 0 : t.cut_len + len;
    extend(e, ends.from, ends.to);
  }
  note_z(e, to.z);
  return ends;
}

// Step 11: the compensation history.
// Every block comes through here. The entries are shifted one at a time: assigning whole
// arrays built each of them on the stack first.
// start and end: the block's start and end (e.prev and e.cur) in single precision.
[[gnu::always_inline]] inline void push_comp_history(NCD_EXEC& e, std::uint16_t line_flags,
                                                     bool moved, std::int32_t block,
                                                     const VEC3& start, const VEC3& end) {
  NCD_COMP_HISTORY& h = e.comp;
  const int g = e.status & NCD_ST_MOTION;
  const std::uint16_t field = e.flags & NCD_WF_COMP_FIELD;
  const bool arc = ncd_is_arc(g);
  const bool qualifies = moved && ((arc && (line_flags & NCD_WF_ARC)) ||
                                   (line_flags & (NCD_WF_X | NCD_WF_Y)) ||
                                   (line_flags & NCD_WF_COMP_FIELD));
  if (!qualifies && field != NCD_WF_COMP_FIELD) return;
  h.code[0] = h.code[1];
  h.code[1] = h.code[2];
  if (!qualifies) {
    h.code[2] = 40;
    return;
  }
  h.code[2] = field == NCD_WF_G41 ? 41 : (field == NCD_WF_G42 ? 42 : 40);
  h.type[0] = h.type[1];
  h.type[1] = g == 0 ? 0 : (arc ? g : 1);
  h.prev_start = h.cur_start;
  h.prev_end = h.cur_end;
  h.prev_centre = h.cur_centre;
  h.cur_start = start;
  h.cur_end = end;
  h.cur_centre = arc ? ncd_arc_centre(e) : VEC3{};
  h.xy_block[0] = h.xy_block[1];
  h.xy_block[1] = block;
  h.moved_xy = true;
}

// ---- plain straight lines --------------------------------------------------------------------
// Most lines of a program give axis words and nothing else ("X3.803Y1.737Z-0.092"), or an F
// word besides, and move in the straight motion in force. They take a direct path with the
// general step's results: no other words to decode, no fields, codes, cycles, calls or ends
// to look at.

// Whether plain straight lines take the direct path. The tests turn it off to hold every
// block of a program against the general step.
inline bool direct_plain_lines = true;

// The axis words (X, Y, Z) of line rec when it is a plain straight line run from the modal
// status `status`, else null: its status gives a motion and G90/G91, G98/G99 at most, its
// flags give axis words and codes only, the motion it runs in is a feed or a rapid, and its
// entry holds the three coordinates (all that the general step reads of such a line). With
// `feed_word`, a line whose other words are an F word alone is one too: its entry then holds
// the presence mask and the F value after the coordinates.
inline const std::uint32_t* plain_straight_words(const NCD_DATA& d, std::uint16_t status,
                                                 const NCD_LINE& rec, bool feed_word = false) {
  constexpr std::uint16_t status_bits =
      NCD_ST_MOTION | NCD_ST_G90 | NCD_ST_G91 | NCD_ST_G98 | NCD_ST_G99;
  const std::uint16_t flag_bits = NCD_WF_AXIS | NCD_WF_CODE | NCD_WF_X | NCD_WF_Y | NCD_WF_Z |
                                  (feed_word ? NCD_WF_OTHER : 0);
  if ((rec.status & ~status_bits) || (rec.flags & ~flag_bits) || !(rec.flags & NCD_WF_AXIS) ||
      rec.word == 0)
    return nullptr;
  const int line_g = rec.status & NCD_ST_MOTION;
  const int g = line_g ? line_g : status & NCD_ST_MOTION;
  if (!ncd_is_feed(g) && !ncd_is_rapid(g)) return nullptr;
  const std::uint32_t* const head =
      d.word_pages[static_cast<std::size_t>(ncd_handle_page(rec.word))] + ncd_handle_offset(rec.word);
  if (!(rec.flags & NCD_WF_OTHER)) return head[1] >= 3 ? head + 2 : nullptr;
  return head[1] >= 5 && static_cast<std::uint16_t>(head[5]) == (1u << NCD_MB_F) ? head + 2
                                                                                 : nullptr;
}

// The next block when its line is a plain straight line, run as the general step runs it
// (exec_NCD_word), with the ends of its move; false, with nothing changed, when it is not one, or when the step has
// more to do: an error to come back from, a cycle under way, the end of the run.
[[gnu::always_inline]] inline bool plain_straight_block(NCD_DATA& d, MOVE_ENDS& ends) {
  NCD_EXEC& e = d.exec;
  NCD_POS& pos = d.pos;
  const int n = pos.next_line;
  if (!direct_plain_lines || (e.status & NCD_ST_ERROR) || e.cyc.active ||
      pos.block_count >= pos.total_blocks ||
      static_cast<unsigned>(n) >= static_cast<unsigned>(d.line_count))
    return false;
  const NCD_LINE& rec = d.line(n);
  const std::uint16_t ls = rec.status, lf = rec.flags;
  // An F word comes with a status text when those are built.
  const std::uint32_t* const words = plain_straight_words(d, e.status, rec, !d.exec_opt.block_text);
  if (!words) return false;
  float x, y, z;
  std::memcpy(&x, words, 4);
  std::memcpy(&y, words + 1, 4);
  std::memcpy(&z, words + 2, 4);
  pos.cur_line = n;
  e.prev = e.cur;
  e.comp.moved_xy = false;
  const std::uint16_t st = ls ? merged_status(e.status, ls) : e.status & 0x01FF;
  const std::uint16_t fl = merged_flags(e.flags, lf);
  e.status = e.saved_status = st;
  e.flags = e.saved_flags = fl;
  if (lf & NCD_WF_OTHER) {
    float f;
    std::memcpy(&f, words + 4, 4);
    e.mask = static_cast<std::uint16_t>(words[3]);
    take_feed(e, f);
    note_units(e, n);
  } else {
    e.mask = 0;
  }
  e.cyc.counter = 0;
  ends = straight_move(e, x, y, z, lf, ncd_is_rapid(st & NCD_ST_MOTION));
  push_comp_history(e, lf, true, pos.block_count, ends.from, ends.to);
  ++pos.next_line;
  ++pos.block_count;
  e.seg_end = e.cur;
  return true;
}

// ---- canned cycles (ncd_cycle.cpp) ---------------------------------------------------------
// The cycle of the block: all its sub-moves, or one in sub-step mode. 0 done, 1 more to
// come, or an error code.
int run_cycle(NCD_DATA& d, bool sub_step);
// Ends the block's cycle; true when it went on into an error.
bool cycle_result(NCD_DATA& d, int r);
// A cycle block with axis words: its words and levels taken, its sub-moves to come.
void start_cycle(NCD_DATA& d, const NCD_LINE& rec, const NCD_LINE_WORDS& w);
// A cycle code without axis words drills nothing, but its words hold for the next holes.
void keep_cycle_levels(NCD_EXEC& e, const NCD_LINE& rec, const NCD_LINE_WORDS& w);

}  // namespace ncd_exec_detail
