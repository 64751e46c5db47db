// What the real main window says and shows is true of what it holds: the automatic work of a
// program, the units a program is read in, the captions after an action, and the boxes that
// tell why something was not done (under xvfb-run).
// The core records first: Qt's keyword macros (slots) would break their declarations.
#include "mainwin/core/session.h"
#include "ncdata/ncd_run.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QMessageBox>
#include <QTimer>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <functional>
#include <map>
#include <QTest>

#include "mainwin/control_view_1.h"
#include "common/widgets/ctrls_ex.h"
#include "mainwin/file_list_1.h"
#include "mainwin/list_panel_1.h"
#include "mainwin/memo_window_1.h"
#include "mainwin/move_rotate_win_1.h"
#include "mainwin/other_exec_win_1.h"
#include "tooling/cutter_set_win_1.h"
#include "tooling/preview_win_1.h"
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include "mainwin/sim_panels_1.h"
#include "mainwin/velmor_1.h"
#include "platform/core/input.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"
#include "platform/qt/qtext.h"
#include "tests/support/on_modal.h"
#include "tests/support/real_boxes.h"
#include "tests/support/text_fit.h"
#include "tests/support/test_support.h"
#include "tests/support/user_click.h"
#include "tests/support/user_typing.h"
#include "tests/support/velmor_window.h"

namespace fs = std::filesystem;
using testing_support::BoxAnswer;
using testing_support::RealBoxes;
using testing_support::VelmorWindow;

