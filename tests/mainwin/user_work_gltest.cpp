// The user's work on the real main window (under xvfb-run): files dropped anywhere on the
// window open, edits not yet saved are asked about before anything replaces them, and a save
// over the program keeps its line ends.
// The core records first: Qt's keyword macros (slots) would break their declarations.
#include "mainwin/core/session.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>

#include <sys/resource.h>

#include "mainwin/file_list_1.h"
#include "mainwin/list_panel_1.h"
#include "mainwin/velmor_1.h"
#include "mainwin/work_setting_windows.h"
#include "platform/core/cp932.h"
#include "platform/core/file_write.h"
#include "platform/core/system.h"
#include "simulation/work_file.h"
#include "platform/qt/qtext.h"
#include "tests/support/on_modal.h"
#include "tests/support/other_program_drop.h"
#include "tests/support/real_boxes.h"
#include "tests/support/test_support.h"
#include "tests/support/velmor_window.h"
#include "tests/tabulon/user_drop.h"
#include "tooling/cutter_set_win_1.h"
#include "tooling/Work_set_win_2.h"
#include "tooling/extra_setup_win_1.h"

namespace fs = std::filesystem;
using testing_support::BoxAnswer;
using testing_support::VelmorWindow;

namespace {

const char* const kProgram = "O1\r\nG90G0X0Y0\r\nG01X60.Y4.0 F600\r\nX20.\r\nM30\r\n";
const char* const kOther = "O2\r\nG0X5.Y5.\r\nM30\r\n";

std::string caption(VelmorWindow& v) { return plat::from_qstring(v.w->windowTitle()); }

// The listing row that shows line `line`.
TNcdRow* row_of(VelmorWindow& v, int line) { return v.row_of(line); }

// Types `text` at the end of the row of `line` and leaves it with Down: the edit is in the
// program.
void edit_line(VelmorWindow& v, int line, const char* text) { v.edit_line(line, text); }

}  // namespace

