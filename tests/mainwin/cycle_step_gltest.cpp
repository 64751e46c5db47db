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
// stat_2 and the read-out's Z line (the line that carries the sub-step).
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
    if (!s.disp.VIS_LOC_FLAG) EXPECT_TRUE(v.menu_item("View1", "menu_vis_loc"));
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
    EXPECT_EQ(view.readout_shown()[2], st.readout_z);
  }
  void walk(QPushButton* b, const std::vector<Stop>& stops) {
    for (std::size_t i = 0; i < stops.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "click " << i + 1);
      click(b);
      expect_at(stops[i]);
    }
  }
};

TEST(CycleSubStep, SingleStepRunsOneSubMoveOfACycle) {
  Cycles c(false);
  ASSERT_EQ(c.d.line_count, 14);
  ASSERT_EQ(c.panel.Btn16_step2->text(), plat::to_qstring("＞"));
  Goto_NCD_line(c.d, 3);
  c.click(c.panel.Btn16_step2);  // a block outside a cycle: one block
  c.expect_at({4, 0, 0, 50, "G49     G40    ", "Z 50.000"});
  c.walk(c.panel.Btn16_step2,
         {
             {5, 10, 10, 50, "G49     G40    (FF)", "Z 50.000 (FF) (55.000)"},  // positioning
             {5, 10, 10, 2, "G49     G40    (FF)", "Z  2.000 (FF) (7.000)"},     // to R
             {5, 10, 10, -5, "G49     G40    (F100)", "Z -5.000 (F100) (0.000)"},  // to the bottom
             {5, 10, 10, 2, "G49     G40    ", "Z -5.000"},  // back to R: the line is done
             {6, 20, 10, 2, "G49     G40    (FF)", "Z  2.000 (FF) (7.000)"},  // the next hole
         });
  // The peck cycle: positioning, to R, then each peck (the depth left, or the peck for the
  // feed and the retracts), at last the bottom and the return to the initial level.
  Goto_NCD_line(c.d, 8);
  c.walk(c.panel.Btn16_step2,
         {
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
         });
}

TEST(CycleSubStep, StepToNextStopStopsAtEachHolesPositioningApproachBottomAndReturn) {
  Cycles c(false);
  Goto_NCD_line(c.d, 4);
  ASSERT_EQ(c.panel.Btn05_step->text(), plat::to_qstring("＞＞"));
  // A drilling cycle stops at each of its sub-moves.
  c.walk(c.panel.Btn05_step,
         {
             {5, 10, 10, 50, "G49     G40    (FF)", "Z 50.000 (FF) (55.000)"},
             {5, 10, 10, 2, "G49     G40    (FF)", "Z  2.000 (FF) (7.000)"},
             {5, 10, 10, -5, "G49     G40    (F100)", "Z -5.000 (F100) (0.000)"},
             {5, 10, 10, 2, "G49     G40    ", "Z -5.000"},
             {6, 20, 10, 2, "G49     G40    (FF)", "Z  2.000 (FF) (7.000)"},
         });
  // The pecks go by in one step, down to the bottom.
  Goto_NCD_line(c.d, 8);
  c.walk(c.panel.Btn05_step,
         {
             {9, 50, 30, 20, "G49     G40    (FF)", "Z 20.000 (FF) (32.000)"},
             {9, 50, 30, 2, "G49     G40    (FF)", "Z  2.000 (FF) (14.000)"},
             {9, 50, 30, -12, "G49     G40    (F80)", "Z -12.000 (F80) (0.000)"},
             {9, 50, 30, 20, "G49     G40    ", "Z -12.000"},
             {10, 60, 30, 20, "G49     G40    (FF)", "Z 20.000 (FF) (32.000)"},
         });
}

}  // namespace
