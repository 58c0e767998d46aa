#include "dialog_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "cstring_text.h"
#include "dialog_controls.h"
#include "dialog_units.h"
#include "menu.h"
#include "messages.h"
#include "wnd.h"

namespace {

Qt::WindowFlags Flags(const DialogTemplate& dialog) {
  // An application window is a top-level of its own, shown on the task bar.
  Qt::WindowFlags flags = (dialog.styles & DS_APPWINDOW) ? Qt::Window : Qt::Dialog;
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (dialog.styles & DS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

bool IsEdit(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

}  // namespace

DialogWindow::DialogWindow(CWnd& owner, const DialogTemplate& dialog, QWidget* parent)
    : QDialog(parent, Flags(dialog)), m_owner(owner) {
  setWindowTitle(DecodeText(dialog.caption));
  const QFont font = DialogFont(dialog);
  setFont(font);
  const DialogUnits units = DialogUnits::ForFont(font);
  m_controls.reserve(dialog.controls.size());
  for (const ControlTemplate& control : dialog.controls) {
    QWidget* widget = CreateControl(*this, control, units, owner);
    widget->installEventFilter(this);
    m_controls.push_back({control.id, control.styles, widget, std::nullopt});
  }
  std::vector<QWidget*> widgets;
  for (const DialogControl& control : m_controls) widgets.push_back(control.widget);
  RelateLabels(dialog, widgets);
  m_nextFrame.setSingleShot(true);
  m_nextFrame.setTimerType(Qt::PreciseTimer);
  connect(&m_nextFrame, &QTimer::timeout, this, &DialogWindow::PaintNow);
  setFixedSize(units.X(dialog.cx), units.Y(dialog.cy));
  Place(dialog, parent, units.X(dialog.x), units.Y(dialog.y));
}

void DialogWindow::Place(const DialogTemplate& dialog, QWidget* parent, int x, int y) {
  QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  const QRect area = parent ? parent->window()->geometry() : (screen ? screen->availableGeometry() : QRect());
  if (dialog.x == 0 && dialog.y == 0)
    move(area.center() - QPoint(width() / 2, height() / 2));
  else
    move(area.topLeft() + QPoint(x, y));
}

DialogControl* DialogWindow::Control(int id) {
  const auto found = std::find_if(m_controls.begin(), m_controls.end(),
                                  [id](const DialogControl& control) { return control.id == id; });
  return found != m_controls.end() ? &*found : nullptr;
}

const DialogControl* DialogWindow::Control(const QWidget* widget) const {
  const auto found = std::find_if(m_controls.begin(), m_controls.end(),
                                  [widget](const DialogControl& control) { return control.widget == widget; });
  return found != m_controls.end() ? &*found : nullptr;
}

void DialogWindow::End(int result) {
  m_ended = true;
  done(result);
}

void DialogWindow::PaintDefault() {
  if (m_paint) QDialog::paintEvent(m_paint);
}

void DialogWindow::OpenSystemMenu(const QPoint& globalPos) {
  const CMenu* menu = m_owner.GetSystemMenu(FALSE);
  if (!menu) return;
  QMenu popup(this);
  for (const CMenu::Item& item : menu->Items()) {
    if (item.flags & MF_SEPARATOR) {
      popup.addSeparator();
    } else {
      QAction* action = popup.addAction(DecodeText(item.text));
      action->setData(QVariant::fromValue<qulonglong>(item.id));
    }
  }
  if (const QAction* chosen = popup.exec(globalPos))
    m_owner.SendMessage(WM_SYSCOMMAND, static_cast<WPARAM>(chosen->data().toULongLong()), 0);
}

bool DialogWindow::HandleDialogKey(QWidget* target, QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (auto* button = qobject_cast<QPushButton*>(target)) {
      button->click();
      return true;
    }
    if (const DialogControl* control = Control(target); control && WantsReturn(control->styles)) return false;
    m_owner.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  }
  if (key == Qt::Key_Escape) {
    m_owner.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return true;
  }
  // The Menu key arrives as a keyboard context menu event; Shift+F10 does not.
  if (key == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier) && !IsEdit(target)) {
    OpenSystemMenu((target ? target : this)->mapToGlobal(QPoint(0, 0)));
    return true;
  }
  return false;
}

// Qt paints a window whenever an update is asked for, and a reception asks
// for one on every 5 ms tick: four times more often than a 60 Hz display
// shows. Every change still reaches the controls at once; only their
// painting waits for the next frame.
bool DialogWindow::event(QEvent* event) {
  if (event->type() == QEvent::UpdateRequest) {
    if (DeferPaint()) return true;
    m_sincePaint.start();
  }
  return QDialog::event(event);
}

bool DialogWindow::DeferPaint() {
  if (m_nextFrame.isActive()) return true;
  if (!m_sincePaint.isValid()) return false;
  const qreal hz = screen() ? screen()->refreshRate() : 0;
  const qint64 frameMs = static_cast<qint64>(std::ceil(1000.0 / (hz >= 1 ? hz : 60.0)));
  const qint64 waitMs = frameMs - m_sincePaint.elapsed();
  if (waitMs <= 0) return false;
  m_nextFrame.start(static_cast<int>(waitMs));
  return true;
}

void DialogWindow::PaintNow() {
  // The held request is the toolkit's only one until it is handled: it
  // asks for no other while one is pending.
  QEvent request(QEvent::UpdateRequest);
  m_sincePaint.start();
  QDialog::event(&request);
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  return HandleDialogKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
  // Not QDialog's: its Enter and Escape handling would bypass the messages.
  // A key that a control let through (a read-only edit that keeps Enter
  // does nothing with it) arrives here too: judge it by the control that
  // has the focus, so it stays that control's.
  QWidget* focus = focusWidget() != this ? focusWidget() : nullptr;
  if (!HandleDialogKey(focus, event)) event->ignore();
}

void DialogWindow::closeEvent(QCloseEvent* event) {
  if (m_ended) {
    event->accept();
    return;
  }
  // The close box is the system menu's Close: the handlers decide.
  event->ignore();
  m_owner.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void DialogWindow::paintEvent(QPaintEvent* event) {
  m_paint = event;
  m_owner.SendMessage(WM_PAINT);
  m_paint = nullptr;
}

void DialogWindow::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(QPoint(0, 0));
  OpenSystemMenu(at);
}
