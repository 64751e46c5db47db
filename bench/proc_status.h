// For the benchmarks that measure memory: a figure of the process's /proc status.
#pragma once
#include <cstring>
#include <fstream>
#include <string>

namespace bench_support {

// The kB figure of the status line that begins with `key` ("VmRSS:", "VmHWM:"), or 0.
inline long status_kb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::size_t k = std::strlen(key);
  while (std::getline(f, line))
    if (line.compare(0, k, key) == 0) return std::stol(line.substr(k));
  return 0;
}

}  // namespace bench_support
