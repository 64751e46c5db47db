// The files of a program on the real main window: saving a program whose tool file cannot be
// written, programs named as pipes, and a program whose every line is deleted (under
// xvfb-run).
// The core records first: Qt's keyword macros (slots) would break their declarations.
#include "mainwin/core/session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "mainwin/velmor_1.h"
#include "platform/core/input.h"
#include "platform/core/cp932.h"
#include "platform/core/system.h"
#include "tests/support/real_boxes.h"
#include "tests/support/test_support.h"
#include "tests/support/velmor_window.h"

namespace fs = std::filesystem;
using testing_support::BoxAnswer;
using testing_support::RealBoxes;
using testing_support::VelmorWindow;

namespace {

const char* const kProgram = "O1\r\nG0X0Y0\r\nG1X1F100\r\nM30\r\n";

// Save (Ctrl+W) of an edited program whose tool file cannot be written: the box says the
// program was not saved, the program and the tool file on the disk stay as they were, and
// the program stays marked as edited (a close still asks about it).
TEST(VelmorProgramFiles, ASaveWhoseToolFileCannotBeWrittenChangesNothing) {
  struct Case {
    const char* what;
    std::string name;                            // of the program
    std::function<void(const fs::path&)> block;  // makes its tool file unwritable
  };
  const Case cases[] = {
      // The program's name is as long as a folder entry may be; its tool file's is longer.
      {"a tool file name too long", std::string(253, 'A') + ".N", {}},
      {"a folder where the tool file goes", "P.NC",
       [](const fs::path& nst) { fs::create_directory(nst); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    const fs::path prog = dir / c.name;
    testing_support::write_file(prog, kProgram);
    fs::path nst = prog;
    nst.replace_extension(".nst");
    if (c.block) c.block(nst);
    VelmorWindow v(prog);
    ASSERT_EQ(v.s().nc().line_count, 4);
    RealBoxes boxes;
    v.edit_line(2, "Z5.");
    ASSERT_TRUE(v.s().file.edited);
    boxes.answer(BoxAnswer::click(QMessageBox::Ok));
    EXPECT_TRUE(v.save_with_ctrl_w(plat::utf8_to_cp932(c.name)));
    QTest::qWait(50);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].text.find("を保存できませんでした"), std::string::npos)
        << boxes.shown[0].text;
    EXPECT_EQ(testing_support::read_file(prog), kProgram);
    EXPECT_TRUE(v.s().file.edited);
    EXPECT_EQ(plat::from_qstring(v.w->windowTitle()).rfind("* ", 0), 0u);
    if (c.block) {
      EXPECT_TRUE(fs::is_directory(nst));
    }
    std::size_t left = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) left += e.path() != nst;
    EXPECT_EQ(left, 1u) << "no temporary file is left";
  }
}

