// Escape on the real main window (under xvfb-run): a press made before a piece of work, in
// the view, on a listing row or to close a pop-up menu, does not stop that work; a press made
// while the work runs does.
// The core records first: Qt's keyword macros (slots) would break their declarations.
#include "mainwin/core/session.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <map>

#include "mainwin/list_panel_1.h"
#include "mainwin/velmor_1.h"
#include "platform/core/input.h"
#include "platform/core/system.h"
#include "platform/qt/qtext.h"
#include "tests/support/on_modal.h"
#include "tests/support/real_boxes.h"
#include "tests/support/velmor_window.h"
#include "tooling/tool_list_win_1.h"

namespace fs = std::filesystem;
using testing_support::BoxAnswer;
using testing_support::VelmorWindow;

namespace {

const char* const kStopped = "読み込みを中断しました。";

std::string caption(VelmorWindow& v) { return plat::from_qstring(v.w->windowTitle()); }

// The listing row that shows line `line`.
TNcdRow* row_of(VelmorWindow& v, int line) { return v.row_of(line); }

QMenu* open_popup(VelmorWindow& v, int line) { return v.open_popup(line); }

void popup_item(VelmorWindow& v, int line, const char* name) { v.popup_item(line, name); }

// Opens `file` as a drop from a file manager on the window.
void drop(VelmorWindow& v, const fs::path& file) { v.drop(file); }

// The tool list's HTML export with the paths' pictures, from its window; `during` runs on
// the tool list window once, while the export draws its pictures. The export's question
// about the works is answered OK; what the boxes said is returned.
std::vector<std::string> export_pages(VelmorWindow& v,
                                      const std::function<void(QWidget*)>& during = {}) {
  testing_support::RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::Ok));
  boxes.answer(BoxAnswer::enter());
  QAction* list = v.action("menu_tool_list_1");
  EXPECT_TRUE(list && list->isEnabled());
  if (!list) return {};
  bool shown = false;
  QTimer watch;
  testing_support::on_modal(v.w, [&](QWidget* d) {
    auto* at_path = d->findChild<QCheckBox*>(QStringLiteral("chk_print_at_path"));
    auto* use_turn = d->findChild<QCheckBox*>(QStringLiteral("chk_Use_turn"));
    auto* html = d->findChild<QPushButton*>(QStringLiteral("Output_HTML_btn"));
    auto* close = d->findChild<QPushButton*>(QStringLiteral("settei_btn"));
    if (testing_support::dialog_missing(d, "tool list", !dynamic_cast<TTOOL_LIST_win*>(d) || !at_path || !use_turn || !html || !close)) return;
    shown = true;
    use_turn->setChecked(true);
    at_path->setChecked(true);
    if (!QTest::qWaitForWindowExposed(d)) return;
    if (during) {
      // Once the question is answered, the first turn of the event loop inside the export.
      watch.setInterval(1);
      QObject::connect(&watch, &QTimer::timeout, [&watch, d, during] {
        if (!plat::busy() || QApplication::activeModalWidget() != d) return;
        watch.stop();
        during(d);
      });
      watch.start();
    }
    QWindow* win = d->windowHandle();
    QTest::mouseClick(win, Qt::LeftButton, {}, html->mapTo(d, html->rect().center()));
    watch.stop();
    if (d->isVisible())
      QTest::mouseClick(win, Qt::LeftButton, {}, close->mapTo(d, close->rect().center()));
  });
  list->trigger();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(boxes.all_answered());
  EXPECT_FALSE(plat::busy());
  std::vector<std::string> texts;
  for (const auto& b : boxes.shown) texts.push_back(b.text);
  return texts;
}

}  // namespace

