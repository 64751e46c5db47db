// For tests that drive tabulon's real window: files dropped as a user drops them. A drag
// starts in a small source window of this program; pointer moves and the release over the
// target are fed through the window system's input path, the platform's drag code finds the
// window under the pointer and delivers the drop through its own protocol path (XDND on X11),
// as it does for a file manager's drag.
#pragma once
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <filesystem>
#include <vector>


namespace testing_support {

// Drops `files` on `target` at `at` (in its coordinates). Returns when the drop has ended
// (the work it hands over to the event loop may be still to come); the drop action the target
// took (Qt::IgnoreAction when the drop did not reach it). With `source_has_keyboard`, the
// drag's source window has the keyboard when the drag starts, as a file manager has, rather
// than the target.
inline Qt::DropAction user_drop(QWidget& target, QPoint at,
                                const std::vector<std::filesystem::path>& files,
                                bool source_has_keyboard = false) {
  target.raise();
  if (!source_has_keyboard) target.activateWindow();
  QWidget source;
  source.setWindowFlags(source_has_keyboard ? Qt::Window | Qt::FramelessWindowHint
                                            : Qt::Tool | Qt::FramelessWindowHint);
  source.resize(24, 24);
  source.move(target.screen()->availableGeometry().bottomRight() - QPoint(40, 40));
  source.show();
  if (!QTest::qWaitForWindowExposed(&source) || !QTest::qWaitForWindowExposed(&target))
    return Qt::IgnoreAction;
  if (source_has_keyboard) {
    source.activateWindow();
    if (!QTest::qWaitForWindowActive(&source)) return Qt::IgnoreAction;
  }
  // The list as a file manager writes it: each name's own bytes (they need not be UTF-8),
  // percent-encoded.
  auto* mime = new QMimeData;
  QByteArray list;
  for (const auto& f : files)
    list += "file://" + QByteArray::fromStdString(f.native()).toPercentEncoding("/") + "\r\n";
  mime->setData(QStringLiteral("text/uri-list"), list);
  QWindow* win = target.windowHandle();
  // The pointer's way onto the target, then the release there, as the drag's loop runs.
  QMetaObject::invokeMethod(
      &source,
      [win, at] {
        QTest::mouseMove(win, at - QPoint(4, 4));
        QTest::mouseMove(win, at);
        QMetaObject::invokeMethod(
            win, [win, at] { QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, at); },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  auto* drag = new QDrag(&source);
  drag->setMimeData(mime);
  return drag->exec(Qt::CopyAction);
}

}  // namespace testing_support
