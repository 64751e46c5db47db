// The commands of the main window's menus, tool bar and listing pop-up over a session, with a
// recording window and a fake listing.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <map>

#include "tests/support/fake_ui.h"
#include "mainwin/core/command_table.h"
#include "mainwin/core/file_commands.h"
#include "mainwin/core/dialog_commands.h"
#include "mainwin/core/display_commands.h"
#include "mainwin/core/find_ncd.h"
#include "mainwin/core/host_adapter.h"
#include "mainwin/core/main_commands.h"
#include "mainwin/core/nc_file.h"
#include "mainwin/core/popup_commands.h"
#include "mainwin/core/session.h"
#include "mainwin/core/startup.h"
#include "ncdata/ncd_run.h"
#include "platform/core/input.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"
#include "tests/support/test_support.h"
#include "tests/support/text_rows.h"

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::write_file;

namespace {

// The works here are not about memory: they are made whatever the machine has free.
const auto* const kMemory = testing::AddGlobalTestEnvironment(new testing_support::AmpleMemory);

using Rows = testing_support::TextRows;

// Records what the commands ask of the window; answers number boxes and the clipboard from
// scripts.
struct Ui : TVLM_fake_ui {
  // Reading an unset key through operator[] inserts false or an empty caption, so a test can ask
  // about an item that no command has touched yet.
  std::map<std::string, bool> checked, visible;
  std::map<std::string, std::string> caption;
  // Each mode passed to draw_data is appended; the tests compare the list with {4} to tell one
  // redraw from none or several.
  std::vector<int> draws;
  // Answers input_number in order; once the queue is empty every prompt gets 2147483647, which the
  // jump and dummy-tool tests rely on as a cancelled box.
  std::deque<int> numbers;
  // Every prompt's caption and initial text, in call order, so a test can check which question a
  // command asked.
  std::vector<std::pair<std::string, std::string>> asked;  // caption, initial
  std::string clip;
  bool clip_lossless = true;
  // Receives what a command puts on the clipboard; the copy test expects rows joined with a CR LF
  // after each one.
  std::string clip_out;
  // The 999 and -1 starting values let a test tell an untouched track bar or mouse mode from one a
  // command set; panel_syncs only counts calls.
  int mouse = -1, track_z = 999, track_x = 999, font = 0, panel_syncs = 0;
  bool controler = false, menus_hidden = false, color24 = false;
  // The commands write rot_x and rot_z into this view through gl_view(), so the preset test reads
  // the angles here.
  TGL_VIEW view;
  // Stays null until the fixture points it at its own listing; edit_list hands this pointer to the
  // commands unchanged.
  NCD_EDIT_LIST* list = nullptr;

