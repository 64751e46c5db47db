// Programs started through the application's launcher are reaped when they end: none stays
// behind as a defunct process, even where the process that adopts orphans does not reap.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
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

// While alive, a folder of the test's own programs is searched first in PATH.
struct FirstOnPath {
  explicit FirstOnPath(const std::filesystem::path& dir) {
    const char* old = std::getenv("PATH");
    if (old) saved = old;
    setenv("PATH", (dir.string() + ":" + saved).c_str(), 1);
  }
  ~FirstOnPath() { setenv("PATH", saved.c_str(), 1); }
  std::string saved;
};

}  // namespace

// Each way of starting a program leaves a process that writes its id and its first argument
// into a file and ends.
TEST(Launcher, AStartedProgramLeavesNoDefunctProcess) {
  struct Case {
    const char* name;
    bool (*start)(const std::filesystem::path& dir, const std::filesystem::path& record);
    const char* argument;  // what the record's argument ends with
  };
  const Case cases[] = {
      {"a program started",
       [](const std::filesystem::path&, const std::filesystem::path& record) {
         return plat::start_program("/bin/sh",
                                    {"-c", "echo $$ started > \"$0\"", record.string()});
       },
       "started"},
      // The desktop's handler, a stand-in xdg-open first on PATH.
      {"a file opened with the desktop",
       [](const std::filesystem::path& dir, const std::filesystem::path& record) {
         std::filesystem::create_directories(dir / "bin");
         testing_support::write_file(dir / "bin" / "xdg-open",
                                     "#!/bin/sh\necho $$ \"$1\" > '" + record.string() + "'\n");
         std::filesystem::permissions(dir / "bin" / "xdg-open", std::filesystem::perms::owner_all);
         testing_support::write_file(dir / "PART.NC", "G00X1.\r\n");
         FirstOnPath path(dir / "bin");
         return plat::open_with_desktop(dir / "PART.NC");
       },
       "PART.NC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    AdoptsOrphans adopt;
    const std::filesystem::path record = dir / "record";
    ASSERT_TRUE(c.start(dir.path(), record));
    long pid = 0;
    std::string argument;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      std::ifstream f(record);
      return static_cast<bool>(f >> pid >> argument);
    }));
    EXPECT_TRUE(argument.ends_with(c.argument)) << argument;
    EXPECT_TRUE(QTest::qWaitFor([&] { return process_state(pid) == 0; }))
        << "process " << pid << " state " << process_state(pid);
  }
}
