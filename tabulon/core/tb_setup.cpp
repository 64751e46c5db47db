/*
 * Reads tabulon's set-up list, its definition files and its tool-data files into memory, and
 * selects one definition for the main window. reload_TB_setup drives the usual order:
 * get_TB_file_list fills the three parallel file lists from the lines after "#TB_FILES",
 * get_TB_data passes every trimmed line of every listed file to read_definition_line, and
 * select_TB_data_or_first puts the chosen block's fields into the view. One TBRegExp serves all
 * matching, so each get_group call reads the groups of the run_match just before it. Each step
 * reports to the view's trace, and read failures also raise a system-modal error box.
 */
#include "tabulon/core/tb_setup.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "platform/core/msgbox.h"
#include "tabulon/core/tb_text.h"

namespace {

// Callers trim first, so a line with blanks before its ';' is skipped too.
bool skipped(const std::string& line) { return line.empty() || line[0] == ';'; }

// The whole text must be digits in range: "12" gives true, while "12a", "" and "99999999999" give
// false.
bool to_int32(const std::string& digits, std::int32_t& out) {
  const char* e = digits.data() + digits.size();
  auto r = std::from_chars(digits.data(), e, out);
  return r.ec == std::errc() && r.ptr == e;
}

void read_error(const std::string& text) {
  plat::message_box(text, "Read Error", plat::MB_OK | plat::MB_ICONERROR | plat::MB_SYSTEMMODAL);
}

// The key is what read_definition_line compares; group 2 of a pattern is the value, cut at the
// first ';', so "#EXT nc ; old" gives "nc " and then "nc" after trimming.
struct HashPattern {
  const char* key;
  const char* pattern;
};
// Tried in this order; the first that matches decides.
const HashPattern kHash[] = {
    {"EXT", "/^#\\s*(EXT)\\s+([^;]+)/"},
    {"MEMO", "/^#\\s*(MEMO)\\s+([^;]+)/"},
    {"TB-O-NUM", "/^#\\s*(TB-O-NUM)\\s+([^;]+)/"},
    {"TB-ADD-NCD", "/^#\\s*(TB-ADD-NCD)\\s+([^;]+)/"},
    {"TB-TOOL-DATA", "/^#\\s*(TB-TOOL-DATA)\\s+([^;]+)/"},
    {"TB-END", "/^#\\s*(TB-END)\\b/"},
    {"TB", "/^#\\s*(TB)\\s+([^;]+)/"},
};
// The text after "=" must start with 's' (for NECESSARY also '/'), so "%PRE-CONV = s/a/b/" is
// taken and "%PRE-CONV = x" is dropped without a word.
const HashPattern kPercent[] = {
    {"PRE-CONV", "/^%\\s*(PRE-CONV)\\s*=\\s*(s.+)$/"},
    {"VLM-TOOL", "/^%\\s*(VLM-TOOL)\\s*=\\s*(s.+)$/"},
    {"TOOL-CONV", "/^%\\s*(TOOL-CONV)\\s*=\\s*(s.+)$/"},
    {"CODE-CONV", "/^%\\s*(CODE-CONV)\\s*=\\s*(s.+)/"},
    {"NECESSARY", "/^%\\s*(NECESSARY)\\s*=\\s*([s\\/].+)$/"},
};

// Shown in the log and appended to the error box only when the set-up list does not exist.
const std::string kFirstStart =
    "velmor を一度起動してください。最初の起動で、このフォルダに 0_TB_setup.txt と定義ファイル"
    "の見本が書き出されます。その後で「設定の再読込」を押してください。";

// Group 1 is the tool number; groups 2 to 4 are the bodies of the N, T and H comments, each up to
// its ')'.
const char* const kToolLine =
    "/^\\s*%TB\\s+T\\s*=\\s*(\\d+)\\s+\\(VLM\\s+N\\d+\\s+([^)]+)[^(]+\\(VLM\\s+T\\d+\\s+([^)]+)"
    "[^(]+\\(VLM\\s+H\\d+\\s+([^)]+)/";
// Only N and T: the T body holds no blanks and nothing may follow its ')', so H stays empty.
const char* const kToolLineNoHolder =
    "/^\\s*%TB\\s+T\\s*=\\s*(\\d+)\\s+\\(VLM\\s+N\\d+\\s+([^)]+)[^(]+\\(VLM\\s+T\\d+\\s+"
    "([^)\\s]+)\\s*\\)\\s*$/";

}  // namespace

