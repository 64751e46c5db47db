// Programs started through the application's launcher are reaped when they end: none stays
// behind as a defunct process, even where the process that adopts orphans does not reap.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/prctl.h>

#include "platform/core/system.h"
#include "tests/support/test_support.h"

namespace {

// The state letter of process `pid` ('R', 'S', 'Z', ...), or 0 when it is gone.
char process_state(long pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(f, stat)) return 0;
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

// While alive, this process adopts the orphans of its descendants and, like a bare container
// init, does not reap them.
struct AdoptsOrphans {
  AdoptsOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
  ~AdoptsOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

}  // namespace

TEST(Launcher, AStartedProgramLeavesNoDefunctProcess) {
  testing_support::TempDir dir;
  AdoptsOrphans adopt;
  const std::filesystem::path pid_file = dir / "pid";
  ASSERT_TRUE(plat::start_program("/bin/sh", {"-c", "echo $$ > \"$0\"", pid_file.string()}));
  long pid = 0;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    std::ifstream f(pid_file);
    return static_cast<bool>(f >> pid);
  }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return process_state(pid) == 0; }))
      << "process " << pid << " state " << process_state(pid);
}
