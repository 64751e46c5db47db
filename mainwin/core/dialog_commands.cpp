/*
 * Connects the find, external-program, about and help items of the menu to the session. Find
 * settings are kept as keys in the settings list, and external-program settings in the display
 * record. find_in_session loads the find settings and runs the search through FindHost, which
 * forwards the dialog, the found line and the hit list to the window. run_other_exec shows its
 * dialog, stores the choices, may save the program to the temporary file, then starts the chosen
 * program and sets the working folder back on every return. register_dialog_commands binds the
 * Tags to these functions.
 */
#include "mainwin/core/dialog_commands.h"

#include <system_error>

#include "common/ats_func.h"
#include "common/text_file.h"
#include "mainwin/core/command_table.h"
#include "mainwin/core/find_ncd.h"
#include "mainwin/core/host_adapter.h"
#include "mainwin/core/menu_commands.h"
#include "mainwin/core/nc_file.h"
#include "mainwin/core/session.h"
#include "mainwin/core/small_dialogs.h"
#include "platform/core/cp932.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoHelpText = "ヘルプファイルは同梱されていません。";

// The find's calls up, over the window.
class FindHost : public FIND_HOST {
 public:
  // Holds references only; it lives for the length of one find_in_session call.
  FindHost(TSession& s, TVLM_ui& ui) : s_(s), ui_(ui) {}
  int open_find_dialog(FIND_SETTINGS& f) override { return ui_.dialogs().find_dialog(f); }
  // Resets the start of the marked range to block 0 before the panel and listing are redrawn.
  void line_found(int) override {
    s_.nc().pos.mark_first = 0;
    ui_.panel().panel_refresh();
    ui_.listing().listing_refresh();
  }
  // The hits are moved into the list window, so the caller's list is left moved-from.
  void list_hits(const std::string& caption, FIND_HITS&& hits) override {
    ui_.lists().show_find_results(caption, std::move(hits));
  }

 private:
  TSession& s_;
  TVLM_ui& ui_;
};

}  // namespace

// read_env_str and read_env_int append any missing key with its default, so all four keys exist in
// the list after this call; both texts come back upper-cased by upper_sjis.
FIND_SETTINGS load_find_settings(TSession& s) {
  FIND_SETTINGS f;
  f.search_text = upper_sjis(s.env.read_env_str("Find_diag_search_text", ""));
  f.not_text = upper_sjis(s.env.read_env_str("Find_diag_not_text", ""));
  f.left = s.env.read_env_int("Find_diag_Form_left", 0);
  f.top = s.env.read_env_int("Find_diag_Form_Top", 0);
  return f;
}

void store_find_settings(TSession& s, const FIND_SETTINGS& f) {
  // write_env_str and write_env_int replace only lines that already exist and do nothing for a
  // missing key, so this load runs first; its result is thrown away.
  load_find_settings(s);  // the keys exist afterwards
  s.env.write_env_str("Find_diag_search_text", upper_sjis(f.search_text));
  s.env.write_env_str("Find_diag_not_text", upper_sjis(f.not_text));
  s.env.write_env_int("Find_diag_Form_left", f.left);
  s.env.write_env_int("Find_diag_Form_Top", f.top);
}

OTHER_EXEC_SETTINGS load_other_exec_settings(const TSession& s) {
  OTHER_EXEC_SETTINGS o;
  const Tdisp_status& d = s.disp;
  o.names.assign(d.OTHER_EXEC_NAMES.begin(), d.OTHER_EXEC_NAMES.end());
  o.r_num = other_exec_choice(d.OTHER_EXEC_R_NUM);
  o.width = d.OTHER_EXEC_WIDTH;
  o.last_data = d.OTHER_EXEC_LAST_DATA;
  return o;
}

// Slots past the end of o.names are cleared, and names beyond the array's size are dropped; e.g.
// with three names, slots 3 and up become empty strings.
void store_other_exec_settings(TSession& s, const OTHER_EXEC_SETTINGS& o) {
  Tdisp_status& d = s.disp;
  for (std::size_t i = 0; i < d.OTHER_EXEC_NAMES.size(); ++i)
    d.OTHER_EXEC_NAMES[i] = i < o.names.size() ? o.names[i] : std::string();
  d.OTHER_EXEC_R_NUM = other_exec_choice(o.r_num);
  d.OTHER_EXEC_WIDTH = o.width;
  d.OTHER_EXEC_LAST_DATA = o.last_data;
}