// ---- tool data ------------------------------------------------------------------------------

int TVLM_tool_list::find_VLM_tool(std::int32_t number) const {
  // Linear search; set_VLM_tool keeps numbers unique, so the first match is the only one.
  for (std::size_t k = 0; k < tools_.size(); ++k)
    if (tools_[k].number == number) return static_cast<int>(k);
  return -1;
}

// A replaced tool keeps the position where its number first appeared.
void TVLM_tool_list::set_VLM_tool(const TVLM_TOOL& t) {
  const int k = find_VLM_tool(t.number);
  if (k >= 0) tools_[static_cast<std::size_t>(k)] = t;
  else tools_.push_back(t);
}

// Tools are merged into the list without clearing it, so several files add up and a later file's
// tool replaces an earlier one; a readable file with no tool lines still gives true.
bool TVLM_tool_list::get_VLM_tool_data(std::string_view path, TTabulon_view& view,
                                       TBRegExp& re) {
  std::vector<std::string> lines;
  if (!tb_read_lines(native_path(path), lines, true)) {
    read_error(std::string(path) + "\r\n" + " を読み込めませんでした");
    return false;
  }
  for (const auto& raw : lines) {
    const std::string line = tb_trim(raw);
    if (skipped(line)) continue;
    TVLM_TOOL t;
    try {
      // The full form is tried first; both patterns number their groups alike, so the reads below
      // work after either match.
      if (re.run_match(kToolLine, line)) t.H = re.get_group(4);
      else if (!re.run_match(kToolLineNoHolder, line)) continue;
    } catch (const EBRegExpError& e) {
      // a line too tangled for the engine's budget is no tool line
      view.trace_line(" 警告 : " + std::string(e.what()) + " : " + line.substr(0, 80));
      continue;
    }
    // A number that does not fit, such as T=99999999999, is traced and its line skipped rather
    // than stored wrapped.
    if (!to_int32(re.get_group(1), t.number)) {
      view.trace_line(" 警告 : 工具番号が範囲外のため無視します : " + line);
      continue;
    }
    t.N = re.get_group(2);
    t.T = re.get_group(3);
    set_VLM_tool(t);
  }
  return true;
}

// ---- set-up list and definitions -------------------------------------------------------------

TTB_setup::TTB_setup(TTabulon_view& view, TBRegExp& re) : view_(view), re_(re) {
  // The engine may outlive this object, so the destructor must remove this hook, which captures
  // this.
  re_.on_trace = [this](const std::string& t) { view_.trace_line(t); };
}

TTB_setup::~TTB_setup() { re_.on_trace = nullptr; }

