#include "platform/qt/app.h"

#include <csignal>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include <QAbstractButton>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWheelEvent>
#include <QWindow>
#include <clocale>
#include <exception>

#include "platform/core/window_place.h"
#include "platform/qt/qtext.h"

namespace plat {

namespace {
// The property of a window whose close while busy stops the work.
constexpr char kStopWorkOnClose[] = "stopWorkOnClose";
}  // namespace

int QtMessageBoxes::show(const std::string& text, const std::string& caption, unsigned flags) {
  QMessageBox box;
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowTitle(to_qstring(caption));
  box.setText(to_qstring(text));
  switch (flags & 0xF0) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  struct B { QMessageBox::StandardButton b; int id; };
  std::vector<B> buttons;
  switch (flags & 0xF) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY},
                 {QMessageBox::Ignore, IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO},
                 {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL:
      buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
  }
  QMessageBox::StandardButtons all;
  for (auto& b : buttons) all |= b.b;
  box.setStandardButtons(all);
  std::size_t def = (flags & 0xF00) == MB_DEFBUTTON2 && buttons.size() > 1 ? 1 : 0;
  box.setDefaultButton(buttons[def].b);
  int r = box.exec();
  for (auto& b : buttons)
    if (r == b.b) return b.id;
  // Closed by Escape or the title bar: Cancel where there is one, else the only button.
  for (auto& b : buttons)
    if (b.id == IDCANCEL || b.id == IDNO) return b.id;
  return buttons.front().id;
}

InputLatches::InputLatches(QObject* parent) : QObject(parent) {}

void InputLatches::pump() {
  std::uint32_t now = tick_ms();
  if (!pumping_ && now - last_pump_ >= kPollIntervalMs) {
    pumping_ = true;
    last_pump_ = now;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    pumping_ = false;
  }
}

bool InputLatches::key_down(Key k) {
  pump();
  int i = static_cast<int>(k);
  bool r = down_[i] || latched_[i];
  latched_[i] = false;
  return r;
}

bool InputLatches::key_pressed(Key k) {
  pump();
  int i = static_cast<int>(k);
  bool r = latched_[i];
  latched_[i] = false;
  return r;
}

void InputLatches::clear() {
  for (bool& l : latched_) l = false;
  down_[static_cast<int>(Key::Escape)] = false;
  // A window open before the work is not the work's own: it takes no input while busy.
  modal_before_work_ = QApplication::activeModalWidget();
}

void InputLatches::work_ended() {
  // Handed over from the event loop, not from inside the work's last steps.
  if (!closes_.empty() && !close_pending_) {
    close_pending_ = true;
    QMetaObject::invokeMethod(this, [this] { close_held(); }, Qt::QueuedConnection);
  }
  if (held_.empty() || replay_pending_) return;
  replay_pending_ = true;
  QMetaObject::invokeMethod(this, [this] { replay_held(); }, Qt::QueuedConnection);
}

void InputLatches::replay_held() {
  replay_pending_ = false;
  // Come inside other work (one that polls the event loop): that work's end hands them over.
  if (busy()) return;
  // A box over the dialog (one the work ended with) first takes its answer.
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && held_for_ && modal != held_for_) {
    replay_pending_ = true;
    QTimer::singleShot(50, this, [this] { replay_held(); });
    return;
  }
  std::vector<Held> held;
  held.swap(held_);
  for (Held& h : held) {
    if (!h.to) continue;
    const std::unique_ptr<QEvent> ev = h.remake();
    QCoreApplication::sendEvent(h.to, ev.get());
  }
}

void InputLatches::escape_stopped_work() {
  const int i = static_cast<int>(Key::Escape);
  latched_[i] = false;
  if (down_[i]) escape_spent_ = true;
  down_[i] = false;
}

void InputLatches::click_stopped_work() {
  std::erase_if(held_, [](const Held& h) { return h.click; });
}

bool InputLatches::press_position(Key k, int& x, int& y) {
  const int i = static_cast<int>(k);
  if (!press_known_[i]) return false;
  x = press_x_[i];
  y = press_y_[i];
  return true;
}

namespace {
int button_index(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return static_cast<int>(Key::LButton);
    case Qt::RightButton: return static_cast<int>(Key::RButton);
    case Qt::MiddleButton: return static_cast<int>(Key::MButton);
    default: return -1;
  }
}
bool is_user_input(QEvent::Type t) {
  switch (t) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}
// `w` or one of its parents is `top` (across windows: a pop-up of a box belongs to the box).
bool within(const QWidget* w, const QWidget* top) {
  for (; w; w = w->parentWidget())
    if (w == top) return true;
  return false;
}

// The widget an event goes to. Qt hands a click or key to a window's native window before
// its widgets, so a native window counts as the widget it shows.
const QWidget* widget_of(QObject* obj) {
  if (const auto* w = qobject_cast<QWidget*>(obj)) return w;
  auto* win = qobject_cast<QWindow*>(obj);
  if (!win) return nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == win) return top;
  return nullptr;
}

