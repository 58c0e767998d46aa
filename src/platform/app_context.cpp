/*
 * Borrows the running QApplication or creates one, and sets the application name for this object's
 * lifetime.
 */
#include <QApplication>
#include <memory>

#include "win_app.h"

struct ScopedAppContext::Impl {
  // QApplication keeps referring to argc and argv; declared before app, they outlive it.
  int argc = 1;
  char name[8] = "polvane";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QApplication> app;  // null when one existed already
  QString previousName;
};

ScopedAppContext::ScopedAppContext(const char* appName) : m_impl(std::make_unique<Impl>()) {
  if (!QApplication::instance()) m_impl->app = std::make_unique<QApplication>(m_impl->argc, m_impl->argv);
  m_impl->previousName = QApplication::applicationName();
  QApplication::setApplicationName(QString::fromLatin1(appName ? appName : ""));
}

ScopedAppContext::~ScopedAppContext() {
  // Only a borrowed application outlives this object and needs its old name back.
  if (!m_impl->app) QApplication::setApplicationName(m_impl->previousName);
}
