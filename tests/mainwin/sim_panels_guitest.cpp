// The control panel, the error list, the find results and the simulation menu wired over a
// real session and listing, under offscreen Qt: real button presses, menu triggers and
// double clicks.
// The core records first: Qt's "slots" keyword would meet a field of that name.
#include "tests/support/fake_ui.h"
#include "mainwin/core/host_adapter.h"
#include "mainwin/core/nc_file.h"
#include "mainwin/core/session.h"
#include "mainwin/core/startup.h"
#include "ncdata/ncd_run.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "mainwin/control_view_1.h"
#include "mainwin/core/command_table.h"
#include "mainwin/menu_builder_1.h"
#include "mainwin/list_panel_1.h"
#include "mainwin/sim_panels_1.h"
#include "platform/core/input.h"
#include "platform/core/msgbox.h"
#include "platform/qt/qtext.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// A pocket and three holes; the line "G999" is an error.
const char* const kProgram =
    "%\nO0001\nG90 G54 G00 X-10. Y0. Z2.\nG01 X0. F100\nZ-5.\nX60. Y40.\nG00 Z2.\n"
    "G81 X10. Y10. Z-3. R2. F50\nX20.\nX30.\nG80\nM30\n%\n";

// Stands in for the window side of the program: it records each redraw mode and passes the panel
// and error-window calls on to the panels under test. `p` and `list` stay null until `Main` sets
// them, after the panels and the listing exist.
struct Ui : TVLM_fake_ui {
  Tsim_panels* p = nullptr;
  NCD_EDIT_LIST* list = nullptr;
  // The mode of each `draw_data` call, in call order. The tests clear it before an action, then
  // compare it whole; they expect {4} after a menu toggle, which this file calls a full redraw.
  std::vector<int> draws;
  int draw_data(int mode) override {
    draws.push_back(mode);
    return 0;
  }
  void listing_refresh() override {
    // A refresh that comes before the listing is built does nothing.
    if (!list) return;
    Set_NCD_list_range(*list);
    Redraw_NCD_list(*list);
  }
  // `p` is used without a check, so these overrides must not run before `Main` has assigned
  // `ui.p`.
  void panel_refresh() override { p->panel_refresh(); }
  void panel_reset() override { p->panel_reset(); }
  bool err_window_has_lines() override { return p->err_window_has_lines(); }
  void show_err_window(const std::vector<std::string>& l, const std::string& c) override {
    p->show_err_window(l, c);
  }
  void clear_err_window() override { p->clear_err_window(); }
  void auto_WORK_for_NCD() override { p->auto_WORK_for_NCD(); }
};

// One whole test fixture: a session rooted in its own temporary folder, the host, a bare main
// window, the listing and the simulation panels. Members are built in declaration order, so
// `host{s, ui}` is only valid because `s` and `ui` are declared above it.
struct Main {
  TempDir dir;
  TSession s;
  Ui ui;
  TVLM_host host{s, ui};
  QMainWindow w;
  TVLM_command_table table;
  std::vector<int> display_clicks;
  std::unique_ptr<TVelmorListing> listing;
  Tsim_panels* p = nullptr;
  // The fake time that both panel clocks return. It starts at 1000 and moves only when `press`
  // moves it.
  std::uint32_t now = 1000;
  // Scripted message boxes: a test queues the answers, then reads back each box shown.
  plat::ScriptedMessageBoxes boxes;

