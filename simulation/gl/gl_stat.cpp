/*
 * Runs the six-slot OpenGL table. open picks one of three buffer modes: double-buffered window,
 * single-buffered window, or bitmap. open2 creates the slot's surface once, through
 * surface_factory, and makes its context current. setup loads the view's CPU-built matrices, depth
 * state and lights. draw or flush2 then finishes the GL work, drains errors, and either swaps or
 * presents. close releases kept work while the context is current, closes the surface and appends
 * the slot log to the global log. The canvas functions draw window-pixel overlays into the front
 * buffer between canvas_begin and canvas_end. hold_presents and release_presents merge those
 * presents into one at the outermost release.
 */
#include "simulation/gl/gl_stat.h"

#include <GL/glu.h>

#include <QPainter>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "platform/qt/qtext.h"

namespace {

// The printf format attribute lets the compiler check each fmt call's arguments against its format
// string.
std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
  // vsnprintf always terminates the buffer, so longer output is cut to 1023 characters rather than
  // overflowing.
  char buf[1024];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

const char* tf(bool b) { return b ? "true" : "false"; }

// Forwards each call to the plat::GlSurface it owns, except finish and get_error. Those two call
// glFinish and glGetError directly, so they act on whatever context is current at the time.
class QtSlotSurface : public GlSlotSurface {
 public:
  bool open(plat::GlWindow* w, int width, int height, std::string* err) override {
    return s_.open(w, width, height, err);
  }
  void close() override { s_.close(); }
  bool make_current() override { return s_.make_current(); }
  void done_current() override { s_.done_current(); }
  bool resize(int w, int h) override { return s_.resize(w, h); }
  int width() const override { return s_.width(); }
  int height() const override { return s_.height(); }
  bool draw_buffer(GLenum m) override { return s_.draw_buffer(m); }
  bool read_buffer(GLenum m) override { return s_.read_buffer(m); }
  GLenum current_draw_buffer() const override { return s_.current_draw_buffer(); }
  void swap() override { s_.swap(); }
  void present() override { s_.present(); }
  QImage grab(GLenum which) override { return s_.grab(which); }
  void finish() override { glFinish(); }
  GLenum get_error() override { return glGetError(); }
  // Hands out the wrapped surface so that code copying kept pictures between buffers can reach it.
  plat::GlSurface* gl_surface() override { return &s_; }

 private:
  plat::GlSurface s_;
};

}  // namespace

std::unique_ptr<GlSlotSurface> make_gl_slot_surface() { return std::make_unique<QtSlotSurface>(); }

long long gl_dc_id(plat::GlWindow* newdc) {
  // Off-screen slots have no window, so their log lines show 0.
  return newdc ? static_cast<long long>(newdc->winId()) : 0;
}

// The factory defaults to the Qt-backed surface. It can be replaced before a slot first opens,
// because open2 calls it only while the slot has no surface.
Tgl_func::Tgl_func() : surface_factory(make_gl_slot_surface) {}

// Each slot's kept work is released with its context current, because its GL objects belong to
// that context; only then is the surface closed. Closing first would leave those objects to be
// freed with no context.
Tgl_func::~Tgl_func() {
  for (TGL_SLOT& s : slot) {
    if (s.work_kept && s.flag_open && s.surface) s.surface->make_current();
    s.work_kept.reset();
    if (s.surface) s.surface->close();
  }
}

// An out-of-range id can only be reported to the global log, since there is no slot log to write
// to; every slot method of the class that logs checks through here first.
bool Tgl_func::valid_id(int id, const char* op) {
  if (id >= 0 && id < GL_SLOT_COUNT) return true;
  const std::string line = fmt("異常 : (%s , ID= %d , ERR ) ID が範囲外です", op, id);
  if (global_log_on && global_log) global_log->push_back(line);
  return false;
}

// Returns nullptr without logging for an out-of-range id or for a slot whose surface was never
// made.
GlSlotSurface* Tgl_func::surface(int id) {
  if (id < 0 || id >= GL_SLOT_COUNT) return nullptr;
  return slot[id].surface.get();
}

void Tgl_func::log_line(int id, const std::string& line) {
  if (id < 0 || id >= GL_SLOT_COUNT) return;
  TGL_SLOT& s = slot[id];
  // rfind with position 0 tests only the prefix. Lines tagged "info : " or "ok   : " are kept in
  // the slot log in verbose mode and never reach the global log. Every other line goes to the open
  // slot log and straight to the global log.
  const bool quiet = line.rfind("info : ", 0) == 0 || line.rfind("ok   : ", 0) == 0;
  if (quiet) {
    if (verbose && s.log_open) s.log.push_back(line);
    return;
  }
  if (s.log_open) s.log.push_back(line);
  if (global_log_on && global_log) global_log->push_back(line);
}