  bool item_checked(const char* c) override { return checked[c]; }
  void set_item_checked(const char* c, bool on) override { checked[c] = on; }
  void set_item_caption(const char* c, const std::string& t) override { caption[c] = t; }
  void set_item_visible(const char* c, bool on) override { visible[c] = on; }
  int draw_data(int m) override {
    draws.push_back(m);
    return 0;
  }
  void mouse_mode_changed(int m) override { mouse = m; }
  TGL_VIEW* gl_view() override { return &view; }
  void panel_view_tracks(int z, int x) override {
    track_z = z;
    track_x = x;
  }
  void set_controler_visible(bool on) override { controler = on; }
  void panel_sync_switches() override { ++panel_syncs; }
  void set_list_font(int h) override { font = h; }
  NCD_EDIT_LIST* edit_list() override { return list; }
  int input_number(const std::string& c, const std::string& initial) override {
    asked.emplace_back(c, initial);
    if (numbers.empty()) return 2147483647;
    const int n = numbers.front();
    numbers.pop_front();
    return n;
  }
  bool clipboard_text(std::string& out, bool& lossless) override {
    // An empty clip means no text on the clipboard, so the insert command gets false and has
    // nothing to read.
    if (clip.empty()) return false;
    out = clip;
    lossless = clip_lossless;
    return true;
  }
  void set_clipboard_text(const std::string& t) override { clip_out = t; }
  void set_menus_hidden(bool on) override { menus_hidden = on; }
  void gl_set_color24(bool on) override { color24 = on; }
  // The find dialog: types the patterns and answers.
  int find_answer = 2;
  std::string find_typed;
  FIND_SETTINGS find_shown;
  // The settings are copied as the dialog received them before any typing, and search_text is
  // replaced only when find_typed is non-empty; clearing find_typed therefore lets a test see the
  // stored pattern come back unchanged.
  int find_dialog(FIND_SETTINGS& f) override {
    find_shown = f;
    if (!find_typed.empty()) f.search_text = find_typed;
    return find_answer;
  }
  std::string results_caption;
  std::vector<std::string> results;
  // Each call replaces the earlier rows, and the rows are kept as the hits object formats them.
  void show_find_results(const std::string& c, FIND_HITS&& hits) override {
    results_caption = c;
    results.clear();
    for (std::size_t i = 0; i < hits.size(); ++i) results.push_back(hits.row(i));
  }
  // The external-program dialog: types a command and a choice.
  bool exec_ok = false;
  std::string exec_typed;
  int exec_choice = 0;
  OTHER_EXEC_SETTINGS exec_shown;
  std::string exec_tmp, exec_nc;
  // The settings are copied as they came in; the typed command then becomes last_data and the head
  // of the names history, and exec_ok stands for OK (true) or Cancel (false).
  bool other_exec_dialog(OTHER_EXEC_SETTINGS& o, const std::string& tmp, const std::string& nc) override {
    exec_shown = o;
    exec_tmp = tmp;
    exec_nc = nc;
    o.last_data = exec_typed;
    o.r_num = exec_choice;
    o.names.insert(o.names.begin(), exec_typed);
    return exec_ok;
  }
  int abouts = 0;
  void show_about() override { ++abouts; }
};

struct Fixture {
  // Members are built in declaration order, not in the order of this list; host and list keep s,
  // ui and rows, so those must stay declared above them.
  Fixture() : host(s, ui), list(s.nc(), rows, &host) {
    // Both folder arguments get the temporary directory, so the program folder and the settings
    // folder live and die with the fixture.
    init_session(s, dir.path(), dir.path());
    fs::create_directory(s.config_folder);
    host.attach();
    Create_NCD(s.nc());
    Create_NCD(*s.spare);
    // Gives the commands this fixture's listing, whose selection fields the pop-up tests read
    // directly.
    ui.list = &list;
    // All four command groups share one table; a tag is looked up together with its handler, so
    // equal tags in different groups do not collide.
    register_main_commands(table, s, ui);
    register_popup_commands(table, s, ui);
    register_display_commands(table, s, ui);
    register_dialog_commands(table, s, ui);
  }
  ~Fixture() {
    // Loads make the program's folder current; it goes with the fixture.
    fs::current_path(fs::temp_directory_path());
    // Both program records made in the constructor are released here, the spare one as well as the
    // current one.
    Free_NCD(s.nc());
    Free_NCD(*s.spare);
  }
  // An ASSERT in a helper returns only from the helper; a failed open stops load, but the calling
  // test keeps running.
  void load(const std::string& text) {
    write_file(dir / "P.NC", text);
    ASSERT_TRUE(open_NCD(s, ui, dir / "P.NC"));
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (int i = 0; i < s.nc().line_count; ++i) out.emplace_back(get_NCD_line_view(s.nc(), i));
    return out;
  }
  // These route a tag through the pop-up and the display click entry points with this fixture's
  // table.
  bool popup(int tag) { return spmenu_list_resetClick(s, ui, table, tag); }
  bool display(int tag) { return menu_vis_toolClick(s, ui, table, tag); }

  testing_support::TempDir dir;
  TSession s;
  Ui ui;
  TVLM_host host;
  Rows rows;
  NCD_EDIT_LIST list;
  TVLM_command_table table;
  // Scripts the answers of message boxes and records each box shown, with its text and caption.
  plat::ScriptedMessageBoxes boxes;
};

const char* const kTen = "O1\nG0X0\nG1X1\nG1X2\nG1X3\nG1X4\nG1X5\nG1X6\nG1X7\nM30\n";

}  // namespace

