/*
 * Shows a Qt message box with one OK button and blocks until it closes, returning IDOK however
 * that happens.
 */
#include <QApplication>
#include <QMessageBox>

#include "cstring_text.h"
#include "window_state.h"
#include "wnd.h"

int CWnd::MessageBox(const char* text, const char* caption, UINT) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
  QMessageBox box(m_state->window.data());
  box.setWindowTitle(caption ? DecodeText(caption) : QApplication::applicationName());
  // Otherwise Qt could take text with tags for rich text.
  box.setTextFormat(Qt::PlainText);
  box.setText(DecodeText(text ? text : ""));
  box.setIcon(QMessageBox::NoIcon);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return IDOK;
}