// Clears the three file lists even when reading then fails; they are always pushed together, so
// each index names one definition file.
bool TTB_setup::get_TB_file_list(std::string_view setup_path) {
  view_.trace_line("");
  view_.trace_line("******** Tex_func.get_TB_file_list ********");
  view_.trace_line("");
  tb_files.clear();
  tb_file_lines.clear();
  tb_file_names.clear();
  std::vector<std::string> lines;
  if (!tb_read_lines(native_path(setup_path), lines, true)) {
    std::string msg = std::string(setup_path) + " を読み込めませんでした";
    std::error_code ec;
    // The error_code form does not throw; a missing file is told apart from one that exists but
    // cannot be read.
    if (!std::filesystem::exists(native_path(setup_path), ec)) {
      // The first start, before velmor has written the set-up: say what to do.
      msg += "\r\n\r\n" + kFirstStart;
      view_.log_emph(kFirstStart);
    }
    read_error(msg);
    view_.trace_line(" ERR : " + std::string(setup_path) + " を読み込めませんでした");
    return false;
  }
  bool taking = false;
  for (const auto& raw : lines) {
    std::string line = tb_trim(raw);
    if (skipped(line)) continue;
    if (line[0] == '#') {
      std::string s = line;
      // Case-insensitive: "# tb_files more" becomes exactly "#TB_FILES" and starts taking; any
      // other '#' line stops taking until the next such header.
      taking = re_.run_subst("s/^\\s*#\\s*TB_FILES\\b.*$/#TB_FILES/i", s) && s == "#TB_FILES";
      if (taking) view_.trace_line(" ok! : " + s);
      continue;
    }
    if (!taking) continue;
    // A line of one character or less resolves to "" and is skipped; relative names are taken
    // against setup_folder.
    std::string full = full_path_cur(line, setup_folder);
    if (full.empty()) continue;
    tb_files.push_back(full);
    tb_file_lines.push_back(line);
    // An empty entry per file, so read_definition_line can append the names that file defines by
    // index.
    tb_file_names.emplace_back();
    view_.trace_line("        (TB) " + line);
  }
  return true;
}

// Takes one trimmed, non-empty line; `open` and `cur` carry the current block from line to line
// and from file to file. '#' lines are tried against kHash in order and the first match decides;
// '#' lines that match nothing are ignored.
void TTB_setup::read_definition_line(const std::string& line, std::size_t file, bool& open,
                                     int& cur) {
  if (line[0] == '#') {
    for (const auto& h : kHash) {
      if (!re_.run_match(h.pattern, line)) continue;
      const std::string key = h.key;
      // A repeated name starts a fresh block at the old index, so everything the earlier block
      // read is lost and its combo item is not added twice; a "#TB" inside an open block simply
      // starts the next one.
      if (key == "TB") {
        const std::string name = tb_trim(re_.get_group(2));
        TTB_DATA d;
        d.name = name;
        d.file_name = tb_file_name(tb_files[file]);
        d.folder = tb_folder_of(tb_files[file]);
        int found = -1;
        for (std::size_t k = 0; k < tb_data.size(); ++k)
          if (tb_data[k].name == name) {
            found = static_cast<int>(k);
            break;
          }
        if (found >= 0) {
          view_.trace_line(" 警告 : " + name + " は多重定義のため次のデータで上書き処理を行います ");
          tb_data[static_cast<std::size_t>(found)] = std::move(d);
          cur = found;
        } else {
          tb_data.push_back(std::move(d));
          cur = static_cast<int>(tb_data.size()) - 1;
          view_.combo_add(" " + name + " ");
          // Only the first definition sets the combo text, which reload_TB_setup uses when no text
          // was kept.
          if (tb_data.size() == 1) view_.set_combo_text(" " + name);
        }
        tb_file_names[file] += name + " ";
        open = true;
        view_.trace_line(" ok! : TB : " + name + " ( " + std::to_string(cur) + " )");
        return;
      }
      if (key == "TB-END") {
        // The early return keeps cur from indexing an empty tb_data.
        if (tb_data.empty()) return;  // no block read yet
        // The definition file itself is listed as a tool-data file of the block it ends.
        tb_data[static_cast<std::size_t>(cur)].tool_files.push_back(tb_files[file]);
        view_.trace_line("      : #TB-TOOL-DATA " + tb_files[file]);
        open = false;
        return;
      }
      // EXT, MEMO, TB-O-NUM, TB-ADD-NCD and TB-TOOL-DATA count only inside a block.
      if (!open) return;
      TTB_DATA& d = tb_data[static_cast<std::size_t>(cur)];
      const std::string value = tb_trim(re_.get_group(2));
      if (key == "EXT") {
        d.ext = value;
        view_.trace_line("      : #EXT  " + value);
      } else if (key == "MEMO") {
        d.memo = value;
        view_.trace_line("      : #MEMO " + value);
      } else if (key == "TB-O-NUM") {
        d.o_num = value;
        view_.trace_line("      : #TB-O-NUM " + value);
      } else if (key == "TB-ADD-NCD") {
        d.add_ncd.push_back(value);
        view_.trace_line("      : #TB-ADD-NCD " + value);
      } else {
        d.tool_files.push_back(value);
        view_.trace_line("      : #TB-TOOL-DATA " + value);
      }
      return;
    }
    return;
  }
  // '%' lines outside a block are ignored, as is one that matches no kPercent pattern.
  if (line[0] != '%' || !open) return;
  for (const auto& p : kPercent) {
    if (!re_.run_match(p.pattern, line)) continue;
    TTB_DATA& d = tb_data[static_cast<std::size_t>(cur)];
    const std::string key = p.key;
    const std::string expr = re_.get_group(2);
    d.raw_lines.push_back(line);
    d.keywords.push_back(key);
    d.expressions.push_back(expr);
    // VLM-TOOL gets no list of its own; it is kept only in the three parallel lists.
    if (key == "PRE-CONV") d.pre_conv.push_back(expr);
    else if (key == "TOOL-CONV") d.tool_conv.push_back(expr);
    else if (key == "CODE-CONV") d.code_conv.push_back(expr);
    else if (key == "NECESSARY") d.necessary.push_back(expr);
    view_.trace_line("      : " + d.name + " : " + key + " = " + expr);
    return;
  }
}

