#include "tabulon/core/ex_func_tabulon.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <system_error>

#include "common/ats_func.h"
#include "platform/core/cp932.h"
#include "platform/core/file_write.h"
#include "platform/core/input.h"
#include "platform/core/msgbox.h"
#include "platform/core/system.h"
#include "tabulon/core/tb_text.h"

namespace fs = std::filesystem;

std::string tool_number_text(std::int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.4d", static_cast<int>(n));
  return buf;
}

std::string block_o_number(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '%' || c == '/') {
      ++i;
    } else if (c == '(') {
      const std::size_t e = line.find(')', i);
      if (e == std::string::npos) return {};
      i = e + 1;
    } else {
      break;
    }
  }
  if (i >= line.size() || (line[i] != 'O' && line[i] != 'o')) return {};
  std::size_t e = i + 1;
  while (e < line.size() && line[e] >= '0' && line[e] <= '9') ++e;
  if (e == i + 1) return {};
  return "O" + line.substr(i + 1, e - i - 1);
}

namespace {

// The code as velmor reads it: its small letters are capitals up to the line's first
// double-byte character (the comment follows the code in the check file).
std::string code_as_read(std::string code) {
  for (char& c : code) {
    if (plat::is_sjis_lead(static_cast<unsigned char>(c))) break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return code;
}

}  // namespace

void Tex_func::conv_NC_line(std::string line, TBRegExp& re, TTabulon_view* trace) {
  for (const auto& e : pre_conv) {
    rule = &e;
    re.run_subst(e, line);
  }
  rule = nullptr;
  // Split off the comment: "%" is dropped, only the last comment survives.
  std::string code, part, comment;
  bool in_comment = false;
  for (char ch : line) {
    if (ch == '%') continue;
    if (ch == '(') {
      comment = "(";
      code += part;
      part.clear();
      in_comment = true;
    } else if (in_comment) {
      comment += ch;
      if (ch == ')') in_comment = false;
    } else {
      part += ch;
    }
  }
  code += part;
  if (!code.empty())
    for (const auto& e : code_conv) {
      rule = &e;
      re.run_subst(e, code);
    }
  rule = nullptr;
  if (code.empty()) return;
  const std::string read = code_as_read(code);
  // Of two T words in a block velmor keeps the last: the greedy start finds it.
  if (re.run_match("/^.*T(\\d+)/", read)) {
    const std::string digits = re.get_group(1);
    std::int32_t n = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) {
      if (trace) trace->trace_line(" 警告 : 工具番号が範囲外のため無視します : " + code);
    } else if (std::find(tool_numbers.begin(), tool_numbers.end(), n) == tool_numbers.end()) {
      tool_numbers.push_back(n);
    }
  }
  conv_lines.push_back(code + comment);
}

namespace {

std::string pad_right(const std::string& s, std::size_t w) {
  return s.size() >= w ? s : s + std::string(w - s.size(), ' ');
}

// The output folder of a field: the field, or the desktop when it is empty.
fs::path output_folder(const std::string& field) {
  const std::string f = tb_trim(field);
  return f.empty() ? plat::desktop_folder() : native_path(f);
}

bool folder_exists(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder, ec);
}

// The folder of a field as the log shows it: as typed, or as the file system names it where
// CP932 cannot hold it; the desktop with a separator at its end.
std::string folder_text(const std::string& field) {
  const std::string f = tb_trim(field);
  if (!f.empty()) return holds_native_bytes(f) ? path_text(native_path(f)) : f;
  std::string t = path_text(plat::desktop_folder());
  if (!tb_ends_in_separator(t)) t += '/';
  return t;
}

// Why a file could not be written, from the errno of the failure.
std::string write_failure_reason(int code) {
  switch (code) {
    case EEXIST: return "コピー先がドロップしたファイルそのものです";
    case ENAMETOOLONG: return "ファイル名が長すぎます";
    case ENOSPC:
    case EDQUOT: return "ディスクの空きが足りません";
    case EFBIG: return "ファイルの大きさの上限を超えました";
    case EACCES:
    case EPERM: return "書き込みが許可されていません";
    case EROFS: return "読み込み専用の場所です";
    case ENOENT:
    case ENOTDIR: return "フォルダがありません";
    case EISDIR: return "同じ名前のフォルダがあります";
    case EIO: return "読み書きに失敗しました";
    default: return plat::utf8_to_cp932(std::strerror(code));
  }
}