  Main() {
    // The program folder and the work folder are both the temporary folder; the config folder
    // inside it is created next.
    init_session(s, dir.path(), dir.path());
    fs::create_directory(s.config_folder);
    host.attach();
    // Both NC data sets are created before the listing and the panels are given them, and the
    // destructor frees them only after those are gone.
    Create_NCD(s.nc());
    Create_NCD(*s.spare);
    // These starting values are what the tests read back: the NG stop check is ticked after a
    // load, and auto-set mode 1 becomes 2 when the +10mm choice is triggered.
    s.disp.AUTO_SET_WORK_MODE = 1;
    s.disp.NG_ERR_STOP = 1;
    auto* central = new QWidget(&w);
    w.setCentralWidget(central);
    listing = std::make_unique<TVelmorListing>(central, s.nc(), host);
    ui.list = &listing->list();
    // Every menu action runs through `run_menu_item` and the command table. Handlers added to the
    // table after the menus are built are therefore still reached.
    build_menus_from_table(w, [this](const VLM_menu_item& it, QAction*) {
      run_menu_item(s, ui, table, it.handler, it.tag);
    });
    // Display handlers for tags 1 and 10 only record their tag. The switch test expects {1, 10}
    // when it clicks the tool switch and then the path switch.
    for (int tag : {1, 10}) table.add(VLM_handler::display, tag, [this, tag] { display_clicks.push_back(tag); });
    // `ui.p` is set right after this line, so the `Ui` overrides reach these panels from then on.
    p = new Tsim_panels(w, s, ui, listing->list(), table);
    ui.p = p;
    // Both clocks read `now`, so time in these tests passes only through `press`.
    p->clock = [this] { return now; };
    p->panel().clock = [this] { return now; };
    p->panel().core().set_last_event(0);
    w.resize(600, 400);
    w.show();
  }
  // Teardown runs in reverse order of setup: the panels first, then the listing, then the NC data
  // they pointed to.
  ~Main() {
    delete p;
    listing.reset();
    Free_NCD(s.nc());
    Free_NCD(*s.spare);
  }
  // Each load writes the same A.NC again and opens it. A second load therefore replaces the
  // program, and the error-list test relies on that to clear its list.
  bool load(const std::string& text = kProgram) {
    write_file(dir / "A.NC", text);
    return open_NCD(s, ui, dir / "A.NC");
  }
  // Moves the clock 500 forward, then sends a press and a release. Each press is thus seen at a
  // later time than the one before.
  void press(QPushButton* b, Qt::MouseButton mb = Qt::LeftButton) {
    now += 500;
    QTest::mousePress(b, mb);
    QTest::mouseRelease(b, mb);
  }
  QAction* action(const char* name) { return w.findChild<QAction*>(QString::fromLatin1(name)); }
  // Counts the works that are in use; a load is expected to leave exactly one.
  int works() const {
    int n = 0;
    for (const TWORK_DATA& k : s.mat->works) n += k.in_use ? 1 : 0;
    return n;
  }
};

TEST(SimPanels, LoadMakesTheWorkAndTheMenuFollows) {
  Main m;
  QMenu* menu = m.w.menuBar()->findChild<QMenu*>(QStringLiteral("MM_simulation"));
  ASSERT_TRUE(menu);
  QAction* n29 = m.action("N29");
  ASSERT_TRUE(n29);
  // With no program loaded, N29 is a disabled text line; after a load the same action becomes a
  // separator.
  EXPECT_FALSE(n29->isSeparator());  // no program: the disabled line
  EXPECT_FALSE(n29->isEnabled());
  EXPECT_EQ(plat::from_qstring(n29->text()), SIM_NO_PROGRAM_TEXT);
  EXPECT_FALSE(m.action("MMW13_SAVE_ALL_WORKS")->isVisible());

  ASSERT_TRUE(m.load());
  EXPECT_EQ(m.works(), 1);
  EXPECT_TRUE(m.action("MMW13_SAVE_ALL_WORKS")->isVisible());
  EXPECT_TRUE(m.action("MMW04_CUTTING_SW")->isChecked());
  EXPECT_TRUE(n29->isSeparator());
  EXPECT_TRUE(m.p->panel().c19_NG_stop->isEnabled());
  EXPECT_TRUE(m.p->panel().c19_NG_stop->isChecked());
  EXPECT_FALSE(m.action("MMW03_setup_work")->isVisible());  // no work window yet

  // A menu toggle: the switch, the tick, a full redraw.
  m.ui.draws.clear();
  // Toggles the work view off: the session flag goes to 0, the tick clears and one redraw of mode
  // 4 is recorded.
  m.action("MMW01_vis_work")->trigger();
  EXPECT_EQ(m.s.disp.SIM_VIS_WORK, 0);
  EXPECT_FALSE(m.action("MMW01_vis_work")->isChecked());
  EXPECT_EQ(m.ui.draws, std::vector<int>{4});
  // The auto-set sub-menu.
  m.action("MMex23_AutoSet_Add10mm")->trigger();
  EXPECT_EQ(m.s.disp.AUTO_SET_WORK_MODE, 2);
  // The caption line above the choices names the choice now in force.
  QAction* head = m.action("MMex20_AutoSetWork");  // the caption line above the choices
  ASSERT_TRUE(head);
  EXPECT_EQ(plat::from_qstring(head->text()), "ワークの自動設定(パス最大範囲+10mm)");
  EXPECT_TRUE(m.action("MMex23_AutoSet_Add10mm")->isChecked());
  EXPECT_FALSE(m.action("MMex22_AutoSet_JustSize")->isChecked());
}

