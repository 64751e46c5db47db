/*
 * Keeps the store of works in Tmat and every operation on them: allocation, freeing, moving,
 * resetting, grouping and the memory estimate. Each allocation goes through build_work, which
 * settles the corners with settle_extent, checks memory, then fills the grid with the uncut point
 * and builds the coordinate arrays, the per-tile maximum heights and the display indices. All of
 * this goes into a temporary record that is moved into its slot only on success. Heights change in
 * the grid and the optional backup grid, and each such change stamps tile_rev with a fresh value
 * of the process-wide revision counter. Most public operations first pass Check_WORK_num, which
 * refuses a free or out-of-range slot with a message box.
 */
#include "simulation/work_store.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <stdexcept>

#include "platform/core/cp932.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"
#include "simulation/sim_text.h"

namespace {

// The counter is atomic, so increments give distinct values from any thread; the first value
// handed out is 1.
std::atomic<std::uint64_t> g_work_revision{0};


bool valid_slot(int work) { return work >= 0 && work < WORK_MAX; }

// The Z extent an allocation accepts: finite, and max above min by more than 1e-6.
bool thick_in_z(float lo, float hi) {
  // The test is done in double so the 1e-6 margin survives: lo = hi = 1.0 is refused, lo = 0 and
  // hi = 1e-5 pass.
  return std::isfinite(lo) && std::isfinite(hi) && static_cast<double>(lo) + 1e-6 < hi;
}

// The corner checks, degenerate extents and division checks of one axis. `reached_store`
// tells whether the corners were settled before a division check failed.
bool settle_axis(char axis, float& lo, float& hi, std::string& err) {
  // X and Y accept equal corners, and even a minimum above the maximum by up to 1e-6;
  // collapse_axis then handles a flat axis. Z must always have some thickness.
  const double a = lo, b = hi;
  const bool finite = std::isfinite(a) && std::isfinite(b) && std::isfinite(b - a);
  if (axis == 'Z') {
    if (!finite || !thick_in_z(lo, hi)) {
      err = " ERR : minZ(" + sim_fixed3(a) + "),maxZ(" + sim_fixed3(b) +
            ") : Z 方向の指定が不正です。";
      return false;
    }
    return true;
  }
  if (!finite || !(a - 1e-6 <= b)) {
    err = std::string(" ERR : min") + axis + "(" + sim_fixed3(a) + "),max" + axis + "(" +
          sim_fixed3(b) + ") : " + axis + " 方向の指定が不正です。";
    return false;
  }
  return true;
}

void collapse_axis(int& n, float& lo, float& hi) {
  // The midpoint is taken in double, so the sum of two large floats cannot overflow.
  const float mid = static_cast<float>((static_cast<double>(lo) + hi) * 0.5);
  if (n == 0) {
    lo = hi = mid;
    return;
  }
  // A flat axis with divisions is widened to n units around its middle: lo = hi = 10 with n = 4
  // becomes 8..12.
  if (std::fabs(static_cast<double>(hi) - lo) < 2e-6) {
    lo = static_cast<float>(mid - n / 2.0);
    hi = static_cast<float>(mid + n / 2.0);
  }
  // Far from zero, adding n/2 can be lost to float rounding; the axis then stays flat with no
  // divisions, a single column of points.
  if (std::fabs(static_cast<double>(hi) - lo) < 2e-6) {
    lo = hi;
    n = 0;
  }
}

// Too many divisions is tested before too few, and X before Y, which decides the message when both
// axes are wrong.
bool check_divisions(int nx, int ny, std::string& err) {
  if (nx > WORK_DIV_MAX) {
    err = " X 分割数(" + std::to_string(nx) + "/max=" + std::to_string(WORK_DIV_MAX) +
          ")が大きすぎます。";
    return false;
  }
  if (ny > WORK_DIV_MAX) {
    err = " Y 分割数(" + std::to_string(ny) + "/max=" + std::to_string(WORK_DIV_MAX) +
          ")が大きすぎます。";
    return false;
  }
  if (nx < 0) {
    err = " X 分割数(" + std::to_string(nx) + "/min=0)が少なすぎます。";
    return false;
  }
  if (ny < 0) {
    err = " Y 分割数(" + std::to_string(ny) + "/min=0)が少なすぎます。";
    return false;
  }
  return true;
}

// Steps 2 to 5 of the allocation: settles the corners into `w` (min, max, size, top and
// bottom Z are written once the corner checks pass) and checks the divisions.
bool settle_extent(TWORK_DATA& w, int& nx, int& ny, VEC3 lo, VEC3 hi, std::string& err,
                   bool& corners_written) {
  // corners_written tells the caller whether `w` received corners, because GET_WORK_MEM copies
  // them into the free slot even when a later check fails.
  corners_written = false;
  if (!settle_axis('X', lo.x, hi.x, err) || !settle_axis('Y', lo.y, hi.y, err) ||
      !settle_axis('Z', lo.z, hi.z, err))
    return false;
  // nx and ny are references, so check_work_extent's caller sees the divisions as settled here.
  collapse_axis(nx, lo.x, hi.x);
  collapse_axis(ny, lo.y, hi.y);
  w.min = lo;
  w.max = hi;
  w.top_z = hi.z;
  w.bottom_z = lo.z;
  w.size = VEC3{hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
  corners_written = true;
  // Two finite corners such as -3e38 and 3e38 give a difference that is infinite as a float.
  if (!std::isfinite(w.size.x) || !std::isfinite(w.size.y) || !std::isfinite(w.size.z)) {
    // Finite corners so far apart that their distance overflows a float.
    const char axis = !std::isfinite(w.size.x) ? 'X' : !std::isfinite(w.size.y) ? 'Y' : 'Z';
    const double a = axis == 'X' ? lo.x : axis == 'Y' ? lo.y : lo.z;
    const double b = axis == 'X' ? hi.x : axis == 'Y' ? hi.y : hi.z;
    err = std::string(" ERR : min") + axis + "(" + sim_fixed3(a) + "),max" + axis + "(" +
          sim_fixed3(b) + ") : " + axis + " 方向の指定が不正です。";
    return false;
  }
  return check_divisions(nx, ny, err);
}

// Fills n+1 values, lo + i * size / n; with no divisions a single value lo. The vector must
// already hold n+1 entries.
void fill_coordinates(std::vector<float>& c, int n, float lo, float size) {
  if (n == 0) {
    c[0] = lo;
    return;
  }
  const float step = size / static_cast<float>(n);
  for (int i = 0; i <= n; ++i) c[i] = lo + static_cast<float>(i) * step;
}

// Above WORK_DISP_STEP_MAX the index keeps, for each display step, the smallest grid index that
// maps to it. Were the limit 4 and n = 6, the indices 6..0 map to steps 4,3,2,2,1,0,0, giving
// {0,2,3,5,6}. The first entry is always 0 and the last is n.
void fill_display_index(int n, std::int32_t& steps, std::int32_t* index) {
  if (n <= WORK_DISP_STEP_MAX) {
    steps = n;
    for (int k = 0; k <= n; ++k) index[k] = k;
    return;
  }
  steps = WORK_DISP_STEP_MAX;
  for (int i = n; i >= 0; --i)
    index[static_cast<std::int64_t>(WORK_DISP_STEP_MAX) * i / n] = i;
}

// Builds a complete work in `w` (a fresh record): the whole allocation of GET_WORK_MEM with
// its grid filled with the uncut state, and a backup grid when `with_backup`.
bool build_work(TWORK_DATA& w, int nx, int ny, const VEC3& lo, const VEC3& hi,
                const std::uint8_t color[4], bool with_backup, std::string& err,
                bool& corners_written) {
  // The order is corners and divisions, then the memory estimate, then the allocation, so a
  // refused extent allocates nothing.
  if (!settle_extent(w, nx, ny, lo, hi, err, corners_written)) return false;
  if (!check_work_memory(work_memory_bytes(nx, ny, with_backup), err)) return false;
  w.nx = nx;
  w.ny = ny;
  // With no divisions the step is 1, which avoids a division by zero.
  w.step_x = nx == 0 ? 1.0f : w.size.x / static_cast<float>(nx);
  w.step_y = ny == 0 ? 1.0f : w.size.y / static_cast<float>(ny);
  const std::size_t n = w.point_count();
  // Stored in 32 bits; READ_ONE_WORK compares it with the grid size of the file's record.
  w.grid_bytes = static_cast<std::uint32_t>(n * sizeof(TGRID_POINT));
  TGRID_POINT uncut;
  uncut.z = w.top_z;
  uncut.mark = GRID_MARK_UNCUT;
  std::copy(color, color + 4, uncut.col);
  try {
    // Filled at once, so that a shortage shows here and not in the middle of a cut.
    w.grid.assign(n, uncut);
    if (with_backup) w.backup.assign(n, uncut);
    w.xs.assign(static_cast<std::size_t>(nx) + 1, 0.0f);
    w.ys.assign(static_cast<std::size_t>(ny) + 1, 0.0f);
    // This tile count equals the tile term of work_memory_bytes, which rounds up nx + 1 points.
    w.tiles_x = (nx + WORK_TILE) >> WORK_TILE_SHIFT;
    w.tiles_y = (ny + WORK_TILE) >> WORK_TILE_SHIFT;
    // Every point starts at top_z, so top_z is the exact maximum of each tile.
    w.tile_max.assign(static_cast<std::size_t>(w.tiles_x) * w.tiles_y, w.top_z);
    w.tile_epoch.assign(w.tile_max.size(), 0);
    w.tile_rev.assign(w.tile_max.size(), next_WORK_revision());
  } catch (const std::bad_alloc&) {
    err = "ワーク用のメモリが確保できませんでした";
    return false;
  } catch (const std::length_error&) {
    err = "ワーク用のメモリが確保できませんでした";
    return false;
  }
  std::copy(color, color + 4, w.color);
  // The record is marked in use only after every allocation succeeded.
  w.in_use = 1;
  fill_coordinates(w.xs, nx, w.min.x, w.size.x);
  fill_coordinates(w.ys, ny, w.min.y, w.size.y);
  w.jig = 0;
  w.cutting = 1;
  w.visible = 1;
  w.see_through = 0;
  w.sel_value = 0;
  w.sel_mark = 0;
  w.memo.fill(0);
  w.group = 0;
  fill_display_index(nx, w.disp_steps_x, w.disp_index_x);
  fill_display_index(ny, w.disp_steps_y, w.disp_index_y);
  return true;
}

// Swapping with an empty vector frees the capacity, where clear() would keep it.
void release_blocks(TWORK_DATA& w) {
  TGRID_VECTOR().swap(w.grid);
  TGRID_VECTOR().swap(w.backup);
  std::vector<float>().swap(w.xs);
  std::vector<float>().swap(w.ys);
  std::vector<float>().swap(w.tile_max);
  std::vector<std::uint32_t>().swap(w.tile_epoch);
  std::vector<std::uint64_t>().swap(w.tile_rev);
  w.tiles_x = w.tiles_y = 0;
}

// The reset state of a point, used for a plain reset and wherever a jig has no usable backup.
TGRID_POINT uncut_point(const TWORK_DATA& w) {
  TGRID_POINT p;
  p.z = w.top_z;
  p.mark = GRID_MARK_UNCUT;
  std::copy(w.color, w.color + 4, p.col);
  return p;
}

// Takes a backup grid for a work that has none; false when memory is short.
bool ensure_backup(TWORK_DATA& w, std::string& err) {
  // A backup of the right size is kept as it is; BACKUP_WORK_ARRAY copies the grid into it
  // afterwards.
  if (w.backup.size() == w.grid.size()) return true;
  if (!check_work_memory(w.grid.size() * sizeof(TGRID_POINT), err)) return false;
  // The text is set before the allocation, so the bad_alloc path returns with it.
  err = "ワーク用のメモリが確保できませんでした";
  try {
    w.backup.assign(w.grid.size(), uncut_point(w));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

// ---- helpers -------------------------------------------------------------------------------

std::string work_memo_text(const TWORK_DATA& w) {
  // The text ends at the first zero byte, or takes the whole array when there is none.
  const auto end = std::find(w.memo.begin(), w.memo.end(), '\0');
  return std::string(w.memo.begin(), end);
}

void set_work_memo(TWORK_DATA& w, const std::string& text) {
  w.memo.fill(0);
  // The array is zero-filled first, so every byte after the copied text is zero.
  const std::size_t n = plat::sjis_cut_pos(text, WORK_MEMO_SIZE - 1);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), w.memo.begin());
}

TGRID_POINT work_backup_point(const TWORK_DATA& w, std::size_t i) {
  // A backup counts only when it matches the grid in size; otherwise the uncut point stands in.
  if (w.backup.size() == w.grid.size() && i < w.backup.size()) return w.backup[i];
  return uncut_point(w);
}

// Negative divisions count as 0. For nx = ny = 1 without a jig this is 4 points of grid, plus 4
// coordinates and one tile entry of float, uint32 and uint64; a jig doubles only the grid term.
std::uint64_t work_memory_bytes(int nx, int ny, bool jig) {
  const std::uint64_t px = static_cast<std::uint64_t>(std::max(nx, 0)) + 1;
  const std::uint64_t py = static_cast<std::uint64_t>(std::max(ny, 0)) + 1;
  const std::uint64_t grid = px * py * sizeof(TGRID_POINT);
  const std::uint64_t tiles = ((px + WORK_TILE - 1) >> WORK_TILE_SHIFT) *
                              ((py + WORK_TILE - 1) >> WORK_TILE_SHIFT) *
                              (sizeof(float) + sizeof(std::uint32_t) + sizeof(std::uint64_t));
  return grid * (jig ? 2 : 1) + (px + py) * sizeof(float) + tiles;
}

bool check_work_memory(std::uint64_t bytes, std::string& err) {
  plat::MemoryStatus ms;
  // Without a memory figure the request passes, and the allocation itself reports bad_alloc.
  if (!plat::memory_status(ms)) return true;  // no figure: the allocation shows
  const std::uint64_t free =
      ms.avail_phys > WORK_MEMORY_RESERVE ? ms.avail_phys - WORK_MEMORY_RESERVE : 0;
  if (bytes <= free) return true;
  // A request up to WORK_MEMORY_SMALL may still pass, even inside the reserve, when it fits in
  // half of the free physical memory.
  if (bytes <= WORK_MEMORY_SMALL && bytes <= ms.avail_phys / 2) return true;
  constexpr std::uint64_t MB = 1ull << 20;
  // The need is rounded up and the free figure rounded down to whole megabytes.
  err = "ワーク用のメモリが確保できませんでした\n( 必要 " + std::to_string((bytes + MB - 1) / MB) +
        " MB / 空き " + std::to_string(free / MB) + " MB )";
  return false;
}

bool check_work_extent(int& nx, int& ny, const VEC3& min, const VEC3& max, std::string& err) {
  // The probe record is thrown away; only the settled nx and ny and the error text reach the
  // caller.
  TWORK_DATA probe;
  bool written = false;
  return settle_extent(probe, nx, ny, min, max, err, written);
}

std::uint64_t next_WORK_revision() { return ++g_work_revision; }
std::uint64_t current_WORK_revision() { return g_work_revision.load(); }

void touch_WORK_tiles(TWORK_DATA& w) { std::fill(w.tile_rev.begin(), w.tile_rev.end(), next_WORK_revision()); }

// Recomputes each tile's maximum height from the grid, starting every tile at minus infinity, and
// resets the tile epochs. Grid row iy lands in tile row iy >> WORK_TILE_SHIFT, and the last tile
// of a row stops at column nx.
void Refresh_WORK_tiles(TWORK_DATA& w) {
  if (!w.in_use || w.grid.empty()) return;
  touch_WORK_tiles(w);
  const int row = w.nx + 1;
  std::fill(w.tile_max.begin(), w.tile_max.end(), -HUGE_VALF);
  std::fill(w.tile_epoch.begin(), w.tile_epoch.end(), 0u);
  for (int iy = 0; iy <= w.ny; ++iy) {
    const TGRID_POINT* p = &w.grid[static_cast<std::size_t>(row) * iy];
    float* t = &w.tile_max[static_cast<std::size_t>(iy >> WORK_TILE_SHIFT) * w.tiles_x];
    for (int tx = 0; tx < w.tiles_x; ++tx) {
      const int x0 = tx << WORK_TILE_SHIFT, x1 = std::min(w.nx, x0 + WORK_TILE - 1);
      float m = t[tx];
      for (int ix = x0; ix <= x1; ++ix) m = std::max(m, p[ix].z);
      t[tx] = m;
    }
  }
}

namespace {
// Every point of a work at one height: the tile bounds are that height.
void level_tiles(TWORK_DATA& w, float z) {
  // Used after a reset that set every point to `z`, where it replaces a full scan.
  touch_WORK_tiles(w);
  std::fill(w.tile_max.begin(), w.tile_max.end(), z);
  std::fill(w.tile_epoch.begin(), w.tile_epoch.end(), 0u);
}
}  // namespace

// ---- operations ----------------------------------------------------------------------------

bool Get_mat_Version(std::string& out) {
  // Always gives "*" and succeeds.
  out = "*";
  return true;
}

// On a free or out-of-range slot it shows a message naming `caller` and the slot, and stores the
// same text as the last error.
bool Check_WORK_num(Tmat& m, int work, const std::string& caller) {
  const bool in_range = valid_slot(work);
  if (in_range && m.works[work].in_use) return true;
  const bool used = in_range && m.works[work].in_use;
  const std::string text = "Out of Limit ERR : " + caller + " (work_num= " +
                           std::to_string(work) + " ) enabled is " + (used ? "TRUE" : "FALSE");
  plat::message_box(text, "work data err", plat::MB_ICONSTOP | plat::MB_SYSTEMMODAL);
  m.last_error() = text;
  return false;
}

bool Check_Any_WORK(Tmat& m) {
  // any_work is recomputed from scratch, so it also corrects a stale flag.
  m.any_work = 0;
  for (const TWORK_DATA& w : m.works)
    if (w.in_use) m.any_work = 1;
  return m.any_work != 0;
}

// The lowest free slot, or -1 when every slot is in use.
int Get_Free_WORK_num(const Tmat& m) {
  for (int i = 0; i < WORK_MAX; ++i)
    if (!m.works[i].in_use) return i;
  return -1;
}

// 0 when no work in use has a positive group.
int Get_Max_GROUP_num(const Tmat& m) {
  int g = 0;
  for (const TWORK_DATA& w : m.works)
    if (w.in_use && w.group > g) g = w.group;
  return g;
}

// Renumbers the nonzero groups of the works in use to 1..k in order of first appearance by slot,
// and returns k. Groups 7, 0, 3, 7 become 1, 0, 2, 1 and the result is 2.
int Get_GROUP_Offset(Tmat& m) {
  std::vector<std::int32_t> seen;
  for (TWORK_DATA& w : m.works) {
    if (!w.in_use || w.group == 0) continue;
    auto it = std::find(seen.begin(), seen.end(), w.group);
    if (it == seen.end()) {
      seen.push_back(w.group);
      it = seen.end() - 1;
    }
    w.group = static_cast<std::int32_t>(it - seen.begin()) + 1;
  }
  return static_cast<int>(seen.size());
}

void Get_WORK_Area(const Tmat& m, VEC3& out_min, VEC3& out_max) {
  // Both corners start at the origin, so the area always includes it: a single work from 10 to 20
  // in X gives 0 to 20.
  out_min = VEC3{};
  out_max = VEC3{};
  for (const TWORK_DATA& w : m.works) {
    if (!w.in_use) continue;
    out_min.x = std::min(out_min.x, w.min.x);
    out_min.y = std::min(out_min.y, w.min.y);
    out_min.z = std::min(out_min.z, w.min.z);
    out_max.x = std::max(out_max.x, w.max.x);
    out_max.y = std::max(out_max.y, w.max.y);
    out_max.z = std::max(out_max.z, w.max.z);
  }
}

bool SET_WORK_NUM(Tmat& m, int work) {
  // The current work is cleared first, so a refused number leaves none selected. The slot does not
  // need to be in use.
  m.cur_work = -1;
  if (valid_slot(work)) {
    m.cur_work = work;
    return true;
  }
  m.last_error() = "ERR : ワーク番号(x_work_num=" + std::to_string(work) + ")の指定が範囲(0～" +
                   std::to_string(WORK_MAX - 1) + ")外です";
  return false;
}

bool GET_WORK_MEM(Tmat& m, int work, int nx, int ny, const VEC3& min, const VEC3& max) {
  if (!valid_slot(work)) {
    m.last_error() = "ERR : ワーク番号(x_work_num=" + std::to_string(work) +
                     ")の指定が範囲(0～" + std::to_string(WORK_MAX - 1) + ")外です";
    return false;
  }
  // An occupied slot is refused; it must be freed first.
  TWORK_DATA& slot = m.works[work];
  if (slot.in_use) {
    m.last_error() = "Get MEM ERR : work_num(=" + std::to_string(work) +
                     ") is Already getted memory";
    return false;
  }
  TWORK_DATA w;
  bool corners = false;
  std::string err;
  const std::uint8_t none[4] = {0, 0, 0, 0};
  if (!build_work(w, nx, ny, min, max, none, false, err, corners)) {
    if (corners) {  // a free slot keeps the corners it was given
      slot.min = w.min;
      slot.max = w.max;
      slot.size = w.size;
      slot.top_z = w.top_z;
      slot.bottom_z = w.bottom_z;
    }
    m.last_error() = err;
    return false;
  }
  // The fully built record replaces the slot in one move.
  slot = std::move(w);
  m.any_work = 1;
  return true;
}

bool CREATE_WORK(Tmat& m, const std::uint8_t color[4], int nx, int ny, bool cutting, bool jig,
                 const VEC3& min, const VEC3& max) {
  // Works on the slot chosen by SET_WORK_NUM and replaces the whole record in it. A jig gets a
  // backup equal to its uncut grid.
  const int work = m.cur_work;
  if (!valid_slot(work)) {
    m.last_error() = "ERR : ワーク番号(x_work_num=" + std::to_string(work) +
                     ")の指定が範囲(0～" + std::to_string(WORK_MAX - 1) + ")外です";
    return false;
  }
  TWORK_DATA w;
  bool corners = false;
  std::string err;
  if (!build_work(w, nx, ny, min, max, color, jig, err, corners)) {
    m.last_error() = err;
    return false;
  }
  w.jig = jig ? 1 : 0;
  w.cutting = cutting ? 1 : 0;
  m.works[work] = std::move(w);
  m.any_work = 1;
  return true;
}

bool RESIZE_WORK_MATRIX(Tmat& m, int work, int nx, int ny) {
  if (!Check_WORK_num(m, work, "REMAKE_FOR_WORK_MATRIX")) return false;
  const TWORK_DATA& old = m.works[work];
  return REBUILD_WORK_MATRIX(m, work, nx, ny, old.min, old.max);
}

// The new grid is uncut, so the old heights are discarded. Flags, group and memo carry over, and
// the slot changes only when the build succeeds.
bool REBUILD_WORK_MATRIX(Tmat& m, int work, int nx, int ny, const VEC3& min, const VEC3& max) {
  if (!Check_WORK_num(m, work, "REMAKE_FOR_WORK_MATRIX")) return false;
  TWORK_DATA& old = m.works[work];
  TWORK_DATA w;
  bool corners = false;
  std::string err;
  if (!build_work(w, nx, ny, min, max, old.color, old.jig != 0, err, corners)) {
    m.last_error() = err;
    return false;
  }
  w.group = old.group;
  w.jig = old.jig;
  w.cutting = old.cutting;
  w.visible = old.visible;
  w.see_through = old.see_through;
  w.sel_mark = old.sel_mark;
  w.sel_value = old.sel_value;
  w.memo = old.memo;
  old = std::move(w);
  Check_Any_WORK(m);
  return true;
}

// Corners and other settings stay in the freed record; only the blocks, the size and the flags are
// reset.
bool WORK_MEM_FREE(Tmat& m, int work) {
  if (!valid_slot(work)) return false;
  TWORK_DATA& w = m.works[work];
  release_blocks(w);
  w.grid_bytes = 0;
  w.in_use = 0;
  w.cutting = 0;
  w.visible = 0;
  // a pick on the freed work would show again on whatever work later takes its slot
  if (m.pick.work == work) forget_pick(m);
  Check_Any_WORK(m);
  return true;
}

void forget_pick(Tmat& m) {
  m.pick = TPICK_CELL{};
  m.pick_count = 0;
}

bool WORK_MEM_FREE_same_GROUP(Tmat& m, int work) {
  if (!Check_WORK_num(m, work, "WORK_MEM_FREE_same_GROUP")) return false;
  const int g = m.works[work].group;
  // An ungrouped work is freed alone.
  if (g < 1) return WORK_MEM_FREE(m, work);
  for (int i = 0; i < WORK_MAX; ++i)
    if (m.works[i].in_use && m.works[i].group == g) WORK_MEM_FREE(m, i);
  return true;
}

bool WORK_MEM_FREE_ALL(Tmat& m) {
  // Goes through every slot, free ones included, so nothing can be missed.
  for (int i = 0; i < WORK_MAX; ++i) WORK_MEM_FREE(m, i);
  m.any_work = 0;
  return true;
}

bool CHANGE_GROUP_NUM(Tmat& m, int work, int group) {
  if (!Check_WORK_num(m, work, "CHANGE_GROUP_NUM")) return false;
  m.works[work].group = group;
  return true;
}

namespace {
// `field` selects which byte member to set; when the work has a positive group, every work in use
// in that group gets the same value.
bool change_group_byte(Tmat& m, int work, bool on, const char* caller,
                       std::uint8_t TWORK_DATA::*field) {
  if (!Check_WORK_num(m, work, caller)) return false;
  const int g = m.works[work].group;
  if (g > 0) {
    for (TWORK_DATA& w : m.works)
      if (w.in_use && w.group == g) w.*field = on ? 1 : 0;
  } else {
    m.works[work].*field = on ? 1 : 0;
  }
  return true;
}
}  // namespace

bool CHANGE_VIS_MODE(Tmat& m, int work, bool on) {
  return change_group_byte(m, work, on, "CHANGE_VIS_MODE", &TWORK_DATA::visible);
}

bool CHANGE_CUTTING_MODE(Tmat& m, int work, bool on) {
  return change_group_byte(m, work, on, "CHANGE_CUTTING_MODE", &TWORK_DATA::cutting);
}

bool CHANGE_WORK_to_ZIGU_MODE(Tmat& m, int work) {
  if (!Check_WORK_num(m, work, "CHANGE_WORK_to_ZIGU_MODE")) return false;
  if (!BACKUP_WORK_ARRAY(m, work)) return false;  // without its backup it stays a work
  m.works[work].jig = 1;
  return true;
}

bool CHANGE_ZIGU_to_WORK_MODE(Tmat& m, int work) {
  if (!Check_WORK_num(m, work, "CHANGE_ZIGU_to_WORK_MODE")) return false;
  TWORK_DATA& w = m.works[work];
  w.jig = 0;
  TGRID_VECTOR().swap(w.backup);  // a plain work resets to its top instead
  return true;
}

// Copies the current grid into the backup, allocating the backup first when it is missing.
bool BACKUP_WORK_ARRAY(Tmat& m, int work) {
  if (!Check_WORK_num(m, work, "BACKUP_WORK_ARRAY")) return false;
  TWORK_DATA& w = m.works[work];
  std::string err;
  if (!ensure_backup(w, err)) {
    m.last_error() = err;
    return false;
  }
  std::copy(w.grid.begin(), w.grid.end(), w.backup.begin());
  return true;
}

// Recomputes the coordinate arrays from the corners and the size.
bool Preset_MeshArray(Tmat& m, int work) {
  if (!Check_WORK_num(m, work, "Preset_MeshArray")) return false;
  TWORK_DATA& w = m.works[work];
  fill_coordinates(w.xs, w.nx, w.min.x, w.size.x);
  fill_coordinates(w.ys, w.ny, w.min.y, w.size.y);
  return true;
}

bool Preset_For_WORK_Color(Tmat& m, int work) {
  if (!Check_WORK_num(m, work, "Preset_For_WORK_Color")) return false;
  TWORK_DATA& w = m.works[work];
  // Both grids take the work's colour; the tiles are stamped because the colours changed, even
  // though no height did.
  for (TGRID_POINT& p : w.grid) std::copy(w.color, w.color + 4, p.col);
  for (TGRID_POINT& p : w.backup) std::copy(w.color, w.color + 4, p.col);
  touch_WORK_tiles(w);
  return true;
}

bool MOVE_Z_OF_WORK_MATRIX(Tmat& m, int work, float dz) {
  if (!Check_WORK_num(m, work, "MOVE_Z_OF_WORK_MATRIX")) return false;
  TWORK_DATA& w = m.works[work];
  // Refused too when the moved heights would make the work flat (as a float far from zero),
  // which its file could not hold.
  if (!std::isfinite(dz) || !thick_in_z(w.min.z + dz, w.max.z + dz)) {
    m.last_error() = "ERR : Z 移動量(" + sim_fixed3(dz) + ")が不正です";
    return false;
  }
  w.min.z += dz;
  w.max.z += dz;
  w.top_z += dz;
  w.bottom_z += dz;
  for (TGRID_POINT& p : w.grid) p.z += dz;
  for (TGRID_POINT& p : w.backup) p.z += dz;
  // Every height moved by dz, so each tile maximum moved by dz too.
  for (float& t : w.tile_max) t += dz;  // still bounds
  touch_WORK_tiles(w);
  return true;
}

bool MOVE_XY_OF_WORK_MATRIX(Tmat& m, int work, float dx, float dy) {
  if (!Check_WORK_num(m, work, "MOVE_XY_OF_WORK_MATRIX")) return false;
  TWORK_DATA& w = m.works[work];
  // The moved corners must stay finite as floats, or nothing is moved.
  const bool ok = std::isfinite(dx) && std::isfinite(dy) && std::isfinite(w.min.x + dx) &&
                  std::isfinite(w.max.x + dx) && std::isfinite(w.min.y + dy) &&
                  std::isfinite(w.max.y + dy);
  if (!ok) {
    m.last_error() = "ERR : XY 移動量(" + sim_fixed3(dx) + "," + sim_fixed3(dy) + ")が不正です";
    return false;
  }
  w.min.x += dx;
  w.max.x += dx;
  w.min.y += dy;
  w.max.y += dy;
  for (float& x : w.xs) x += dx;
  for (float& y : w.ys) y += dy;
  touch_WORK_tiles(w);
  return true;
}

bool PRESET_Z_OF_WORK_MATRIX(Tmat& m, int work, float z) {
  if (!Check_WORK_num(m, work, "PRESET_Z_OF_WORK_MATRIX")) return false;
  TWORK_DATA& w = m.works[work];
  // The new bottom must stay below max.z by more than 1e-6.
  if (!thick_in_z(z, w.max.z)) {
    m.last_error() = "ERR : 指定 Z 値が元の最大 Z 値より大きくなっています";
    return false;
  }
  w.min.z = z;
  w.bottom_z = z;
  w.size.z = w.max.z - z;
  auto raise = [z](TGRID_VECTOR& g) {
    for (TGRID_POINT& p : g) {
      // Heights are only raised, never lowered; a raised point is marked as bottom unless
      // is_collision_point says otherwise.
      if (p.z < z) {
        p.z = z;
        if (!is_collision_point(p)) p.mark = GRID_MARK_BOTTOM;
      }
    }
  };
  raise(w.grid);
  raise(w.backup);
  for (float& t : w.tile_max) t = std::max(t, z);  // still bounds
  touch_WORK_tiles(w);
  return true;
}

bool REMAKE_FOR_WORK_MATRIX(Tmat& m, int work) {
  if (!Check_WORK_num(m, work, "REMAKE_FOR_WORK_MATRIX")) return false;
  TWORK_DATA& w = m.works[work];
  // A jig goes back to its backup point by point, or to the uncut point when it has no backup, and
  // its tiles are recomputed. A plain work returns to its uncut top everywhere.
  if (w.jig) {
    for (std::size_t i = 0; i < w.grid.size(); ++i) w.grid[i] = work_backup_point(w, i);
  } else {
    const TGRID_POINT u = uncut_point(w);
    std::fill(w.grid.begin(), w.grid.end(), u);
    std::fill(w.backup.begin(), w.backup.end(), u);
    level_tiles(w, w.top_z);
    return true;
  }
  Refresh_WORK_tiles(w);
  return true;
}

// Results of the single resets are ignored, and the call always succeeds.
bool REMAKE_ALL_WORK_MATRIX(Tmat& m) {
  for (int i = 0; i < WORK_MAX; ++i)
    if (m.works[i].in_use) REMAKE_FOR_WORK_MATRIX(m, i);
  return true;
}

// A jig counts as cut when any height differs from its backup, a plain work when any height
// differs from its top. The compare is exact, with no tolerance.
bool Check_WORK_after_Cutted(Tmat& m, int work) {
  if (!Check_WORK_num(m, work, "Check_WORK_after_Cutted")) return false;
  const TWORK_DATA& w = m.works[work];
  if (w.jig) {
    for (std::size_t i = 0; i < w.grid.size(); ++i)
      if (w.grid[i].z != work_backup_point(w, i).z) return true;
    return false;
  }
  for (const TGRID_POINT& p : w.grid)
    if (p.z != w.top_z) return true;
  return false;
}
