// The listing and the windows around it as a user meets them on the real main window (under
// xvfb-run): long rows, the first step after a jump to the top, the control panel's height,
// the names of the preview's pictures, a file that begins with a UTF-8 byte-order mark.
#include "tests/support/velmor_window.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <set>

#include "mainwin/control_view_1.h"
#include "mainwin/core/control_panel.h"
#include "mainwin/list_panel_1.h"
#include "mainwin/sim_panels_1.h"
#include "platform/core/msgbox.h"
#include "tests/support/on_modal.h"
#include "tests/support/user_click.h"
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

// While PLAY runs the listing is off, and its rows follow the simulation at every frame: each
// row shows its line as the edit itself draws it (looked at from inside the loop, row by row,
// before and after the edit takes the text), and when the play stops every row holds the
// text it shows, ready for editing.
TEST(ListingWindows, WhilePlayingEachRowShowsItsLineAsTheEditDrawsIt) {
  // The settings do not stop a play on interference: this play is about the listing.
  VelmorWindow v({}, [](const fs::path& prog) {
    fs::create_directory(prog / "confignc");
    testing_support::write_file(prog / "confignc" / "Velmor.DAT",
                                "***_environment_data\r\nDISP_NG_ERR_STOP,int,0\r\n"
                                "***_environment_end\r\n");
  });
  // A cut makes the work; then a long run of rapid moves above it, with comments in kanji
  // and long rows among them.
  std::string text = "%\r\nO0200\r\n(VLM ORIGN X0Y0Z100.)\r\nT1M06\r\nG90G54G00X-20.Y-20.Z50.\r\n"
                     "G01Z-2.F300\r\nX20.\r\nY20.\r\nG01Z80.\r\n";
  for (int i = 0; i < 300000; ++i) {
    text += (i % 2) ? "G00X10.Y10.\r\n" : "G00X-10.Y-10.\r\n";
    if (i % 7 == 0) text += "(\x89\xc1\x8d\x48 " + std::to_string(i) + ")\r\n";  // 加工
    if (i % 11 == 0) text += "G00X1.(" + std::string(150, 'W') + ")\r\n";
  }
  text += "M30\r\n%\r\n";
  testing_support::write_file(v.work / "LONG.NC", text);
  v.restart(v.work / "LONG.NC");
  TListPanel& list = *v.w->listing().panel();
  Tcontroler& panel = v.w->sim_panels().panel();

  int looks = 0, painted_rows = 0, edit_rows = 0, differing = 0;
  QElapsedTimer playing;
  qint64 looked_at = 0;
  QTimer look;
  look.setInterval(20);
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (!plat::busy() || list.isEnabled() || looks >= 3) return;
    // Up to three looks, once the play has gone a while.
    if (!playing.isValid()) playing.start();
    if (playing.elapsed() < 50 || (looks > 0 && playing.elapsed() - looked_at < 60)) return;
    looked_at = playing.elapsed();
    ++looks;
    for (int i = 0; i < list.list()->visible; ++i) {
      TNcdRow* r = list.row(i);
      const QImage shown = r->grab().toImage();
      if (!r->painted_only()) {
        ++edit_rows;
        continue;
      }
      ++painted_rows;
      r->take_text();
      if (r->grab().toImage() != shown) ++differing;
    }
    if (looks == 3) QTest::keyClick(v.w->windowHandle(), Qt::Key_Escape);
  });
  look.start();
  panel.core().set_last_event(0);
  testing_support::click_releasing_during_work(
      panel.windowHandle(), Qt::LeftButton, panel.Btn01_play->mapTo(&panel, panel.Btn01_play->rect().center()));
  look.stop();
  ASSERT_GT(looks, 0) << "the play ended before it was looked at";
  EXPECT_GT(painted_rows, 0);
  EXPECT_GT(edit_rows, 0);  // the comments in kanji and the long rows
  EXPECT_EQ(differing, 0) << "of " << painted_rows << " rows painted by the row";
  QTest::qWait(50);
  for (int i = 0; i < list.list()->visible; ++i) {
    SCOPED_TRACE(i);
    TNcdRow* r = list.row(i);
    EXPECT_FALSE(r->painted_only());
    EXPECT_EQ(r->text(), plat::to_qstring(list.list()->shown[static_cast<size_t>(i)]));
    EXPECT_EQ(r->isReadOnly(), r->text().isEmpty());
  }
}
