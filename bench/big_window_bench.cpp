// Big programs in the real main window under Xvfb: programs of straight feed moves (every line
// a "G01" move) of 1,000,000 and 5,000,000 lines.
// - BM_FindListAll: Ctrl+F's dialog answered with "G01" and 一覧表示, until the list of every
//   hit has painted its first rows; then until it has painted its last rows (scrolled to the end).
// - BM_LoadAnswer (BM_LoadAnswerModal: the same moves with their modal words given once, as
//   CAM output writes them; BM_LoadAnswerAfter5M: a 1M-line program, each time after a
//   5M-line one): a program dropped on the window (the window already holds a program); from the
//   moment the caption shows the program's summary, the longest time the window's event loop
//   does not turn (a key pressed then waits as long), until when the window keeps working, and the
//   CPU time spent after the caption.
// - BM_LoadAgainstOnePiece: the CPU time after the caption of the same load, alternated with
//   that of a load whose first drawing runs the path in one piece (its yardstick).
// - The memory of the window at rest after that load, per line: what the load added to the
//   window at rest with its small start program, and the whole process; and of it, the
//   program's store (the pages carved for its lines, texts and words) and the kept path.
// The core records first: Qt's keyword macros (slots, emit) would break their declarations.
#include "mainwin/core/session.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/proc_status.h"
#include "bench/real_window.h"
#include "common/widgets/ctrls_ex.h"
#include "mainwin/find_dialog_1.h"
#include "mainwin/memo_window_1.h"
#include "mainwin/sim_panels_1.h"
#include "mainwin/velmor_1.h"
#include "mainwin/view/view_gl.h"
#include "mainwin/view_panel_1.h"
#include "platform/core/msgbox.h"
#include "platform/qt/app.h"
#include "platform/qt/qtext.h"
#include "tests/support/on_modal.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
// Lets the event loop run for `ms` milliseconds, waiting for events (the window at rest
// costs no CPU here).
void pump(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double cpu_s() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long rss_kb() { return bench_support::status_kb("VmRSS:"); }

// Zig-zag feed moves over a 100 x 100 mm field, every line a "G01" move. As CAM systems
// write it (`modal`), the motion, Z and feed come once and each line gives only the axes
// that move ("X12.3" along a row, "Y0.4" at its end).
std::string feed_program(long lines, bool modal = false) {
  std::string out;
  out.reserve(static_cast<std::size_t>(lines) * 26);
  out += "%\r\nO1000\r\nG90G54G00X0.Y0.\r\nG43Z5.H1\r\n";
  char b[64];
  for (long i = 0; i < lines - 7; ++i) {
    const long row = i / 1000, col = i % 1000;
    const double x = (row % 2 ? 999 - col : col) * 0.1, y = (row % 1000) * 0.1;
    if (!modal || i == 0)
      std::snprintf(b, sizeof b, "G01X%.3fY%.3fZ-1.F1000.\r\n", x, y);
    else if (col == 0)
      std::snprintf(b, sizeof b, "Y%.3f\r\n", y);
    else
      std::snprintf(b, sizeof b, "X%.3f\r\n", x);
    out += b;
  }
  out += "G00Z50.\r\nM30\r\n%\r\n";
  return out;
}

// Notes when the caption shows a program's summary.
class CaptionWatch : public QObject {
 public:
  Clock::time_point at;
  double cpu = 0;
  bool seen = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::WindowTitleChange &&
        plat::from_qstring(static_cast<QWidget*>(o)->windowTitle()).rfind("総切削長:", 0) == 0) {
      at = Clock::now();
      cpu = cpu_s();
      seen = true;

    }
    return false;
  }
};

// Notes the paints of a list's rows, and the first at the end of the list.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QListView* v) : view(v) {}
  QListView* view;
  Clock::time_point last, at_end;
  int paints = 0;
  bool ended = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      ++paints;
      last = Clock::now();
      const QScrollBar* bar = view->verticalScrollBar();
      if (!ended && bar->maximum() > 0 && bar->value() == bar->maximum()) {
        ended = true;
        at_end = last;
      }
    }
    return false;
  }
};

struct Scene {
  fs::path dir = fs::temp_directory_path() / "big_window_bench";
  plat::ScriptedMessageBoxes boxes;
  std::unique_ptr<Tvelmor> w;
  std::string error;
  long base_kb = 0;  // the window at rest with its start program
  long loaded = 0;   // lines of the program in the window
  bool loaded_modal = false;  // (and which of the two programs of that size)

  Scene() {
    w = bench_support::open_real_window(dir, "SMALL.NC", feed_program(100), QRect(0, 0, 1280, 1000),
                                        nullptr, error);
    pump(1000);
    base_kb = rss_kb();
  }
  ~Scene() {
    if (w) w->close();
    w.reset();
    fs::remove_all(dir);
  }

