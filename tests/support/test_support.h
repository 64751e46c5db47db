// Small helpers shared by the tests.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testing_support {

// A fresh, empty folder under the system temp folder, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// tests/data/<name>.
std::filesystem::path data_file(const std::string& name);

std::string read_file(const std::filesystem::path& p);
void write_file(const std::filesystem::path& p, const std::string& bytes);

// For a test program whose works are not about memory: the work store sees a fixed, ample
// figure of free memory instead of the machine's, so that a work is made even while other
// programs leave less free than the store keeps in reserve. Registered once per program:
//   const auto* const kMemory = testing::AddGlobalTestEnvironment(new AmpleMemory);
class AmpleMemory : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace testing_support