bool Tgl_func::open(plat::GlWindow* newdc, int id, bool swap_mode, bool window) {
  if (!valid_id(id, "open")) return false;
  TGL_SLOT& s = slot[id];
  const long long dc = gl_dc_id(newdc);
  // A repeated open keeps the existing log and records an error, but it does not stop. If the slot
  // is already open, the mode branch below is skipped and only the lights are reset.
  if (s.log_open) {
    log_line(id, fmt("異常 : (open_1 , ID= %d , ERR ) 多重呼び出しエラー", id));
  } else {
    s.log.clear();
    s.log_open = true;
    log_line(id, fmt("info : open(newdc=%lld,ID=%d,swap_mode=%s)", dc, id, tf(swap_mode)));
  }
  // swap_mode wins over window; with neither set, the bitmap mode is chosen. open2 only logs the
  // flags it is given; what differs between the branches is the double_buffered and back_drawing
  // values set here.
  if (!s.flag_open) {
    if (swap_mode) {
      log_line(id, fmt("info : (open_2 , ID= %d ) open2(newdc=%lld,ID=%d,        "
                       "PFD_DRAW_TO_WINDOW or PFD_SUPPORT_OPENGL or PFD_DOUBLEBUFFER) の呼び出し",
                       id, dc, id));
      if (!open2(newdc, id, PFD_SWAP_WINDOW)) {
        log_line(id, fmt("異常 : (open_3 ID= %d , ERR ) open2(newdc=%lld,ID=%d,PFD_DRAW_TO_WINDOW "
                         "or PFD_SUPPORT_OPENGL or PFD_DOUBLEBUFFER) = False ",
                         id, dc, id));
        return false;
      }
      log_line(id, fmt("info : (open_4 , ID= %d ) open2(newdc=%lld,ID=%d,        "
                       "PFD_DRAW_TO_WINDOW or PFD_SUPPORT_OPENGL or PFD_DOUBLEBUFFER) = true",
                       id, dc, id));
      // back_drawing starts true, so the first draw of a double-buffered slot swaps.
      s.double_buffered = true;
      s.back_drawing = true;
    } else if (window) {
      log_line(id, fmt("info : (open_5 , ID= %d ) open2(newdc=%lld,ID=%d,          "
                       "PFD_DRAW_TO_WINDOW or PFD_SUPPORT_OPENGL) の呼び出し",
                       id, dc, id));
      if (!open2(newdc, id, PFD_WINDOW)) {
        log_line(id, fmt("異常 : (open_6 , ID= %d , ERR ) open2(newdc=%lld,ID=%d,"
                         "PFD_DRAW_TO_WINDOW or PFD_SUPPORT_OPENGL) = False ",
                         id, dc, id));
        return false;
      }
      log_line(id, fmt("info : (open_7 , ID= %d ) open2(newdc=%lld,ID=%d,          "
                       "PFD_DRAW_TO_WINDOW or PFD_SUPPORT_OPENGL) = true",
                       id, dc, id));
      s.double_buffered = false;
      s.back_drawing = false;
    } else {
      log_line(id, fmt("info : (open_8 , ID= %d ) open2(newdc=%lld,ID=%d,          "
                       "PFD_DRAW_TO_BITMAP or PFD_SUPPORT_GDI or PFD_SUPPORT_OPENGL) の呼び出し",
                       id, dc, id));
      if (!open2(newdc, id, PFD_BITMAP)) {
        log_line(id, fmt("異常 : (open_9 , ID= %d , ERR ) open2(newdc=%lld,ID=%d,"
                         "PFD_DRAW_TO_BITMAP or PFD_SUPPORT_GDI or PFD_SUPPORT_OPENGL) = False ",
                         id, dc, id));
        return false;
      }
      log_line(id, fmt("info : (open_10 , ID= %d ) open2(newdc=%lld,ID=%d,         "
                       "PFD_DRAW_TO_BITMAP or PFD_SUPPORT_GDI or PFD_SUPPORT_OPENGL) = true",
                       id, dc, id));
      s.double_buffered = false;
      s.back_drawing = false;
    }
  }
  // Lights are reinitialised on every successful open, including a repeated one, so earlier light
  // settings of the slot are lost.
  init_GL_lights(id);
  set_GL_default_lighting(id, true);
  return true;
}