// A file dropped on a listing row or on the 3D view opens as the program; no row takes the
// file's name as text.
TEST(UserWork, AFileDroppedAnywhereOnTheWindowOpens) {
  struct Case {
    const char* where;
    std::function<std::pair<QWidget*, QPoint>(VelmorWindow&)> at;
  };
  const Case cases[] = {
      {"the menu bar",
       [](VelmorWindow& v) {
         return std::make_pair(static_cast<QWidget*>(v.w), QPoint(v.w->width() - 30, 10));
       }},
      {"a listing row",
       [](VelmorWindow& v) {
         TNcdRow* r = row_of(v, 3);
         return std::make_pair(static_cast<QWidget*>(v.w),
                               r->mapTo(v.w, QPoint(60, r->height() / 2)));
       }},
      {"the 3D view",
       [](VelmorWindow& v) {
         QWidget* g = v.w->gpnl();
         return std::make_pair(static_cast<QWidget*>(v.w), g->mapTo(v.w, g->rect().center()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    testing_support::TempDir dir;
    testing_support::write_file(dir / "P.NC", kProgram);
    testing_support::write_file(dir / "E_AT.NC", kOther);
    VelmorWindow v(dir / "P.NC");
    ASSERT_EQ(v.s().nc().file_name, "P.NC");
    auto [target, at] = c.at(v);
    const Qt::DropAction a = testing_support::user_drop(*target, at, {dir / "E_AT.NC"});
    EXPECT_EQ(a, Qt::CopyAction);
    EXPECT_TRUE(QTest::qWaitFor([&] { return v.s().nc().file_name == "E_AT.NC"; }, 3000))
        << v.s().nc().file_name;
    EXPECT_EQ(v.s().nc().line_count, 3);
    EXPECT_EQ(testing_support::read_file(dir / "P.NC"), kProgram);
    for (int i = 0; i < NCD_LIST_ROW_COUNT; ++i)
      EXPECT_EQ(v.w->listing().panel()->row(i)->bytes().find("FILE:"), std::string::npos);
  }
}

// Edits not yet saved are marked in the caption and asked about before a command replaces the
// program or the window closes: Cancel keeps the program, its edits and the window, No goes on
// without them, Yes saves them over the file (with its line ends) and goes on.
TEST(UserWork, UnsavedEditsAreAskedAboutBeforeTheyAreLost) {
  enum Answer { Cancel, No, Yes };
  struct Case {
    const char* what;
    Answer answer;
    std::function<void(VelmorWindow&, const fs::path& dir)> act;
    std::function<bool(VelmorWindow&)> went_on;
  };
  auto still_here = [](VelmorWindow& v) { return v.w->isVisible() && v.s().nc().file_name == "P.NC"; };
  auto closed = [](VelmorWindow& v) { return !v.w->isVisible(); };
  const Case cases[] = {
      {"ファイル > 開く", Cancel, [](VelmorWindow& v, const fs::path&) {
         // A chooser shown in spite of Cancel is closed, so that the test goes on.
         testing_support::on_modal_of<TFILE_SELECTION>(v.w, [](TFILE_SELECTION* d) {
           ADD_FAILURE() << "the chooser opened";
           d->reject();
         });
         ASSERT_TRUE(v.menu_item("File1", "Open1"));
       }, [](VelmorWindow&) { return false; }},
      {"新規 (Ctrl+N)", Yes, [](VelmorWindow& v, const fs::path&) {
         v.key(Qt::Key_N, Qt::ControlModifier);
       }, [](VelmorWindow& v) { return v.s().nc().file_name == "new_data.ncd"; }},
      {"a drop", No, [](VelmorWindow& v, const fs::path& dir) {
         QWidget* g = v.w->gpnl();
         testing_support::user_drop(*v.w, g->mapTo(v.w, g->rect().center()), {dir / "E_AT.NC"});
         testing_support::run_posted();
       }, [](VelmorWindow& v) { return v.s().nc().file_name == "E_AT.NC"; }},
      {"a drop", Cancel, [](VelmorWindow& v, const fs::path& dir) {
         testing_support::user_drop(*v.w, QPoint(v.w->width() - 30, 10), {dir / "E_AT.NC"});
         testing_support::run_posted();
       }, [](VelmorWindow&) { return false; }},
      {"ファイル > 終了", Cancel, [](VelmorWindow& v, const fs::path&) {
         ASSERT_TRUE(v.menu_item("File1", "Exit1"));
       }, closed},
      {"closing the window", Cancel, [](VelmorWindow& v, const fs::path&) {
         v.w->windowHandle()->close();
       }, closed},
      {"closing the window", No, [](VelmorWindow& v, const fs::path&) {
         v.w->windowHandle()->close();
       }, closed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " answered " + "CNY"[c.answer]);
    testing_support::TempDir dir;
    testing_support::write_file(dir / "P.NC", kProgram);
    testing_support::write_file(dir / "E_AT.NC", kOther);
    VelmorWindow v(dir / "P.NC");
    ASSERT_EQ(v.s().nc().file_name, "P.NC");
    EXPECT_NE(caption(v).rfind("* ", 0), 0u);
    edit_line(v, 3, "Z-1.");
    ASSERT_EQ(std::string(get_NCD_line_view(v.s().nc(), 2)), "G01X60.Y4.0 F600Z-1.");
    EXPECT_EQ(caption(v).rfind("* ", 0), 0u) << caption(v);
    testing_support::RealBoxes boxes;
    boxes.answer(BoxAnswer::click(c.answer == Cancel ? QMessageBox::Cancel
                                  : c.answer == No   ? QMessageBox::No
                                                     : QMessageBox::Yes));
    c.act(v, dir.path());
    QTest::qWait(50);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.all_answered());
    EXPECT_EQ(boxes.shown[0].text, "P.NC は変更されています。\r\n変更を保存しますか？");
    const std::string saved = testing_support::read_file(dir / "P.NC");
    if (c.answer == Cancel) {
      EXPECT_TRUE(still_here(v));
      EXPECT_EQ(std::string(get_NCD_line_view(v.s().nc(), 2)), "G01X60.Y4.0 F600Z-1.");
      EXPECT_EQ(caption(v).rfind("* ", 0), 0u);
      EXPECT_EQ(saved, kProgram);
    } else {
      EXPECT_TRUE(c.went_on(v));
      EXPECT_EQ(saved, c.answer == No ? std::string(kProgram)
                                      : "O1\r\nG90G0X0Y0\r\nG01X60.Y4.0 F600Z-1.\r\nX20.\r\nM30\r\n");
    }
  }
}

// A drop from another program ends as soon as the window has taken it: the drag's source (a
// file manager) is not held while the program loads or while the box asks about unsaved
// edits, which comes just after the drop, with the same question and the same outcome.
TEST(UserWork, ADropEndsBeforeTheQuestionAboutEditsAndTheLoad) {
  testing_support::TempDir dir;
  testing_support::write_file(dir / "P.NC", kProgram);
  testing_support::write_file(dir / "E_AT.NC", kOther);
  VelmorWindow v(dir / "P.NC");
  edit_line(v, 3, "Z-1.");
  ASSERT_TRUE(v.s().file.edited);
  v.w->raise();
  testing_support::RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::No));
  const QPoint to = v.w->mapToGlobal(QPoint(v.w->width() - 30, 10));
  testing_support::OtherProgramDrop drop(to, {dir / "E_AT.NC"});
  ASSERT_TRUE(drop.started()) << "no drag source or no xdotool";
  testing_support::FinishedWhenBoxShows watch(drop);
  EXPECT_TRUE(QTest::qWaitFor([&] { return v.s().nc().file_name == "E_AT.NC"; }, 10000));
  watch.stop();
  EXPECT_TRUE(watch.asked());
  EXPECT_TRUE(watch.finished_when_asked()) << "the drag's source still waited while the box asked";
  EXPECT_TRUE(QTest::qWaitFor([&] { return drop.finished(); }, 3000));
  EXPECT_EQ(drop.action(), static_cast<int>(Qt::CopyAction));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_TRUE(boxes.all_answered());
  EXPECT_EQ(boxes.shown[0].text, "P.NC は変更されています。\r\n変更を保存しますか？");
  EXPECT_EQ(v.s().nc().line_count, 3);
  EXPECT_EQ(testing_support::read_file(dir / "P.NC"), kProgram);
}

namespace {

// The chooser of the next save: `name` typed when given, LF picked with `lf`, then its
// save button; returns whether it offered CR LF.
bool save_through_chooser(VelmorWindow& v, const std::function<void()>& start, const char* name,
                          bool lf) {
  bool offered_crlf = false, shown = false;
  testing_support::on_modal_of<TFILE_SELECTION>(v.w, [&](TFILE_SELECTION* d) {
    shown = true;
    if (!QTest::qWaitForWindowExposed(d)) return;
    QWindow* win = d->windowHandle();
    auto click = [&](QWidget* w) {
      QTest::mouseClick(win, Qt::LeftButton, {}, w->mapTo(d, w->rect().center()));
    };
    offered_crlf = d->radio_1->isChecked();
    if (name) {
      click(d->ed_file);
      QTest::keyClick(win, Qt::Key_A, Qt::ControlModifier);
      for (const char* c = name; *c; ++c) QTest::keyClick(win, *c);
    }
    if (lf) click(d->radio_2);
    click(d->open_btn);
  });
  start();
  EXPECT_TRUE(shown);
  return offered_crlf;
}

// Ctrl+W over the program's own file, the question the save asks first answered with
// `answer`: the questions asked (their texts).
std::vector<std::string> save_asked(VelmorWindow& v, QMessageBox::StandardButton answer) {
  testing_support::RealBoxes boxes;
  boxes.answer(BoxAnswer::click(answer));
  save_through_chooser(v, [&] { v.key(Qt::Key_W, Qt::ControlModifier); }, nullptr, false);
  std::vector<std::string> texts;
  for (const auto& b : boxes.shown) texts.push_back(b.text);
  return texts;
}

}  // namespace

// Save over the program keeps the file's own line ends: neither a Save as with LF before nor
// that choice kept over a restart turns a CR LF file into LF. LF picked in the save itself
// is taken.
TEST(UserWork, SaveOverTheProgramKeepsItsLineEnds) {
  testing_support::TempDir dir;
  testing_support::write_file(dir / "A.NC", kProgram);
  VelmorWindow v(dir / "A.NC");
  save_through_chooser(v, [&] { ASSERT_TRUE(v.menu_item("File1", "SaveAs1")); }, "B.NC", true);
  EXPECT_EQ(testing_support::read_file(dir / "B.NC"), "O1\nG90G0X0Y0\nG01X60.Y4.0 F600\nX20.\nM30\n");

  v.restart(dir / "A.NC");
  edit_line(v, 3, "Z-1.");
  EXPECT_TRUE(save_through_chooser(v, [&] { v.key(Qt::Key_W, Qt::ControlModifier); }, nullptr, false));
  EXPECT_EQ(testing_support::read_file(dir / "A.NC"),
            "O1\r\nG90G0X0Y0\r\nG01X60.Y4.0 F600Z-1.\r\nX20.\r\nM30\r\n");
  EXPECT_NE(caption(v).rfind("* ", 0), 0u) << "saved: no mark";

  EXPECT_TRUE(save_through_chooser(v, [&] { v.key(Qt::Key_W, Qt::ControlModifier); }, nullptr, true));
  EXPECT_EQ(testing_support::read_file(dir / "A.NC"), "O1\nG90G0X0Y0\nG01X60.Y4.0 F600Z-1.\nX20.\nM30\n");
}

// A selection deleted through the listing's pop-up reads the program again from a copy: the
// save after it still offers and writes the program's own LF.
TEST(UserWork, ADeletedSelectionKeepsTheProgramsLineEnds) {
  testing_support::TempDir dir;
  testing_support::write_file(dir / "A.NC", "O1\nG90G0X0Y0\nG01X60.Y4.0 F600\nX20.\nM30\n");
  VelmorWindow v(dir / "A.NC");
  v.popup_item(3, "spmenu_sel_start");
  v.popup_item(4, "spmenu_selend_lock");
  testing_support::RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::Ok));
  v.popup_item(4, "spmenu_sel_to_delete");
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(caption(v).rfind("* ", 0), 0u) << caption(v);
  EXPECT_FALSE(save_through_chooser(v, [&] { v.key(Qt::Key_W, Qt::ControlModifier); }, nullptr, false))
      << "offered CR LF";
  EXPECT_EQ(testing_support::read_file(dir / "A.NC"), "O1\nG90G0X0Y0\nM30\n");
}