// While busy, input reaches only a modal box opened by the work itself (not one that was
// open before it began) and the pop-ups it opens.
bool takes_input_while_busy(QObject* obj, const QWidget* modal_before_work) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == modal_before_work) modal = nullptr;
  QWidget* popup = QApplication::activePopupWidget();
  if (!modal && !popup) return false;
  const QWidget* w = widget_of(obj);
  return w && ((modal && within(w, modal)) || (popup && within(w, popup)));
}

// Input that a dialog open before the work began gets once the work is done: its clicks,
// wheel turns, keys and close, but not Escape, which the work takes as its stop.
bool held_for_dialog(QObject* obj, QEvent* ev, const QWidget* modal_before_work) {
  if (!modal_before_work) return false;
  switch (ev->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      if (static_cast<QKeyEvent*>(ev)->key() == Qt::Key_Escape) return false;
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Close:
      break;
    default:
      return false;
  }
  const QWidget* w = widget_of(obj);
  return w && within(w, modal_before_work);
}

// What makes a held event again when it is handed over. A pointer event is made then, from
// its figures now: the points of a pointer event are shared with its device's, which the
// events in between change.
std::function<std::unique_ptr<QEvent>()> remake_of(QEvent* ev) {
  switch (ev->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(ev);
      return [t = me->type(), pos = me->position(), scene = me->scenePosition(),
              global = me->globalPosition(), b = me->button(), bs = me->buttons(),
              mods = me->modifiers(), dev = me->pointingDevice(), ts = me->timestamp()] {
        auto c = std::make_unique<QMouseEvent>(t, pos, scene, global, b, bs, mods, dev);
        c->setTimestamp(ts);
        return std::unique_ptr<QEvent>(std::move(c));
      };
    }
    case QEvent::Wheel: {
      auto* we = static_cast<QWheelEvent*>(ev);
      return [pos = we->position(), global = we->globalPosition(), px = we->pixelDelta(),
              angle = we->angleDelta(), bs = we->buttons(), mods = we->modifiers(),
              phase = we->phase(), inv = we->inverted(), src = we->source(),
              dev = we->pointingDevice()] {
        return std::unique_ptr<QEvent>(
            std::make_unique<QWheelEvent>(pos, global, px, angle, bs, mods, phase, inv, src, dev));
      };
    }
    default: {
      std::shared_ptr<QEvent> copy(ev->clone());
      return [copy] { return std::unique_ptr<QEvent>(copy->clone()); };
    }
  }
}

bool is_click(const QEvent* ev) {
  return ev->type() == QEvent::MouseButtonPress || ev->type() == QEvent::MouseButtonRelease ||
         ev->type() == QEvent::MouseButtonDblClick;
}

// At rest, an Escape that closes a pop-up or a dialog is theirs, not a stop of work.
bool escape_is_taken(QObject* obj) {
  if (QApplication::activePopupWidget()) return true;
  const QWidget* w = widget_of(obj);
  return w && qobject_cast<const QDialog*>(w->window());
}
}  // namespace

void InputLatches::close_asked(QObject* obj) {
  QWidget* w = const_cast<QWidget*>(widget_of(obj));
  if (!w || !w->isWindow() || !w->property(kStopWorkOnClose).toBool()) return;
  // The close is the user's stop of the work, as Escape is.
  latched_[static_cast<int>(Key::Escape)] = true;
  for (const QPointer<QWidget>& c : closes_)
    if (c == w) return;
  closes_.emplace_back(w);
}

void InputLatches::close_held() {
  close_pending_ = false;
  // Other work began meanwhile: its end hands the closes over.
  if (busy()) return;
  std::vector<QPointer<QWidget>> closes;
  closes.swap(closes_);
  // Closed again as the window manager closes it, now that the window can ask what it asks
  // at a close (unsaved edits).
  for (const QPointer<QWidget>& w : closes)
    if (w && w->isVisible() && w->windowHandle()) w->windowHandle()->close();
}

