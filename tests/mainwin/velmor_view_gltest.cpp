// The 3D view and the control panel of the real main window, driven with the mouse and the
// keys through the window system (under xvfb-run): the track bars turn the view and follow
// it, the mouse modes steer it, the zoom read-out follows, the start view and colours.
// The program generator first: Qt's keyword macros (emit) would break its declarations.
#include "tests/support/ncd_program_gen.h"
#include "tests/support/velmor_window.h"
#include "tests/support/picture_diff.h"
#include "tests/support/user_click.h"

#include <QImage>
#include <QToolBar>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "mainwin/control_view_1.h"
#include "mainwin/sim_panels_1.h"
#include "mainwin/view/view_gl.h"
#include "mainwin/view_panel_1.h"
#include "platform/core/msgbox.h"
#include "platform/qt/qtext.h"
#include "tooling/core/disp_status.h"

namespace fs = std::filesystem;
using testing_support::VelmorWindow;

namespace {

std::string text_of(const QLineEdit* e) { return plat::from_qstring(e->text()); }

// The settings file of a program folder with one key's value replaced.
void set_setting(const fs::path& prog, const std::string& key, const std::string& value) {
  const fs::path file = prog / "confignc" / "Velmor.DAT";
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in.good()) << file;
  std::stringstream all;
  all << in.rdbuf();
  in.close();
  std::string t = all.str();
  const std::string head = key + ",int,";
  const std::size_t at = t.find(head);
  ASSERT_NE(at, std::string::npos) << key;
  const std::size_t end = t.find_first_of("\r\n", at);
  t.replace(at + head.size(), end - at - head.size(), value);
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  std::ofstream(file, std::ios::binary) << t;
}

QRgb view_pixel(VelmorWindow& v, QPoint at) {
  const QImage img = v.w->gl_stat().grab(0).convertToFormat(QImage::Format_RGB32);
  return img.isNull() ? 0 : img.pixel(at);
}

}  // namespace

TEST(VelmorView, TheTrackBarsStartAtTheViewsAnglesTurnItAndFollowTheMouseAndTheFit) {
  VelmorWindow v(testing_support::sample_program());
  Tcontroler& panel = v.w->sim_panels().panel();
  ASSERT_TRUE(panel.isVisible());
  // The start view: -50 and 290, shown as -50 and 90 - (290 - 270) = 70.
  EXPECT_EQ(panel.track_Z->value(), -50);
  EXPECT_EQ(text_of(panel.ed_Z_shaft), "-50");
  EXPECT_EQ(panel.track_X->value(), 20);
  EXPECT_EQ(text_of(panel.ed_X_shaft), "70");
  EXPECT_EQ(plat::from_qstring(v.w->windowTitle()).rfind(" ***"), std::string::npos)
      << "the caption of a loaded program is its own";

  // Keys on the focused bar turn the view.
  panel.activateWindow();
  panel.track_Z->setFocus();
  QTest::qWait(20);
  testing_support::key_to(&panel, Qt::Key_Right);
  testing_support::key_to(&panel, Qt::Key_Right);
  EXPECT_EQ(panel.track_Z->value(), -48);
  EXPECT_FLOAT_EQ(v.gl_view().rot_z, -48.0f);
  panel.track_X->setFocus();
  QTest::qWait(20);
  testing_support::key_to(&panel, Qt::Key_Right);
  EXPECT_FLOAT_EQ(v.gl_view().rot_x, 291.0f);
  EXPECT_EQ(text_of(panel.ed_X_shaft), "69");

  // A left drag in rotate mode (the saved mode 19) turns the view; the bars follow it.
  ASSERT_EQ(v.s().form.zoom_pan_rotate, 19);
  const QPoint c = v.view_centre();
  testing_support::drag(v.view(), Qt::LeftButton, {}, c, c + QPoint(30, 10));
  const TGL_VIEW& g = v.gl_view();
  EXPECT_NE(g.rot_z, -48.0f);
  EXPECT_EQ(panel.track_Z->value(), static_cast<int>(std::lround(g.rot_z)));
  EXPECT_EQ(panel.track_X->value(), static_cast<int>(std::lround(g.rot_x - 270)));
  EXPECT_EQ(text_of(panel.ed_X_shaft), std::to_string(90 - panel.track_X->value()));

  // The zoom button, then the fit (Ctrl+A): the zoom read-out follows both; the fit keeps
  // the angles, and the bars with them.
  testing_support::click_widget(panel.Btn09_ZmUP);
  EXPECT_EQ(text_of(panel.ed_zoom), "1.500");
  const float turned = g.rot_z;
  v.key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(text_of(panel.ed_zoom), "1.000");
  EXPECT_FLOAT_EQ(g.rot_z, turned);
  EXPECT_EQ(panel.track_Z->value(), static_cast<int>(std::lround(g.rot_z)));
}

