#include "tests/tabulon/tabulon_window.h"

namespace {

using namespace tabulon_testing;

// The copy takes the name of the program's O word, not of an "O" inside a comment, and never
// replaces another program of that name without the user's yes.
TEST_F(TabulonMain, TheONumberCopyKeepsAnotherProgramOfTheName) {
  using testing_support::BoxAnswer;
  const std::string program =
      "%\r\n(PART NO56 REV A)\r\nO1240 (MAIN)\r\nT1 M06\r\nG00 X0 Y0\r\nM30\r\n%\r\n";
  const std::string other = "%\r\nO56\r\nM30\r\n%\r\n";
  write_file(dir / "PART.nc", program);
  fs::create_directories(dir / "out");
  write_ini("D_chk_Onum_NCD_SAVE=1\r\nD_ncd_output_dir=" + path_text(dir / "out") + "\r\n");
  auto w = show();
  struct Case {
    const char* name;
    const char* in_place;  // what O1240.NCD holds before the drop (nullptr: nothing)
    bool asked;
    BoxAnswer answer;
    bool copied;
  };
  const std::string o1240 = path_text(dir / "out" / "O1240.NCD");
  const Case cases[] = {
      {"new name", nullptr, false, {}, true},
      {"same program there", program.c_str(), false, {}, true},
      {"other program, No", other.c_str(), true, BoxAnswer::click(QMessageBox::No), false},
      {"other program, closed", other.c_str(), true, BoxAnswer::close(), false},
      {"other program, Enter", other.c_str(), true, BoxAnswer::enter(), false},
      {"other program, Yes", other.c_str(), true, BoxAnswer::click(QMessageBox::Yes), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir / "out" / "O56.NCD", other);
    fs::remove(dir / "out" / "O1240.NCD");
    if (c.in_place) write_file(dir / "out" / "O1240.NCD", c.in_place);
    testing_support::RealBoxes boxes;
    boxes.answer(c.answer);
    user_drop(*w, {dir / "PART.nc"});
    EXPECT_EQ(read_file(dir / "out" / "O56.NCD"), other);
    EXPECT_EQ(w->field(TB_field::D_O_num), "O1240");
    ASSERT_EQ(boxes.shown.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_TRUE(boxes.all_answered());
      EXPECT_NE(boxes.shown[0].text.find(o1240), std::string::npos) << boxes.shown[0].text;
    }
    EXPECT_EQ(read_file(dir / "out" / "O1240.NCD"), c.copied ? program : std::string(c.in_place));
    EXPECT_EQ(logged(*w, " " + o1240 + " へコピーしました。"), c.copied) << log(*w);
    EXPECT_EQ(logged(*w, "処理は終了しました。"), c.copied);
    if (!c.copied) EXPECT_TRUE(logged(*w, " ERR : " + o1240)) << log(*w);
  }
  w->close();
}

}  // namespace