// Tags 41 to 44 are the four view presets. In every case track_z equals rot_z and track_x is rot_x
// minus 270; for example 290 gives 20.
TEST(MainCommands, ViewPresetsSetTheAnglesAndThePanelsTrackBars) {
  struct Case {
    int tag;
    float rot_x, rot_z;
    int track_z, track_x;
  } cases[] = {{41, 360, 0, 0, 90}, {42, 270, 0, 0, 0}, {43, 290, -50, -50, 20}, {44, 270, -90, -90, 0}};
  Fixture f;
  // One fixture serves every case, so draws is cleared first and each preset must redraw exactly
  // once with mode 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    f.ui.draws.clear();
    ASSERT_TRUE(open1Click(f.ui, f.table, c.tag));
    EXPECT_EQ(f.ui.view.rot_x, c.rot_x);
    EXPECT_EQ(f.ui.view.rot_z, c.rot_z);
    EXPECT_EQ(f.ui.track_z, c.track_z);
    EXPECT_EQ(f.ui.track_x, c.track_x);
    EXPECT_EQ(f.ui.draws, std::vector<int>{4});
  }
}

// Tags 11 and 12 set the zoom and pan modes (0x21, 0x22), tag 30 sets 19, and tag 31 sets 0x23.
// Only the last of these is checked as reported to the window; tag 34 flips the clip switch.
TEST(MainCommands, MouseModesAndTheClipButton) {
  Fixture f;
  f.s.form.zoom_pan_rotate = 0x23;
  open1Click(f.ui, f.table, 11);
  EXPECT_EQ(f.s.form.zoom_pan_rotate, 0x21);
  open1Click(f.ui, f.table, 12);
  EXPECT_EQ(f.s.form.zoom_pan_rotate, 0x22);
  open1Click(f.ui, f.table, 30);
  EXPECT_EQ(f.s.form.zoom_pan_rotate, 19);
  open1Click(f.ui, f.table, 31);
  EXPECT_EQ(f.s.form.zoom_pan_rotate, 0x23);
  EXPECT_EQ(f.ui.mouse, 0x23);
  open1Click(f.ui, f.table, 34);
  EXPECT_EQ(f.s.disp.clip_on, 1);
  EXPECT_TRUE(f.ui.checked["spbtn_clip"]);
  open1Click(f.ui, f.table, 34);
  EXPECT_EQ(f.s.disp.clip_on, 0);
}

TEST(MainCommands, NewProgramJumpFontIntervalAndControlPanel) {
  Fixture f;
  const fs::path was = fs::current_path();
  // New writes new_data.ncd into the current folder, so that folder is moved into the temporary
  // directory for the call and restored afterwards.
  fs::current_path(f.dir.path());
  ASSERT_TRUE(open1Click(f.ui, f.table, 1));
  // A new program is the five-line template, with the cursor on its G90 line.
  EXPECT_EQ(f.lines(), (std::vector<std::string>{"%", "G90G00X0Y0Z0", "", "M30", "%"}));
  EXPECT_EQ(f.s.nc().pos.cur_line, 1);
  EXPECT_EQ(f.s.nc().file_name, "new_data.ncd");
  EXPECT_EQ(f.s.file.path, f.dir / "new_data.ncd");
  fs::current_path(was);

  f.load(kTen);
  // The jump: cancelled changes nothing; 0 and beyond the end are clamped.
  const int before = f.s.nc().pos.cur_line;
  // No numbers are queued, so the prompt gets the cancel value and the cursor stays where it is.
  open1Click(f.ui, f.table, 20);
  EXPECT_EQ(f.s.nc().pos.cur_line, before);
  EXPECT_EQ(f.ui.asked.back().first, "移動先行番号");
  for (auto [typed, line] : std::vector<std::pair<int, int>>{{5, 4}, {0, 0}, {99, 9}}) {
    f.ui.numbers = {typed};
    f.s.nc().pos.mark_first = 3;
    open1Click(f.ui, f.table, 20);
    EXPECT_EQ(f.s.nc().pos.cur_line, line) << typed;
    EXPECT_EQ(f.s.nc().pos.mark_first, 0);
  }

  // Tag 24 picks the large list font (-18), stores it under LIST_VIEW_FONT_height and moves the
  // check from menu1_s to menu1_l.
  open1Click(f.ui, f.table, 24);
  EXPECT_EQ(f.ui.font, -18);
  EXPECT_EQ(f.s.env.read_env_int("LIST_VIEW_FONT_height", 0), -18);
  EXPECT_TRUE(f.ui.checked["menu1_l"]);
  EXPECT_FALSE(f.ui.checked["menu1_s"]);

  // A negative redraw interval is stored as 0, and the menu caption shows the value that was
  // stored.
  f.ui.numbers = {-5};
  open1Click(f.ui, f.table, 38);
  EXPECT_EQ(f.s.disp.INTERVAL_REDRAW_LIST, 0);
  EXPECT_EQ(f.ui.caption["menu_hi_speed_interval"], "高速再生時でのリスト変更サイクル(現在値: 0 行ごと)");

  open1Click(f.ui, f.table, 27);
  EXPECT_TRUE(f.ui.controler);
  open1Click(f.ui, f.table, 27);
  EXPECT_FALSE(f.ui.controler);

  // The launcher records launches only while it is alive; tag 35 opens the program folder itself.
  plat::RecordingLauncher launcher;
  open1Click(f.ui, f.table, 35);
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_TRUE(launcher.calls[0].open);
  EXPECT_EQ(launcher.calls[0].program, f.s.program_folder);
}

