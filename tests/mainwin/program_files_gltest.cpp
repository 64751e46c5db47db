// The files of a program on the real main window: saving a program whose tool file cannot be
// written, and programs named as pipes (under xvfb-run).
// The core records first: Qt's keyword macros (slots) would break their declarations.
#include "mainwin/core/session.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>
#include <string>

#include "mainwin/velmor_1.h"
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

}  // namespace
