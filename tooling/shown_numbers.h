// The numbers a settings window shows, each with its caption, taken just before a typed value
// is committed. Once the window shows what it kept, say_corrections() tells in one box every
// number that is no longer what was typed or shown ("カッターの直径 : 99999999 → 400"): a value
// the window changed is never left to look as if it had been kept.
#pragma once
#include <string>
#include <vector>

class QLineEdit;

class TShown_numbers {
 public:
  // `caption` (CP932) and the edit's text now, or `typed` for the edit just typed in.
  void add(const std::string& caption, QLineEdit* edit);
  void add(const std::string& caption, QLineEdit* edit, const std::string& typed);
  // The lines "\r\ncaption : was → now" of the numbers that changed; "" when all were kept.
  std::string corrections() const;
  // The box (titled `title`) when a number changed; whether one did.
  bool say_corrections(const std::string& title) const;

 private:
  struct Shown {
    std::string caption;
    QLineEdit* edit;
    std::string text;
  };
  std::vector<Shown> shown_;
};
