/*
 * A repeating Qt timer calls Poll, which records each visible message box and then dismisses it,
 * so code blocked in a box's nested event loop can go on.
 */
#include "modal_watcher.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

struct ModalWatcher::Timer {
  QTimer timer;
};

ModalWatcher::ModalWatcher(std::vector<std::string>& log) : m_log(log), m_timer(std::make_unique<Timer>()) {
  m_timer->timer.setInterval(10);
  QObject::connect(&m_timer->timer, &QTimer::timeout, [this] { Poll(); });
  m_timer->timer.start();
}

// Defined here because unique_ptr needs the complete Timer type to delete it.
ModalWatcher::~ModalWatcher() = default;

void ModalWatcher::Poll() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (!box || !box->isVisible()) continue;
    m_log.push_back("box: " + box->text().toLatin1().toStdString());
    m_titles.push_back(box->windowTitle().toLatin1().toStdString());
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    // A box without OK gets its first button instead.
    if (!ok && !box->buttons().isEmpty()) ok = box->buttons().constFirst();
    if (ok) ok->click();
    else box->done(0);
  }
}
