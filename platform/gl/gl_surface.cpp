/*
 * Gives a Qt OpenGL context its own framebuffer object, so the back and front pictures do not
 * depend on the window's buffers. open() creates the context (the window's requested format, or a
 * 2.1 compatibility format on an off-screen surface), makes it current, then builds the buffers;
 * close() and free_buffers() undo this. Steps that bind other framebuffers (copy, depth keep and
 * restore, present, grab) afterwards rebind fbo_ and reapply the stored read mode, and most also
 * reapply the draw mode. GlWindow supplies a window of matching format and signals when it is
 * exposed or resized.
 */
#include "platform/gl/gl_surface.h"

#include <QExposeEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <QSurfaceFormat>

namespace plat {

namespace {
// Used only when open() gets no window, for the off-screen surface.
QSurfaceFormat compat_format() {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  // On Mesa, asking for 3.0 or more gives a core profile where immediate mode fails.
  f.setVersion(2, 1);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setDepthBufferSize(24);
  f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  return f;
}
}  // namespace

GlSurface::GlSurface() = default;
GlSurface::~GlSurface() { close(); }

bool GlSurface::open(QWindow* window, int width, int height, std::string* err) {
  // Reopening first releases the previous context and buffers.
  close();
  window_ = window;
  ctx_ = std::make_unique<QOpenGLContext>();
  ctx_->setFormat(window ? window->requestedFormat() : compat_format());
  // makeCurrent on a window needs its platform surface to exist.
  if (window && !window->handle()) window->create();
  if (!ctx_->create()) {
    if (err) *err = "QOpenGLContext::create failed";
    ctx_.reset();
    window_ = nullptr;
    return false;
  }
  if (!window) {
    offscreen_ = std::make_unique<QOffscreenSurface>();
    // The off-screen surface takes the format the context actually got, so the two match.
    offscreen_->setFormat(ctx_->format());
    offscreen_->create();
  }
  if (!make_current()) {
    if (err) *err = "makeCurrent failed";
    close();
    return false;
  }
  // A size of zero or less becomes 1, e.g. open(win, 0, 480) gives 1x480 buffers.
  w_ = width > 0 ? width : 1;
  h_ = height > 0 ? height : 1;
  if (!make_buffers(err)) {
    close();
    return false;
  }
  return true;
}

void GlSurface::close() {
  if (ctx_) {
    // GL names can only be deleted with the context current.
    if (make_current()) free_buffers();
    ctx_->doneCurrent();
  }
  ctx_.reset();
  offscreen_.reset();
  window_ = nullptr;
  fbo_ = 0;
  w_ = h_ = 0;
}

bool GlSurface::make_current() {
  if (!ctx_) return false;
  QSurface* s = window_ ? static_cast<QSurface*>(window_) : offscreen_.get();
  if (!s) return false;
  if (!ctx_->makeCurrent(s)) return false;
  // Drawing after make_current goes to the surface's own buffers, not the window's.
  if (fbo_) glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  return true;
}

void GlSurface::done_current() {
  if (ctx_) ctx_->doneCurrent();
}

bool GlSurface::make_buffers(std::string* err) {
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // color_[0] is the back picture on attachment 0; color_[1] is the front on attachment 1.
  glGenRenderbuffers(2, color_);
  for (int i = 0; i < 2; ++i) {
    glBindRenderbuffer(GL_RENDERBUFFER, color_[i]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w_, h_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER,
                              color_[i]);
  }
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w_, h_);
  // One packed depth-stencil renderbuffer serves both attachment points.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  GLenum st = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (st != GL_FRAMEBUFFER_COMPLETE) {
    if (err) *err = "framebuffer incomplete: 0x" + std::to_string(st);
    free_buffers();
    return false;
  }
  // Both pictures start cleared.
  ++front_serial_;
  const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  // Both attachments are selected so one clear covers them; apply_draw_buffer then restores the
  // chosen mode.
  glDrawBuffers(2, both);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  apply_draw_buffer();
  read_buffer(read_mode_);
  glViewport(0, 0, w_, h_);
  return true;
}

void GlSurface::free_buffers() {
  if (!fbo_) return;
  // The default framebuffer is bound before fbo_ is deleted.
  glBindFramebuffer(GL_FRAMEBUFFER, ctx_ ? ctx_->defaultFramebufferObject() : 0);
  glDeleteRenderbuffers(2, color_);
  glDeleteRenderbuffers(1, &depth_);
  glDeleteFramebuffers(1, &fbo_);
  // The kept depth copy has the old size, so it goes with the buffers; restore_depth fails until
  // keep_depth runs again.
  if (kept_fbo_) glDeleteFramebuffers(1, &kept_fbo_);
  if (kept_depth_) glDeleteRenderbuffers(1, &kept_depth_);
  kept_fbo_ = kept_depth_ = 0;
  depth_kept_ = false;
  fbo_ = 0;
  color_[0] = color_[1] = depth_ = 0;
}

bool GlSurface::resize(int width, int height) {
  if (!ctx_ || !make_current()) return false;
  width = width > 0 ? width : 1;
  height = height > 0 ? height : 1;
  // An unchanged size keeps both pictures; any other size rebuilds and clears them.
  if (width == w_ && height == h_) return true;
  free_buffers();
  w_ = width;
  h_ = height;
  return make_buffers(nullptr);
}

