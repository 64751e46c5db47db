// The listing and the windows around it as a user meets them on the real main window (under
// xvfb-run): long rows, the first step after a jump to the top, the control panel's height,
// a file that begins with a UTF-8 byte-order mark.
#include "tests/support/velmor_window.h"

#include <QImage>
#include <QPushButton>

#include "mainwin/control_view_1.h"
#include "mainwin/core/control_panel.h"
#include "mainwin/list_panel_1.h"
#include "mainwin/sim_panels_1.h"
#include "platform/core/msgbox.h"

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
