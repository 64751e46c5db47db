// For tests that drive the real windows: files dropped from another program, as a file
// manager drops them. The drag is the drag_source program's (built beside the tests); the
// pointer is moved and its button pressed and released on the X server by xdotool, so the
// drop reaches the window through the XDND protocol, and the source learns when the target
// has ended it.
#pragma once
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <vector>

#include "platform/qt/qtext.h"

namespace testing_support {

class OtherProgramDrop {
 public:
  // Starts the drag and its way to the screen point `to`; the drop comes a second or so later.
  OtherProgramDrop(QPoint to, const std::vector<std::filesystem::path>& files) {
    const QPoint from(1200, 940);
    QStringList args{QString::number(from.x()), QString::number(from.y())};
    for (const auto& f : files) args << plat::path_to_qstring(std::filesystem::absolute(f));
    source_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/drag_source"), args);
    if (!source_.waitForStarted(5000) ||
        !QTest::qWaitFor([this] { return out().contains("ready"); }, 5000))
      return;
    QStringList moves{QStringLiteral("mousemove"), QString::number(from.x() + 20),
                      QString::number(from.y() + 20), QStringLiteral("sleep"), QStringLiteral("0.2"),
                      QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
                      QStringLiteral("0.3")};
    for (int i = 1; i <= 10; ++i) {
      const QPoint p = from + QPoint(20, 20) + (to - from - QPoint(20, 20)) * i / 10;
      moves << QStringLiteral("mousemove") << QString::number(p.x()) << QString::number(p.y())
            << QStringLiteral("sleep") << QStringLiteral("0.08");
    }
    moves << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup")
          << QStringLiteral("1");
    pointer_.start(QStringLiteral("xdotool"), moves);
    started_ = pointer_.waitForStarted(5000);
  }
  ~OtherProgramDrop() {
    for (QProcess* p : {&pointer_, &source_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->kill();
      p->waitForFinished(2000);
    }
  }
  OtherProgramDrop(const OtherProgramDrop&) = delete;
  OtherProgramDrop& operator=(const OtherProgramDrop&) = delete;

  // The source and the pointer's way are under way (xdotool and the source program found).
  bool started() const { return started_; }
  // The target has told the source that the drop ended (its XdndFinished came).
  bool finished() { return out().contains("finished"); }
  // Waits up to `ms` for that without running this program's event loop: what this program
  // does now (a box it shows) goes on, and no answer reaches it meanwhile.
  bool finished_within(int ms) {
    QElapsedTimer t;
    t.start();
    while (!finished() && t.elapsed() < ms) source_.waitForReadyRead(static_cast<int>(ms - t.elapsed()));
    return finished();
  }
  // The drop action the source's drag ended with (-1 before the button's release).
  int action() {
    const int at = out().indexOf("released ");
    return at < 0 ? -1 : out_.mid(at + 9).trimmed().left(1).toInt();
  }

 private:
  const QByteArray& out() {
    out_ += source_.readAllStandardOutput();
    return out_;
  }
  QProcess source_, pointer_;
  QByteArray out_;
  bool started_ = false;
};

// Notes, at the first message box the drop's work shows, whether the drag's source had been
// told of the drop's end by then (waiting up to 3 s for it without answering the box).
class FinishedWhenBoxShows {
 public:
  explicit FinishedWhenBoxShows(OtherProgramDrop& drop) {
    watch_.setInterval(1);
    QObject::connect(&watch_, &QTimer::timeout, [this, &drop] {
      if (asked_ || !qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return;
      asked_ = true;
      finished_ = drop.finished_within(3000);
    });
    watch_.start();
  }
  // Stops watching.
  void stop() { watch_.stop(); }
  bool asked() const { return asked_; }
  bool finished_when_asked() const { return finished_; }

 private:
  QTimer watch_;
  bool asked_ = false, finished_ = false;
};

}  // namespace testing_support
