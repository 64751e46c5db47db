// Input to the real main window while long work runs. The window manager's close (during a
// load, PLAY): the work stops as it does for Escape, then the window closes as a close at
// rest does, asking about unsaved edits first. A command (during a search, or the run that
// follows an edit) does not run in the middle of the work (under xvfb-run).
// The core records first: Qt's keyword macros (slots) would break their declarations.
#include "mainwin/core/session.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <string>

#include "mainwin/control_view_1.h"
#include "mainwin/sim_panels_1.h"
#include "mainwin/velmor_1.h"
#include "platform/core/input.h"
#include "platform/core/system.h"
#include "common/widgets/input_number.h"
#include "tests/support/on_modal.h"
#include "tests/support/real_boxes.h"
#include "tests/support/test_support.h"
#include "tests/support/user_click.h"
#include "tests/support/velmor_window.h"

namespace fs = std::filesystem;
using testing_support::BoxAnswer;
using testing_support::RealBoxes;
using testing_support::VelmorWindow;

namespace {

// A program whose PLAY and load take a while: a long run of rapid moves.
std::string long_program(int moves) {
  std::string text = "%\r\nO0200\r\nT1M06\r\nG90G54G00X-20.Y-20.Z50.\r\n";
  for (int i = 0; i < moves; ++i) text += (i % 2) ? "G00X10.Y10.\r\n" : "G00X-10.Y-10.\r\n";
  return text + "M30\r\n%\r\n";
}

// Settings that let a play run through the program (no stop on interference).
void plain_settings(const fs::path& prog) {
  fs::create_directory(prog / "confignc");
  testing_support::write_file(prog / "confignc" / "Velmor.DAT",
                              "***_environment_data\r\nDISP_NG_ERR_STOP,int,0\r\n"
                              "***_environment_end\r\n");
}

// Closes `w` through its native window once `when` holds while the program is busy; a work
// that goes on long after the close (2 s) is stopped with Escape, so that a test fails instead
// of waiting for its end. `closed_busy` tells whether the close came during the work.
// `stopped_by_close` whether the work was over before that Escape: the last steps of a
// stopped work (its last picture) may still turn the event loop on a loaded machine.
struct CloseDuringWork {
  static constexpr int kTurnsToEscape = 100;
  QTimer timer;
  bool closed_busy = false;
  int turns_after = 0;
  bool stopped_by_close() const { return turns_after < kTurnsToEscape; }
  CloseDuringWork(QWidget* w, std::function<bool()> when) {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [this, w, when] {
      if (!plat::busy()) return;
      if (!closed_busy) {
        if (!when()) return;
        closed_busy = true;
        w->windowHandle()->close();  // the window manager's close
      } else if (++turns_after == kTurnsToEscape) {
        QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
      }
    });
    timer.start();
  }
};

// PLAY, and the window closed while it plays: the play stops at once, the question about
// the unsaved edit comes at rest; Cancel keeps the window and the edit, No closes it.
TEST(VelmorBusyClose, AClosedWindowStopsPlayAndAsksAboutEditsFirst) {
  testing_support::TempDir dir;
  testing_support::write_file(dir / "LONG.NC", long_program(200000));
  VelmorWindow v(dir / "LONG.NC", plain_settings);
  TSession& s = v.s();
  const int lines = s.nc().line_count;
  ASSERT_GT(lines, 200000);
  v.key(Qt::Key_Y, Qt::ControlModifier);  // a row deleted: an edit not saved
  QTest::qWait(20);
  ASSERT_TRUE(s.file.edited);
  Tcontroler& panel = v.w->sim_panels().panel();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  const QPoint at = panel.Btn01_play->mapTo(&panel, panel.Btn01_play->rect().center());

  struct Case {
    BoxAnswer answer;
    bool closes;
  };
  const Case cases[] = {{BoxAnswer::click(QMessageBox::Cancel), false},
                        {BoxAnswer::click(QMessageBox::No), true}};
  RealBoxes boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closes ? "No" : "Cancel");
    boxes.shown.clear();
    boxes.answer(c.answer);
    Goto_NCD_step(s.nc(), 0, false);
    CloseDuringWork close(v.w, [n = 0]() mutable { return ++n > 10; });  // 200 ms of play
    panel.core().set_last_event(0);
    testing_support::click_releasing_during_work(panel.windowHandle(), Qt::LeftButton, at);
    ASSERT_TRUE(close.closed_busy) << "the play ended before the close";
    EXPECT_TRUE(close.stopped_by_close()) << "the play went on after the close";
    EXPECT_LT(s.nc().pos.block_count, s.nc().pos.total_blocks);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.empty(); }, 3000));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(boxes.shown[0].busy) << "asked at rest";
    EXPECT_NE(boxes.shown[0].text.find("変更を保存しますか"), std::string::npos);
    QTest::qWait(100);
    EXPECT_EQ(v.w->isVisible(), !c.closes);
    EXPECT_TRUE(s.file.edited);
    EXPECT_EQ(s.nc().line_count, lines - 1);
  }
}

