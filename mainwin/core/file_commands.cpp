/*
 * Runs the File menu's commands through an abstract file chooser, and keeps the chooser's
 * remembered state in the settings under f_sel_ keys. open_FILE loads that state, fills a request
 * for its mode, and calls chooser.choose. It then turns the answer into an absolute path and
 * writes the state back. Save, Save as and the unsaved-edits prompt all pass through open_FILE,
 * and the registered commands capture the session, ui and chooser by reference, so those must
 * outlive the table. The process's current folder is shared state: the dialog lists it, relative
 * answers resolve against it, and several steps change it.
 */
#include "mainwin/core/file_commands.h"

#include <system_error>

#include "common/ats_func.h"
#include "common/debug_log.h"
#include "common/text_file.h"
#include "mainwin/core/command_table.h"
#include "mainwin/core/host_adapter.h"
#include "mainwin/core/nc_file.h"
#include "mainwin/core/session.h"
#include "platform/core/cp932.h"
#include "platform/core/input.h"
#include "platform/core/msgbox.h"

namespace fs = std::filesystem;

// Each key falls back to the struct's own default, and every history slot defaults to empty. Line
// end and insertion place keep only 2; any other stored value, such as 0 or 3, becomes 1.
FILE_SEL_SETTINGS load_file_sel_settings(TSession& s) {
  TVLM_settings& env = s.env;
  FILE_SEL_SETTINGS f;
  f.left = env.read_env_int("f_sel_Form_left", f.left);
  f.top = env.read_env_int("f_sel_Form_Top", f.top);
  f.width = env.read_env_int("f_sel_Form_width", f.width);
  f.height = env.read_env_int("f_sel_Form_Height", f.height);
  f.name_width = env.read_env_int("f_sel_NAME_width", f.name_width);
  f.size_width = env.read_env_int("f_sel_SIZE_width", f.size_width);
  f.date_width = env.read_env_int("f_sel_DATE_width", f.date_width);
  for (int i = 0; i < kHistoryMax; ++i) {
    const std::string n = std::to_string(i);
    f.paths.push_back(env.read_env_str("f_sel_path_" + n, ""));
    f.filters.push_back(env.read_env_str("f_sel_filter_" + n, ""));
  }
  f.filter = env.read_env_str("f_sel_filter", f.filter);
  f.last_file = env.read_env_str("f_sel_LAST_FILE", "");
  f.crlf = env.read_env_int("f_sel_CRLF", 1) == 2 ? 2 : 1;
  f.inseart = env.read_env_int("f_sel_INSEART", 1) == 2 ? 2 : 1;
  f.nst_last_file = env.read_env_str("f_sel_NST_LAST_FILE", "");
  return f;
}

void store_file_sel_settings(TSession& s, const FILE_SEL_SETTINGS& f) {
  load_file_sel_settings(s);  // every key exists afterwards
  TVLM_settings& env = s.env;
  env.write_env_int("f_sel_Form_left", f.left);
  env.write_env_int("f_sel_Form_Top", f.top);
  env.write_env_int("f_sel_Form_width", f.width);
  env.write_env_int("f_sel_Form_Height", f.height);
  env.write_env_int("f_sel_NAME_width", f.name_width);
  env.write_env_int("f_sel_SIZE_width", f.size_width);
  env.write_env_int("f_sel_DATE_width", f.date_width);
  for (int i = 0; i < kHistoryMax; ++i) {
    const std::string n = std::to_string(i);
    const std::size_t k = static_cast<std::size_t>(i);
    // Histories shorter than kHistoryMax are padded with empty strings, so stale slots are
    // cleared; entries past kHistoryMax are not written.
    env.write_env_str("f_sel_path_" + n, k < f.paths.size() ? f.paths[k] : std::string());
    env.write_env_str("f_sel_filter_" + n, k < f.filters.size() ? f.filters[k] : std::string());
  }
  env.write_env_str("f_sel_filter", f.filter);
  env.write_env_str("f_sel_LAST_FILE", f.last_file);
  env.write_env_int("f_sel_CRLF", f.crlf == 2 ? 2 : 1);
  env.write_env_int("f_sel_INSEART", f.inseart == 2 ? 2 : 1);
  env.write_env_str("f_sel_NST_LAST_FILE", f.nst_last_file);
}

