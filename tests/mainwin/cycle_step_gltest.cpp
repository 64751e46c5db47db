// Stepping through canned cycles on the real main window and control panel under xvfb-run:
// ＞ runs one sub-move of a cycle, ＞＞ runs on to the cycle's next stop, and where the
// simulation stands inside a cycle's block the tool, the listing, the panel's read-outs, the
// view's read-out, the drawn path, a pick and the works show that sub-move.
// The core records first: Qt's keyword macros (slots) would break their declarations.
#include "mainwin/core/session.h"
#include "ncdata/ncd_run.h"
#include "simulation/work_store.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mainwin/control_view_1.h"
#include "mainwin/core/control_panel.h"
#include "mainwin/list_panel_1.h"
#include "mainwin/sim_panels_1.h"
#include "mainwin/velmor_1.h"
#include "mainwin/view/view_gl.h"
#include "mainwin/view_panel_1.h"
#include "platform/core/input.h"
#include "platform/core/msgbox.h"
#include "platform/qt/qtext.h"
#include "tests/support/velmor_window.h"

namespace fs = std::filesystem;
using testing_support::VelmorWindow;

namespace {

// Three G81 holes at Y10 (G99: back to R between them), then two G83 holes with Q5 at Y30
// (G98: back to Z20), 0-based lines 5-7 and 9-10.
const char kProgram[] =
    "%\r\n"
    "O0001\r\n"
    "T1M06\r\n"
    "G90G54G00X0Y0Z50.\r\n"
    "S1000M03\r\n"
    "G99G81X10.Y10.Z-5.R2.F100\r\n"
    "X20.\r\n"
    "X30.\r\n"
    "G80G00Z20.\r\n"
    "G98G83X50.Y30.Z-12.R2.Q5.F80\r\n"
    "X60.\r\n"
    "G80G00Z50.\r\n"
    "M30\r\n"
    "%\r\n";

// A flat end mill of diameter 10 for T1.
const char kTools[] =
    "(VLM N1 \"FLAT\" )\r\n(VLM T1 A1B29C10D20E10F40G10)\r\n(VLM H1 A49B72)\r\n";

// Where the simulation stands after a click: the current line, the tool, the panel's
// stat_2 and the read-out's Z line (the line that carries the sub-step; null where the
// redraw shows the marker only).
struct Stop {
  int line;
  double x, y, z;
  const char* stat_2;
  const char* readout_z;
};

// The program and its tools in a folder of their own, for the window to start on.
fs::path program_folder(const testing_support::TempDir& dir) {
  testing_support::write_file(dir.path() / "CYC.NC", kProgram);
  testing_support::write_file(dir.path() / "CYC.nst", kTools);
  return dir.path() / "CYC.NC";
}

struct Cycles {
  testing_support::TempDir dir;
  VelmorWindow v;
  TSession& s;
  NCD_DATA& d;
  Tcontroler& panel;
  const TVLM_view& view;

  explicit Cycles(bool works)
      : v(program_folder(dir)), s(v.s()), d(s.nc()), panel(v.w->sim_panels().panel()),
        view(v.w->findChild<Tview_panel*>()->view()) {
    s.disp.SIM_VIS_WORK = works ? 1 : 0;
    if (!s.disp.VIS_LOC_FLAG) {
      EXPECT_TRUE(v.menu_item("View1", "menu_vis_loc"));
    }
  }

