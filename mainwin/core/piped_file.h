// A program named as a pipe (`velmor <(cmd)`, /dev/stdin, a named FIFO): its bytes can be
// read once only, as they come. They are kept in a temporary file, which is loaded in the
// pipe's place; the program then has no file of its own (Save asks for a name).
#pragma once
#include <filesystem>
#include <functional>
#include <string>

// True when `file` is a pipe (named or not).
bool is_pipe(const std::filesystem::path& file);

class TPipedFile {
 public:
  TPipedFile() = default;
  ~TPipedFile();
  TPipedFile(const TPipedFile&) = delete;
  TPipedFile& operator=(const TPipedFile&) = delete;
  // Reads what the pipe gives until its writer closes it, into a file of `folder`. Escape
  // stops it (false, *stopped); a failure gives false with the reason (UTF-8) in *err.
  // `progress` is told the count of bytes read now and then.
  bool take(const std::filesystem::path& pipe, const std::filesystem::path& folder,
            const std::function<void(std::size_t)>& progress, std::string* err, bool* stopped);
  // The file that holds the bytes (removed with this object).
  const std::filesystem::path& path() const { return path_; }
  explicit operator bool() const { return !path_.empty(); }

 private:
  std::filesystem::path path_;
};
