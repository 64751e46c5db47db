// The real main window's picks, marks, dialogs and menus, driven through the window system
// (under xvfb-run): the Ctrl+left pick into the error list, the measure pick, the ball-radius
// raise, the step mark, the print preview's margin, the work set-up and the menu-hiding mode,
// the tool list, the help items, the fit around the dimension texts and the GL table's settings.
#include "tests/support/velmor_window.h"

#include <QCheckBox>
#include <QAbstractScrollArea>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QStatusBar>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <cstdint>
#include <optional>

#include "common/stroke_font.h"
#include "mainwin/A_version_1.h"
#include "mainwin/control_view_1.h"
#include "common/widgets/ctrls_ex.h"
#include "mainwin/file_list_1.h"
#include "mainwin/core/menu_table.h"
#include "mainwin/core/view_fit.h"
#include "mainwin/core/view_tool.h"
#include "mainwin/list_panel_1.h"
#include "mainwin/memo_window_1.h"
#include "mainwin/other_exec_win_1.h"
#include "mainwin/sim_panels_1.h"
#include "mainwin/view/view_gl.h"
#include "mainwin/view_panel_1.h"
#include "mainwin/work_setting_windows.h"
#include "platform/core/cp932.h"
#include "platform/core/input.h"
#include "simulation/work_cells.h"
#include "platform/core/msgbox.h"
#include "platform/qt/qtext.h"
#include "tests/support/on_modal.h"
#include "tests/support/real_boxes.h"
#include "tests/support/text_fit.h"
#include "tooling/Work_set_win_2.h"
#include "tooling/cutter_set_win_1.h"
#include "tooling/path_color_set_win_1.h"
#include "tooling/preview_win_1.h"
#include "tooling/tool_list_win_1.h"

namespace fs = std::filesystem;
using testing_support::VelmorWindow;

namespace {

// Plays the sample, hides the tool and its holder, shows the fitted top view as it now stands
// and Ctrl+clicks a point that the first hole cut: that grid point, or none.
std::optional<VEC3> pick_a_cut_point(VelmorWindow& v) {
  TSession& s = v.s();
  Tmat& m = *s.mat;
  {
    plat::ScriptedInput in;  // the press stays down while PLAY runs
    testing_support::click_widget(v.w->sim_panels().panel().Btn01_play);
  }
  s.disp.VIS_TOOL = s.disp.VIS_HOLDER = 0;
  m.tool_mode = 0;
  v.top_view_fitted();
  v.key(Qt::Key_D, Qt::ControlModifier);  // redrawn as it now stands
  const TWORK_DATA& w = m.works[0];
  for (int i = 0; i < static_cast<int>(w.point_count()); ++i) {
    const VEC3 g = work_grid_point(w, i);
    if (g.x > 20 && g.x < 40 && g.y > 10 && g.y < 30 &&
        w.grid[static_cast<std::size_t>(i)].mark >= 0) {
      QTest::mouseClick(v.view(), Qt::LeftButton, Qt::ControlModifier, v.project(g.x, g.y, g.z));
      return g;
    }
  }
  return std::nullopt;
}

// A check box is clicked on its indicator.
void click_check(QCheckBox* c) {
  testing_support::click_widget(c, Qt::LeftButton, {}, QPoint(6, c->height() / 2));
}

// A program that cuts "X40." at Z 0 with T2, a ball end mill of radius 5.
void open_ball_program(VelmorWindow& v) {
  testing_support::write_file(v.work / "B.NC",
                              "%\r\nT2M06\r\nG90G00X0Y0Z10.\r\nG01Z0F100\r\nX40.\r\nM30\r\n%\r\n");
  testing_support::write_file(v.work / "B.nst",
                              "(VLM N2 \"BALL-R5\" )\r\n(VLM T2 A2H5.0C10B20D30E10F40G12)\r\n"
                              "(VLM H2 A49B72)\r\n");
  v.restart(v.work / "B.NC");
}

}  // namespace

TEST(VelmorWindow, ACtrlPickOfADamagedPointFillsTheErrorListAndShowsThePickedCell) {
  VelmorWindow v(testing_support::sample_program());
  TSession& s = v.s();
  Tmat& m = *s.mat;
  ASSERT_TRUE(m.works[0].in_use);
  Tcontroler& panel = v.w->sim_panels().panel();
  {
    plat::ScriptedInput in;  // the press stays down while PLAY runs
    testing_support::click_widget(panel.Btn01_play);
  }
  // The top view, fitted, without the tool over the pick; a grid point the pocket cut,
  // marked as cut by G00.
  s.disp.VIS_TOOL = s.disp.VIS_HOLDER = 0;
  m.tool_mode = 0;  // nor the cutting tool's body
  v.top_view_fitted();
  TWORK_DATA& w = m.works[0];
  int index = -1;
  for (int iy = 0; iy <= w.ny && index < 0; ++iy)
    for (int ix = 0; ix <= w.nx; ++ix) {
      const int i = iy * (w.nx + 1) + ix;
      if (w.xs[ix] > 20 && w.xs[ix] < 40 && w.ys[iy] > 10 && w.ys[iy] < 30 &&
          w.grid[static_cast<std::size_t>(i)].mark >= 0) {
        index = i;
        break;
      }
    }
  ASSERT_GE(index, 0);
  TGRID_POINT& gp = w.grid[static_cast<std::size_t>(index)];
  gp.col[2] = 1;
  gp.col[3] = 128;
  const int line = gp.mark;
  const VEC3 at = work_grid_point(w, index);
  v.key(Qt::Key_D, Qt::ControlModifier);
  Tmemo_win& err = v.w->sim_panels().err_win();
  const int lines_before = err.entry_count();
  QTest::mouseClick(v.view(), Qt::LeftButton, Qt::ControlModifier, v.project(at.x, at.y, at.z));
  NCD_DATA& d = s.nc();
  EXPECT_EQ(d.pos.cur_line, line);
  EXPECT_TRUE(err.isVisible());
  ASSERT_EQ(err.entry_count(), lines_before + 1);
  char head[32];
  std::snprintf(head, sizeof head, "%7d : ", line + 1);
  EXPECT_EQ(err.model().entry(err.entry_count() - 1).text, std::string(head) + "破損チェックあり : G00で加工,");
  EXPECT_EQ(err.model().entry(err.entry_count() - 1).value, d.pos.block_count);
  // The drawn range runs from the first block of the tool in force.
  EXPECT_EQ(d.pos.mark_first, d.run.st.tool_first_block);
  EXPECT_EQ(d.pos.mark_last, d.pos.block_count);
  // The picked point shows while the tool stands on it; the picked cell is the point's.
  EXPECT_EQ(m.pick_count, 1);
  EXPECT_EQ(m.pick.ix + m.pick.iy * (w.nx + 1), index);
  EXPECT_EQ(m.pick.damage, 128);
}