std::string TTB_setup::not_sjis_warning(std::string_view file) {
  return " 警告 : " + path_text(native_path(file)) + " は Shift-JIS ではなく UTF-8 で書かれています。" +
         "\r\n" + "        日本語の名前や文字は正しく読めません。Shift-JIS で保存してください。";
}

// Both sides go through forward_slashes, so "a\b.txt" and "a/b.txt" count as the same file.
bool TTB_setup::is_not_sjis(const TTB_DATA& d) const {
  const std::string path = d.folder + d.file_name;
  for (const auto& f : not_sjis_files)
    if (forward_slashes(f) == forward_slashes(path)) return true;
  return false;
}

// open and cur live across all files, so a block begun in one file may end in the next. The first
// unreadable file stops the reading with false and leaves tb_data partly filled.
bool TTB_setup::get_TB_data() {
  tb_data.clear();
  not_sjis_files.clear();
  selected = -1;
  bool open = false;
  int cur = 0;
  if (tb_files.empty()) {
    read_error("読み込む TB 設定ファイル名が指定されていません");
    return false;
  }
  for (std::size_t k = 0; k < tb_files.size(); ++k) {
    std::vector<std::string> lines;
    std::string bytes;
    if (!read_file_bytes(native_path(tb_files[k]), bytes)) {
      read_error(tb_files[k] + "を読み込めませんでした");
      return false;
    }
    // Definitions are Shift-JIS: a file saved as UTF-8 is read, but its names and texts are
    // not what the user wrote.
    const bool bom = tb_drop_byte_order_mark(bytes);
    // The file is still read; only the warning in trace and log marks it.
    if (bom || tb_is_utf8_text(bytes)) {
      not_sjis_files.push_back(tb_files[k]);
      const std::string msg = not_sjis_warning(tb_files[k]);
      view_.trace_line(msg);
      view_.log_line(msg);
    }
    tb_split_lines(std::move(bytes), lines, true);
    for (const auto& raw : lines) {
      const std::string line = tb_trim(raw);
      if (skipped(line)) continue;
      read_definition_line(line, k, open, cur);
    }
  }
  // A block still open after the last file is an error, even though its data stay in tb_data.
  if (open) {
    const std::string msg = " ERR : #TB " + tb_data[static_cast<std::size_t>(cur)].name +
                            " に終了文字の #TB-END がありませんでした。";
    view_.log_emph(msg);
    view_.trace_line("");
    view_.trace_line(msg);
    return false;
  }
  return true;
}

