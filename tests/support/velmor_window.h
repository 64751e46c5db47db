// For tests that drive the real main window: a started Tvelmor over temporary program,
// desktop and work folders, and input sent through the window system (QTest's QWindow
// overloads) to the 3D view, to widgets of any window and to menus.
#pragma once
// The core records first: Qt's keyword macros (slots) would break their declarations.
#include "mainwin/core/session.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDropEvent>
#include <QImage>
#include <QApplication>
#include <QMimeData>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/widgets/ctrls_ex.h"
#include "mainwin/file_list_1.h"
#include "mainwin/list_panel_1.h"
#include "mainwin/menu_builder_1.h"
#include "mainwin/velmor_1.h"
#include "platform/core/system.h"
#include "platform/qt/qtext.h"
#include "simulation/gl/gl_stat.h"
#include "simulation/gl_view.h"
#include "tests/support/test_support.h"

namespace testing_support {

// The sample program (its place taken once, before a test changes the current folder).
inline std::filesystem::path sample_program() {
  static const std::filesystem::path p =
      std::filesystem::absolute(data_file("")).parent_path().parent_path().parent_path() /
      "samples" / "SAMPLE01.NC";
  return p;
}

// A press, moves and a release of `b` from `from` to `to` on a window.
inline void drag(QWindow* w, Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint from, QPoint to,
                 int steps = 6) {
  QTest::mouseMove(w, from, 5);
  QTest::mousePress(w, b, m, from, 5);
  for (int i = 1; i <= steps; ++i)
    QTest::mouseMove(w, from + (to - from) * i / steps, 5);
  QTest::mouseRelease(w, b, m, to);
}

// A click on a widget of any window, sent to its top-level window.
inline void click_widget(QWidget* target, Qt::MouseButton b = Qt::LeftButton,
                         Qt::KeyboardModifiers m = {}, QPoint at = QPoint(-1, -1)) {
  QWidget* top = target->window();
  if (at.x() < 0) at = target->rect().center();
  QTest::mouseClick(top->windowHandle(), b, m, target->mapTo(top, at));
}

// A key to the focused widget of a window.
inline void key_to(QWidget* window, Qt::Key k, Qt::KeyboardModifiers m = {}) {
  QWidget* top = window->window();
  if (QApplication::activeWindow() != top) {
    top->activateWindow();
    top->windowHandle()->requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(top));
  }
  QTest::keyClick(top->windowHandle(), k, m);
}

// Opens `menu` from its title in `bar` and clicks `item` in it.
inline bool click_menu_item(QMenuBar* bar, QMenu* menu, QAction* item) {
  QWidget* top = bar->window();
  const QRect title = bar->actionGeometry(menu->menuAction());
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, bar->mapTo(top, title.center()));
  if (!QTest::qWaitFor([menu] { return menu->isVisible() && menu->windowHandle(); }, 1000))
    return false;
  QTest::qWait(20);
  QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(item).center());
  return true;
}

// Runs the event loop until what was posted before now has run (a load a drop handed over).
inline void run_posted() {
  bool after = false;
  QMetaObject::invokeMethod(qApp, [&after] { after = true; }, Qt::QueuedConnection);
  EXPECT_TRUE(QTest::qWaitFor([&after] { return after; }, 30000)) << "what was posted did not run";
}

// `files` dropped on `window` as a file manager drops them, and the load the drop hands over
// to the event loop waited for.
inline void drop_files(QWidget* window, const std::vector<std::filesystem::path>& files) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const auto& f : files) urls << QUrl::fromLocalFile(plat::path_to_qstring(f));
  mime.setUrls(urls);
  QDragEnterEvent enter(QPoint(20, 80), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  QDropEvent ev(QPointF(20, 80), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &ev);
  run_posted();
}