// A Ctrl pick marks a grid cell, whose lines the view draws while its work is in use;
// deleting the works or opening another program forgets it, so that a new work in the old
// slot does not show the old pick.
TEST(VelmorWindow, ThePickedCellIsForgottenWithItsWorksOrItsProgram) {
  struct Case {
    const char* name;
    bool delete_works;
  };
  for (const Case c : {Case{"delete all works, then open another program", true},
                       Case{"open another program", false}}) {
    SCOPED_TRACE(c.name);
    VelmorWindow v(testing_support::sample_program());
    testing_support::write_file(v.work / "OTHER.NC",
                                testing_support::read_file(testing_support::sample_program()));
    TSession& s = v.s();
    Tmat& m = *s.mat;
    ASSERT_TRUE(m.works[0].in_use);
    ASSERT_TRUE(pick_a_cut_point(v));
    ASSERT_EQ(m.pick.work, 0);
    ASSERT_EQ(m.pick_count, 1);
    if (c.delete_works) {
      plat::ScriptedMessageBoxes boxes;
      boxes.answer(plat::IDOK);
      ASSERT_TRUE(v.menu_item("MM_simulation", "MMW14_DELETE_ALL_WORKS"));
      ASSERT_EQ(boxes.shown.size(), 1u);
      ASSERT_FALSE(Check_Any_WORK(m));
      EXPECT_LT(m.pick.work, 0);
    }
    bool chosen = false;
    testing_support::on_modal(v.w, [&](QWidget* d) {
      auto* chooser = qobject_cast<TFILE_SELECTION*>(d);
      if (!chooser) {
        d->close();
        return;
      }
      chosen = true;
      chooser->ed_file->SetText((v.work / "OTHER.NC").string());
      chooser->accept();
    });
    ASSERT_TRUE(v.menu_item("File1", "Open1"));
    ASSERT_TRUE(chosen);
    QTest::qWait(50);
    ASSERT_EQ(s.nc().file_name, "OTHER.NC");
    ASSERT_TRUE(m.works[0].in_use);  // a work again in the picked work's slot
    EXPECT_LT(m.pick.work, 0);
    EXPECT_EQ(m.pick_count, 0);
  }
}

// A Ctrl pick in the fitted top view, whose works were drawn before, draws its cell's lines
// in the frame that follows: red from the work's side along X, blue along Y.
TEST(VelmorWindow, APickedCellShowsItsLinesOverTheWorksDrawnBefore) {
  VelmorWindow v(testing_support::sample_program());
  Tmat& m = *v.s().mat;
  const std::optional<VEC3> picked = pick_a_cut_point(v);
  ASSERT_TRUE(picked);
  ASSERT_EQ(m.pick.work, 0);
  const VEC3 at = *picked;
  const TWORK_DATA& w = m.works[0];
  const QImage img = v.w->gl_stat().grab(0).convertToFormat(QImage::Format_RGB32);
  const qreal dpr = v.view()->devicePixelRatio();
  // Whether a pixel of colour c lies within 2 pixels of the point.
  auto near_colour = [&](double x, double y, QRgb c) {
    const QPoint q = v.project(x, y, m.pick.top);
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const QPoint d(static_cast<int>(q.x() * dpr) + dx, static_cast<int>(q.y() * dpr) + dy);
        if (img.valid(d) && img.pixel(d) == c) return true;
      }
    return false;
  };
  EXPECT_TRUE(near_colour(at.x - 0.25 * (at.x - w.min.x), at.y, qRgb(255, 0, 0)));
  EXPECT_TRUE(near_colour(at.x, at.y - 0.25 * (at.y - w.min.y), qRgb(0, 0, 255)));
}