TEST(DisplayCommands, TogglesFlipTheirSwitchMarkPanelAndRedraw) {
  struct Case {
    int tag;
    const char* item;
    // A pointer to a member lets one loop flip and read any of these one-byte switches.
    std::uint8_t Tdisp_status::*field;
    bool panel, redraw;
  } cases[] = {
      {1, "menu_vis_tool", &Tdisp_status::VIS_TOOL, true, true},
      {2, "menu_vis_holder", &Tdisp_status::VIS_HOLDER, false, true},
      {5, "menu_chk_cursor_path", &Tdisp_status::cursor_path_flag, true, false},
      {8, "menu_invis_G00", &Tdisp_status::INVIS_G00, true, true},
      {12, "menu_vis_loc", &Tdisp_status::VIS_LOC_FLAG, false, false},
      {14, "menu_vis_boundary", &Tdisp_status::VIS_BOUNDARY, false, true},
      {21, "menu_saving_err_data", &Tdisp_status::SAVING_ERR_DATA, false, false},
      {26, "menu_TOOL_draw_at_BACKSCREEN", &Tdisp_status::TOOL_DRAW_AT_BG, false, true},
      {33, "menu_chk_seeTh_path", &Tdisp_status::CHK_SEETH_PATH, true, true},
      {34, "menu_chk_up_BALL_R", &Tdisp_status::CHK_UP_BALL_R, true, true},
  };
  Fixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Each switch is flipped twice so that both 0 to 1 and 1 to 0 are covered, and it ends where
    // it started.
    for (int round = 0; round < 2; ++round) {
      const std::uint8_t was = f.s.disp.*c.field;
      f.ui.draws.clear();
      const int syncs = f.ui.panel_syncs;
      ASSERT_TRUE(f.display(c.tag));
      EXPECT_EQ(f.s.disp.*c.field, was ? 0 : 1);
      EXPECT_EQ(f.ui.checked[c.item], !was);
      EXPECT_EQ(f.ui.panel_syncs > syncs, c.panel);
      EXPECT_EQ(f.ui.draws == std::vector<int>{4}, c.redraw);
    }
  }
  // The holder item is there only while the tool is shown.
  f.s.disp.VIS_TOOL = 1;
  f.display(1);
  EXPECT_FALSE(f.ui.visible["menu_vis_holder"]);
  // The radio groups.
  f.display(10);
  EXPECT_EQ(f.s.disp.PATH_COLORING, 1);
  EXPECT_TRUE(f.ui.checked["menu_path_Gcode"]);
  EXPECT_FALSE(f.ui.checked["menu_path_Fsokudo"]);
  f.display(25);
  EXPECT_EQ(f.s.disp.T_SET_LEFT_SPACE, 1);
  f.display(28);
  EXPECT_TRUE(f.ui.color24);
  EXPECT_TRUE(f.ui.checked["menu_select_24pf"]);
  f.display(29);
  EXPECT_FALSE(f.ui.color24);
  // While the menus are brought in line, nothing happens; the command holds the flag itself.
  f.s.menu.updating = true;
  EXPECT_FALSE(f.display(1));
  f.s.menu.updating = false;
  bool held = false;
  // Tag 3 has no display command of its own, so a probe is added there to see the flag set while a
  // command runs and cleared after it.
  f.table.add(VLM_handler::display, 3, [&] { held = f.s.menu.updating; });
  f.display(3);
  EXPECT_TRUE(held);
  EXPECT_FALSE(f.s.menu.updating);
}

