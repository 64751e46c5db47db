// The read-out's lines: the height offset on Z and the amount shown with a pending canned-cycle
// sub-step.
#include "mainwin/core/readout_text.h"

#include "tests/ncdata/ncd_test_util.h"

namespace {

TEST(ReadoutText, ZTakesTheHeightOffset) {
  auto d = make_ncd();
  load_ncd(*d, "G90G01X1.Y2.Z-3.F100\n");
  Reset_NCD_exec(*d);
  exec_NCD_word(*d, false);
  const auto lines = readout_lines(*d, 2.5);
  EXPECT_EQ(lines[0], "X  1.000");
  EXPECT_EQ(lines[1], "Y  2.000");
  EXPECT_EQ(lines[2], "Z -0.500");
}

// Each cycle is stepped sub-step by sub-step up to the first sub-step of the kind.
TEST(ReadoutText, ASubStepShowsItsDwellPeckShiftOrTheDepthLeft) {
  struct Case {
    const char* name;
    const char* program;
    int kind;
    const char* ends;
  };
  const Case cases[] = {
      {"dwell", "G90G00X0Y0Z10.\nG82X1.Y1.Z-5.R2.P500F100\n", 3, "(dwell) (0.500sec)"},
      {"peck", "G90G00X0Y0Z10.\nG83X1.Y1.Z-10.R1.Q3.F100\n", 2, "(F100) (3.000mm)"},
      {"shift", "G90G00X0Y0Z10.\nG76X1.Y1.Z-5.R2.Q0.5F100\n", 5, "(Escape →) (0.500mm)"},
      {"depth left at the R point", "G90G00X0Y0Z10.\nG81X1.Y1.Z-5.R2.F100\n", 52, "(FF) (7.000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = make_ncd();
    load_ncd(*d, c.program);
    Reset_NCD_exec(*d);
    bool reached = false;
    for (int i = 0; i < 40 && !reached; ++i) {
      if (exec_NCD_word(*d, true)) break;
      reached = d->exec.cyc.active && d->exec.cyc.kind == c.kind;
    }
    ASSERT_TRUE(reached);
    const std::string z = readout_lines(*d, 0)[2];
    const std::string ends = c.ends;
    ASSERT_GE(z.size(), ends.size()) << z;
    EXPECT_EQ(z.substr(z.size() - ends.size()), ends) << z;
  }
}

}  // namespace
