/*
 * Formats failure messages and writes them to standard error. The overloads taking an error number
 * turn it into text and build on the plain reason form, which supplies the shared prefix.
 */
#include "diagnostics.h"

#include <unistd.h>

#include <cstring>

#include "retry_interrupted.h"

namespace polvane {

std::string FailureLine(std::string_view subject, int error, std::string_view detail) {
  // strerror's char pointer selects the reason overload, so this does not recurse, and the text is
  // copied at once.
  std::string line = FailureLine(subject, std::strerror(error));
  if (!detail.empty()) {
    line += " (";
    line += detail;
    line += ')';
  }
  return line;
}

std::string FailureLine(std::string_view subject, std::string_view reason) {
  std::string line = "Polvane: ";
  line += subject;
  line += ": ";
  line += reason;
  return line;
}

void ReportFailure(std::string_view subject, int error, std::string_view detail) {
  const std::string line = FailureLine(subject, error, detail) + '\n';
  RetryInterrupted([&] { return ::write(STDERR_FILENO, line.data(), line.size()); });
}

void ReportFailure(std::string_view subject, std::string_view reason) {
  const std::string line = FailureLine(subject, reason) + '\n';
  RetryInterrupted([&] { return ::write(STDERR_FILENO, line.data(), line.size()); });
}

}  // namespace polvane