TEST(VelmorView, TheMouseModesReachTheViewAndTheZoomReadOutFollows) {
  VelmorWindow v(testing_support::sample_program());
  Tcontroler& panel = v.w->sim_panels().panel();
  TGL_VIEW& g = v.gl_view();
  const QPoint c = v.view_centre();

  // Ctrl+S: zoom window. A left drag draws the rectangle and zooms into it; no rotation.
  v.key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(v.s().form.zoom_pan_rotate & 0xF, 1);
  const float rz = g.rot_z, rx = g.rot_x, zoom = g.zoom;
  testing_support::drag(v.view(), Qt::LeftButton, {}, c - QPoint(60, 40), c + QPoint(60, 40));
  EXPECT_FLOAT_EQ(g.rot_z, rz);
  EXPECT_FLOAT_EQ(g.rot_x, rx);
  EXPECT_GT(g.zoom, zoom * 1.5f);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%5.3f", g.zoom);
  EXPECT_EQ(text_of(panel.ed_zoom), buf);

  // Ctrl+M: pan. A left drag moves the view and turns nothing.
  v.key(Qt::Key_M, Qt::ControlModifier);
  EXPECT_EQ(v.s().form.zoom_pan_rotate & 0xF, 2);
  const float sx = g.first_shift[0], sy = g.first_shift[1], z2 = g.zoom;
  testing_support::drag(v.view(), Qt::LeftButton, {}, c, c + QPoint(40, 25));
  EXPECT_GT(g.first_shift[0], sx);
  EXPECT_LT(g.first_shift[1], sy);
  EXPECT_FLOAT_EQ(g.rot_z, rz);
  EXPECT_FLOAT_EQ(g.zoom, z2);

  // The panel's zoom button: the read-out follows.
  testing_support::click_widget(panel.Btn09_ZmUP);
  std::snprintf(buf, sizeof buf, "%5.3f", g.zoom);
  EXPECT_FLOAT_EQ(g.zoom, z2 * 1.5f);
  EXPECT_EQ(text_of(panel.ed_zoom), buf);

  // Ctrl+R: rotate again.
  v.key(Qt::Key_R, Qt::ControlModifier);
  testing_support::drag(v.view(), Qt::LeftButton, {}, c, c + QPoint(20, 0));
  EXPECT_NE(g.rot_z, rz);
}

TEST(VelmorView, LocationModePicksThePathLineUnderTheRightButton) {
  VelmorWindow v(testing_support::sample_program());
  TSession& s = v.s();
  // The top view, fitted: the pocket's side "X60." (line 14) runs from (0, 40) to (60, 40).
  v.top_view_fitted();
  const QPoint on_line = v.project(30, 40, -2);
  Goto_NCD_line(s.nc(), 2);
  // Outside location mode a plain right click picks nothing.
  ASSERT_EQ(s.form.zoom_pan_rotate, 19);
  QTest::mouseClick(v.view(), Qt::RightButton, {}, on_line);
  EXPECT_EQ(s.nc().pos.cur_line, 2);
  // The tool button of location mode, clicked on the tool bar.
  QToolBar* bar = v.w->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
  ASSERT_TRUE(bar);
  testing_support::click_widget(bar->widgetForAction(v.action("spbtn_location")));
  EXPECT_EQ((s.form.zoom_pan_rotate >> 4) & 0xF, 2);
  QTest::mouseClick(v.view(), Qt::RightButton, {}, on_line);
  EXPECT_EQ(s.nc().pos.cur_line, 13);
}