TEST(DisplayCommands, SwitchesThatChangeReadingTokeniseAgainOnTheSameLine) {
  Fixture f;
  f.load("O1\nG0X100\nG1X1.Y200\nM30\n");
  Goto_NCD_line(f.s.nc(), 2);
  // Reads the X word of a line as the current tokenising gives it.
  auto x_of = [&](int line) {
    NCD_LINE_WORDS w;
    get_NCD_line_words(f.s.nc(), line, w);
    return w.x;
  };
  EXPECT_FLOAT_EQ(x_of(1), 0.1f);  // the default unit 0.001
  f.display(15);                   // unit 1
  EXPECT_FLOAT_EQ(x_of(1), 100.0f);
  EXPECT_EQ(f.s.nc().pos.cur_line, 2);
  EXPECT_TRUE(f.ui.checked["menu_unit_1"]);
  EXPECT_FALSE(f.ui.checked["menu_unit_4"]);
  EXPECT_EQ(f.ui.caption["menu_unit"], "小数点無しのときの設定単位 (1)");
  // The spare record gets the same unit, so both records read words alike.
  EXPECT_EQ(f.s.spare->parse.word_unit, f.s.nc().parse.word_unit);
  f.display(19);
  EXPECT_EQ(f.ui.caption["menu_unit"], "小数点無しのときの設定単位 (0.0001)");
  // The interpretation switches go to both records and are checked.
  const bool comp = f.s.nc().exec_opt.comp_enabled;
  f.display(32);
  EXPECT_EQ(f.s.nc().exec_opt.comp_enabled, !comp);
  EXPECT_EQ(f.s.spare->exec_opt.comp_enabled, !comp);
  EXPECT_EQ(f.ui.checked["menu_enabled_G4x"], !comp);
}

TEST(DisplayCommands, MenuHidingHidesTheMenusAndOffRestoresThem) {
  Fixture f;
  // Tag 31 turns menu hiding on: it also sets the mouse mode to 19 and shows the control panel; a
  // second click shows the items again.
  f.display(31);
  EXPECT_EQ(f.s.disp.INVIS_MENU_MODE, 1);
  EXPECT_TRUE(f.ui.menus_hidden);
  EXPECT_EQ(f.s.form.zoom_pan_rotate, 19);
  EXPECT_TRUE(f.ui.controler);
  for (const char* c : {"Find1", "ToolBar1", "Open1", "Exit1", "orBMP1"}) EXPECT_FALSE(f.ui.visible[c]) << c;
  f.display(31);
  EXPECT_FALSE(f.ui.menus_hidden);
  for (const char* c : {"Find1", "ToolBar1", "Open1", "Exit1", "orBMP1"}) EXPECT_TRUE(f.ui.visible[c]) << c;
  // Nothing while busy.
  plat::BusyGuard busy;
  set_invis_menu_mode(f.s, f.ui, true);
  EXPECT_FALSE(f.ui.menus_hidden);
}

TEST(PopupCommands, DrawingRangeFollowsTheCurrentStep) {
  Fixture f;
  f.load(kTen);
  NCD_POS& p = f.s.nc().pos;
  // Tag 99 has no pop-up command, so the click returns false.
  EXPECT_FALSE(spmenu_list_resetClick(f.s, f.ui, f.table, 99));  // no command: still redrawn
  Goto_NCD_line(f.s.nc(), 8);
  const int step = p.block_count;
  p.mark_first = 0;
  p.mark_last = 2;
  // Tag 1 sets both ends of the drawing range to the current block count, whatever the marks held
  // before.
  f.popup(1);
  EXPECT_EQ(p.mark_first, step);
  EXPECT_EQ(p.mark_last, step);
  Goto_NCD_line(f.s.nc(), 1);
  f.popup(2);
  EXPECT_EQ(p.mark_last, p.block_count);
  EXPECT_EQ(p.mark_first, p.block_count);
  // Tag 3 resets the range to every block, 0 to total_blocks - 1, and redraws with mode 4.
  f.popup(3);
  EXPECT_EQ(p.mark_first, 0);
  EXPECT_EQ(p.mark_last, p.total_blocks - 1);
  EXPECT_EQ(f.ui.draws.back(), 4);
  // Without lines the pop-up does nothing.
  Fixture empty;
  // A fixture that has loaded nothing has no lines, so the pop-up reports false.
  EXPECT_FALSE(empty.popup(3));
}

