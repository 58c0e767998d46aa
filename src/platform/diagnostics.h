// What a person needs beyond the program's fixed messages: one line on
// standard error naming the file or device that failed and the system's
// reason, so that "Error opening COM1" can be told apart from a missing
// device, a permission problem or a busy port.
#pragma once

#include <string>
#include <string_view>

namespace polvane {

// The line ReportFailure writes, without its newline:
// "Polvane: <subject>: <the system's text for error>", followed by
// " (<detail>)" when a detail is given ("held by process 1234").
std::string FailureLine(std::string_view subject, int error, std::string_view detail = {});
// The same line with a reason of the program's own wording, for a refusal
// that no system error describes: "Polvane: <subject>: <reason>".
std::string FailureLine(std::string_view subject, std::string_view reason);

// Writes FailureLine and a newline to standard error in one write, so that
// lines of concurrent writers never interleave. Never fails; a line that
// cannot be written is dropped.
void ReportFailure(std::string_view subject, int error, std::string_view detail = {});
void ReportFailure(std::string_view subject, std::string_view reason);

}  // namespace polvane
