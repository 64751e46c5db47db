// Where the simulation stands, on the real main window with the sample (under xvfb-run): the
// last line reached by the keys, the tool changes walked with the panel's buttons.
#include "tests/support/velmor_window.h"

#include <QImage>
#include <map>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "mainwin/control_view_1.h"
#include "mainwin/file_list_1.h"
#include "mainwin/list_panel_1.h"
#include "mainwin/sim_panels_1.h"
#include "mainwin/view/view_gl.h"
#include "mainwin/view_panel_1.h"
#include "platform/core/input.h"
#include "platform/core/msgbox.h"
#include "platform/qt/qtext.h"

namespace fs = std::filesystem;
using testing_support::VelmorWindow;

namespace {

// The sample and its tool file in a folder of their own, where a save may write.
struct SampleCopy {
  testing_support::TempDir dir;
  fs::path program = dir / "SAMPLE01.NC";
  SampleCopy() {
    const fs::path from = testing_support::sample_program();
    fs::copy_file(from, program);
    fs::copy_file(fs::path(from).replace_extension(".nst"), dir / "SAMPLE01.nst");
  }
};

std::string caption(QWidget* w) { return plat::from_qstring(w->windowTitle()); }

// A press of a panel button through the panel's window, after the panel's debounce.
void press(QPushButton* b) {
  QTest::qWait(CONTROLER_DEBOUNCE_MS + 20);
  testing_support::click_widget(b);
}

// The picture of the panel's tool: a drawn tool has colours, "NO ITEM" only grey text.
QImage tool_picture(Tcontroler& panel) {
  return panel.TOOL_IMG->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}
bool shows_a_tool(const QImage& img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (QColor(img.pixel(x, y)).hsvSaturation() > 100) return true;
  return false;
}

// The row of the listing that shows line n (0-based).
TNcdRow* row_of_line(VelmorWindow& v, int n) {
  char head[16];
  std::snprintf(head, sizeof head, "%8d : ", n + 1);
  TListPanel& list = *v.w->listing().panel();
  for (int i = 0; i < NCD_LIST_ROW_COUNT; ++i)
    if (list.row(i)->isVisible() && list.row(i)->bytes().find(head) == 1) return list.row(i);
  return nullptr;
}

}  // namespace