TEST(VelmorWindow, TheWorkWindowsCtrlArrowsMoveThePickedCellWithItsMark) {
  VelmorWindow v(testing_support::sample_program());
  TSession& s = v.s();
  Tmat& m = *s.mat;
  ASSERT_TRUE(v.menu_item("MM_simulation", "MMW03_setup_work"));
  TWorkSetWin& win = v.w->work_settings().work_window();
  ASSERT_TRUE(QTest::qWaitFor([&] { return win.isVisible(); }, 1000));
  // The work set-up closes the menus that would change the program under it.
  for (const char* name : work_setup_disabled_components()) {
    if (QMenu* mm = v.menu(name)) {
      EXPECT_FALSE(mm->menuAction()->isEnabled()) << name;
    }
  }
  EXPECT_FALSE(v.w->findChild<QToolBar*>(QStringLiteral("ToolBar1"))->isEnabled());
  auto* measure = win.findChild<QCheckBox*>(QStringLiteral("chk_MatrixLine"));
  ASSERT_TRUE(measure);
  if (!measure->isChecked()) click_check(measure);
  ASSERT_NE(s.disp.WSW_MatrixLine, 0);
  auto* edit = win.findChild<QLineEdit*>(QStringLiteral("ED_minX"));
  ASSERT_TRUE(edit);
  edit->setFocus();
  m.pick.work = -1;
  testing_support::key_to(edit, Qt::Key_Right, Qt::ControlModifier);
  testing_support::key_to(edit, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(m.pick.ix, 1);
  EXPECT_EQ(m.pick.iy, 1);
  const TWORK_DATA& w = m.works[m.pick.work];
  EXPECT_FLOAT_EQ(m.pick.x, w.xs[1]);
  EXPECT_EQ(m.pick.mark, w.grid[static_cast<std::size_t>(w.nx + 2)].mark);
  win.hide();
  QTest::qWait(20);
  EXPECT_TRUE(v.menu("Setting1")->menuAction()->isEnabled());
}

TEST(VelmorWindow, AMeasurePickTakesTheLinesEndAsTheFrameHeightAndStandsTheToolThere) {
  VelmorWindow v(testing_support::sample_program());
  TSession& s = v.s();
  // The pocket's side "X60." (line 13) at Z -2, seen from the top.
  v.top_view_fitted();
  const QPoint on_line = v.project(30, 40, -2);
  ASSERT_TRUE(v.menu_item("MM_simulation", "MMW03_setup_work"));
  TWorkSetWin& win = v.w->work_settings().work_window();
  ASSERT_TRUE(QTest::qWaitFor([&] { return win.isVisible(); }, 1000));
  auto* measure = win.findChild<QCheckBox*>(QStringLiteral("chk_MatrixLine"));
  auto* second = win.findChild<QCheckBox*>(QStringLiteral("chk_manual_cut_mode"));
  ASSERT_TRUE(measure && second);
  if (!measure->isChecked()) click_check(measure);
  if (!second->isChecked()) click_check(second);
  ASSERT_NE(s.disp.WSW_MatrixLine, 0);
  ASSERT_NE(s.disp.WSW_MANUAL_CUTMODE, 0);
  s.mat->frame_height = 7;
  Goto_NCD_line(s.nc(), 2);
  QTest::mouseClick(v.view(), Qt::RightButton, Qt::ControlModifier, on_line);
  EXPECT_EQ(s.nc().pos.cur_line, 13);
  EXPECT_FLOAT_EQ(s.mat->frame_height, -2.0f);
  const TVLM_view& view = v.w->findChild<Tview_panel*>()->view();
  EXPECT_NEAR(view.tool_position()[2], -2, 1e-4);
  EXPECT_NEAR(view.tool_position()[0], s.nc().exec.cur.x, 1e-3);
  EXPECT_NEAR(view.tool_position()[1], s.nc().exec.cur.y, 1e-3);
  const QLineEdit* shown = win.findChild<QLineEdit*>(QStringLiteral("ED_KEISOKU_VIEW"));
  ASSERT_TRUE(shown);
  char want[96];
  std::snprintf(want, sizeof want, "( %.3f , %.3f , %.3f)", s.nc().exec.cur.x, s.nc().exec.cur.y,
                -2.0);
  EXPECT_EQ(plat::from_qstring(shown->text()), want);
  // A step on to "G00Z50." (line 19), then a redraw from the work window: the tool shows
  // where the program stands, at the frame height.
  Goto_NCD_line(s.nc(), 18);
  {
    plat::ScriptedInput in;
    testing_support::click_widget(v.w->sim_panels().panel().Btn05_step);
  }
  ASSERT_EQ(s.nc().pos.cur_line, 19);
  ASSERT_NEAR(s.nc().exec.cur.z, 50, 1e-3);
  ASSERT_NEAR(view.tool_position()[2], 50, 1e-3);
  auto* see_through = win.findChild<QCheckBox*>(QStringLiteral("chk_SeeTh_mode"));
  ASSERT_TRUE(see_through);
  click_check(see_through);
  EXPECT_NEAR(view.tool_position()[2], -2, 1e-4);
  EXPECT_NEAR(view.tool_position()[0], s.nc().exec.cur.x, 1e-3);
  EXPECT_NEAR(view.tool_position()[1], s.nc().exec.cur.y, 1e-3);
  win.hide();
}

TEST(VelmorWindow, TheBallRadiusSwitchAndThePanelsBoxGoTogether) {
  VelmorWindow v;
  open_ball_program(v);
  TSession& s = v.s();
  ASSERT_GT(s.nc().line_count, 0);
  Tcontroler& panel = v.w->sim_panels().panel();
  EXPECT_EQ(panel.v34_chk_up_BALL_R->isChecked(), s.disp.CHK_UP_BALL_R != 0);
  if (s.disp.CHK_UP_BALL_R) {
    ASSERT_TRUE(v.menu_item("View1", "menu_chk_up_BALL_R"));
  }
  ASSERT_EQ(s.disp.CHK_UP_BALL_R, 0);
  // The front view; location mode; the cut "X40." at Z 0 and 5 above it.
  v.key(Qt::Key_2, Qt::ControlModifier);
  v.key(Qt::Key_A, Qt::ControlModifier);
  QToolBar* bar = v.w->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
  testing_support::click_widget(bar->widgetForAction(v.action("spbtn_location")));
  const QPoint low = v.project(20, 0, 0), high = v.project(20, 0, 5);
  ASSERT_GT(std::abs(low.y() - high.y()), 8);
  // (the raise is that of the tool in force: line 4 stands after T2M06)
  Goto_NCD_line(s.nc(), 3);
  QTest::mouseClick(v.view(), Qt::RightButton, {}, high);
  EXPECT_EQ(s.nc().pos.cur_line, 3);  // nothing drawn up there
  QTest::mouseClick(v.view(), Qt::RightButton, {}, low);
  EXPECT_EQ(s.nc().pos.cur_line, 4);
  // The panel's switch raises the path by the ball's radius 5.
  ASSERT_TRUE(v.menu_item("View1", "menu_chk_up_BALL_R"));
  EXPECT_EQ(s.disp.CHK_UP_BALL_R, 1);
  EXPECT_TRUE(panel.v34_chk_up_BALL_R->isChecked());
  EXPECT_TRUE(v.action("menu_chk_up_BALL_R")->isChecked());
  EXPECT_DOUBLE_EQ(tool_ball_radius(s, 2), 5.0);
  Goto_NCD_line(s.nc(), 3);
  QTest::mouseClick(v.view(), Qt::RightButton, {}, low);
  EXPECT_EQ(s.nc().pos.cur_line, 3);  // the cut is no longer drawn at its own height
  QTest::mouseClick(v.view(), Qt::RightButton, {}, high);
  EXPECT_EQ(s.nc().pos.cur_line, 4);
}

// With the path raised by the ball's radius, the read-out beside the tool shows Z raised as
// much.
TEST(VelmorWindow, TheReadOutShowsZRaisedAsThePath) {
  VelmorWindow v;
  open_ball_program(v);
  TSession& s = v.s();
  ASSERT_GT(s.nc().line_count, 0);
  s.disp.SIM_VIS_WORK = 0;
  if (!s.disp.VIS_LOC_FLAG) {
    ASSERT_TRUE(v.menu_item("View1", "menu_vis_loc"));
  }
  const TVLM_view& view = v.w->findChild<Tview_panel*>()->view();
  Tcontroler& panel = v.w->sim_panels().panel();
  if (!s.disp.CHK_UP_BALL_R) {
    ASSERT_TRUE(v.menu_item("View1", "menu_chk_up_BALL_R"));
  }
  Goto_NCD_line(s.nc(), 3);
  {
    plat::ScriptedInput in;
    testing_support::click_widget(panel.Btn05_step);
  }
  ASSERT_EQ(s.nc().pos.cur_line, 4);  // "X40." at Z 0, cut by the ball of radius 5
  EXPECT_EQ(view.readout_shown()[0], "X 40.000");
  EXPECT_EQ(view.readout_shown()[2], "Z  5.000");
}

TEST(VelmorWindow, TheBallRadiusRaiseIsDrawnForEachMoveByTheToolThatCutsIt) {
  VelmorWindow v;
  // The ball end mill R5 cuts X0..X40 at Z 0, then the flat end mill X60..X100 at Z -5.
  testing_support::write_file(v.work / "B.NC",
                              "%\r\nT2M06\r\nG90G00X0Y0Z10.\r\nG01Z0F100\r\nX40.\r\n"
                              "G00Z50.\r\nT1M06\r\nG00X60.Y0Z10.\r\nG01Z-5.F100\r\nX100.\r\n"
                              "G00Z50.\r\nM30\r\n%\r\n");
  testing_support::write_file(v.work / "B.nst",
                              "(VLM N1 \"FLAT\" )\r\n(VLM T1 A1B29C10D20E10F40G10)\r\n"
                              "(VLM H1 A49B72)\r\n"
                              "(VLM N2 \"BALL-R5\" )\r\n(VLM T2 A2H5.0C10B20D30E10F40G12)\r\n"
                              "(VLM H2 A49B72)\r\n");
  v.restart(v.work / "B.NC");
  TSession& s = v.s();
  ASSERT_GT(s.nc().line_count, 0);
  // (no tool, works or boundary box over the lines probed: the automatic work's top lies at
  // Z 0)
  s.disp.VIS_TOOL = 0;
  s.disp.VIS_BOUNDARY = 0;
  {
    plat::ScriptedMessageBoxes boxes;
    boxes.answer(plat::IDOK);
    ASSERT_TRUE(v.menu_item("MM_simulation", "MMW14_DELETE_ALL_WORKS"));
    ASSERT_FALSE(Check_Any_WORK(*s.mat));
  }
  if (s.disp.CHK_UP_BALL_R) {
    ASSERT_TRUE(v.menu_item("View1", "menu_chk_up_BALL_R"));
  }
  ASSERT_EQ(s.disp.CHK_UP_BALL_R, 0);
  v.key(Qt::Key_2, Qt::ControlModifier);
  v.key(Qt::Key_A, Qt::ControlModifier);
  QTest::qWait(20);
  const QPoint ball_low = v.project(20, 0, 0), ball_high = v.project(20, 0, 5);
  const QPoint flat_low = v.project(80, 0, -5), flat_high = v.project(80, 0, 0);
  ASSERT_GT(std::abs(ball_low.y() - ball_high.y()), 8);
  EXPECT_TRUE(v.drawn_near(ball_low));
  EXPECT_FALSE(v.drawn_near(ball_high));
  EXPECT_TRUE(v.drawn_near(flat_low));
  // The position does not matter: before the first tool change, and after the last one.
  for (int line : {0, 8}) {
    SCOPED_TRACE(line);
    Goto_NCD_line(s.nc(), line);
    ASSERT_TRUE(v.menu_item("View1", "menu_chk_up_BALL_R"));
    ASSERT_EQ(s.disp.CHK_UP_BALL_R, 1);
    QTest::qWait(20);
    EXPECT_TRUE(v.drawn_near(ball_high));
    EXPECT_FALSE(v.drawn_near(ball_low));
    EXPECT_TRUE(v.drawn_near(flat_low));  // the flat end mill's cut stays where it is
    EXPECT_FALSE(v.drawn_near(flat_high));
    ASSERT_TRUE(v.menu_item("View1", "menu_chk_up_BALL_R"));
    ASSERT_EQ(s.disp.CHK_UP_BALL_R, 0);
    QTest::qWait(20);
    EXPECT_TRUE(v.drawn_near(ball_low));
    EXPECT_FALSE(v.drawn_near(ball_high));
  }
}

TEST(VelmorWindow, AStepMarksTheCurrentMoveOverThePicture) {
  VelmorWindow v(testing_support::sample_program());
  TSession& s = v.s();
  s.disp.SIM_VIS_WORK = 0;  // the step draws onto the picture only without works
  Tcontroler& panel = v.w->sim_panels().panel();
  Goto_NCD_line(s.nc(), 12);
  v.key(Qt::Key_D, Qt::ControlModifier);
  const int plain = v.non_background();
  {
    plat::ScriptedInput in;
    testing_support::click_widget(panel.Btn05_step);
  }
  ASSERT_EQ(s.nc().pos.cur_line, 13);
  const int stepped = v.non_background();
  // The move "X60." in width 2 over the drawn path: a line of some 60 pixels more.
  EXPECT_GT(stepped, plain + 40);
  // The spindle turns here, but without the works no turning tool was drawn: the tool
  // timer (every 200 ms) redraws nothing, and the mark stays.
  ASSERT_EQ(s.nc().exec.spindle, 3);
  QTest::qWait(450);
  EXPECT_EQ(v.non_background(), stepped);
}

TEST(VelmorWindow, ThePrintPreviewsMarginAndQualityComeBackIntoTheSettingsAndMenus) {
  VelmorWindow v(testing_support::sample_program());
  TSession& s = v.s();
  ASSERT_EQ(s.disp.T_SET_LEFT_SPACE, 0);
  ASSERT_TRUE(v.action("menu_chk_upper")->isChecked());
  bool seen = false, started_upper = false;
  testing_support::on_modal(v.w, [&](QWidget* dlg) {
    auto* win = dynamic_cast<TPREVIEW_win*>(dlg);
    if (!win) {
      dlg->close();
      return;
    }
    seen = true;
    auto* upper = win->findChild<QAction*>(QStringLiteral("chk_upper"));
    auto* left = win->findChild<QAction*>(QStringLiteral("chk_left"));
    auto* high = win->findChild<QCheckBox*>(QStringLiteral("chk_high_quality"));
    if (!upper || !left || !high) {
      ADD_FAILURE() << "preview items";
      win->reject();
      return;
    }
    started_upper = upper->isChecked();
    QMenuBar* bar = win->findChild<QMenuBar*>();
    QMenu* other = qobject_cast<QMenu*>(left->associatedObjects().value(0));
    if (bar && other) testing_support::click_menu_item(bar, other, left);
    if (!high->isChecked()) click_check(high);
    win->reject();
  });
  QToolBar* bar = v.w->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
  testing_support::click_widget(bar->widgetForAction(v.action("spbtn_print_setup")));
  ASSERT_TRUE(seen);
  EXPECT_TRUE(started_upper);
  EXPECT_EQ(s.disp.T_SET_LEFT_SPACE, 1);
  EXPECT_TRUE(v.action("menu_chk_left")->isChecked());
  EXPECT_FALSE(v.action("menu_chk_upper")->isChecked());
  EXPECT_EQ(s.disp.POUT_HI_QUALITY, 1);
  EXPECT_TRUE(v.action("menu_hi_quality")->isChecked());
  EXPECT_FALSE(v.action("menu_normal_quality")->isChecked());
}

TEST(VelmorWindow, TheMenuHidingModeHidesTheCopyOutsAndTheSettings) {
  VelmorWindow v(testing_support::sample_program());
  ASSERT_TRUE(v.menu_item("View1", "menu_invis_menu_mode"));
  QTest::qWait(20);
  for (const char* name : menu_mode_hidden_components()) {
    SCOPED_TRACE(name);
    if (QAction* a = v.action(name)) EXPECT_FALSE(a->isVisible());
    else if (QMenu* m = v.menu(name)) EXPECT_FALSE(m->menuAction()->isVisible());
    else if (auto* t = v.w->findChild<QToolBar*>(QString::fromLatin1(name))) EXPECT_FALSE(t->isVisible());
    else ADD_FAILURE() << "not built";
  }
  EXPECT_FALSE(v.action("MM_36_MOVE")->isVisible());
  EXPECT_TRUE(v.menu("View1")->menuAction()->isVisible());
}

// The menu-hiding mode shows the control panel without its title-bar buttons, and gives them
// back when it ends.
TEST(VelmorWindow, TheMenuHidingModeTakesThePanelsBorderIconsAndGivesThemBack) {
  VelmorWindow v(testing_support::sample_program());
  Tcontroler& panel = v.w->sim_panels().panel();
  auto buttons_shown = [&] {
    const Qt::WindowFlags f = panel.windowHandle()->flags();
    return !(f & Qt::CustomizeWindowHint) || (f & Qt::WindowCloseButtonHint);
  };
  ASSERT_TRUE(panel.isVisible());
  ASSERT_TRUE(buttons_shown());
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    ASSERT_TRUE(v.menu_item("View1", "menu_invis_menu_mode"));
    QTest::qWait(20);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(buttons_shown(), !on);
    EXPECT_TRUE(panel.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
  }
}

// The tool list, the path colours and the magazine editor come up with the control panel
// out of the way, and it shows again when they close.
TEST(VelmorWindow, SettingsWindowsComeUpWithThePanelAway) {
  struct Case {
    const char* menu;
    const char* item;
    bool (*is_window)(QWidget*);
    bool keeps_folder;
  };
  const Case cases[] = {
      {"Tool1", "menu_tool_list_1", [](QWidget* d) { return dynamic_cast<TTOOL_LIST_win*>(d) != nullptr; },
       true},
      {"Setting1", "menu_path_color_set",
       [](QWidget* d) { return dynamic_cast<Tpath_color_set*>(d) != nullptr; }, false},
      {"Tool1", "N11", [](QWidget* d) { return dynamic_cast<Tcutter_set_win*>(d) != nullptr; }, false},
  };
  VelmorWindow v(testing_support::sample_program());
  Tcontroler& panel = v.w->sim_panels().panel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ASSERT_TRUE(panel.isVisible());
    const fs::path folder = fs::current_path();
    bool window_shown = false, panel_hidden = false;
    std::function<void(QWidget*)> answer = [&](QWidget* dlg) {
      if (auto* chooser = dynamic_cast<TFILE_SELECTION*>(dlg)) {  // the magazine's file first
        chooser->ed_file->SetText(std::string("MAG1"));
        testing_support::on_modal(v.w, answer);
        chooser->accept();
        return;
      }
      window_shown = c.is_window(dlg);
      panel_hidden = !panel.isVisible();
      if (c.keeps_folder) fs::current_path(v.desk.path());  // the list may move about
      static_cast<QDialog*>(dlg)->done(QDialog::Rejected);  // closed, nothing asked
    };
    testing_support::on_modal(v.w, answer);
    ASSERT_TRUE(v.menu_item(c.menu, c.item));
    EXPECT_TRUE(window_shown);
    EXPECT_TRUE(panel_hidden);
    EXPECT_TRUE(panel.isVisible());
    if (c.keeps_folder) {
      EXPECT_EQ(fs::current_path(), folder);
    }
  }
}

