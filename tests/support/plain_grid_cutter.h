// A plain height-grid cutter: the yardstick of the cutting benchmarks, and the exact surface
// of a straight move that the cutting tests compare with. Every lattice point under the
// tool's swept footprint (within the tool's radius of the move's path in XY) is lowered to the
// tool's surface there; nothing else is kept (no marks, colours or flags), and there are no
// tiles, caches or threads. Tools: a ball end or a flat end of radius r, moved in a straight
// line from tip a to tip b. Header only, so the benchmarks can use it without the test
// library.
#pragma once
#include <algorithm>
#include <cmath>

#include "simulation/work_store.h"

namespace plain_grid {

struct Tool {
  bool ball = true;
  double r = 3;
};

// The lowest height of the tool's surface over the point at distance s along the path (from
// a, in XY) and v across it, for a path of horizontal length L climbing k per unit of travel,
// with the tip at az at the start; HUGE_VAL when the tool never covers the point.
inline double surface(const Tool& t, double s, double v, double L, double k, double az) {
  const double rho2 = t.r * t.r - v * v;
  if (rho2 < 0) return HUGE_VAL;
  const double rho = std::sqrt(rho2);
  if (!t.ball) {
    // The flat bottom is lowest where it first covers the point going up, or last going down.
    const double lo = std::max(0.0, s - rho), hi = std::min(L, s + rho);
    if (lo > hi) return HUGE_VAL;
    return az + k * (k >= 0 ? lo : hi);
  }
  // The ball's centre rides r above the tip; along the path the surface over the point is
  // lowest where the sphere's slope meets the path's: sigma = s - k rho / sqrt(1 + k^2).
  const double c = std::sqrt(1 + k * k);
  const double sigma = s - k * rho / c;
  if (sigma >= 0 && sigma <= L) return az + t.r + k * s - rho * c;
  const double e = sigma < 0 ? 0 : L;  // the sphere at the nearer end
  const double d = s - e;
  if (d * d > rho2) return HUGE_VAL;
  return az + t.r + k * e - std::sqrt(rho2 - d * d);
}

// Cuts the move from a to b (tool tips) into the grid of w.
inline void cut_line(TWORK_DATA& w, const Tool& t, const VEC3& a, const VEC3& b) {
  const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  const double L = std::sqrt(dx * dx + dy * dy);
  const double ux = L > 0 ? dx / L : 1, uy = L > 0 ? dy / L : 0;
  const double k = L > 0 ? (static_cast<double>(b.z) - a.z) / L : 0;
  const double r = t.r;
  const auto index = [](double v, double min, double step, int n) {
    return std::clamp(static_cast<int>(std::floor((v - min) / step)), 0, n);
  };
  const int y0 = index(std::min(a.y, b.y) - r, w.min.y, w.step_y, w.ny);
  const int y1 = index(std::max(a.y, b.y) + r + w.step_y, w.min.y, w.step_y, w.ny);
  const int x0 = index(std::min(a.x, b.x) - r, w.min.x, w.step_x, w.nx);
  const int x1 = index(std::max(a.x, b.x) + r + w.step_x, w.min.x, w.step_x, w.nx);
  const std::size_t row_len = static_cast<std::size_t>(w.nx) + 1;
  for (int iy = y0; iy <= y1; ++iy) {
    const double py = w.ys[static_cast<std::size_t>(iy)] - a.y;
    // The row's points within r of the path: between the two end circles and the band.
    double xl = HUGE_VAL, xr = -HUGE_VAL;
    for (int end = 0; end < 2; ++end) {
      const double cx = end ? dx : 0, cy = end ? dy : 0;
      const double h2 = r * r - (py - cy) * (py - cy);
      if (h2 >= 0) {
        const double h = std::sqrt(h2);
        xl = std::min(xl, cx - h), xr = std::max(xr, cx + h);
      }
    }
    if (L > 0 && std::fabs(uy) < 1 - 1e-12) {
      // |v| <= r with v = py ux - px uy, and 0 <= s <= L with s = px ux + py uy.
      double lo = -HUGE_VAL, hi = HUGE_VAL;
      if (std::fabs(uy) > 1e-12) {
        lo = std::min((py * ux - r) / uy, (py * ux + r) / uy);
        hi = std::max((py * ux - r) / uy, (py * ux + r) / uy);
      } else if (std::fabs(py) > r) {
        lo = HUGE_VAL;
      }
      lo = std::max(lo, std::min(-py * uy / ux, (L - py * uy) / ux));
      hi = std::min(hi, std::max(-py * uy / ux, (L - py * uy) / ux));
      if (lo <= hi) xl = std::min(xl, lo), xr = std::max(xr, hi);
    } else if (L > 0 && std::fabs(py) <= L && py * uy >= 0) {
      xl = std::min(xl, -r), xr = std::max(xr, r);
    }
    if (!(xl <= xr)) continue;
    const int c0 = std::max(x0, index(a.x + xl, w.min.x, w.step_x, w.nx));
    const int c1 = std::min(x1, index(a.x + xr + w.step_x, w.min.x, w.step_x, w.nx));
    TGRID_POINT* row = &w.grid[row_len * static_cast<std::size_t>(iy)];
    for (int ix = c0; ix <= c1; ++ix) {
      const double px = w.xs[static_cast<std::size_t>(ix)] - a.x;
      const double s = px * ux + py * uy, v = py * ux - px * uy;
      const double h = surface(t, s, v, L, k, a.z);
      if (h < row[ix].z) row[ix].z = static_cast<float>(h);
    }
  }
}

}  // namespace plain_grid
