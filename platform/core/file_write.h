// Writing a whole file safely: the bytes go to a temporary file in the target's folder,
// which is then renamed over the target. A failed write leaves the old file as it was.
#pragma once
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Why a file operation failed, from its errno value, in the program's language (UTF-8, as
// the error texts of these calls are).
std::string errno_text(int code);

// False, with the reason in *err (UTF-8, for the debug log) and its errno in *code, when the
// file could not be written; the temporary file is then removed.
bool write_file_replacing(const std::filesystem::path& target, std::string_view bytes,
                          std::string* err = nullptr, int* code = nullptr);

// The same for data too large to hold in memory at once: `write` streams the bytes into the
// temporary file and returns false to give up (the target then stays as it was).
bool write_file_replacing(const std::filesystem::path& target,
                          const std::function<bool(std::ostream&)>& write,
                          std::string* err = nullptr, int* code = nullptr);

struct FileBytes {
  std::filesystem::path target;
  std::string_view bytes;
};
// Files that belong together (a program and its side file): each is written to its temporary
// file first and only when all are written are they put in place, so that a failure leaves
// the old set. When putting them in place fails half way, those put in place already get
// their old bytes back (on a file system without hard links they are removed instead).
// *failed is the index of the file that failed.
bool write_files_together(const std::vector<FileBytes>& files, std::string* err = nullptr,
                          int* code = nullptr, std::size_t* failed = nullptr);

// The same for files whose bytes are streamed (see write_file_replacing): a writer that
// returns false gives the whole set up.
struct FileWriter {
  std::filesystem::path target;
  std::function<bool(std::ostream&)> write;
};
bool write_files_together(const std::vector<FileWriter>& files, std::string* err = nullptr,
                          int* code = nullptr, std::size_t* failed = nullptr);

}  // namespace plat
