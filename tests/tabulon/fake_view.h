// A main window for the core of tabulon that only records.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tabulon/core/tabulon_view.h"

class FakeView : public TTabulon_view {
 public:
  struct Line {
    std::string text;
    bool emph;
  };
  // Empties both the log and the trace at once, and counts each call in clears so a test can check
  // how often the display was reset.
  void clear_display() override {
    log.clear();
    trace.clear();
    ++clears;
  }
  void log_line(const std::string& t) override { log.push_back({t, false}); }
  // Pushes a blank plain line first, so each emphasised message takes two log entries; errors()
  // returns only the second.
  void log_emph(const std::string& t) override {
    log.push_back({"", false});
    log.push_back({t, true});
  }
  void trace_line(const std::string& t) override { trace.push_back(t); }
  std::string caption() override { return caption_; }
  void set_caption(const std::string& t) override {
    caption_ = t;
    captions.push_back(t);
  }
  void combo_clear() override { items.clear(); }
  void combo_add(const std::string& i) override { items.push_back(i); }
  std::string combo_text() override { return combo; }
  void set_combo_text(const std::string& t) override { combo = t; }
  // Reading through the map's operator[] inserts unset keys, so an unset field reads as an empty
  // string and an unset check reads as false.
  std::string field(TB_field f) override { return fields[f]; }
  void set_field(TB_field f, const std::string& t) override { fields[f] = t; }
  bool checked(TB_check c) override { return checks[c]; }
  // Counts calls so a test can check how often the menus were rebuilt.
  void definitions_changed() override { ++menus; }

  // The emphasised lines.
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& l : log)
      if (l.emph) out.push_back(l.text);
    return out;
  }
  // Matches only a whole logged line, never part of one.
  bool logged(const std::string& t) const {
    for (const auto& l : log)
      if (l.text == t) return true;
    return false;
  }
  bool traced(const std::string& t) const {
    for (const auto& l : trace)
      if (l == t) return true;
    return false;
  }

  std::vector<Line> log;
  std::vector<std::string> trace, items, captions;
  // set_caption replaces caption_ and also appends to captions.
  std::string caption_ = "Tabulon Version 1.01 ", combo;
  // The start position as the window shows it before its INI file has one.
  std::map<TB_field, std::string> fields{
      {TB_field::D_START_X, "0"}, {TB_field::D_START_Y, "0"}, {TB_field::D_START_Z, "100."}};
  std::map<TB_check, bool> checks;
  int clears = 0, menus = 0;
};