namespace {

// PLAY clicked through the control panel's window; the boxes it shows are answered with OK.
void play(VelmorWindow& v, RealBoxes& boxes) {
  Tcontroler& panel = v.w->sim_panels().panel();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
  for (int i = 0; i < 30; ++i) boxes.answer(BoxAnswer::click(QMessageBox::Ok));
  panel.core().set_last_event(0);
  const QPoint at = panel.Btn01_play->mapTo(&panel, panel.Btn01_play->rect().center());
  testing_support::click_releasing_during_work(panel.windowHandle(), Qt::LeftButton, at);
}

// A program that cuts at one depth: the approach comes down to `approach` in rapids, the
// cut goes down to `depth` and runs round a 100 x 100 square there, away from the machine's
// zero where the first rapid starts.
std::string one_depth_program(const char* approach, const char* depth) {
  return std::string("%\r\nO0100\r\nG90G54G00X20.Y20.Z50.\r\nT1M06\r\nG00Z") + approach +
         "\r\nG01Z" + depth + "F300\r\nX120.\r\nY120.\r\nX20.\r\nY20.\r\nG00Z50.\r\n"
         "M30\r\n%\r\n";
}

// Types `text` into `field` through its window, in place of what it holds.
void type_into(QWidget* field, const std::string& text) {
  testing_support::click_widget(field);
  QWindow* win = field->window()->windowHandle();
  QTest::keyClick(win, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(win, Qt::Key_Delete);
  for (const char c : text) QTest::keyClick(win, c);
}

}  // namespace

TEST(VelmorWindowTruth, TheAutomaticWorkOfAOneDepthProgramLiesUnderItsRapids) {
  struct Case {
    const char* approach;
    const char* depth;
    float top;
  };
  const Case cases[] = {
      {"2.", "-1.", 0.0f},   // the zero on the work's top lies between
      {"2.", "-2.", 0.0f},   // an engraving
      {"-3.", "-5.", -4.0f},  // all under zero: 1 mm under the approach
      {"0.5", "-1.", -0.25f},  // an approach close to zero: half way to the cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("approach ") + c.approach + " depth " + c.depth);
    testing_support::TempDir dir;
    testing_support::write_file(dir / "ONE.NC", one_depth_program(c.approach, c.depth));
    VelmorWindow v(dir / "ONE.NC");
    TSession& s = v.s();
    ASSERT_TRUE(s.mat->works[0].in_use);
    const TWORK_DATA& wk = s.mat->works[0];
    EXPECT_FLOAT_EQ(wk.max.z, c.top);
    EXPECT_LT(wk.min.z, wk.max.z);  // the work has height
    RealBoxes boxes;
    play(v, boxes);
    for (const RealBoxes::Shown& b : boxes.shown) ADD_FAILURE() << b.caption << ": " << b.text;
    NCD_DATA& d = s.nc();
    EXPECT_EQ(d.pos.block_count, d.pos.total_blocks);
    int cut = 0;  // the square was cut (down to the work's bottom: -2)
    for (const TGRID_POINT& g : wk.grid) cut += g.mark != -1 ? 1 : 0;
    EXPECT_GT(cut, 0);
  }
}

// A program in inches or in feed per revolution is drawn and timed as millimetres and mm/min:
// the caption says so, the error window names the code and its line, where the load stands,
// and "(=F100)" is claimed only where a one-digit feed code was timed as F100.
TEST(VelmorWindowTruth, InchesAndFeedPerRevolutionAreSaidAndTheirLineShown) {
  struct Case {
    const char* what;
    const char* body;    // lines 3.. of the program
    int line;            // 1-based line the load stands on, -1: the program number's
    const char* said;    // in the caption and in the error window's line; "" nothing
    bool f100;
  };
  const Case cases[] = {
      {"inches", "G20G90G54\r\nG00X0Y0Z1.\r\nG01Z-0.1F10.\r\nX4.\r\n", 3, "G20", false},
      {"feed per revolution", "G21G90G54\r\nG95S800M03\r\nG00X0Y0Z1.\r\nG01Z-1.F1.5\r\nX40.\r\n",
       4, "G95", false},
      {"millimetres, a feed code", "G21G94G90G54\r\nG00X0Y0Z1.\r\nG01Z-1.F3\r\nX40.\r\n", -1,
       "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    testing_support::write_file(dir / "U.NC", std::string("%\r\nO0100\r\n") + c.body + "M30\r\n%\r\n");
    VelmorWindow v(dir / "U.NC");
    const std::string caption = plat::from_qstring(v.w->windowTitle());
    EXPECT_EQ(caption.find("(=F100)") != std::string::npos, c.f100) << caption;
    Tmemo_win* errs = &v.w->sim_panels().err_win();
    if (!*c.said) {
      EXPECT_EQ(caption.find("[G"), std::string::npos) << caption;
      EXPECT_EQ(v.s().nc().pos.cur_line, 1);
      continue;
    }
    EXPECT_NE(caption.find(c.said), std::string::npos) << caption;
    EXPECT_EQ(caption.find("NC-data err"), std::string::npos) << caption;  // not an error
    EXPECT_EQ(v.s().nc().pos.cur_line, c.line - 1);
    EXPECT_TRUE(errs->isVisible());
    ASSERT_EQ(errs->entry_count(), 1);
    const std::string said = errs->model().entry(0).text;
    char head[16];
    std::snprintf(head, sizeof head, "%8d : ", c.line);
    EXPECT_EQ(said.rfind(head, 0), 0u) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find("mm"), std::string::npos) << said;  // what the figures then are
  }
}

// 開く of a folder goes into it in the chooser, and says that it is a folder where it is
// given as the file; a 0-byte file is said to be empty and the program in use stays.
TEST(VelmorWindowTruth, AFolderOrAnEmptyFileGivenToOpenIsSaid) {
  VelmorWindow v(testing_support::sample_program());
  TSession& s = v.s();
  const int lines = s.nc().line_count;
  ASSERT_GT(lines, 0);
  const std::string name = s.nc().file_name;
  fs::create_directories(v.work / "SUB");
  testing_support::write_file(v.work / "SUB" / "EMPTY.NC", "");
  fs::create_directories(v.work / "DIR.NC");

  // The folder typed into the chooser's name field: the chooser lists it and stays; the
  // empty file in it is then chosen.
  RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::Ok));
  bool asked = false;
  std::string folder_after;
  testing_support::on_modal_of<TFILE_SELECTION>(v.w, [&](TFILE_SELECTION* c) {
    asked = true;
    type_into(c->ed_file, (v.work / "SUB").string());
    testing_support::click_widget(c->open_btn);
    EXPECT_TRUE(c->isVisible());
    folder_after = plat::path_to_qstring(fs::current_path()).toStdString();
    EXPECT_TRUE(c->ed_file->text().isEmpty());
    type_into(c->ed_file, "EMPTY.NC");
    testing_support::click_widget(c->open_btn);
  });
  ASSERT_TRUE(v.menu_item("File1", "Open1"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.empty(); }, 3000)) << "no box";
  ASSERT_TRUE(asked);
  EXPECT_EQ(fs::path(folder_after).filename(), "SUB");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("EMPTY.NC は空のファイルです"), std::string::npos)
      << boxes.shown[0].text;
  EXPECT_TRUE(boxes.all_answered());
  EXPECT_EQ(s.nc().line_count, lines);  // the program in use stays, with its caption
  EXPECT_EQ(s.nc().file_name, name);
  EXPECT_EQ(plat::from_qstring(v.w->windowTitle()).rfind(" : ", 0), std::string::npos);

  // A folder given as the file (the command line, a drop).
  RealBoxes more;
  more.answer(BoxAnswer::click(QMessageBox::Ok));
  v.restart(v.work / "DIR.NC");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !more.shown.empty(); }, 3000)) << "no box";
  ASSERT_EQ(more.shown.size(), 1u);
  EXPECT_NE(more.shown[0].text.find("DIR.NC はフォルダです"), std::string::npos) << more.shown[0].text;
}

