/*
 * Drives the tool list window with Qt test events against a fake host and a three-slot magazine,
 * then checks what the window shows, returns, exports and sends to the host. Each test builds a
 * Fixture, which fills the magazine, the window's model, options and program, then shows the
 * window and runs pending events so the cards have their top and bottom before any click is aimed
 * at them. The fake hosts count the calls they get and keep what the window hands them, so most
 * checks read the host or the model rather than the screen. Message boxes, Escape reads and the
 * desktop folder are scripted or redirected per test and restored afterwards.
 */
#include "tooling/tool_list_win_1.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include "platform/core/input.h"
#include "platform/core/msgbox.h"
#include "platform/qt/qtext.h"
#include "platform/core/system.h"
#include "simulation/tool_codes.h"
#include "tests/support/test_support.h"
#include "tooling/select_color_1.h"

namespace {

// A host that accepts every T code dialog with typed_T and lists one line "T<n>" per segment call,
// so the output shows which T value the window passed on: typed "T07" comes back as "T7".
class FakeHost : public Ttooling_host {
 public:
  // Counts each dialog and always accepts it, overwriting the request's T text with typed_T; a
  // test sets typed_T before the action that opens the dialog.
  bool TDH_dialog(TTOOL_TDH_request& r) override {
    ++dialogs;
    r.T = typed_T;
    return true;
  }
  bool list_TOOL_segments(int, const TTOOL_TDH_codes& c, bool,
                          std::vector<std::string>& out) override {
    // Stays at zero when the typed code is rejected, which is how a test sees that no listing was
    // attempted.
    ++segments;
    out.push_back("T" + std::to_string(c.T));
    return true;
  }
  void show_output_text(const std::vector<std::string>& lines, const std::string&) override {
    // Keeps only the last lines shown, so an empty vector means nothing reached the output.
    output = lines;
  }
  std::string typed_T = "T05";
  int dialogs = 0, segments = 0;
  std::vector<std::string> output;
};

// Slot 1 is an unset tool (category 0, its own name) and slots 0 and 2 are set; the program uses
// tools 0 and 2, so lists built from the program hold two used tools.
struct Fixture {
  FakeHost host;
  TTOOL_HOLDER_tmp mag;
  std::unique_ptr<TTOOL_LIST_win> w;
  // library sets both library and editable; mode defaults to 1.
  explicit Fixture(bool library, bool use_turn, int mode = 1) {
    mag.count = 3;
    for (int k = 0; k < 3; ++k) {
      TTTOOL_HOLDER_tmp& s = mag.slot[k];
      set_default_TOOL(s.tool);
      set_default_HOLDER(s.holder);
      s.tool.T_number = k;
      s.tool.T_category = k == 1 ? 0 : 1;
      s.tool.dia = 6;
      s.tool.name = k == 1 ? "未設定" : "φ6 フラット";
      make_TOOL_comment_lines(s.tool, s.holder);
      // For k = 2 this gives "(2) T02 :".
      s.list_head = "(" + std::to_string(k) + ") T0" + std::to_string(k) + " :";
      s.tool_name = s.tool.name;
    }
    // host and mag are declared before w, so they are destroyed after it and outlive the window
    // that holds a pointer to mag.
    w = std::make_unique<TTOOL_LIST_win>(host);
    w->model().magazine = &mag;
    w->model().library = library;
    w->model().editable = library;
    w->model().mode = mode;
    w->options().use_turn = use_turn;
    w->options().invis_noitem = false;
    TTOOL_LIST_program& p = w->program();
    p.nc_file_name = "SAMPLE01.NC";
    p.has_path = true;
    for (int t : {0, 2}) {
      TTOOL_LIST_use u;
      u.tool = t;
      p.uses.push_back(u);
    }
    w->resize(700, 500);
    w->FormShow();
    w->show();
    // Runs the show and layout before a test reads card positions or clicks on them.
    QApplication::processEvents();
  }
  // Mouse events go to the scroll area's viewport, where the cards are drawn and hit-tested.
  QWidget* viewport() { return w->findChild<QAbstractScrollArea*>(u"ScrollBox1"_qs)->viewport(); }
  // A point inside card i, in viewport coordinates.
  QPoint in_card(int i) {
    // at() throws if i is past the last card rather than reading out of range.
    const TLIST_ITEMS& it = w->model().items.at(static_cast<std::size_t>(i));
    // x 10 lies inside every card; y is its middle, for example top 100 and bottom 200 give 150.
    return QPoint(10, (it.top + it.bottom) / 2);
  }
  // Returned in the order N1, N2, N3, N4, matching Case::items.
  std::vector<bool> shown_items() {
    std::vector<bool> v;
    for (const char* n : {"N1", "N2", "N3", "N4"})
      v.push_back(w->popup()->findChild<QAction*>(QString::fromLatin1(n))->isVisible());
    return v;
  }
};

}  // namespace