bool InputLatches::eventFilter(QObject* obj, QEvent* ev) {
  // What the dialog gets after the held input waits for it: the order stays the user's.
  if (!busy() && replay_pending_ && held_for_dialog(obj, ev, held_for_)) {
    held_.push_back({QPointer<QObject>(obj), remake_of(ev), is_click(ev)});
    return true;
  }
  if (busy() && is_user_input(ev->type())) {
    // While busy, only a box or dialog opened by the work itself (and its pop-ups) takes
    // input. What answers it is not an interruption of the work: it is not latched.
    if (!takes_input_while_busy(obj, modal_before_work_)) {
      latch(ev);
      if (held_for_dialog(obj, ev, modal_before_work_)) {
        held_for_ = modal_before_work_;
        held_.push_back({QPointer<QObject>(obj), remake_of(ev), is_click(ev)});
      } else if (ev->type() == QEvent::Close && ev->spontaneous()) {
        close_asked(obj);
      }
      return true;
    }
    return QObject::eventFilter(obj, ev);
  }
  if (ev->type() == QEvent::ApplicationStateChange &&
      static_cast<QApplicationStateChangeEvent*>(ev)->applicationState() != Qt::ApplicationActive) {
    // Releases made in another program's window never come.
    for (bool& d : down_) d = false;
  }
  if (ev->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(ev)->key() == Qt::Key_Escape &&
      escape_is_taken(obj))
    return QObject::eventFilter(obj, ev);
  latch(ev);
  return QObject::eventFilter(obj, ev);
}

void InputLatches::latch(QEvent* ev) {
  switch (ev->type()) {
    case QEvent::KeyPress: {
      auto* ke = static_cast<QKeyEvent*>(ev);
      if (ke->key() == Qt::Key_Escape && !(escape_spent_ && ke->isAutoRepeat())) {
        int i = static_cast<int>(Key::Escape);
        down_[i] = true;
        latched_[i] = true;
      }
      break;
    }
    case QEvent::KeyRelease: {
      auto* ke = static_cast<QKeyEvent*>(ev);
      if (ke->key() == Qt::Key_Escape && !ke->isAutoRepeat()) {
        down_[static_cast<int>(Key::Escape)] = false;
        escape_spent_ = false;
      }
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(ev);
      int i = button_index(me->button());
      if (i >= 0) {
        down_[i] = true;
        latched_[i] = true;
        // Kept for a loop that asks where its stopping click was.
        const QPoint g = me->globalPosition().toPoint();
        press_x_[i] = g.x();
        press_y_[i] = g.y();
        press_known_[i] = true;
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      int i = button_index(static_cast<QMouseEvent*>(ev)->button());
      if (i >= 0) down_[i] = false;
      break;
    }
    default:
      break;
  }
}

void stop_work_on_close(QWidget* window) { window->setProperty(kStopWorkOnClose, true); }

void run_when_idle(QObject* owner, std::function<void()> work, int delay_ms) {
  QTimer::singleShot(delay_ms, owner, [owner, work = std::move(work)]() mutable {
    if (busy()) return run_when_idle(owner, std::move(work), 50);
    work();
  });
}

namespace {
WinBounds screen_area(int left, int top) {
  QScreen* s = QGuiApplication::screenAt(QPoint(left, top));
  if (!s) s = QGuiApplication::primaryScreen();
  const QRect r = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  return {r.x(), r.y(), r.width(), r.height()};
}
}  // namespace

void place_on_screen(QWidget* w, int left, int top, int width, int height, int fallback_width,
                     int fallback_height) {
  const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
  const WinBounds b = fit_window_bounds({left, top, width, height}, screen_area(left, top),
                                        fallback_width, fallback_height, least.width(),
                                        least.height());
  w->resize(b.width, b.height);
  w->move(b.left, b.top);
}

void move_on_screen(QWidget* w, int left, int top) {
  // A window not sized yet shows at its size hint.
  const QSize sz = w->testAttribute(Qt::WA_Resized) ? w->size() : w->sizeHint();
  const WinBounds b = fit_window_bounds({left, top, sz.width(), sz.height()},
                                        screen_area(left, top), sz.width(), sz.height(), 1, 1);
  w->move(b.left, b.top);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // Numbers in texts never depend on the locale.
  std::setlocale(LC_NUMERIC, "C");
  // A write beyond the file-size limit (ulimit -f) fails as on a full disk, where the
  // writers report it and leave the old file, instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // Qt's own dialogs and buttons (file dialogs, box buttons, edit menus) speak Japanese.
  auto* qt_texts = new QTranslator(this);
  if (qt_texts->load(QStringLiteral("qtbase_ja"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(qt_texts);
  latches_ = new InputLatches(this);
  installEventFilter(latches_);
  prev_boxes_ = set_message_box_handler(&boxes_);
  prev_input_ = set_input_source(latches_);
}

Application::~Application() {
  set_message_box_handler(prev_boxes_);
  set_input_source(prev_input_);
  removeEventFilter(latches_);
}

bool Application::notify(QObject* receiver, QEvent* ev) {
  try {
    return QApplication::notify(receiver, ev);
  } catch (const std::exception& e) {
    // The exception's type, then its text.
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    const std::string type = status == 0 && name ? name : typeid(e).name();
    std::free(name);
    trap(type + ": " + e.what());
  } catch (...) {
    trap("unknown exception");
  }
  return false;
}

void Application::trap(const std::string& what) {
  if (trap_) {
    trap_(what);
    return;
  }
  message_box(what, "exception", MB_OK | MB_ICONSTOP);
}

}  // namespace plat
