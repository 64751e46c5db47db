/*
 * Measures the available screen area and moves or widens dialogs. When Qt reports no primary
 * screen, a fixed 1024 by 768 area is used instead. The arithmetic for centring and clamping is
 * left to centre_dialog_pos and clamp_dialog_pos.
 */
#include "mainwin/dialog_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "mainwin/core/dialog_state.h"

QRect available_desktop() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableVirtualGeometry() : QRect(0, 0, 1024, 768);
}

void centre_on_screen(QWidget* w) {
  QScreen* s = QGuiApplication::primaryScreen();
  const QRect r = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  w->adjustSize();
  const DLG_POS p = centre_dialog_pos(r.x(), r.y(), r.width(), r.height(), w->width(), w->height());
  w->move(p.x, p.y);
}

void place_at_remembered(QWidget* w, int left, int top) {
  const QRect d = available_desktop();
  const DLG_POS p = clamp_dialog_pos({left, top}, d.x(), d.y(), d.width(), d.height());
  w->move(p.x, p.y);
}

void widen_on_screen(QWidget* w, int more) {
  if (more <= 0) return;
  const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  const QRect a = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  const int width = std::min(w->width() + more, a.width());
  // Nothing changes when the window already fills the available width.
  if (width <= w->width()) return;
  w->resize(width, w->height());
  // a.right() + 1 is the first pixel past the area. For example, with an area of 0..1919, x 1500
  // and width 600, the right edge reaches 2100, so x becomes 1920 - 600 = 1320, and x never goes
  // left of a.left().
  if (w->x() + width > a.right() + 1) w->move(std::max(a.left(), a.right() + 1 - width), w->y());
}