// A copy-out started from the File menu clears the listing's selection.
TEST(VelmorWindow, ACopyOutClearsTheListingsSelection) {
  VelmorWindow v(testing_support::sample_program());
  const NCD_EDIT_LIST& list = v.w->listing().list();
  // Everything selected through the listing's pop-up.
  QWidget* row = v.w->listing().panel()->row(2);
  QTest::mouseClick(v.w->windowHandle(), Qt::RightButton, {}, row->mapTo(v.w, QPoint(5, 5)));
  QMenu* popup = v.w->p_menu1();
  ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible() && popup->windowHandle(); }, 1000));
  QTest::qWait(20);
  QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {},
                    popup->actionGeometry(v.action("N30")).center());
  ASSERT_EQ(list.sel_start, 1);
  ASSERT_EQ(list.sel_end, v.s().nc().line_count);
  ASSERT_TRUE(v.menu_item("File1", "MM_37_X_MIRROR"));
  EXPECT_EQ(list.sel_start, 0);
  EXPECT_EQ(list.sel_end, 0);
}

TEST(VelmorWindow, ACardDoubleClickedInTheToolListOpensTheToolSettingsOnItsTool) {
  VelmorWindow v(testing_support::sample_program());
  TSession& s = v.s();
  Goto_NCD_line(s.nc(), 0);  // no tool in force yet
  int card_slot = -1, card_T = -1, settings_slot = -2;
  bool settings_shown = false;
  testing_support::on_modal(v.w, [&](QWidget* dlg) {
    auto* list = dynamic_cast<TTOOL_LIST_win*>(dlg);
    if (!list) {
      static_cast<QDialog*>(dlg)->reject();
      return;
    }
    // the settings window comes up once the list has closed on the picked card
    testing_support::on_modal(v.w, [&](QWidget* next) {
      if (auto* set = dynamic_cast<Tcutter_set_win*>(next)) {
        settings_shown = true;
        settings_slot = set->selected_slot();
      }
      static_cast<QDialog*>(next)->done(QDialog::Rejected);  // closed, nothing asked
    });
    const TTOOL_LIST_model& m = list->model();
    auto* area = list->findChild<QAbstractScrollArea*>();
    if (m.items.size() < 2 || !area) {
      list->reject();
      return;
    }
    const TLIST_ITEMS& card = m.items[1];
    card_slot = card.slot;
    card_T = card.T_number;
    QWidget* port = area->viewport();
    const int y = (card.top + card.bottom) / 2 - area->verticalScrollBar()->value();
    QTest::mouseDClick(port->window()->windowHandle(), Qt::LeftButton, {},
                       port->mapTo(port->window(), QPoint(port->width() / 2, y)));
  });
  ASSERT_TRUE(v.menu_item("Tool1", "menu_tool_list_1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings_shown; }, 3000));
  EXPECT_EQ(card_T, 2);
  EXPECT_EQ(settings_slot, card_slot);
}

// The about box's link labels and home-page button open their addresses with the desktop's
// handler (the README that comes with the program, the data folder); the button then closes
// the box.
TEST(VelmorWindow, TheAboutBoxOpensItsAddresses) {
  VelmorWindow v(testing_support::sample_program());
  plat::RecordingLauncher launcher;
  bool shown = false, open_after_links = false, closed_by_home = false;
  testing_support::on_modal(v.w, [&](QWidget* dlg) {
    auto* about = dynamic_cast<TA_version*>(dlg);
    if (!about) {
      static_cast<QDialog*>(dlg)->reject();
      return;
    }
    shown = true;
    for (QLabel* l : about->link_labels)  // a click on the link's first letters
      testing_support::click_widget(l, Qt::LeftButton, {}, QPoint(6, l->height() / 2));
    open_after_links = about->isVisible();
    testing_support::click_widget(about->HomePageButton);
    closed_by_home = !about->isVisible();
    if (!closed_by_home) about->reject();
  });
  ASSERT_TRUE(v.menu_item("MM_other", "MM_Version"));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(open_after_links);
  EXPECT_TRUE(closed_by_home);
  const fs::path readme = plat::executable_folder() / "README.md";
  EXPECT_TRUE(fs::is_regular_file(readme));
  const fs::path opened[] = {readme, plat::data_folder(), readme};
  ASSERT_EQ(launcher.calls.size(), std::size(opened));
  for (std::size_t i = 0; i < std::size(opened); ++i) {
    EXPECT_TRUE(launcher.calls[i].open);
    EXPECT_EQ(launcher.calls[i].program, opened[i]);
  }
}

TEST(VelmorWindow, TheHelpItemsSayThatNoHelpFileComesWithThisBuild) {
  VelmorWindow v(testing_support::sample_program());
  plat::ScriptedMessageBoxes boxes;
  ASSERT_TRUE(v.menu_item("MM_other", "MM96_HOME_PAGE"));
  ASSERT_TRUE(v.menu_item("MM_other", "MM97_MAIL"));
  ASSERT_EQ(boxes.shown.size(), 2u);
  for (const auto& b : boxes.shown) EXPECT_EQ(b.text, "ヘルプファイルは同梱されていません。");
}

TEST(VelmorWindow, TheFitTakesTheDimensionTextsIn) {
  VelmorWindow v;
  // A long thin path: the Y size's text stands right of it.
  testing_support::write_file(v.work / "L.NC", "%\r\nG90G00X0Y0Z0\r\nG01X300.F100\r\nY2.\r\nM30\r\n%\r\n");
  v.restart(v.work / "L.NC");
  TSession& s = v.s();
  ASSERT_NE(s.disp.VIS_BOUNDARY, 0);
  v.top_view_fitted();
  TGL_VIEW& g = v.gl_view();
  ViewBox box;
  box.lo[0] = 0, box.hi[0] = 300, box.hi[1] = 2;
  box.valid = true;
  const double h = g.pixel_size * 0.7 * std::max(1.0f, s.disp.dim_height);
  for (const ViewDimText& t : view_dimension_texts(box, h)) {
    TStroke_text st;
    make_3D_text_strokes(t.mode, t.text, st, 0, static_cast<float>(h * 0.3), static_cast<float>(h),
                         VEC3{static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.z)});
    for (int k = 0; k < st.count; ++k)
      for (int i = 0; i < st.glyphs[k].count; ++i) {
        const VEC3& p = st.glyphs[k].points[i];
        const QPoint q = v.project(p.x, p.y, p.z);
        EXPECT_GE(q.x(), 0) << t.text;
        EXPECT_LE(q.x(), g.panel_w) << t.text;
      }
  }
}

TEST(VelmorWindow, TheGLTableHasTheDesktopAndTheHiddenItemSwitchesItsVerboseLog) {
  VelmorWindow v(testing_support::sample_program());
  Tgl_func& gl = v.w->gl_stat();
  EXPECT_EQ(gl.desktop, plat::utf8_to_cp932(v.desk.path().string()));
  EXPECT_FALSE(gl.verbose);
  QAction* item = v.action("menu_saving_opengl_data");
  ASSERT_FALSE(item->isVisible());  // hidden: no click reaches it, its trigger stands in
  item->trigger();
  EXPECT_TRUE(gl.verbose);
  item->trigger();
  EXPECT_FALSE(gl.verbose);
}

TEST(VelmorWindow, AProgramWithErrorsOpensWithTheLocationItemChecked) {
  VelmorWindow v;
  testing_support::write_file(v.work / "E.NC", "%\r\nG90G00X0Y0\r\nG01X10.F100\r\nX20.F-50\r\nX30.\r\nM30\r\n%\r\n");
  plat::ScriptedMessageBoxes boxes;
  v.restart(v.work / "E.NC");
  TSession& s = v.s();
  ASSERT_FALSE(s.nc().run.err_list.empty());
  EXPECT_EQ(s.disp.VIS_LOC_FLAG, 1);
  EXPECT_TRUE(v.action("menu_vis_loc")->isChecked());
  // The first click turns it off, mark and switch together.
  ASSERT_TRUE(v.menu_item("View1", "menu_vis_loc"));
  EXPECT_EQ(s.disp.VIS_LOC_FLAG, 0);
  EXPECT_FALSE(v.action("menu_vis_loc")->isChecked());
}

// Qt's own dialogs speak the program's language: the work file dialog from the menu (after
// the question about the works), with its buttons and labels.
TEST(VelmorWindow, TheStandardDialogsSpeakJapanese) {
  testing_support::TempDir src;
  fs::copy_file(testing_support::sample_program(), src / "S.NC");
  VelmorWindow v(src / "S.NC");
  testing_support::RealBoxes boxes;
  boxes.answer(testing_support::BoxAnswer::click(QMessageBox::Ok));
  QStringList texts;
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d || !d->isVisible() || !d->windowHandle() || !d->windowHandle()->isExposed()) return;
    watch.stop();
    for (const auto* b : d->findChildren<QAbstractButton*>())
      if (b->isVisible()) texts << b->text();
    for (const auto* l : d->findChildren<QLabel*>())
      if (l->isVisible()) texts << l->text();
    QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
  });
  watch.start();
  ASSERT_TRUE(v.menu_item("MM_simulation", "MMW18_READ_ALL_WORKS"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !texts.isEmpty() && !QApplication::activeModalWidget(); },
                              3000));
  EXPECT_EQ(boxes.shown.size(), 1u);
  for (const char* t : {"開く(&O)", "キャンセル", "ファイル名(&N):", "ファイルの種類:"})
    EXPECT_TRUE(texts.contains(plat::to_qstring(t))) << plat::cp932_to_utf8(t) << " in "
                                                     << texts.join(u'|').toStdString();
}