TEST(VelmorView, OpenAndNewPutTheViewBack) {
  VelmorWindow v(testing_support::sample_program());
  Tcontroler& panel = v.w->sim_panels().panel();
  TGL_VIEW& g = v.gl_view();
  const QPoint c = v.view_centre();
  testing_support::drag(v.view(), Qt::LeftButton, {}, c, c + QPoint(40, -30));
  ASSERT_NE(g.rot_z, -50.0f);
  // Opening a program: dropped on the window.
  v.drop(testing_support::sample_program());
  EXPECT_EQ(v.s().nc().file_name, "SAMPLE01.NC");
  EXPECT_FLOAT_EQ(g.rot_z, -50.0f);
  EXPECT_FLOAT_EQ(g.rot_x, 290.0f);
  EXPECT_EQ(panel.track_Z->value(), -50);
  EXPECT_EQ(panel.track_X->value(), 20);

  testing_support::drag(v.view(), Qt::LeftButton, {}, c, c + QPoint(-35, 20));
  ASSERT_NE(g.rot_z, -50.0f);
  v.key(Qt::Key_N, Qt::ControlModifier);  // File > New
  EXPECT_EQ(v.s().nc().file_name, "new_data.ncd");
  EXPECT_FLOAT_EQ(g.rot_z, -50.0f);
  EXPECT_FLOAT_EQ(g.rot_x, 290.0f);
  EXPECT_EQ(panel.track_Z->value(), -50);
  EXPECT_EQ(panel.track_X->value(), 20);
}

TEST(VelmorView, TheSavedBackgroundAndMouseModeApplyAtStartAndTheCaptionHasItsMarks) {
  VelmorWindow v;
  EXPECT_EQ(plat::from_qstring(v.w->windowTitle()), "Velmor_PRO Version 2.14  ***");
  v.stop();
  set_setting(v.prog.path(), "DISP_BACK_COLOR", "43");
  set_setting(v.prog.path(), "zoom_pan_rotate", "18");
  v.start(testing_support::sample_program());
  std::uint8_t rgba[4];
  color_code_to_RGBA(43, 255, rgba);
  const TGL_VIEW& g = v.gl_view();
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(g.background[k], rgba[k] / 255.0f) << k;
  const QRgb corner = view_pixel(v, QPoint(2, 2));
  EXPECT_NEAR(qRed(corner), rgba[0], 2);
  EXPECT_NEAR(qGreen(corner), rgba[1], 2);
  EXPECT_NEAR(qBlue(corner), rgba[2], 2);
  // The saved pan mode: a left drag pans and does not turn.
  EXPECT_TRUE(v.action("spbtn_pan")->isChecked());
  const float sx = g.first_shift[0], rz = g.rot_z;
  const QPoint c = v.view_centre();
  testing_support::drag(v.view(), Qt::LeftButton, {}, c, c + QPoint(30, 0));
  EXPECT_GT(g.first_shift[0], sx);
  EXPECT_FLOAT_EQ(g.rot_z, rz);
}

// The menu-hiding mode turns a left drag into a rotation, whatever mode was chosen before.
TEST(VelmorView, TheMenuHidingModeRotatesWithTheLeftButton) {
  VelmorWindow v(testing_support::sample_program());
  TGL_VIEW& g = v.gl_view();
  const QPoint c = v.view_centre();
  v.key(Qt::Key_M, Qt::ControlModifier);  // pan
  ASSERT_EQ(v.s().form.zoom_pan_rotate & 0xF, 2);
  ASSERT_TRUE(v.menu_item("View1", "menu_invis_menu_mode"));
  EXPECT_EQ(v.s().form.zoom_pan_rotate, 19);
  const float rz = g.rot_z, sx = g.first_shift[0], sy = g.first_shift[1];
  testing_support::drag(v.view(), Qt::LeftButton, {}, c, c + QPoint(40, 25));
  EXPECT_NE(g.rot_z, rz);
  EXPECT_FLOAT_EQ(g.first_shift[0], sx);
  EXPECT_FLOAT_EQ(g.first_shift[1], sy);
}

