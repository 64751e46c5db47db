/*
 * Drives the simulation menu and its work store. simulation_menu_state derives which items show
 * and are checked from the display settings and Tmat, and also writes the mesh, tool and
 * cut-section modes back into Tmat. TVLM_sim_commands dispatches the menu tags to toggles and to
 * saving, reading, deleting or resetting works. It builds an automatic work around a newly loaded
 * program and opens and closes the work set-up window, keeping the settings it overrides in
 * saved_. A redraw timer follows damage_ and the display settings through check_timer, which each
 * menu command ends with.
 */
#include "mainwin/core/sim_commands.h"

#include <algorithm>
#include <cmath>

#include "common/debug_log.h"
#include "common/text_file.h"
#include "mainwin/core/command_table.h"
#include "mainwin/core/host_adapter.h"
#include "mainwin/core/session.h"
#include "ncdata/ncd_run.h"
#include "platform/core/cp932.h"
#include "platform/core/input.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"
#include "simulation/work_file.h"
#include "simulation/work_store.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kAskCaption = "INFORMATION Message";
constexpr const char* kDeleteQuestion = "全てのワークデータを削除していいですか？";
constexpr const char* kResetQuestion = "全てのワークを初期状態に戻していいですか？";
constexpr int kAutoWorkDivisions = 50;
constexpr int kAutoWorkColor = 43;

// Cancel is the default button, so only an explicit OK returns true.
bool ask(const char* text) {
  return plat::message_box(text, kAskCaption,
                           plat::MB_OKCANCEL | plat::MB_ICONINFORMATION | plat::MB_DEFBUTTON2) ==
         plat::IDOK;
}

// Any nonzero value becomes 0, and 0 becomes 1.
void flip(std::uint8_t& v) { v = v ? 0 : 1; }

// The path extents of the whole program: the interpreter gathers them as it runs, so the
// state after the last block holds them; the position comes back afterwards.
bool run_path_extents(NCD_DATA& d, VEC3& lo, VEC3& hi) {
  // An empty program or one without blocks has no extents.
  if (d.line_count <= 0 || d.pos.total_blocks <= 0) return false;
  Save_NCD_pos_B(d);
  // The seek runs the interpreter to the last block so its gathered extents are complete. Position
  // slot B is restored afterwards, which is a different slot from the set-up window's C.
  Goto_NCD_step(d, d.pos.total_blocks, true);
  const bool ok = d.exec.ext_set;
  lo = d.exec.ext_min;
  hi = d.exec.ext_max;
  Load_NCD_pos_B(d);
  return ok;
}

// The top of the automatic work: the cutting start height when the program cuts down from
// it. A program that cuts at one depth starts its cut at that depth; its work then has to
// stay under the lowest point its rapids come down to (a rapid that touches the top is a
// collision): Z0, the usual zero on the work's top, when the rapids stay 1 mm above it and
// the cut goes under it, else 1 mm under the rapids (half way down to the cut when that is
// less). Only a program without any rapid above its cut gets the fixed 20 mm.
float work_top(const TSession& s, float min_z) {
  // The cut start height wins only when it lies above the lowest path point, e.g. 5 over -10 gives
  // 5. Otherwise, with min_z -2, a lowest rapid at 3 gives 0, and one at 0.5 gives -0.5. With
  // min_z 2 and a rapid at 2.6 the result is 2.3, and without rapids it is min_z+20.
  float z = 0;
  if (run_cut_start_z(s, z) && z > min_z + 1e-6f) return z;
  bool rapids = false;
  float low = 0;
  for (const NCD_TOOL_STAT& r : s.nc().run.stats) {
    if (r.rapid_count <= 0) continue;
    // Keeps the lowest rapid Z over all tools that made rapids.
    if (!rapids || r.rapid_z_low < low) low = r.rapid_z_low;
    rapids = true;
  }
  if (rapids && low > min_z + 1e-3f) {
    if (min_z < 0 && low >= 1.0f) return 0.0f;
    return low - std::min(1.0f, (low - min_z) / 2);
  }
  return min_z + 20.0f;
}

}  // namespace

// True when any in-use work has at least one grid point flagged as a collision.
bool works_have_damage(const Tmat& m) {
  for (const TWORK_DATA& w : m.works) {
    if (!w.in_use) continue;
    for (const TGRID_POINT& p : w.grid)
      if (is_collision_point(p)) return true;
  }
  return false;
}

// Takes the highest cut start Z among tools with a positive cut length, and returns false when no
// tool cuts.
bool run_cut_start_z(const TSession& s, float& z) {
  bool found = false;
  for (const NCD_TOOL_STAT& r : s.nc().run.stats) {
    if (r.cut_len <= 0) continue;
    if (!found || r.cut_start_z > z) z = r.cut_start_z;
    found = true;
  }
  return found;
}