// A selection deleted from a program read only up to a control byte: the program read again
// from its copy is still only the first part of the file. Saving over the file still asks
// first (No keeps it), and a close whose save question is answered Yes goes to the chooser
// instead of writing over the file unasked (its Cancel keeps the file and the window).
TEST(UserWork, ADeletedSelectionOfAPartlyReadProgramStillAsksBeforeTheRestIsLost) {
  testing_support::TempDir dir;
  const fs::path a = dir / "A.NC";
  const std::string text = "O1\r\nG0X1\r\nG0X2\r\nG0X3\x01Y1\r\nG0X4\r\nM30\r\n";
  testing_support::write_file(a, text);
  testing_support::RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::Ok));  // the control byte
  VelmorWindow v(a);
  ASSERT_EQ(boxes.shown.size(), 1u);
  v.popup_item(2, "spmenu_sel_start");
  v.popup_item(2, "spmenu_selend_lock");
  boxes.answer(BoxAnswer::click(QMessageBox::Ok));
  v.popup_item(2, "spmenu_sel_to_delete");
  ASSERT_EQ(boxes.shown.size(), 2u);
  ASSERT_EQ(v.s().nc().line_count, 3);

  const std::vector<std::string> asked = save_asked(v, QMessageBox::No);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("途中までしか読み込まれていません"), std::string::npos) << asked[0];
  EXPECT_EQ(testing_support::read_file(a), text);

  boxes.answer(BoxAnswer::click(QMessageBox::Yes));
  bool chooser = false;
  testing_support::on_modal_of<TFILE_SELECTION>(v.w, [&](TFILE_SELECTION* d) {
    chooser = true;
    if (QTest::qWaitForWindowExposed(d)) testing_support::click_widget(d->Button3);
  });
  EXPECT_FALSE(v.w->close());
  EXPECT_TRUE(chooser);
  EXPECT_EQ(testing_support::read_file(a), text);
  EXPECT_TRUE(v.w->isVisible());
}

