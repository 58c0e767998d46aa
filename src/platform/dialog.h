// Modal dialogs built from the dialog templates of the resource bundle.
//
// Keys: Enter dispatches WM_COMMAND IDOK, except on a push button (it
// clicks that button) and in a multi-line edit with wantreturn (it keeps
// the key). Escape and the close box dispatch IDCANCEL. The system menu
// opens as the dialog's context menu: right click on its background, the
// Menu key (in an edit it opens the edit's own menu) or Shift+F10.
// Controls notify WM_COMMAND: push buttons and check boxes BN_CLICKED,
// combo boxes CBN_SELCHANGE when the user picks a row.
#pragma once

#include <iterator>

#include "menu.h"
#include "message_map.h"
#include "wnd.h"

class CDialog : public CWnd {
 public:
  // `parent` owns the dialog; nullptr means the application's main window
  // (unless that is this dialog).
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);

  // Builds the window from the template, calls OnInitDialog, puts the focus
  // on the first tab-stop control (when OnInitDialog returned TRUE), runs
  // until EndDialog and returns its result. On every way out WM_DESTROY is
  // dispatched once and the window destroyed before this returns.
  // -1 when the template is missing, the window already exists or there
  // is no Qt application.
  virtual INT_PTR DoModal();
  // Base: UpdateData(FALSE), TRUE.
  virtual BOOL OnInitDialog();
  // IDOK: UpdateData(TRUE) and, when it succeeds, EndDialog(IDOK).
  virtual void OnOK();
  // IDCANCEL: EndDialog(IDCANCEL).
  virtual void OnCancel();
  // Makes DoModal return `result` once the current message is handled.
  // Does nothing while the window does not exist.
  void EndDialog(int result);

  const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
  static constexpr const MessageMap* GetThisMessageMap();

 protected:
  // Adds WM_CLOSE: dispatches WM_COMMAND IDCANCEL.
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  UINT m_templateId;
  CWnd* m_pParent;
  INT_PTR m_result = -1;
};

namespace dialog_detail {
inline constexpr MessageRoute kDialogRoutes[] = {
    CommandRoute<&CDialog::OnOK>(BN_CLICKED, IDOK),
    CommandRoute<&CDialog::OnCancel>(BN_CLICKED, IDCANCEL),
};
inline constexpr MessageMap kDialogMessageMap{CWnd::GetThisMessageMap(), std::begin(kDialogRoutes),
                                              std::end(kDialogRoutes)};
}  // namespace dialog_detail

constexpr const MessageMap* CDialog::GetThisMessageMap() { return &dialog_detail::kDialogMessageMap; }
