/*
 * Drops the group ids before the user id and restores them in the opposite order, since changing
 * groups needs the root user id.
 */
#include "unprivileged.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

void Check(long result, const char* what) {
  if (result != 0) throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

ScopedUnprivileged::ScopedUnprivileged() {
  if (geteuid() != 0) return;
  // Supplementary groups would still grant root's group access.
  Check(syscall(SYS_setgroups, 0, nullptr), "setgroups");
  // The -1 keeps the real id, and the 0 is the saved one.
  Check(syscall(SYS_setresgid, -1, kNobody, 0), "setresgid");
  Check(syscall(SYS_setresuid, -1, kNobody, 0), "setresuid");
  m_switched = true;
}

ScopedUnprivileged::~ScopedUnprivileged() {
  if (!m_switched) return;
  syscall(SYS_setresuid, -1, 0, -1);
  syscall(SYS_setresgid, -1, 0, -1);
}