// Two velmor windows on one program: the one that saves second would write over what the
// first saved. It asks first; No keeps the file as the other window saved it, Yes replaces
// it, and its own saves after that ask nothing.
TEST(UserWork, ASaveOverAFileAnotherWindowSavedAsksFirst) {
  testing_support::TempDir dir;
  const fs::path p = dir / "P.NC";
  testing_support::write_file(p, "O1\r\nG90G0X0Y0\r\nG01X60.Y4.0 F600\r\nX20.\r\nM30\r\n");
  VelmorWindow first(p);
  VelmorWindow second(p);
  edit_line(first, 3, "Z-1.");
  EXPECT_TRUE(save_through_chooser(first, [&] { first.key(Qt::Key_W, Qt::ControlModifier); }, nullptr, false));
  const std::string saved_by_first = "O1\r\nG90G0X0Y0\r\nG01X60.Y4.0 F600Z-1.\r\nX20.\r\nM30\r\n";
  ASSERT_EQ(testing_support::read_file(p), saved_by_first);

  edit_line(second, 4, "Y5.");
  std::vector<std::string> asked = save_asked(second, QMessageBox::No);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("P.NC は読み込んだ後にほかのプログラムで変更されています"),
            std::string::npos) << asked[0];
  EXPECT_EQ(testing_support::read_file(p), saved_by_first);
  EXPECT_EQ(caption(second).rfind("* ", 0), 0u) << "still unsaved: " << caption(second);

  EXPECT_EQ(save_asked(second, QMessageBox::Yes).size(), 1u);
  const std::string saved_by_second = "O1\r\nG90G0X0Y0\r\nG01X60.Y4.0 F600\r\nX20.Y5.\r\nM30\r\n";
  EXPECT_EQ(testing_support::read_file(p), saved_by_second);
  edit_line(second, 4, "Z2.");
  EXPECT_TRUE(save_asked(second, QMessageBox::No).empty());
  EXPECT_NE(testing_support::read_file(p), saved_by_second);
}

