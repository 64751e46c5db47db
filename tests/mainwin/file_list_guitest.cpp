/*
 * Drives the file chooser dialog directly, shown without a modal loop, inside a fixture that fills
 * a temporary folder with 200 NCD files, a text file and a sub-folder and makes that folder the
 * process's current directory. Each test shows the dialog or calls its listing, folder and history
 * methods, then checks the model rows, the current directory, the histories and the dialog result.
 * The current directory is process-wide state, so SetUp changes it only after the files exist and
 * TearDown puts it back. The last test runs the request wrapper with a function that inspects the
 * chooser and returns a dialog result in place of running it.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <string>

#include "common/widgets/ctrls_ex.h"
#include "mainwin/dialog_place.h"
#include "mainwin/file_list_1.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"
#include "platform/qt/qtext.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using plat::to_qstring;
using testing_support::TempDir;
using testing_support::write_file;

namespace {

// A folder of files F000.NCD .. F199.NCD and a sub-folder, made current for the test.
class Chooser : public ::testing::Test {
 protected:
  // Every file holds the single byte "x", so each size cell shows 1, and the `*.NCD` filter keeps
  // other.txt and the sub-folder out of the 200 rows.
  void SetUp() override {
    old_ = fs::current_path();
    for (int i = 0; i < 200; ++i) {
      char n[16];
      // For i = 7 this writes "F007.NCD"; the zero padding keeps the sorted row number equal to i.
      std::snprintf(n, sizeof n, "F%03d.NCD", i);
      write_file(dir_ / n, "x");
    }
    write_file(dir_ / "other.txt", "");
    fs::create_directory(dir_ / "sub");
    write_file(dir_ / "sub" / "in.ncd", "");
    // The chooser lists the current directory, so this must come after the files are written; old_
    // holds the previous directory for TearDown.
    fs::current_path(dir_.path());
    dlg_.resize(300, 400);
    dlg_.filter_box->setEditText(u"*.NCD"_qs);
  }
  void TearDown() override { fs::current_path(old_); }

  // Shows the chooser (not modally) and lets the first listing run.
  void show() {
    dlg_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg_));
    // The first listing arrives after the show, so this polls at most 20 times 5 ms, 100 ms in
    // all.
    for (int i = 0; i < 20 && !dlg_.listed_once; ++i) QTest::qWait(5);
    ASSERT_TRUE(dlg_.listed_once);
  }
  // Gives -1 when nothing is current, which is what the no-match case expects.
  int current_row() const { return dlg_.lv1->currentIndex().isValid() ? dlg_.lv1->currentIndex().row() : -1; }

  TempDir dir_;
  fs::path old_;
  TFILE_SELECTION dlg_;
};

TEST_F(Chooser, FirstListingAfterShow) {
  show();
  EXPECT_EQ(dlg_.model()->rowCount(), 200);
  EXPECT_EQ(dlg_.windowTitle(), to_qstring("ファイル数 : 200"));
  EXPECT_EQ(dlg_.path_name->currentText(), plat::path_to_qstring(dir_.path()));
  EXPECT_EQ(dlg_.model()->data(dlg_.model()->index(3, 0), Qt::DisplayRole).toString(), u"F003.NCD"_qs);
  // The size column is right-aligned to eight characters: seven spaces, then the 1-byte size.
  EXPECT_EQ(dlg_.model()->data(dlg_.model()->index(3, 1), Qt::DisplayRole).toString(), u"       1"_qs);
  EXPECT_EQ(dlg_.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), to_qstring("サイズ"));
}

TEST_F(Chooser, TypedNameIsSelectedAndCentred) {
  struct Case {
    const char16_t* typed;
    int row;
  };
  // Covers an exact name, a name that differs only in case (f120.ncd still selects row 120), and a
  // name with no match.
  for (const Case& c : {Case{u"F150.NCD", 150}, Case{u"f120.ncd", 120}, Case{u"nothing.ncd", -1}}) {
    SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
    dlg_.ed_file->setText(QString::fromUtf16(c.typed));
    // Only the first case shows the dialog; the later cases reuse the visible one.
    if (!dlg_.isVisible()) show();
    // Resetting the scroll and the current row makes each case start from the top with nothing
    // selected, so a leftover selection cannot pass the check.
    dlg_.lv1->scrollToTop();
    dlg_.lv1->setCurrentIndex({});
    dlg_.List_files_in_dir("*.NCD");
    EXPECT_EQ(current_row(), c.row);
    if (c.row < 0) {
      EXPECT_EQ(dlg_.lv1->verticalScrollBar()->value(), 0);  // the list stays at its top
      continue;
    }
    const QRect r = dlg_.lv1->visualRect(dlg_.model()->index(c.row, 0));
    const int middle = dlg_.lv1->viewport()->height() / 2;
    // Centred means the row's centre lies within one row height of the viewport's middle.
    EXPECT_LE(std::abs(r.center().y() - middle), r.height());
  }
}

TEST_F(Chooser, ClickTakesTheNameAndDoubleClickClosesWithOk) {
  show();
  dlg_.lv1->scrollTo(dlg_.model()->index(5, 0));
  const QRect r = dlg_.lv1->visualRect(dlg_.model()->index(5, 0));
  QTest::mouseClick(dlg_.lv1->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_EQ(dlg_.ed_file->text(), u"F005.NCD"_qs);
  EXPECT_TRUE(dlg_.isVisible());
  const QRect r2 = dlg_.lv1->visualRect(dlg_.model()->index(7, 0));
  // A double click is a press, a release and the double-click event.
  QTest::mouseClick(dlg_.lv1->viewport(), Qt::LeftButton, {}, r2.center());
  QTest::mouseDClick(dlg_.lv1->viewport(), Qt::LeftButton, {}, r2.center());
  EXPECT_FALSE(dlg_.isVisible());
  EXPECT_EQ(dlg_.result(), QDialog::Accepted);
  EXPECT_EQ(dlg_.file_name(), "F007.NCD");
}

TEST_F(Chooser, FolderThatCannotBeEnteredChangesNothing) {
  show();
  dlg_.set_path_items({"/a", "/b"});
  const auto before = dlg_.path_items();
  plat::ScriptedMessageBoxes boxes;
  dlg_.path_name->setEditText(u"/no/such/folder"_qs);
  dlg_.path_nameClick(1);
  // A failed folder change shows one box and leaves the listing, the folder history and the
  // current directory as they were.
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "/no/such/folder が見つかりません");
  EXPECT_EQ(dlg_.model()->rowCount(), 200);
  EXPECT_EQ(dlg_.path_items(), before);
  EXPECT_EQ(fs::current_path(), dir_.path());
}

TEST_F(Chooser, FolderAndFilterHistories) {
  show();
  dlg_.set_filter_items({"*.nc", "*.txt"});
  // Enter in the filter box lists at once, and does not close the chooser.
  dlg_.filter_box->setEditText(u"*.TXT"_qs);
  QTest::keyClick(dlg_.filter_box->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(dlg_.isVisible());
  EXPECT_EQ(dlg_.model()->rowCount(), 1);
  // The filter history had "*.txt"; the new "*.TXT" goes first and that entry is dropped, so the
  // history is matched without regard to case.
  EXPECT_EQ(dlg_.filter_items(), (std::vector<std::string>{"*.TXT", "*.nc"}));
  // The folder browser: the chosen folder becomes current and heads the history.
  fs::path asked;
  // Replaces the folder browser so the test records the start folder and returns the sub-folder
  // with no native dialog.
  dlg_.browse = [&](QWidget*, const fs::path& start) {
    asked = start;
    return dir_.path() / "sub";
  };
  dlg_.set_path_items({dir_.path().string()});
  dlg_.filter_box->setEditText(u"*.ncd"_qs);
  QTest::mouseClick(dlg_.change_dir_btn, Qt::LeftButton);
  EXPECT_EQ(asked, dir_.path());
  EXPECT_EQ(fs::current_path(), dir_.path() / "sub");
  EXPECT_EQ(dlg_.path_items(), (std::vector<std::string>{(dir_.path() / "sub").string(), dir_.path().string()}));
  // Only sub/in.ncd matches `*.ncd` in the new folder.
  EXPECT_EQ(dlg_.model()->rowCount(), 1);
  // Enter in the folder box goes back, with "\" as the separator.
  QString back = plat::path_to_qstring(dir_.path());
  dlg_.path_name->setEditText(back.replace(u'/', u'\\'));
  QTest::keyClick(dlg_.path_name->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(dlg_.isVisible());
  EXPECT_EQ(fs::current_path(), dir_.path());
  EXPECT_EQ(dlg_.model()->rowCount(), 200);
  // A cancelled browser changes nothing.
  dlg_.browse = [](QWidget*, const fs::path&) { return fs::path(); };
  QTest::mouseClick(dlg_.change_dir_btn, Qt::LeftButton);
  EXPECT_EQ(fs::current_path(), dir_.path());
}

TEST_F(Chooser, ColumnWidthsSurviveHiding) {
  show();
  dlg_.lv1->setColumnWidth(0, 77);
  dlg_.hide();
  // Hiding stores the column widths in col_width, and showing applies them again; column 2 keeps
  // its width of 120.
  EXPECT_EQ(dlg_.col_width[0], 77);
  dlg_.show();
  EXPECT_EQ(dlg_.lv1->columnWidth(0), 77);
  EXPECT_EQ(dlg_.lv1->columnWidth(2), 120);
}

TEST_F(Chooser, RemembersItsStateThroughTheSettingsRecord) {
  const QRect desk = available_desktop();
  FILE_SEL_SETTINGS s;
  // The left edge is pulled back so the window sits 300 pixels inside the desktop's right edge,
  // and the top is kept at 10.
  s.left = desk.right() + 700;  // beyond the right edge: 300 pixels inside it
  s.top = 10;
  s.width = 320;
  s.height = 410;
  s.name_width = 90;
  s.paths = {"/a", "", "/b"};
  s.filters = {"*.nc", "*.NCD"};
  s.filter = "*.nc";
  dlg_.set_from(s);
  show();
  EXPECT_EQ(dlg_.pos(), QPoint(desk.x() + desk.width() - 300, desk.y() + 10));
  EXPECT_EQ(dlg_.lv1->columnWidth(0), 90);
  EXPECT_EQ(dlg_.model()->rowCount(), 0);  // the whole name must match: no ".NCD" file
  FILE_SEL_SETTINGS out;
  dlg_.filter_box->setEditText(u"*.txt"_qs);
  dlg_.path_nameClick(2);
  dlg_.lv1->setColumnWidth(2, 140);
  dlg_.store_to(out);
  EXPECT_EQ(out.filter, "*.txt");
  // The typed filter goes to the front, and the earlier entries follow in their order.
  EXPECT_EQ(out.filters, (std::vector<std::string>{"*.txt", "*.nc", "*.NCD"}));
  EXPECT_EQ(out.paths, (std::vector<std::string>{"/a", "/b"}));  // no empty entries
  EXPECT_EQ(out.name_width, 90);
  // date_width is read from column 2, the width set above.
  EXPECT_EQ(out.date_width, 140);
  EXPECT_EQ(out.width, 320);
}

TEST_F(Chooser, NameThatShiftJisCannotHoldIsTakenAsTheFileSystemSpellsIt) {
  show();
  plat::ScriptedMessageBoxes boxes;
  // Korean syllable has no CP932 form, so file_name keeps its UTF-8 bytes, and the backslash
  // becomes "/".
  dlg_.ed_file->setText(QString::fromUtf8(u8"sub\\\uD55C.ncd"));
  QTest::mouseClick(dlg_.open_btn, Qt::LeftButton);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(dlg_.result(), QDialog::Accepted);
  EXPECT_EQ(dlg_.file_name(), "sub/\xED\x95\x9C.ncd");
  EXPECT_EQ(dlg_.chosen_name(), std::filesystem::path("sub/\xED\x95\x9C.ncd"));
  // A name CP932 holds stays CP932; Enter in the name closes with OK.
  show();
  dlg_.ed_file->setText(QString::fromUtf8(u8"\u30C6.NCD"));
  QTest::keyClick(dlg_.ed_file, Qt::Key_Return);
  EXPECT_EQ(dlg_.result(), QDialog::Accepted);
  // A katakana name comes back from file_name as CP932 bytes, while chosen_name gives the same
  // name as a UTF-8 path.
  EXPECT_EQ(dlg_.file_name(), "\x83\x65.NCD");
  EXPECT_EQ(dlg_.chosen_name(), std::filesystem::path("\xE3\x83\x86.NCD"));
}

}  // namespace

TEST_F(Chooser, TheFileCommandsDialogShowsTheRequestAndGivesBackTheChoice) {
  const QRect desk = available_desktop();
  struct Case {
    int mode;
    bool radio_1, radio_2;
    int choice;
  } cases[] = {{2, false, false, 1}, {4, true, true, 2}, {14, true, false, 1}, {15, false, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TVLM_file_request r;
    r.mode = c.mode;
    r.caption = "NC data のオープン";
    r.sel.left = 2000;
    r.sel.top = -50;
    r.file_name = "F007.NCD";
    r.choice_1_shown = c.radio_1;
    r.choice_2_shown = c.radio_2;
    r.choice = c.choice;
    r.explorer_shown = c.mode == 2;
    bool seen = false;
    TVLM_file_dialog chooser(nullptr, [&](TFILE_SELECTION& d) {
      seen = true;
      // A left of 2000 is held so the window fits inside the desktop's right edge, and the top of
      // -50 is raised to the desktop's top.
      EXPECT_EQ(d.x(), std::min(2000, desk.right() + 1 - 300));
      EXPECT_EQ(d.y(), desk.top());
      EXPECT_EQ(d.radio_1->isVisibleTo(&d), c.radio_1);
      EXPECT_EQ(d.radio_2->isVisibleTo(&d), c.radio_2);
      EXPECT_EQ(d.Label_cr->isVisibleTo(&d), c.radio_1 || c.radio_2);
      EXPECT_EQ(d.Explorer_btn->isVisibleTo(&d), c.mode == 2);
      EXPECT_EQ(d.radio_2->isChecked(), c.choice == 2);
      // In mode 4 the callback switches to the first button, so the request's choice comes back as
      // 1 rather than the preselected 2.
      if (c.mode == 4) d.radio_1->setChecked(true);
      return int(QDialog::Accepted);
    });
    ASSERT_TRUE(chooser.choose(r));
    EXPECT_TRUE(seen);
    EXPECT_EQ(r.file_name, "F007.NCD");
    EXPECT_EQ(r.chosen, dir_.path() / "F007.NCD");
    EXPECT_EQ(r.choice, c.mode == 4 ? 1 : c.choice);
    EXPECT_EQ(r.sel.left, std::min(2000, desk.right() + 1 - 300));
  }
  // Cancel gives nothing, but the window's state comes back.
  TVLM_file_request r;
  // A rejected dialog leaves chosen empty but still writes the window state back, so the width
  // stays 333.
  r.sel.width = 333;
  TVLM_file_dialog cancel(nullptr, [](TFILE_SELECTION&) { return int(QDialog::Rejected); });
  EXPECT_FALSE(cancel.choose(r));
  EXPECT_TRUE(r.chosen.empty());
  EXPECT_EQ(r.sel.width, 333);
}
