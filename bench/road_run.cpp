// The whole road of one NC file in a process of its own, as the load takes it: the file read
// piece by piece, each piece split into the store and the file's own bytes of the lines it
// changed noted, the lines tokenised in ninths, the program run. Prints the lines, blocks and
// error blocks and the time of each step (ROAD_THREADS: tokenising threads); exits 1 when the
// file cannot be read, 2 when the store cannot hold it. road_yardstick_bench times it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "bench/ncd_bench_host.h"
#include "common/text_file.h"
#include "mainwin/core/nc_file.h"
#include "ncdata/ncd_data.h"
#include "ncdata/ncd_run.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: road_run FILE\n");
    return 1;
  }
  using clock = std::chrono::steady_clock;
  const auto ms = [](clock::time_point a, clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  const auto t0 = clock::now();
  BenchRunHost host;
  auto d = std::make_unique<NCD_DATA>();
  d->set_host(&host);
  Create_NCD(*d);
  std::unordered_map<std::uint32_t, std::string> source_bytes;
  {
    TextFilePieces pieces;
    if (!pieces.open(argv[1], NCD_LOAD_PIECE)) return 1;
    std::string_view piece;
    while (pieces.next(piece)) {
      const int first = d->line_count;
      if (Append_NCD_text(*d, piece.data(), piece.size(), true) < 0) return 2;
      const NCD_SPLIT_REPORT& r = d->split_report;
      if (r.changed)
        NCD_note_source_bytes(source_bytes, *d, first,
                              r.control_end ? piece.substr(0, r.control_pos) : piece);
      if (r.control_end) break;
    }
    if (pieces.failed()) return 1;
  }
  const auto t1 = clock::now();
  const char* threads_env = std::getenv("ROAD_THREADS");
  const int threads = threads_env ? std::atoi(threads_env) : 0;
  const int step = d->line_count / 9 + 1;
  for (int i = 0; i < d->line_count; i += step)
    Parse_NCD_lines(*d, i, std::min(i + step, d->line_count), threads);
  const auto t2 = clock::now();
  Run_all_NCD(*d, 0);
  const auto t3 = clock::now();
  std::printf("lines %d blocks %d errors %lld\n", d->line_count, d->pos.total_blocks,
              static_cast<long long>(d->run.err_count));
  std::printf("ms: start+read+split %.1f tokenise %.1f run %.1f\n", ms(t0, t1), ms(t1, t2),
              ms(t2, t3));
  return 0;
}