bool auto_work_box(const TSession& s, int mode, VEC3& lo, VEC3& hi) {
  // The seek comes back to where it started; the session is not changed for the caller.
  NCD_DATA& d = const_cast<TSession&>(s).nc();
  if (!run_path_extents(d, lo, hi)) return false;
  hi.z = work_top(s, lo.z);
  // Mode 2 widens every side by 10 mm, raising the top 10 above work_top. Other modes keep the
  // bare extents.
  if (mode == 2) {
    lo.x -= 10; lo.y -= 10; lo.z -= 10;
    hi.x += 10; hi.y += 10; hi.z += 10;
  }
  return true;
}

// Out-of-range auto-set modes are written back as 0. The auto-set items always show, with the
// matching one checked, since NONE, JUST and ADD10 are consecutive tags. After that come four
// cases: no program, no works, works without cutting, and cutting.
SIM_MENU_STATE simulation_menu_state(TSession& s, bool setup_window) {
  SIM_MENU_STATE st;
  Tdisp_status& disp = s.disp;
  Tmat& m = *s.mat;
  int& mode = disp.AUTO_SET_WORK_MODE;
  if (mode != 1 && mode != 2) mode = 0;
  for (int t = SIM_AUTOSET; t <= SIM_AUTOSET_ADD10; ++t) st.item[t].visible = true;
  st.item[SIM_AUTOSET_NONE + mode].checked = true;
  st.autoset_caption = mode == 1   ? "ワークの自動設定(パス最大範囲)"
                       : mode == 2 ? "ワークの自動設定(パス最大範囲+10mm)"
                                   : "ワークの自動設定(行わない)";
  auto show = [&](int tag, bool checked = false) {
    st.item[tag].visible = true;
    st.item[tag].checked = checked;
  };
  // Without a program, every simulation drawing mode in Tmat is switched off.
  if (s.nc().line_count <= 0) {
    st.n29 = SIM_MENU_STATE::Line::no_program;
    m.mesh_mode = 0;
    m.tool_mode = 0;
    m.cut_section_mode = 0;
    return st;
  }
  if (!Check_Any_WORK(m)) {
    if (setup_window) {
      show(SIM_SETUP_WORK);
      st.setup_separator = true;
    }
    show(SIM_READ_ALL);
    m.cut_section_mode = 0;
    return st;
  }
  const bool cutting = disp.SIM_CUTTING_MODE != 0;
  show(SIM_CUTTING, cutting);
  show(SIM_SAVE_ALL);
  show(SIM_DELETE_ALL);
  show(SIM_RESET_ALL);
  show(SIM_READ_ALL);
  if (setup_window) {
    show(SIM_SETUP_WORK);
    st.setup_separator = true;
  }
  if (!cutting) {
    m.cut_section_mode = 0;
    return st;
  }
  show(SIM_VIS_WORK, disp.SIM_VIS_WORK != 0);
  show(SIM_VIS_ZIGU, m.show_jigs != 0);
  show(SIM_HOLDER_CHECK, disp.SIM_CALC_HOLDER != 0);
  show(SIM_VIS_CUTTING_TOOL, disp.SIM_VIS_TOOL != 0);
  show(SIM_TOOL_SOLID, disp.SIM_TOOL_SOLID != 0);
  show(SIM_SEETH_WORK, m.see_through_works != 0);
  show(SIM_ROTATE_TOOL, disp.SIM_TOOL_ROTATE != 0);
  show(SIM_HIGH_DETAIL, disp.SIM_HIGH_DETAIL != 0);
  show(SIM_CUT_ZIGU, m.cut_jigs != 0);
  show(SIM_SEETH_TOOL, m.see_through_tool != 0);
  show(SIM_ZIGU_RECT, m.jig_rect_check != 0);
  show(SIM_RED_FLASH, m.blink != 0);
  show(SIM_NG_STOP, disp.NG_ERR_STOP != 0);
  st.n29 = SIM_MENU_STATE::Line::separator;
  // Mesh mode is 0 with works hidden, 2 with high detail, and otherwise 1. Tool mode follows the
  // same pattern with solid tools, and the cut section uses 2 when the holder is checked.
  m.mesh_mode = !disp.SIM_VIS_WORK ? 0 : disp.SIM_HIGH_DETAIL ? 2 : 1;
  m.tool_mode = !disp.SIM_VIS_TOOL ? 0 : disp.SIM_TOOL_SOLID ? 2 : 1;
  m.cut_section_mode = disp.SIM_CALC_HOLDER ? 2 : 1;
  st.panel_controls = true;
  st.ng_stop = disp.NG_ERR_STOP != 0;
  st.seeth_work = m.see_through_works != 0;
  st.seeth_tool = m.see_through_tool != 0;
  st.hi_detail_button = disp.SIM_HIGH_DETAIL == 0;
  st.bars_reset = true;
  // The see-through levels go back to SIM_SEETH_LEVEL on each refresh with cutting on.
  disp.SIM_SEETH_LV_WORK = SIM_SEETH_LEVEL;
  disp.SIM_SEETH_LV_TOOL = SIM_SEETH_LEVEL;
  return st;
}