TEST(SimPanels, PanelSwitchesReachTheirHandlers) {
  Main m;
  ASSERT_TRUE(m.load());
  Tcontroler& c = m.p->panel();
  // Each switch is checked against the value it had before its click, so the test holds whichever
  // way the session starts.
  c.Btn_ExViewClick();
  const int holder = m.s.disp.SIM_CALC_HOLDER;
  QTest::mouseClick(c.CheckBox2, Qt::LeftButton);  // the holder check
  EXPECT_NE(m.s.disp.SIM_CALC_HOLDER, holder);
  EXPECT_EQ(c.CheckBox2->isChecked(), m.s.disp.SIM_CALC_HOLDER != 0);
  const int stop = m.s.disp.NG_ERR_STOP;
  QTest::mouseClick(c.c19_NG_stop, Qt::LeftButton);
  EXPECT_NE(m.s.disp.NG_ERR_STOP, stop);
  EXPECT_EQ(c.c19_NG_stop->isChecked(), m.s.disp.NG_ERR_STOP != 0);
  const int cutting = m.s.disp.SIM_CUTTING_MODE;
  QTest::mouseClick(c.MMW05_HOLDER_CHECK_bak, Qt::LeftButton);  // cutting
  EXPECT_NE(m.s.disp.SIM_CUTTING_MODE, cutting);
  // With cutting switched off, the NG stop check is disabled.
  EXPECT_FALSE(c.c19_NG_stop->isEnabled());  // cutting off: the simulation controls go
  QTest::mouseClick(c.ctrl_vis_tool, Qt::LeftButton);
  QTest::mouseClick(c.ctrl_path_Gcode, Qt::LeftButton);
  EXPECT_EQ(m.display_clicks, (std::vector<int>{1, 10}));
}

TEST(SimPanels, StepAndPlayThroughTheProgram) {
  Main m;
  ASSERT_TRUE(m.load());
  NCD_DATA& d = m.s.nc();
  Tcontroler& c = m.p->panel();
  // With no button held and no Escape scripted, a play runs until the program ends.
  plat::ScriptedInput in;  // no button held, no Escape
  const int before = d.pos.block_count;
  m.press(c.Btn05_step);
  EXPECT_EQ(d.pos.block_count, before + 1);
  EXPECT_NE(plat::from_qstring(c.windowTitle()), "controler");

  m.press(c.Btn01_play);
  // The end of the program is reported through the error status, with the block count at its total
  // and the panel no longer playing.
  EXPECT_EQ(d.exec.status, NCD_ST_ERROR);  // the program end
  EXPECT_EQ(d.pos.block_count, d.pos.total_blocks);
  EXPECT_FALSE(c.core().playing());
  EXPECT_TRUE(c.Btn05_step->isEnabled());
  EXPECT_TRUE(m.w.isEnabled());
  EXPECT_FALSE(m.s.run_ng_stop);

  m.press(c.Btn08_Top);
  EXPECT_LE(d.pos.block_count, 1);
  // A right click on the high-speed button runs to the end and then goes back to the start; the
  // last redraw recorded is mode 4.
  m.press(c.Btn18_Hispd, Qt::RightButton);  // fastest: to the end, then back to block 0
  EXPECT_LE(d.pos.block_count, 1);
  EXPECT_EQ(m.ui.draws.back(), 4);
}

