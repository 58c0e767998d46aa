#include <QApplication>
#include <QMessageBox>

#include "window_state.h"
#include "wnd.h"

int CWnd::MessageBox(const char* text, const char* caption, UINT) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
  QMessageBox box(m_state->window.data());
  box.setWindowTitle(caption ? QString::fromLatin1(caption) : QApplication::applicationName());
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromLatin1(text ? text : ""));
  box.setIcon(QMessageBox::NoIcon);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return IDOK;
}