// Every text of these windows shows whole at their default size and as they grow: the print
// preview's panel, the error window's lines and the external program's command line.
TEST(VelmorWindow, TextsShowWholeAtTheDefaultSizeAndWider) {
  VelmorWindow v;
  // The first error's line is short, a later one long.
  testing_support::write_file(v.work / "E.NC",
                              "%\r\nG90G00X0Y0\r\nX1.F-5\r\nG01X10.F100\r\nG02X20.Y0I0J0\r\n"
                              "X30.\r\nM30\r\n%\r\n");
  plat::ScriptedMessageBoxes boxes;
  v.restart(v.work / "E.NC");
  // What is cut in `w`: its captions, the lines of a list, a status bar's message.
  auto cut = [](QWidget* w) {
    std::vector<std::string> out = testing_support::clipped_captions(*w);
    // A caption that its parents or the window's edge hide in part.
    for (auto* c : w->findChildren<QWidget*>()) {
      if (!c->isVisible() || !(qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c)))
        continue;
      if (c->visibleRegion() != QRegion(c->rect()))
        out.push_back(c->objectName().toStdString() + " hidden in part");
    }
    for (auto* list : w->findChildren<QListView*>()) {
      const int room = list->viewport()->width();
      for (int r = 0; r < list->model()->rowCount(); ++r) {
        const QModelIndex i = list->model()->index(r, 0);
        const QString text = i.data().toString();
        const int need = list->fontMetrics().horizontalAdvance(text);
        const QRect at = list->visualRect(i);
        if (at.width() < need || at.right() >= room) out.push_back(text.toStdString());
      }
    }
    for (auto* bar : w->findChildren<QStatusBar*>()) {
      const QString m = bar->currentMessage();
      if (bar->fontMetrics().horizontalAdvance(m) + 18 > bar->width()) out.push_back(m.toStdString());
    }
    return out;
  };
  auto at_default_and_wider = [&](QWidget* w, const char* what) {
    SCOPED_TRACE(what);
    if (!QTest::qWaitForWindowExposed(w)) return;
    EXPECT_EQ(cut(w), std::vector<std::string>{}) << w->width() << "x" << w->height();
    w->resize(w->width() + 200, w->height());
    QTest::qWait(20);
    EXPECT_EQ(cut(w), std::vector<std::string>{}) << w->width() << "x" << w->height();
  };

  ASSERT_TRUE(v.menu_item("View1", "menu_vis_err_win"));
  Tmemo_win& err = v.w->sim_panels().err_win();
  ASSERT_GE(err.entry_count(), 2);
  at_default_and_wider(&err, "errors");
  err.hide();

  bool seen = false;
  testing_support::on_modal(v.w, [&](QWidget* d) {
    seen = true;
    if (auto* exec = dynamic_cast<Tother_exec_win*>(d)) {
      exec->exec_name->lineEdit()->selectAll();
      QTest::keyClicks(exec->exec_name->lineEdit(),
                       QStringLiteral("/usr/local/bin/a-program-with-a-rather-long-name --option"));
      testing_support::click_widget(exec->findChild<QRadioButton*>(QStringLiteral("rg1_2")));
      at_default_and_wider(d, "exec");
    } else {
      ADD_FAILURE() << d->metaObject()->className();
    }
    d->close();
  });
  ASSERT_TRUE(v.menu_item("File1", "N34"));
  EXPECT_TRUE(seen);

  seen = false;
  testing_support::on_modal(v.w, [&](QWidget* d) {
    seen = true;
    EXPECT_TRUE(dynamic_cast<TPREVIEW_win*>(d)) << d->metaObject()->className();
    at_default_and_wider(d, "preview");
    d->close();
  });
  QToolBar* bar = v.w->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
  testing_support::click_widget(bar->widgetForAction(v.action("spbtn_print_setup")));
  EXPECT_TRUE(seen);
}

