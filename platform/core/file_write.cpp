#include "platform/core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <streambuf>
#include <string>

#include "platform/core/cp932.h"

namespace plat {

namespace fs = std::filesystem;

std::string errno_text(int code) {
  const char* text = nullptr;
  switch (code) {
    case ENOENT: text = "ファイルまたはフォルダがありません"; break;
    case EACCES: case EPERM: text = "アクセスが許可されていません"; break;
    case EISDIR: text = "フォルダです"; break;
    case ENOTDIR: text = "途中の名前がフォルダではありません"; break;
    case ENOSPC: text = "ディスクに空きがありません"; break;
    case EDQUOT: text = "ディスクの使用量の上限を超えます"; break;
    case EROFS: text = "読み取り専用のファイルシステムです"; break;
    case EFBIG: text = "ファイルが大きすぎます"; break;
    case ENAMETOOLONG: text = "名前が長すぎます"; break;
    case EEXIST: text = "同じ名前のものがあります"; break;
    case EBUSY: text = "使用中です"; break;
    case EMFILE: case ENFILE: text = "開いているファイルが多すぎます"; break;
    case EIO: text = "入出力エラーです"; break;
    case ENOMEM: text = "メモリが足りません"; break;
    default: break;
  }
  if (!text) return cp932_to_utf8("エラー番号 " + std::to_string(code));
  return cp932_to_utf8(text);
}

namespace {
std::atomic<unsigned> g_serial{0};

// What failed, in UTF-8 as the whole text is: the path as the file system names it, then
// the program's own (Shift-JIS) words.
std::string said(const fs::path& p, const char* words) { return p.string() + cp932_to_utf8(words); }

bool fail(std::string* err, const std::string& what, int code) {
  if (err) *err = what + ": " + errno_text(code);
  return false;
}

// Writes everything to a file descriptor; remembers the first error.
class FdBuf : public std::streambuf {
 public:
  explicit FdBuf(int fd) : fd_(fd) { setp(buf_, buf_ + sizeof buf_); }
  int error() const { return error_; }
  bool flush_all() { return sync() == 0; }

 protected:
  int_type overflow(int_type c) override {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    if (!put(pbase(), static_cast<std::size_t>(pptr() - pbase()))) return -1;
    setp(buf_, buf_ + sizeof buf_);
    return 0;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n >= static_cast<std::streamsize>(sizeof buf_)) {
      if (sync() != 0 || !put(s, static_cast<std::size_t>(n))) return 0;
      return n;
    }
    return std::streambuf::xsputn(s, n);
  }

 private:
  bool put(const char* p, std::size_t len) {
    if (error_) return false;
    while (len > 0) {
      const ssize_t w = ::write(fd_, p, len);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error_ = w < 0 ? errno : EIO;
        return false;
      }
      p += w;
      len -= static_cast<std::size_t>(w);
    }
    return true;
  }
  int fd_;
  int error_ = 0;
  char buf_[1 << 16];
};

}  // namespace