TEST(PopupCommands, DummyToolAndClipboardInsertAboveTheCurrentLine) {
  Fixture f;
  f.load(kTen);
  Goto_NCD_line(f.s.nc(), 4);
  f.popup(5);  // cancelled
  EXPECT_EQ(f.s.nc().line_count, 10);
  EXPECT_EQ(f.ui.asked.back().first, "ダミーの工具番号を指定してください。");
  f.ui.numbers = {7};
  f.popup(5);
  ASSERT_EQ(f.s.nc().line_count, 11);
  EXPECT_EQ(f.lines()[4], "(VLM C7 CHANGE TOOL)");
  EXPECT_EQ(f.lines()[5], "G1X3");
  EXPECT_EQ(f.s.nc().pos.cur_line, 5);
  // A negative tool number is written as tool 0.
  f.ui.numbers = {-3};
  f.popup(5);
  EXPECT_EQ(f.lines()[5], "(VLM C0 CHANGE TOOL)");

  f.ui.clip = "G0Z5\r\nG0Z6\r\n";
  f.popup(8);
  EXPECT_EQ(f.lines()[6], "G0Z5");
  EXPECT_EQ(f.lines()[7], "G0Z6");
  EXPECT_EQ(f.s.nc().pos.cur_line, 8);
  const int n = f.s.nc().line_count;
  // Text that did not come off the clipboard losslessly is not inserted, and one message box is
  // shown instead.
  f.ui.clip_lossless = false;
  f.popup(8);
  EXPECT_EQ(f.s.nc().line_count, n);
  ASSERT_EQ(f.boxes.shown.size(), 1u);
}

TEST(PopupCommands, SelectionCopyAndDelete) {
  Fixture f;
  f.load(kTen);
  // A row without a line number sets nothing.
  f.s.menu.popup_row_line = 0;
  f.popup(10);
  EXPECT_EQ(f.list.sel_start, 0);
  f.s.menu.popup_row_line = 5;
  f.popup(10);
  EXPECT_EQ(f.list.sel_start, 5);
  EXPECT_EQ(f.list.sel_fixed, 5);
  // The end from the row: 5..3 in order.
  f.s.menu.popup_row_line = 3;
  // Tag 14 copies rows 3 to 5 in file order even though the selection began at row 5, then clears
  // the selection.
  f.popup(14);
  EXPECT_EQ(f.ui.clip_out, "G1X1\r\nG1X2\r\nG1X3\r\n");
  EXPECT_EQ(f.list.sel_start, 0);

  f.s.menu.popup_row_line = 2;
  f.popup(13);
  EXPECT_EQ(f.list.sel_start, 1);
  EXPECT_EQ(f.list.sel_end, 10);
  f.popup(12);
  EXPECT_EQ(f.list.sel_start, 0);

  struct Case {
    int cur, after;
  } cases[] = {{1, 1}, {3, 2}, {4, 2}, {7, 4}};  // before, inside (first and last), after 3..5
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cur);
    Fixture g;
    g.load(kTen);
    Goto_NCD_line(g.s.nc(), c.cur);
    g.s.menu.popup_row_line = 3;
    g.popup(10);
    g.s.menu.popup_row_line = 5;
    // A new fixture for each case: tag 10 sets the start at row 3, tag 19 sets the end at row 5,
    // and tag 11 asks before deleting.
    g.popup(19);
    EXPECT_EQ(g.list.sel_end, 5);
    g.boxes.answer(plat::IDCANCEL);
    g.popup(11);
    EXPECT_EQ(g.s.nc().line_count, 10);
    EXPECT_EQ(g.boxes.shown.back().text, " 3 - 5 を削除しますか？");
    EXPECT_EQ(g.boxes.shown.back().caption, "選択範囲を削除");
    g.boxes.answer(plat::IDOK);
    g.popup(11);
    EXPECT_EQ(g.lines(), (std::vector<std::string>{"O1", "G0X0", "G1X4", "G1X5", "G1X6", "G1X7", "M30"}));
    EXPECT_EQ(g.s.nc().pos.cur_line, c.after);
    EXPECT_EQ(g.s.nc().file_name, "P.NC");
    EXPECT_EQ(g.s.file.path, g.dir / "P.NC");
    EXPECT_EQ(g.list.sel_start, 0);
    // The program's own file is untouched.
    EXPECT_EQ(read_file(g.dir / "P.NC"), kTen);
  }
}


