/*
 * Copies the tool-check settings between Tdisp_status and TTOOL_CHECK_PARAMS, builds small NC text
 * pieces, and saves the clip window's text. save_clip_output chooses the desktop or the NC file's
 * folder, takes a free numbered name, writes the program together with an ".nst" file of tool
 * definitions, reports the outcome in system-modal message boxes, and can open the result in
 * velmor.
 */
#include "tooling/core/nc_output.h"

#include <algorithm>

#include "platform/core/cp932.h"
#include "platform/core/file_write.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"
#include "tooling/core/disp_status.h"
#include "tooling/core/tooling_host.h"

namespace fs = std::filesystem;

TTOOL_CHECK_PARAMS tool_check_params_of(const Tdisp_status& d) {
  TTOOL_CHECK_PARAMS p;
  p.o_num = d.TCOND_O_num;
  p.no_name = d.TCOND_NONAME != 0;
  p.f = d.TCOND_F_str;
  p.z = d.TCOND_Z_str;
  p.y = d.TCOND_Y_str;
  p.x = d.TCOND_X_str;
  p.init = d.TCOND_INIT_str;
  p.m6 = d.TCOND_M6_str;
  p.pre_m6 = d.TCOND_PRE_M6_str;
  return p;
}

void store_tool_check_params(const TTOOL_CHECK_PARAMS& p, Tdisp_status& d) {
  d.TCOND_O_num = p.o_num;
  d.TCOND_NONAME = p.no_name ? 1 : 0;
  d.TCOND_F_str = p.f;
  d.TCOND_Z_str = p.z;
  d.TCOND_Y_str = p.y;
  d.TCOND_X_str = p.x;
  d.TCOND_INIT_str = p.init;
  d.TCOND_M6_str = p.m6;
  d.TCOND_PRE_M6_str = p.pre_m6;
}

// For x_text "12.5" the result is "G90G01G40 X12.5  ( ← ④の X 位置)".
std::string tool_check_return_label(std::string_view x_text) {
  std::string s = "G90G01G40 X";
  s += x_text;
  s += "  ( ← ④の X 位置)";
  return s;
}

// With prefix "(T1" and name "END" the result is (T1: "END"); an empty name or no_name gives
// "(T1)".
std::string update_TDH_comment(std::string_view prefix, std::string_view name, bool no_name) {
  std::string s(prefix);
  if (name.empty() || no_name) {
    s += ")";
  } else {
    s += ": \"";
    s += name;
    s += "\")";
  }
  return s;
}

// The text is framed by "%" lines, with each comment line ended by CR LF before the lines' bytes,
// which are appended as they are.
std::string clip_save_text(const std::vector<std::string>& comment_lines, const TText_lines& lines) {
  std::string out;
  out.reserve(lines.bytes().size() + 64);
  out += "%\r\n";
  for (const std::string& c : comment_lines) {
    out += c;
    out += "\r\n";
  }
  out += lines.bytes();
  out += "%\r\n";
  return out;
}

namespace {

// Errors use a system-modal box, so the message stays in front of every window.
void error_box(const std::string& text) {
  plat::message_box(text, "エラー", plat::MB_OK | plat::MB_ICONSTOP | plat::MB_SYSTEMMODAL);
}

}  // namespace

CLIP_SAVE_RESULT save_clip_output(Ttooling_host& host, const TText_lines& lines,
                                  CLIP_SAVE_PLACE place, bool open) {
  CLIP_SAVE_RESULT r;
  const fs::path nc = host.output_nc_path();
  fs::path folder;
  if (place == CLIP_SAVE_PLACE::beside_source) {
    // Saving beside the source needs an open NC file; without one, nothing is written and r.ok
    // stays false.
    if (nc.empty()) {
      error_box("NC ファイルが開かれていないため、元のファイルと同じフォルダには保存できません。");
      return r;
    }
    folder = nc.parent_path();
  } else {
    folder = plat::desktop_folder();
  }
  // Without an NC file the name defaults to "no-name.ncd" in the chosen folder.
  const fs::path name = nc.empty() ? fs::path("no-name.ncd") : nc.filename();
  const fs::path file = host.free_numbered_name(folder / name);
  if (file.empty()) {
    error_box("保存するファイルの名前を決められませんでした。");
    return r;
  }
  // The program and its tool file are written as a pair, so that a failure leaves neither.
  const std::string text = clip_save_text(host.nc_comment_lines(), lines);
  std::string nst;
  for (const std::string& l : host.tool_def_lines()) {
    nst += l;
    nst += "\r\n";
  }
  fs::path nst_file = file;
  nst_file.replace_extension(".nst");
  std::vector<plat::FileBytes> files{{file, text}};
  // The ".nst" file is added only when the host has tool definition lines, and nst_written reports
  // this.
  if (!nst.empty()) files.push_back({nst_file, nst});
  std::string err;
  int code = 0;
  std::size_t failed = 0;
  if (!plat::write_files_together(files, &err, &code, &failed)) {
    // The failing index is clamped to the last entry, so an out-of-range value from the writer
    // still names a file.
    const fs::path& shown = files[std::min(failed, files.size() - 1)].target;
    error_box(plat::native_path_to_cp932(shown.native()) + " に保存できませんでした。\r\n( " +
              plat::utf8_to_cp932(plat::errno_text(code)) + " )");
    return r;
  }
  r.file = file;
  r.nst_written = !nst.empty();
  r.ok = true;
  const std::string full = plat::native_path_to_cp932(file.native());
  const std::string base = plat::native_path_to_cp932(file.filename().native());
  plat::message_box(full + (open ? " を Velmor で表示します" : " で保存しました"), "保存しました",
                    plat::MB_OK | plat::MB_SYSTEMMODAL);
  r.caption = base + " で保存しました";
  // velmor is started from the executable's folder with the saved file as its argument, only after
  // the file was written.
  if (open) plat::start_program(plat::executable_folder() / "velmor", {file.string()});
  return r;
}