TEST(ToolListWin, RightClickOpensThePopupWithTheItemsOfEachList) {
  struct Case {
    bool library, use_turn;
    int card;
    std::vector<bool> items;  // N1, N2, N3, N4
  };
  // A library slot offers N1 and N2; the program's list in T order offers only N2; the list in the
  // order of use adds N3 and N4.
  const Case cases[] = {
      {true, false, 0, {true, true, false, false}},    // a set library slot
      {false, false, 0, {false, true, false, false}},  // the program's list in T order
      {false, true, 1, {false, true, true, true}},     // in the order of use
  };
  for (const Case& c : cases) {
    Fixture f(c.library, c.use_turn);
    bool opened = false;
    // Set before the click because the popup's own loop holds the click until it closes; the timer
    // runs inside that loop, records whether the active popup is the window's own and closes it so
    // the click returns.
    QTimer::singleShot(50, [&] {
      if (QWidget* p = QApplication::activePopupWidget()) {
        opened = p == f.w->popup();
        p->close();
      }
    });
    QTest::mouseClick(f.viewport(), Qt::RightButton, {}, f.in_card(c.card));
    EXPECT_TRUE(opened);
    // Visibility of the actions outlives the closed popup, so it is read after the click.
    EXPECT_EQ(f.shown_items(), c.items) << c.library << c.use_turn << c.card;
  }
}

TEST(ToolListWin, DoubleClickClosesWithThePickedSlot) {
  struct Case {
    int mode;
    int result;
  };
  // Modes 1, 2 and 4 close with Accepted, mode 51 with IDYES; library mode is used for 2 and 4.
  for (const Case c : {Case{1, QDialog::Accepted}, Case{2, QDialog::Accepted},
                       Case{4, QDialog::Accepted}, Case{51, plat::IDYES}}) {
    Fixture f(c.mode == 2 || c.mode == 4, false, c.mode);
    // The last card is slot 2 in each of these modes, so picked must come out as 2.
    const int last = static_cast<int>(f.w->model().items.size()) - 1;
    QTest::mouseDClick(f.viewport(), Qt::LeftButton, {}, f.in_card(last));
    EXPECT_FALSE(f.w->isVisible()) << c.mode;
    EXPECT_EQ(f.w->result(), c.result) << c.mode;
    EXPECT_EQ(f.w->model().picked, 2) << c.mode;
  }
}

TEST(ToolListWin, CopyOutChecksTheTypedCodes) {
  Fixture f(false, true);
  // Selects card 1 by its y without going through the viewport, so N3 and N4 act on it.
  f.w->Image1MouseDown(f.in_card(1).y(), false, {});
  {
    // Scoped so it records only the box raised by the bad T code below.
    plat::ScriptedMessageBoxes boxes;
    // A T text that does not read as a code must raise one error box and reach neither the segment
    // listing nor the output.
    f.host.typed_T = "Tx";
    f.w->N3Click();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "T コードの指定でエラーがありました");
  }
  EXPECT_EQ(f.host.segments, 0);
  EXPECT_TRUE(f.host.output.empty());
  // A valid code is passed on as a number, so "T07" lists as "T7".
  f.host.typed_T = "T07";
  f.w->N3Click();
  EXPECT_EQ(f.host.output, (std::vector<std::string>{"T7"}));

  plat::ScriptedMessageBoxes boxes;
  // N4 needs a start position that the fixture never gives, so it stops with a box saying so.
  f.w->N4Click();
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("開始位置の指定がありません"), std::string::npos);
}

