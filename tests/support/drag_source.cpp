// Another program's drag, as a file manager makes it: a small window at X, Y; a left press in
// it starts a drag of the files given, offered as a text/uri-list. It writes "ready" once
// its window is on the screen, "released N" (N the drop action) when its drag ends at the
// button's release, and "finished" when the drop target's XdndFinished comes: the target
// saying that it has ended the drop (a file manager waits for it). Then it serves the data a
// while longer and quits.
//   drag_source X Y FILE...
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QDrag>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include <xcb/xcb.h>

namespace {
class Source : public QWidget {
 public:
  QList<QUrl> urls;

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    drag->setMimeData(mime);
    const Qt::DropAction a = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    std::printf("released %d\n", static_cast<int>(a));
    std::fflush(stdout);
    QTimer::singleShot(3000, qApp, &QApplication::quit);
  }
};
// Writes "finished" when the target's XdndFinished arrives (and hands it on to Qt's drag).
class Finished : public QAbstractNativeEventFilter {
 public:
  explicit Finished(xcb_connection_t* c) {
    static const char kName[] = "XdndFinished";
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, false, sizeof kName - 1, kName), nullptr);
    if (r) atom_ = r->atom;
    free(r);
  }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    if ((ev->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    if (reinterpret_cast<xcb_client_message_event_t*>(ev)->type != atom_ || atom_ == XCB_NONE)
      return false;
    std::printf("finished\n");
    std::fflush(stdout);
    return false;
  }

 private:
  xcb_atom_t atom_ = XCB_NONE;
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4) return 2;
  auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return 3;
  Finished finished(x11->connection());
  app.installNativeEventFilter(&finished);
  Source w;
  w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  for (int i = 3; i < argc; ++i) w.urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
  w.setGeometry(std::atoi(argv[1]), std::atoi(argv[2]), 40, 40);
  w.show();
  QTimer::singleShot(300, [] {
    std::printf("ready\n");
    std::fflush(stdout);
  });
  // Never left behind by a test that stopped.
  QTimer::singleShot(30000, qApp, &QApplication::quit);
  return app.exec();
}
