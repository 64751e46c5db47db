#include "mainwin/core/view_tool.h"
#include "mainwin/core/main_commands.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "common/debug_log.h"
#include "mainwin/core/command_table.h"
#include "mainwin/core/host_adapter.h"
#include "mainwin/core/menu_commands.h"
#include "mainwin/core/nc_file.h"
#include "mainwin/core/session.h"
#include "simulation/work_store.h"
#include "ncdata/ncd_run.h"
#include "platform/core/cp932.h"
#include "platform/core/system.h"

namespace fs = std::filesystem;

namespace {

// The value that input_number's result is compared against to skip the command.
constexpr int kCancelled = 2147483647;

}  // namespace

void new_program(TSession& s, TVLM_ui& ui) {
  NCD_DATA& d = s.nc();
  ui.frame().set_caption(kNewProgramName);
  // The listing stays disabled while the record is cleared and refilled, and is enabled only
  // before the final refresh.
  ui.listing().listing_enable(false);
  Clear_NCD(d);
  s.file.source_bytes.clear();
  s.file.partial = false;
  s.file.crlf = true;
  s.file.bom = false;
  s.file.edited = false;
  s.tool_defs.clear();
  forget_pick(*s.mat);
  ui.view().gl_reset_view();
  ui.listing().listing_reset();
  std::error_code ec;
  // An error from fs::absolute is ignored here.
  s.file.path = fs::absolute(kNewProgramName, ec);
  d.file_folder = plat::native_path_to_cp932(s.file.path.native());
  d.file_name = kNewProgramName;
  Insert_NCD_text(d, kNewProgramText, 0, std::strlen(kNewProgramText));
  Run_all_NCD(d, 0);
  d.pos.mark_first = 0;
  // With no blocks, mark_last is clamped to 0.
  d.pos.mark_last = std::max(d.pos.total_blocks - 1, 0);
  set_TOOL_defs(s);
  Goto_NCD_line(d, std::min(1, std::max(d.line_count - 1, 0)));
  ui.listing().listing_enable(true);
  ui.listing().listing_refresh();
  ui.view().draw_data(4);
  ui.panel().panel_refresh();
  ui.frame().repaint();
}

void set_view_preset(TSession&, TVLM_ui& ui, int tag) {
  VLM_view_preset p;
  if (!view_preset(tag, p)) return;
  // The view object may be absent; the angles still reach gl_set_angles, in the order angle2 then
  // angle1.
  if (TGL_VIEW* v = ui.view().gl_view()) {
    v->rot_x = p.angle1;
    v->rot_z = p.angle2;
  }
  ui.view().gl_set_angles(p.angle2, p.angle1);
  ui.panel().panel_view_tracks(p.track_Z, p.track_X);
  ui.view().draw_data(4);
}

void set_mouse_mode(TSession& s, TVLM_ui& ui, int tag) {
  s.form.zoom_pan_rotate = mouse_mode_after(tag, s.form.zoom_pan_rotate);
  ui.menus().mouse_mode_changed(s.form.zoom_pan_rotate);
  ui.view().set_mouse_mode(s.form.zoom_pan_rotate);
}

void jump_to_line_number(TSession& s, TVLM_ui& ui, int number) {
  NCD_DATA& d = s.nc();
  if (d.line_count <= 0) return;
  Goto_NCD_line(d, jump_target_line(number, d.line_count));
  d.pos.mark_first = 0;
  ui.panel().panel_refresh();
  ui.listing().listing_refresh();
}

void set_list_font_tag(TSession& s, TVLM_ui& ui, int tag) {
  const int h = list_font_height_of(tag);
  // A tag with no height, given as 0, changes nothing.
  if (!h) return;
  s.form.list_font_height = h;
  s.env.read_env_int("LIST_VIEW_FONT_height", h);  // a missing key is added first
  s.env.write_env_int("LIST_VIEW_FONT_height", h);
  // Each of the three size items is checked only when its own tag maps to the new height.
  for (const char* c : {"menu1_l", "menu1_m", "menu1_s"})
    ui.menus().set_item_checked(c, list_font_height_of(find_menu_item(c)->tag) == h);
  ui.listing().set_list_font(h);
  ui.listing().listing_refresh();
}

void set_hi_speed_interval(TSession& s, TVLM_ui& ui, int interval) {
  // A negative interval is stored as 0.
  s.disp.INTERVAL_REDRAW_LIST = std::max(interval, 0);
  ui.menus().set_item_caption("menu_hi_speed_interval", hi_speed_interval_caption(s.disp.INTERVAL_REDRAW_LIST));
}

void register_main_commands(TVLM_command_table& t, TSession& s, TVLM_ui& ui,
                            std::function<bool()> may_replace) {
  // may_replace is copied into the lambda; an empty function lets New proceed.
  t.add(1, [&s, &ui, may_replace] {
    if (!may_replace || may_replace()) new_program(s, ui);
  });
  // The tag is captured by value, so each of the five lambdas keeps its own tag.
  for (int tag : {11, 12, 13, 30, 31}) t.add(tag, [&, tag] { set_mouse_mode(s, ui, tag); });
  t.add(16, [&] {
    ui.view().fit_scale(0);
    ui.view().draw_data(4);
  });
  t.add(32, [&] { ui.view().draw_data(4); });
  t.add(34, [&] {
    // Toggles between 0 and 1, whatever nonzero value was stored before.
    s.disp.clip_on = s.disp.clip_on ? 0 : 1;
    ui.menus().set_item_checked("spbtn_clip", s.disp.clip_on != 0);
    ui.view().draw_data(4);
  });
  for (int tag : {41, 42, 43, 44}) t.add(tag, [&, tag] { set_view_preset(s, ui, tag); });
  t.add(20, [&] {
    // With no program the number box is not shown.
    if (s.nc().line_count <= 0) return;
    const int n = ui.dialogs().input_number("移動先行番号", "");
    if (n == kCancelled) return;
    jump_to_line_number(s, ui, n);
    ui.listing().listing_focus_current();
  });
  t.add(22, [&] { vis_ERR_list(s, ui); });
  t.add(23, [&] {
    // Acts only when the listing offers an edit list and the program has lines.
    if (NCD_EDIT_LIST* l = ui.listing().edit_list())
      if (s.nc().line_count > 0) Delete_NCD_row(*l, s.nc().pos.cur_line);
  });
  for (int tag : {24, 25, 26}) t.add(tag, [&, tag] { set_list_font_tag(s, ui, tag); });
  t.add(27, [&] {
    const bool on = !ui.menus().item_checked("menu_vis_controler");
    ui.menus().set_item_checked("menu_vis_controler", on);
    ui.panel().set_controler_visible(on);
  });
  t.add(35, [&] {
    if (!plat::open_with_desktop(s.program_folder))
      deb_log("Tvelmor.open1Click; cannot open " + plat::native_path_to_cp932(s.program_folder.native()));
  });
  t.add(36, [&] {
    if (NCD_EDIT_LIST* l = ui.listing().edit_list()) Central_Control_Action(*l, 10, false);
  });
  t.add(37, [&] {
    if (NCD_EDIT_LIST* l = ui.listing().edit_list()) Central_Control_Action(*l, 9, false);
  });
  t.add(38, [&] {
    const int n = ui.dialogs().input_number("高速再生時でのリスト変更サイクル",
                                  std::to_string(s.disp.INTERVAL_REDRAW_LIST));
    if (n != kCancelled) set_hi_speed_interval(s, ui, n);
  });
  // Tag 96 is registered with an empty action.
  t.add(96, [] {});
}