// A load of a long program, and the window closed while it reads: the load stops and the
// window closes (nothing was edited: nothing is asked).
TEST(VelmorBusyClose, AClosedWindowStopsALoadAndCloses) {
  testing_support::TempDir dir;
  testing_support::write_file(dir / "LONG.NC", long_program(2000000));
  VelmorWindow v;
  RealBoxes boxes;
  CloseDuringWork close(v.w, [&] {
    return plat::from_qstring(v.w->windowTitle()).rfind("read ", 0) == 0;
  });
  v.drop(dir / "LONG.NC");
  ASSERT_TRUE(close.closed_busy) << "the load ended before the close";
  EXPECT_TRUE(close.stopped_by_close()) << "the load went on after the close";
  EXPECT_TRUE(QTest::qWaitFor([&] { return !v.w->isVisible(); }, 3000));
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_LT(v.s().nc().line_count, 2000000) << "the load was stopped";
}

// 次を検索 (F3) through a long program is long work: the deletion of the current line (Ctrl+Y)
// given meanwhile does not run in the middle of the search.
TEST(VelmorBusyClose, ACommandGivenDuringASearchDoesNotRunInIt) {
  testing_support::TempDir dir;
  testing_support::write_file(dir / "LONG.NC", long_program(2000000));
  VelmorWindow v(dir / "LONG.NC", [](const fs::path& prog) {
    fs::create_directory(prog / "confignc");
    testing_support::write_file(prog / "confignc" / "Velmor.DAT",
                                "***_environment_data\r\nFind_diag_search_text,str,\"NOWHERE\"\r\n"
                                "***_environment_end\r\n");
  });
  const int lines = v.s().nc().line_count;
  ASSERT_GT(lines, 2000000);
  RealBoxes boxes;  // the search's "not found"
  VelmorWindow::activate(v.w);
  bool searching = true, sent = false;
  std::size_t boxes_then = 0;
  QTimer during;
  during.setInterval(1);
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (!searching || sent) return;
    sent = true;
    boxes_then = boxes.shown.size();
    QTest::keyClick(v.w->windowHandle(), Qt::Key_Y, Qt::ControlModifier);
  });
  during.start();
  QTest::keyClick(v.w->windowHandle(), Qt::Key_F3);
  searching = false;
  ASSERT_TRUE(sent);
  ASSERT_EQ(boxes_then, 0u) << "the key came after the search";
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("見つかりませんでした"), std::string::npos);
  QTest::qWait(50);
  EXPECT_EQ(v.s().nc().line_count, lines);
}

// The deletion of a line (Ctrl+Y) runs the whole program again: a file dropped on the window
// meanwhile does not replace the program in the middle of that run.
TEST(VelmorBusyClose, AFileDroppedDuringTheRunAfterAnEditIsNotOpenedInIt) {
  testing_support::TempDir dir;
  testing_support::write_file(dir / "LONG.NC", long_program(2000000));
  testing_support::write_file(dir / "SMALL.NC", "O1\r\nG0X0Y0\r\nM30\r\n");
  VelmorWindow v(dir / "LONG.NC");
  const int lines = v.s().nc().line_count;
  ASSERT_GT(lines, 2000000);
  RealBoxes boxes;
  VelmorWindow::activate(v.w);
  bool editing = true, dropped = false;
  QTimer during;
  during.setInterval(1);
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (!editing || dropped) return;
    dropped = true;
    v.drop(dir / "SMALL.NC");
  });
  during.start();
  QTest::keyClick(v.w->windowHandle(), Qt::Key_Y, Qt::ControlModifier);
  editing = false;
  ASSERT_TRUE(dropped);
  QTest::qWait(50);
  EXPECT_EQ(v.s().nc().file_name, "LONG.NC");
  EXPECT_EQ(v.s().nc().line_count, lines - 1);
  EXPECT_TRUE(v.s().file.edited);
}

// ダミーの工具交換を挿入 runs the whole program again once the line is in: a file dropped on the
// window meanwhile does not replace the program in the middle of that run.
TEST(VelmorBusyClose, AFileDroppedDuringTheRunAfterAnInsertIsNotOpenedInIt) {
  testing_support::TempDir dir;
  testing_support::write_file(dir / "LONG.NC", long_program(2000000));
  testing_support::write_file(dir / "SMALL.NC", "O1\r\nG0X0Y0\r\nM30\r\n");
  VelmorWindow v(dir / "LONG.NC");
  TSession& s = v.s();
  const int lines = s.nc().line_count;
  ASSERT_GT(lines, 2000000);
  RealBoxes boxes;
  testing_support::on_modal(v.w, [&](QWidget* d) {
    auto* box = qobject_cast<Tinput_num_box*>(d);
    if (testing_support::dialog_missing(d, "number box", !box)) return;
    QTest::keyClick(box->windowHandle(), '7');
    QTest::keyClick(box->windowHandle(), Qt::Key_Return);
  });
  // Inside the run: the line is in and the run has not ended.
  bool dropped = false;
  QTimer during;
  during.setInterval(1);
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (dropped || s.nc().line_count != lines + 1 || s.nc().run_done) return;
    dropped = true;
    v.drop(dir / "SMALL.NC");
  });
  during.start();
  v.popup_item(3, "menu_ins_dammy_TOOL");
  QTest::qWait(50);
  ASSERT_TRUE(dropped);
  EXPECT_EQ(s.nc().file_name, "LONG.NC");
  EXPECT_EQ(s.nc().line_count, lines + 1);
}

}  // namespace
