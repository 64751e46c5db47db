// For tests and benchmarks that drive the real windows: answering a modal dialog.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "platform/core/input.h"
#include "platform/qt/app.h"

namespace testing_support {

// In a dialog's answer: when `missing` (a control looked for is not there), a failure that
// names the dialog expected and the one met, and the dialog closes so that the test goes on.
inline bool dialog_missing(QWidget* d, const char* what, bool missing) {
  if (!missing) return false;
  ADD_FAILURE() << "not the " << what << ": " << d->metaObject()->className();
  d->close();
  return true;
}

// Runs `f` on the next modal dialog of class T once it is shown (the dialog's exec() is
// running then); the watch ends with `owner` at the latest. A dialog that was already the
// modal one when the watch began is not the next one while it stays shown: a watch set
// inside one dialog's answer for the dialog that a click there opens would otherwise take
// the open dialog whenever the event loop turns before the new one shows. A dialog that was
// open before a work of the program began (a drawing that turns the event loop) takes no
// input while that work runs: it is answered once the work is done.
template <class T>
void on_modal_of(QObject* owner, std::function<void(T*)> f) {
  auto* t = new QTimer(owner);
  t->setInterval(5);
  QPointer<QWidget> before = QApplication::activeModalWidget();
  QObject::connect(t, &QTimer::timeout, [t, f, before]() mutable {
    if (before && !before->isVisible()) before = nullptr;
    QWidget* shown = QApplication::activeModalWidget();
    auto* app = qobject_cast<plat::Application*>(QCoreApplication::instance());
    if (plat::busy() && app && shown == app->latches()->modal_before_work()) return;
    auto* w = dynamic_cast<T*>(shown);
    if (!w || !w->isVisible() || shown == before) return;
    t->stop();
    t->deleteLater();
    f(w);
  });
  t->start();
}

inline void on_modal(QObject* owner, std::function<void(QWidget*)> f) {
  on_modal_of<QWidget>(owner, std::move(f));
}

}  // namespace testing_support
