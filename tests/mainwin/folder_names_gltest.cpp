// velmor's choosers and fields with a folder whose name Shift-JIS cannot hold: the file
// chooser lists and opens the program there and keeps the folder in its history, also across
// a restart; the external program's dialog starts a program there on the program opened
// from there.
// The core records first (in the window helper): Qt's keyword macros would break them.
#include "tests/support/velmor_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include "common/widgets/ctrls_ex.h"
#include "mainwin/file_list_1.h"
#include "mainwin/other_exec_win_1.h"
#include "platform/qt/qtext.h"
#include "tests/support/on_modal.h"
#include "tests/support/user_typing.h"

namespace {

namespace fs = std::filesystem;
using testing_support::click_widget;
using testing_support::type_text;
using testing_support::VelmorWindow;

TEST(VelmorChooser, AFolderNamedOutsideShiftJisOpensAndStaysInTheHistory) {
  VelmorWindow v;
  const fs::path han = v.work / "out_\xED\x95\x9C";  // a Korean syllable
  fs::create_directories(han);
  testing_support::write_file(han / "P.NC", "O1\r\nG0X0Y0\r\nG1X1\r\nM30\r\n");

  // Ctrl+O; the folder typed into the folder box and Enter, the name typed, 開く clicked
  bool typed = false;
  testing_support::on_modal_of<TFILE_SELECTION>(v.w, [&](TFILE_SELECTION* d) {
    QWindow* win = d->windowHandle();
    click_widget(d->path_name->lineEdit());
    QTest::keyClick(win, Qt::Key_A, Qt::ControlModifier);
    type_text(win, plat::path_to_qstring(han));
    QTest::keyClick(win, Qt::Key_Return);
    typed = fs::current_path() == han;
    click_widget(d->ed_file);
    QTest::keyClick(win, Qt::Key_A, Qt::ControlModifier);
    type_text(win, u"P.NC"_qs);
    click_widget(d->open_btn);
  });
  v.key(Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(typed);
  EXPECT_TRUE(QTest::qWaitFor([&] { return v.s().file.path == han / "P.NC"; }, 3000))
      << v.s().file.path;

  // After a restart, from another folder: the folder is picked from the box's list.
  v.restart({});
  fs::current_path(v.work.path());
  bool listed = false;
  testing_support::on_modal_of<TFILE_SELECTION>(v.w, [&](TFILE_SELECTION* d) {
    QComboBox* box = d->path_name;
    const int row = box->findText(plat::path_to_qstring(han));
    listed = row >= 0;
    if (testing_support::dialog_missing(d, "chooser with the folder in its history", !listed))
      return;
    click_widget(box, Qt::LeftButton, {}, QPoint(box->width() - 8, box->height() / 2));
    QAbstractItemView* list = box->view();
    QTest::qWaitFor([&] { return list->isVisible(); }, 1000);
    const QRect r = list->visualRect(box->model()->index(row, 0));
    QWidget* popup = list->window();
    QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {},
                      list->viewport()->mapTo(popup, r.center()));
    QTest::qWaitFor([&] { return fs::current_path() == han; }, 1000);
    click_widget(d->Button3);  // キャンセル
  });
  v.key(Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(listed);
  EXPECT_EQ(fs::current_path(), han);
}

TEST(VelmorChooser, TheExternalProgramDialogTakesAProgramAndAFileInSuchAFolder) {
  testing_support::TempDir other;
  const fs::path han = other / "out_\xED\x95\x9C";
  fs::create_directories(han);
  testing_support::write_file(han / "P.NC", "O1\r\nG0X0Y0\r\nG1X1\r\nM30\r\n");
  testing_support::write_file(han / "tool", "");
  VelmorWindow v(han / "P.NC");
  plat::RecordingLauncher launcher;
  // the program typed, 元のファイルを指定 chosen, 実行 clicked
  testing_support::on_modal_of<Tother_exec_win>(v.w, [&](Tother_exec_win* d) {
    QWindow* win = d->windowHandle();
    click_widget(d->exec_name->lineEdit());
    QTest::keyClick(win, Qt::Key_A, Qt::ControlModifier);
    type_text(win, plat::path_to_qstring(han / "tool"));
    click_widget(d->findChild<QRadioButton*>(u"rg1_2"_qs));
    click_widget(d->Button2);
  });
  ASSERT_TRUE(v.menu_item("File1", "N34"));
  ASSERT_EQ(launcher.calls.size(), 1u);
  EXPECT_EQ(launcher.calls[0].program, han / "tool");
  EXPECT_EQ(launcher.calls[0].args, (std::vector<std::string>{(han / "P.NC").string()}));
}

}  // namespace