namespace {

// The share of the points along a rectangle's four sides (corners left out) where the shown
// picture is the one before, XORed with the rubber band's green (0, 128, 0).
double xor_outline_share(const QImage& before, const QImage& after, QRect r) {
  int hits = 0, n = 0;
  const auto probe = [&](int x, int y) {
    ++n;
    hits += (after.pixel(x, y) & 0xFFFFFF) == ((before.pixel(x, y) ^ 0x008000) & 0xFFFFFF);
  };
  for (int x = r.left() + 3; x <= r.right() - 3; x += 4) probe(x, r.top()), probe(x, r.bottom());
  for (int y = r.top() + 3; y <= r.bottom() - 3; y += 4) probe(r.left(), y), probe(r.right(), y);
  return n ? static_cast<double>(hits) / n : 0;
}

// What the window system shows of the view.
QImage shown_picture(VelmorWindow& v) {
  QWindow* w = v.view();
  return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// Zoom-window mode shows its rectangle on the picture as the mouse moves, after a first click
// or during a drag, also while the turning tool is drawn anew over the kept picture, and the
// zoom applied at its end leaves no trace of it.
TEST(VelmorView, TheZoomRectangleShowsAsTheMouseMovesWhileTheToolTurns) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "a drag" : "a click, then a move");
    VelmorWindow v(testing_support::sample_program());
    TSession& s = v.s();
    const TVLM_view& view = v.w->findChild<Tview_panel*>()->view();
    // A step of the panel onto G43Z50.H01: the spindle turns since line 8.
    Goto_NCD_line(s.nc(), 8);
    QTest::qWait(CONTROLER_DEBOUNCE_MS + 20);
    testing_support::click_widget(v.w->sim_panels().panel().Btn05_step);
    ASSERT_EQ(s.nc().pos.cur_line, 9);
    ASSERT_EQ(s.nc().exec.spindle, 3);
    v.key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(s.form.zoom_pan_rotate & 0xF, 1);
    // Away from the tool, so that its turning changes no pixel the outline lies on.
    const QPoint a(12, 12), b(v.view()->width() / 4, v.view()->height() / 4);
    const qreal dpr = v.view()->devicePixelRatio();
    const QRect shown(QPoint(a.x() * dpr, a.y() * dpr), QPoint(b.x() * dpr, b.y() * dpr));
    const float zoom = v.gl_view().zoom;
    const QImage before = shown_picture(v);
    QTest::mouseMove(v.view(), a, 5);
    if (held)
      QTest::mousePress(v.view(), Qt::LeftButton, {}, a, 5);
    else
      QTest::mouseClick(v.view(), Qt::LeftButton, {}, a, 5);
    QTest::mouseMove(v.view(), (a + b) / 2, 5);
    QTest::mouseMove(v.view(), b, 5);
    const std::uint64_t turns = view.tool_turns();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.tool_turns() >= turns + 2; }));
    EXPECT_GT(xor_outline_share(before, shown_picture(v), shown), 0.9);
    if (held)
      QTest::mouseRelease(v.view(), Qt::LeftButton, {}, b, 5);
    else
      QTest::mouseClick(v.view(), Qt::LeftButton, {}, b, 5);
    EXPECT_GT(v.gl_view().zoom, zoom * 1.5f);
    // Gone for good: the next turns show the kept picture there.
    const std::uint64_t zoomed = view.tool_turns();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.tool_turns() >= zoomed + 2; }));
    const QImage kept =
        v.w->gl_stat().surface(0)->grab(GL_BACK).convertToFormat(QImage::Format_RGB32);
    EXPECT_LT(xor_outline_share(kept, shown_picture(v), shown), 0.1)
        << "the rectangle is left behind";
  }
}

// The first drawing of a long program grows over turns of the event loop, its slices adding
// to the kept path (and its layer, where the path goes through one) without a frame each. Keys
// are answered while it grows, Escape stops it where it stands, and the whole picture is the
// one a drawing in one piece leaves, each block run once.
TEST(VelmorView, AGrowingFirstDrawingAnswersKeysStopsOnEscapeAndEndsAsOneDrawingInOnePiece) {
  VelmorWindow v(testing_support::sample_program());
  TVLM_view& view = v.w->findChild<Tview_panel*>()->view();
  // Tool sections of feed moves, rapids, arcs, cycles and contours under compensation: lines
  // of many colours, widths and kinds.
  testing_support::NcGenOptions o;
  o.lines = 60000;
  const fs::path file = v.work.path() / "GROW.NC";
  std::ofstream(file, std::ios::binary) << testing_support::NcProgramGen(o).make();
  const auto picture = [&] { return v.w->gl_stat().grab(0).convertToFormat(QImage::Format_RGB32); };
  const auto shown = [&] {
    QTest::qWait(30);
    return picture();
  };
  const auto settled = [&] { return QTest::qWaitFor([&] { return !view.path_growing(); }, 30000); };
  // Pictures shown on the screen so far.
  const auto frames = [&] { return v.w->gl_stat().slot[0].surface->gl_surface()->front_serial(); };

  for (const bool layer : {true, false}) {
    SCOPED_TRACE(layer ? "through the layer" : "line by line");
    view.set_path_layer(layer);
    // The yardstick: the path in one piece.
    view.set_path_slicing(false);
    std::uint64_t n = view.stepped_blocks();
    v.drop(file);
    ASSERT_EQ(v.s().nc().file_name, "GROW.NC");
    ASSERT_FALSE(view.path_growing());
    const std::uint64_t whole_run = view.stepped_blocks() - n;
    const QImage one_piece = shown();
    ASSERT_GT(v.non_background(), 1000);

    // In slices of a thousand blocks (each ends at its first look at the input).
    view.set_path_slicing(true);
    view.set_path_slice_ms(0);
    n = view.stepped_blocks();
    const std::uint64_t slices = view.path_slices();
    v.drop(file);
    const std::uint64_t shown_at_load = frames();
    ASSERT_TRUE(view.path_growing());
    // A key is answered while the picture grows (Ctrl+S and Ctrl+R: zoom window, rotate),
    // and the drawing goes on.
    const int mode = v.s().form.zoom_pan_rotate;
    v.key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(v.s().form.zoom_pan_rotate, mode);
    v.key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(view.path_growing());
    ASSERT_TRUE(settled());
    EXPECT_EQ(view.stepped_blocks() - n, whole_run) << "a block run twice or left out";
    const std::uint64_t sliced = view.path_slices() - slices;
    EXPECT_GT(sliced, 20u);
    EXPECT_LT(frames() - shown_at_load, sliced / 2) << "a frame for every slice";
    EXPECT_EQ(testing_support::differing_pixels(shown(), one_piece), 0);

    // Escape while it grows: the drawing stops, what the screen shows stays; the next full
    // drawing runs the path anew, to its end.
    n = view.stepped_blocks();
    v.drop(file);
    ASSERT_TRUE(view.path_growing());
    const QImage before = picture();
    v.key(Qt::Key_Escape);
    ASSERT_TRUE(settled());
    EXPECT_LT(view.stepped_blocks() - n, whole_run);
    EXPECT_EQ(testing_support::differing_pixels(shown(), before), 0);
    n = view.stepped_blocks();
    view.draw_data(VLM_DRAW_FULL);
    ASSERT_TRUE(settled());
    EXPECT_EQ(view.stepped_blocks() - n, whole_run);
    EXPECT_EQ(testing_support::differing_pixels(shown(), one_piece), 0);
    view.set_path_slice_ms(30);
  }
}