// A tool file whose name differs from the program's in letter case (from a system where case
// does not count: "P.NST" beside "P.NC") is the one a save replaces: no second "P.nst"
// beside it, which other programs would not read.
TEST(UserWork, TheToolFileSavedIsTheOneReadWhateverTheCaseOfItsName) {
  testing_support::TempDir dir;
  testing_support::write_file(dir / "P.NC", "O1\r\nT1M6\r\nG0X0Y0\r\nM30\r\n");
  const std::string tools = "(VLM N1 \"D10\" )\r\n(VLM T1 A1 B45 C10 D35 E10 F50 G16 )\r\n(VLM H1 A49B72)\r\n";
  testing_support::write_file(dir / "P.NST", tools);
  fs::last_write_time(dir / "P.NST", fs::file_time_type::clock::now() - std::chrono::hours(1));
  const auto before = fs::last_write_time(dir / "P.NST");
  VelmorWindow v(dir / "P.NC");
  edit_line(v, 3, "Z5.");
  save_through_chooser(v, [&] { v.key(Qt::Key_W, Qt::ControlModifier); }, nullptr, false);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"P.NC", "P.NST"}));
  EXPECT_NE(fs::last_write_time(dir / "P.NST"), before) << "written";
  EXPECT_EQ(testing_support::read_file(dir / "P.NST"), tools);
}

// 名前を付けて保存 (or a save whose name is changed in the chooser) onto another program's
// file asks before replacing it; Cancel keeps that file, OK writes over it.
TEST(UserWork, SavingAsAnotherExistingProgramAsksFirst) {
  testing_support::TempDir dir;
  const std::string a = "O1\r\nG90G0X0Y0\r\nM30\r\n", other = "O2\r\nG0X5.\r\nM30\r\n";
  testing_support::write_file(dir / "A.NC", a);
  testing_support::write_file(dir / "B.NC", other);
  VelmorWindow v(dir / "A.NC");
  testing_support::RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::Cancel));
  save_through_chooser(v, [&] { ASSERT_TRUE(v.menu_item("File1", "SaveAs1")); }, "B.NC", false);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_NE(boxes.shown[0].text.find("同名のファイルが既にありますが上書きしますか？"), std::string::npos)
      << boxes.shown[0].text;
  EXPECT_EQ(testing_support::read_file(dir / "B.NC"), other);
  EXPECT_EQ(v.s().file.path, dir / "A.NC");

  boxes.answer(BoxAnswer::click(QMessageBox::Ok));
  save_through_chooser(v, [&] { v.key(Qt::Key_W, Qt::ControlModifier); }, "B.NC", false);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(testing_support::read_file(dir / "B.NC"), a);
  EXPECT_EQ(v.s().file.path, dir / "B.NC");
  // Over the program's own file: no question.
  save_through_chooser(v, [&] { v.key(Qt::Key_W, Qt::ControlModifier); }, nullptr, false);
  EXPECT_EQ(boxes.shown.size(), 2u);
}

// A program file made write-protected (a released program, chmod a-w) is not replaced by a
// save unasked: No keeps it; Yes writes it, and it stays write-protected.
TEST(UserWork, ASaveOverAWriteProtectedProgramAsksFirst) {
  testing_support::TempDir dir;
  const fs::path p = dir / "P.NC";
  const std::string text = "O1\r\nG90G0X0Y0\r\nG01X60.Y4.0 F600\r\nX20.\r\nM30\r\n";
  testing_support::write_file(p, text);
  fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  VelmorWindow v(p);
  edit_line(v, 4, "Y5.");
  const std::vector<std::string> asked = save_asked(v, QMessageBox::No);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("P.NC は書き込み禁止になっています"), std::string::npos) << asked[0];
  EXPECT_EQ(testing_support::read_file(p), text);
  EXPECT_EQ(save_asked(v, QMessageBox::Yes).size(), 1u);
  EXPECT_EQ(testing_support::read_file(p), "O1\r\nG90G0X0Y0\r\nG01X60.Y4.0 F600\r\nX20.Y5.\r\nM30\r\n");
  EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

