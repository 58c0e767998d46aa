/*
 * Runs a modal dialog from template lookup to teardown. DoModal owns the window, publishes it
 * through the shared window state and blocks in exec until EndDialog stores a result and ends the
 * window.
 */
#include "dialog.h"

#include <QApplication>
#include <memory>

#include "resources.h"
#include "win_app.h"
#include "window_state.h"

namespace {

void FocusFirstTabStop(DialogWindow& window, const DialogTemplate& dialog) {
  for (const ControlTemplate& control : dialog.controls) {
    if (!(control.styles & CS_TABSTOP) || (control.styles & CS_DISABLED)) continue;
    if (auto* widget = window.findChild<QWidget*>(QString::number(control.id), Qt::FindDirectChildrenOnly)) {
      widget->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_pParent(parent) {}

INT_PTR CDialog::DoModal() {
  const DialogTemplate* dialog = FindDialogTemplate(m_templateId);
  WindowState& state = WndAccess::State(*this);
  if (!dialog || state.window || !qobject_cast<QApplication*>(QCoreApplication::instance())) return -1;

  CWnd* owner = m_pParent;
  if (!owner && AfxGetApp() && AfxGetApp()->m_pMainWnd != this) owner = AfxGetApp()->m_pMainWnd;
  auto window = std::make_unique<DialogWindow>(*this, *dialog, WndAccess::Window(owner));
  state.window = window.get();
  // Reset on each run, so a dialog shown again cannot return its previous result.
  m_result = -1;

  if (OnInitDialog()) FocusFirstTabStop(*window, *dialog);
  // EndDialog during OnInitDialog means the window never shows.
  if (!window->Ended()) window->exec();

  // The window is still published here, so WM_DESTROY handlers can use it. The pointer is cleared
  // before the window is freed and never dangles.
  SendMessage(WM_DESTROY);
  WndAccess::ReleaseWindowParts(*this);
  state.window = nullptr;
  window.reset();
  return m_result;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
  DialogWindow* window = WndAccess::Window(this);
  if (!window) return;
  // DoModal returns this member, not exec's value, so ending during OnInitDialog still delivers
  // the result.
  m_result = result;
  window->End(result);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Closing takes the route of a Cancel click, so an IDCANCEL handler can keep the dialog open.
  if (message == WM_CLOSE) return SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  return CWnd::DefWindowProc(message, wParam, lParam);
}