class VelmorWindow {
 public:
  // The window started on `program` (none: empty); `before_start` runs after the folders are
  // set (it may write the settings file of the program folder); `store` the capacities of
  // its NC store.
  explicit VelmorWindow(const std::filesystem::path& program = {},
                        const std::function<void(const std::filesystem::path&)>& before_start = {},
                        const NCD_CAPACITY& store = NCD_CAPACITY{})
      : cap(store) {
    sample_program();
    plat::set_data_folder(prog.path());
    plat::set_desktop_folder(desk.path());
    if (before_start) before_start(prog.path());
    std::filesystem::current_path(work.path());
    start(program);
  }
  ~VelmorWindow() {
    stop();
    std::filesystem::current_path(cwd);
  }
  void start(const std::filesystem::path& program) {
    w = new Tvelmor(nullptr, nullptr, &cap);
    if (!program.empty()) w->set_start_file(program);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    w->resize(1100, 760);  // room for the whole tool bar
    QTest::qWait(80);
  }
  void stop() {
    if (!w) return;
    w->session().file.edited = false;  // the end of a test drops its edits unasked
    w->close();
    delete w;
    w = nullptr;
  }
  // Closes the window (its settings are written) and starts a new one on `program`.
  void restart(const std::filesystem::path& program) {
    stop();
    start(program);
  }
  TSession& s() { return w->session(); }
  QAction* action(const char* name) { return find_action(*w, name); }
  QMenu* menu(const char* name) { return w->menuBar()->findChild<QMenu*>(QString::fromLatin1(name)); }
  QWindow* view() { return w->gpnl()->gl_window(); }
  TGL_VIEW& gl_view() { return w->gl_stat().slot[0].view; }
  QPoint view_centre() { return QPoint(view()->width() / 2, view()->height() / 2); }
  // A world point as the view shows it (window pixels, origin top left).
  QPoint project(double x, double y, double z) {
    const float p[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    std::int32_t s[2] = {0, 0};
    project_3Dpos(gl_view(), p, s);
    const qreal dpr = view()->devicePixelRatio();
    return QPoint(static_cast<int>(s[0] / dpr), static_cast<int>(s[1] / dpr));
  }
  // Pixels of the shown picture (front buffer) that differ from its corner's, the background.
  int non_background() {
    const QImage img = w->gl_stat().grab(0).convertToFormat(QImage::Format_RGB32);
    const QRgb bg = img.pixel(1, 1);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) != bg;
    return n;
  }
  // Whether the shown picture has anything but the background within 2 pixels of `at`.
  bool drawn_near(QPoint at) {
    const QImage img = w->gl_stat().grab(0).convertToFormat(QImage::Format_RGB32);
    const QRgb bg = img.pixel(1, 1);
    const qreal dpr = view()->devicePixelRatio();
    const QPoint p(static_cast<int>(at.x() * dpr), static_cast<int>(at.y() * dpr));
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (img.valid(p.x() + dx, p.y() + dy) && img.pixel(p.x() + dx, p.y() + dy) != bg) return true;
    return false;
  }
  // The listing row that shows line `line` (its number at the start of the row, after the
  // current line's star).
  TNcdRow* row_of(int line) {
    TListPanel* p = w->listing().panel();
    const std::string head = std::to_string(line) + " : ";
    for (int i = 0; i < NCD_LIST_ROW_COUNT; ++i) {
      const std::string b = p->row(i)->bytes();
      const std::size_t at = b.find_first_not_of(" *");
      if (at != std::string::npos && b.compare(at, head.size(), head) == 0) return p->row(i);
    }
    ADD_FAILURE() << "no row shows line " << line;
    return nullptr;
  }
  // Types `text` at the end of the row of `line` and leaves it with Down: the edit is in the
  // program.
  void edit_line(int line, const char* text) {
    TNcdRow* r = row_of(line);
    ASSERT_TRUE(r);
    activate(w);
    // The rows reach under the 3D view: the clicks go to the row's text near its start. The
    // first makes the line the current one, the second puts the caret in the row.
    for (int i = 0; i < 2; ++i) {
      click_widget(r, Qt::LeftButton, {}, QPoint(60, r->height() / 2));
      QTest::qWait(30);
    }
    key_to(r, Qt::Key_End);
    for (const char* c = text; *c; ++c) QTest::keyClick(r->window()->windowHandle(), *c);
    key_to(r, Qt::Key_Down);
  }
  // A right click on the row of `line`: the listing's pop-up, open there (nullptr: it did not open).
  QMenu* open_popup(int line) {
    TNcdRow* r = row_of(line);
    if (!r) return nullptr;
    click_widget(r, Qt::RightButton, {}, QPoint(30, r->height() / 2));
    QMenu* m = w->p_menu1();
    if (!QTest::qWaitFor([m] { return m->isVisible() && m->windowHandle() &&
                                      m->windowHandle()->isExposed(); }, 2000))
      return nullptr;
    return m;
  }
  // The pop-up's item `name` on the row of `line`, clicked.
  void popup_item(int line, const char* name) {
    QMenu* m = open_popup(line);
    ASSERT_TRUE(m) << line;
    QAction* a = action(name);
    ASSERT_TRUE(a && a->isEnabled()) << name;
    QTest::mouseClick(m->windowHandle(), Qt::LeftButton, {}, m->actionGeometry(a).center());
    EXPECT_TRUE(QTest::qWaitFor([m] { return !m->isVisible(); }, 2000));
  }
  // Opens `file` as a drop from a file manager on the window.
  void drop(const std::filesystem::path& file) { drop_files(w, {file}); }
  // A key to the main window (its shortcuts).
  void key(Qt::Key k, Qt::KeyboardModifiers m = {}) {
    activate(w);
    QTest::keyClick(w->windowHandle(), k, m);
  }
  // The top view (Ctrl+1), fitted (Ctrl+A).
  void top_view_fitted() {
    key(Qt::Key_1, Qt::ControlModifier);
    key(Qt::Key_A, Qt::ControlModifier);
    QTest::qWait(20);
  }
  // The window takes the keys (window shortcuts need it active).
  static void activate(QWidget* top) {
    top = top->window();
    if (QApplication::activeWindow() == top) return;
    top->activateWindow();
    top->windowHandle()->requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(top));
  }
  // Clicks an item of a main-window menu through the menu bar.
  bool menu_item(const char* menu_name, const char* item) {
    return click_menu_item(w->menuBar(), menu(menu_name), action(item));
  }
  // Ctrl+W, answered in the file chooser with `name`: true when the chooser came and took it.
  // (An answer given while the chooser is still coming up can be lost: it is given again.)
  bool save_with_ctrl_w(const std::string& name) {
    bool chosen = false;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* c = qobject_cast<TFILE_SELECTION*>(QApplication::activeModalWidget());
      if (!c || QApplication::activeWindow() != c) return;
      c->ed_file->SetText(name);
      c->accept();
      chosen = true;
    });
    answer.start();
    key(Qt::Key_W, Qt::ControlModifier);
    return chosen;
  }

  TempDir prog, desk, work;
  std::filesystem::path cwd = std::filesystem::current_path();
  NCD_CAPACITY cap;  // of the NC store of each window started
  Tvelmor* w = nullptr;
};

}  // namespace testing_support