// An Escape before the work, wherever it went, leaves the next work whole: the export writes
// its pages, the selection is deleted, every later open loads.
TEST(Escape, APressBeforeWorkDoesNotStopIt) {
  struct Case {
    const char* what;
    std::function<void(VelmorWindow&)> press;
    std::function<void(VelmorWindow&)> work;
  };
  auto in_view = [](VelmorWindow& v) {
    VelmorWindow::activate(v.w);
    QTest::keyClick(v.view(), Qt::Key_Escape);
  };
  auto on_row = [](VelmorWindow& v) {
    TNcdRow* r = row_of(v, 8);
    ASSERT_TRUE(r);
    testing_support::click_widget(r);
    testing_support::key_to(r, Qt::Key_Escape);
  };
  auto closing_popup = [](VelmorWindow& v) {
    QMenu* m = open_popup(v, 8);
    ASSERT_TRUE(m);
    // The menu closes on the press; its release reaches no window of the program.
    QTest::keyPress(m->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([m] { return !m->isVisible(); }, 2000));
  };
  auto exports = [](VelmorWindow& v) {
    const std::vector<std::string> boxes = export_pages(v);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "HTML 出力は終了しました。");
    const fs::path dir = v.desk / "S";
    EXPECT_TRUE(fs::exists(dir / "index.htm"));
    EXPECT_TRUE(fs::exists(dir / "P_CL_TOP.jpg"));
  };
  auto deletes = [](VelmorWindow& v) {
    TSession& s = v.s();
    const int lines = s.nc().line_count;
    const std::string line11(get_NCD_line_view(s.nc(), 10));
    popup_item(v, 9, "spmenu_sel_start");
    popup_item(v, 10, "spmenu_selend_lock");
    testing_support::RealBoxes boxes;
    boxes.answer(BoxAnswer::click(QMessageBox::Ok));
    popup_item(v, 10, "spmenu_sel_to_delete");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.all_answered());
    EXPECT_EQ(boxes.shown[0].caption, "選択範囲を削除");
    EXPECT_EQ(s.nc().line_count, lines - 2);
    EXPECT_EQ(std::string(get_NCD_line_view(s.nc(), 8)), line11);  // now line 9
    EXPECT_NE(caption(v), kStopped);
  };
  auto opens = [](VelmorWindow& v) {
    for (const char* name : {"B.NC", "C.NC"}) {
      SCOPED_TRACE(name);
      fs::copy_file(testing_support::sample_program(), v.work / name);
      drop(v, v.work / name);
      EXPECT_EQ(v.s().nc().file_name, name);
      EXPECT_NE(caption(v), kStopped);
    }
  };
  const Case cases[] = {
      {"Escape in the view, then the HTML export with the paths", in_view, exports},
      {"Escape on a listing row, then the deletion of a selection", on_row, deletes},
      {"Escape closing the listing's pop-up, then two opens", closing_popup, opens},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir src;
    const fs::path nc = src / "S.NC";
    fs::copy_file(testing_support::sample_program(), nc);
    VelmorWindow v(nc);
    ASSERT_GT(v.s().nc().line_count, 0);
    ASSERT_NE(v.s().disp.SIM_CUTTING_MODE, 0);
    c.press(v);
    c.work(v);
  }
}

// An Escape while the work runs stops it, also one pressed on the window the work was started
// from: the export ends after its first picture, writes no pages and says nothing more.
TEST(Escape, APressWhileTheExportRunsStopsIt) {
  testing_support::TempDir src;
  const fs::path nc = src / "S.NC";
  fs::copy_file(testing_support::sample_program(), nc);
  VelmorWindow v(nc);
  bool pressed = false;
  const std::vector<std::string> boxes = export_pages(v, [&](QWidget* list) {
    pressed = true;
    QTest::keyClick(list->windowHandle(), Qt::Key_Escape);
  });
  EXPECT_TRUE(pressed);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "全てのワークを初期状態に戻していいですか？");
  EXPECT_FALSE(fs::exists(v.desk / "S"));
  // The next export, with no press, is whole.
  EXPECT_EQ(export_pages(v).size(), 2u);
  EXPECT_TRUE(fs::exists(v.desk / "S" / "index.htm"));
  // Stopped over it, an export leaves that one as it was: no picture of the stopped tool.
  auto files = [&v] {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(v.desk / "S"))
      m[e.path().filename().string()] = testing_support::read_file(e.path());
    return m;
  };
  const auto whole = files();
  export_pages(v, [](QWidget* list) { QTest::keyClick(list->windowHandle(), Qt::Key_Escape); });
  EXPECT_EQ(files(), whole);
  EXPECT_EQ(std::distance(fs::directory_iterator(v.desk.path()), fs::directory_iterator()), 1);
}

// An Escape held as long as a key press usually is (0.25 s) while the program of a load
// runs stops that run only: the seek after it uses what the run reached, the load ends
// without any box and keeps the program it read, and the window takes commands at once.
TEST(Escape, AHeldEscapeStopsTheRunOfALoadOnly) {
  testing_support::TempDir src;
  const fs::path nc = src / "L.NC";
  testing_support::write_file(nc,
                              "%\r\nG90 G00 X0 Y0 Z5.\r\nO1\r\nM98P2L9999\r\nM30\r\nO2\r\n"
                              "M98P3L3000\r\nM99\r\nO3\r\nG91G01X0.001F100\r\nG90\r\nM99\r\n");
  VelmorWindow v;
  testing_support::RealBoxes boxes;
  // A box that comes all the same is let go without ending the program.
  for (int i = 0; i < 4; ++i) boxes.answer(BoxAnswer::click(QMessageBox::Ignore));
  bool pressed = false, released = false;
  QTimer watch;
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // The load's run: the program read is the one in use while the window is busy.
    if (pressed || !plat::busy() || !v.w || v.s().nc().file_name != "L.NC") return;
    pressed = true;
    QWindow* win = v.w->windowHandle();
    QTest::keyPress(win, Qt::Key_Escape);
    QTimer::singleShot(250, [&released, win] {
      QTest::keyRelease(win, Qt::Key_Escape);
      released = true;
    });
  });
  watch.start();
  v.restart(nc);
  watch.stop();
  ASSERT_TRUE(pressed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return released && !plat::busy(); }, 30000));
  for (const auto& b : boxes.shown) ADD_FAILURE() << "a box: " << b.text;
  const NCD_DATA& d = v.s().nc();
  EXPECT_EQ(d.file_name, "L.NC");
  EXPECT_EQ(d.line_count, 12);
  EXPECT_TRUE(d.run.stopped);
  EXPECT_NE(caption(v).find("途中で中断しました"), std::string::npos) << caption(v);
  // Ctrl+Home stands on the first line without running the program again.
  v.key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(v.s().nc().pos.cur_line, 0);
  EXPECT_FALSE(plat::busy());
}
