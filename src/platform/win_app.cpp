#include "win_app.h"

#include <QApplication>
#include <QPixmap>
#include <map>
#include <string>

#include "executable_name.h"
#include "gui_start.h"
#include "icon_objects.h"
#include "resources.h"
#include "termination_signals.h"

namespace {

// The one application object. Windows programs reach it from anywhere
// (AfxGetApp), so it is the single process-wide pointer of the framework.
CWinApp*& RegisteredApp() {
  static CWinApp* app = nullptr;
  return app;
}

// The toolkit's command line: the program's name alone. What the user
// typed after it is never looked at, so no argument can change what the
// toolkit does (-platform, -reverse, -style and the like).
struct ToolkitArguments {
  explicit ToolkitArguments(const char* name) : name(name) {}
  ToolkitArguments(const ToolkitArguments&) = delete;  // argv points into it
  ToolkitArguments& operator=(const ToolkitArguments&) = delete;
  std::string name;
  int argc = 1;
  char* argv[2] = {name.data(), nullptr};
};

}  // namespace

struct CWinApp::Impl {
  std::string appName;
  std::map<UINT, std::unique_ptr<HICON__>> icons;
};

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName), m_impl(std::make_unique<Impl>()) {
  if (!RegisteredApp()) RegisteredApp() = this;
}

CWinApp::~CWinApp() {
  if (RegisteredApp() == this) RegisteredApp() = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

BOOL CWinApp::Enable3dControls() { return TRUE; }

HICON CWinApp::LoadIcon(UINT id) {
  if (const auto found = m_impl->icons.find(id); found != m_impl->icons.end()) return found->second.get();
  const std::vector<std::string>* images = FindIconImages(id);
  if (!images || images->empty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  auto icon = std::make_unique<HICON__>();
  for (const std::string& xpm : *images) {
    QPixmap pixmap;
    if (!pixmap.loadFromData(reinterpret_cast<const uchar*>(xpm.data()), static_cast<uint>(xpm.size()), "XPM"))
      return nullptr;
    icon->icon.addPixmap(pixmap);
  }
  return (m_impl->icons[id] = std::move(icon)).get();
}

CWinApp* AfxGetApp() { return RegisteredApp(); }

void AfxEnableControlContainer() {}

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  if (!app->m_pszAppName) {
    app->m_impl->appName = polvane::ExecutableName(argc > 0 ? argv[0] : nullptr);
    app->m_pszAppName = app->m_impl->appName.c_str();
  }
  ToolkitArguments arguments(app->m_pszAppName);
  int code = 0;
  int signal = 0;
  {
    const std::unique_ptr<QApplication> qtApp = StartGui(arguments.argc, arguments.argv);
    QApplication::setApplicationName(QString::fromLatin1(app->m_pszAppName));
    // The installed desktop entry's name: a Wayland compositor or a task bar
    // finds the window's menu entry and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(POLVANE_DESKTOP_ID));
    TerminationSignals terminations;
    code = app->InitInstance() ? QApplication::exec() : 0;
    // The icons are Qt pixmaps: they must go before the Qt application does.
    app->m_impl->icons.clear();
    signal = terminations.Caught();
  }
  // The window closed as for its close box; now end as the signal asked.
  return signal != 0 ? EndBySignal(signal) : code;
}