TEST(DialogCommands, FindThroughTheDialogRemembersUpperCasePatterns) {
  Fixture f;
  f.load("O1\nG0X0\nG1X1\nG2X2\nG1X3\nM30\n");
  Goto_NCD_line(f.s.nc(), 1);
  f.ui.find_typed = "g1";
  f.ui.find_answer = FIND_DLG_OK;
  f.s.nc().pos.mark_first = 4;
  ASSERT_TRUE(open1Click(f.ui, f.table, 8));
  EXPECT_EQ(f.s.nc().pos.cur_line, 2);
  EXPECT_EQ(f.s.nc().pos.mark_first, 0);
  EXPECT_EQ(f.s.env.read_env_str("Find_diag_search_text", ""), "G1");
  // F3 and Ctrl+P search on with the stored texts; the dialog is not shown again.
  f.ui.find_shown = {};
  open1Click(f.ui, f.table, 9);
  EXPECT_EQ(f.s.nc().pos.cur_line, 4);
  open1Click(f.ui, f.table, 9);
  EXPECT_EQ(f.s.nc().pos.cur_line, 4);
  ASSERT_EQ(f.boxes.shown.size(), 1u);
  EXPECT_EQ(f.boxes.shown[0].text, "指定した文字列は見つかりませんでした");
  open1Click(f.ui, f.table, 10);
  EXPECT_EQ(f.s.nc().pos.cur_line, 2);
  // The dialog shows what it stored; list all fills the result window.
  f.ui.find_typed.clear();
  f.ui.find_answer = FIND_DLG_ALL;
  open1Click(f.ui, f.table, 8);
  EXPECT_EQ(f.ui.find_shown.search_text, "G1");
  EXPECT_EQ(f.ui.results_caption, "検索結果");
  EXPECT_EQ(f.ui.results, (std::vector<std::string>{"      3 : G1X1", "      5 : G1X3"}));
}

