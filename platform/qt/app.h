// The Qt side of the platform layer: message boxes, input latches and the application
// object with its exception trap. Programs are started and files opened by the core's
// spawn path (platform/core/system.h).
#pragma once
#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/input.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"

namespace plat {

// Application-modal QMessageBox for message_box().
class QtMessageBoxes : public MessageBoxHandler {
 public:
  int show(const std::string& text, const std::string& caption, unsigned flags) override;
};

// Application event filter that feeds the Escape and mouse latches, and a poll that runs the
// event loop at most every ~30 ms. While the program is busy, user input other than the
// latched keys and buttons is swallowed so that no command re-enters. An Escape that closes
// a pop-up or a dialog is not latched. A window marked with stop_work_on_close that the user
// closes while busy stops the work as Escape does and closes once the work is done.
class InputLatches : public QObject, public InputSource {
  Q_OBJECT
 public:
  explicit InputLatches(QObject* parent = nullptr);
  bool key_down(Key k) override;
  bool key_pressed(Key k) override;
  bool press_position(Key k, int& x, int& y) override;
  void clear() override;
  // Hands the held input (see below) to its windows.
  void work_ended() override;
  // Drops the clicks held for the dialog: they stopped the work.
  void click_stopped_work() override;
  // Spends the Escape that stopped the work: a key still held counts as up until released.
  void escape_stopped_work() override;
  // Minimum time between two event-loop turns of a poll.
  static constexpr std::uint32_t kPollIntervalMs = 30;
  // The modal dialog that was open when the running work began: it takes no input until the
  // work is done. Its clicks and keys (but Escape, the work's stop) are held until then, not
  // lost.
  QWidget* modal_before_work() const { return modal_before_work_; }

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  // Feeds the Escape and mouse latches from a key or mouse event.
  void latch(QEvent* ev);
  // Runs the event loop once when a poll interval has passed since the last turn.
  void pump();
  bool down_[kKeyCount] = {};
  bool latched_[kKeyCount] = {};
  int press_x_[kKeyCount] = {}, press_y_[kKeyCount] = {};
  bool press_known_[kKeyCount] = {};
  bool escape_spent_ = false;  // the Escape held down has stopped work: its repeats are not new
  QPointer<QWidget> modal_before_work_;
  struct Held {
    QPointer<QObject> to;
    std::function<std::unique_ptr<QEvent>()> remake;
    bool click = false;  // a mouse button's press, release or double click
  };
  std::vector<Held> held_;
  QPointer<QWidget> held_for_;  // the dialog they are held for
  bool replay_pending_ = false;
  void replay_held();
  // Windows the user closed (the window manager's close) while the work ran: the close
  // stopped the work as Escape does, and is carried out once the work is done.
  std::vector<QPointer<QWidget>> closes_;
  bool close_pending_ = false;
  void close_asked(QObject* obj);
  void close_held();
  std::uint32_t last_pump_ = 0;
  bool pumping_ = false;
};

// The window manager's close of `window` while the program is busy stops the work as Escape
// does; the close is carried out once the work is done (see InputLatches).
void stop_work_on_close(QWidget* window);

// Runs `work` from the event loop, after what is being handled now (a drop hands its files over
// so, since the drag's source waits for the drop to end). Work begun in between - an event
// already waiting that starts a run - is not run under: `work` waits for its end.
void run_when_idle(QObject* owner, std::function<void()> work, int delay_ms = 0);

// Sets a window's stored bounds kept on the screen they name (else the primary screen): see
// fit_window_bounds; the least size is the window's own minimum.
void place_on_screen(QWidget* w, int left, int top, int width, int height, int fallback_width,
                     int fallback_height);
// The same for a stored place at the window's present size.
void move_on_screen(QWidget* w, int left, int top);

// QApplication with the exception trap: whatever escapes an event handler is handed to the
// trap handler (the program's own box); without one a plain box is shown. LC_NUMERIC is
// reset to "C" once the object exists, Qt's own texts are Japanese, and the Qt platform
// services are installed.
class Application : public QApplication {
  Q_OBJECT
 public:
  Application(int& argc, char** argv);
  ~Application() override;
  bool notify(QObject* receiver, QEvent* ev) override;

  // Called with the exception's text (CP932); the handler may quit the application.
  using TrapHandler = std::function<void(const std::string& what)>;
  void set_trap_handler(TrapHandler h) { trap_ = std::move(h); }
  InputLatches* latches() { return latches_; }

 private:
  void trap(const std::string& what);
  TrapHandler trap_;
  InputLatches* latches_ = nullptr;
  QtMessageBoxes boxes_;
  MessageBoxHandler* prev_boxes_ = nullptr;
  InputSource* prev_input_ = nullptr;
};

}  // namespace plat
