/*
 * Records each shown number with its caption and the text it had when it was added. It then
 * compares that text with the edit's current text, so that it can list, and announce in one
 * message box, every number the window changed.
 */
#include "tooling/shown_numbers.h"

#include <QLineEdit>
#include <algorithm>
#include <cmath>

#include "platform/core/msgbox.h"
#include "platform/qt/qtext.h"
#include "tooling/core/color_pick.h"

void TShown_numbers::add(const std::string& caption, QLineEdit* edit) {
  add(caption, edit, plat::from_qstring(edit->text()));
}

void TShown_numbers::add(const std::string& caption, QLineEdit* edit, const std::string& typed) {
  shown_.push_back({caption, edit, typed});
}

std::string TShown_numbers::corrections() const {
  std::string changed;
  for (const Shown& b : shown_) {
    double was = 0, now = 0;
    const std::string text = plat::from_qstring(b.edit->text());
    if (!b.edit->isVisible() || !real_of_text(b.text, was) || !real_of_text(text, now)) continue;
    // A change counts only beyond a relative tolerance: a value of 400 allows 0.2, so 400.1 stays
    // silent, and below 1 the allowance stays 0.0005. Hidden edits and texts that are not numbers
    // are skipped before this test.
    if (std::fabs(now - was) <= 0.0005 * std::max(1.0, std::fabs(was))) continue;
    changed += "\r\n" + b.caption + " : " + b.text + " → " + text;
  }
  return changed;
}

bool TShown_numbers::say_corrections(const std::string& title) const {
  const std::string changed = corrections();
  if (changed.empty()) return false;
  plat::message_box("入力された値は次のように直されました。" + changed, title,
                    plat::MB_OK | plat::MB_ICONINFORMATION);
  return true;
}