bool Tgl_func::open2(plat::GlWindow* newdc, int id, int flags) {
  if (!valid_id(id, "open2")) return false;
  TGL_SLOT& s = slot[id];
  const long long dc = gl_dc_id(newdc);
  log_line(id, fmt("info : open2(newdc=%lld,ID=%d,dwf=%d)", dc, id, flags));
  // Already open: returns true without touching the surface. The warning bypasses log_line, so it
  // is stored only in verbose mode and never goes to the global log.
  if (s.flag_open) {
    // This warning goes the quiet way.
    if (verbose && s.log_open)
      s.log.push_back(fmt("警告 : (open2_1 , ID= %d ) GL_STAT[ %d ].flag_open=true "
                          "(多重呼び出ししています)",
                          id, id));
    return true;
  }
  // The pixel format: the surface always has RGBA8 colour and a 24-bit depth buffer.
  s.color_bits = color24 ? 24 : 16;
  log_line(id, fmt("info : (open2_2 , ID= %d ) ピクセルフォーマット %d bits mode", id, s.color_bits));
  const int ipf = 1;
  log_line(id, fmt("ok   : (open2_4 , ID= %d ) choosepixelformat(newdc=%lld,@pfd) => %d:ipixelformat",
                   id, dc, ipf));
  log_line(id, fmt("ok   : (open2_6 , ID= %d ) setpixelformat(newdc=%lld,ipixelformat=%d,@pfd) = true",
                   id, dc, ipf));
  // The surface is made once and reused across close and open cycles, because close only closes
  // it.
  if (!s.surface) s.surface = surface_factory ? surface_factory() : make_gl_slot_surface();
  // Without a window the size is the view's panel size. With a window it is the window size in
  // device pixels, clamped to at least 10 by 10; for example, 400 by 300 at a ratio of 1.5 gives
  // 600 by 450.
  int w = s.view.panel_w, h = s.view.panel_h;
  if (newdc) {
    const qreal dpr = newdc->devicePixelRatio();
    w = static_cast<int>(newdc->width() * dpr);
    h = static_cast<int>(newdc->height() * dpr);
    if (w < 10) w = 10;
    if (h < 10) h = 10;
  }
  std::string err;
  if (!s.surface->open(newdc, w, h, &err)) {
    log_line(id, fmt("異常 : (open2_7 , ID= %d , ERR ) wglcreatecontext(newdc=%lld) = 0 , ERR：%d , %s ",
                     id, dc, 0, err.c_str()));
    return false;
  }
  // The context number in the log is id + 1, so slot 0 logs 1, and setup logs 0 for a closed slot.
  const int rc = id + 1;
  log_line(id, fmt("ok   : (open2_8 , ID= %d ) wglcreatecontext(newdc=%lld) => %d:GL_STAT[%d].rc)", id,
                   dc, rc, id));
  if (!s.surface->make_current()) {
    log_line(id, fmt("異常 : (open2_9 , ID= %d , ERR ) wglmakecurrent(newdc=%lld,GL_STAT[ %d ].rc=%d)= "
                     "false , ERR：%d , %s ",
                     id, dc, id, rc, 0, "makeCurrent failed"));
    // The surface is closed again and flag_open stays false, so a later open retries from the
    // start.
    s.surface->close();
    return false;
  }
  log_line(id, fmt("ok   : (open2_10 , ID= %d ) wglmakecurrent(newdc=%lld,GL_STAT[ %d ].rc=%d) = true ",
                   id, dc, id, rc));
  s.flag_open = true;
  return true;
}

