/*
 * Linux implementations of the platform layer: a 32-bit tick, memory and processor figures read
 * from /proc, large blocks mapped with mmap on huge-page boundaries, the data and desktop folders,
 * and the start of other programs by fork and exec. Tests replace the memory figures and the
 * launcher through file-wide pointers, and the folders through optional overrides. large_alloc and
 * large_free agree only because both round the same byte count with large_span, so a block must be
 * freed with the size it was asked with.
 */
#include "platform/core/system.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <cerrno>
#include <thread>
#include <signal.h>
#include <unistd.h>

namespace plat {

namespace fs = std::filesystem;

std::uint32_t tick_ms() {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // Keeps the low 32 bits, so the value wraps every 2^32 ms, about 49.7 days.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

// Resets out first, so that a false return leaves zeros; each line is read as a key and a kB
// count, the unit is ignored and lines that do not parse are skipped.
bool parse_meminfo(const std::string& text, MemoryStatus& out) {
  out = MemoryStatus{};
  std::istringstream in(text);
  std::string key;
  std::uint64_t kb = 0;
  std::string unit;
  bool have_total = false, have_avail = false;
  std::uint64_t free_kb = 0;
  bool have_free = false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    if (!(ls >> key >> kb)) continue;
    std::uint64_t bytes = kb * 1024;
    if (key == "MemTotal:") { out.total_phys = bytes; have_total = true; }
    else if (key == "MemAvailable:") { out.avail_phys = bytes; have_avail = true; }
    else if (key == "MemFree:") { free_kb = bytes; have_free = true; }
    else if (key == "SwapTotal:") out.total_swap = bytes;
    else if (key == "SwapFree:") out.avail_swap = bytes;
  }
  // Without MemAvailable the free figure stands in for the available one.
  if (!have_avail && have_free) { out.avail_phys = free_kb; have_avail = true; }
  if (!have_total || !have_avail) return false;
  // Keeps the unsigned difference below from wrapping; with 8 GiB total and 2 GiB available the
  // load is (8 - 2) * 100 / 8 = 75.
  if (out.avail_phys > out.total_phys) out.avail_phys = out.total_phys;
  if (out.total_phys > 0)
    out.load_percent =
        static_cast<int>((out.total_phys - out.avail_phys) * 100 / out.total_phys);
  return true;
}

// Skips three space-separated fields, then reads the digits before the '/'; for the example text
// it stops on the '/' after "3" and returns 3. At most nine digits are read, so n fits an int; ten
// digits leave at on a digit and give -1.
int parse_loadavg_runnable(std::string_view text) {
  // "0.52 0.58 0.59 3/412 12345": the three load averages, runnable/total, the last pid.
  std::size_t at = 0;
  for (int field = 0; field < 3; ++field) {
    at = text.find(' ', at);
    if (at == std::string_view::npos) return -1;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  int n = 0, digits = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 9; ++at, ++digits)
    n = n * 10 + (text[at] - '0');
  return digits > 0 && at < text.size() && text[at] == '/' ? n : -1;
}

int free_processors() {
  // Counted once per process and at least 1, even when the standard library reports 0.
  static const int processors = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  char b[128];
  int runnable = -1;
  const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    const ssize_t n = ::read(fd, b, sizeof b);
    ::close(fd);
    if (n > 0) runnable = parse_loadavg_runnable(std::string_view(b, static_cast<std::size_t>(n)));
  }
  // An unreadable file or a zero count leaves every processor but the caller's free.
  if (runnable < 1) return processors - 1;
  // The caller is among the runnable, so with 8 processors and 3 runnable 5 are free; with 12
  // runnable the clamp gives 0.
  return std::clamp(processors - runnable, 0, processors - 1);
}

namespace {
// Null means /proc/meminfo is read.
bool (*g_memory_source)(MemoryStatus&) = nullptr;
}  // namespace

void set_memory_status_source(bool (*source)(MemoryStatus& out)) { g_memory_source = source; }

namespace {
// Rounds up to a multiple of 2 MiB: 5 MiB becomes 6 MiB. Near the top of size_t the sum wraps,
// which aligned_block checks.
std::size_t large_span(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }
}  // namespace