void GlSurface::apply_draw_buffer() {
  switch (draw_mode_) {
    // GL_FRONT maps to attachment 1, GL_FRONT_AND_BACK to both, and GL_BACK to attachment 0.
    case GL_FRONT: glDrawBuffer(GL_COLOR_ATTACHMENT1); break;
    case GL_FRONT_AND_BACK: {
      const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
      glDrawBuffers(2, both);
      break;
    }
    default: glDrawBuffer(GL_COLOR_ATTACHMENT0); break;
  }
}

bool GlSurface::draw_buffer(GLenum mode) {
  if (mode != GL_BACK && mode != GL_FRONT && mode != GL_FRONT_AND_BACK) return false;
  draw_mode_ = mode;
  // The mode is stored even without buffers and applied when make_buffers runs.
  if (fbo_) apply_draw_buffer();
  return true;
}

bool GlSurface::read_buffer(GLenum mode) {
  if (mode != GL_BACK && mode != GL_FRONT) return false;
  read_mode_ = mode;
  if (fbo_) glReadBuffer(mode == GL_FRONT ? GL_COLOR_ATTACHMENT1 : GL_COLOR_ATTACHMENT0);
  return true;
}

void GlSurface::swap() {
  if (!fbo_) return;
  copy_back_to_front();
  present();
}

void GlSurface::copy_back_to_front() {
  if (!fbo_) return;
  ++front_serial_;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glDrawBuffer(GL_COLOR_ATTACHMENT1);
  // Source and destination have the same size, so nothing is scaled.
  glBlitFramebuffer(0, 0, w_, h_, 0, 0, w_, h_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  apply_draw_buffer();
  read_buffer(read_mode_);
}

bool GlSurface::keep_depth() {
  if (!fbo_) return false;
  // The copy's framebuffer is made once at the current size and reused until free_buffers drops
  // it.
  if (!kept_fbo_) {
    glGenFramebuffers(1, &kept_fbo_);
    glGenRenderbuffers(1, &kept_depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, kept_depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w_, h_);
    glBindFramebuffer(GL_FRAMEBUFFER, kept_fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, kept_depth_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              kept_depth_);
    // The copy has no colour attachment, so no colour buffer is drawn or read.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    apply_draw_buffer();
    read_buffer(read_mode_);
    if (!ok) {
      glDeleteFramebuffers(1, &kept_fbo_);
      glDeleteRenderbuffers(1, &kept_depth_);
      kept_fbo_ = kept_depth_ = 0;
      return false;
    }
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, kept_fbo_);
  glBlitFramebuffer(0, 0, w_, h_, 0, 0, w_, h_, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  apply_draw_buffer();
  read_buffer(read_mode_);
  depth_kept_ = true;
  return true;
}

bool GlSurface::restore_depth() {
  // Needs a successful keep_depth since the buffers were last built.
  if (!fbo_ || !kept_fbo_ || !depth_kept_) return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, kept_fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
  glBlitFramebuffer(0, 0, w_, h_, 0, 0, w_, h_, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  apply_draw_buffer();
  read_buffer(read_mode_);
  return true;
}

void GlSurface::present() {
  if (!fbo_ || !window_) return;
  GLuint def = ctx_->defaultFramebufferObject();
  const qreal dpr = window_->devicePixelRatio();
  // Window height in device pixels: 300 at ratio 2 gives wh 600, so a 400-row picture lands on
  // rows 200 to 600, the top part in GL's bottom-up rows.
  const int wh = static_cast<int>(window_->height() * dpr);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glReadBuffer(GL_COLOR_ATTACHMENT1);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, def);
  // Framebuffer 0 is the window's own, drawn through its back buffer.
  if (def == 0) glDrawBuffer(GL_BACK);
  // The picture keeps its pixel size; a window larger than the buffers shows it at the top.
  glBlitFramebuffer(0, 0, w_, h_, 0, wh - h_, w_, wh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // The blit fills the window's back buffer before the swap shows it.
  ctx_->swapBuffers(window_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  apply_draw_buffer();
  read_buffer(read_mode_);
}

QImage GlSurface::grab(GLenum which) {
  if (!fbo_ || !make_current()) return {};
  QImage img(w_, h_, QImage::Format_RGBA8888);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  // Any value other than GL_BACK reads the front picture.
  glReadBuffer(which == GL_BACK ? GL_COLOR_ATTACHMENT0 : GL_COLOR_ATTACHMENT1);
  // RGBA rows are width*4 bytes, a multiple of 4, which matches QImage's 4-byte scanline
  // alignment.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, img.bits());
  read_buffer(read_mode_);
  // glReadPixels fills the bottom row first, so the image is flipped vertically.
  return img.mirrored(false, true);
}

GlWindow::GlWindow(QWindow* parent) : QWindow(parent) {
  setSurfaceType(QSurface::OpenGLSurface);
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  // Same version, profile and depth as compat_format; open() takes it through requestedFormat().
  f.setVersion(2, 1);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setDepthBufferSize(24);
  setFormat(f);
}

void GlWindow::exposeEvent(QExposeEvent*) {
  // Fires only when the window becomes visible, not when it is hidden.
  if (isExposed()) emit exposed();
}

void GlWindow::resizeEvent(QResizeEvent* ev) {
  emit resized(ev->size().width(), ev->size().height());
}

}  // namespace plat