fs::path open_FILE(TSession& s, TVLM_file_chooser& chooser, int mode, int* choice) {
  deb_log("Tvelmor.open_FILE(mode=" + std::to_string(mode) + ")");
  FILE_SEL_SETTINGS stored = load_file_sel_settings(s);
  TVLM_file_request r;
  r.mode = mode;
  r.sel = stored;
  std::error_code ec;
  // Kept so the tool-file modes can put the current folder back after switching to the
  // configuration folder.
  const fs::path cwd = fs::current_path(ec);
  // The program's own name, as the file system spells it where CP932 cannot hold it.
  const std::string prog_name =
      s.file.path.empty() ? std::string() : path_store_text(s.file.path.filename());
  const bool tool_file = mode == 28 || mode == 29 || mode == 30;
  switch (mode) {
    case 2:
      r.caption = "NC data のオープン";
      r.file_name = stored.last_file;
      r.explorer_shown = true;
      break;
    case 3:
    case 14:
    case 15:
      r.caption = "NCDファイルの追加・挿入";
      r.file_name = stored.last_file;
      r.choice_label = "追加位置";
      r.choice_1 = "カーソル行";
      r.choice_2 = "最終行";
      r.choice = stored.inseart;
      // Mode 3 shows both places with the remembered one selected. Modes 14 and 15 show only one
      // place and force it to 1 or 2.
      r.choice_1_shown = mode != 15;
      r.choice_2_shown = mode != 14;
      if (mode == 14) r.choice = 1;
      if (mode == 15) r.choice = 2;
      break;
    case 4:
    case 5:
      r.caption = mode == 4 ? "NC-DATAのセーブ" : "名前を付けてセーブ";
      r.choice_1_shown = r.choice_2_shown = true;
      // Save starts from the program's own line ends (crlf true gives 1); Save as starts from the
      // remembered choice.
      r.choice = mode == 4 ? (s.file.crlf ? 1 : 2) : stored.crlf;
      r.ok_text = "保存";
      if (prog_name.empty()) r.file_name = "no_name.ncd";
      else if (mode == 4) r.file_name = prog_name;
      else r.file_name = path_store_text(get_free_numbered_name(s.file.path).filename());
      // The offered name saves over the program, not into a folder an insert left current.
      if (!s.file.path.empty() && fs::is_directory(s.file.path.parent_path(), ec))
        fs::current_path(s.file.path.parent_path(), ec);
      break;
    case 28:
    case 29:
    case 30:
      // Mode 30 starts with an empty name; modes 28 and 29 offer the last tool file.
      fs::current_path(s.config_folder, ec);
      r.sel.filter = "*.nst";
      r.filter_enabled = false;
      r.explorer_shown = true;
      if (mode != 30) r.file_name = stored.nst_last_file;
      break;
    default:
      deb_log("◆◆◆ ERR : open_FILE で mode=" + std::to_string(mode) + " が指定されました。");
      // Nothing is stored and `choice` is left untouched.
      return {};
  }
  r.folder = fs::current_path(ec);
  r.filter = r.sel.filter;
  // An OK that leaves both the name and the chosen path empty counts as a cancel.
  const bool ok = chooser.choose(r) && (!r.file_name.empty() || !r.chosen.empty());
  fs::path chosen;
  if (ok) {
    // Without a chosen path, the CP932 name box text is converted and resolved against whatever
    // folder is current after the dialog.
    chosen = r.chosen.empty() ? fs::path(plat::cp932_to_utf8(r.file_name)) : r.chosen;
    if (chosen.is_relative()) chosen = fs::current_path(ec) / chosen;
  }
  // Tool modes take only the dialog's position from r.sel. The other modes take all of r.sel but
  // keep the remembered choices. Only Save as stores a line end, and only the insert modes store a
  // place, so Save's choice lasts for that one save.
  FILE_SEL_SETTINGS back = stored;
  if (tool_file) {
    back.left = r.sel.left;
    back.top = r.sel.top;
    if (ok && mode != 30) back.nst_last_file = r.file_name;
    fs::current_path(cwd, ec);
  } else {
    back = r.sel;
    back.last_file = stored.last_file;
    back.nst_last_file = stored.nst_last_file;
    back.crlf = stored.crlf;
    back.inseart = stored.inseart;
    if (mode == 5) back.crlf = r.choice == 1 ? 1 : 2;
    if (mode == 3 || mode == 14 || mode == 15) back.inseart = r.choice == 1 ? 1 : 2;
  }
  // Set on OK in every mode, tool modes included.
  if (ok) back.last_file = r.file_name;
  store_file_sel_settings(s, back);
  // Written even when the dialog was cancelled.
  if (choice) *choice = r.choice;
  return chosen;
}