namespace {

// Answers the next file dialog with `file`.
void choose_file_next(QObject* owner, const fs::path& file) {
  testing_support::on_modal_of<QFileDialog>(owner, [file](QFileDialog* dlg) {
    dlg->selectFile(plat::path_to_qstring(file));
    static_cast<QDialog*>(dlg)->accept();
  });
}

// The works in use: their corners and every grid height.
std::vector<float> works_of(const Tmat& m) {
  std::vector<float> out;
  for (const TWORK_DATA& w : m.works) {
    if (!w.in_use) continue;
    out.insert(out.end(), {w.min.x, w.min.y, w.min.z, w.max.x, w.max.y, w.max.z});
    for (const TGRID_POINT& g : w.grid) out.push_back(g.z);
  }
  return out;
}

}  // namespace

// ワークデータの読み込み reads and checks the whole file before the works in memory go: a
// damaged file is refused with its message and every work stays as it was.
TEST(UserWork, ADamagedWorkFileKeepsTheWorks) {
  constexpr std::size_t kMinX = 1044 + 8 + 44, kMaxX = kMinX + 12, kGrid = 1044 + 8 + 340;
  auto f32 = [](std::string& b, std::size_t at, float v) { std::memcpy(&b[at], &v, 4); };
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const Case cases[] = {
      {"cut short", [](std::string& b) { b.resize(b.size() - 7); }},
      {"bad magic", [](std::string& b) { b[0] = 'X'; }},
      {"min and max swapped", [&](std::string& b) {
         float lo, hi;
         std::memcpy(&lo, &b[kMinX], 4);
         std::memcpy(&hi, &b[kMaxX], 4);
         f32(b, kMinX, hi);
         f32(b, kMaxX, lo);
       }},
      {"a corner at 1e30", [&](std::string& b) { f32(b, kMaxX, 1e30f); }},
      {"a height not a number", [&](std::string& b) { f32(b, kGrid + 12 * 5, std::nanf("")); }},
  };
  VelmorWindow v(testing_support::sample_program());
  Tmat& m = *v.s().mat;
  const std::vector<float> before = works_of(m);
  ASSERT_FALSE(before.empty()) << "the program's work";
  const fs::path good = v.work / "good.wok";
  int first = 0;
  while (!m.works[first].in_use) ++first;
  ASSERT_TRUE(SAVE_WORK_DATA(m, good, 4, first));
  const std::string bytes = testing_support::read_file(good);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = bytes;
    c.damage(bad);
    const fs::path file = v.work / "bad.wok";
    testing_support::write_file(file, bad);
    testing_support::RealBoxes boxes;
    boxes.answer(BoxAnswer::click(QMessageBox::Ok));
    choose_file_next(v.w, file);
    ASSERT_TRUE(v.menu_item("MM_simulation", "MMW18_READ_ALL_WORKS"));
    QTest::qWait(20);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_TRUE(boxes.all_answered());
    EXPECT_EQ(boxes.shown[0].text, "全てのワークデータを削除していいですか？");
    EXPECT_EQ(boxes.shown[1].text.rfind("ERR : ", 0), 0u) << boxes.shown[1].text;
    EXPECT_NE(boxes.shown[1].text.find("bad.wok"), std::string::npos);
    EXPECT_EQ(works_of(m), before);
  }
}

// 全ワークデータの保存 stopped half way by the file-size limit (ulimit -f): the old file
// stays whole, nothing is left beside it, and the box says why.
TEST(UserWork, AWorksSaveStoppedHalfWayKeepsTheOldFileAndSaysWhy) {
  VelmorWindow v(testing_support::sample_program());
  const fs::path dir = v.work / "saved";
  fs::create_directories(dir);
  const fs::path file = dir / "all.wok";
  testing_support::write_file(file, "OLD");
  rlimit was{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  rlimit small = was;
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  testing_support::RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::Ok));
  choose_file_next(v.w, file);
  const bool clicked = v.menu_item("MM_simulation", "MMW13_SAVE_ALL_WORKS");
  QTest::qWait(20);
  ::setrlimit(RLIMIT_FSIZE, &was);
  ASSERT_TRUE(clicked);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_TRUE(boxes.all_answered());
  EXPECT_EQ(boxes.shown[1].text.rfind("ERR : ", 0), 0u) << boxes.shown[1].text;
  EXPECT_NE(boxes.shown[1].text.find(plat::utf8_to_cp932(plat::errno_text(EFBIG))), std::string::npos)
      << boxes.shown[1].text;
  EXPECT_EQ(testing_support::read_file(file), "OLD");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"all.wok"});
}