// The sample's last line is the "%" after its M30. Reached with Ctrl+End or with PgDn from a
// clicked row, it stands at the program's end with the tool of its last part: the panel
// names T2, the view draws the path, the buttons move from there and a save keeps the
// program's totals in the caption.
TEST(VelmorPosition, TheLastLineStandsAtTheProgramsEnd) {
  struct Way {
    const char* what;
    std::function<void(VelmorWindow&)> go;
  };
  const Way ways[] = {
      {"Ctrl+End", [](VelmorWindow& v) { v.key(Qt::Key_End, Qt::ControlModifier); }},
      {"PgDn from a clicked row",
       [](VelmorWindow& v) {
         TNcdRow* r = row_of_line(v, 10);
         ASSERT_TRUE(r);
         testing_support::click_widget(r, Qt::LeftButton, {}, QPoint(r->width() / 3, r->height() / 2));
         for (int i = 0; i < 4 && v.s().nc().pos.cur_line < 34; ++i)
           v.key(Qt::Key_PageDown);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    SampleCopy sample;
    plat::ScriptedMessageBoxes boxes;
    VelmorWindow v(sample.program);
    NCD_DATA& d = v.s().nc();
    ASSERT_EQ(d.line_count, 35);
    Tcontroler& panel = v.w->sim_panels().panel();
    const std::string totals = caption(v.w);
    ASSERT_EQ(totals.rfind("総切削長:", 0), 0u) << totals;
    const int drawn = v.non_background();

    way.go(v);
    ASSERT_EQ(d.pos.cur_line, 34);
    EXPECT_EQ(caption(&panel), " 1 : 34 : 35 ( 2) T2 : φ5 ドリル");
    EXPECT_TRUE(shows_a_tool(tool_picture(panel)));
    EXPECT_GT(v.non_background(), drawn / 2);

    // Ctrl+W saves over the program through the chooser; the caption keeps the totals.
    ASSERT_TRUE(v.save_with_ctrl_w("SAMPLE01.NC"));
    EXPECT_EQ(caption(v.w), totals);

    // One block back, to the end again, to the top.
    press(panel.Btn06_Bstep);
    EXPECT_EQ(d.pos.block_count, d.pos.total_blocks - 1);
    EXPECT_EQ(d.pos.cur_line, 32);
    press(panel.Btn07_end);
    EXPECT_EQ(d.pos.block_count, d.pos.total_blocks);
    press(panel.Btn08_Top);
    EXPECT_EQ(d.pos.block_count, 1);
    EXPECT_EQ(d.pos.cur_line, 0);
    EXPECT_EQ(caption(v.w), totals);
    EXPECT_TRUE(boxes.shown.empty());
  }
}

// The tool change buttons, END and TOP on the sample: every stop names the tool in use and
// draws its picture, the same picture whichever way the stop was reached.
TEST(VelmorPosition, EveryToolStepShowsTheToolInUse) {
  plat::ScriptedMessageBoxes boxes;
  VelmorWindow v(testing_support::sample_program());
  NCD_DATA& d = v.s().nc();
  Tcontroler& panel = v.w->sim_panels().panel();
  struct Stop {
    const char* button;
    QPushButton* Tcontroler::*b;
    int line;
    const char* caption;
  };
  const Stop stops[] = {
      {"T→", &Tcontroler::Btn03_NextT, 5, " 1 : 34 : 6 ( 1) T1 : φ10 フラット"},
      {"T→", &Tcontroler::Btn03_NextT, 22, " 1 : 34 : 23 ( 2) T2 : φ5 ドリル"},
      {"←T", &Tcontroler::Btn04_PreT, 5, " 1 : 34 : 6 ( 1) T1 : φ10 フラット"},
      {"END", &Tcontroler::Btn07_end, 33, " 1 : 34 : 34 ( 2) T2 : φ5 ドリル"},
      {"←T", &Tcontroler::Btn04_PreT, 22, " 1 : 34 : 23 ( 2) T2 : φ5 ドリル"},
      {"←T", &Tcontroler::Btn04_PreT, 5, " 1 : 34 : 6 ( 1) T1 : φ10 フラット"},
      {"TOP", &Tcontroler::Btn08_Top, 0, " 1 : 34 : 1 ( 0) T0 : 工具未設定"},
  };
  std::map<int, QImage> picture_of_tool;  // as first shown
  for (const Stop& s : stops) {
    SCOPED_TRACE(testing::Message() << s.button << " to line " << s.line + 1);
    press(panel.*s.b);
    ASSERT_EQ(d.pos.cur_line, s.line);
    EXPECT_EQ(caption(&panel), s.caption);
    const QImage pic = tool_picture(panel);
    EXPECT_EQ(shows_a_tool(pic), d.exec.t_cur != 0);
    auto [first, fresh] = picture_of_tool.emplace(d.exec.t_cur, pic);
    if (!fresh) {
      EXPECT_TRUE(first->second == pic);
    }
  }
  EXPECT_TRUE(boxes.shown.empty());
}

// A held step runs its blocks faster than the view draws frames, so the view leaves frames
// out; once the button is let go, the view shows the tool where the stepping stopped.
TEST(VelmorPosition, AHeldStepShowsTheToolWhereItStopped) {
  plat::ScriptedMessageBoxes boxes;
  VelmorWindow v(testing_support::sample_program());
  NCD_DATA& d = v.s().nc();
  Tcontroler& panel = v.w->sim_panels().panel();
  const TVLM_view& view = v.w->findChild<Tview_panel*>()->view();
  plat::ScriptedInput in;
  for (int i = 0; i < 8; ++i) in.press(plat::Key::LButton);  // held for eight turns
  QTest::qWait(CONTROLER_DEBOUNCE_MS + 20);
  QWidget* top = panel.Btn05_step->window();
  const QPoint at = panel.Btn05_step->mapTo(top, panel.Btn05_step->rect().center());
  QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, at);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.repeating(); }, 60000));
  EXPECT_GT(d.pos.block_count, 2);
  EXPECT_FLOAT_EQ(view.tool_position()[0], static_cast<float>(d.exec.seg_end.x));
  EXPECT_FLOAT_EQ(view.tool_position()[1], static_cast<float>(d.exec.seg_end.y));
  EXPECT_FLOAT_EQ(view.tool_position()[2], static_cast<float>(d.exec.seg_end.z));
  QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(boxes.shown.empty());
}

// The step button held down through the window system repeats its steps while they cut: the
// cut's poll stops a run only for a button pressed while it runs, not for the held one that
// started it.
TEST(VelmorPosition, AHeldStepGoesOnSteppingWhileItsStepsCut) {
  plat::ScriptedMessageBoxes boxes;
  SampleCopy sample;
  std::string text = "%\r\nO1001\r\n(VLM ORIGN X0Y0Z100.)\r\nG90G80G40G49G17\r\nT1M06\r\n"
                     "G90G54G00X0.Y0.S3000M03\r\nG43Z50.H01\r\nZ5.\r\nG01Z-2.F600\r\n";
  for (int i = 1; i <= 40; ++i) text += (i % 2 ? "X100." : "X0.") + std::string("Y") + std::to_string(i) + ".\r\n";
  text += "G00Z50.\r\nM30\r\n%\r\n";
  const fs::path program = sample.dir / "HELD.NC";
  testing_support::write_file(program, text);
  fs::copy_file(sample.dir / "SAMPLE01.nst", sample.dir / "HELD.nst");
  VelmorWindow v(program);
  NCD_DATA& d = v.s().nc();
  Tcontroler& panel = v.w->sim_panels().panel();
  // Up to the first cutting move, one click at a time.
  for (int i = 0; i < 20 && d.pos.cur_line < 8; ++i) press(panel.Btn16_step2);
  ASSERT_EQ(d.pos.cur_line, 8);
  const int before = d.pos.block_count;
  QTest::qWait(CONTROLER_DEBOUNCE_MS + 20);
  QWidget* top = panel.Btn05_step->window();
  const QPoint at = panel.Btn05_step->mapTo(top, panel.Btn05_step->rect().center());
  QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, at);
  const bool went_on = QTest::qWaitFor([&] { return d.pos.block_count >= before + 5; }, 8000);
  const bool held = panel.repeating();
  QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(went_on) << "steps while held: " << d.pos.block_count - before;
  EXPECT_TRUE(held);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.repeating(); }, 20000));
  EXPECT_LT(d.pos.block_count, d.pos.total_blocks);  // let go before the end
  EXPECT_TRUE(boxes.shown.empty());
}
