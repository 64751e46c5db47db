/*
 * Text-file, encoding and path helpers for tabulon's core. tb_read_lines reads the bytes, drops a
 * UTF-8 byte-order mark and hands them to tb_split_lines, which cleans each line of control bytes.
 * Paths stay CP932 texts with "/" separators (full_path_base, full_path_cur) and become native
 * paths only where a file is opened or copied.
 */
#include "tabulon/core/tb_text.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>


#include "platform/core/cp932.h"
#include "platform/core/file_write.h"

namespace fs = std::filesystem;

// Bytes of 0x80 and above are never cut; an all-blank text gives "".
std::string tb_trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= 0x20) ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= 0x20) --b;
  return std::string(s.substr(a, b - a));
}

bool tb_read_lines(const fs::path& path, std::vector<std::string>& lines, bool tab_is_blank) {
  std::string data;
  if (!read_file_bytes(path, data)) return false;
  tb_drop_byte_order_mark(data);  // an editor's UTF-8 mark is no part of the first line
  tb_split_lines(std::move(data), lines, tab_is_blank);
  return true;
}

// Trailing 0x1A bytes go first; open_end is decided before splitting.
void tb_split_lines(std::string data, std::vector<std::string>& lines, bool tab_is_blank) {
  while (!data.empty() && data.back() == '\x1A') data.pop_back();
  const bool open_end = !data.empty() && data.back() != '\n' && data.back() != '\r';
  lines = split_text_lines(data);
  for (std::string& l : lines) {
    std::string kept;
    kept.reserve(l.size());
    for (const char ch : l) {
      const auto b = static_cast<unsigned char>(ch);
      // Bytes 1 to 15 are dropped, so "A\tB\x07" gives "A B" with tab_is_blank and "AB" without;
      // NUL and 16 to 31 are kept.
      if (b == '\t' && tab_is_blank) kept += ' ';
      else if (b < 1 || b > 15) kept += ch;
    }
    l = std::move(kept);
  }
  // A last line without a line end that held only dropped bytes, such as "\x07", vanishes instead
  // of leaving an empty line.
  if (open_end && !lines.empty() && lines.back().empty()) lines.pop_back();
}

bool tb_drop_byte_order_mark(std::string& bytes) {
  // A text shorter than three bytes never matches.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") != 0) return false;
  bytes.erase(0, 3);
  return true;
}

bool tb_is_utf8_text(std::string_view b) {
  // Plain ASCII reads the same in both: only a text with a multi-byte character is UTF-8's.
  return plat::is_utf8(b) && std::any_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::size_t tb_control_byte(std::string_view bytes, int& line) {
  std::size_t at = std::string_view::npos;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    // TAB, CR and LF are not counted; 0x1A is.
    if (c < 32 && c != '\t' && c != '\r' && c != '\n') {
      at = i;
      break;
    }
  }
  if (at == std::string_view::npos) return at;
  bool lost = false;
  for (std::size_t i = at; i < bytes.size() && !lost; ++i) {
    const char c = bytes[i];
    // The scan starts at the control byte itself, so only a 0x1A there can be harmless:
    // "G0\r\n\x1A" gives npos, "G0\x07X" gives 2.
    lost = !(c == '\r' || c == '\n' || c == '\x1A');
  }
  if (!lost) return std::string_view::npos;
  line = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if (bytes[i] == '\n') ++line;
    else if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')) ++line;
  }
  return at;
}

bool tb_is_absolute(std::string_view t) {
  // "C:rel" also counts as absolute.
  return (!t.empty() && (t[0] == '\\' || t[0] == '/')) || (t.size() >= 2 && t[1] == ':');
}

bool tb_ends_in_separator(std::string_view t) {
  return !t.empty() && plat::sjis_last_separator(t) == t.size() - 1;
}

std::string tb_path_text(const std::filesystem::path& p) { return plat::native_path_to_cp932(p.native()); }

std::string tb_native_name(const std::filesystem::path& name) {
  const std::string& s = name.native();
  // Non-UTF-8 bytes are converted from CP932 only when nothing is lost; otherwise the bytes stay
  // as they are.
  if (plat::is_utf8(s)) return s;
  bool lossless = true;
  std::string u = plat::cp932_to_utf8(s, &lossless);
  return lossless ? u : s;
}

std::string tb_file_name(std::string_view path) {
  const std::size_t k = plat::sjis_last_separator(path);
  return std::string(k == std::string_view::npos ? path : path.substr(k + 1));
}

std::string tb_folder_of(std::string_view path) {
  const std::size_t k = plat::sjis_last_separator(path);
  return k == std::string_view::npos ? std::string() : std::string(path.substr(0, k + 1));
}

std::string full_path_base(std::string_view text, std::string_view folder) {
  std::string t = tb_trim(text);
  // One character or less, such as "a", gives "".
  if (t.size() <= 1) return {};
  // With an empty folder the text stands alone: ("tb.txt", "") gives "tb.txt".
  if (tb_is_absolute(t) || folder.empty()) return forward_slashes(t);
  std::string out(folder);
  if (!tb_ends_in_separator(out)) out += '/';
  return forward_slashes(out + t);
}

std::string full_path_cur(std::string_view text, std::string_view cur_folder) {
  std::string t = tb_trim(text);
  if (t.size() <= 1) return {};
  if (tb_is_absolute(t)) return forward_slashes(t);
  // Unlike full_path_base, an empty folder still adds "/": ("tb.txt", "") gives "/tb.txt";
  // ("d.txt", "C:/x/") gives "C:/x/d.txt".
  std::string out(cur_folder);
  if (!tb_ends_in_separator(out)) out += '/';
  return forward_slashes(out + t);
}

bool tb_copy_file(const fs::path& from, std::string_view bytes, const fs::path& to,
                  std::string* err, int* code) {
  std::error_code ec;
  // An error from either check reads as false, so the write is tried.
  if (fs::exists(to, ec) && fs::equivalent(from, to, ec)) {
    if (err) *err = "the copy would overwrite its own source";
    if (code) *code = EEXIST;
    return false;
  }
  return plat::write_file_replacing(to, bytes, err, code);
}

bool tb_copy_file(const fs::path& from, const fs::path& to, std::string* err, int* code) {
  std::ifstream f(from, std::ios::binary);
  std::string data;
  if (f) data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  // The whole source is read before anything is written.
  if (!f.is_open() || f.bad()) {
    if (err) *err = "the source cannot be read";
    if (code) *code = EIO;
    return false;
  }
  return tb_copy_file(from, data, to, err, code);
}