// ---- TVLM_sim_commands --------------------------------------------------------------------

TVLM_sim_commands::TVLM_sim_commands(TSession& s, TVLM_ui& ui, TVLM_sim_ui& sim)
    : s_(s), ui_(ui), sim_(sim) {}

// While the menu is applied and pending events run, the update flag stays set, so toggles fired by
// setting check states are ignored.
void TVLM_sim_commands::refresh_simulation_menu() {
  plat::BusyGuard busy;  // keeps the flag as it was once the guard ends
  s_.menu.updating = true;
  sim_.apply_sim_menu(simulation_menu_state(s_, sim_.work_window() != nullptr));
  sim_.process_events();
  s_.menu.updating = false;
}

bool TVLM_sim_commands::update_flag() const { return s_.menu.updating; }

// On release, pending events run before the panel is enabled and the flag cleared, so clicks
// queued meanwhile still see the flag.
void TVLM_sim_commands::set_busy(bool on) {
  if (on) {
    s_.menu.updating = true;
    sim_.set_panel_settings_enabled(false);
  } else {
    sim_.process_events();
    sim_.set_panel_settings_enabled(true);
    s_.menu.updating = false;
  }
}

std::string TVLM_sim_commands::work_file_name() const {
  const NCD_DATA& d = s_.nc();
  // With no program or no name the file is "no_name.wok". Without a path, the last extension is
  // cut, so "PART.NC" becomes "PART.wok". A name starting with its only dot is kept whole: ".nc"
  // becomes ".nc.wok".
  if (d.line_count <= 0 || d.file_name.empty()) return "no_name.wok";
  // The program's file names it as the file system spells it, also where CP932 cannot.
  if (!s_.file.path.empty()) return path_store_text(s_.file.path.stem().native() + ".wok");
  std::string name = d.file_name;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name + ".wok";
}

// Unknown tags return without a refresh. Cut jigs, the jig rectangle, blinking and
// stop-on-collision refresh the menu but skip the redraw.
void TVLM_sim_commands::toggle(int tag) {
  Tdisp_status& disp = s_.disp;
  Tmat& m = *s_.mat;
  bool redraw = true;
  switch (tag) {
    case SIM_VIS_WORK: flip(disp.SIM_VIS_WORK); break;
    case SIM_VIS_ZIGU: flip(m.show_jigs); break;
    case SIM_CUTTING: flip(disp.SIM_CUTTING_MODE); break;
    case SIM_HOLDER_CHECK: flip(disp.SIM_CALC_HOLDER); break;
    case SIM_VIS_CUTTING_TOOL: flip(disp.SIM_VIS_TOOL); break;
    case SIM_TOOL_SOLID: flip(disp.SIM_TOOL_SOLID); break;
    case SIM_SEETH_WORK: flip(m.see_through_works); break;
    case SIM_ROTATE_TOOL: flip(disp.SIM_TOOL_ROTATE); break;
    case SIM_HIGH_DETAIL: flip(disp.SIM_HIGH_DETAIL); break;
    case SIM_CUT_ZIGU: flip(m.cut_jigs); redraw = false; break;
    case SIM_SEETH_TOOL: flip(m.see_through_tool); break;
    case SIM_ZIGU_RECT: flip(m.jig_rect_check); redraw = false; break;
    case SIM_RED_FLASH: flip(m.blink); redraw = false; break;
    case SIM_NG_STOP: flip(disp.NG_ERR_STOP); redraw = false; break;
    default: return;
  }
  refresh_simulation_menu();
  if (redraw) ui_.view().draw_data(4);
}

// Damage is rechecked before the menu rebuild, so the timer and menu see the current works.
void TVLM_sim_commands::works_changed() {
  recheck_damage();
  refresh_simulation_menu();
  ui_.view().draw_data(4);
}

void TVLM_sim_commands::delete_all_works() {
  if (!ask(kDeleteQuestion)) return;
  WORK_MEM_FREE_ALL(*s_.mat);
  works_changed();
}

