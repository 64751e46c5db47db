/*
 * Tests the platform layer through test doubles and live calls. Scripted message boxes and
 * scripted input answer in place of a user, and a recording launcher captures start requests. The
 * /proc text parsers are fed fixed strings before the live readers are checked. Each double is
 * active only for its own scope. Large blocks are checked against the process's own smaps file for
 * alignment and huge-page flags.
 */
#include <gtest/gtest.h>

#include <thread>

#include <cstdio>
#include <fstream>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/core/input.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"
#include "tests/support/test_support.h"

using namespace plat;

TEST(MessageBox, ScriptedAnswersAndDefaults) {
  ScriptedMessageBoxes boxes;
  boxes.answer(IDNO);
  // The one queued answer, IDNO, is used up here.
  EXPECT_EQ(message_box("q1", "cap", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(message_box("q2", "cap", MB_OKCANCEL), IDOK);           // queue empty: default
  // MB_DEFBUTTON2 makes the second button, No, the default on a yes/no box.
  EXPECT_EQ(message_box("q3", "cap", MB_YESNO | MB_DEFBUTTON2), IDNO);
  ASSERT_EQ(boxes.shown.size(), 3u);
  EXPECT_EQ(boxes.shown[0].text, "q1");
  EXPECT_EQ(boxes.shown[0].flags, MB_YESNO | MB_ICONQUESTION);
  {
    ScriptedMessageBoxes inner;  // nesting restores the outer double
    message_box("inner", "c");
    EXPECT_EQ(inner.shown.size(), 1u);
  }
  message_box("q4", "c");
  // q4 lands in the outer record as its fourth entry, so the inner double's box never reached it.
  EXPECT_EQ(boxes.shown.size(), 4u);
}

TEST(Input, LatchesAndBusyGuard) {
  EXPECT_FALSE(escape_pressed());  // nothing installed
  {
    ScriptedInput in;
    in.press(Key::Escape);
    EXPECT_TRUE(escape_pressed());
    // A press is latched for exactly one read, so the second read is false.
    EXPECT_FALSE(escape_pressed());
    in.press(Key::RButton);
    EXPECT_TRUE(mouse_button_down());
    EXPECT_FALSE(mouse_button_down());
    // The two Escape reads above count toward the five, which leaves two false reads for the loop
    // before the fifth comes back true.
    in.escape_after(5);
    int n = 0;
    while (!escape_pressed()) ++n;
    EXPECT_EQ(n, 2);  // reads 3 and 4 were false, read 5 true
  }
  EXPECT_FALSE(busy());
  {
    BusyGuard a;
    EXPECT_TRUE(a.acquired());
    EXPECT_TRUE(busy());
    BusyGuard b;
    // Only one guard holds the busy state at a time, so a second guard reports that it did not
    // acquire it.
    EXPECT_FALSE(b.acquired());
  }
  // Leaving the scope releases a, and busy() is false again.
  EXPECT_FALSE(busy());
}

TEST(System, MeminfoParsing) {
  MemoryStatus m;
  ASSERT_TRUE(parse_meminfo("MemTotal:  1000 kB\nMemFree: 100 kB\nMemAvailable: 250 kB\n"
                            "SwapTotal: 40 kB\nSwapFree: 10 kB\n", m));
  EXPECT_EQ(m.total_phys, 1000u * 1024);
  EXPECT_EQ(m.avail_phys, 250u * 1024);
  EXPECT_EQ(m.total_swap, 40u * 1024);
  EXPECT_EQ(m.avail_swap, 10u * 1024);
  // The load is taken from the used share of memory, (1000 - 250) / 1000, which gives 75.
  EXPECT_EQ(m.load_percent, 75);
  // An old kernel without MemAvailable falls back to MemFree.
  ASSERT_TRUE(parse_meminfo("MemTotal: 200 kB\nMemFree: 50 kB\n", m));
  EXPECT_EQ(m.avail_phys, 50u * 1024);
  EXPECT_FALSE(parse_meminfo("garbage\n", m));
  // A failed parse leaves the status zeroed rather than holding the earlier values.
  EXPECT_EQ(m.total_phys, 0u);
  MemoryStatus real;
  EXPECT_TRUE(memory_status(real));
  EXPECT_GT(real.total_phys, 0u);
}

TEST(System, LoadavgRunnable) {
  const struct {
    const char* text;
    int runnable;
  } cases[] = {
      {"0.52 0.58 0.59 3/412 12345\n", 3},
      {"14.48 15.10 12.80 20/315 29355\n", 20},
      {"0.00 0.00 0.00 1/90 7", 1},
      {"0.52 0.58 0.59 /412 12345\n", -1},  // no count
      {"0.52 0.58 0.59 3 412\n", -1},       // no total after it
      {"0.52 0.58\n", -1},
      {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_loadavg_runnable(c.text), c.runnable) << c.text;
  const int free = free_processors();
  EXPECT_GE(free, 0);
  // The free count stays below the hardware thread count. The floor of 1 covers
  // hardware_concurrency returning 0.
  EXPECT_LT(free, std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
}

// Whether the mapping that holds p asks for huge pages (its VmFlags carry "hg").
bool asks_huge_pages(const void* p) {
  std::ifstream f("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  std::string line;
  bool inside = false;
  while (std::getline(f, line)) {
    std::uintptr_t lo = 0, hi = 0;
    // Each mapping header, "lo-hi" in hex, decides whether p lies inside that mapping. The VmFlags
    // line that follows belongs to the same mapping.
    if (std::sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2) inside = at >= lo && at < hi;
    else if (inside && line.rfind("VmFlags:", 0) == 0) return line.find(" hg") != std::string::npos;
  }
  return false;
}

// Large blocks start on a huge page and hold every byte asked for; small ones come from the
// heap; a vector over the allocator grows across the threshold keeping its contents. Only
// large_alloc asks for huge pages.
TEST(System, LargeBlocks) {
  for (const bool huge : {true, false}) {
    SCOPED_TRACE(huge ? "large_alloc" : "large_alloc_small_pages");
    auto* alloc = huge ? plat::large_alloc : plat::large_alloc_small_pages;
    for (std::size_t bytes : {std::size_t{16}, std::size_t{4} << 20, (std::size_t{5} << 20) + 3,
                              std::size_t{64} << 20}) {
      auto* p = static_cast<unsigned char*>(alloc(bytes));
      ASSERT_NE(p, nullptr);
      // Blocks of 4 MiB or more must start on a 2 MiB boundary.
      if (bytes >= (std::size_t{4} << 20)) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (std::size_t{2} << 20), 0u) << bytes;
        EXPECT_EQ(asks_huge_pages(p), huge) << bytes;
      }
      p[0] = 1;
      // Writing the first and last bytes checks that the whole requested size is usable.
      p[bytes - 1] = 2;
      EXPECT_EQ(p[0] + p[bytes - 1], 3);
      plat::large_free(p, bytes);
    }
    // A size near the top of size_t throws bad_alloc instead of returning null.
    EXPECT_THROW(alloc(static_cast<std::size_t>(-1) - 100), std::bad_alloc);
  }
  std::vector<int, plat::LargeAllocator<int>> v;
  for (int i = 0; i < (3 << 20); ++i) v.push_back(i);  // 12 MiB: through both kinds of block
  EXPECT_EQ(v[12345], 12345);
  EXPECT_EQ(v.back(), (3 << 20) - 1);
}

TEST(System, FoldersAndClock) {
  testing_support::TempDir tmp;
  std::uint32_t t0 = tick_ms();
  EXPECT_GE(tick_ms() - t0, 0u);
  EXPECT_FALSE(executable_folder().empty());
  // The build folder is writable, so it is the data folder.
  EXPECT_EQ(data_folder(), executable_folder());
  // The override replaces the executable folder as the data folder.
  set_data_folder(tmp.path());
  EXPECT_EQ(data_folder(), tmp.path());

  // desktop_folder follows XDG_DESKTOP_DIR and creates the folder if it is missing.
  setenv("XDG_DESKTOP_DIR", (tmp.path() / "Desk").c_str(), 1);
  EXPECT_EQ(desktop_folder(), tmp.path() / "Desk");
  EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / "Desk"));
  unsetenv("XDG_DESKTOP_DIR");
}

TEST(System, LauncherGetsArgumentLists) {
  RecordingLauncher rec;
  EXPECT_TRUE(start_program("/opt/velmor", {"a b \"c\".NCD"}, "/tmp"));
  EXPECT_TRUE(open_with_desktop("/tmp"));
  ASSERT_EQ(rec.calls.size(), 2u);
  // The argument containing spaces and quotes arrives as a single element, not split.
  EXPECT_EQ(rec.calls[0].args.at(0), "a b \"c\".NCD");
  EXPECT_TRUE(rec.calls[1].open);
}

TEST(System, StartsARealProgram) {
  testing_support::TempDir tmp;
  auto out = tmp.path() / "touched";
  EXPECT_TRUE(start_program("/usr/bin/touch", {out.string()}));
  // start_program returns before the child runs to completion, so the test polls for up to 200 ×
  // 10 ms, which is 2 s.
  for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i) usleep(10000);
  EXPECT_TRUE(std::filesystem::exists(out));
  // A path with no program behind it makes start_program report failure.
  EXPECT_FALSE(start_program("/no/such/program", {}));
}
