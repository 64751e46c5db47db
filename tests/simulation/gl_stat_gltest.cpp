// The context table on Mesa under Xvfb: off-screen slots, matrices, buffers and the canvas.
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <QImage>
#include <memory>

#include "simulation/gl/gl_stat.h"

namespace {

// The 120 x 90 view area that every test uses; the pixel positions checked below lie inside it.
constexpr int kW = 120, kH = 90;

// Slot 1 off-screen, view area kW x kH, default view.
struct Offscreen {
  Tgl_func gl;
  // Sets slot 1's view area and default view, then opens it with no window. ok records whether
  // open succeeded, so each test asserts it before drawing; swap_mode false gives a
  // single-buffered slot.
  explicit Offscreen(bool swap_mode = true, int w = kW, int h = kH) {
    gl.set_GL_view_area(1, w, h, 0, 0, 0, 0);
    gl.set_GL_default_view(1);
    ok = gl.open(nullptr, 1, swap_mode, false);
  }
  bool ok = false;
};

// Drops the alpha byte so pixels compare as 0xRRGGBB; an opaque red 0xFFFF0000 becomes 0xFF0000.
QRgb px(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// The real surface, its presents counted.
class CountedSurface : public GlSlotSurface {
 public:
  // Forwards every call to the wrapped surface. presents_ refers to the test's counter, so that
  // counter must outlive the surface.
  CountedSurface(std::unique_ptr<GlSlotSurface> in, int& presents)
      : in_(std::move(in)), presents_(presents) {}
  bool open(plat::GlWindow* w, int width, int height, std::string* err) override {
    return in_->open(w, width, height, err);
  }
  void close() override { in_->close(); }
  bool make_current() override { return in_->make_current(); }
  void done_current() override { in_->done_current(); }
  bool resize(int w, int h) override { return in_->resize(w, h); }
  int width() const override { return in_->width(); }
  int height() const override { return in_->height(); }
  bool draw_buffer(GLenum m) override { return in_->draw_buffer(m); }
  bool read_buffer(GLenum m) override { return in_->read_buffer(m); }
  GLenum current_draw_buffer() const override { return in_->current_draw_buffer(); }
  void swap() override { in_->swap(); }
  // Only presents are counted, before forwarding; swaps pass through uncounted.
  void present() override {
    ++presents_;
    in_->present();
  }
  QImage grab(GLenum which) override { return in_->grab(which); }
  void finish() override { in_->finish(); }
  GLenum get_error() override { return in_->get_error(); }
  plat::GlSurface* gl_surface() override { return in_->gl_surface(); }

 private:
  std::unique_ptr<GlSlotSurface> in_;
  int& presents_;
};

// The matrices the frame set-up loads equal those the GL and GLU calls build.
TEST(GlStat, CpuMatricesEqualGlCalls) {
  // persp picks a frustum over an ortho box, rx and rz are rotations in degrees about X and Z, fs
  // is the first shift applied in the projection, cs is the centre shift applied in the
  // model-view, w..b is the view area with its margins, and select adds the pick matrix.
  struct Case {
    bool persp;
    float rx, rz, zoom;
    float fs[3], cs[3];
    int w, h, l, t, r, b;
    bool select;
  };
  // The cases cover both projections, a 5 x 5 area, one area with margins (10, 5, 20, 15) and one
  // select-mode set-up.
  const Case cases[] = {
      {false, 290, -50, 1, {0, 0, -25}, {0, 0, 0}, 120, 90, 0, 0, 0, 0, false},
      {true, 290, -50, 1, {0, 0, -25}, {0, 0, 0}, 120, 90, 0, 0, 0, 0, false},
      {false, 300, 33, 4.5f, {3, -2, -20}, {-10, 5, -1}, 80, 200, 0, 0, 0, 0, false},
      {true, 10, 200, 0.3f, {1, 1, -30}, {4, 4, 4}, 300, 60, 10, 5, 20, 15, false},
      {false, 290, -50, 1, {0, 0, -25}, {0, 0, 0}, 5, 5, 0, 0, 0, 0, false},
      {true, 280, 45, 2, {0, 0, -25}, {1, 2, 3}, 120, 90, 0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh slot, so no view state carries over from the case before.
    Offscreen o;
    ASSERT_TRUE(o.ok);
    TGL_VIEW& v = o.gl.slot[1].view;
    o.gl.set_GL_view_area(1, c.w, c.h, c.l, c.t, c.r, c.b);
    v.perspective = c.persp;
    v.rot_x = c.rx;
    v.rot_z = c.rz;
    v.zoom = c.zoom;
    for (int i = 0; i < 3; ++i) {
      v.first_shift[i] = c.fs[i];
      v.centre_shift[i] = c.cs[i];
    }
    v.pick_x = 30;
    v.pick_y = 20;
    // setup leaves its matrices current in GL, and they are read back below for comparison.
    ASSERT_TRUE(o.gl.setup(nullptr, 1, true, c.select ? GL_VIEW_SELECT : GL_VIEW_RENDER));
    double cpu_p[16], cpu_m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, cpu_p);
    glGetDoublev(GL_MODELVIEW_MATRIX, cpu_m);
    // The same by the GL calls themselves.
    double x, y;
    gl_view_half_extents(v, x, y);
    GLint vp[4] = {v.viewport[0], v.viewport[1], v.viewport[2], v.viewport[3]};
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The 8 x 8 pick region at (30, 20) matches pick_x and pick_y set above. It is loaded first so
    // that it multiplies in front of the frustum or the ortho box.
    if (c.select) gluPickMatrix(30, 20, 8, 8, vp);
    if (c.persp)
      glFrustum(-x, x, -y, y, v.near_z, v.far_z);
    else
      glOrtho(-x, x, -y, y, v.near_z, v.far_z);
    // The order must match setup: projection = [pick] x frustum or ortho x translate(fs) x
    // scale(base_scale x zoom), then model-view = rotate X x rotate Z x translate(cs).
    glTranslatef(c.fs[0], c.fs[1], c.fs[2]);
    const float s = v.base_scale * v.zoom;
    glScalef(s, s, s);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(c.rx, 1, 0, 0);
    glRotatef(c.rz, 0, 0, 1);
    glTranslatef(c.cs[0], c.cs[1], c.cs[2]);
    double gl_p[16], gl_m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, gl_p);
    glGetDoublev(GL_MODELVIEW_MATRIX, gl_m);
    for (int i = 0; i < 16; ++i) {
      // The tolerance is 1e-5 near zero and grows with the entry; an entry of 200 allows about
      // 2e-3.
      EXPECT_NEAR(cpu_p[i], gl_p[i], 1e-5 * (1 + std::fabs(gl_p[i]))) << i << " " << c.rx;
      EXPECT_NEAR(cpu_m[i], gl_m[i], 1e-5 * (1 + std::fabs(gl_m[i]))) << i << " " << c.rx;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    if (c.select) continue;  // the pixel size is the view's, without the pick matrix
    // The pixel size is what gluUnProject gives with GL's own matrices.
    double ident[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double ax, ay, az, bx, by, bz;
    // The panel centre and the pixel to its right are unprojected at depth 0.5 with an identity
    // model-view. The X distance between the two results is the width that one screen pixel covers
    // before projection.
    gluUnProject(v.panel_w / 2, v.panel_h / 2, 0.5, ident, gl_p, vp, &ax, &ay, &az);
    gluUnProject(v.panel_w / 2 + 1, v.panel_h / 2, 0.5, ident, gl_p, vp, &bx, &by, &bz);
    EXPECT_NEAR(v.pixel_size, std::fabs(bx - ax), 1e-4 * v.pixel_size);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

// Drawing into the front buffer alone shows once the frame is flushed; a cleared back
// buffer shows only after the swap.
TEST(GlStat, FrontDrawingShowsAfterFlushAndBackAfterDraw) {
  Offscreen o;
  ASSERT_TRUE(o.ok);
  // Red background: after the swap the whole picture is red at (5, 5).
  o.gl.slot[1].view.background[0] = 1.0f;  // red
  ASSERT_TRUE(o.gl.setup(nullptr, 1, true, GL_VIEW_RENDER));
  o.gl.flush2(nullptr, 1, "t");
  EXPECT_EQ(px(o.gl.grab(1), 5, 5), 0u);  // not yet swapped
  // draw swaps the cleared back buffer to the front, so red shows only now.
  EXPECT_TRUE(o.gl.draw(nullptr, 1, "t"));
  EXPECT_EQ(px(o.gl.grab(1), 5, 5), 0xFF0000u);
  // Green drawn into the front only.
  ASSERT_TRUE(o.gl.setup(nullptr, 1, false, GL_VIEW_RENDER));
  o.gl.draw_to_front_buffer(1);
  // Identity matrices make the rectangle's corners device coordinates, so (-1, -1)-(0, 1) is the
  // left half: x = 5 turns green and x = kW - 5 stays red.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // With the depth test off, depth values left by the clear cannot hide the rectangle.
  glDisable(GL_DEPTH_TEST);
  glColor3ub(0, 255, 0);
  glRectf(-1, -1, 0, 1);
  o.gl.flush2(nullptr, 1, "t");
  const QImage img = o.gl.grab(1);
  EXPECT_EQ(px(img, 5, 5), 0x00FF00u);
  EXPECT_EQ(px(img, kW - 5, 5), 0xFF0000u);
  // The back buffer kept the red picture.
  EXPECT_EQ(px(o.gl.surface(1)->grab(GL_BACK), 5, 5), 0xFF0000u);
}

TEST(GlStat, SingleBufferSlotDrawsEveryChoiceIntoItsPicture) {
  Offscreen o(false);
  ASSERT_TRUE(o.ok);
  EXPECT_FALSE(o.gl.slot[1].double_buffered);
  o.gl.slot[1].view.background[2] = 1.0f;
  ASSERT_TRUE(o.gl.setup(nullptr, 1, true, GL_VIEW_RENDER));
  // The back buffer is chosen on a slot that has none, yet draw still puts the blue into the
  // picture that grab reads.
  o.gl.draw_to_back_buffer(1);
  EXPECT_TRUE(o.gl.draw(nullptr, 1, "t"));
  EXPECT_EQ(px(o.gl.grab(1), 5, 5), 0x0000FFu);
  EXPECT_FALSE(o.gl.slot[1].back_drawing);  // draw leaves the slot single-buffered
}

TEST(GlStat, MarkerCoversItsSquare) {
  Offscreen o;
  ASSERT_TRUE(o.ok);
  ASSERT_TRUE(o.gl.setup(nullptr, 1, true, GL_VIEW_RENDER));
  o.gl.draw(nullptr, 1, "t");
  const std::int32_t pt[2] = {40, 30};
  // A marker of size 3 at (40, 30) is expected as a 7 x 7 square, 3 pixels each side of the
  // centre: 49 pixels from (37, 27) to (43, 33).
  o.gl.draw_point_marker(1, true, pt, 3);
  QImage img = o.gl.grab(1);
  // The starting bounds lie outside the 120 x 90 area, so the first lit pixel replaces all four.
  int lit = 0, x0 = 1000, y0 = 1000, x1 = -1, y1 = -1;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (px(img, x, y) != 0) {
        ++lit;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  EXPECT_EQ(lit, 49);
  EXPECT_EQ(x0, 37);
  EXPECT_EQ(y0, 27);
  EXPECT_EQ(x1, 43);
  EXPECT_EQ(y1, 33);
  EXPECT_EQ(px(img, 40, 30), 0xFFFF00u);  // yellow
}

// Canvas drawings and flushes of front-buffer drawing between hold and release go onto the
// picture at once and are presented together at the (outermost) release; without a hold
// each is presented.
TEST(GlStat, HeldPresentsAreMadeOnceAtTheRelease) {
  int presents = 0;
  Tgl_func gl;
  // The factory is set before open, so the surface of the opened slot is the counting wrapper
  // around the real one.
  gl.surface_factory = [&presents] {
    return std::make_unique<CountedSurface>(make_gl_slot_surface(), presents);
  };
  gl.set_GL_view_area(1, kW, kH, 0, 0, 0, 0);
  gl.set_GL_default_view(1);
  ASSERT_TRUE(gl.open(nullptr, 1, true, false));
  ASSERT_TRUE(gl.setup(nullptr, 1, true, GL_VIEW_RENDER));
  gl.draw(nullptr, 1, "t");
  // The baseline is taken after the first draw, so only the presents made below are counted.
  const int start = presents;
  const std::int32_t a[2] = {20, 20}, b[2] = {60, 40};
  const std::int32_t box[4] = {70, 50, 100, 70};
  // Holds nest: the second hold is ended by the first release, and nothing is presented until the
  // outermost release.
  gl.hold_presents(1);
  ASSERT_TRUE(gl.setup(nullptr, 1, false, GL_VIEW_RENDER));
  gl.draw_to_front_buffer(1);
  gl.flush2(nullptr, 1, "t");
  gl.draw_to_back_buffer(1);
  gl.draw_point_marker(1, true, a, 3);
  gl.hold_presents(1);
  gl.draw_canvas_box(1, 0x000000, 0x00FFFF, box, 4);
  gl.release_presents(1);
  gl.draw_point_marker(1, true, b, 3);
  // The flush, both markers and the box have all drawn, but none of them has presented yet.
  EXPECT_EQ(presents, start);
  const QImage img = gl.grab(1);
  EXPECT_EQ(px(img, 20, 20), 0xFFFF00u);
  EXPECT_EQ(px(img, 60, 40), 0xFFFF00u);
  // (85, 50) lies on the top edge of the box from (70, 50) to (100, 70).
  EXPECT_EQ(px(img, 85, 50), 0xFFFF00u);  // the box's frame (window colour 0x00FFFF)
  gl.release_presents(1);
  EXPECT_EQ(presents, start + 1);
  gl.release_presents(1);  // one release too many presents nothing
  EXPECT_EQ(presents, start + 1);
  // With no hold active, each drawing presents immediately: one for the marker, one for the
  // front-buffer flush.
  gl.draw_point_marker(1, false, a, 3);
  EXPECT_EQ(presents, start + 2);
  gl.draw_to_front_buffer(1);
  gl.flush2(nullptr, 1, "t");
  EXPECT_EQ(presents, start + 3);
  gl.close(1);
}

// A named quad is hit through the pick matrix of a select-mode set-up.
TEST(GlStat, SelectionThroughSetupNamesTheQuad) {
  Offscreen o;
  ASSERT_TRUE(o.ok);
  TGL_VIEW& v = o.gl.slot[1].view;
  v.rot_x = 0;
  v.rot_z = 0;
  GLuint buf[64];
  // The select buffer must be given before entering GL_SELECT; it holds 64 GLuints.
  glSelectBuffer(64, buf);
  glRenderMode(GL_SELECT);
  // World (0, 0) lies at the view centre; (50, 0) far right of it.
  v.pick_x = kW / 2.0;
  v.pick_y = kH / 2.0;
  // The select-mode set-up multiplies in the pick matrix, so only primitives near the pick point
  // record hits.
  ASSERT_TRUE(o.gl.setup(nullptr, 1, false, GL_VIEW_SELECT));
  glInitNames();
  // A name is pushed so that each glLoadName has a stack entry to replace.
  glPushName(0);
  for (int n = 1; n <= 2; ++n) {
    glLoadName(n);
    // Quad 1 sits under the pick point at the origin; quad 2, at x = 50, lies outside the pick
    // region.
    const float cx = n == 1 ? 0.0f : 50.0f;
    glBegin(GL_QUADS);
    glVertex3f(cx - 2, -2, 0);
    glVertex3f(cx + 2, -2, 0);
    glVertex3f(cx + 2, 2, 0);
    glVertex3f(cx - 2, 2, 0);
    glEnd();
  }
  // Leaving select mode returns the hit count. Each hit record is laid out as name count, minimum
  // depth, maximum depth, then the names, so buf[0] is the count and buf[3] is the name.
  const GLint hits = glRenderMode(GL_RENDER);
  ASSERT_EQ(hits, 1);
  EXPECT_EQ(buf[0], 1u);
  EXPECT_EQ(buf[3], 1u);
}

TEST(GlStat, StrokesDraw) {
  Offscreen o;
  ASSERT_TRUE(o.ok);
  TGL_VIEW& v = o.gl.slot[1].view;
  // Zero rotations make the model-view rotation the identity.
  v.rot_x = 0;
  v.rot_z = 0;
  ASSERT_TRUE(o.gl.setup(nullptr, 1, true, GL_VIEW_RENDER));
  glColor3ub(255, 255, 255);
  TStroke_figure f;
  // A horizontal stroke from x = -40 to x = -20 at y = 10.
  const VEC3 line[2] = {{-40, 10, 0}, {-20, 10, 0}};
  f.add_run(line, 2);
  // The stroke is drawn while setup's matrices are current, before draw presents the frame.
  draw_strokes_GL(f, VEC3{0, 0, 0});
  o.gl.draw(nullptr, 1, "t");
  const QImage img = o.gl.grab(1);
  // Lit on the stroke, dark away from it.
  std::int32_t off[2], st[2];
  // away lies 40 units from the origin (28.28 x sqrt 2 = 40), about 38 units below the stroke's
  // line; mid is the stroke's midpoint.
  const float away[3] = {-28.28f, -28.28f, 0}, mid[3] = {-30, 10, 0};
  ASSERT_TRUE(o.gl.project_3Dpos(1, away, off));
  ASSERT_TRUE(o.gl.project_3Dpos(1, mid, st));
  // A 3 x 3 neighbourhood absorbs rounding between the projected point and the rasterised
  // one-pixel line.
  auto near_lit = [&](const std::int32_t p[2]) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (px(img, p[0] + dx, p[1] + dy) != 0) return true;
    return false;
  };
  EXPECT_FALSE(near_lit(off));
  EXPECT_TRUE(near_lit(st));
}

}  // namespace