  void click(QPushButton* b) {
    plat::ScriptedInput in;
    QTest::qWait(CONTROLER_DEBOUNCE_MS + 20);  // the panel's debounce
    testing_support::click_widget(b);
  }
  std::string stat_2() const { return plat::from_qstring(panel.stat[1]->text()); }
  // The listing's row of line n starts with the star of the current line.
  bool starred(int n) {
    char head[16];
    std::snprintf(head, sizeof head, "%8d : ", n + 1);
    TListPanel* list = v.w->findChild<TListPanel*>();
    for (int i = 0; i < 50 && list; ++i) {
      const std::string b = list->row(i)->bytes();
      if (b.size() > 1 && b.compare(1, std::string(head).size(), head) == 0) return b[0] == '*';
    }
    return false;
  }
  void expect_at(const Stop& st) {
    EXPECT_EQ(d.pos.cur_line, st.line);
    EXPECT_TRUE(starred(st.line));
    const float* p = view.tool_position();
    EXPECT_NEAR(p[0], st.x, 1e-3);
    EXPECT_NEAR(p[1], st.y, 1e-3);
    EXPECT_NEAR(p[2], st.z, 1e-3);
    EXPECT_EQ(stat_2(), st.stat_2);
    if (st.readout_z) {
      EXPECT_EQ(view.readout_shown()[2], st.readout_z);
    }
  }
  void walk(QPushButton* b, const std::vector<Stop>& stops) {
    for (std::size_t i = 0; i < stops.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "click " << i + 1);
      click(b);
      expect_at(stops[i]);
    }
  }
};

// From line 4, the drilling cycle's first hole and the next hole's positioning: each of
// its sub-moves is a stop of both buttons.
std::vector<Stop> drilling_stops() {
  return {
      {5, 10, 10, 50, "G49     G40    (FF)", "Z 50.000 (FF) (55.000)"},  // positioning
      {5, 10, 10, 2, "G49     G40    (FF)", "Z  2.000 (FF) (7.000)"},     // to R
      {5, 10, 10, -5, "G49     G40    (F100)", "Z -5.000 (F100) (0.000)"},  // to the bottom
      {5, 10, 10, 2, "G49     G40    ", "Z -5.000"},  // back to R: the line is done
      {6, 20, 10, 2, "G49     G40    (FF)", "Z  2.000 (FF) (7.000)"},  // the next hole
  };
}

// From line 8, every sub-move of the peck cycle's first hole: positioning, to R, then each
// peck (the depth left, or the peck for the feed and the retracts), at last the bottom and
// the return to the initial level.
std::vector<Stop> peck_stops() {
  return {
      {9, 50, 30, 20, "G49     G40    (FF)", "Z 20.000 (FF) (32.000)"},
      {9, 50, 30, 2, "G49     G40    (FF)", "Z  2.000 (FF) (14.000)"},
      {9, 50, 30, -3, "G49     G40    (F80)", "Z -3.000 (F80) (5.000mm)"},
      {9, 50, 30, 2, "G49     G40    (FF)", "Z  2.000 (FF) (5.000mm)"},
      {9, 50, 30, -2.9, "G49     G40    (FF)", "Z -2.900 (FF) (5.000mm)"},
      {9, 50, 30, -8, "G49     G40    (F80)", "Z -8.000 (F80) (5.000mm)"},
      {9, 50, 30, 2, "G49     G40    (FF)", "Z  2.000 (FF) (5.000mm)"},
      {9, 50, 30, -7.9, "G49     G40    (FF)", "Z -7.900 (FF) (5.000mm)"},
      {9, 50, 30, -12, "G49     G40    (F80)", "Z -12.000 (F80) (0.000)"},
      {9, 50, 30, 20, "G49     G40    ", "Z -12.000"},
  };
}

TEST(CycleSubStep, SingleStepRunsOneSubMoveOfACycle) {
  Cycles c(false);
  ASSERT_EQ(c.d.line_count, 14);
  ASSERT_EQ(c.panel.Btn16_step2->text(), plat::to_qstring("＞"));
  Goto_NCD_line(c.d, 3);
  c.click(c.panel.Btn16_step2);  // a block outside a cycle: one block
  c.expect_at({4, 0, 0, 50, "G49     G40    ", "Z 50.000"});
  c.walk(c.panel.Btn16_step2, drilling_stops());
  Goto_NCD_line(c.d, 8);
  c.walk(c.panel.Btn16_step2, peck_stops());
}