namespace {

// Save (mode 4) and Save as (mode 5) through the chooser; true when the program was saved.
bool save_through_chooser(TSession& s, TVLM_ui& ui, TVLM_file_chooser& chooser, int mode) {
  int choice = 1;
  const fs::path p = open_FILE(s, chooser, mode, &choice);
  if (p.empty()) return false;
  // Another file of the chosen name (not the program's own) is replaced only when asked.
  std::error_code ec;
  // equivalent fails, and so gives false, when p does not exist yet; the exists test then skips
  // the prompt.
  const bool own = !s.file.path.empty() && fs::equivalent(p, s.file.path, ec);
  if (!own && fs::exists(p, ec) &&
      plat::message_box("同名のファイルが既にありますが上書きしますか？", "Exists same file name",
                        plat::MB_OKCANCEL | plat::MB_ICONINFORMATION | plat::MB_DEFBUTTON2 |
                            plat::MB_SYSTEMMODAL) != plat::IDOK)
    return false;
  // Choice 1 saves with CR LF, 2 with LF.
  return save_NCD_file(s, ui, p, choice == 1);
}

}  // namespace

// The listing is committed before the edited flag is read.
bool ask_to_save_edits(TSession& s, TVLM_ui& ui, TVLM_file_chooser& chooser) {
  ui.listing().commit_listing();
  // An unedited or empty program needs no question.
  if (!s.file.edited || s.nc().line_count == 0) return true;
  const int a = plat::message_box(
      s.nc().file_name + " は変更されています。\r\n変更を保存しますか？", "NC data",
      plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
  if (a == plat::IDNO) return true;
  // Cancel, or any answer other than Yes or No, keeps the caller where it is.
  if (a != plat::IDYES) return false;
  std::error_code ec;
  // A partial program, or one without a regular file on disk, goes through the Save dialog
  // instead.
  if (!s.file.partial && fs::is_regular_file(s.file.path, ec))
    return save_NCD_file(s, ui, s.file.path, s.file.crlf);
  return save_through_chooser(s, ui, chooser, 4);
}

bool FileDrop1FileDrop(TSession& s, TVLM_ui& ui, const std::vector<std::string>& files,
                       TVLM_file_chooser* chooser) {
  if (plat::busy() || s.menu.work_setup_active || files.empty()) return false;
  const std::string& f = files.front();
  // Native byte strings are used as a path directly; anything else is taken as CP932 text.
  const fs::path p = holds_native_bytes(f) ? native_path(f) : fs::path(plat::cp932_to_utf8(f));
  // The extension is upper-cased, so ".wok" and ".nst" are refused too.
  const std::string ext = upper_sjis(plat::utf8_to_cp932(p.extension().string()));
  if (ext == ".WOK" || ext == ".NST") return false;
  if (chooser && !ask_to_save_edits(s, ui, *chooser)) return false;
  std::error_code ec;
  // A failure to change the folder is ignored and the open still goes ahead.
  fs::current_path(p.parent_path(), ec);
  return open_NCD(s, ui, p);
}

void register_file_commands(TVLM_command_table& t, TSession& s, TVLM_ui& ui,
                            TVLM_file_chooser& chooser) {
  t.add(2, [&] {
    if (!ask_to_save_edits(s, ui, chooser)) return;
    const fs::path p = open_FILE(s, chooser, 2);
    if (!p.empty()) open_NCD(s, ui, p);
  });
  auto insert = [&](int mode) {
    const fs::path p = open_FILE(s, chooser, mode);
    // The insertion place is read back from the settings that open_FILE has just stored. Mode 14
    // therefore inserts at the cursor line and mode 15 at the last line.
    if (!p.empty()) insert_NCD(s, ui, p, s.env.read_env_int("f_sel_INSEART", 1) == 1);
  };
  // The lambda copies `insert`, which itself holds only references.
  t.add(3, [=] { insert(3); });
  t.add(14, [=] { insert(14); });
  t.add(15, [=] { insert(15); });
  t.add(4, [&] { save_through_chooser(s, ui, chooser, 4); });
  t.add(5, [&] { save_through_chooser(s, ui, chooser, 5); });
  t.add(99, [&] { ui.frame().close_window(); });
}
