// Under the file-size limit (ulimit -f) of the shell that started a program, a write beyond
// it fails as on a full disk, with the old file kept and no temporary file left, rather than
// killing the program: both programs run in this application object.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>

#include "platform/core/file_write.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(FileSizeLimit, AWriteBeyondItFailsAndTheProgramGoesOn) {
  testing_support::TempDir dir;
  const fs::path p = dir / "P_VLM.NCD";
  testing_support::write_file(p, "old");
  rlimit was{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  rlimit small = was;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string err;
  int code = 0;
  const bool written = plat::write_file_replacing(p, std::string(100000, 'x'), &err, &code);
  setrlimit(RLIMIT_FSIZE, &was);
  EXPECT_FALSE(written);
  EXPECT_EQ(code, EFBIG) << err;
  EXPECT_EQ(testing_support::read_file(p), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
