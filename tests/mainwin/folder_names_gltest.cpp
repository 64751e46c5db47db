// velmor's choosers and fields with a folder whose name Shift-JIS cannot hold: the file
// chooser lists and opens the program there and keeps the folder in its history, also across
// a restart; the external program's dialog starts a program there on the program opened
// from there. A program whose own name Shift-JIS cannot hold opens from the chooser and by a
// drop or the command line, with its tool and work files, and saves over itself; a drop
// opens a program whose name is not even UTF-8.
// The core records first (in the window helper): Qt's keyword macros would break them.
#include "tests/support/velmor_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <algorithm>
#include <array>

#include "common/widgets/ctrls_ex.h"
#include "mainwin/file_list_1.h"
#include "mainwin/other_exec_win_1.h"
#include "platform/qt/qtext.h"
#include "simulation/work_file.h"
#include "tests/support/on_modal.h"
#include "tests/support/user_typing.h"
#include "tests/tabulon/user_drop.h"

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
    const bool open = QTest::qWaitFor([&] { return list->isVisible(); }, 1000);
    if (testing_support::dialog_missing(d, "folder box's list", !open)) return;
    const QRect r = list->visualRect(box->model()->index(row, 0));
    QWidget* popup = list->window();
    QTest::mouseClick(popup->windowHandle(), Qt::LeftButton, {},
                      list->viewport()->mapTo(popup, r.center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::current_path() == han; }, 1000))
        << "the picked folder is not the current one";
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

std::array<float, 6> box_of(const TWORK_DATA& k) {
  return {k.min.x, k.min.y, k.min.z, k.max.x, k.max.y, k.max.z};
}

TEST(VelmorChooser, AProgramNamedOutsideShiftJisOpensAndSavesOverItself) {
  struct Case {
    const char* how;
    std::function<void(VelmorWindow&, const fs::path&)> open;
  };
  const Case cases[] = {
      {"the chooser's listing",
       [](VelmorWindow& v, const fs::path& file) {
         bool clicked = false;
         testing_support::on_modal_of<TFILE_SELECTION>(v.w, [&](TFILE_SELECTION* d) {
           const QString name = plat::path_to_qstring(file.filename());
           // Enter in the folder box lists the folder shown there.
           click_widget(d->path_name->lineEdit());
           QTest::keyClick(d->windowHandle(), Qt::Key_Return);
           int row = -1;
           const bool listed = QTest::qWaitFor([&] {
             for (int i = 0; i < d->model()->rowCount(); ++i)
               if (d->model()->index(i, 0).data().toString() == name) row = i;
             return row >= 0;
           }, 3000);
           if (testing_support::dialog_missing(d, "chooser listing the program", !listed)) return;
           QTreeView* list = d->lv1;
           click_widget(list->viewport(), Qt::LeftButton, {},
                        list->visualRect(d->model()->index(row, 0)).center());
           clicked = d->ed_file->text() == name;
           click_widget(d->open_btn);
         });
         v.key(Qt::Key_O, Qt::ControlModifier);
         EXPECT_TRUE(clicked);
       }},
      {"a drop",
       [](VelmorWindow& v, const fs::path& file) {
         EXPECT_NE(testing_support::user_drop(*v.w, QPoint(v.w->width() - 30, 10), {file}),
                   Qt::IgnoreAction);
       }},
      {"the command line", [](VelmorWindow& v, const fs::path& file) { v.restart(file); }},
  };
  const std::string program = "O1\r\nG0X0Y0\r\nG1X1\r\nM30\r\n";
  const std::string tools = "(VLM N3 \"CAFE\" )\r\n(VLM T3 A1B29C10D20E10F40G10)\r\n";
  // A work kept in a ".wok" file: the sample program's, larger than the program's own.
  testing_support::TempDir kept;
  const fs::path wok = kept / "kept.wok";
  std::array<float, 6> kept_box{};
  {
    VelmorWindow src(testing_support::sample_program());
    Tmat& m = *src.s().mat;
    int first = 0;
    while (first < static_cast<int>(std::size(m.works)) && !m.works[first].in_use) ++first;
    ASSERT_LT(first, static_cast<int>(std::size(m.works)));
    ASSERT_TRUE(SAVE_WORK_DATA(m, wok, 4, first));
    kept_box = box_of(m.works[first]);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    VelmorWindow v;
    fs::copy_file(wok, v.work / "caf\xC3\xA9.wok");
    const fs::path file = v.work / "caf\xC3\xA9.ncd";  // e with an acute accent
    testing_support::write_file(file, program);
    testing_support::write_file(v.work / "caf\xC3\xA9.nst", tools);
    plat::ScriptedMessageBoxes boxes;
    c.open(v, file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.s().file.path == file; }, 3000)) << v.s().file.path;
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
    EXPECT_EQ(v.s().tool_defs, (std::vector<std::string>{"(VLM N3 \"CAFE\" )",
                                                         "(VLM T3 A1B29C10D20E10F40G10)"}));
    EXPECT_NE(v.s().file.caption.find("caf?.ncd"), std::string::npos) << v.s().file.caption;
    // The work comes from the program's ".wok" file, not from the program's extent.
    const Tmat& m = *v.s().mat;
    const auto in_use = std::find_if(std::begin(m.works), std::end(m.works), [](auto& k) { return k.in_use; });
    ASSERT_NE(in_use, std::end(m.works));
    EXPECT_EQ(box_of(*in_use), kept_box);

    v.edit_line(2, "Y5");
    QString offered;
    testing_support::on_modal_of<TFILE_SELECTION>(v.w, [&](TFILE_SELECTION* d) {
      offered = d->ed_file->text();
      click_widget(d->open_btn);  // 保存
    });
    v.key(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(offered, plat::path_to_qstring(file.filename()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !v.s().file.edited; }, 3000));
    const std::string saved = testing_support::read_file(file);
    EXPECT_NE(saved.find("Y5"), std::string::npos) << saved;
    EXPECT_EQ(testing_support::read_file(v.work / "caf\xC3\xA9.nst"), tools);
    for (const char* stray : {"caf?.ncd", "caf?.nst"}) EXPECT_FALSE(fs::exists(v.work / stray)) << stray;
    EXPECT_TRUE(boxes.shown.empty());
  }
}