// A file name for "(VLM SOURCE ...)" and "(VLM OUTPUT ...)", in CP932: a double quote of the
// name becomes U+201D, and its parentheses become full-width ones: velmor's comment ends at
// the first ")", which would cut the name. (None of the three is ever a trail byte.)
std::string quoted_name_text(const fs::path& name) {
  std::string out;
  for (char c : tb_path_text(name)) {
    if (c == '"') out += "\x81\x68";
    else if (c == '(') out += "\x81\x69";
    else if (c == ')') out += "\x81\x6A";
    else out += c;
  }
  return out;
}

// The lines of an NC file, refused (with velmor's loader message, naming the line) when it
// holds a control byte: velmor would read it only up to there.
// The file's bytes go to *raw as read, when asked for.
bool read_nc_lines(const fs::path& file, const std::string& shown, std::vector<std::string>& lines,
                   std::string& err, std::string* raw = nullptr) {
  std::string bytes;
  if (!read_file_bytes(file, bytes)) {
    err = " ERR : " + shown + "\r\n" + " を読み込めませんでした";
    return false;
  }
  int line = 0;
  const std::size_t at = tb_control_byte(bytes, line);
  if (at != std::string::npos) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(bytes[at]));
    err = tb_path_text(file.filename()) + " の " + std::to_string(line) + " 行目に制御コード (" +
          hex + ") があります。";
    return false;
  }
  if (raw) *raw = bytes;
  // the first line of a file written in UTF-8 with a byte-order mark starts after the mark
  tb_drop_byte_order_mark(bytes);
  tb_split_lines(std::move(bytes), lines, false);
  return true;
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

// True when `target` holds another program than `bytes`, those of `source`: the copy would
// replace it.
bool holds_other_data(const fs::path& target, const fs::path& source, const std::string& bytes) {
  std::error_code ec;
  if (!fs::exists(target, ec) || same_file(target, source)) return false;
  std::string a;
  return !read_file_bytes(target, a) || a != bytes;
}

}  // namespace

// How often a conversion looks for Escape and refreshes the caption, at the least.
constexpr std::uint32_t kPollMs = 100;