// Writes `bytes` into a pipe once a reader has it open (a named pipe waits for one), then
// closes it unless told to keep it open (a writer that never ends); gives up after 5 s.
class PipeWriter {
 public:
  // A named pipe.
  PipeWriter(const fs::path& fifo, std::string bytes, bool keep_open)
      : thread_([=, this] {
          int fd = -1;
          for (int i = 0; i < 500 && fd < 0 && !quit_; ++i) {
            fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          if (fd >= 0) feed(fd, bytes, keep_open);
        }) {}
  // The write end of a pipe made by the test.
  PipeWriter(int fd, std::string bytes) : thread_([=, this] { feed(fd, bytes, false); }) {}
  ~PipeWriter() {
    quit_ = true;
    thread_.join();
  }

 private:
  void feed(int fd, const std::string& bytes, bool keep_open) {
    ::fcntl(fd, F_SETFL, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    while (keep_open && !quit_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::close(fd);
  }
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

// A program named as a pipe (a named one, or /dev/fd/N as the shell's <(cmd) gives it) opens
// with the pipe's bytes; having no file of its own, it is saved under a name asked for.
TEST(VelmorProgramFiles, AProgramNamedAsAPipeOpens) {
  testing_support::TempDir dir;
  const fs::path fifo = dir / "FROM_CMD";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  const fs::path fd_path = "/dev/fd/" + std::to_string(fds[0]);
  struct Case {
    const char* what;
    fs::path name;
    std::function<std::unique_ptr<PipeWriter>()> writer;
  };
  const Case cases[] = {
      {"a named pipe", fifo,
       [&] { return std::make_unique<PipeWriter>(fifo, kProgram, false); }},
      {"the shell's <(cmd)", fd_path,
       [&] { return std::make_unique<PipeWriter>(fds[1], kProgram); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RealBoxes boxes;
    const std::unique_ptr<PipeWriter> writer = c.writer();
    VelmorWindow v(c.name);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
    EXPECT_EQ(v.s().nc().line_count, 4);
    EXPECT_TRUE(v.s().file.path.empty());
    const std::string caption = plat::from_qstring(v.w->windowTitle());
    EXPECT_NE(caption.find(plat::utf8_to_cp932(c.name.filename().string()) + " ( 27 bytes"),
              std::string::npos)
        << caption;
  }
  ::close(fds[0]);
}

// A pipe whose writer never ends holds nothing: Escape stops its reading, and the window is
// at rest again with no program.
TEST(VelmorProgramFiles, EscapeStopsTheReadingOfAPipeThatNeverEnds) {
  testing_support::TempDir dir;
  const fs::path fifo = dir / "ENDLESS";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RealBoxes boxes;
  PipeWriter writer(fifo, "O1\r\nG0X0Y0\r\n", true);
  QTimer escape;
  escape.setInterval(20);
  bool pressed = false;
  QObject::connect(&escape, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* w = qobject_cast<Tvelmor*>(top);
      if (!w || pressed || !plat::busy() || !w->windowHandle()) continue;
      if (plat::from_qstring(w->windowTitle()).find("ENDLESS") == std::string::npos) continue;
      pressed = true;
      QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
    }
  });
  escape.start();
  VelmorWindow v(fifo);
  escape.stop();
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(plat::busy());
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
  EXPECT_EQ(v.s().nc().line_count, 0);
  EXPECT_EQ(plat::from_qstring(v.w->windowTitle()), "読み込みを中断しました。");
}

// 選択範囲を削除 of every line leaves the program empty and edited, as deleting its rows one by
// one does; nothing speaks of the temporary file the edit goes through.
TEST(VelmorProgramFiles, DeletingEveryLineLeavesAnEmptyEditedProgram) {
  testing_support::TempDir dir;
  testing_support::write_file(dir / "P.NC", kProgram);
  VelmorWindow v(dir / "P.NC");
  ASSERT_EQ(v.s().nc().line_count, 4);
  RealBoxes boxes;
  boxes.answer(BoxAnswer::click(QMessageBox::Ok));  // the question of the delete
  v.popup_item(2, "N30");                            // すべて選択
  v.popup_item(2, "spmenu_sel_to_delete");
  QTest::qWait(50);
  ASSERT_FALSE(boxes.shown.empty());
  EXPECT_NE(boxes.shown[0].text.find("を削除しますか"), std::string::npos);
  for (std::size_t i = 1; i < boxes.shown.size(); ++i) ADD_FAILURE() << boxes.shown[i].text;
  EXPECT_EQ(v.s().nc().line_count, 0);
  EXPECT_TRUE(v.s().file.edited);
  EXPECT_EQ(v.s().file.path, dir / "P.NC");
  const std::string caption = plat::from_qstring(v.w->windowTitle());
  EXPECT_EQ(caption.rfind("* ", 0), 0u) << caption;
  EXPECT_NE(caption.find("P.NC"), std::string::npos) << caption;
  EXPECT_EQ(testing_support::read_file(dir / "P.NC"), kProgram);
}

}  // namespace