// PLAY's frames come faster than the timer turns the tool and keep no picture for the
// turning; once Escape stops the play, the timer's turns go over a kept picture again. So
// for a program opened at the start and for one dropped on the shown window.
TEST(VelmorView, AfterPlayStopsTheToolTurnsOverAKeptPictureAgain) {
  testing_support::TempDir dir;
  std::string text = "%\r\nO0300\r\n(VLM ORIGN X0Y0Z100.)\r\nT1M06\r\nG90G54G00X0.Y0.S3000M03\r\n"
                     "G43Z5.H01\r\nG01Z-1.F600\r\n";
  for (int i = 0; i < 200000; ++i) {
    char b[40];
    std::snprintf(b, sizeof b, "X%d.Y%.3f\r\n", (i % 2) ? 0 : 10, i * 0.0001);
    text += b;
  }
  text += "M05\r\nM30\r\n%\r\n";
  testing_support::write_file(dir.path() / "PLAY.NC", text);
  // The sample's tools: tool 1 has a shape to turn.
  fs::path tools = testing_support::sample_program();
  fs::copy_file(tools.replace_extension(".nst"), dir.path() / "PLAY.nst");
  for (const bool dropped : {false, true}) {
    SCOPED_TRACE(dropped ? "dropped" : "opened at the start");
    VelmorWindow v(dropped ? fs::path() : dir.path() / "PLAY.NC");
    if (dropped) v.drop(dir.path() / "PLAY.NC");
    TSession& s = v.s();
    const TVLM_view& view = v.w->findChild<Tview_panel*>()->view();
    Tcontroler& panel = v.w->sim_panels().panel();
    const QPoint at = panel.Btn01_play->mapTo(&panel, panel.Btn01_play->rect().center());
    panel.core().set_last_event(0);
    // Escape once the play has gone a thousand blocks (a machine under load may start it late).
    const int from = s.nc().pos.block_count;
    bool pressed = false;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
      if (pressed || !plat::busy() || s.nc().pos.block_count < from + 1000) return;
      pressed = true;
      QTest::keyClick(v.w->windowHandle(), Qt::Key_Escape);
    });
    look.start();
    testing_support::click_releasing_during_work(panel.windowHandle(), Qt::LeftButton, at);
    look.stop();
    ASSERT_GT(s.nc().pos.block_count, 100) << "the play ran";
    ASSERT_LT(s.nc().pos.block_count, s.nc().pos.total_blocks) << "Escape stopped it";
    ASSERT_EQ(s.nc().exec.spindle, 3);
    v.w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(v.w));
    const std::uint64_t turns = view.tool_turns();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.tool_turns() >= turns + 2; }));
  }
}
