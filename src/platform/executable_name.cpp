/*
 * Asks the kernel, through the /proc/self/exe link, for the path of the running file, strips the
 * deletion mark and keeps what follows the last slash.
 */
#include "executable_name.h"

#include <limits.h>
#include <unistd.h>

#include <string_view>

namespace polvane {

namespace {

std::string BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::string ExecutableName(const char* fallback) {
  char target[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", target, sizeof target);
  // readlink adds no NUL and cuts silently, so a result that fills the buffer counts as failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return BaseName(fallback ? fallback : "");
  std::string_view path(target, static_cast<std::size_t>(length));
  // The kernel's mark for a file that was deleted or replaced since.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.size() > kDeleted.size() && path.substr(path.size() - kDeleted.size()) == kDeleted)
    path.remove_suffix(kDeleted.size());
  return BaseName(path);
}

}  // namespace polvane