TEST(DialogCommands, ExternalProgramStartsAnArgumentListInTheCurrentFolder) {
  Fixture f;
  // The space and the quote in the file name check that paths are passed as whole arguments and
  // not re-split.
  const fs::path odd = f.dir / "a b\"q.NC";
  f.load("O1\nG0X0\nM30\n");
  fs::rename(f.dir / "P.NC", odd);
  f.s.file.path = odd;
  plat::RecordingLauncher launcher;
  const std::string nc = odd.string();
  const std::string tmp = TMP_file(f.s).string();
  struct Case {
    int choice;
    std::vector<std::string> args;
  } cases[] = {{0, {"-x", "two words"}}, {1, {"-x", "two words", tmp}}, {2, {"-x", "two words", nc}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    // The copy is removed before each case, so its existence shows what this case alone did.
    fs::remove(TMP_file(f.s));
    f.ui.exec_ok = true;
    // The quoted program path keeps its space, and "two words" stays one argument.
    f.ui.exec_typed = "\"/opt/my tools/viewer\" -x \"two words\"";
    f.ui.exec_choice = c.choice;
    ASSERT_TRUE(open1Click(f.ui, f.table, 45));
    ASSERT_FALSE(launcher.calls.empty());
    EXPECT_EQ(launcher.calls.back().program, fs::path("/opt/my tools/viewer"));
    EXPECT_EQ(launcher.calls.back().args, c.args);
    EXPECT_EQ(launcher.calls.back().working_dir, fs::current_path());
    EXPECT_EQ(fs::exists(TMP_file(f.s)), c.choice == 1);
    if (c.choice == 1) {
      // Choice 1 writes the program to the temporary file with CR LF line ends.
      EXPECT_EQ(read_file(TMP_file(f.s)), "O1\r\nG0X0\r\nM30\r\n");
    }
    EXPECT_EQ(f.s.disp.OTHER_EXEC_R_NUM, c.choice);
    EXPECT_EQ(f.s.disp.OTHER_EXEC_LAST_DATA, f.ui.exec_typed);
  }
  EXPECT_EQ(f.ui.exec_nc, nc);
  EXPECT_EQ(f.ui.exec_shown.names[0], f.ui.exec_typed);
  // Cancel starts nothing; a failed start says so.
  const std::size_t n = launcher.calls.size();
  f.ui.exec_ok = false;
  open1Click(f.ui, f.table, 45);
  EXPECT_EQ(launcher.calls.size(), n);
  f.ui.exec_ok = true;
  // A launch that fails gets a box naming the command as it was typed.
  launcher.result = false;
  f.ui.exec_typed = "missing";
  open1Click(f.ui, f.table, 45);
  ASSERT_FALSE(f.boxes.shown.empty());
  EXPECT_EQ(f.boxes.shown.back().text, "missing を起動できませんでした。");
  // A stored choice out of range is read as 0.
  f.s.disp.OTHER_EXEC_R_NUM = 3;
  EXPECT_EQ(load_other_exec_settings(f.s).r_num, 0);
}

TEST(DialogCommands, HelpMenuAboutAndHelpFile) {
  Fixture f;
  plat::RecordingLauncher launcher;
  // Tag 4 shows the about box once. Tag 95 starts nothing until velmor.chm exists in the program
  // folder, and then opens that file.
  EXPECT_TRUE(MM_VersionClick(f.table, 4));
  EXPECT_EQ(f.ui.abouts, 1);
  MM_VersionClick(f.table, 95);
  EXPECT_TRUE(launcher.calls.empty());
  write_file(f.s.program_folder / "velmor.chm", "x");
  MM_VersionClick(f.table, 95);
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].program, f.s.program_folder / "velmor.chm");
}

TEST(FileDrop, TheFirstNcFileOpensAndItsFolderBecomesCurrent) {
  Fixture f;
  const fs::path sub = f.dir / "sub";
  fs::create_directory(sub);
  write_file(sub / "c.nc", "O1\nG0X1\nM30\n");
  write_file(sub / "d.nc", "O2\nM30\n");
  write_file(sub / "A.WOK", "x");
  write_file(sub / "b.nst", "x");
  auto cp = [](const fs::path& p) { return p.string(); };
  // A drop is refused when its first file is not an NC file, even if an NC file follows, and an
  // empty drop is refused too.
  EXPECT_FALSE(FileDrop1FileDrop(f.s, f.ui, {cp(sub / "A.WOK")}));
  EXPECT_FALSE(FileDrop1FileDrop(f.s, f.ui, {cp(sub / "b.nst"), cp(sub / "c.nc")}));
  EXPECT_FALSE(FileDrop1FileDrop(f.s, f.ui, {}));
  EXPECT_EQ(f.s.nc().line_count, 0);
  {
    plat::BusyGuard busy;
    EXPECT_FALSE(FileDrop1FileDrop(f.s, f.ui, {cp(sub / "c.nc")}));
  }
  f.s.menu.work_setup_active = true;
  // A drop is also refused while busy or during work set-up, and the refused drops load nothing.
  EXPECT_FALSE(FileDrop1FileDrop(f.s, f.ui, {cp(sub / "c.nc")}));
  f.s.menu.work_setup_active = false;
  // Only the first of two NC files is opened, and its folder becomes the current folder.
  EXPECT_TRUE(FileDrop1FileDrop(f.s, f.ui, {cp(sub / "c.nc"), cp(sub / "d.nc")}));
  EXPECT_EQ(f.s.nc().file_name, "c.nc");
  EXPECT_EQ(f.s.nc().line_count, 3);
  EXPECT_EQ(fs::current_path(), sub);
}