// Escape in 工具の設定 asks as 設定中止 does: Cancel keeps the window with its edits, OK
// closes it without saving.
TEST(UserWork, EscapeInTheToolSettingsAsksFirst) {
  VelmorWindow v(testing_support::sample_program());
  testing_support::RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::Cancel));
  boxes.answer(BoxAnswer::click(QMessageBox::Ok));
  bool shown = false, stayed = false;
  testing_support::on_modal_of<Tcutter_set_win>(v.w, [&](Tcutter_set_win* d) {
    shown = true;
    if (!QTest::qWaitForWindowExposed(d)) return;
    VelmorWindow::activate(d);
    QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
    QTest::qWait(20);
    stayed = d->isVisible();
    if (stayed) QTest::keyClick(d->windowHandle(), Qt::Key_Escape);
    QTest::qWait(20);
    if (d->isVisible()) d->done(QDialog::Rejected);
  });
  v.action("menu_tool_set")->trigger();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_TRUE(boxes.all_answered());
  for (const auto& b : boxes.shown) EXPECT_EQ(b.text, "保存せずにクローズします");
}

// In 工具の設定 a refused size stays refused: leaving it again and 保存して終了 ask again and
// the window stays open. A size the tool does not keep as typed is said, with every other
// size it changed.
TEST(UserWork, TheToolSettingsSayWhatBecameOfATypedSize) {
  VelmorWindow v(testing_support::sample_program());
  testing_support::RealBoxes boxes;
  bool shown = false, open_after_ok = false;
  std::vector<std::string> said;  // the box texts after each step
  testing_support::on_modal_of<Tcutter_set_win>(v.w, [&](Tcutter_set_win* d) {
    shown = true;
    auto* numbers = d->findChild<QComboBox*>(QStringLiteral("T_number"));
    auto* diam = d->findChild<QLineEdit*>(QStringLiteral("ed_diam"));
    auto* ok = d->findChild<QPushButton*>(QStringLiteral("OK_button"));
    if (testing_support::dialog_missing(d, "tool settings", !numbers || !diam || !ok)) return;
    if (!QTest::qWaitForWindowExposed(d)) return;
    numbers->setCurrentIndex(1);  // T1, the sample's flat end mill
    emit numbers->activated(1);
    VelmorWindow::activate(d);
    QWindow* win = d->windowHandle();
    auto step = [&](const std::function<void()>& act) {
      const std::size_t n = boxes.shown.size();
      act();
      QTest::qWait(60);
      std::string texts;
      for (std::size_t i = n; i < boxes.shown.size(); ++i) texts += boxes.shown[i].text + "|";
      said.push_back(texts);
    };
    auto type = [&](const char* text) {
      testing_support::click_widget(diam);
      QTest::keyClick(win, Qt::Key_A, Qt::ControlModifier);
      for (const char* c = text; *c; ++c) QTest::keyClick(win, *c);
      QTest::keyClick(win, Qt::Key_Tab);
    };
    step([&] { type("1e30"); });
    step([&] { QTest::keyClick(win, Qt::Key_Tab); });
    step([&] { testing_support::click_widget(ok); });
    open_after_ok = d->isVisible();
    step([&] { type("-5"); });
    step([&] { type("99999999"); });
    d->done(QDialog::Rejected);
  });
  v.action("menu_tool_set")->trigger();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(open_after_ok);
  EXPECT_TRUE(boxes.all_answered());
  ASSERT_EQ(said.size(), 5u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(said[static_cast<std::size_t>(i)], "1e30 は実数ではありません|") << i;
  EXPECT_NE(said[3].find("カッターの直径 : -5 → "), std::string::npos) << said[3];
  EXPECT_NE(said[4].find("カッターの直径 : 99999999 → "), std::string::npos) << said[4];
  EXPECT_NE(said[4].find("ホルダーの直径 : "), std::string::npos) << said[4];
}

// その他の表示設定: a refused value is refused again each time it is left, and OK does not
// close over it.
TEST(UserWork, TheDisplaySettingsNeverCloseOverARefusedValue) {
  VelmorWindow v(testing_support::sample_program());
  testing_support::RealBoxes boxes;
  bool shown = false, open_after_ok = false;
  std::vector<std::size_t> boxes_after;
  testing_support::on_modal_of<TEXTRA_SETUP_win>(v.w, [&](TEXTRA_SETUP_win* d) {
    shown = true;
    auto* angle = d->findChild<QLineEdit*>(QStringLiteral("ED_K"));
    auto* ok = d->findChild<QPushButton*>(QStringLiteral("set_and_exit_btn"));
    if (testing_support::dialog_missing(d, "display settings", !angle || !ok)) return;
    if (!QTest::qWaitForWindowExposed(d)) return;
    VelmorWindow::activate(d);
    QWindow* win = d->windowHandle();
    testing_support::click_widget(angle);
    QTest::keyClick(win, Qt::Key_A, Qt::ControlModifier);
    for (const char* c = "1e30"; *c; ++c) QTest::keyClick(win, *c);
    for (int i = 0; i < 2; ++i) {
      QTest::keyClick(win, Qt::Key_Tab);
      QTest::qWait(60);
      boxes_after.push_back(boxes.shown.size());
    }
    testing_support::click_widget(ok);
    QTest::qWait(60);
    boxes_after.push_back(boxes.shown.size());
    open_after_ok = d->isVisible();
    if (d->isVisible()) d->done(QDialog::Rejected);
  });
  v.action("menu_extra_set")->trigger();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(open_after_ok);
  EXPECT_EQ(boxes_after, (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_TRUE(boxes.all_answered());
  for (const auto& b : boxes.shown) EXPECT_NE(b.text.find("1e30"), std::string::npos) << b.text;
}

// The settings windows that change a typed value to one they keep say what it became: a
// negative gap of その他の表示設定 is taken as its size, a work's size 0 along an axis with
// cells keeps a cell per millimetre.
TEST(UserWork, TheSettingsWindowsSayWhatBecameOfATypedValue) {
  VelmorWindow v(testing_support::sample_program());
  testing_support::RealBoxes boxes;
  // Types `text` into `edit` of its window and leaves it with Tab; the boxes shown then.
  auto type = [&](QLineEdit* edit, const char* text) {
    const std::size_t n = boxes.shown.size();
    QWindow* win = edit->window()->windowHandle();
    testing_support::click_widget(edit);
    QTest::keyClick(win, Qt::Key_A, Qt::ControlModifier);
    for (const char* c = text; *c; ++c) QTest::keyClick(win, *c);
    QTest::keyClick(win, Qt::Key_Tab);
    QTest::qWait(60);
    std::string said;
    for (std::size_t i = n; i < boxes.shown.size(); ++i) said += boxes.shown[i].text + "|";
    return said;
  };
  std::string gap_said, gap_shown;
  bool shown = false;
  testing_support::on_modal_of<TEXTRA_SETUP_win>(v.w, [&](TEXTRA_SETUP_win* d) {
    shown = true;
    auto* gap = d->findChild<QLineEdit*>(QStringLiteral("ED_L"));
    if (testing_support::dialog_missing(d, "display settings", !gap)) return;
    if (!QTest::qWaitForWindowExposed(d)) return;
    VelmorWindow::activate(d);
    gap_said = type(gap, "-2");
    gap_shown = plat::from_qstring(gap->text());
    d->done(QDialog::Rejected);
  });
  v.action("menu_extra_set")->trigger();
  ASSERT_TRUE(shown);
  EXPECT_EQ(gap_shown, "2");
  EXPECT_NE(gap_said.find("クリップ面 2 GAP : -2 → 2"), std::string::npos) << gap_said;

  ASSERT_TRUE(v.menu_item("MM_simulation", "MMW03_setup_work"));
  TWorkSetWin& win = v.w->work_settings().work_window();
  ASSERT_TRUE(QTest::qWaitFor([&] { return win.isVisible(); }, 1000));
  VelmorWindow::activate(&win);
  auto* cells = win.findChild<QLineEdit*>(QStringLiteral("ED_matX"));
  auto* size = win.findChild<QLineEdit*>(QStringLiteral("ED_sizeX"));
  ASSERT_TRUE(cells && size);
  const std::string n = plat::from_qstring(cells->text());
  ASSERT_NE(n, "0");
  const std::string said = type(size, "0");
  EXPECT_EQ(plat::from_qstring(size->text()), n);  // a millimetre a cell
  EXPECT_NE(said.find("サイズ X : 0 → " + n), std::string::npos) << said;
  // A size kept as typed says nothing.
  EXPECT_EQ(type(size, "40"), "");
  win.hide();
  EXPECT_TRUE(boxes.all_answered());
}