TEST(ToolListWin, SizeFieldsAreHeldInRangeAndABadTextKeepsTheFocus) {
  Fixture f(true, false);
  auto* ed_h = f.w->findChild<QLineEdit*>(u"ed_h"_qs);
  auto* ed_w = f.w->findChild<QLineEdit*>(u"ed_w"_qs);
  ed_h->setFocus();
  ed_h->selectAll();
  // 5000 is over the field's range and is held at 2000 in both the text and the model.
  QTest::keyClicks(ed_h, u"5000"_qs);
  QTest::keyClick(ed_h, Qt::Key_Return);
  EXPECT_EQ(ed_h->text(), u"2000"_qs);
  EXPECT_EQ(f.w->model().pic_h, 2000);
  const int image_h = f.w->model().image_h;
  // The image holds every card at the new height plus whatever separates them, so it exceeds count
  // × 2000.
  EXPECT_GT(image_h, static_cast<int>(f.w->model().items.size()) * 2000);

  plat::ScriptedMessageBoxes boxes;
  ed_h->selectAll();
  // Leaving the field with text that is not a number must raise one box, take the focus back to
  // ed_h and leave the image height as it was.
  QTest::keyClicks(ed_h, u"abc"_qs);
  ed_w->setFocus();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(ed_h->hasFocus());
  EXPECT_EQ(f.w->model().image_h, image_h);
}

TEST(ToolListWin, CardsAreDrawnWithTheirToolsAndTheSelection) {
  Fixture f(false, false);
  QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, f.in_card(0));
  EXPECT_EQ(f.w->model().selected, 0);
  const QImage img = f.viewport()->grab().toImage();
  const TLIST_ITEMS& it = f.w->model().items[0];
  // The selection frame (blue in T order) and something drawn in the picture column.
  EXPECT_EQ(img.pixelColor(1, (it.top + it.bottom) / 2), QColor(0, 0, 255));
  // Background sampled just inside the card; more than 20 pixels differing from it in the picture
  // column mean a picture was drawn.
  const QColor back = img.pixelColor(5, it.top + 5);
  int other = 0;
  for (int x = 5; x < f.w->model().pic_w - 5; ++x)
    for (int y = it.top + 5; y < it.bottom - 5; ++y)
      if (img.pixelColor(x, y) != back) ++other;
  EXPECT_GT(other, 20);
}

TEST(ToolListWin, HtmlExportWritesPicturesOfTheirSizeAndPagesAParserReads) {
  testing_support::TempDir desk;
  const std::filesystem::path old_desk = plat::desktop_folder();
  // Export writes under the desktop folder, so it points at a temporary one for this test.
  plat::set_desktop_folder(desk.path());
  Fixture f(false, false);
  // A name holding markup characters must come out of the page as the same plain text, so the
  // export has to escape it.
  f.mag.slot[0].tool_name = "<R&D>-->";
  f.w->options().print_at_data = false;
  // Called again so the changed option and name are taken into the list.
  f.w->FormShow();
  {
    plat::ScriptedMessageBoxes boxes;
    f.w->Output_HTML_btnClick();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "HTML 出力は終了しました。");
  }
  plat::set_desktop_folder(old_desk);
  // The export folder is named after the NC file, without its extension.
  const std::filesystem::path dir = desk / "SAMPLE01";
  for (const char* name : {"P_TL_0.jpg", "P_TL_2.jpg"}) {
    QImage img;
    ASSERT_TRUE(img.load(plat::path_to_qstring(dir / name), "JPEG")) << name;
    // Each picture has the size set in the options, not the size of the card on screen.
    EXPECT_EQ(img.size(), QSize(f.w->options().pic_w, f.w->options().pic_h)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "P_TL_1.jpg"));  // the unset slot
  QTextDocument doc;
  doc.setHtml(plat::to_qstring(testing_support::read_file(dir / "index.htm")));
  const QString text = doc.toPlainText();
  EXPECT_TRUE(text.contains(u"<R&D>-->"_qs)) << text.toStdString();
  EXPECT_TRUE(text.contains(plat::to_qstring("φ6 フラット")));
  // The text "VLM_HTML" must not appear in what a reader of the page sees.
  EXPECT_FALSE(text.contains(u"VLM_HTML"_qs));
}