// Forward and backward finds reuse the stored text without writing it back; only the dialog mode
// stores f again, after the find has run.
int find_in_session(TSession& s, TVLM_ui& ui, int mode) {
  FIND_SETTINGS f = load_find_settings(s);
  FindHost host(s, ui);
  const int r = find_in_NCD(s.nc(), f, mode, host);
  if (mode == FIND_DIALOG) store_find_settings(s, f);
  return r;
}

bool run_other_exec(TSession& s, TVLM_ui& ui) {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  // Paths CP932 cannot hold are kept as the file system names them (see native_word).
  const std::string tmp = path_store_text(TMP_file(s));
  const std::string nc = path_store_text(s.file.path);
  OTHER_EXEC_SETTINGS o = load_other_exec_settings(s);
  const bool ok = ui.dialogs().other_exec_dialog(o, tmp, nc);
  bool started = false;
  // Cancel or an empty command line stores nothing, starts nothing and returns false.
  if (ok && !o.last_data.empty()) {
    store_other_exec_settings(s, o);
    // words[0] is the program to start, and the remaining words become its first arguments.
    const std::vector<std::string> words = split_command_line(o.last_data);
    if (!words.empty()) {
      // With choice 1 and a loaded program, the program text and its NST list are saved to the
      // temporary file first; if either save fails, a box is shown and nothing starts.
      if (o.r_num == 1 && s.nc().line_count > 0) {
        std::string err;
        if (!save_NCD_text(s, TMP_file(s), true, &err) || !save_NST_list(s, TMP_file(s), &err)) {
          // The program would read what the file held before: an older edit, another program.
          plat::message_box("ERR: " + tmp + " を保存できませんでした。\r\n" + plat::utf8_to_cp932(err),
                            "", plat::MB_OK | plat::MB_ICONSTOP | plat::MB_SYSTEMMODAL);
          fs::current_path(cwd, ec);
          return false;
        }
      }
      std::vector<std::string> args;
      // a word that is a path kept as the file system's bytes stays so; the others are CP932
      auto native_word = [](const std::string& w) {
        return holds_native_bytes(w) ? w : plat::cp932_to_utf8(w);
      };
      for (std::size_t i = 1; i < words.size(); ++i) args.push_back(native_word(words[i]));
      // The argument the choice adds (built from the temporary and NC paths) goes after the user's
      // own words; an empty text adds nothing.
      const std::string arg = other_exec_argument(o.r_num, tmp, nc);
      if (!arg.empty()) args.push_back(native_word(arg));
      const fs::path program(native_word(words[0]));
      started = plat::start_program(program, args, cwd);
      if (!started)
        plat::message_box(path_text(program) + " を起動できませんでした。", "",
                          plat::MB_OK | plat::MB_ICONSTOP | plat::MB_SYSTEMMODAL);
    }
  }
  // Reached on both the started and not-started paths, as well as after Cancel.
  fs::current_path(cwd, ec);
  return started;
}

// The CP932 name is converted before it is joined to the program folder; a missing file or a
// directory gives false without opening anything.
bool open_help_file(const TSession& s, const std::string& name) {
  const fs::path p = s.program_folder / plat::cp932_to_utf8(name);
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return false;
  return plat::open_with_desktop(p);
}

// Tags 8, 9, 10 and 45 go in without a handler, and the rest go under the help handler; every
// lambda keeps references to s and ui, so both must outlive the table.
void register_dialog_commands(TVLM_command_table& t, TSession& s, TVLM_ui& ui) {
  t.add(8, [&] { find_in_session(s, ui, FIND_DIALOG); });
  t.add(9, [&] { find_in_session(s, ui, FIND_FORWARD); });
  t.add(10, [&] { find_in_session(s, ui, FIND_BACKWARD); });
  t.add(45, [&] { run_other_exec(s, ui); });
  t.add(VLM_handler::help, 4, [&] { ui.dialogs().show_about(); });
  t.add(VLM_handler::help, 95, [&] { open_help_file(s, "velmor.chm"); });
  // No help file, home page or mail address comes with this build: the box says so.
  for (int tag : {96, 97})
    t.add(VLM_handler::help, tag, [] {
      plat::message_box(kNoHelpText, "ヘルプ", plat::MB_OK | plat::MB_ICONINFORMATION);
    });
}
