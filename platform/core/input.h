// Key and mouse polling inside long work, and the busy flag.
//
// A long loop asks key_down(Key::Escape) between steps. The answer is "down now, or pressed
// since the last read" (the read clears the latch). The GUI feeds the latches from an
// application event filter and lets a poll run the event loop at most every ~30 ms; tests
// install ScriptedInput. Only a press made while the work runs stops it: the latches are
// cleared as the work begins (the busy guard does it when taken; work that runs without the
// guard calls clear_latches()).
#pragma once
#include <cstdint>
#include <deque>

namespace plat {

enum class Key : int { Escape = 0, LButton = 1, RButton = 2, MButton = 3 };
constexpr int kKeyCount = 4;

class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual bool key_down(Key k) = 0;
  // Pressed since the last read only (the read clears the latch): a button held down from
  // before does not count. Sources without the difference answer as key_down.
  virtual bool key_pressed(Key k) { return key_down(k); }
  // Screen position of the last press of a mouse button (false when none is known).
  virtual bool press_position(Key k, int& x, int& y) {
    (void)k, (void)x, (void)y;
    return false;
  }
  // Forgets every press made so far, and a key that counts as down without a release seen.
  // A mouse button held now stays down (a held button repeats).
  virtual void clear() {}
  // The outermost busy work has ended.
  virtual void work_ended() {}
  // Work that a mouse click stopped: the clicks made so far were its stop, not input that a
  // dialog open before the work gets once the work is done.
  virtual void click_stopped_work() {}
  // Work that an Escape stopped: that press is spent. A key still held from it counts as up
  // (its repeats too) until it is released and pressed again.
  virtual void escape_stopped_work() {}
};

// Reads a latch through the installed source (false when none is installed).
bool key_down(Key k);
inline bool escape_pressed() { return key_down(Key::Escape); }
// Pressed since the last read, whether or not it is down now (see InputSource::key_pressed).
bool key_pressed(Key k);
// Any mouse button down or pressed since the last read.
bool mouse_button_down();

// The screen position of the last latched press of a mouse button; false when none is known.
bool press_position(Key k, int& x, int& y);

InputSource* set_input_source(InputSource* s);

// Work that a mouse click stopped calls this (see InputSource::click_stopped_work).
void click_stopped_work();
// Work that an Escape stopped calls this (see InputSource::escape_stopped_work): one press
// stops one piece of work.
void escape_stopped_work();

// Work that begins calls this: presses made before it are not its interruption. Does nothing
// while the program is busy (inner work keeps the presses meant for the work around it).
void clear_latches();

// Sees every read of the latches while it is installed, so that work can tell afterwards
// whether an Escape that an inner loop read (and so cleared) ended it.
class EscapeWatch : public InputSource {
 public:
  EscapeWatch() { prev_ = set_input_source(this); }
  ~EscapeWatch() override { set_input_source(prev_); }
  EscapeWatch(const EscapeWatch&) = delete;
  EscapeWatch& operator=(const EscapeWatch&) = delete;
  bool key_down(Key k) override {
    const bool down = prev_ && prev_->key_down(k);
    if (down && k == Key::Escape) seen_ = true;
    return down;
  }
  bool key_pressed(Key k) override {
    const bool pressed = prev_ && prev_->key_pressed(k);
    if (pressed && k == Key::Escape) seen_ = true;
    return pressed;
  }
  bool press_position(Key k, int& x, int& y) override {
    return prev_ && prev_->press_position(k, x, y);
  }
  void clear() override {
    if (prev_) prev_->clear();
  }
  void work_ended() override {
    if (prev_) prev_->work_ended();
  }
  void click_stopped_work() override {
    if (prev_) prev_->click_stopped_work();
  }
  void escape_stopped_work() override {
    if (prev_) prev_->escape_stopped_work();
  }
  bool seen() const { return seen_; }

 private:
  InputSource* prev_ = nullptr;
  bool seen_ = false;
};

// Test double: each key answers from its own queue (then false). `escape_after(n)` makes
// the n-th read of Escape (1-based) answer true.
class ScriptedInput : public InputSource {
 public:
  ScriptedInput() { prev_ = set_input_source(this); }
  ~ScriptedInput() override { set_input_source(prev_); }
  ScriptedInput(const ScriptedInput&) = delete;
  ScriptedInput& operator=(const ScriptedInput&) = delete;

  bool key_down(Key k) override;
  void press(Key k) { queue[static_cast<int>(k)].push_back(true); }
  void escape_after(int n) { escape_at_ = n; }
  // The press of `k` lies at screen point (x, y).
  void press_at(Key k, int x, int y) {
    pos_[static_cast<int>(k)] = {x, y, true};
  }
  bool press_position(Key k, int& x, int& y) override;
  void click_stopped_work() override { ++clicks_stopped; }

  std::deque<bool> queue[kKeyCount];
  int reads[kKeyCount] = {};
  int clicks_stopped = 0;  // calls of click_stopped_work

 private:
  InputSource* prev_ = nullptr;
  int escape_at_ = -1;
  struct Pos { int x = 0, y = 0; bool set = false; };
  Pos pos_[kKeyCount];
};

// The program-wide busy flag: set while a long command runs. While it is set the GUI's
// event filter only latches user input (a box or dialog the work opens takes its own), so
// nothing re-enters; a dialog that was open before gets its input once the work ends.
// Taking the guard clears the latches.
bool busy();
class BusyGuard {
 public:
  BusyGuard();
  ~BusyGuard();
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  // false when the program was already busy (the command must refuse to start).
  bool acquired() const { return acquired_; }

 private:
  bool acquired_;
};

}  // namespace plat