// An Escape during the load of a second program keeps the first one, and the caption goes
// on naming it rather than the stopped load.
TEST(VelmorWindowTruth, AStoppedLoadLeavesTheCaptionOfTheProgramKept) {
  VelmorWindow v(testing_support::sample_program());
  const std::string kept = plat::from_qstring(v.w->windowTitle());
  ASSERT_NE(kept.find("SAMPLE01.NC"), std::string::npos) << kept;
  // Long enough that its load outlasts the input poll's interval many times over on a fast
  // machine: the Escape must come while the load runs, not after it.
  std::string big = "%\r\nO0200\r\n";
  for (int i = 0; i < 3000000; ++i) big += "G01X" + std::to_string(i % 100) + ".Y1.\r\n";
  testing_support::write_file(v.work / "BIG.NC", big + "M30\r\n%\r\n");
  // The Escape comes once the load runs.
  bool pressed = false;
  QTimer watch;
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!plat::busy() || pressed) return;
    pressed = true;
    QTest::keyClick(v.w->windowHandle(), Qt::Key_Escape);
  });
  watch.start();
  testing_support::drop_files(v.w, {v.work / "BIG.NC"});
  EXPECT_TRUE(QTest::qWaitFor([&] { return !plat::busy(); }, 10000)) << "the load did not end";
  watch.stop();
  ASSERT_TRUE(pressed);
  EXPECT_EQ(v.s().nc().file_name, "SAMPLE01.NC");
  EXPECT_EQ(plat::from_qstring(v.w->windowTitle()), kept);
}

// A number field left empty is said to be empty, not shown as nothing before " は実数では
// ありません".
TEST(VelmorWindowTruth, AnEmptyNumberFieldIsSaidToBeEmpty) {
  VelmorWindow v(testing_support::sample_program());
  RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::Ok));
  bool asked = false;
  testing_support::on_modal_of<Tmove_rotate_win>(v.w, [&](Tmove_rotate_win* d) {
    asked = true;
    type_into(d->EditEx[0], "");
    QTest::keyClick(d->windowHandle(), Qt::Key_Tab);  // leaves the field
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.empty(); }, 2000)) << "no box";
    d->reject();
  });
  ASSERT_TRUE(v.menu_item("File1", "MM_35_ROTATE"));
  ASSERT_TRUE(asked);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "数値が入力されていません。実数を入力してください");
  EXPECT_TRUE(boxes.all_answered());
}

