#include "platform/core/file_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/cp932.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::TempDir;

namespace {
// A rename onto this path fails, as on a failing disk.
std::string g_refused_target;
}  // namespace

// The renames of the code under test come here.
extern "C" int rename(const char* from, const char* to) noexcept {
  if (!g_refused_target.empty() && g_refused_target == to) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

TEST(FileWrite, ReplacesTheTargetAndKeepsItsPermissions) {
  TempDir dir;
  const fs::path p = dir / "a.txt";
  std::string err;
  ASSERT_TRUE(plat::write_file_replacing(p, std::string("one\r\n\0x", 7), &err)) << err;
  EXPECT_EQ(read_file(p), std::string("one\r\n\0x", 7));
  ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
  ASSERT_TRUE(plat::write_file_replacing(p, "two", &err)) << err;
  EXPECT_EQ(read_file(p), "two");
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(FileWrite, FailureSaysWhyAndLeavesNothing) {
  TempDir dir;
  std::string err;
  EXPECT_FALSE(plat::write_file_replacing(dir / "no" / "a.txt", "x", &err));
  EXPECT_NE(err.find(plat::errno_text(ENOENT)), std::string::npos) << err;  // said in Japanese
  // The whole text is UTF-8, as the messages that show it take it: what failed, with the
  // file's own name, and why.
  bool whole = false;
  const std::string shown = plat::utf8_to_cp932(err, &whole);
  EXPECT_TRUE(whole) << err;
  EXPECT_NE(shown.find(" を作れません: "), std::string::npos) << shown;
  EXPECT_FALSE(plat::write_file_replacing(dir / "no" / "caf\xC3\xA9.txt", "x", &err));
  EXPECT_NE(err.find("caf\xC3\xA9.txt"), std::string::npos) << err;
  // A folder in the way of the target: the rename fails, the folder stays.
  fs::create_directory(dir / "b.txt");
  fs::create_directory(dir / "b.txt" / "inner");
  EXPECT_FALSE(plat::write_file_replacing(dir / "b.txt", "x", &err));
  EXPECT_TRUE(fs::is_directory(dir / "b.txt" / "inner"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Files written together: a failure of one leaves every old file as it was; a name as long
// as a folder entry may be is written although its temporary name would be longer.
TEST(FileWrite, FilesWrittenTogetherChangeTogether) {
  TempDir dir;
  const fs::path nst = dir / "P_VLM.nst", ncd = dir / "P_VLM.NCD";
  testing_support::write_file(nst, "old tools");
  testing_support::write_file(ncd, "old program");
  std::string err;
  std::size_t failed = 9;
  int code = 0;
  EXPECT_FALSE(plat::write_files_together({{nst, "new tools"}, {dir / "no" / "x", "y"}}, &err,
                                          &code, &failed));
  EXPECT_EQ(failed, 1u);
  EXPECT_EQ(code, ENOENT);
  EXPECT_EQ(read_file(nst), "old tools");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
  ASSERT_TRUE(plat::write_files_together({{nst, "new tools"}, {ncd, "new program"}}, &err)) << err;
  EXPECT_EQ(read_file(nst), "new tools");
  EXPECT_EQ(read_file(ncd), "new program");

  // The first one cannot be put in place (a folder with a file stands there): nothing was
  // replaced, so the old files stay as they were.
  fs::create_directories(dir / "blocked" / "in");
  EXPECT_FALSE(plat::write_files_together({{dir / "blocked", "x"}, {ncd, "newer program"}}, &err,
                                          &code, &failed));
  EXPECT_EQ(failed, 0u);
  EXPECT_EQ(read_file(ncd), "new program");
  EXPECT_NE(err.find("blocked"), std::string::npos) << err;
  fs::remove_all(dir / "blocked");

  const fs::path longest = dir / std::string(255, 'L');
  ASSERT_TRUE(plat::write_file_replacing(longest, "x", &err)) << err;
  EXPECT_EQ(read_file(longest), "x");
  EXPECT_FALSE(plat::write_file_replacing(dir / std::string(256, 'L'), "x", &err, &code));
  EXPECT_EQ(code, ENAMETOOLONG);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(FileWrite, StreamedWriteLandsWholeOrNotAtAll) {
  TempDir dir;
  const fs::path p = dir / "big.bin";
  std::string err;
  // More than the stream's buffer, in pieces of odd sizes.
  std::string expect;
  ASSERT_TRUE(plat::write_file_replacing(
      p,
      [&](std::ostream& out) {
        for (int i = 0; i < 5000; ++i) {
          std::string piece(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
          out << piece;
          expect += piece;
        }
        return true;
      },
      &err))
      << err;
  EXPECT_EQ(read_file(p), expect);
  // A writer that gives up halfway leaves the old file and no temporary file.
  EXPECT_FALSE(plat::write_file_replacing(
      p, [](std::ostream& out) { out << "partial"; return false; }, &err));
  EXPECT_EQ(read_file(p), expect);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A file reached through a symbolic link (a program kept in a shared folder and linked into the
// working one) is written where the link points: the link stays a link, and the file it names
// gets the new bytes, also through a relative link, a link to a link, and one that points nowhere
// yet.
TEST(FileWrite, WritesThroughASymbolicLink) {
  TempDir dir;
  fs::create_directories(dir / "shared");
  fs::create_directories(dir / "work");
  testing_support::write_file(dir / "shared" / "P.NC", "old");
  struct Case {
    const char* name;
    fs::path link, points_to, file;
  };
  const Case cases[] = {
      {"absolute", dir / "work" / "A.NC", dir / "shared" / "P.NC", dir / "shared" / "P.NC"},
      {"relative", dir / "work" / "R.NC", "../shared/P.NC", dir / "shared" / "P.NC"},
      {"to a link", dir / "work" / "L.NC", "A.NC", dir / "shared" / "P.NC"},
      {"dangling", dir / "work" / "D.NC", "../shared/NEW.NC", dir / "shared" / "NEW.NC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_symlink(c.points_to, c.link);
    std::string err;
    ASSERT_TRUE(plat::write_file_replacing(c.link, std::string("new ") + c.name, &err)) << err;
    EXPECT_TRUE(fs::is_symlink(c.link));
    EXPECT_EQ(read_file(c.file), std::string("new ") + c.name);
    ASSERT_TRUE(plat::write_files_together({{c.link, "together"}}, &err)) << err;
    EXPECT_TRUE(fs::is_symlink(c.link));
    EXPECT_EQ(read_file(c.file), "together");
  }
  // No temporary file is left in either folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "shared"), fs::directory_iterator()), 2);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "work"), fs::directory_iterator()), 4);
}

// A set whose later file cannot take its place: the files already replaced get their old bytes
// back (or are gone again where there was none) and the one that failed keeps its own.
TEST(FileWrite, ASetWhoseLaterFileCannotTakeItsPlaceStaysAsItWas) {
  for (const bool had_tools : {true, false}) {
    SCOPED_TRACE(had_tools ? "an old tool file" : "no tool file before");
    TempDir dir;
    const fs::path nst = dir / "P.nst", ncd = dir / "P.NC";
    testing_support::write_file(ncd, "old program");
    if (had_tools) testing_support::write_file(nst, "old tools");
    g_refused_target = ncd.string();
    std::string err;
    int code = 0;
    std::size_t failed = 9;
    EXPECT_FALSE(plat::write_files_together({{nst, "new tools"}, {ncd, "new program"}}, &err,
                                            &code, &failed));
    g_refused_target.clear();
    EXPECT_EQ(code, EIO);
    EXPECT_EQ(failed, 1u);
    EXPECT_EQ(read_file(ncd), "old program");
    if (had_tools) EXPECT_EQ(read_file(nst), "old tools");
    else EXPECT_FALSE(fs::exists(nst));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
              had_tools ? 2 : 1)
        << "nothing else is left";
  }
}