  fs::path program(long lines, bool modal = false) {
    const fs::path p = dir / ((modal ? "CAM" : "BIG") + std::to_string(lines) + ".NC");
    if (!fs::exists(p)) std::ofstream(p, std::ios::binary) << feed_program(lines, modal);
    return p;
  }

  // Drops `file` on the window, as the file manager does; returns once the load that the drop
  // hands over to the event loop has run.
  void drop(const fs::path& file) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(plat::path_to_qstring(file))});
    const QPoint at(w->width() / 2, w->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &enter);
    QDropEvent ev(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &ev);
    bool after = false;
    QMetaObject::invokeMethod(qApp, [&after] { after = true; }, Qt::QueuedConnection);
    while (!after) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }

  bool load(long lines) {
    if (loaded == lines && !loaded_modal) return true;
    drop(program(lines));
    pump(1500);
    loaded = w->session().nc().line_count;
    loaded_modal = false;
    return loaded >= lines - 10;
  }
};

Scene* g_scene = nullptr;

// Turns the event loop until `done` (at most 20 s).
template <class F>
void wait_for(F done) {
  const auto until = Clock::now() + std::chrono::seconds(20);
  while (!done() && Clock::now() < until) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// A timer of 2 ms whose turns show when the event loop turns; the longest wait after `from`.
struct LoopWatch {
  QTimer timer;
  std::vector<Clock::time_point> turns;
  LoopWatch() {
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(2);
    QObject::connect(&timer, &QTimer::timeout, [this] { turns.push_back(Clock::now()); });
  }
};

// `before` > 0: each turn first loads a program of that many lines, so that what a bigger load
// leaves behind counts for this one.
void load_answer(benchmark::State& st, bool modal, long before = 0) {
  Scene& sc = *g_scene;
  if (!sc.error.empty()) return st.SkipWithError(sc.error.c_str());
  const long lines = st.range(0);
  const fs::path file = sc.program(lines, modal);
  const fs::path first = before > 0 ? sc.program(before) : fs::path();
  double worst_wait = 0, busy = 0, cpu = 0, rest_add = 0, rest_all = 0, store = 0, path = 0;
  for (auto _ : st) {
    if (before > 0) {
      sc.drop(first);
      pump(3000);
      if (sc.w->session().nc().line_count < before - 10) return st.SkipWithError("the program did not open");
    }
    // Another program first, so that each turn loads the big one into a window that holds one.
    sc.drop(sc.dir / "SMALL.NC");
    pump(500);
    CaptionWatch cw;
    sc.w->installEventFilter(&cw);
    LoopWatch lw;
    lw.timer.start();
    sc.drop(file);
    const Clock::time_point dropped = Clock::now();
    sc.w->removeEventFilter(&cw);
    if (!cw.seen || sc.w->session().nc().line_count < lines - 10)
      return st.SkipWithError("the program did not open");
    pump(3000);
    lw.timer.stop();
    // A key that comes while the load still works is answered when the loop turns next.
    Clock::time_point prev = cw.at;
    double worst = ms(dropped - cw.at), busy_until = ms(dropped - cw.at);
    for (const Clock::time_point t : lw.turns) {
      if (t < dropped) continue;
      const double gap = ms(t - std::max(prev, cw.at));
      worst = std::max(worst, gap);
      if (gap > 20) busy_until = ms(t - cw.at);
      prev = t;
    }
    worst_wait += worst;
    busy += busy_until;
    // The CPU time after the caption (the 2 ms timer's own turns cost next to nothing).
    cpu += cpu_s() - cw.cpu;
    const long rest = rss_kb();
    rest_add += static_cast<double>(rest - sc.base_kb) * 1024.0 / static_cast<double>(lines);
    rest_all += static_cast<double>(rest) * 1024.0 / static_cast<double>(lines);
    const NCD_PAGE_ARENA& arena = sc.w->session().nc().page_arena;
    std::size_t pages = arena.heap_bytes;
    for (const NCD_PAGE_ARENA::Block& k : arena.blocks) pages += k.used;
    store += static_cast<double>(pages) / static_cast<double>(lines);
    path += static_cast<double>(sc.w->findChild<Tview_panel*>()->view().kept_path_bytes()) /
            static_cast<double>(lines);
  }
  sc.loaded = lines;
  sc.loaded_modal = modal;
  const double n = static_cast<double>(st.iterations());
  st.counters["lines"] = static_cast<double>(sc.w->session().nc().line_count);
  st.counters["worst key wait ms"] = worst_wait / n;
  st.counters["busy after caption ms"] = busy / n;
  st.counters["CPU after caption ms"] = cpu / n * 1000.0;
  st.counters["rest added B/line"] = rest_add / n;
  st.counters["rest process B/line"] = rest_all / n;
  st.counters["store pages B/line"] = store / n;
  st.counters["kept path B/line"] = path / n;
}

void BM_LoadAnswer(benchmark::State& st) { load_answer(st, false); }
// The same feed moves as CAM output writes them: modal words not repeated.
void BM_LoadAnswerModal(benchmark::State& st) { load_answer(st, true); }
// Smaller programs first: what a bigger load leaves in the process (the renderer's queue)
// would count for a smaller one after it; BM_LoadAnswerAfter5M measures what it leaves.
BENCHMARK(BM_LoadAnswer)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadAnswerModal)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadAnswer)->Arg(5000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadAnswerModal)->Arg(5000000)->Unit(benchmark::kMillisecond)->Iterations(2);
// A 1M-line program after a 5M-line one: the window should rest as it does after the 1M alone.
void BM_LoadAnswerAfter5M(benchmark::State& st) { load_answer(st, false, 5000000); }
BENCHMARK(BM_LoadAnswerAfter5M)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LoadAgainstOnePiece(benchmark::State& st) {
  Scene& sc = *g_scene;
  if (!sc.error.empty()) return st.SkipWithError(sc.error.c_str());
  const fs::path file = sc.program(st.range(0));
  TVLM_view& view = sc.w->findChild<Tview_panel*>()->view();
  double cpu[2] = {0, 0};
  for (auto _ : st) {
    for (int sliced = 0; sliced < 2; ++sliced) {
      view.set_path_slicing(sliced != 0);
      sc.drop(sc.dir / "SMALL.NC");
      pump(500);
      CaptionWatch cw;
      sc.w->installEventFilter(&cw);
      sc.drop(file);
      sc.w->removeEventFilter(&cw);
      pump(3000);
      if (!cw.seen) {
        view.set_path_slicing(true);
        return st.SkipWithError("the program did not open");
      }
      cpu[sliced] += cpu_s() - cw.cpu;
    }
  }
  view.set_path_slicing(true);
  sc.loaded = st.range(0);
  sc.loaded_modal = false;
  const double n = static_cast<double>(st.iterations());
  st.counters["CPU after caption ms"] = cpu[1] / n * 1000.0;
  st.counters["one piece CPU ms"] = cpu[0] / n * 1000.0;
  st.counters["of one piece"] = cpu[0] > 0 ? cpu[1] / cpu[0] : 0;
}
BENCHMARK(BM_LoadAgainstOnePiece)->Arg(1000000)->Arg(5000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FindListAll(benchmark::State& st) {
  Scene& sc = *g_scene;
  if (!sc.error.empty()) return st.SkipWithError(sc.error.c_str());
  const long lines = st.range(0);
  if (!sc.load(lines)) return st.SkipWithError("the program did not open");
  QAction* find = sc.w->findChild<QAction*>(QStringLiteral("Find2"));
  Tmemo_win& list = sc.w->sim_panels().find_win();
  if (!find) return st.SkipWithError("no find item");
  double first = 0, last = 0, rows = 0;
  for (auto _ : st) {
    list.hide();
    pump(200);
    PaintWatch pw(list.memo1);
    list.memo1->viewport()->installEventFilter(&pw);
    Clock::time_point start;
    testing_support::on_modal_of<Tfind_diag>(sc.w.get(), [&](Tfind_diag* d) {
      d->Edit1->SetText(std::string("G01"));
      d->Edit2->SetText(std::string());
      start = Clock::now();
      d->Button3->click();
    });
    find->trigger();
    // The list stands once its rows have painted.
    wait_for([&] { return pw.paints > 0; });
    const Clock::time_point shown = pw.last;
    if (pw.paints == 0 || !list.isVisible()) return st.SkipWithError("no list");
    rows = static_cast<double>(list.memo1->model()->rowCount());
    // To its end, its rows painted at once.
    pw.ended = false;
    const Clock::time_point scroll = Clock::now();
    list.memo1->scrollToBottom();
    list.memo1->viewport()->repaint();
    const QModelIndex bottom = list.memo1->indexAt(QPoint(4, list.memo1->viewport()->height() - 4));
    if (!pw.ended || bottom.row() != static_cast<int>(rows) - 1) return st.SkipWithError("not at the end");
    first += ms(shown - start);
    last += ms(pw.at_end - scroll);
    list.memo1->viewport()->removeEventFilter(&pw);
  }
  const double n = static_cast<double>(st.iterations());
  st.counters["hits"] = rows;
  st.counters["first rows ms"] = first / n;
  st.counters["last rows ms"] = last / n;
}
BENCHMARK(BM_FindListAll)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::run_benchmarks_with<plat::Application>(argc, argv, g_scene);
}
