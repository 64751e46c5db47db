/*
 * Copies what a pipe gives into a temporary file of the given folder until its writer closes the
 * pipe, polling Escape and reporting the byte count on each round. The pipe is opened non-blocking
 * and polled, so a silent writer never stalls the loop. TPipedFile keeps the file's path only
 * after a complete copy and removes that file when destroyed.
 */
#include "mainwin/core/piped_file.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/core/cp932.h"
#include "platform/core/file_write.h"
#include "platform/core/input.h"

namespace fs = std::filesystem;

namespace {
constexpr int kPollMs = 30;  // between two looks at Escape while the pipe is silent
}  // namespace

bool is_pipe(const fs::path& file) {
  std::error_code ec;
  return fs::is_fifo(file, ec);
}

TPipedFile::~TPipedFile() {
  std::error_code ec;
  if (!path_.empty()) fs::remove(path_, ec);
}

bool TPipedFile::take(const fs::path& pipe, const fs::path& folder,
                      const std::function<void(std::size_t)>& progress, std::string* err,
                      bool* stopped) {
  if (stopped) *stopped = false;
  // Not blocked on a writer that is slow to come: Escape is polled while it waits.
  const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (err) *err = pipe.string() + ": " + plat::errno_text(errno);
    return false;
  }
  int code = 0;
  bool escaped = false;
  // The process id keeps two running instances from sharing one file name.
  const fs::path to = folder / ("VLM_PIPE_" + std::to_string(::getpid()) + ".TMP");
  const bool ok = plat::write_file_replacing(
      to,
      [&](std::ostream& out) {
        char buf[1 << 16];
        std::size_t total = 0;
        for (;;) {
          pollfd p{fd, POLLIN, 0};
          const int r = ::poll(&p, 1, kPollMs);
          // A poll interrupted by a signal just loops again; any other failure keeps its errno for
          // the message.
          if (r < 0 && errno != EINTR) {
            code = errno;
            return false;
          }
          if (r > 0) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n == 0) return true;  // the writer has closed the pipe
            // EAGAIN and EINTR read nothing, so the loop polls again.
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
              code = errno;
              return false;
            }
            if (n > 0) {
              out.write(buf, n);
              if (!out) return false;
              total += static_cast<std::size_t>(n);
            }
          }
          if (progress) progress(total);
          if (plat::escape_pressed()) {
            escaped = true;
            return false;
          }
        }
      },
      err);
  ::close(fd);
  if (!ok) {
    // After Escape, code stays 0, so *err is not replaced with an errno text.
    if (stopped) *stopped = escaped;
    if (code != 0 && err) *err = pipe.string() + ": " + plat::errno_text(code);
    return false;
  }
  // Set only after a complete copy, so a failed take leaves the object false.
  path_ = to;
  return true;
}