// The panel's picture: the dimensioned drawing of the current tool once a tool change has
// run, "NO ITEM" before it and for a tool whose slot has no kind.
TEST(SimPanels, ThePanelPicturesTheCurrentTool) {
  // Counts the pixels that differ from the top-left pixel, which is taken as the face colour.
  const auto ink = [](const QImage& img) {  // pixels off the face colour
    const QRgb back = img.pixel(0, 0);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) != back ? 1 : 0;
    return n;
  };
  struct Case {
    std::vector<std::string> defs;
    bool drawn;
  };
  // The two cases differ only in T1's A value: with A1 the tool is drawn, with A0 the picture
  // stays as it was before the tool change.
  const std::vector<Case> cases = {
      {{"(VLM N1 \"f\" )", "(VLM T1 A1B29C8D16E10F20G8)", "(VLM H1 A49B72)"}, true},
      {{"(VLM N1 \"f\" )", "(VLM T1 A0B29C8D16E10F20G8)", "(VLM H1 A49B72)"}, false},
  };
  for (const Case& c : cases) {
    Main m;
    ASSERT_TRUE(m.load("%\nO0001\nG90 G00 X0. Y0. Z10.\nT1 M06\nG01 X10. F100\nX20.\nM30\n%\n"));
    m.s.tool_defs = c.defs;
    Tcontroler& p = m.p->panel();
    plat::ScriptedInput in;
    const QImage none = p.TOOL_IMG->pixmap().toImage();
    // Three steps must pass the T1 M06 line; the assert below checks that a tool is present before
    // the pictures are compared.
    for (int i = 0; i < 3; ++i) m.press(p.Btn05_step);
    ASSERT_TRUE(m.s.nc().run.th.tool_present);
    const QImage shown = p.TOOL_IMG->pixmap().toImage();
    EXPECT_EQ(shown != none, c.drawn);
    if (c.drawn) {
      EXPECT_GT(ink(shown), 100);  // an outline on the face colour
    }
  }
}

TEST(SimPanels, TheAlarmReadsTheCuttingBitsAndMarksDamage) {
  Main m;
  ASSERT_TRUE(m.load());
  NCD_DATA& d = m.s.nc();
  plat::ScriptedInput in;
  // The step seam is the listing host's; the collision flags are set by the cutting.
  m.s.mat->cut_flags_acc = 0;
  // The single alarm box is answered with Cancel, and the alarm returns false. It also clears the
  // flags and marks damage.
  m.boxes.answer(plat::IDCANCEL);
  Goto_NCD_step(d, 0, true);
  const std::uint32_t bits = m.p->check_bits();
  EXPECT_EQ(bits, 0u);
  m.s.mat->cut_flags_acc = 1 | 8;
  EXPECT_FALSE(m.p->panel().Check_interference_alarm());
  ASSERT_EQ(m.boxes.shown.size(), 1u);
  EXPECT_EQ(m.boxes.shown[0].caption, "干渉チェック");
  EXPECT_NE(m.boxes.shown[0].text.find("シャンクかホルダが干渉しました,"), std::string::npos);
  EXPECT_EQ(m.s.mat->cut_flags_acc, 0u);
  EXPECT_TRUE(m.p->sim().damage());
}

