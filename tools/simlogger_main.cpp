// polvane-simlogger: plays the GPS track logger on a pseudo-terminal so the
// program can be tried without the device.

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "simlogger.h"

namespace {

constexpr const char* kUsage =
    "usage: polvane-simlogger [options]\n"
    "Plays the GPS track logger on a pseudo-terminal and prints the port path.\n"
    "  --baud N          pacing in bits per second (default 57600)\n"
    "  --file PATH       log to send (default: the built-in sample track)\n"
    "  --link PATH       also publish the port as a symlink at PATH\n"
    "  --sessions N      receiver openings to serve (default 1; 0 = until interrupted)\n"
    "  --vanish-after N  drop off the line after N bytes of the first session\n"
    "  --delay MS        wait after the receiver made the line raw (default 300)\n"
    "  --help            show this text\n";

// Does not derive from std::exception, so only the handler around ParseCommandLine in main catches
// it; thrown anywhere else it would end the program.
struct UsageError {
  std::string message;
};

// The whole text has to be consumed: for "12x" from_chars stops at the x, end falls short of the
// text's end and the value is refused. With the unsigned types used here, a sign, a leading space
// or a value too large for Number is refused too.
template <typename Number>
Number ParseNumber(std::string_view option, std::string_view text) {
  Number value{};
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (err != std::errc() || end != text.data() + text.size() || text.empty()) {
    throw UsageError{std::string(option) + ": not a number: " + std::string(text)};
  }
  return value;
}

struct Command {
  LoggerOptions options;
  std::optional<std::string> file;
  bool help = false;
};

// Options are read left to right and a repeated one overwrites the earlier value. --help does not
// end the scan, so a bad option after it is still an error.
Command ParseCommandLine(int argc, char** argv) {
  Command command;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help") {
      command.help = true;
      continue;
    }
    // Keep this list in step with the chain below: its final else takes whatever is left as
    // --delay, so a name added only here would set startDelayMs.
    constexpr std::string_view kWithValue[] = {"--baud",         "--file",  "--link", "--sessions",
                                               "--vanish-after", "--delay"};
    if (std::find(std::begin(kWithValue), std::end(kWithValue), option) == std::end(kWithValue)) {
      throw UsageError{"unknown option: " + std::string(option)};
    }
    if (i + 1 >= argc) throw UsageError{std::string(option) + ": missing value"};
    // The next argument is taken as it stands, even if it looks like an option: "--file --help"
    // names a file called --help.
    const std::string_view value = argv[++i];
    if (option == "--baud") {
      command.options.baud = ParseNumber<unsigned>(option, value);
      // Refused here as a usage error with status 2; the constructor's std::invalid_argument would
      // end in status 1.
      if (command.options.baud == 0) throw UsageError{"--baud: must be above 0"};
    } else if (option == "--file") {
      command.file = std::string(value);
    } else if (option == "--link") {
      command.options.linkPath = std::string(value);
    } else if (option == "--sessions") {
      command.options.sessions = ParseNumber<unsigned>(option, value);
    } else if (option == "--vanish-after") {
      command.options.vanishAfter = ParseNumber<std::size_t>(option, value);
    } else {
      command.options.startDelayMs = ParseNumber<unsigned>(option, value);
    }
  }
  return command;
}

// An empty file gives an empty vector; nullopt is kept for failure.
std::optional<std::vector<unsigned char>> ReadLog(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

// Exit status is 2 for a bad command line, 1 for an unreadable log or a failure while serving, and
// 0 otherwise, including after SIGINT or SIGTERM.
int main(int argc, char** argv) {
  Command command;
  try {
    command = ParseCommandLine(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "polvane-simlogger: " << e.message << " (see --help)\n";
    return 2;
  }
  if (command.help) {
    std::cout << kUsage;
    return 0;
  }
  if (command.file) {
    auto log = ReadLog(*command.file);
    if (!log) {
      std::cerr << "polvane-simlogger: cannot read " << *command.file << "\n";
      return 1;
    }
    command.options.log = std::move(*log);
  } else {
    command.options.log = BuiltInLog();
  }
  // Runs on the serving thread and writes to stderr, so stdout carries just the port path.
  command.options.onSessionSent = [](unsigned session, std::size_t bytes) {
    std::cerr << "session " << session << ": sent " << bytes << " bytes" << std::endl;
  };

  // Signals are taken by sigwait on this thread, never by a handler, so
  // ending on one is an ordinary Stop() and the destructor removes the link.
  // SIGUSR1 is how the serving thread says it has finished.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  // Must come before the server thread starts, because a thread inherits its creator's mask; an
  // unblocked SIGINT there would kill the process and leave the symlink behind.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    SimulatedLogger logger(std::move(command.options));
    std::cout << logger.PortPath() << std::endl;

    // Written by the server thread and read after join(), which orders the two accesses, so no
    // lock is needed.
    std::exception_ptr failure;
    const pthread_t waiter = pthread_self();
    std::thread server([&] {
      try {
        logger.Run();
      } catch (...) {
        failure = std::current_exception();
      }
      // Sent on success and failure alike, or sigwait would keep waiting. If it arrives before
      // main reaches sigwait, it stays pending and is not lost.
      pthread_kill(waiter, SIGUSR1);
    });
    int signal = 0;
    sigwait(&signals, &signal);
    // Harmless when Run() has already returned. Stop() and join() must both precede the end of
    // this scope, where the logger is destroyed.
    logger.Stop();
    server.join();
    if (failure) std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    std::cerr << "polvane-simlogger: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
