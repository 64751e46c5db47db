// Clock, memory status, folders and the start of other programs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace plat {

// Milliseconds of a steady clock (in place of timeGetTime / GetTickCount); wraps like them.
std::uint32_t tick_ms();

struct MemoryStatus {
  std::uint64_t total_phys = 0;   // bytes
  std::uint64_t avail_phys = 0;   // bytes
  std::uint64_t total_swap = 0;
  std::uint64_t avail_swap = 0;
  int load_percent = 0;           // 0..100, share of physical memory in use
};
// Reads /proc/meminfo; false (and zeros) when it cannot be read.
bool memory_status(MemoryStatus& out);
// Parses the text of /proc/meminfo (for tests).
bool parse_meminfo(const std::string& text, MemoryStatus& out);
// Tests give memory_status() a figure of their own (null: /proc/meminfo again); the source
// returns false for a figure that cannot be read.
void set_memory_status_source(bool (*source)(MemoryStatus& out));

// The threads that are running or waiting for a processor now, the caller included, from
// the text of /proc/loadavg (its fourth field, "runnable/total"); -1 when it holds none.
int parse_loadavg_runnable(std::string_view text);
// The processors that no runnable thread keeps busy now, the caller's own not counted as
// free: work split over threads takes no more helpers than this, since on a loaded machine
// more only wait for each other. All processors but the caller's when it cannot be told.
int free_processors();

// Large blocks (the height grids of works): blocks of 4 MiB and more are aligned to 2 MiB
// and asked to be backed by huge pages, which cuts the page faults of a first fill of a
// few hundred megabytes from some hundred thousand to a few hundred. Smaller blocks come
// from operator new. large_free must get the size the block was asked with. large_alloc
// throws std::bad_alloc when memory is short.
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;
inline constexpr std::size_t kLargeBlock = std::size_t{4} << 20;  // from this size on huge pages
void* large_alloc(std::size_t bytes);
// As large_alloc, on the system's small pages: for blocks a program load fills once from
// their start (the NC store's pages, the reading buffers). Where the system's free memory
// is scattered, as after another program used and freed some, asking for huge pages makes
// every first touch of a huge page wait while memory is compacted, which costs a load more
// than the page faults it saves. Freed with large_free.
void* large_alloc_small_pages(std::size_t bytes);
void large_free(void* p, std::size_t bytes) noexcept;

// Maps the memory of a block just allocated in one go, where the system can, so that its
// first fill takes no page fault per 4 kB page. A hint only: the block works either way.
void prefault(void* p, std::size_t bytes) noexcept;

// Gives back the memory of the system pages that lie wholly inside the range, which stays
// usable: it reads as zeros when next touched.
void discard_memory(void* p, std::size_t bytes) noexcept;

// Gives the memory that was freed back to the system, where the allocator keeps it (as it
// does for blocks freed by other threads).
void release_free_memory() noexcept;

// A standard allocator for std::vector over a pair of block functions (the size freed is
// the size allocated).
template <class T, void* (*Alloc)(std::size_t), void (*Free)(void*, std::size_t) noexcept>
struct BlockAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = BlockAllocator<U, Alloc, Free>;
  };
  BlockAllocator() = default;
  template <class U>
  BlockAllocator(const BlockAllocator<U, Alloc, Free>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(Alloc(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { Free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const BlockAllocator<U, Alloc, Free>&) const noexcept { return true; }
  template <class U>
  bool operator!=(const BlockAllocator<U, Alloc, Free>&) const noexcept { return false; }
};

// A standard allocator over large_alloc, for std::vector.
template <class T>
using LargeAllocator = BlockAllocator<T, large_alloc, large_free>;

// A fixed number of elements that read as zero until written (T: an integer or a pointer,
// whose zero bytes are its zero or null). The memory comes zeroed from the system and is
// not written to clear it, so that a table of many slots of which a few are used maps only
// the pages that hold those: for a large table, a first write maps its page.
template <class T>
class ZeroedArray {
  static_assert(std::is_scalar_v<T>, "the zero bytes must be the element's zero");

 public:
  ZeroedArray() = default;
  // Throws std::bad_alloc when memory is short.
  explicit ZeroedArray(std::size_t n) : p_(static_cast<T*>(std::calloc(n, sizeof(T)))), n_(n) {
    if (!p_ && n > 0) throw std::bad_alloc();
  }
  T& operator[](std::size_t i) { return p_[i]; }
  const T& operator[](std::size_t i) const { return p_[i]; }
  std::size_t size() const { return n_; }
  T* begin() { return p_.get(); }
  T* end() { return p_.get() + n_; }

 private:
  struct Free {
    void operator()(T* p) const noexcept { std::free(p); }
  };
  std::unique_ptr<T[], Free> p_;
  std::size_t n_ = 0;
};

// The folder of the running executable.
std::filesystem::path executable_folder();

// The data folder both programs share: the executable's folder when it is writable, else
// the per-user data folder ($XDG_DATA_HOME/velmor or ~/.local/share/velmor), created when
// missing. set_data_folder() overrides it (tests, portable set-ups).
std::filesystem::path data_folder();
void set_data_folder(const std::filesystem::path& p);

// The user's desktop folder (XDG_DESKTOP_DIR, else ~/Desktop), created when missing; the
// home folder when it cannot be created. set_desktop_folder() overrides it (tests).
std::filesystem::path desktop_folder();
void set_desktop_folder(const std::filesystem::path& p);

// Starting other programs and opening files with the desktop. The GUI installs a Qt
// implementation; tests install a recording one. Programs get an argument list, never a
// shell command line.
class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual bool start(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::filesystem::path& working_dir) = 0;
  // Opens a file or folder with the desktop's default application.
  virtual bool open(const std::filesystem::path& target) = 0;
};
Launcher* set_launcher(Launcher* l);
// Starts `program` (searched in PATH when it has no folder) with `args` in `working_dir`, in a
// session of its own; false when it could not be started. It stays this process's child, and
// its end is collected as soon as it comes: it never stays behind as a defunct process.
bool spawn_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& working_dir = {});
// Through the installed launcher; without one, spawn_program (xdg-open for opening).
bool start_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& working_dir = {});
bool open_with_desktop(const std::filesystem::path& target);

class RecordingLauncher : public Launcher {
 public:
  struct Call {
    std::filesystem::path program;
    std::vector<std::string> args;
    std::filesystem::path working_dir;
    bool open = false;
  };
  RecordingLauncher() { prev_ = set_launcher(this); }
  ~RecordingLauncher() override { set_launcher(prev_); }
  RecordingLauncher(const RecordingLauncher&) = delete;
  RecordingLauncher& operator=(const RecordingLauncher&) = delete;
  bool start(const std::filesystem::path& program, const std::vector<std::string>& args,
             const std::filesystem::path& working_dir) override {
    calls.push_back({program, args, working_dir, false});
    return result;
  }
  bool open(const std::filesystem::path& target) override {
    calls.push_back({target, {}, {}, true});
    return result;
  }
  std::vector<Call> calls;
  bool result = true;

 private:
  Launcher* prev_ = nullptr;
};

}  // namespace plat