bool Tgl_func::setup(plat::GlWindow* newdc, int id, bool clear, int render_mode) {
  if (!valid_id(id, "setup")) return false;
  TGL_SLOT& s = slot[id];
  const long long dc = gl_dc_id(newdc);
  // Makes the slot current for drawing a frame and fails, with an error line, if the slot is not
  // open or its context cannot be made current.
  const int rc = s.flag_open ? id + 1 : 0;
  if (!s.flag_open || !s.surface || !s.surface->make_current()) {
    log_line(id, fmt("異常 : (setup_1 ID= %d , ERR ) wglmakecurrent(newdc=%lld,GL_STAT[ %d ].rc=%d) "
                     "ERR：%d , %s ",
                     id, dc, id, rc, 0, s.flag_open ? "makeCurrent failed" : "not open"));
    return false;
  }
  log_line(id, fmt("ok   : (setup_2 , ID= %d ) wglmakecurrent(newdc=%lld,GL_STAT[ %d ].rc=%d)", id, dc,
                   id, rc));
  TGL_VIEW& v = s.view;
  // The surface follows the view's panel size, so set_GL_view_area must run before setup for a
  // resize to take effect.
  if (s.surface->width() != v.panel_w || s.surface->height() != v.panel_h)
    s.surface->resize(v.panel_w, v.panel_h);
  // Each setup sends double-buffered slots back to back-buffer drawing, undoing a front-buffer
  // choice from the previous frame.
  if (s.double_buffered) {
    s.surface->draw_buffer(GL_BACK);
    s.back_drawing = true;
    log_line(id, fmt("info : (setup_3 , ID= %d ) GLDrawBuffer(GL_BACK)", id));
  } else {
    s.surface->draw_buffer(GL_FRONT);
  }
  s.render_mode = render_mode;
  // The projection and model matrices are built on the CPU from the view and render_mode, then
  // loaded as they are with glLoadMatrixd.
  build_GL_matrices(v, render_mode);
  glViewport(v.viewport[0], v.viewport[1], v.viewport[2], v.viewport[3]);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(v.load_proj.m);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  if (clear) {
    glClearColor(v.background[0], v.background[1], v.background[2], 0.5f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // The depth range comes from the view's near_z and far_z and is set after the clear.
  glDepthRange(v.near_z, v.far_z);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glShadeModel(GL_FLAT);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glMatrixMode(GL_MODELVIEW);
  // Lights are applied under an identity modelview, so their positions are taken in eye
  // coordinates. Only then is the model matrix loaded; reversing that order would make the lights
  // move with the model.
  glLoadIdentity();
  set_GL_default_lighting(id, false);
  apply_GL_light(id, 0);
  apply_GL_light(id, 1);
  glLoadMatrixd(v.model.m);
  // Setup ends with lighting disabled, even though lights 0 and 1 have just been set.
  glDisable(GL_LIGHTING);
  return true;
}

// Reads glGetError until it reports no error and logs at most ten entries with their
// gluErrorString text. It then discards up to 1000 more, so the next frame starts with an empty
// queue. head and more take the id; item takes id, count, code and text.
void Tgl_func::drain_errors(int id, const char* head_fmt, const char* item_fmt,
                            const char* more_fmt) {
  GlSlotSurface* sf = surface(id);
  if (!sf) return;
  GLenum e = sf->get_error();
  // When there are no errors, not even the head line is written.
  if (e == GL_NO_ERROR) return;
  log_line(id, fmt(head_fmt, id));
  int n = 0;
  while (e != GL_NO_ERROR && n < 10) {
    ++n;
    const char* text = reinterpret_cast<const char*>(gluErrorString(e));
    log_line(id, fmt(item_fmt, id, n, static_cast<int>(e), text ? text : ""));
    e = sf->get_error();
  }
  if (e != GL_NO_ERROR) {
    log_line(id, fmt(more_fmt, id));
    // The rest are dropped: a frame's errors end with it.
    for (int guard = 0; guard < 1000 && sf->get_error() != GL_NO_ERROR; ++guard) {
    }
  }
}

// Back-buffer drawing is shown by a swap, so only front-buffer drawing is presented here. Inside
// hold_presents the present is recorded as owed instead, and made at the outermost release.
void Tgl_func::present_if_front(int id) {
  GlSlotSurface* sf = surface(id);
  if (!sf || sf->current_draw_buffer() == GL_BACK) return;
  if (slot[id].presents_held > 0)
    slot[id].present_owed = true;
  else
    sf->present();
}

void Tgl_func::flush2(plat::GlWindow* newdc, int id, const std::string& mes) {
  if (!valid_id(id, "flush2")) return;
  log_line(id, fmt("info : flush2(newdc=%lld,ID=%d,mes='%s')", gl_dc_id(newdc), id, mes.c_str()));
  TGL_SLOT& s = slot[id];
  if (!s.flag_open || !s.surface) return;
  // A held present of the front buffer waits for the drawing itself: no second wait here.
  if (s.presents_held <= 0 || s.surface->current_draw_buffer() == GL_BACK) s.surface->finish();
  log_line(id, fmt("info : (flush2_1 , ID= %d ) glfinish", id));
  drain_errors(id, "異常 : (flush2_2 , ID= %d , ERR ) : glgeterror() <> GL_NO_ERROR ",
               "異常 : (flush2_3 , ID= %d , ERR ) [%d] : GL_ERR= %d , %s ",
               "異常 : (flush2_3 , ID= %d , ERR )        ... and exist more ERR");
  // This ok line is written even after errors were drained above; being quiet, it appears only in
  // verbose mode.
  log_line(id, fmt("ok   : (flush2_4 , ID= %d ) glgeterror() = GL_NO_ERROR", id));
  present_if_front(id);
}

bool Tgl_func::draw(plat::GlWindow* newdc, int id, const std::string& mes) {
  if (!valid_id(id, "draw")) return false;
  TGL_SLOT& s = slot[id];
  log_line(id, fmt("info : draw(newdc=%lld,ID=%d,mes='%s')", gl_dc_id(newdc), id, mes.c_str()));
  log_line(id, fmt("info : GL_STAT[ %d ].flag_open = %s)", id, tf(s.flag_open)));
  if (!s.flag_open || !s.surface) {
    log_line(id, fmt("異常 : (draw_6 , ID= %d , ERR ) GL_STAT[ %d ].flag_open don't true ", id, id));
    return false;
  }
  s.surface->finish();
  log_line(id, fmt("info : (draw_1 , ID= %d ) glfinish", id));
  drain_errors(id, "異常 : (draw_2 , ID= %d , ERR )", "異常 : (draw_3 , ID= %d , ERR )  [%d] :GL_ERR= %d , %s ",
               "異常 : (draw_4 , ID= %d , ERR )        ... and exist more ERR");
  // Swaps only when the slot is double-buffered and still drawing to the back. After
  // draw_to_front_buffer or draw_to_both_buffers, the front is presented instead.
  if (s.back_drawing && s.double_buffered)
    s.surface->swap();
  else
    present_if_front(id);
  // Resets back_drawing, so the next frame of a double-buffered slot draws to the back again;
  // single-buffered slots stay false.
  s.back_drawing = s.double_buffered;
  return true;
}

// Unlike draw, this has no finish, no error drain and no check for held presents: it swaps or
// presents at once.
void Tgl_func::swapbuffer(plat::GlWindow* newdc, int id, const std::string& mes) {
  if (!valid_id(id, "swapbuffer")) return;
  log_line(id, fmt("info : swapbuffer(newdc=%lld,ID=%d,mes='%s')", gl_dc_id(newdc), id, mes.c_str()));
  TGL_SLOT& s = slot[id];
  if (s.flag_open && s.surface) {
    if (s.double_buffered)
      s.surface->swap();
    else
      s.surface->present();
  }
}

// Returns false only for an invalid id. Closing a slot that is not open logs a warning and still
// returns true, and it still flushes the slot log.
bool Tgl_func::close(int id) {
  if (!valid_id(id, "close")) return false;
  TGL_SLOT& s = slot[id];
  log_line(id, fmt("info : close(ID=%d)", id));
  bool result = true;
  if (s.flag_open) {
    if (s.work_kept) s.surface->make_current();  // its buffers go with the context
    s.work_kept.reset();
    s.surface->done_current();
    log_line(id, fmt("ok   : (close_2 , ID= %d ) wglmakecurrent(0,0) is true ", id));
    s.surface->close();
    s.flag_open = false;
    log_line(id, fmt("ok   : (close_3 , ID= %d ) wgldeletecontext(GL_STAT[ %d ].rc=%d) is true ", id, id,
                     id + 1));
  } else {
    log_line(id, fmt("警告 : (close_0 , ID= %d , ERR ) 多重呼び出しエラー", id));
  }
  if (s.log_open) {
    // In verbose mode the log is framed by a header with the slot id and local time and by a
    // closing rule. It is then appended to the global log and cleared, so the next open starts
    // fresh.
    if (!s.log.empty() && verbose) {
      char when[32] = "";
      const std::time_t t = std::time(nullptr);
      std::tm tm{};
      // If localtime_r fails, the time part of the header stays empty.
      if (localtime_r(&t, &tm)) std::strftime(when, sizeof when, "%Y/%m/%d %H:%M:%S", &tm);
      s.log.insert(s.log.begin(),
                   "\r\n**************************\r\n" + fmt("【 GL_STAT[ ID=%d ] %s  】", id, when) + "\r\n");
      s.log.push_back("\r\n**************************\r\n");
    }
    if (global_log_on && global_log)
      global_log->insert(global_log->end(), s.log.begin(), s.log.end());
    s.log.clear();
    s.log_open = false;
  }
  return result;
}

// The mouse position is converted to a world point using the matrices from the slot's last setup.
// Without the view's matrices_valid flag this returns false and leaves out untouched.
bool Tgl_func::get_3Dpos(plat::GlWindow*, int id, float out[3], double z, double mouse_y,
                         double mouse_x) {
  if (!valid_id(id, "get_3Dpos")) return false;
  const TGL_VIEW& v = slot[id].view;
  if (!v.matrices_valid) return false;
  return ::get_3Dpos(v, out, z, mouse_y, mouse_x);
}

bool Tgl_func::project_3Dpos(int id, const float world[3], std::int32_t screen[2]) {
  if (!valid_id(id, "project_3Dpos")) return false;
  const TGL_VIEW& v = slot[id].view;
  if (!v.matrices_valid) return false;
  return ::project_3Dpos(v, world, screen);
}

// Only stores the area in the view; the surface resize and the viewport take effect at the next
// setup.
void Tgl_func::set_GL_view_area(int id, int width, int height, int left, int top, int right,
                                int bottom) {
  if (valid_id(id, "set_GL_view_area"))
    ::set_GL_view_area(slot[id].view, width, height, left, top, right, bottom);
}

void Tgl_func::set_GL_default_view(int id) {
  if (valid_id(id, "set_GL_default_view")) ::set_GL_default_view(slot[id].view);
}

// Each id is checked and logged on its own, so two bad ids give two error lines.
void Tgl_func::copy_GL_view_settings(int target, int source) {
  if (valid_id(target, "copy_GL_view_settings") && valid_id(source, "copy_GL_view_settings"))
    copy_GL_view(slot[target].view, slot[source].view);
}

bool Tgl_func::init_GL_lights(int id) {
  if (!valid_id(id, "init_GL_lights")) return false;
  ::init_GL_lights(slot[id].view);
  return true;
}

void Tgl_func::set_GL_default_lighting(int id, bool init) {
  if (valid_id(id, "set_GL_default_lighting")) ::set_GL_default_lighting(slot[id].view, init);
}

// GL_LIGHT0 + n works because the light enums are consecutive. The position is transformed by the
// modelview current at this call. A disabled light is switched off without its parameters being
// sent.
bool Tgl_func::apply_GL_light(int id, int n) {
  if (!valid_id(id, "apply_GL_light") || n < 0 || n >= GL_LIGHT_COUNT) return false;
  const TGL_LIGHT& l = slot[id].view.lights[n];
  const GLenum L = GL_LIGHT0 + n;
  if (!l.enabled) {
    glDisable(L);
    return true;
  }
  glLightfv(L, GL_AMBIENT, l.ambient);
  glLightfv(L, GL_DIFFUSE, l.diffuse);
  glLightfv(L, GL_SPECULAR, l.specular);
  glLightfv(L, GL_POSITION, l.position);
  glLightfv(L, GL_SPOT_DIRECTION, l.spot_direction);
  glLightf(L, GL_SPOT_EXPONENT, l.spot_exponent);
  glLightf(L, GL_SPOT_CUTOFF, l.spot_cutoff);
  glLightf(L, GL_CONSTANT_ATTENUATION, l.constant_att);
  glLightf(L, GL_LINEAR_ATTENUATION, l.linear_att);
  glLightf(L, GL_QUADRATIC_ATTENUATION, l.quadratic_att);
  glEnable(L);
  return true;
}

// A slot with one buffer draws every choice into it (its front attachment).
void Tgl_func::draw_to_back_buffer(int id) {
  // Does nothing for a slot without a surface. Reads follow the drawing buffer.
  GlSlotSurface* sf = surface(id);
  if (!sf) return;
  const bool two = slot[id].double_buffered;
  sf->read_buffer(two ? GL_BACK : GL_FRONT);
  sf->draw_buffer(two ? GL_BACK : GL_FRONT);
  // This is also set on single-buffered slots; draw still presents for them because its swap also
  // needs double_buffered.
  slot[id].back_drawing = true;
}

// A double-buffered slot still reads from its back buffer. Setting back_drawing to false makes the
// next draw present instead of swapping.
void Tgl_func::draw_to_front_buffer(int id) {
  GlSlotSurface* sf = surface(id);
  if (!sf) return;
  const bool two = slot[id].double_buffered;
  sf->read_buffer(two ? GL_BACK : GL_FRONT);
  sf->draw_buffer(GL_FRONT);
  slot[id].back_drawing = false;
}

// On a single-buffered slot this is the same as drawing to the front.
void Tgl_func::draw_to_both_buffers(int id) {
  GlSlotSurface* sf = surface(id);
  if (!sf) return;
  const bool two = slot[id].double_buffered;
  sf->read_buffer(two ? GL_BACK : GL_FRONT);
  sf->draw_buffer(two ? GL_FRONT_AND_BACK : GL_FRONT);
  slot[id].back_drawing = false;
}

// Codes 98 and 99 each choose a fixed pattern with factor 1; any other code turns stippling off.
void set_GL_line_stipple(int code) {
  switch (code) {
    case 98:
      glLineStipple(1, 0xE38C);
      glEnable(GL_LINE_STIPPLE);
      break;
    case 99:
      glLineStipple(1, 0xC000);
      glEnable(GL_LINE_STIPPLE);
      break;
    default: glDisable(GL_LINE_STIPPLE); break;
  }
}

// ---- canvas ---------------------------------------------------------------------------------

bool Tgl_func::canvas_begin(int id) {
  // There is no id check here; each caller in this file checks the id first.
  TGL_SLOT& s = slot[id];
  if (!s.flag_open || !s.surface || !s.surface->make_current()) return false;
  // All attributes and both matrices are pushed so that canvas_end can restore the 3D state
  // exactly. Every canvas_begin that returns true must be paired with one canvas_end.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  const int w = s.surface->width(), h = s.surface->height();
  // Top and bottom are swapped so y grows downward, putting window pixel (0,0) at the top left.
  glOrtho(0, w, h, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glViewport(0, 0, w, h);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glDisable(GL_LINE_STIPPLE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CLIP_PLANE0);
  glDisable(GL_CLIP_PLANE1);
  // Drawn into the front buffer so it shows without a swap; the next swap replaces it.
  s.surface->draw_buffer(GL_FRONT);
  return true;
}

void Tgl_func::canvas_end(int id) {
  TGL_SLOT& s = slot[id];
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
  // While presents are held, the present is only recorded as owed; otherwise the drawing is
  // finished and presented at once.
  if (s.presents_held > 0) {
    s.present_owed = true;
  } else {
    glFinish();
    s.surface->present();
  }
  // The surface's own draw-buffer choice is set back from back_drawing, so current_draw_buffer
  // matches the frame again.
  s.surface->draw_buffer(s.back_drawing && s.double_buffered ? GL_BACK : GL_FRONT);
}

void Tgl_func::hold_presents(int id) {
  if (id >= 0 && id < GL_SLOT_COUNT) ++slot[id].presents_held;
}

void Tgl_func::release_presents(int id) {
  if (id < 0 || id >= GL_SLOT_COUNT) return;
  TGL_SLOT& s = slot[id];
  // Returns unless this call takes the depth from 1 to 0 with a present owed; a release at depth 0
  // does nothing. Example: hold, hold, canvas drawing, release (depth 1, no present), release
  // (depth 0, one present).
  if (s.presents_held <= 0 || --s.presents_held > 0 || !s.present_owed) return;
  s.present_owed = false;
  // The owed flag is already cleared, so if the context cannot be made current that present is
  // dropped.
  if (!s.flag_open || !s.surface || !s.surface->make_current()) return;
  // (the present's swap waits for what was drawn before it)
  s.surface->present();
}

void Tgl_func::draw_point_marker(int id, bool selected, const std::int32_t pt[2], int half) {
  if (id < 0 || id >= GL_SLOT_COUNT) return;
  const TGL_VIEW& v = slot[id].view;
  // Points more than 10 pixels outside the panel are skipped before any GL work.
  if (pt[0] < -10 || pt[0] > v.panel_w + 10 || pt[1] < -10 || pt[1] > v.panel_h + 10) return;
  if (!canvas_begin(id)) return;
  if (selected)
    glColor3ub(255, 255, 0);
  else
    glColor3ub(128, 128, 128);
  // glRecti's far corner is exclusive, so the +1 gives a square 2 * half + 1 pixels wide centred
  // on pt; half = 2 gives 5 by 5.
  glRecti(pt[0] - half, pt[1] - half, pt[0] + half + 1, pt[1] + half + 1);
  canvas_end(id);
}

namespace {
// The low byte is red, the next green, the third blue, and the top byte is ignored; for example,
// 0x0000FF gives pure red.
QColor canvas_colour(std::uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

// The canvas font: the system's fixed-pitch gothic (any monospace font where it is missing),
// so that numbers padded with blanks line up.
QFont canvas_font(int px) {
  QFont f;
  // A size of zero or less returns the application's default font unchanged.
  if (px <= 0) return f;
  f.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"),
                 QStringLiteral("monospace")});
  f.setStyleHint(QFont::Monospace, QFont::NoAntialias);  // whole pixels, as the window canvas
  f.setFixedPitch(true);
  f.setPixelSize(px);
  return f;
}
}  // namespace

void Tgl_func::blit_canvas_image(int id, int x, int y, const QImage& img) {
  if (!canvas_begin(id)) return;
  // Converted to RGBA8888 and flipped vertically, because glDrawPixels fills rows from the bottom
  // up.
  const QImage up = img.convertToFormat(QImage::Format_RGBA8888).mirrored(false, true);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glRasterPos2i(0, 0);
  // glBitmap with no data only moves the raster position, in window pixels with y up, so the
  // position can land where glRasterPos would be clipped. Example: window height 300, y = 10,
  // image height 20: the bottom row lands at 270, so the top is 10 pixels below the window's top.
  glBitmap(0, 0, 0, 0, static_cast<float>(x), -static_cast<float>(y + img.height()), nullptr);
  // RGBA8888 rows are whole multiples of 4 bytes, so an alignment of 4 matches them.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glDrawPixels(up.width(), up.height(), GL_RGBA, GL_UNSIGNED_BYTE, up.constBits());
  canvas_end(id);
}

int Tgl_func::canvas_text_width(const std::string& text, int font_px) {
  return QFontMetrics(canvas_font(font_px)).horizontalAdvance(plat::to_qstring(text));
}

void Tgl_func::draw_canvas_box(int id, std::uint32_t fill, std::uint32_t frame,
                               const std::int32_t r[4], int corner) {
  if (id < 0 || id >= GL_SLOT_COUNT) return;
  // r is inclusive: (10,10)-(19,14) gives 10 by 5 pixels.
  const int w = r[2] - r[0] + 1, h = r[3] - r[1] + 1;
  if (w <= 0 || h <= 0) return;
  QImage img(w, h, QImage::Format_RGBA8888);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setPen(canvas_colour(frame));
    p.setBrush(canvas_colour(fill));
    // The half-pixel offset puts the one-pixel outline on the image's edge pixels.
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), corner, corner);
  }
  blit_canvas_image(id, r[0], r[1], img);
}