TEST(ToolListWin, PathExportAsksFirstMovesBelowTheMainWindowAndStopsOnEscape) {
  // A host whose cutting is on, whose main window frame is 400 × 300 at top 10, and whose path
  // pictures are filled with one pixel value that the test later reads back as blue; it records
  // each segment drawn.
  class PathHost : public FakeHost {
   public:
    bool cutting_on() const override { return true; }
    void reset_works() override { ++resets; }
    bool frame_geometry(int& l, int& t, int& w, int& h) const override {
      l = 0, t = 10, w = 400, h = 300;
      return true;
    }
    bool draw_ZU_of_TOOL(int seg, int w, int h, bool, std::shared_ptr<const TG2_picture>& out) override {
      segs.push_back(seg);
      auto pic = std::make_shared<TG2_picture>();
      pic->width = w;
      pic->height = h;
      pic->pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xFF0000FFu);
      out = pic;
      return true;
    }
    int resets = 0;
    std::vector<int> segs;
  };
  struct Case {
    int answer;
    int escape_at;  // the Escape read that answers true, -1 never
    std::vector<int> segs;
    bool top_picture;
  };
  // Cancel draws nothing; OK with Escape on the second read stops after segments -1 and 0; OK
  // without Escape draws -1, 0 and 1 and writes the folder with its top picture.
  const Case cases[] = {{plat::IDCANCEL, -1, {}, false},
                        {plat::IDOK, 2, {-1, 0}, false},
                        {plat::IDOK, -1, {-1, 0, 1}, true}};
  for (const Case& c : cases) {
    testing_support::TempDir desk;
    const std::filesystem::path old_desk = plat::desktop_folder();
    plat::set_desktop_folder(desk.path());
    PathHost host;
    TTOOL_HOLDER_tmp mag;
    {
      Fixture f(false, true);
      // The fixture's magazine is copied and the fixture destroyed, so this window works on its
      // own copy with PathHost.
      mag = f.mag;
    }
    TTOOL_LIST_win w(host);
    w.model().magazine = &mag;
    w.options().use_turn = true;
    w.options().print_at_path = true;
    w.program().nc_file_name = "SAMPLE01.NC";
    w.program().has_path = true;
    for (int t : {0, 2}) {
      TTOOL_LIST_use u;
      u.tool = t;
      w.program().uses.push_back(u);
    }
    w.FormShow();
    // Placed at the top first, so any later y comes from the export moving it.
    w.move(0, 0);
    w.show();
    plat::ScriptedInput input;
    input.escape_after(c.escape_at);
    plat::ScriptedMessageBoxes boxes;
    boxes.answer(c.answer);
    w.Output_HTML_btnClick();
    plat::set_desktop_folder(old_desk);
    // The reset question is the first box in every case, including Cancel.
    EXPECT_EQ(boxes.shown.front().text, "全てのワークを初期状態に戻していいですか？");
    EXPECT_EQ(host.segs, c.segs);
    const std::filesystem::path dir = desk / "SAMPLE01";
    // A stopped export leaves nothing: the folder comes only with the whole export.
    EXPECT_EQ(std::filesystem::exists(dir), c.top_picture);
    EXPECT_EQ(std::filesystem::exists(dir / "index.htm"), c.top_picture);
    if (c.answer == plat::IDOK) {
      // Top 10 plus height 300 is 310, and the window sits one pixel lower at 311.
      EXPECT_EQ(w.y(), 311);  // just below the main window
    }
    if (c.escape_at >= 0) {
      EXPECT_EQ(plat::from_qstring(w.windowTitle()), "html データの出力を中断しました");
    }
    if (c.top_picture) {
      QImage img;
      ASSERT_TRUE(img.load(plat::path_to_qstring(dir / "P_CL_TOP.jpg"), "JPEG"));
      // The top path picture is 320 × 240 whatever the frame size.
      EXPECT_EQ(img.size(), QSize(320, 240));
      const QColor px = img.pixelColor(20, 20);  // the path picture's own blue
      EXPECT_GT(px.blue(), 200);
      EXPECT_LT(px.red(), 60);
    }
  }
}