// The question comes first and Cancel keeps the works; so does cancelling the file dialog:
// only a chosen file that passes the load's checks replaces them.
void TVLM_sim_commands::read_all_works() {
  Tmat& m = *s_.mat;
  const bool any = Check_Any_WORK(m);
  // The question is asked only when works exist.
  if (any && !ask(kDeleteQuestion)) return;
  fs::path file;
  if (!sim_.choose_work_file(false, "VLM WORK データの読み込み", "", file)) return;
  int first = -1;
  // The load's result is not checked, and the menu and view refresh either way.
  LOAD_WORK_DATA(m, file, false, first, true);
  works_changed();
}

void TVLM_sim_commands::MM_simulationClick(int tag) {
  // Ignored while busy. The listing is committed before any command runs.
  if (plat::busy()) return;
  ui_.listing().commit_listing();
  Tmat& m = *s_.mat;
  switch (tag) {
    case SIM_MENU_OPEN: refresh_simulation_menu(); break;
    case SIM_SETUP_WORK: open_WORK_SET(); break;
    case SIM_SAVE_ALL: {
      fs::path file;
      if (sim_.choose_work_file(true, "VLM WORK 全データの保存", work_file_name(), file))
        SAVE_WORK_DATA(m, file, 0, 0);
      break;
    }
    case SIM_DELETE_ALL: delete_all_works(); break;
    case SIM_RESET_ALL:
      if (!ask(kResetQuestion)) break;
      REMAKE_ALL_WORK_MATRIX(m);
      works_changed();
      break;
    case SIM_READ_ALL: read_all_works(); break;
    case SIM_AUTOSET_NONE:
    case SIM_AUTOSET_JUST:
    case SIM_AUTOSET_ADD10:
      // Tag minus SIM_AUTOSET_NONE gives modes 0, 1 and 2.
      s_.disp.AUTO_SET_WORK_MODE = tag - SIM_AUTOSET_NONE;
      refresh_simulation_menu();
      break;
    default: toggle(tag); break;
  }
  check_timer();
}

void TVLM_sim_commands::auto_WORK_for_NCD() {
  Tmat& m = *s_.mat;
  Tdisp_status& disp = s_.disp;
  const int mode = disp.AUTO_SET_WORK_MODE;
  // Nothing happens when any work exists, there is no program, or auto-set is off.
  if (Check_Any_WORK(m) || s_.nc().line_count <= 0 || mode == 0) return;
  auto adopt = [&] {
    disp.SIM_CUTTING_MODE = 1;
    disp.SIM_VIS_WORK = 1;
    recheck_damage();
    refresh_simulation_menu();
    check_timer();
  };
  // A .wok file beside the program, found by case-insensitive name, is tried first. Only if none
  // loads is a box work built from the path.
  if (!s_.file.path.empty()) {
    fs::path want = s_.file.path;
    want.replace_extension(".wok");
    if (auto wok = find_file_nocase(want.parent_path(), want.filename().string())) {
      int first = -1;
      if (LOAD_WORK_DATA(m, *wok, false, first)) {
        adopt();
        return;
      }
    }
  }
  const int slot = Get_Free_WORK_num(m);
  // With no free work slot no work is created.
  if (slot < 0) return;
  VEC3 lo, hi;
  if (!auto_work_box(s_, mode, lo, hi)) return;
  SET_WORK_NUM(m, slot);
  std::uint8_t col[4];
  color_code_to_RGBA(kAutoWorkColor, 255, col);
  // The box uses kAutoWorkDivisions in both grid directions and colour code kAutoWorkColor at full
  // alpha. On failure the store's error is logged and the display settings stay unchanged.
  if (CREATE_WORK(m, col, kAutoWorkDivisions, kAutoWorkDivisions, true, false, lo, hi)) {
    adopt();
  } else {
    deb_log("Tvelmor.auto_WORK_for_NCD; " + m.last_error());
  }
}