void Tgl_func::draw_canvas_text(int id, int x, int y, const std::string& text, std::uint32_t colour,
                                int font_px) {
  if (id < 0 || id >= GL_SLOT_COUNT || text.empty()) return;
  const QString qs = plat::to_qstring(text);
  const QFont font = canvas_font(font_px);
  const QFontMetrics fm(font);
  // A one-pixel margin on each side; the text is drawn with its baseline at 1 + ascent.
  const int w = fm.horizontalAdvance(qs) + 2, h = fm.height() + 2;
  if (w <= 2 || h <= 2) return;
  QImage img(w, h, QImage::Format_RGBA8888);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setFont(font);
    // The same byte order as canvas_colour: red is the low byte.
    p.setPen(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    p.drawText(1, 1 + fm.ascent(), qs);
  }
  blit_canvas_image(id, x, y, img);
}

QImage Tgl_func::grab(int id) {
  GlSlotSurface* sf = surface(id);
  // Returns an empty image for a slot that is not open; otherwise it reads the front buffer.
  return sf && slot[id].flag_open ? sf->grab(GL_FRONT) : QImage();
}

// ---- strokes and arcs -------------------------------------------------------------------

void draw_box_edges_GL(const VEC3& lo, const VEC3& hi) {
  // Draws the loop at hi.z, then the loop at lo.z, then the four verticals joining their corners.
  for (const float z : {hi.z, lo.z}) {
    glBegin(GL_LINE_LOOP);
    glVertex3f(lo.x, lo.y, z);
    glVertex3f(hi.x, lo.y, z);
    glVertex3f(hi.x, hi.y, z);
    glVertex3f(lo.x, hi.y, z);
    glEnd();
  }
  glBegin(GL_LINES);
  for (const float x : {lo.x, hi.x})
    for (const float y : {lo.y, hi.y}) {
      glVertex3f(x, y, lo.z);
      glVertex3f(x, y, hi.z);
    }
  glEnd();
}