// Saving the works over a .wok file asks once, with the program's own question; the file
// dialog's columns are Japanese whatever the session's language, and show whole at the
// dialog's own size.
TEST(VelmorWindowTruth, SavingWorksOverAFileAsksOnce) {
  VelmorWindow v(testing_support::sample_program());
  ASSERT_TRUE(v.s().mat->works[0].in_use);
  const fs::path wok = v.work / "W.wok";
  testing_support::write_file(wok, std::string(3000, 'x'));
  fs::create_directories(v.work / "SUB");
  std::map<std::string, std::vector<std::string>> rows;  // name: size, kind, date
  RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::Ok));
  std::vector<std::string> other_boxes;  // boxes not the program's own (the chooser's)
  bool chosen = false;
  testing_support::on_modal_of<QFileDialog>(v.w, [&](QFileDialog* d) {
    chosen = true;
    const QDir first = d->directory();
    d->setDirectory(plat::path_to_qstring(v.work.path()));
    // at the size it came up with, once the folder is read
    std::vector<std::string> clipped;
    const auto whole = [&] { return (clipped = testing_support::clipped_file_columns(*d)).empty(); };
    if (!QTest::qWaitFor(whole, 3000))
      for (const std::string& c : clipped) ADD_FAILURE() << "cut: " << c;
    if (auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"))) {
      QAbstractItemModel* m = view->model();
      EXPECT_TRUE(QTest::qWaitFor([&] { return m->rowCount(view->rootIndex()) >= 2; }, 3000))
          << "the folder was not read";
      for (int r = 0; r < m->rowCount(view->rootIndex()); ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < 4; ++c)
          cells.push_back(plat::from_qstring(m->index(r, c, view->rootIndex()).data().toString()));
        rows[cells[0]] = {cells[1], cells[2], cells[3]};
      }
    }
    d->setDirectory(first);
    testing_support::on_modal_of<QMessageBox>(v.w, [&](QMessageBox* b) {
      if (QAbstractButton* yes = b->button(QMessageBox::Yes)) {
        other_boxes.push_back(b->text().toStdString());
        testing_support::click_widget(yes);
      }
    });
    if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      name->setText(plat::path_to_qstring(wok));
    static_cast<QDialog*>(d)->accept();  // the chooser's own accept: it checks the name
  });
  ASSERT_TRUE(v.menu_item("MM_simulation", "MMW13_SAVE_ALL_WORKS"));
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(other_boxes.empty()) << other_boxes.front();
  ASSERT_EQ(boxes.shown.size(), 2u);  // the question, then that it was saved
  EXPECT_EQ(boxes.shown[0].text, "同名のファイルが既にありますが上書きしますか？");
  EXPECT_NE(boxes.shown[1].text.find("W.wok は正常に保存されました"), std::string::npos);
  EXPECT_NE(fs::file_size(wok), 3000u);  // written
  ASSERT_EQ(rows.count("W.wok"), 1u);
  ASSERT_EQ(rows.count("SUB"), 1u);
  EXPECT_EQ(rows["W.wok"][0], "3 KB");
  EXPECT_EQ(rows["W.wok"][1], "WOK ファイル");
  EXPECT_EQ(rows["W.wok"][2].size(), 16u) << rows["W.wok"][2];  // yyyy/MM/dd HH:mm
  EXPECT_EQ(rows["W.wok"][2][4], '/');
  EXPECT_EQ(rows["SUB"][1], "フォルダー");
}

// Opens 印刷プレビュー from the menu, arms `on_print` for the dialog 印刷 opens, clicks 印刷
// and closes the preview once `done`. False when the preview did not open.
template <typename Dialog>
bool print_from_preview(VelmorWindow& v, const std::function<void(Dialog*)>& on_print,
                        const std::function<bool()>& done) {
  bool previewed = false;
  testing_support::on_modal_of<TPREVIEW_win>(v.w, [&](TPREVIEW_win* p) {
    previewed = true;
    testing_support::on_modal_of<Dialog>(v.w, on_print);
    auto* print = p->findChild<QPushButton*>(QStringLiteral("print_btn"));
    if (testing_support::dialog_missing(p, "print preview", !print)) return;
    testing_support::click_widget(print);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done() && !plat::busy(); }, 5000)) << "the print did not end";
    p->reject();
  });
  EXPECT_TRUE(v.menu_item("File1", "orBMP1"));
  return previewed;
}

// 印刷 where no printer is installed says so and offers to print into a PDF file.
TEST(VelmorWindowTruth, PrintWithoutAPrinterOffersAPdfFile) {
  if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "a printer is installed";
  VelmorWindow v(testing_support::sample_program());
  const fs::path pdf = v.desk / "P.pdf";
  RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::Ok));  // the offer
  bool chosen = false;
  ASSERT_TRUE(print_from_preview<QFileDialog>(
      v,
      [&](QFileDialog* d) {
        chosen = true;
        d->selectFile(plat::path_to_qstring(pdf));
        static_cast<QDialog*>(d)->accept();
      },
      [&] { return chosen; }));
  EXPECT_TRUE(chosen);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("プリンタがインストールされていません"), std::string::npos);
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(testing_support::read_file(pdf).rfind("%PDF", 0), 0u);
}

namespace {

void popup_item(VelmorWindow& v, int line, const char* name) { v.popup_item(line, name); }

// The line (1-based) that the listing's star marks, 0: none.
int starred_line(VelmorWindow& v) {
  TListPanel* p = v.w->listing().panel();
  for (int i = 0; i < NCD_LIST_ROW_COUNT; ++i) {
    const std::string b = p->row(i)->bytes();
    if (p->row(i)->isVisible() && b.rfind("*", 0) == 0) return std::atoi(b.c_str() + 1);
  }
  return 0;
}

}  // namespace

