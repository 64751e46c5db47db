// For tests that drive the real windows: text typed as a user types it, also characters that
// no key of a test's keyboard map has (Korean, accented letters), key by key through the
// window system's input path.
#pragma once
#include <QString>
#include <QTest>
#include <QWindow>

namespace testing_support {

// Types `text` where the keyboard of `win` is.
inline void type_text(QWindow* win, const QString& text) {
  for (const QChar c : text)
    QTest::sendKeyEvent(QTest::Click, win, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

}  // namespace testing_support
