/*
 * Forwards the free key, mouse and stop calls to one InputSource held in a file-wide pointer; with
 * none installed, reads answer false and the stop calls do nothing. A nesting count marks busy
 * work: only the outermost BusyGuard takes it, and its destructor tells the source that the work
 * has ended.
 */
#include "platform/core/input.h"

namespace plat {

namespace {
InputSource* g_source = nullptr;
int g_busy = 0;
}  // namespace

bool key_down(Key k) { return g_source ? g_source->key_down(k) : false; }

bool key_pressed(Key k) { return g_source ? g_source->key_pressed(k) : false; }

bool mouse_button_down() {
  // Read all three, so every latch is cleared.
  bool l = key_down(Key::LButton);
  bool r = key_down(Key::RButton);
  bool m = key_down(Key::MButton);
  return l || r || m;
}

bool press_position(Key k, int& x, int& y) {
  return g_source ? g_source->press_position(k, x, y) : false;
}

bool ScriptedInput::press_position(Key k, int& x, int& y) {
  const Pos& p = pos_[static_cast<int>(k)];
  if (!p.set) return false;
  x = p.x;
  y = p.y;
  return true;
}

InputSource* set_input_source(InputSource* s) {
  InputSource* prev = g_source;
  g_source = s;
  return prev;
}

bool ScriptedInput::key_down(Key k) {
  int i = static_cast<int>(k);
  ++reads[i];
  // Reads are counted before the queue is looked at, so with escape_after(3) the first two reads
  // answer from the queue and the third and every later one answer true.
  if (k == Key::Escape && escape_at_ > 0 && reads[i] >= escape_at_) return true;
  if (queue[i].empty()) return false;
  bool v = queue[i].front();
  queue[i].pop_front();
  return v;
}

void click_stopped_work() {
  if (g_source) g_source->click_stopped_work();
}

void escape_stopped_work() {
  if (g_source) g_source->escape_stopped_work();
}

void clear_latches() {
  if (g_busy == 0 && g_source) g_source->clear();
}

bool busy() { return g_busy > 0; }

// The count is raised only after clear_latches, which does nothing once the count is above zero.
BusyGuard::BusyGuard() : acquired_(g_busy == 0) {
  if (!acquired_) return;
  clear_latches();
  ++g_busy;
}
BusyGuard::~BusyGuard() {
  if (acquired_ && --g_busy == 0 && g_source) g_source->work_ended();
}

}  // namespace plat