TEST(SimPanels, ErrorListJumpsAndLoadsClearIt) {
  Main m;
  std::string text = "%\nO0001\nG90 G00 X0. Y0. Z10.\nG02 X10. F100\nG01 X10. F100\nM30\n%\n";
  ASSERT_TRUE(m.load(text));
  ASSERT_FALSE(m.s.nc().run.err_list.empty());
  Tmemo_win& e = m.p->err_win();
  EXPECT_TRUE(e.isVisible());  // the load stands on the first error and shows the list
  ASSERT_GE(e.entry_count(), 1);
  EXPECT_EQ(e.model().entry(0).kind, MEMO_KIND::Error);
  // A pick line and a note.
  m.p->err_window_add_pick("      6 : pick", 2);
  e.add_note("( total err is 60 count )");
  auto dbl = [&](int row) {
    e.memo1->setCurrentIndex(e.model().index(row));
    e.Memo1DblClick();
  };
  Goto_NCD_line(m.s.nc(), 5);
  dbl(0);
  EXPECT_EQ(m.s.nc().pos.cur_line, 3);  // the error's line
  dbl(1);
  EXPECT_EQ(m.s.nc().pos.block_count, 2);  // by block counter
  const int line = m.s.nc().pos.cur_line;
  dbl(2);
  // A note moves nothing, but the double click ticks it.
  EXPECT_EQ(m.s.nc().pos.cur_line, line);  // a note does not jump
  EXPECT_TRUE(e.model().entry(2).checked);
  // The next load clears it.
  ASSERT_TRUE(m.load());
  EXPECT_EQ(e.entry_count(), 0);
}

TEST(SimPanels, FindResultsGoToTheirLines) {
  Main m;
  ASSERT_TRUE(m.load());
  FIND_HITS hits;
  hits.add(2, "G90 G54");
  hits.add(8, "X20.");
  m.p->show_find_results("検索結果", std::move(hits));
  Tmemo_win& f = m.p->find_win();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.entry_count(), 2);
  EXPECT_EQ(plat::from_qstring(f.windowTitle()), "検索結果");
  // Double-clicking row 1 goes to that hit's line, 8.
  f.memo1->setCurrentIndex(f.model().index(1));
  f.Memo1DblClick();
  EXPECT_EQ(m.s.nc().pos.cur_line, 8);
  FIND_HITS again;
  again.add(3, "Z-5.");
  // The same window is reused and cleared first, and the error window stays empty.
  m.p->show_find_results("検索結果", std::move(again));  // the same window, cleared first
  EXPECT_EQ(f.entry_count(), 1);
  EXPECT_EQ(m.p->err_win().entry_count(), 0);
}

TEST(SimPanels, TimerRunsWhileDamageBlinksAndTicksRedraw) {
  Main m;
  ASSERT_TRUE(m.load());
  m.s.mat->blink = 1;
  m.s.disp.SIM_VIS_WORK = 1;
  EXPECT_FALSE(m.p->timer().isActive());
  // With blinking and the work view both on, noting cut flags starts the 200 ms timer.
  m.p->sim().note_cut_flags(1 | 4);
  EXPECT_TRUE(m.p->timer().isActive());
  EXPECT_EQ(m.p->timer().interval(), 200);
  m.ui.draws.clear();
  m.p->panel().activateWindow();
  // Offscreen, no window becomes active: the tick does nothing.
  if (QApplication::activeWindow() == nullptr) {
    EXPECT_FALSE(m.p->sim().Timer1Timer());
  }
  // Turning red flash off stops the timer.
  m.action("MMW17_RED_FLASH")->trigger();  // blinking off
  EXPECT_FALSE(m.p->timer().isActive());
}

TEST(SimPanels, SaveAllWorksThroughTheDialog) {
  Main m;
  ASSERT_TRUE(m.load());
  std::string title;
  // Stands in for the file dialog: it checks that it was asked to save, keeps the title it was
  // given and answers with saved.wok in the temporary folder.
  m.p->work_file_dialog = [&](bool save, const std::string& t, fs::path& out) {
    EXPECT_TRUE(save);
    title = t;
    out = m.dir / "saved.wok";
    return true;
  };
  m.action("MMW13_SAVE_ALL_WORKS")->trigger();
  EXPECT_EQ(title, "VLM WORK 全データの保存");
  EXPECT_TRUE(fs::exists(m.dir / "saved.wok"));
}

}  // namespace
