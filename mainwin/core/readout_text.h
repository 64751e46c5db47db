// The read-out beside the tool's marker in the 3D view: the block's coordinates in three
// lines. No Qt here.
#pragma once
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

struct NCD_DATA;

// A coordinate as the read-out shows it: three decimals, never "-0.000".
inline std::string num3(double v) {
  if (!std::isfinite(v)) v = 0;
  double r = std::round(v * 1000.0) / 1000.0;
  if (r == 0) r = 0;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.3f", r);
  return buf;
}

// X, Y and Z right-aligned after their letters (Z raised by `z_offset`, the height the path
// is shown raised by), the arc's centre and radius beside them, a pending canned-cycle
// sub-step after Z with its dwell, peck or shift amount or the depth left, and an error in
// place of line two.
std::array<std::string, 3> readout_lines(const NCD_DATA& d, double z_offset);