TEST(CycleSubStep, StepToNextStopStopsAtEachHolesPositioningApproachBottomAndReturn) {
  Cycles c(false);
  Goto_NCD_line(c.d, 4);
  ASSERT_EQ(c.panel.Btn05_step->text(), plat::to_qstring("＞＞"));
  // A drilling cycle stops at each of its sub-moves.
  std::vector<Stop> stops = drilling_stops();
  // already at R: on to the bottom; once done the read-out keeps the cycle's Z
  stops.push_back({6, 20, 10, -5, "G49     G40    (F100)", "Z -5.000 (F100) (0.000)"});
  stops.push_back({6, 20, 10, 2, "G49     G40    ", "Z -5.000"});
  c.walk(c.panel.Btn05_step, stops);
  // The pecks go by in one step, down to the bottom.
  Goto_NCD_line(c.d, 8);
  const std::vector<Stop> p = peck_stops();
  c.walk(c.panel.Btn05_step,
         {p[0], p[1], p[8], p[9], {10, 60, 30, 20, "G49     G40    (FF)", "Z 20.000 (FF) (32.000)"}});
}

// The grid point of the work nearest to (x, y).
const TGRID_POINT& grid_at(const TWORK_DATA& k, float x, float y) {
  const int i = std::clamp(static_cast<int>(std::lround((x - k.min.x) / k.step_x)), 0, k.nx);
  const int j = std::clamp(static_cast<int>(std::lround((y - k.min.y) / k.step_y)), 0, k.ny);
  return k.grid[static_cast<std::size_t>(j) * static_cast<std::size_t>(k.nx + 1) +
                static_cast<std::size_t>(i)];
}

// Inside a cycle's block a full redraw shows the sub-moves made so far and none to come, a
// pick of one of them gives the line after the cycle's, ＜ and the listing's Up go back to
// the state before the cycle's line, and the jumps and PLAY go on from there.
TEST(CycleSubStep, InsideACycleTheViewShowsWhatIsMadeAndBackStepsGoBeforeTheLine) {
  Cycles c(false);
  c.s.disp.VIS_TOOL = 0;  // nothing over the lines probed
  c.s.disp.VIS_BOUNDARY = 0;
  c.v.key(Qt::Key_2, Qt::ControlModifier);  // seen from the front: X across, Z up
  TListPanel& list = *c.v.w->listing().panel();
  TNcdRow* row8 = nullptr;
  for (int i = 0; i < 50 && !row8; ++i)
    if (list.row(i)->bytes().find("       9 : ") != std::string::npos) row8 = list.row(i);
  ASSERT_TRUE(row8);
  // Line 8 from a click on its row, the drawn path cleared there, down to the first peck.
  const auto into_first_peck = [&] {
    testing_support::click_widget(row8, Qt::LeftButton, {},
                                  QPoint(list.list()->prefix_x + 10, row8->height() / 2));
    ASSERT_EQ(c.d.pos.cur_line, 8);
    c.click(c.panel.Btn02_Clear);
    for (int i = 0; i < 3; ++i) c.click(c.panel.Btn16_step2);
    ASSERT_EQ(c.d.pos.cur_line, 9);
    ASSERT_NEAR(c.d.exec.cur.z, -3, 1e-6);
  };
  into_first_peck();
  c.v.key(Qt::Key_A, Qt::ControlModifier);  // fitted: a full redraw
  QTest::qWait(20);
  EXPECT_TRUE(c.v.drawn_near(c.v.project(50, 30, -1.5)));  // the first peck
  EXPECT_FALSE(c.v.drawn_near(c.v.project(50, 30, -8)));   // the pecks to come
  const Stop before_line{8, 30, 10, 20, "G49     G40    ", nullptr};
  c.click(c.panel.Btn06_Bstep);
  c.expect_at(before_line);
  EXPECT_FALSE(c.v.drawn_near(c.v.project(50, 30, -1.5)));
  // The listing's Up from inside the cycle: the same state.
  into_first_peck();
  testing_support::key_to(row8, Qt::Key_Up);
  EXPECT_EQ(c.d.pos.cur_line, 8);
  EXPECT_EQ(NCD_cycle_sub_steps(c.d), 0);
  EXPECT_NEAR(c.d.exec.cur.x, 30, 1e-6);
  EXPECT_NEAR(c.d.exec.cur.z, 20, 1e-6);
  EXPECT_TRUE(c.starred(8));
  EXPECT_EQ(c.stat_2(), before_line.stat_2);
  // A pick of the peck made: the line after the cycle's, 10, reached as a pick reaches it.
  into_first_peck();
  c.v.key(Qt::Key_A, Qt::ControlModifier);
  QTest::qWait(20);
  QTest::mouseClick(c.v.view(), Qt::RightButton, Qt::ControlModifier, c.v.project(50, 30, -1.5));
  EXPECT_EQ(c.d.pos.cur_line, 10);
  EXPECT_EQ(NCD_cycle_sub_steps(c.d), 0);
  // The jumps from inside the cycle stand after whole blocks.
  struct Jump {
    QPushButton* button;
    int line;
  };
  for (const Jump& j : {Jump{c.panel.Btn08_Top, 0}, Jump{c.panel.Btn04_PreT, 2},
                        Jump{c.panel.Btn14_PreO, 1}, Jump{c.panel.Btn03_NextT, 12},
                        Jump{c.panel.Btn15_NextO, 12}, Jump{c.panel.Btn07_end, 12}}) {
    SCOPED_TRACE(plat::from_qstring(j.button->text()));
    into_first_peck();
    c.click(j.button);
    EXPECT_EQ(c.d.pos.cur_line, j.line);
    EXPECT_EQ(NCD_cycle_sub_steps(c.d), 0);
  }
  // PLAY from inside the cycle runs on to the program's end.
  into_first_peck();
  c.click(c.panel.Btn01_play);
  EXPECT_EQ(c.d.pos.block_count, c.d.pos.total_blocks);
  EXPECT_EQ(c.d.exec.status, NCD_ST_ERROR);
}

