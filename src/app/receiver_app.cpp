#include "receiver_app.h"

#include "receiver_dlg.h"

BOOL CReceiverApp::InitInstance() {
  AfxEnableControlContainer();
  Enable3dControls();

  CReceiverDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();

  // The window was the whole program; nothing runs after it.
  return FALSE;
}
