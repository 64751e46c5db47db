/*
 * Searches the lines of an NC program for text that matches an include pattern and avoids an
 * exclude pattern. find_NCD_line steps from a line in one direction and returns the first hit.
 * find_all_NCD_lines collects every hit into FIND_HITS, which packs the texts into one string with
 * end offsets. find_in_NCD maps the find dialog's answer to a mode, upper-cases both patterns,
 * takes the busy flag, then either moves the program to the line found or gives the list to the
 * host. Both searches poll Escape every kEscapeEvery lines.
 */
#include "mainwin/core/find_ncd.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "common/ats_func.h"
#include "ncdata/ncd_data.h"
#include "ncdata/ncd_run.h"
#include "platform/core/input.h"
#include "platform/core/msgbox.h"

namespace {
constexpr int kEscapeEvery = 65536;
}

// The default host answers Cancel and ignores results, so dialog mode with it always returns -1.
int FIND_HOST::open_find_dialog(FIND_SETTINGS&) { return FIND_DLG_CANCEL; }
void FIND_HOST::line_found(int) {}
void FIND_HOST::list_hits(const std::string&, FIND_HITS&&) {}

void FIND_HITS::reserve(std::size_t hits, std::size_t text_bytes) {
  lines_.reserve(hits);
  ends_.reserve(hits);
  texts_.reserve(text_bytes);
}

// ends_ holds cumulative end offsets: adding "AB" and then "CDE" gives texts_ "ABCDE" and ends_
// {2,5}, so text(1) spans 2 to 5.
void FIND_HITS::add(int line, std::string_view text) {
  lines_.push_back(line);
  texts_.append(text);
  ends_.push_back(texts_.size());
}

// The view points into texts_, so a later add or reserve can invalidate it.
std::string_view FIND_HITS::text(std::size_t i) const {
  const std::size_t from = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(texts_).substr(from, ends_[i] - from);
}

namespace {
int decimal_digits(int v) {
  int n = 1;
  for (; v >= 10; v /= 10) ++n;
  return n;
}
}  // namespace

std::size_t FIND_HITS::row_size(std::size_t i) const {
  // The number is padded to at least 7 columns, and 3 more bytes are added for " : ". For line
  // index 41 the number is "42", so the size is 7, plus 3, plus the text length.
  const int digits = decimal_digits(lines_[i] + 1);
  return static_cast<std::size_t>(std::max(digits, 7)) + 3 + text(i).size();
}

std::string FIND_HITS::row(std::size_t i) const {
  char num[16];
  const auto r = std::to_chars(num, num + sizeof num, lines_[i] + 1);
  const std::size_t digits = static_cast<std::size_t>(r.ptr - num);
  std::string out;
  out.reserve(row_size(i));
  // Only numbers shorter than 7 digits are padded, which matches row_size.
  if (digits < 7) out.append(7 - digits, ' ');
  out.append(num, digits).append(" : ").append(text(i));
  return out;
}

// One shared static instance serves as the default argument.
FIND_HOST& null_find_host() {
  static FIND_HOST host;
  return host;
}

bool find_line_matches(std::string_view line, const FIND_SETTINGS& s) {
  return mask_include_exclude(line, s.search_text, s.not_text);
}

int find_NCD_line(const NCD_DATA& d, int from, bool forward, const FIND_SETTINGS& s,
                  bool* aborted) {
  if (aborted) *aborted = false;
  plat::clear_latches();
  const int step = forward ? 1 : -1;
  int polled = 0;
  // The start line itself is never tested, and there is no wrap: from 0 backward gives n = -1, so
  // the loop never runs and the result is -1.
  for (int n = from + step; n >= 0 && n < d.line_count; n += step) {
    if (++polled == kEscapeEvery) {
      polled = 0;
      if (plat::escape_pressed()) {
        if (aborted) *aborted = true;
        return -1;
      }
    }
    if (find_line_matches(get_NCD_line_view(d, n), s)) return n;
  }
  return -1;
}

FIND_HITS find_all_NCD_lines(const NCD_DATA& d, const FIND_SETTINGS& s, bool* aborted) {
  if (aborted) *aborted = false;
  plat::clear_latches();
  // The hits first, so their texts are copied once into a block of the right size.
  std::vector<int> hits;
  std::size_t bytes = 0;
  int polled = 0;
  for (int n = 0; n < d.line_count; ++n) {
    if (++polled == kEscapeEvery) {
      polled = 0;
      if (plat::escape_pressed()) {
        if (aborted) *aborted = true;
        // The hits found so far are kept and returned with *aborted set.
        break;
      }
    }
    const std::string_view line = get_NCD_line_view(d, n);
    if (find_line_matches(line, s)) {
      hits.push_back(n);
      bytes += line.size();
    }
  }
  FIND_HITS out;
  out.reserve(hits.size(), bytes);
  // A second pass copies each hit's text into the block sized by the first pass.
  for (const int n : hits) out.add(n, get_NCD_line_view(d, n));
  return out;
}

int find_in_NCD(NCD_DATA& d, FIND_SETTINGS& s, int mode, FIND_HOST& host) {
  // With no lines the dialog is not even shown.
  if (d.line_count <= 0) return -1;
  if (mode == FIND_DIALOG) {
    const int r = host.open_find_dialog(s);
    // Applied whatever the dialog answered, Cancel included, so the stored patterns stay
    // upper-cased.
    s.search_text = upper_sjis(s.search_text);
    s.not_text = upper_sjis(s.not_text);
    switch (r) {
      case FIND_DLG_OK: mode = FIND_FORWARD; break;
      case FIND_DLG_IGNORE: mode = FIND_BACKWARD; break;
      case FIND_DLG_ALL: mode = FIND_LIST_ALL; break;
      default: return -1;
    }
  }
  // Any mode other than 2, 3 or 4 shows an error box.
  if (mode != FIND_BACKWARD && mode != FIND_FORWARD && mode != FIND_LIST_ALL) {
    char msg[96];
    std::snprintf(msg, sizeof msg, "find_in_NCD で無効な mode(= %d ) 指定がありました", mode);
    plat::message_box(msg, "", plat::MB_OK | plat::MB_ICONSTOP | plat::MB_SYSTEMMODAL);
    return -1;
  }
  if (s.search_text.empty() && s.not_text.empty()) return -1;
  // A search through a long program is long work: nothing else runs while it polls Escape.
  plat::BusyGuard busy;
  // When other long work holds the busy flag, the search returns -1 without a box.
  if (!busy.acquired()) return -1;
  bool aborted = false;
  if (mode == FIND_LIST_ALL) {
    FIND_HITS hits = find_all_NCD_lines(d, s, &aborted);
    const char* caption = aborted       ? "中断しました"
                          : hits.empty() ? "該当する文字列はありませんでした"
                                         : "検索結果";
    host.list_hits(caption, std::move(hits));
    // List mode returns -1 even with hits; its result reaches only the host.
    return -1;
  }
  // For example, cur_line 500 in a 100-line program becomes 99.
  const int cur = std::clamp(d.pos.cur_line, 0, d.line_count - 1);
  const int n = find_NCD_line(d, cur, mode == FIND_FORWARD, s, &aborted);
  if (n < 0) {
    plat::message_box(aborted ? "中断しました" : "指定した文字列は見つかりませんでした", "",
                      plat::MB_OK | plat::MB_ICONSTOP | plat::MB_SYSTEMMODAL);
    return -1;
  }
  Goto_NCD_line(d, n);
  host.line_found(n);
  return n;
}