// "トグル" marks every card excluded from print, or every card included again: one toggle for
// the whole run, so a later list goes on from where the last one left it. A rebuild (a size
// field, a check box) keeps the marks.
TEST(ToolListWin, TheToggleLastsTheRunAndRebuildsKeepTheMarks) {
  auto excluded = [](TTOOL_LIST_win& w) {
    std::vector<bool> v;
    for (const TLIST_ITEMS& it : w.model().items) v.push_back(it.excluded);
    return v;
  };
  // Carries the first window's mark into the second window, to show the toggle goes on from where
  // it was left.
  bool first = false;
  {
    Fixture f(false, false);
    QTest::mouseClick(f.w->findChild<QPushButton*>(u"toggle_btn"_qs), Qt::LeftButton);
    const std::vector<bool> marks = excluded(*f.w);
    ASSERT_EQ(marks.size(), 3u);
    first = marks[0];
    // One toggle marks all three cards the same way.
    EXPECT_EQ(marks, std::vector<bool>(3, first));
    auto* ed_h = f.w->findChild<QLineEdit*>(u"ed_h"_qs);
    ed_h->setFocus();
    ed_h->selectAll();
    QTest::keyClicks(ed_h, u"70"_qs);
    QTest::keyClick(ed_h, Qt::Key_Return);
    ASSERT_EQ(f.w->model().pic_h, 70);
    // Rebuilding for a new card height keeps each card's mark.
    EXPECT_EQ(excluded(*f.w), marks);
    // One card marked otherwise by its popup item, then the list rebuilt by a check box.
    f.w->Image1MouseDown(f.in_card(1).y(), false, {});
    f.w->popup()->findChild<QAction*>(u"N2"_qs)->trigger();
    QTest::mouseClick(f.w->findChild<QCheckBox*>(u"chk_print_at_data"_qs), Qt::LeftButton);
    // Only card 1, flipped by N2, differs after the check box rebuilds the list.
    EXPECT_EQ(excluded(*f.w), (std::vector<bool>{first, !first, first}));
  }
  Fixture g(false, false);
  EXPECT_EQ(excluded(*g.w), std::vector<bool>(3, false));
  QTest::mouseClick(g.w->findChild<QPushButton*>(u"toggle_btn"_qs), Qt::LeftButton);
  // A new window starts unmarked, yet its first toggle gives the opposite of the first window's
  // mark.
  EXPECT_EQ(excluded(*g.w), std::vector<bool>(3, !first));
}

// The picture column takes the background of the tool settings window's drawing settings
// (the list's settings copy), not the main window's.
TEST(ToolListWin, CardsTakeTheToolSettingsBackground) {
  Fixture f(false, false);
  f.w->settings().BACK_color = 12;  // the host's own is 2
  // Repainted so the changed colour is drawn before the grab.
  f.viewport()->repaint();
  const QImage img = f.viewport()->grab().toImage();
  const TLIST_ITEMS& it = f.w->model().items[0];
  EXPECT_EQ(img.pixelColor(3, it.top + 3), color_code_qcolor(12));
  // Guards the check above: if codes 12 and 2 gave the same colour, the test could not tell the
  // two backgrounds apart.
  EXPECT_NE(color_code_qcolor(12), color_code_qcolor(2));
}

// The caller's slot is preselected and scrolled to only when it is above 1.
TEST(ToolListWin, OnlyASlotAboveOneIsPreselected) {
  for (const int slot : {0, 1, 2}) {
    Fixture f(false, false);
    f.w->model().picked = slot;
    // Called again so the window reads the picked slot set after the fixture's first FormShow.
    f.w->FormShow();
    const int want = slot > 1 ? 2 : -1;  // the cards stand in slot order
    EXPECT_EQ(f.w->model().selected, want) << slot;
  }
}
