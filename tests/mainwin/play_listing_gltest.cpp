// The listing of the real main window after a play: every row is as wide as its whole text,
// whatever the rows showed while the play went on and however the window was resized meanwhile
// (under xvfb-run).
// The core records first: Qt's keyword macros (slots) would break their declarations.
#include "mainwin/core/session.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <string>

#include "mainwin/control_view_1.h"
#include "mainwin/list_panel_1.h"
#include "mainwin/sim_panels_1.h"
#include "mainwin/velmor_1.h"
#include "platform/core/input.h"
#include "tests/support/test_support.h"
#include "tests/support/user_click.h"
#include "tests/support/velmor_window.h"

namespace fs = std::filesystem;
using testing_support::VelmorWindow;

namespace {

// Settings that let a play run through the program (no stop on interference).
void plain_settings(const fs::path& prog) {
  fs::create_directory(prog / "confignc");
  testing_support::write_file(prog / "confignc" / "Velmor.DAT",
                              "***_environment_data\r\nDISP_NG_ERR_STOP,int,0\r\n"
                              "***_environment_end\r\n");
}

// The rows whose text is wider than the row (row, width needed, row width).
std::vector<std::string> cut_rows(TListPanel& panel) {
  std::vector<std::string> cut;
  for (int i = 0; i < NCD_LIST_ROW_COUNT; ++i) {
    TNcdRow* r = panel.row(i);
    if (!r->isVisible() || r->painted_only()) continue;
    // The text and the edit's margins on both sides.
    const int need = r->fontMetrics().horizontalAdvance(r->text()) + 4;
    if (need > r->width())
      cut.push_back("row " + std::to_string(i) + ": " + std::to_string(need) + " > " +
                    std::to_string(r->width()));
  }
  return cut;
}

// Long lines (wider than a row's least width) between short ones: a row shows either kind
// in turn as the listing follows the play.
TEST(VelmorPlayListing, RowsFitTheirTextAfterAPlayResizedMidway) {
  testing_support::TempDir dir;
  std::string text = "%\r\nO0001\r\nG90G54G00X0Y0Z50.\r\n";
  for (int i = 0; i < 400; ++i)
    text += (i % 3 == 0) ? "G00X1.(" + std::string(160, 'A' + i % 26) + ")\r\n"
                         : "G00X" + std::to_string(i % 7) + ".\r\n";
  text += "M30\r\n%\r\n";
  testing_support::write_file(dir / "ROWS.NC", text);
  VelmorWindow v(dir / "ROWS.NC", plain_settings);
  TListPanel& panel = *v.w->listing().panel();
  for (const std::string& c : cut_rows(panel)) ADD_FAILURE() << "before: " << c;
  Tcontroler& controls = v.w->sim_panels().panel();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&controls));
  const QSize size = v.w->size();
  // While it plays: a resize, then Escape once the rows have moved on.
  int turns = 0;
  QTimer during;
  during.setInterval(20);
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (!plat::busy()) return;
    ++turns;
    if (turns == 10) v.w->windowHandle()->resize(size.width() - 200, size.height() - 150);
    if (turns == 40) QTest::keyClick(v.w->windowHandle(), Qt::Key_Escape);
  });
  during.start();
  QPushButton* play = controls.Btn01_play;
  controls.core().set_last_event(0);
  testing_support::click_releasing_during_work(controls.windowHandle(), Qt::LeftButton,
                                               play->mapTo(&controls, play->rect().center()));
  during.stop();
  ASSERT_GE(turns, 40) << "the play ended before it was stopped";
  QTest::qWait(50);
  for (const std::string& c : cut_rows(panel)) ADD_FAILURE() << c;
}

}  // namespace