// The holder can be shown only with the tool: 工具の表示 off, from the menu or from the
// panel's box, takes away the holder's menu item and the panel's holder box; on brings them
// back.
TEST(VelmorWindow, TheHolderSwitchesShowOnlyWithTheTool) {
  VelmorWindow v(testing_support::sample_program());
  TSession& s = v.s();
  Tcontroler& panel = v.w->sim_panels().panel();
  if (!panel.expanded()) testing_support::click_widget(panel.Btn_ExView);
  ASSERT_TRUE(panel.expanded());
  struct Way {
    const char* what;
    std::function<void()> toggle;
  };
  const Way ways[] = {
      {"the menu", [&] { ASSERT_TRUE(v.menu_item("View1", "menu_vis_tool")); }},
      {"the panel's box", [&] { click_check(panel.ctrl_vis_tool); }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    ASSERT_EQ(s.disp.VIS_TOOL, 1);
    EXPECT_TRUE(v.action("menu_vis_holder")->isVisible());
    EXPECT_TRUE(panel.ctrl_vis_holder->isVisibleTo(&panel));
    w.toggle();
    ASSERT_EQ(s.disp.VIS_TOOL, 0);
    EXPECT_FALSE(panel.ctrl_vis_tool->isChecked());
    EXPECT_FALSE(v.action("menu_vis_holder")->isVisible());
    EXPECT_FALSE(panel.ctrl_vis_holder->isVisibleTo(&panel));
    w.toggle();
    ASSERT_EQ(s.disp.VIS_TOOL, 1);
    EXPECT_TRUE(v.action("menu_vis_holder")->isVisible());
    EXPECT_TRUE(panel.ctrl_vis_holder->isVisibleTo(&panel));
  }
}