void TVLM_sim_commands::open_WORK_SET() {
  SIM_WORK_WINDOW* win = sim_.work_window();
  // Does nothing without the window or while set-up is already open.
  if (!win || setup_active_) return;
  NCD_DATA& d = s_.nc();
  Tdisp_status& disp = s_.disp;
  Tmat& m = *s_.mat;
  saved_.panel_visible = sim_.panel_visible();
  sim_.set_panel_visible(false);
  VEC3 lo, hi;
  // The window gets the path extents and work top when the program has them, and an empty box
  // otherwise.
  if (d.line_count > 0 && run_path_extents(d, lo, hi)) {
    win->set_program(true, lo, hi, work_top(s_, lo.z));
  } else {
    win->set_program(false, VEC3{}, VEC3{}, 0);
  }
  sim_.enable_main_controls(false);
  // The program position goes into slot C, and end_WORK_SET loads it back.
  Save_NCD_pos_C(d);
  setup_active_ = true;
  win->place(disp.WSW_LEFT, disp.WSW_TOP);
  // The overridden settings are saved before cutting is forced on, see-through off, jigs shown and
  // mesh mode 1.
  saved_.show_jigs = m.show_jigs;
  saved_.see_through_works = m.see_through_works;
  saved_.cutting = disp.SIM_CUTTING_MODE;
  saved_.high_detail = disp.SIM_HIGH_DETAIL;
  disp.SIM_CUTTING_MODE = 1;
  m.see_through_works = 0;
  m.show_jigs = 1;
  m.mesh_mode = 1;
  win->set_file_name(work_file_name());
  win->show();
}

void TVLM_sim_commands::end_WORK_SET() {
  // Only an open set-up is ended. The window's position is written back into the display settings.
  if (!setup_active_) return;
  setup_active_ = false;
  Tdisp_status& disp = s_.disp;
  Tmat& m = *s_.mat;
  if (SIM_WORK_WINDOW* win = sim_.work_window()) win->position(disp.WSW_LEFT, disp.WSW_TOP);
  m.show_jigs = saved_.show_jigs;
  m.see_through_works = saved_.see_through_works;
  disp.SIM_CUTTING_MODE = saved_.cutting;
  disp.SIM_HIGH_DETAIL = saved_.high_detail;
  // Work display is set from whether any work now exists rather than restored from saved_.
  disp.SIM_VIS_WORK = Check_Any_WORK(m) ? 1 : 0;
  recheck_damage();
  refresh_simulation_menu();
  Load_NCD_pos_C(s_.nc());
  if (saved_.panel_visible) sim_.set_panel_visible(true);
  sim_.process_events();
  sim_.enable_main_controls(true);
  ui_.view().draw_data(4);
  check_timer();
}

bool TVLM_sim_commands::timer_wanted() const {
  const Tmat& m = *s_.mat;
  const Tdisp_status& disp = s_.disp;
  // Blinking needs visible works with damage. Turning needs tool rotation, a drawn tool and a cut
  // section, plus either a spinning tool or visible works.
  if (m.blink && disp.SIM_VIS_WORK && damage_) return true;
  // The next drawing turns the tool where the works are shown: a check made before that
  // drawing (a program just opened on the shown window) already wants the timer.
  return (m.tool_spin || disp.SIM_VIS_WORK) && disp.SIM_TOOL_ROTATE && m.tool_mode > 0 &&
         m.cut_section_mode > 0;
}

void TVLM_sim_commands::check_timer() {
  const bool on = timer_wanted();
  // The sim UI timer is switched only when the wanted state changes.
  if (on == timer_on_) return;
  timer_on_ = on;
  sim_.set_timer_running(on);
}

bool TVLM_sim_commands::Timer1Timer() {
  // Returns false while busy or when neither the main window nor the panel is active. A timer no
  // longer wanted is stopped here.
  if (plat::busy() || !sim_.main_or_panel_active()) return false;
  if (!timer_wanted()) {
    check_timer();
    return false;
  }
  // Blinking marks redraw the works; a turning tool alone is drawn over the kept picture.
  if (s_.mat->blink && s_.disp.SIM_VIS_WORK && damage_)
    ui_.view().draw_data(5);
  else
    ui_.view().turn_tool();
  return true;
}

void TVLM_sim_commands::note_cut_flags(unsigned flags) {
  // Only flags beyond bit 0 count, so 1 is ignored while 2 or 3 marks damage. Once set, only
  // recheck_damage clears it.
  if ((flags & ~1u) == 0 || damage_) return;
  damage_ = true;
  check_timer();
}

void TVLM_sim_commands::recheck_damage() {
  damage_ = works_have_damage(*s_.mat);
  check_timer();
}

void register_sim_commands(TVLM_command_table& t, TVLM_sim_commands& c) {
  // Every tag from SIM_MENU_OPEN to SIM_AUTOSET_ADD10 except SIM_AUTOSET is registered, each
  // closure holding c by reference, so c must outlive the table.
  for (int tag = SIM_MENU_OPEN; tag <= SIM_AUTOSET_ADD10; ++tag)
    if (tag != SIM_AUTOSET)
      t.add(VLM_handler::simulation, tag, [&c, tag] { c.MM_simulationClick(tag); });
}