// A file manager lists a dropped file by its name's own bytes: a name in Latin-1 (not
// UTF-8) opens all the same, where a name turned into text would have lost its byte.
TEST(VelmorChooser, ADropOpensAProgramWhoseNameIsNotUtf8) {
  VelmorWindow v;
  const fs::path file = v.work / "caf\xE9.nc";  // e with an acute accent, in Latin-1
  testing_support::write_file(file, "O1\r\nG0X0Y0\r\nG1X1\r\nM30\r\n");
  plat::ScriptedMessageBoxes boxes;
  EXPECT_NE(testing_support::user_drop(*v.w, QPoint(v.w->width() - 30, 10), {file}),
            Qt::IgnoreAction);
  EXPECT_TRUE(QTest::qWaitFor([&] { return v.s().file.path == file; }, 3000)) << v.s().file.path;
  EXPECT_EQ(v.s().nc().line_count, 4);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
}

// 全データの保存 offers the program's own name with ".wok", also where Shift-JIS cannot hold
// a character of it.
TEST(VelmorChooser, SavingAllWorksOffersTheProgramsOwnName) {
  testing_support::TempDir dir;
  const fs::path file = dir / "caf\xC3\xA9.nc";  // e with an acute accent
  testing_support::write_file(file, "O1\r\nG0X0Y0Z5.\r\nG1X10.Y10.Z-1.F100\r\nM30\r\n");
  VelmorWindow v(file);
  ASSERT_EQ(v.s().file.path, file);
  QString offered;
  testing_support::on_modal_of<QFileDialog>(v.w, [&](QFileDialog* d) {
    if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) offered = name->text();
    QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
  });
  ASSERT_TRUE(v.menu_item("MM_simulation", "MMW13_SAVE_ALL_WORKS"));
  EXPECT_EQ(offered, u"caf\u00E9.wok"_qs);
}

}  // namespace