// After 選択範囲を削除, which reads the program again, the panel, the listing and the
// simulation stand on the same block: the one kept.
TEST(VelmorWindowTruth, AfterADeletedSelectionThePanelAndTheListingAgree) {
  VelmorWindow v(testing_support::sample_program());
  NCD_DATA& d = v.s().nc();
  Goto_NCD_line(d, 20);  // a block after the first tool change
  v.w->listing().listing_refresh();
  popup_item(v, 9, "spmenu_sel_start");
  popup_item(v, 10, "spmenu_selend_lock");
  RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::Ok));
  popup_item(v, 10, "spmenu_sel_to_delete");
  ASSERT_EQ(boxes.shown.size(), 1u);
  const int line = d.pos.cur_line + 1;
  EXPECT_EQ(line, 21 - 2);  // the same block, two lines up
  EXPECT_EQ(starred_line(v), line);
  Tcontroler& panel = v.w->sim_panels().panel();
  const std::string title = plat::from_qstring(panel.windowTitle());
  char at[32];
  std::snprintf(at, sizeof at, " : %d (", line);
  EXPECT_NE(title.find(at), std::string::npos) << title;
}

// リストから選択 for a tool kind whose library holds no tool says so instead of doing nothing.
TEST(VelmorWindowTruth, PickingFromAnEmptyToolLibraryIsSaid) {
  VelmorWindow v(testing_support::sample_program());
  RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::Ok));
  bool shown = false;
  testing_support::on_modal_of<Tcutter_set_win>(v.w, [&](Tcutter_set_win* d) {
    auto* pick = d->findChild<QPushButton*>(QStringLiteral("select_btn"));
    auto* cancel = d->findChild<QPushButton*>(QStringLiteral("Button1"));
    if (testing_support::dialog_missing(d, "tool set-up", !pick || !cancel)) return;
    shown = true;
    auto* numbers = d->findChild<QComboBox*>(QStringLiteral("T_number"));
    ASSERT_TRUE(numbers);
    numbers->setCurrentIndex(1);  // T1, a flat end mill
    emit numbers->activated(1);
    testing_support::click_widget(pick);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.empty(); }, 3000)) << "no box";
    testing_support::click_widget(cancel);
  });
  ASSERT_TRUE(v.menu_item("Tool1", "menu_tool_set"));
  ASSERT_TRUE(shown);
  ASSERT_GE(boxes.shown.size(), 1u);  // (then the cancel's own)
  EXPECT_NE(boxes.shown[0].text.find("TOOL_FLAT_EM.nts"), std::string::npos) << boxes.shown[0].text;
  EXPECT_TRUE(boxes.all_answered());
}

// A picture width of 99999 in the print preview is brought down with its reason, and the
// window stays within the screen.
TEST(VelmorWindowTruth, AHugePreviewSizeIsSaidAndTheWindowStaysOnTheScreen) {
  VelmorWindow v(testing_support::sample_program());
  RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::Ok));
  QRect frame, room;
  std::string width;
  bool shown = false;
  testing_support::on_modal_of<TPREVIEW_win>(v.w, [&](TPREVIEW_win* p) {
    auto* x = p->findChild<QLineEdit*>(QStringLiteral("X_size"));
    if (testing_support::dialog_missing(p, "print preview", !x)) return;
    shown = true;
    type_into(x, "99999");
    QTest::keyClick(p->windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.empty(); }, 3000)) << "no box";
    QTest::qWait(50);
    frame = p->frameGeometry();
    room = p->screen()->availableGeometry();
    width = x->text().toStdString();
    p->reject();
  });
  ASSERT_TRUE(v.menu_item("File1", "orBMP1"));
  ASSERT_TRUE(shown);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("横のサイズ 99999 は 20～2000 の範囲にありません"), std::string::npos)
      << boxes.shown[0].text;
  EXPECT_NE(boxes.shown[0].text.find(width + " にしました"), std::string::npos) << width;
  EXPECT_TRUE(room.contains(frame)) << frame.width() << "x" << frame.height();
}