namespace {
// A block of `bytes` (at least kLargeBlock) that starts on a huge page.
void* aligned_block(std::size_t bytes, std::size_t& span) {
  span = large_span(bytes);
  // The first test catches a wrapped rounding, the second a wrap when the extra huge page is
  // added.
  if (span < bytes || span + kHugePage < span) throw std::bad_alloc();
  // Map one huge page more and trim both ends, so that the block starts on a huge page.
  void* raw = mmap(nullptr, span + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto base = reinterpret_cast<std::uintptr_t>(raw);
  // If raw lies 1 MiB past a boundary, start is 1 MiB higher, the first 1 MiB and the last 1 MiB
  // are unmapped, and exactly span bytes stay mapped; an aligned raw loses only the whole 2 MiB at
  // the tail.
  const std::uintptr_t start = (base + kHugePage - 1) & ~(kHugePage - 1);
  if (start > base) munmap(raw, start - base);
  const std::uintptr_t end = base + span + kHugePage;
  if (end > start + span) munmap(reinterpret_cast<void*>(start + span), end - (start + span));
  return reinterpret_cast<void*>(start);
}
}  // namespace

void* large_alloc(std::size_t bytes) {
  // large_free compares the same size with kLargeBlock, so it picks the matching branch.
  if (bytes < kLargeBlock) return ::operator new(bytes);
  std::size_t span = 0;
  void* p = aligned_block(bytes, span);
  madvise(p, span, MADV_HUGEPAGE);  // a hint: without huge pages the block still works
  return p;
}

// The same mapping without the huge-page request.
void* large_alloc_small_pages(std::size_t bytes) {
  if (bytes < kLargeBlock) return ::operator new(bytes);
  std::size_t span = 0;
  return aligned_block(bytes, span);
}

void prefault(void* p, std::size_t bytes) noexcept {
#ifdef MADV_POPULATE_WRITE
  // Only whole 4096-byte pages inside the range are touched; partly covered pages at either end
  // are left alone.
  const std::uintptr_t page = 4096;
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t start = (a + page - 1) & ~(page - 1);
  const std::uintptr_t end = (a + bytes) & ~(page - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
  (void)p;
  (void)bytes;
#endif
}

void discard_memory(void* p, std::size_t bytes) noexcept {
  const std::uintptr_t page = 4096;
  const auto a = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t start = (a + page - 1) & ~(page - 1);
  const std::uintptr_t end = (a + bytes) & ~(page - 1);
  // Rounds inward: p at 0x1800 with 0x2000 bytes gives start 0x2000 and end 0x3000, one page; the
  // bytes at both ends keep their values.
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

void release_free_memory() noexcept { malloc_trim(0); }

void large_free(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  if (bytes < kLargeBlock) {
    ::operator delete(p);
    return;
  }
  // large_span gives the same span aligned_block left mapped after its trims.
  munmap(p, large_span(bytes));
}

bool memory_status(MemoryStatus& out) {
  // An installed test source answers instead of the file.
  if (g_memory_source) return g_memory_source(out);
  std::ifstream f("/proc/meminfo");
  if (!f) { out = MemoryStatus{}; return false; }
  std::stringstream ss;
  ss << f.rdbuf();
  return parse_meminfo(ss.str(), out);
}

fs::path executable_folder() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  // Without the link the current directory is used.
  if (ec) return fs::current_path(ec);
  return p.parent_path();
}

namespace {
std::optional<fs::path> g_data_folder;
std::optional<fs::path> g_desktop_folder;

fs::path home_folder() {
  const char* h = std::getenv("HOME");
  // An unset or empty HOME falls back to /tmp.
  if (h && *h) return fs::path(h);
  return fs::path("/tmp");
}

bool writable_folder(const fs::path& p) {
  // Write and search rights are both needed to create files inside the folder.
  return ::access(p.c_str(), W_OK | X_OK) == 0;
}

// XDG_DESKTOP_DIR from the environment, else from ~/.config/user-dirs.dirs.
fs::path xdg_desktop() {
  if (const char* d = std::getenv("XDG_DESKTOP_DIR"); d && *d) return fs::path(d);
  fs::path cfg;
  if (const char* c = std::getenv("XDG_CONFIG_HOME"); c && *c) cfg = c;
  else cfg = home_folder() / ".config";
  std::ifstream f(cfg / "user-dirs.dirs");
  std::string line;
  while (std::getline(f, line)) {
    const std::string key = "XDG_DESKTOP_DIR=";
    // Only lines that begin with the key match, so a commented-out line is skipped.
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    const std::string home = "$HOME";
    // Only a leading $HOME is expanded: "$HOME/Desktop" becomes the home folder followed by
    // "/Desktop". An empty value goes on to the next line.
    if (v.rfind(home, 0) == 0) v = home_folder().string() + v.substr(home.size());
    if (!v.empty()) return fs::path(v);
  }
  return home_folder() / "Desktop";
}
}  // namespace

fs::path data_folder() {
  // Nothing is cached: without an override each call checks the executable's folder again.
  if (g_data_folder) return *g_data_folder;
  fs::path exe = executable_folder();
  if (writable_folder(exe)) return exe;
  fs::path base;
  if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d) base = d;
  else base = home_folder() / ".local" / "share";
  fs::path p = base / "velmor";
  std::error_code ec;
  // A failure to create is ignored; the path is returned anyway.
  fs::create_directories(p, ec);
  return p;
}
void set_data_folder(const fs::path& p) { g_data_folder = p; }

fs::path desktop_folder() {
  if (g_desktop_folder) return *g_desktop_folder;
  fs::path d = xdg_desktop();
  std::error_code ec;
  if (fs::is_directory(d, ec)) return d;
  // create_directories is true only when it made the folder, so a failed attempt falls back to the
  // home folder.
  if (fs::create_directories(d, ec) && !ec) return d;
  return home_folder();
}
void set_desktop_folder(const fs::path& p) { g_desktop_folder = p; }

bool spawn_program(const fs::path& program, const std::vector<std::string>& args,
                   const fs::path& working_dir) {
  // Everything the child needs is made before the fork: it only changes folder and execs.
  const std::string prog = program.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(prog.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // A failed exec writes its errno into the pipe; a successful one closes it unwritten.
  int report[2];
  // O_CLOEXEC makes a successful exec close the write end, so the parent reads end of file.
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (pid == 0) {
    ::close(report[0]);
    ::setsid();  // its own session: our terminal's signals do not reach it
    ::signal(SIGXFSZ, SIG_DFL);  // ignored here only (see the application's start)
    int err = 0;
    // A failed chdir is reported with its errno and no exec is tried.
    if (!working_dir.empty() && ::chdir(working_dir.c_str()) != 0) err = errno;
    if (err == 0) {
      ::execvp(argv[0], argv.data());
      err = errno;
    }
    (void)!::write(report[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(report[1]);
  // Zero bytes read means the exec succeeded; a written errno, or a read error other than EINTR,
  // gives false.
  int err = 0;
  ssize_t n;
  do n = ::read(report[0], &err, sizeof err);
  while (n < 0 && errno == EINTR);
  ::close(report[0]);
  // The program stays our child, so its end is ours to collect: where the process that
  // adopts orphans does not reap them (a container's bare init), a detached program would
  // stay behind as a defunct process.
  std::thread([pid] {
    int st = 0;
    // Each call leaves one detached thread blocked in waitpid until the program ends.
    while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return n == 0;
}

namespace {
Launcher* g_launcher = nullptr;
}  // namespace

Launcher* set_launcher(Launcher* l) {
  Launcher* prev = g_launcher;
  g_launcher = l;
  return prev;
}

bool start_program(const fs::path& program, const std::vector<std::string>& args,
                   const fs::path& working_dir) {
  // An installed launcher takes every start.
  if (g_launcher) return g_launcher->start(program, args, working_dir);
  std::error_code ec;
  // A path with a folder must exist; a bare name is left to the PATH search of execvp.
  if (!fs::exists(program, ec) && program.has_parent_path()) return false;
  return spawn_program(program, args, working_dir);
}

bool open_with_desktop(const fs::path& target) {
  // An installed launcher opens the target instead of xdg-open.
  if (g_launcher) return g_launcher->open(target);
  // xdg-open is a child of ours, collected when it ends (a detached one, where the process
  // that adopts orphans does not reap them, would stay behind as a defunct process).
  return spawn_program("xdg-open", {target.string()});
}

}  // namespace plat