bool TTB_setup::reload_TB_setup(std::string_view setup_path) {
  // Taken before clearing, because reading the definitions sets the combo text to the first name.
  const std::string kept = view_.combo_text();
  view_.combo_clear();
  // On failure the combo stays empty and definitions_changed is not called.
  if (!get_TB_file_list(setup_path) || !get_TB_data()) return false;
  view_.definitions_changed();
  // with no text to keep, the first definition (now the combo text) is selected
  select_TB_data_or_first(tb_trim(kept).empty() ? view_.combo_text() : kept, false);
  return true;
}

// Example: a saved "MC-A" that no file defines any more, with "MC-B" first, selects MC-B and the
// log says so. The fallback passes false so the warning just written to the log is not wiped by
// clearing the display.
bool TTB_setup::select_TB_data_or_first(std::string_view name, bool clear_log) {
  if (select_TB_data(name, clear_log)) {
    // the user's own choice: what gave way before is past
    if (clear_log) fallback_warning.clear();
    return true;
  }
  // No definitions at all: nothing is selected and nothing is logged.
  if (tb_data.empty()) return false;
  const std::string msg = " 警告 : 変換設定 " + tb_trim(name) + " がないため " +
                          tb_trim(tb_data[0].name) + " を使います";
  view_.trace_line(msg);
  view_.log_line(msg);
  fallback_warning = msg;
  return select_TB_data(tb_data[0].name, false);
}

// Selection and the extension and O-number fields are reset first, so a failed lookup leaves
// nothing selected and those fields empty. Names are compared trimmed on both sides, so the
// combo's " MC-A " matches "MC-A".
bool TTB_setup::select_TB_data(std::string_view name, bool clear_log) {
  if (clear_log) view_.clear_display();
  selected = -1;
  view_.set_field(TB_field::D_ext, "");
  view_.set_field(TB_field::D_O_num, "");
  const std::string want = tb_trim(name);
  if (tb_data.empty() || want.empty()) return false;
  for (std::size_t k = 0; k < tb_data.size(); ++k) {
    if (tb_trim(tb_data[k].name) != want) continue;
    selected = static_cast<int>(k);
    // Written in the same blank-padded form as the combo items.
    view_.set_combo_text(" " + want + " ");
    view_.set_field(TB_field::D_ext, tb_data[k].ext);
    // Without #TB-O-NUM the field keeps the "" set above.
    if (!tb_data[k].o_num.empty()) view_.set_field(TB_field::D_O_num, tb_data[k].o_num);
    combo_vis_TB_data();
    return true;
  }
  return false;
}

// Writes the selected block to the trace; nothing when none is selected.
void TTB_setup::combo_vis_TB_data() {
  const TTB_DATA* d = current();
  if (!d) return;
  view_.trace_line("");
  view_.trace_line("******** Tex_func.combo_vis_TB_data ********");
  view_.trace_line("");
  view_.trace_line("#TB           : " + d->name);
  view_.trace_line("#MEMO         : " + d->memo);
  view_.trace_line("#EXT          : " + d->ext);
  view_.trace_line("#TB-O-NUM     : " + d->o_num);
  for (const auto& f : d->tool_files) view_.trace_line("#TB-TOOL-DATA   : " + f);
  for (const auto& f : d->add_ncd) view_.trace_line("#TB-ADD-NCD   : " + f);
  view_.trace_line("");
  // keywords and expressions are filled together, so one index fits both.
  for (std::size_t k = 0; k < d->keywords.size(); ++k)
    view_.trace_line("%" + d->keywords[k] + " = " + d->expressions[k]);
}
