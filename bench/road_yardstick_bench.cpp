// The whole road of a generated program (the file read, split and stored, tokenised, run) in
// a process of its own, alternated in every iteration with LinuxCNC's interpreter reading the
// same program (`rs274 -g`, Debian package linuxcnc-uspace) into a file of canonical
// commands. The program has feed moves and arcs, decimal points everywhere and an origin
// comment at the machine's zero, so that both read the same moves. Reports both processes'
// wall and CPU (user + system) times and how many times faster the road is in each, and the
// road's system time and page faults (the fresh memory it maps: its store, mostly).
// RS274 names the interpreter's binary (default: rs274 on PATH); without it the benchmark
// is skipped with a message.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ncd_program_gen.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Times {
  double wall = 0, cpu = 0, sys = 0, faults = 0;
  bool ok = false;
};

// Runs argv with its output thrown away; its wall time, and its CPU time from wait4.
Times run_process(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  Times t;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return t;
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) return t;
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  t.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
          static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
  t.sys = static_cast<double>(ru.ru_stime.tv_sec) + static_cast<double>(ru.ru_stime.tv_usec) * 1e-6;
  t.faults = static_cast<double>(ru.ru_minflt + ru.ru_majflt);
  t.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return t;
}

fs::path own_folder() {
  char b[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", b, sizeof b - 1);
  return n > 0 ? fs::path(std::string(b, static_cast<std::size_t>(n))).parent_path() : fs::path(".");
}

std::string find_on_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  while (at <= p.size()) {
    const std::size_t end = std::min(p.find(':', at), p.size());
    const std::string c = p.substr(at, end - at) + "/" + name;
    if (access(c.c_str(), X_OK) == 0) return c;
    at = end + 1;
  }
  return "";
}

// The program and the interpreter's tool table, written once into the temporary folder.
fs::path program_file(long lines) {
  const fs::path p = fs::temp_directory_path() / ("vlm_road_yardstick_" + std::to_string(lines) + ".nc");
  if (!fs::exists(p)) {
    testing_support::NcGenOptions o;
    o.lines = lines;
    o.seed = 11;
    o.tools = 20;
    o.cycles = false;        // the canned cycles' return levels differ between the two
    o.subprograms = false;   // the two call subprograms differently
    o.compensation = false;  // the interpreter would need the radii in its tool table
    std::string text = testing_support::make_nc_program(o);
    const std::size_t after_o = text.find("O1000\r\n") + 7;
    text.insert(after_o, "(VLM ORIGN X0.Y0.Z0.)\r\n");
    std::ofstream(p, std::ios::binary) << text;
  }
  return p;
}

fs::path tool_table() {
  const fs::path p = fs::temp_directory_path() / "vlm_road_yardstick_tools.tbl";
  if (!fs::exists(p)) {
    std::ofstream f(p);
    for (int t = 1; t <= 40; ++t) f << "T" << t << " P" << t << " D6.0 Z+10.0 ;\n";
  }
  return p;
}

// Argument: lines of the program.
void BM_road_against_rs274(benchmark::State& st) {
  const char* env = std::getenv("RS274");
  const std::string rs274 = find_on_path(env && *env ? env : "rs274");
  if (rs274.empty()) {
    st.SkipWithError("rs274 is not installed (Debian package linuxcnc-uspace): bench/ratios installs it");
    return;
  }
  const std::string road = (own_folder() / "road_run").string();
  const std::string file = program_file(st.range(0)).string();
  const std::string tools = tool_table().string();
  const std::string out = (fs::temp_directory_path() / "vlm_road_yardstick.out").string();
  Times ours, theirs;
  int k = 0;
  for (auto _ : st) {
    // By turns which goes first, so that neither always meets the other's leftovers.
    Times a, b;
    if (k++ % 2 == 0) {
      a = run_process({road, file});
      b = run_process({rs274, "-g", "-t", tools, file, out});
    } else {
      b = run_process({rs274, "-g", "-t", tools, file, out});
      a = run_process({road, file});
    }
    if (!a.ok || !b.ok) {
      st.SkipWithError(!a.ok ? "the road's process failed" : "rs274 failed");
      break;
    }
    st.SetIterationTime(a.wall);
    ours.wall += a.wall, ours.cpu += a.cpu, ours.sys += a.sys, ours.faults += a.faults;
    theirs.wall += b.wall, theirs.cpu += b.cpu;
  }
  fs::remove(out);
  const double n = static_cast<double>(st.iterations());
  st.counters["road ms"] = ours.wall * 1000 / n;
  st.counters["road CPU ms"] = ours.cpu * 1000 / n;
  st.counters["road sys ms"] = ours.sys * 1000 / n;
  st.counters["road faults"] = ours.faults / n;
  st.counters["rs274 ms"] = theirs.wall * 1000 / n;
  st.counters["rs274 CPU ms"] = theirs.cpu * 1000 / n;
  st.counters["x faster wall"] = theirs.wall / ours.wall;
  st.counters["x faster CPU"] = theirs.cpu / ours.cpu;
}
BENCHMARK(BM_road_against_rs274)
    ->ArgName("lines")
    ->Arg(1000000)
    ->Iterations(6)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
