// Speed of reading a work file: a 4094 x 4094 work (about 200 MB of grid) saved once, then
// loaded in place of the works in use, as ワークデータの読み込み does: the whole file is checked
// before the works in use go. "MB/s" counts the file's bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "platform/core/msgbox.h"
#include "simulation/work_file.h"
#include "simulation/work_store.h"

namespace {

void BM_load_4094_work_file(benchmark::State& st) {
  plat::ScriptedMessageBoxes boxes;
  auto m = std::make_unique<Tmat>();
  const std::uint8_t col[4] = {0, 0, 255, 255};
  SET_WORK_NUM(*m, 0);
  if (!CREATE_WORK(*m, col, 4094, 4094, true, false, {0, 0, -50}, {409.4f, 409.4f, 0})) {
    st.SkipWithError("memory");
    return;
  }
  const auto file = std::filesystem::temp_directory_path() / "vlm_work_file_bench.wok";
  if (!SAVE_WORK_DATA(*m, file, 4, 0)) {
    st.SkipWithError("not saved");
    return;
  }
  const auto bytes = std::filesystem::file_size(file);
  for (auto _ : st) {
    int first = -1;
    if (!LOAD_WORK_DATA(*m, file, false, first, true)) st.SkipWithError("not loaded");
  }
  st.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6,
                                           benchmark::Counter::kIsIterationInvariantRate);
  std::filesystem::remove(file);
}
BENCHMARK(BM_load_4094_work_file)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