bool conv_NCD_file(TTB_setup& setup, const fs::path& source, const std::string& name_in,
                   fs::path& check_file) {
  TTabulon_view& view = setup.view();
  TBRegExp& re = setup.regexp();
  const std::string kept_caption = view.caption();
  check_file.clear();
  bool aborted = false;
  auto fail = [&](const std::string& emph) {
    if (!emph.empty()) view.log_emph(emph);
    if (!aborted) view.set_caption(kept_caption);
    return false;
  };

  // 1. folders: each is needed only for the outputs that go there
  const bool do_copy = view.checked(TB_check::chk_Onum_NCD_SAVE);
  const bool do_check = view.checked(TB_check::D_chk_vlm_exe);
  const std::string out_field = view.field(TB_field::D_ncd_output_dir);
  const fs::path out_dir = output_folder(out_field);
  if (do_copy && !folder_exists(out_dir))
    return fail(" ERR : " + folder_text(out_field) + "\r\n" + " のフォルダがありませんでした");
  const std::string chk_field = view.field(TB_field::D_vlm_chk_dir);
  const fs::path chk_dir = output_folder(chk_field);
  if (do_check && !folder_exists(chk_dir))
    return fail(" ERR : " + folder_text(chk_field) + "\r\n" + " のフォルダがありませんでした");
  // The start position goes into the check file's origin comment, which velmor reads as
  // numbers: "1O0" would start it at X1, and an empty or full-width one nowhere.
  if (do_check) {
    const std::pair<TB_field, const char*> starts[] = {{TB_field::D_START_X, "Ｘ"},
                                                       {TB_field::D_START_Y, "Ｙ"},
                                                       {TB_field::D_START_Z, "Ｚ"}};
    for (const auto& [f, axis] : starts) {
      const std::string t = tb_trim(view.field(f));
      if (!is_real_text(t, false))
        return fail(std::string(" ERR : 開始位置 ") + axis + " の " + not_a_number_text(t, "実数"));
    }
  }

  // 2. the definition
  Tex_func ex;
  TVLM_tool_list tools;
  std::string name = name_in;
  if (tb_trim(name).empty()) name = view.combo_text();
  // A name that gave way to the first definition before the drop (typed and left as the
  // drop came) is said again in this log.
  const std::string earlier_warning = std::exchange(setup.fallback_warning, std::string());
  if (!setup.select_TB_data_or_first(name, false))
    return fail(" ERR : 変換設定 " + tb_trim(name) + " が見つかりませんでした");
  if (setup.fallback_warning.empty() && !earlier_warning.empty()) view.log_line(earlier_warning);
  setup.fallback_warning.clear();
  const TTB_DATA def = *setup.current();
  view.log_line("変換設定 : " + tb_trim(def.name) + " ( " + def.file_name + " )");
  if (setup.is_not_sjis(def)) view.log_line(TTB_setup::not_sjis_warning(def.folder + def.file_name));

  // 3. the source
  const std::string source_text = tb_path_text(source);
  std::vector<std::string> lines;
  std::string read_err;
  // The copy is of the bytes converted, whatever becomes of the file meanwhile.
  std::string source_bytes;
  if (!read_nc_lines(source, source_text, lines, read_err, do_copy ? &source_bytes : nullptr))
    return fail(read_err);
  if (std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return tb_trim(l).empty(); }))
    return fail(" ERR : " + source_text + "\r\n" + " は空のファイルです");

  // 4. tool data
  for (const auto& f : def.tool_files) {
    const std::string path = full_path_base(f, def.folder);
    if (!tools.get_VLM_tool_data(path, view, re))
      return fail(" ERR : " + path + "\r\n" + " を読み込めませんでした");
  }

  // 5. O-number and added NC files
  ex.o_num = def.o_num;
  const std::string source_name = tb_path_text(source.filename());
  // the files of the lines, by their first line
  std::vector<std::pair<std::size_t, std::string>> parts{{0, source_name}};
  const std::size_t source_lines = lines.size();
  for (const auto& f : def.add_ncd) {
    const std::string path = full_path_base(f, def.folder);
    std::vector<std::string> more;
    if (!read_nc_lines(native_path(path), path, more, read_err)) return fail(read_err);
    parts.emplace_back(lines.size(), tb_file_name(path));
    lines.insert(lines.end(), more.begin(), more.end());
  }
  // "NAME の N 行目" of line i
  auto where = [&](std::size_t i) {
    auto p = parts.rbegin();
    while (p->first > i) ++p;
    return p->second + " の " + std::to_string(i - p->first + 1) + " 行目";
  };

  // 6. the user's expressions, each compiled once before converting
  ex.pre_conv = def.pre_conv;
  ex.code_conv = def.code_conv;
  for (const auto* list : {&ex.pre_conv, &ex.code_conv}) {
    for (const auto& e : *list) {
      std::string probe = "x";
      try {
        re.run_subst(e, probe);
      } catch (const EBRegExpError& err) {
        view.trace_line(" ERR : " + e + " : " + err.what());
        return fail(" ERR : 正規表現が不正です : " + e + "\r\n" + "      変換設定 " + def.name +
                    " の " + (list == &ex.pre_conv ? "%PRE-CONV" : "%CODE-CONV") +
                    " ( 変換前の検査 )");
      }
    }
  }
  view.log_line("");
  const std::uint32_t t0 = plat::tick_ms();
  plat::escape_pressed();  // clears the key's latch

  // 7. the lines; the caption and Escape every 1000 lines, and every kPollMs whatever the
  // rules cost
  const std::size_t count = lines.size();
  ex.conv_lines.reserve(count);
  std::size_t i = 0;
  std::uint32_t polled = plat::tick_ms();
  try {
    for (; i < count; ++i) {
      // The copy is the dropped file: its name comes from that program's own lines, not
      // from an added file's (a subprogram's number would go to the main program).
      if (ex.o_num.empty() && i < source_lines) ex.o_num = block_o_number(lines[i]);
      if (i % 1000 == 0 || plat::tick_ms() - polled >= kPollMs) {
        polled = plat::tick_ms();
        view.set_caption("読込 : " + source_name + " " + "( " + std::to_string(i) + " / " +
                         std::to_string(count) + " ) ESC キーで中断します");
        const bool escape = plat::escape_pressed();  // runs the events, a close among them
        if (escape || view.close_asked()) {
          aborted = true;
          view.set_caption("中断しました");
          return fail(std::string(escape ? "ESC キーで" : "ウィンドウを閉じるため") +
                      "中断しました ( " + std::to_string(i) + " / " + std::to_string(count) +
                      " 行 )");
        }
      }
      // the source line is done with once converted: its memory serves the converted lines
      ex.conv_NC_line(std::move(lines[i]), re, &view);
    }
  } catch (const EBRegExpError& err) {
    const std::string rule = ex.rule ? *ex.rule : std::string();
    view.trace_line(std::string(" ERR : ") + err.what());
    return fail(std::string(" ERR : ") +
                (err.limit ? "正規表現の照合が処理の限度を超えました : " : "正規表現が不正です : ") +
                rule + "\r\n" + "      " + where(i));
  }

  std::vector<std::string>().swap(lines);

  // 8.
  const std::uint32_t secs = (plat::tick_ms() - t0) / 1000;
  view.log_line("★★★load test : " + std::to_string(secs) + " sec");
  view.log_line("");
  view.set_field(TB_field::D_O_num, ex.o_num);

  // 9. names
  const std::string ext = view.field(TB_field::D_ext);
  const fs::path stem = source.stem();
  const std::string stem_text = tb_path_text(stem);
  // The outputs named after the program are named in UTF-8, as the system names files, also
  // when the program's own name is Shift-JIS (copied from a Windows system): velmor is started
  // on the check program by its name.
  const std::string out_stem = tb_native_name(stem);
  const std::string copy_name = (ex.o_num.empty() ? stem_text : ex.o_num) + ext;
  // The files are named as the file system names them; the texts above are what the log
  // and the check NC file show.
  const fs::path copy_file =
      out_dir / fs::path((ex.o_num.empty() ? out_stem : ex.o_num) + plat::cp932_to_utf8(ext));
  const std::string check_name = stem_text + "_VLM.NCD";
  const std::string tool_name = stem_text + "_VLM.nst";
  if (do_copy && ex.o_num.empty())
    view.log_line("O番号が見つからないため、ファイル名でコピーします。");
  if (do_copy) view.log_line("オリジナルコピーのNCデータ名     : " + copy_name);
  if (do_check) {
    view.log_line("工具パスチェック用のNCデータ名   : " + check_name);
    view.log_line("工具パスチェックの工具ファイル名 : " + tool_name);
    view.log_line("");
  }

  // 10. tools, by number
  std::vector<std::int32_t> numbers = ex.tool_numbers;
  std::sort(numbers.begin(), numbers.end());
  for (std::int32_t n : numbers) {
    const int k = tools.find_VLM_tool(n);
    if (k < 0) {
      view.log_line(" T" + tool_number_text(n));
      continue;
    }
    const TVLM_TOOL& t = tools.tools()[static_cast<std::size_t>(k)];
    const std::string num = std::to_string(n);
    ex.tool_lines.push_back("(VLM N" + num + " " + t.N + ")");
    ex.tool_lines.push_back("(VLM T" + num + " " + t.T + ")");
    ex.tool_lines.push_back("(VLM H" + num + " " + t.H + ")");
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2d", static_cast<int>(n));
    view.log_line(std::string(" T") + buf + " " + pad_right(t.N, 20) + " , " + pad_right(t.T, 20) +
                  " , " + pad_right(t.H, 20));
  }

  // 11. the O-number copy
  const std::string copy_path = tb_path_text(copy_file);
  if (do_copy) {
    // Another program of the same name stays unless the user lets the copy replace it.
    if (holds_other_data(copy_file, source, source_bytes) &&
        plat::message_box(copy_path + " には別のNCデータがあります。" + "\r\n" + "上書きしますか？",
                          "確認",
                          plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2) !=
            plat::IDYES)
      return fail(" ERR : " + copy_path + "\r\n" +
                  "     には別のNCデータがあるため、コピーしませんでした。");
    std::string err;
    int code = 0;
    if (!tb_copy_file(source, source_bytes, copy_file, &err, &code)) {
      view.trace_line(" ERR : " + copy_path + " : " + plat::utf8_to_cp932(err));
      return fail(" ERR : " + source_text + " を " + "\r\n" + "      " + copy_path + "\r\n" +
                  "     にコピーできませんでした。" + "\r\n" + "      ( " +
                  write_failure_reason(code) + " )");
    }
    view.log_line("");
    view.log_line(" " + copy_path + " へコピーしました。");
  }

  // 12. the check files: the program and its tool file are written together, so that a
  // failure leaves the old pair (or, at worst, neither), never a new one beside an old one.
  if (do_check) {
    const fs::path tool_path = chk_dir / fs::path(out_stem + "_VLM.nst");
    const fs::path check_path = chk_dir / fs::path(out_stem + "_VLM.NCD");
    std::vector<std::string> head;
    head.push_back("%");
    head.push_back("(VLM ORIGN X" + tb_trim(view.field(TB_field::D_START_X)) + "Y" +
                   tb_trim(view.field(TB_field::D_START_Y)) + "Z" +
                   tb_trim(view.field(TB_field::D_START_Z)) + ")");
    head.push_back("(VLM SOURCE \"" + quoted_name_text(source.filename()) + "\")");
    if (do_copy) head.push_back("(VLM OUTPUT \"" + quoted_name_text(copy_file.filename()) + "\")");
    auto join = [](std::string& b, const std::string& line) {
      b += line;
      b += "\r\n";
    };
    std::string tool_bytes, check_bytes;
    for (const auto& l : ex.tool_lines) join(tool_bytes, l);
    // The program's bytes are laid out once; each converted line goes as it is laid out, so
    // that a long program is not held three times over.
    std::size_t size = 3;
    for (const auto& l : head) size += l.size() + 2;
    for (const auto& l : ex.conv_lines) size += l.size() + 2;
    check_bytes.reserve(size);
    for (const auto& l : head) join(check_bytes, l);
    for (auto& l : ex.conv_lines) {
      join(check_bytes, l);
      std::string().swap(l);
    }
    std::vector<std::string>().swap(ex.conv_lines);
    join(check_bytes, "%");
    std::vector<plat::FileBytes> files;
    if (!ex.tool_lines.empty()) files.push_back({tool_path, tool_bytes});
    files.push_back({check_path, check_bytes});
    std::string err;
    int code = 0;
    std::size_t failed = 0;
    for (std::size_t k = 0; k < files.size(); ++k)
      if (same_file(files[k].target, source)) {
        failed = k;
        code = EEXIST;
        err = "the output would overwrite the dropped file";
      }
    if (code != 0 || !plat::write_files_together(files, &err, &code, &failed)) {
      const std::string shown = tb_path_text(files[std::min(failed, files.size() - 1)].target);
      view.trace_line(" ERR : " + shown + " : " + plat::utf8_to_cp932(err));
      return fail(" ERR : " + shown + "\r\n" + " を出力できませんでした。" + "\r\n" + "      ( " +
                  (code == EEXIST ? std::string("出力先がドロップしたファイルそのものです")
                                  : write_failure_reason(code)) +
                  " )");
    }
    for (const auto& f : files) view.log_line(" " + tb_path_text(f.target) + " を出力しました。");
    if (ex.tool_lines.empty()) {
      // No used tool has data. A tool file already there may be the user's own, set up in
      // velmor for this program: it stays, and velmor reads it with the new program.
      view.log_line(" " + tb_path_text(tool_path) + " は工具データがないため出力しませんでした。");
      std::error_code ec;
      if (fs::exists(tool_path, ec))
        view.log_line(" 以前の " + tb_path_text(tool_path) + " はそのまま残っています。");
    }
    check_file = check_path;
  }

  // 13.
  view.set_caption(kept_caption);
  view.log_line("");
  view.log_line("処理は終了しました。");
  return true;
}