// Where a printer is installed, 印刷 of the preview opens Qt's print dialog: its texts are
// Japanese and whole whatever the session's language.
TEST(VelmorWindowTruth, ThePrintDialogSpeaksJapanese) {
  if (QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "no printer is installed";
  VelmorWindow v(testing_support::sample_program());
  bool shown = false;
  std::vector<std::string> faults;
  ASSERT_TRUE(print_from_preview<QPrintDialog>(
      v,
      [&](QPrintDialog* d) {
        shown = true;
        faults = testing_support::print_dialog_faults(*d);
        d->reject();
      },
      [&] { return shown; }));
  ASSERT_TRUE(shown);
  for (const std::string& f : faults) ADD_FAILURE() << f;
}

// An edit typed into the listing of a full store is refused with the store's message: the
// program is not marked as edited, and closing the window asks nothing about saving it.
TEST(VelmorWindowTruth, AnEditTheFullStoreRefusedLeavesTheProgramUnedited) {
  NCD_CAPACITY small;
  small.page_slots = 2;
  small.text_page_bytes = 512;  // eight lines of 100 characters fill both text pages
  std::string text;
  for (int i = 0; i < 8; ++i) text += "G01X1.(" + std::string(92, static_cast<char>('A' + i)) + ")\r\n";
  testing_support::TempDir dir;
  const fs::path prog = dir / "FULL.NC";
  testing_support::write_file(prog, text);
  VelmorWindow v(prog, {}, small);
  NCD_DATA& d = v.s().nc();
  ASSERT_EQ(d.line_count, 8);
  ASSERT_FALSE(d.buf_full);
  RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::Ok));
  boxes.answer(BoxAnswer::click(QMessageBox::No));  // a save question, should one come
  v.edit_line(8, "9999999");
  QTest::qWait(20);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("バッファがなくなりました"), std::string::npos)
      << boxes.shown[0].text;
  std::string last;
  get_NCD_line_text(d, 7, last);
  EXPECT_EQ(last, "G01X1.(" + std::string(92, 'H') + ")");
  EXPECT_FALSE(v.s().file.edited);
  const std::string caption = plat::from_qstring(v.w->windowTitle());
  EXPECT_NE(caption.rfind("* ", 0), 0u) << caption;
  v.w->windowHandle()->close();  // the window manager's close
  EXPECT_TRUE(QTest::qWaitFor([&] { return !v.w->isVisible(); }, 3000));
  EXPECT_EQ(boxes.shown.size(), 1u) << boxes.shown.back().text;

  // A row deleted (Ctrl+Y) is an edit the store takes: marked, and asked about at the close.
  v.restart(prog);
  ASSERT_EQ(v.s().nc().line_count, 8);
  v.key(Qt::Key_Y, Qt::ControlModifier);
  QTest::qWait(20);
  EXPECT_EQ(v.s().nc().line_count, 7);
  EXPECT_TRUE(v.s().file.edited);
  EXPECT_EQ(plat::from_qstring(v.w->windowTitle()).rfind("* ", 0), 0u);
  boxes.answer(BoxAnswer::click(QMessageBox::No));
  v.w->windowHandle()->close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !v.w->isVisible(); }, 3000));
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_NE(boxes.shown[1].text.find("変更を保存しますか"), std::string::npos);
}

// 外部プログラムの実行 on the data being edited: when its temporary file cannot be written,
// the box says so and the program is not started on whatever that file held before.
TEST(VelmorWindowTruth, AnExternalProgramIsNotStartedOnATemporaryFileThatWasNotWritten) {
  testing_support::TempDir dir;
  testing_support::write_file(dir / "P.NC", "O1\r\nG0X0Y0\r\nG1X1F100\r\nM30\r\n");
  testing_support::write_file(dir / "tool", "");
  VelmorWindow v(dir / "P.NC");
  // A folder where the temporary file goes: it cannot be replaced.
  const fs::path tmp = v.s().config_folder / "VLM_TMP.TMP";
  fs::create_directories(tmp / "in");
  plat::RecordingLauncher launcher;
  RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::Ok));
  bool shown = false;
  testing_support::on_modal_of<Tother_exec_win>(v.w, [&](Tother_exec_win* d) {
    shown = true;
    QWindow* win = d->windowHandle();
    testing_support::click_widget(d->exec_name->lineEdit());
    QTest::keyClick(win, Qt::Key_A, Qt::ControlModifier);
    testing_support::type_text(win, plat::path_to_qstring(dir / "tool"));
    testing_support::click_widget(d->findChild<QRadioButton*>(QStringLiteral("rg1_1")));
    testing_support::click_widget(d->Button2);
  });
  ASSERT_TRUE(v.menu_item("File1", "N34"));
  ASSERT_TRUE(shown);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("を保存できませんでした"), std::string::npos)
      << boxes.shown[0].text;
  EXPECT_TRUE(launcher.calls.empty());
  EXPECT_TRUE(fs::is_directory(tmp / "in"));
}
