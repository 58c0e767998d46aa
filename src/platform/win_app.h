// The application object and the program's entry point.
#pragma once

#include <memory>

#include "gdi.h"
#include "win_types.h"

class CWnd;

class CWinApp {
 public:
  // Registers this object as the application (AfxGetApp) unless one is
  // registered already. `appName` nullptr: AfxWinMain sets it to the
  // executable file's name.
  explicit CWinApp(const char* appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Called once by AfxWinMain. The base returns TRUE.
  virtual BOOL InitInstance();
  // Kept for the program's start-up code; controls always look native.
  BOOL Enable3dControls();
  // Icon `id` of the resource bundle with all its image sizes; the same
  // handle for the same id, owned by this object and valid until it is
  // destroyed or AfxWinMain returns (destroy it before the Qt application).
  // nullptr when the bundle has no such icon, an image cannot be read, or
  // no Qt application exists.
  HICON LoadIcon(UINT id);

  CWnd* m_pMainWnd = nullptr;
  const char* m_pszAppName;

 private:
  friend int AfxWinMain(int argc, char** argv);
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

// The registered application object; nullptr when there is none.
CWinApp* AfxGetApp();
// Nothing to prepare on Qt.
void AfxEnableControlContainer();

// Creates the Qt application, names it (m_pszAppName, else the base name
// of the executable file itself, whatever name or link started it), calls
// InitInstance once and returns 0 when it returned FALSE (the program's
// loops live in its modal dialogs); after TRUE runs the event loop and
// returns its code. 1 when no application object exists. The command line
// is never looked at: the toolkit is given the application's name alone
// (its settings from the environment, such as QT_QPA_PLATFORM, still
// apply). Without a display: one line on standard error and status 1.
// SIGTERM, SIGINT or SIGHUP close the main window as its close box does
// (and any box open over it first); once the application has ended the
// process ends by that signal.
int AfxWinMain(int argc, char** argv);

// For tests and tools that show windows without AfxWinMain: creates the Qt
// application named `appName` for the lifetime of this object (or, when
// one exists already, only renames it). One at a time.
class ScopedAppContext {
 public:
  explicit ScopedAppContext(const char* appName);
  ~ScopedAppContext();
  ScopedAppContext(const ScopedAppContext&) = delete;
  ScopedAppContext& operator=(const ScopedAppContext&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
