/*
 * Builds the three read-out lines. X, Y and Z are padded so their numbers right-align to the
 * widest. An arc adds centre and radius columns aligned the same way, an active canned cycle
 * appends its step text to line three, and an error replaces line two.
 */
#include "mainwin/core/readout_text.h"

#include <algorithm>

#include "ncdata/ncd_data.h"
#include "ncdata/ncd_exec.h"

namespace {

// The amount that goes with a pending sub-step: the dwell in seconds, the peck or the shift
// in millimetres, or else the depth left to the bottom.
std::string sub_step_amount(const NCD_EXEC& e) {
  const NCD_CYCLE& c = e.cyc;
  const int g = e.status & NCD_ST_MOTION;
  const bool pecking = g == NCD_MG_G73 || g == NCD_MG_G83;
  char b[64];
  // The amount is |p| scaled by 0.001, so p of -1500 gives " (1.500sec)". A negative q shows as
  // 0.000.
  if (c.kind == 3) {
    std::snprintf(b, sizeof b, " (%ssec)", num3(std::abs(c.p) * 0.001).c_str());
  } else if (c.kind == 5 || c.kind == 7 || (pecking && (c.kind == 0 || c.kind == 2))) {
    std::snprintf(b, sizeof b, " (%smm)", num3(std::max(c.q, 0.0f)).c_str());
  } else {
    std::snprintf(b, sizeof b, " (%s)", num3(std::abs(e.cur.z - c.bottom_z)).c_str());
  }
  return b;
}

}  // namespace

std::array<std::string, 3> readout_lines(const NCD_DATA& d, double z_offset) {
  const NCD_EXEC& e = d.exec;
  const int g = e.status & NCD_ST_MOTION;
  double z = e.cur.z;
  // In a cycle mode with no cycle step active, the cycle's own Z is shown instead of the current
  // Z.
  if (ncd_is_cycle(g) && !e.cyc.active) z = e.cyc.z;
  const std::string n[3] = {num3(e.cur.x), num3(e.cur.y), num3(z + z_offset)};
  std::size_t w = 0;
  for (const std::string& s : n) w = std::max(w, s.size());
  const char* letters[3] = {"X", "Y", "Z"};
  std::array<std::string, 3> lines;
  // Each number gets one blank more than its shortfall from the widest. For example, "1.000"
  // beside "-120.250" gets four blanks.
  for (int i = 0; i < 3; ++i) lines[i] = letters[i] + std::string(w - n[i].size() + 1, ' ') + n[i];
  if (ncd_is_arc(g)) {
    const VEC3 c = ncd_arc_centre(e);
    const std::uint32_t pl = e.mode & NCD_PLANE_MASK;
    std::string a1 = " cx", a2 = " cy";
    double c1 = c.x, c2 = c.y;
    // The plane picks the column pair: ZX shows cz then cx, YZ shows cy then cz, and any other
    // plane shows cx then cy, all as absolute values.
    if (pl == NCD_PLANE_ZX) a1 = " cz", c1 = c.z, a2 = " cx", c2 = c.x;
    if (pl == NCD_PLANE_YZ) a1 = " cy", c1 = c.y, a2 = " cz", c2 = c.z;
    const std::string m[3] = {num3(std::fabs(c1)), num3(std::fabs(c2)), num3(std::fabs(e.arc_r))};
    std::size_t w2 = 0;
    for (const std::string& s : m) w2 = std::max(w2, s.size());
    const std::string heads[3] = {a1, a2, "  r"};
    for (int i = 0; i < 3; ++i) lines[i] += heads[i] + std::string(w2 - m[i].size() + 1, ' ') + m[i];
  }
  if (e.cyc.active) {
    std::string t;
    get_cycle_step_text(d, t);
    lines[2] += " " + t + sub_step_amount(e);
  }
  // The bare error flag alone shows no message; line two is replaced only when other status bits
  // come with it.
  if ((e.status & NCD_ST_ERROR) && e.status != NCD_ST_ERROR) {
    std::string t;
    get_NCD_err_msg(e.status, t);
    lines[1] = "ERR : " + t;
  }
  return lines;
}
