/*
 * Gives tests a fresh temporary folder that removes itself, the path of a data file, whole-file
 * reads and writes in binary mode, and a GoogleTest environment that swaps the platform's memory
 * figures for fixed, ample ones while the tests run.
 */
#include "tests/support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/core/system.h"

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device rd;
  // Up to 100 random names are tried, and create_directory answers false for a name already taken,
  // so a clash moves on to the next name. After 100 misses the constructor throws.
  for (int i = 0; i < 100; ++i) {
    fs::path p = fs::temp_directory_path() / ("vlm_test_" + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(p, ec)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path data_file(const std::string& name) {
  const char* d = std::getenv("VLM_TEST_DATA");
  // VLM_TEST_DATA wins when set. Otherwise the path comes from __FILE__ at build time:
  // tests/support/test_support.cpp gives tests/data.
  fs::path base = d ? fs::path(d) : fs::path(__FILE__).parent_path().parent_path() / "data";
  return base / name;
}

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {
bool ample_memory(plat::MemoryStatus& out) {
  out = plat::MemoryStatus{};
  out.total_phys = 64ull << 30;
  out.avail_phys = 32ull << 30;
  out.load_percent = 50;
  return true;
}
}  // namespace

void AmpleMemory::SetUp() { plat::set_memory_status_source(ample_memory); }
// A null source hands the memory reading back to the machine's own.
void AmpleMemory::TearDown() { plat::set_memory_status_source(nullptr); }

}  // namespace testing_support
