// The listing and the windows around it as a user meets them on the real main window (under
// xvfb-run): long rows, the first step after a jump to the top, the control panel's height,
// the names of the preview's pictures, a file that begins with a UTF-8 byte-order mark.
#include "tests/support/velmor_window.h"

#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <set>

#include "mainwin/control_view_1.h"
#include "mainwin/core/control_panel.h"
#include "mainwin/list_panel_1.h"
#include "mainwin/sim_panels_1.h"
#include "platform/core/msgbox.h"
#include "tests/support/on_modal.h"
#include "tooling/preview_win_1.h"

namespace fs = std::filesystem;
using testing_support::VelmorWindow;

namespace {

// The listing's row that shows line n (0-based), or null.
TNcdRow* listing_row(TListPanel& list, int line) {
  for (int i = 0; i < NCD_LIST_ROW_COUNT; ++i)
    if (get_edit_line_no(*list.list(), list.row(i)->bytes(), false) == line) return list.row(i);
  return nullptr;
}

}  // namespace

// A row shows its line from the start, with its number, however long the line: the number
// column's blanks stay blank and the number's digit is drawn.
TEST(ListingWindows, ALongRowShowsFromItsStart) {
  VelmorWindow v;
  const std::string long_line = "G01X10.Y10.F100(" + std::string(200, 'A') + ")";
  testing_support::write_file(v.work / "LONG.NC",
                              "%\r\nO0001\r\nG90G00X0Y0\r\n" + long_line + "\r\nM30\r\n%\r\n");
  v.restart(v.work / "LONG.NC");
  TListPanel& list = *v.w->listing().panel();
  TNcdRow* r = listing_row(list, 3);
  ASSERT_TRUE(r);
  const QImage img = r->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int col = QFontMetrics(r->font()).horizontalAdvance(u"0"_qs);
  auto dark_in_columns = [&](int from, int to) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = from * col; x < to * col + 2 && x < img.width(); ++x)
        n += qGray(img.pixel(x, y)) < 128;
    return n;
  };
  EXPECT_EQ(dark_in_columns(0, 7), 0) << "the number column shows text";
  EXPECT_GT(dark_in_columns(8, 9), 0) << "the line number is not shown";
}

// Ctrl+Home, or a click on row 1, and then each ＞ or Down moves the current line on.
TEST(ListingWindows, EachStepAfterAJumpToTheTopMoves) {
  VelmorWindow v;
  testing_support::write_file(v.work / "P.NC",
                              "%\r\nO0001\r\nG90G00X0Y0\r\nG01X1.F100\r\nX2.\r\nX3.\r\nM30\r\n%\r\n");
  v.restart(v.work / "P.NC");
  TSession& s = v.s();
  TListPanel& list = *v.w->listing().panel();
  QPushButton* step = v.w->sim_panels().panel().Btn05_step;
  for (int how = 0; how < 4; ++how) {
    SCOPED_TRACE(how);
    const bool by_key = how % 2 == 0, by_click = how >= 2;
    if (by_click) {
      TNcdRow* first = listing_row(list, 0);
      ASSERT_TRUE(first);
      testing_support::click_widget(first, Qt::LeftButton, {},
                                    QPoint(list.list()->prefix_x + 10, first->height() / 2));
    } else {
      v.key(Qt::Key_Home, Qt::ControlModifier);
    }
    ASSERT_EQ(s.nc().pos.cur_line, 0);
    for (int k = 1; k <= 3; ++k) {
      if (by_key) {
        TNcdRow* cur = listing_row(list, s.nc().pos.cur_line);
        ASSERT_TRUE(cur);
        if (!cur->hasFocus())
          testing_support::click_widget(cur, Qt::LeftButton, {},
                                        QPoint(list.list()->prefix_x + 10, cur->height() / 2));
        ASSERT_EQ(s.nc().pos.cur_line, k - 1);
        testing_support::key_to(cur, Qt::Key_Down);
      } else {
        testing_support::click_widget(step);
      }
      QTest::qWait(CONTROLER_DEBOUNCE_MS + 50);  // a click apart from the last, as a hand makes it
      EXPECT_EQ(s.nc().pos.cur_line, k) << "step " << k;
    }
  }
}

// "↓ 表示設定" opens the panel's lower half and closes it again: the panel comes back as it was.
TEST(ListingWindows, ThePanelComesBackWholeAfterItsSettingsHalf) {
  VelmorWindow v(testing_support::sample_program());
  Tcontroler& p = v.w->sim_panels().panel();
  ASSERT_TRUE(p.isVisible());
  QTest::qWait(50);
  const QSize before = p.size();
  const int top_row = p.Btn08_Top->mapTo(&p, QPoint(0, 0)).y();
  testing_support::click_widget(p.Btn_ExView);
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.expanded() && p.height() > before.height(); }, 2000));
  QTest::qWait(CONTROLER_DEBOUNCE_MS + 50);
  testing_support::click_widget(p.Btn_ExView);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.expanded(); }, 2000));
  QTest::qWait(100);
  EXPECT_EQ(p.size(), before);
  EXPECT_EQ(p.Btn08_Top->mapTo(&p, QPoint(0, 0)).y(), top_row);
  EXPECT_GE(p.height(), p.sizeHint().height()) << "the panel's own parts do not fit";
}