namespace {

// The temporary file beside `target`; a name that would be longer than a folder entry may be
// is cut (the target's own name may be as long as that).
fs::path temp_name(const fs::path& target) {
  const std::string suffix =
      ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(g_serial++);
  std::string name = target.filename().string();
  constexpr std::size_t kNameMax = 255;
  if (name.size() + suffix.size() > kNameMax) name.resize(kNameMax - suffix.size());
  return target.parent_path() / (name + suffix);
}

// Writes the temporary file of `target`: its path, or an empty path (with the reason and
// errno in *err and *code) when it could not be written; it is then removed.
fs::path write_temp(const fs::path& target, const std::function<bool(std::ostream&)>& write,
                    std::string* err, int* code_out) {
  auto failed = [&](const std::string& what, int code) {
    fail(err, what, code);
    if (code_out) *code_out = code;
    return fs::path();
  };
  if (target.filename().empty()) return failed(cp932_to_utf8("ファイル名がありません : ") + target.string(), EINVAL);
  const fs::path tmp = temp_name(target);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return failed(said(tmp, " を作れません"), errno);
  // A replaced file keeps its permissions.
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  bool given_up = false;
  int code = 0;
  {
    auto buf = std::make_unique<FdBuf>(fd);
    std::ostream out(buf.get());
    given_up = !write(out);
    if (!buf->flush_all() || !out) code = buf->error() ? buf->error() : EIO;
  }
  if (code == 0 && !given_up && ::fsync(fd) != 0) code = errno;
  if (::close(fd) != 0 && code == 0) code = errno;
  if (given_up || code != 0) {
    ::unlink(tmp.c_str());
    if (given_up && code == 0) return failed(said(tmp, " の書き込みを中断しました"), ECANCELED);
    return failed(said(tmp, " に書き込めません"), code);
  }
  return tmp;
}

// The file a write to `target` must replace: where a symbolic link (or a chain of them) points,
// so that the link stays and the file it names gets the bytes, as writing it in place would.
fs::path through_links(const fs::path& target) {
  fs::path p = target;
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
    const fs::path to = fs::read_symlink(p, ec);
    if (ec) break;
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return p;
}

bool put_in_place(const fs::path& tmp, const fs::path& target, std::string* err, int* code) {
  if (::rename(tmp.c_str(), target.c_str()) == 0) return true;
  const int c2 = errno;
  ::unlink(tmp.c_str());
  if (code) *code = c2;
  return fail(err, said(target, " を置き換えられません"), c2);
}

std::function<bool(std::ostream&)> bytes_writer(std::string_view bytes) {
  return [bytes](std::ostream& out) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
  };
}

}  // namespace

bool write_file_replacing(const fs::path& target, const std::function<bool(std::ostream&)>& write,
                          std::string* err, int* code) {
  const fs::path file = through_links(target);
  const fs::path tmp = write_temp(file, write, err, code);
  return !tmp.empty() && put_in_place(tmp, file, err, code);
}

bool write_files_together(const std::vector<FileBytes>& given, std::string* err, int* code,
                          std::size_t* failed) {
  std::vector<FileWriter> files;
  for (const FileBytes& f : given) files.push_back({f.target, bytes_writer(f.bytes)});
  return write_files_together(files, err, code, failed);
}

bool write_files_together(const std::vector<FileWriter>& given, std::string* err, int* code,
                          std::size_t* failed) {
  std::vector<FileWriter> files = given;
  for (FileWriter& f : files) f.target = through_links(f.target);
  std::vector<fs::path> tmps;
  for (const FileWriter& f : files) {
    const fs::path tmp = write_temp(f.target, f.write, err, code);
    if (tmp.empty()) {
      for (const fs::path& t : tmps) ::unlink(t.c_str());
      if (failed) *failed = tmps.size();
      return false;
    }
    tmps.push_back(tmp);
  }
  // Each file already there is kept under a second name until the whole set is in place, so
  // that a failure on the way puts the old set back.
  std::vector<fs::path> kept(files.size());
  for (std::size_t k = 0; k < files.size(); ++k) {
    struct stat st {};
    if (::lstat(files[k].target.c_str(), &st) != 0) continue;
    const fs::path keep = temp_name(files[k].target);
    if (::link(files[k].target.c_str(), keep.c_str()) == 0) kept[k] = keep;
  }
  auto drop_kept = [&] {
    for (const fs::path& p : kept)
      if (!p.empty()) ::unlink(p.c_str());
  };
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (put_in_place(tmps[k], files[k].target, err, code)) continue;
    for (std::size_t j = k + 1; j < tmps.size(); ++j) ::unlink(tmps[j].c_str());
    // The files replaced already get their old bytes back, or are gone again where there was
    // none; one whose old bytes could not be kept (a file system without second names) is
    // removed rather than left beside files it does not belong with. The file that failed,
    // and those after it, are as they were.
    for (std::size_t j = 0; j < k; ++j) {
      if (kept[j].empty()) {
        ::unlink(files[j].target.c_str());
      } else {
        // Where even that fails, the old bytes stay under their second name.
        ::rename(kept[j].c_str(), files[j].target.c_str());
        kept[j].clear();
      }
    }
    drop_kept();
    if (failed) *failed = k;
    return false;
  }
  drop_kept();
  return true;
}

bool write_file_replacing(const fs::path& target, std::string_view bytes, std::string* err,
                          int* code) {
  return write_file_replacing(target, bytes_writer(bytes), err, code);
}

}  // namespace plat
