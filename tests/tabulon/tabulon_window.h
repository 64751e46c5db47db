// The fixture of the tests on tabulon's real window: a data folder with a set-up list, a
// definition file with two definitions, a tool-data file and a program.
#pragma once
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include "platform/core/input.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"
#include "platform/qt/qtext.h"
#include "tabulon/core/tb_text.h"
#include "tabulon/deb_1.h"
#include "tabulon/select_editor_1.h"
#include "tabulon/tabulon_1.h"
#include "tests/support/on_modal.h"
#include "tests/support/real_boxes.h"
#include "tests/support/test_support.h"
#include "tests/support/text_fit.h"
#include "tests/tabulon/user_drop.h"

namespace tabulon_testing {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;
namespace fs = std::filesystem;

const char* const kDefinition =
    "#TB test-2 用 ; 識別名\r\n"
    "#EXT .NCD\r\n"
    "#TB-TOOL-DATA tools.txt\r\n"
    "%PRE-CONV = s/M30/M99/\r\n"
    "#TB-END\r\n"
    "#TB other\r\n"
    "#EXT .TAP\r\n"
    "#TB-END\r\n";

// A control of the window, found by its component name.
template <class T>
T* child(const QObject& w, const char* name) {
  T* c = w.findChild<T*>(QString::fromLatin1(name));
  if (!c) ADD_FAILURE() << "no " << name;
  return c;
}

class TabulonMain : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_data_folder(dir.path());
    plat::set_desktop_folder(dir / "desk");
    fs::create_directories(dir / "desk");
    fs::create_directories(dir / "chk");
    fs::create_directories(dir / "0_TB_datas");
    write_file(dir / "0_TB_setup.txt", "#TB_FILES\r\n.\\0_TB_datas\\def.txt\r\n");
    write_file(dir / "0_TB_datas" / "def.txt", kDefinition);
    write_file(dir / "0_TB_datas" / "tools.txt",
               "%TB T=03 (VLM N3 \"R3\" ) (VLM T3 A2H3C6) (VLM H3 A49B72)\r\n");
    write_file(dir / "P1.nc", "O0001\r\nT3M6\r\nG0X1.(A)\r\nM30\r\n");
  }
  void TearDown() override {
    plat::set_data_folder(fs::path());
    plat::set_desktop_folder(fs::path());
  }
  void write_ini(const std::string& body) { write_file(dir / "t.ini", "[TB_option]\r\n" + body); }
  // A window on the temporary data folder, shown.
  std::unique_ptr<TTabulon_main> show() {
    auto w = std::make_unique<TTabulon_main>();
    w->ini_path = dir / "t.ini";
    w->show();
    return w;
  }
  // Shown, with a velmor beside it that its drops start (a file that the launcher records).
  std::unique_ptr<TTabulon_main> show_with_velmor() {
    auto w = show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->program_folder = dir.path();
    write_file(dir / "velmor", "");
    return w;
  }
  // A click on the middle of `c`, through the window.
  void click(TTabulon_main& w, QWidget* c) {
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      c->mapTo(&w, c->rect().center()));
  }
  // `text` typed over the definition box's text.
  void type_in_box(TTabulon_main& w, const std::string& text) {
    click(w, child<QComboBox>(w, "COMBO_TB")->lineEdit());
    QTest::keyClick(w.windowHandle(), Qt::Key_A, Qt::ControlModifier);
    for (char c : text) QTest::keyClick(w.windowHandle(), c);
  }
  std::string log(TTabulon_main& w) {
    return plat::from_qstring(child<QTextEdit>(w, "RichEdit1")->toPlainText());
  }
  bool logged(TTabulon_main& w, const std::string& part) {
    return log(w).find(part) != std::string::npos;
  }
  void drop(TTabulon_main& w, const std::vector<fs::path>& files) {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const auto& f : files) urls << QUrl::fromLocalFile(plat::path_to_qstring(f));
    mime->setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent ev(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &ev);
    delete mime;
    conversion_done(w);
  }
  // Waits for the conversion a drop handed over to the event loop.
  void conversion_done(TTabulon_main& w) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.drop_waiting() && !plat::busy(); }, 30000))
        << "the drop's conversion did not end";
  }

  // Drops the files on the middle of the window as a user does.
  void user_drop(TTabulon_main& w, const std::vector<fs::path>& files,
                 bool source_has_keyboard = false) {
    EXPECT_EQ(testing_support::user_drop(w, w.rect().center(), files, source_has_keyboard),
              Qt::CopyAction);
    conversion_done(w);
  }

  TempDir dir;
  plat::RecordingLauncher launcher;
};

}  // namespace tabulon_testing
