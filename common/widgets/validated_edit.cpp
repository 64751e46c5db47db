/*
 * Runs an edit's check from an event filter. Enter checks at once and is swallowed. A focus-out of
 * a modified text, for a reason other than a window switch or a menu, sets pending_ and queues
 * left() on a zero-delay timer. left() checks only an edit that is still modified, unfocused,
 * shown and enabled in a shown window. checking_ is set around every check, so focus changes
 * caused by its message box start no second one. run_check leaves a refused text marked modified,
 * so check_pending, the OK path, checks it again.
 */
#include "common/widgets/validated_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

TValidatedEdit* TValidatedEdit::attach(QLineEdit* edit, Check check) {
  return new TValidatedEdit(edit, std::move(check));
}

TValidatedEdit::TValidatedEdit(QLineEdit* edit, Check check)
    : QObject(edit), edit_(edit), check_(std::move(check)) {
  edit_->installEventFilter(this);
}

bool TValidatedEdit::check_pending(QWidget* root) {
  for (TValidatedEdit* v : root->findChildren<TValidatedEdit*>()) {
    QLineEdit* e = v->edit_;
    // Skipping a helper whose check is running keeps a second box from opening over the first.
    if (v->checking_ || !e->isModified() || !e->isVisible() || !e->isEnabled()) continue;
    v->pending_ = false;
    if (v->run_check()) continue;
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
    return false;
  }
  return true;
}

bool TValidatedEdit::run_check() {
  checking_ = true;
  const bool ok = check_(*edit_);
  // A refused text is not taken: it is checked again until it is mended.
  edit_->setModified(!ok);
  checking_ = false;
  return ok;
}

void TValidatedEdit::entered() {
  if (checking_) return;
  pending_ = false;
  if (!run_check()) edit_->selectAll();
}

void TValidatedEdit::left() {
  pending_ = false;
  if (checking_ || !edit_->isModified() || edit_->hasFocus()) return;
  if (!edit_->isVisible() || !edit_->isEnabled() || !edit_->window()->isVisible()) return;
  if (run_check()) return;
  edit_->setFocus(Qt::OtherFocusReason);
  edit_->selectAll();
}

bool TValidatedEdit::eventFilter(QObject* o, QEvent* e) {
  if (o != edit_) return QObject::eventFilter(o, e);
  if (e->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent*>(e)->key();
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
      entered();
      return true;
    }
  } else if (e->type() == QEvent::FocusOut) {
    // Switching to another window or opening a menu does not leave the edit.
    const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
    if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason &&
        r != Qt::MenuBarFocusReason && !checking_ && !pending_ && edit_->isModified()) {
      pending_ = true;
      QTimer::singleShot(0, this, [this] { left(); });
    }
  }
  return QObject::eventFilter(o, e);
}