void draw_strokes_GL(const TStroke_figure& f, const VEC3& o) {
  // count is clamped to 0..kStroke_max_points. runs gives the point count of each polyline and
  // ends at -1 or at kStroke_max_runs. Non-positive runs are skipped, and a run that passes count
  // is cut short. Example: count 5 and runs {3,4,-1} give strip 0..2, then strip 3..4.
  const int count = f.count < 0 ? 0 : (f.count > kStroke_max_points ? kStroke_max_points : f.count);
  int idx = 0;
  for (int k = 0; k < kStroke_max_runs && f.runs[k] != -1 && idx < count; ++k) {
    int n = f.runs[k];
    if (n <= 0) continue;
    if (idx + n > count) n = count - idx;
    glBegin(GL_LINE_STRIP);
    for (int i = idx; i < idx + n; ++i)
      glVertex3f(f.points[i].x + o.x, f.points[i].y + o.y, f.points[i].z + o.z);
    glEnd();
    // The last point of each run is drawn again as a point, so a run of one point still shows.
    const VEC3& last = f.points[idx + n - 1];
    glBegin(GL_POINTS);
    glVertex3f(last.x + o.x, last.y + o.y, last.z + o.z);
    glEnd();
    idx += n;
  }
  glPointSize(1.0f);
}

void draw_3D_text(const std::string& text, float height, float width, float spacing, int style,
                  const VEC3& origin) {
  TStroke_text t;
  // make_3D_text_strokes takes width, spacing and height in that order and places the strokes at
  // origin already, so the figure and then each glyph up to count are drawn with zero offset.
  make_3D_text_strokes(style, text, t, width, spacing, height, origin);
  const VEC3 zero{};
  draw_strokes_GL(t.figure, zero);
  for (int i = 0; i < t.count && i < kStroke_text_glyphs; ++i) draw_strokes_GL(t.glyphs[i], zero);
}

// Always leaves out empty.
void Get_Gl_func_Version(std::string& out) { out.clear(); }

void GL_show_cleared(Tgl_func& gl, plat::GlWindow* newdc, int id) {
  if (id < 0 || id >= GL_SLOT_COUNT || !gl.slot[id].flag_open) return;
  // Acts only on an open slot: a cleared setup followed by draw shows a frame of background alone.
  if (gl.setup(newdc, id, true, GL_VIEW_RENDER)) gl.draw(newdc, id, "GL_show_cleared");
}
