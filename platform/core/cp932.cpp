/*
 * Finds cut points and separators in Shift-JIS (CP932) byte texts and converts them to and from
 * UTF-8. The cut and separator searches step one character at a time with sjis_char_len, so the
 * second byte of a double-byte character is never read as a character of its own. Each conversion
 * uses one iconv converter per thread and direction. Its run loop calls back on each bad sequence
 * to append a replacement and drop input, and reports whether any replacement happened.
 * native_path_to_cp932 uses is_utf8, first on the whole path and then on each slash-separated
 * part, to pick which bytes to convert.
 */
#include "platform/core/cp932.h"

#include <cerrno>
#include <iconv.h>

namespace plat {

std::size_t sjis_cut_pos(std::string_view s, std::size_t n) {
  if (n >= s.size()) return s.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t len = sjis_char_len(s, i);
    // A double-byte character that would straddle n ends the cut before its lead byte: for "a"
    // followed by a two-byte kanji and n=2, the result is 1.
    if (i + len > n) break;
    i += len;
  }
  return i;
}

std::size_t sjis_last_separator(std::string_view s) {
  std::size_t last = std::string_view::npos;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = sjis_char_len(s, i);
    // Only one-byte characters count, so a 0x5C trail byte inside a double-byte character is never
    // taken for a backslash.
    if (n == 1 && (s[i] == '\\' || s[i] == '/')) last = i;
    i += n;
  }
  return last;
}

namespace {

// One converter per direction and thread; iconv_open is far too slow to call per text.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts `in`; on an invalid or unconvertible sequence calls skip(in, pos) which
  // returns how many input bytes to drop and appends its replacement to out.
  template <class Skip>
  bool run(std::string_view in, std::string& out, Skip skip) {
    bool clean = true;
    // Resets the shift state so that nothing left over from the previous text on this thread
    // carries into this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buf[4096];
    while (left > 0) {
      char* dst = buf;
      std::size_t room = sizeof buf;
      std::size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, static_cast<std::size_t>(dst - buf));
      if (r == static_cast<std::size_t>(-1)) {
        // E2BIG only means buf is full; its contents are already appended, so loop again with an
        // empty buffer.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (incomplete sequence at the end): replace and go on.
        clean = false;
        std::size_t pos = static_cast<std::size_t>(src - in.data());
        std::size_t n = skip(in, pos, out);
        // Dropping at least one byte guarantees progress, and the clamp keeps src from passing the
        // end of the input.
        if (n == 0) n = 1;
        if (n > left) n = left;
        src += n;
        left -= n;
        // After skipping bytes by hand, the converter state is reset before conversion resumes.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return clean;
  }

 private:
  iconv_t cd_;
};

Converter& to_utf8() {
  thread_local Converter c("UTF-8", "CP932");
  return c;
}
Converter& to_cp932() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}

std::size_t utf8_seq_len(unsigned char c) {
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) return 2;
  if ((c & 0xF0) == 0xE0) return 3;
  if ((c & 0xF8) == 0xF0) return 4;
  // Continuation bytes and invalid leads count as one byte, so the skip callback drops just that
  // byte.
  return 1;
}

}  // namespace

std::string cp932_to_utf8(std::string_view s, bool* lossless) {
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  bool clean = true;
  if (to_utf8().ok()) {
    clean = to_utf8().run(s, out, [](std::string_view in, std::size_t pos, std::string& o) {
      o += "\xEF\xBF\xBD";  // U+FFFD
      return sjis_char_len(in, pos);
    });
  } else {
    // Used only when iconv_open failed: ASCII passes through and every other byte becomes one
    // U+FFFD.
    for (unsigned char c : s) {
      if (c < 0x80) out += static_cast<char>(c);
      else { out += "\xEF\xBF\xBD"; clean = false; }
    }
  }
  if (lossless) *lossless = clean;
  return out;
}

std::string utf8_to_cp932(std::string_view s, bool* lossless, char repl) {
  std::string out;
  out.reserve(s.size());
  bool clean = true;
  if (to_cp932().ok()) {
    clean = to_cp932().run(s, out, [repl](std::string_view in, std::size_t pos, std::string& o) {
      o += repl;
      std::size_t n = utf8_seq_len(static_cast<unsigned char>(in[pos]));
      // A broken sequence: drop only the lead byte.
      for (std::size_t k = 1; k < n; ++k)
        if (pos + k >= in.size() || (static_cast<unsigned char>(in[pos + k]) & 0xC0) != 0x80)
          return std::size_t{1};
      return n;
    });
  } else {
    for (unsigned char c : s) {
      if (c < 0x80) out += static_cast<char>(c);
      else { out += repl; clean = false; }
    }
  }
  if (lossless) *lossless = clean;
  return out;
}

bool is_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    if (c < 0x80) n = 1;
    else if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3;
    else if (c >= 0xF0 && c <= 0xF4) n = 4;
    else return false;
    // A lead byte whose sequence runs past the end of the text makes the text invalid.
    if (i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    // The second byte's range where the first allows less: no over-long form, no surrogate,
    // nothing beyond U+10FFFF. (A Shift-JIS kanji and a half-width kana can look like these.)
    if (n > 2) {
      const auto c1 = static_cast<unsigned char>(s[i + 1]);
      // For example, E0 80 80 is rejected as an over-long form, and ED A0 80 as a surrogate.
      if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) ||
          (c == 0xF4 && c1 > 0x8F))
        return false;
    }
    i += n;
  }
  return true;
}

std::string native_path_to_cp932(std::string_view native) {
  // A path that is UTF-8 throughout is converted in one call.
  if (is_utf8(native)) return utf8_to_cp932(native);
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = native.find('/', start);
    const std::string_view part = native.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Each part is judged on its own, so a part whose bytes happen to be valid UTF-8 is converted
    // even if the name was written as Shift-JIS.
    if (is_utf8(part)) out += utf8_to_cp932(part);
    else out += part;
    if (end == std::string_view::npos) break;
    out += '/';
    start = end + 1;
  }
  return out;
}

}  // namespace plat