// The print preview of the 3D view writes its pictures under one rule: the program's name
// with a lower-case extension, as the tool drawings have it.
TEST(ListingWindows, ThePreviewsPicturesOfTheViewHaveOneNameRule) {
  VelmorWindow v(testing_support::sample_program());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !v.s().file.path.empty(); }, 5000));
  int written = 0;
  testing_support::on_modal(v.w, [&](QWidget* dlg) {
    auto* win = dynamic_cast<TPREVIEW_win*>(dlg);
    if (testing_support::dialog_missing(dlg, "print preview", !win || !QTest::qWaitForWindowExposed(win)))
      return;
    QMenuBar* bar = win->findChild<QMenuBar*>();
    for (const char* item : {"BMP_BTN", "Jpeg_btn"}) {
      auto* a = win->findChild<QAction*>(QString::fromLatin1(item));
      QMenu* out = a ? qobject_cast<QMenu*>(a->associatedObjects().value(0)) : nullptr;
      if (bar && out && testing_support::click_menu_item(bar, out, a)) ++written;
      QTest::qWait(50);
    }
    win->reject();
  });
  QToolBar* bar = v.w->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
  testing_support::click_widget(bar->widgetForAction(v.action("spbtn_print_setup")));
  ASSERT_EQ(written, 2);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(v.desk.path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"SAMPLE01.bmp", "SAMPLE01.jpg"}));
}

// A file that begins with a UTF-8 byte-order mark: line 1 shows and runs without it, and a
// save over the file writes the file's bytes again, the mark included.
TEST(ListingWindows, AByteOrderMarkIsPassedOverAndKeptBySaving) {
  VelmorWindow v;
  const std::string lines = "O0002(MARKED)\r\nG90G00X0Y0\r\nG01X20.F100\r\nm30\r\n";
  const fs::path file = v.work / "MARK.NC";
  testing_support::write_file(file, "\xEF\xBB\xBF" + lines);
  v.restart(file);
  TSession& s = v.s();
  ASSERT_EQ(s.nc().line_count, 4);
  EXPECT_EQ(get_NCD_line_view(s.nc(), 0), "O0002(MARKED)");
  TNcdRow* first = listing_row(*v.w->listing().panel(), 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text().mid(NCD_LIST_PREFIX), u"O0002(MARKED)"_qs);
  EXPECT_EQ(s.nc().prog_lines.count, 1) << "the O number of line 1 is not taken";

  ASSERT_TRUE(v.save_with_ctrl_w("MARK.NC"));
  EXPECT_EQ(testing_support::read_file(file), "\xEF\xBB\xBF" + lines);
}

// Whether the screen's picture `screen` shows the part `part` of `w` (in w's coordinates) as
// a whole paint of that part draws it.
bool shown_as_painted(const QImage& screen, QWidget* w, const QRect& part) {
  const QImage shown = screen.copy(QRect(w->mapToGlobal(part.topLeft()), part.size()));
  return shown == w->grab(part).toImage().convertToFormat(QImage::Format_RGB32);
}

// The listing follows the simulation through a long program by pages and by single lines:
// at each place the screen shows its rows (the focused one aside, for its blinking caret)
// and its scroll bar as a whole paint of them draws them, though a move paints again only
// what changed.
TEST(ListingWindows, TheListingShowsItsRowsAndBarWholeWhereverTheSimulationGoes) {
  VelmorWindow v;
  std::string text = "%\r\nO0001\r\nG90G00X0Y0\r\n";
  for (int i = 0; i < 3000; ++i)
    text += "G01X" + std::to_string(i % 97) + ".Y" + std::to_string(i % 89) + ".F100\r\n";
  text += "M30\r\n%\r\n";
  testing_support::write_file(v.work / "LONG.NC", text);
  v.restart(v.work / "LONG.NC");
  TSession& s = v.s();
  TListPanel& list = *v.w->listing().panel();
  // The control panel stands beside the listing, not over it.
  QWidget& panel = v.w->sim_panels().panel();
  panel.move(list.mapToGlobal(QPoint(list.width() + 10, 0)));
  TScrollBarEx* bar = list.scroll_bar();
  const QRect rows_shown = list.SCB1()->rect();
  // Pages down (the bar's handle moves), lines up within the page (two rows change), and
  // the end and the top of the program (the bar's ends).
  const Qt::Key keys[] = {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_Up,       Qt::Key_Up,
                          Qt::Key_PageDown, Qt::Key_Down,     Qt::Key_PageDown, Qt::Key_PageUp};
  int line = s.nc().pos.cur_line;
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE(k);
    const Qt::Key key = keys[k % 8];
    TNcdRow* cur = listing_row(list, s.nc().pos.cur_line);
    ASSERT_TRUE(cur);
    if (!cur->hasFocus())
      testing_support::click_widget(cur, Qt::LeftButton, {},
                                    QPoint(list.list()->prefix_x + 10, cur->height() / 2));
    testing_support::key_to(cur, key);
    ASSERT_NE(s.nc().pos.cur_line, line);
    line = s.nc().pos.cur_line;
    if (k == 30) v.key(Qt::Key_End, Qt::ControlModifier);
    if (k == 35) v.key(Qt::Key_Home, Qt::ControlModifier);
    QTest::qWait(30);  // the paints due
    const QImage screen = bar->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shown_as_painted(screen, bar, bar->rect())) << "the scroll bar at line " << line;
    for (int i = 0; i < list.list()->visible; ++i) {
      TNcdRow* r = list.row(i);
      if (r->hasFocus()) continue;
      EXPECT_TRUE(shown_as_painted(screen, r, r->rect() & rows_shown.translated(-r->pos())))
          << "row " << i << " at line " << line;
    }
  }
}