// With the works shown, the cycles stepped sub-move by sub-move cut the work as they go and
// leave it exactly as the high-speed run, which takes each line whole (here from inside the
// first hole's block, where ＞ left it).
TEST(CycleSubStep, TheWorksCutSubMoveBySubMoveEndAsWhenEachLineRunsWhole) {
  std::vector<float> stepped, whole;
  {
    Cycles c(true);
    const TWORK_DATA& k = c.s.mat->works[0];
    ASSERT_TRUE(k.in_use);
    Goto_NCD_line(c.d, 4);
    std::vector<double> pecks;  // the depths cut at the first peck hole as the feeds reach them
    for (int i = 0; i < 60 && !(c.d.pos.cur_line == 10 && NCD_cycle_sub_steps(c.d) == 0); ++i) {
      c.click(c.panel.Btn16_step2);
      const NCD_EXEC& e = c.d.exec;
      if (NCD_cycle_sub_steps(c.d) > 0 && std::fabs(e.cur.x - 50) < 1e-6 &&
          (e.cyc.kind == 2 || e.cyc.kind == 53)) {
        pecks.push_back(e.cur.z);
        EXPECT_NEAR(grid_at(k, 50, 30).z, e.cur.z, 1e-4);
      }
    }
    ASSERT_EQ(c.d.pos.cur_line, 10);
    EXPECT_EQ(pecks, (std::vector<double>{-3, -8, -12}));
    for (const TGRID_POINT& p : k.grid) stepped.push_back(p.z);
  }
  {
    Cycles c(true);
    Goto_NCD_line(c.d, 4);
    c.click(c.panel.Btn16_step2);
    c.click(c.panel.Btn16_step2);
    ASSERT_EQ(NCD_cycle_sub_steps(c.d), 2);
    c.click(c.panel.Btn18_Hispd);
    const TWORK_DATA& k = c.s.mat->works[0];
    EXPECT_NEAR(grid_at(k, 60, 30).z, -12, 1e-4) << "the run went through the last hole";
    for (const TGRID_POINT& p : k.grid) whole.push_back(p.z);
  }
  ASSERT_FALSE(stepped.empty());
  EXPECT_EQ(stepped, whole);
}

}  // namespace
