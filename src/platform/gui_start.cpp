#include "gui_start.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "diagnostics.h"

namespace {

struct HeldMessage {
  QtMsgType type;
  QByteArray file, function, category;
  int line;
  QString text;
};

// What the toolkit said while starting. A message handler is a plain
// function without context, so this is where it can reach its list; the
// toolkit may call it from threads of its own, hence the lock.
struct StartMessages {
  std::mutex lock;
  std::vector<HeldMessage> held;
};

StartMessages& Held() {
  static StartMessages messages;
  return messages;
}

std::string Setting(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? std::string(variable) + "=\"" + value + "\"" : std::string(variable) + " not set";
}

[[noreturn]] void EndForWantOfADisplay() {
  polvane::ReportFailure("cannot show the window",
                         "a graphical session (X11 or Wayland) is needed; " + Setting("DISPLAY") + ", " +
                             Setting("WAYLAND_DISPLAY") + ", " + Setting("QT_QPA_PLATFORM"));
  // Nothing is open yet that an orderly exit would have to close.
  std::_Exit(1);
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // The toolkit's only fatal message while it starts: no platform plugin
  // could be started, that is, no display answered.
  if (type == QtFatalMsg) EndForWantOfADisplay();
  std::lock_guard<std::mutex> guard(Held().lock);
  Held().held.push_back({type, context.file, context.function, context.category, context.line, text});
}

void Replay(const HeldMessage& message) {
  const QMessageLogger logger(message.file.isNull() ? nullptr : message.file.constData(), message.line,
                              message.function.isNull() ? nullptr : message.function.constData(),
                              message.category.isNull() ? nullptr : message.category.constData());
  switch (message.type) {
    case QtDebugMsg: logger.debug("%s", qUtf8Printable(message.text)); break;
    case QtInfoMsg: logger.info("%s", qUtf8Printable(message.text)); break;
    case QtCriticalMsg: logger.critical("%s", qUtf8Printable(message.text)); break;
    default: logger.warning("%s", qUtf8Printable(message.text)); break;
  }
}

}  // namespace

std::unique_ptr<QApplication> StartGui(int& argc, char** argv) {
  const QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
  auto app = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  std::vector<HeldMessage> held;
  {
    std::lock_guard<std::mutex> guard(Held().lock);
    held.swap(Held().held);
  }
  for (const HeldMessage& message : held) Replay(message);
  return app;
}
