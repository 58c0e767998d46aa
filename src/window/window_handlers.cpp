// The main window's own handlers: initialisation, data exchange, Browse,
// Exit, the settings-change notifications and destruction.
#include "receiver_controls.h"
#include "receiver_dlg.h"

void CReceiverDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_FILENAME, m_strFileName);
  DDX_Text(pDX, IDC_LINES, m_nLinesReceived);
  DDX_Text(pDX, IDC_TRACKTEXT, m_strTrackText);
  DDX_CBIndex(pDX, IDC_BAUDRATE, m_nBaudIndex);
  DDX_CBIndex(pDX, IDC_PORT, m_nPortIndex);
  DDX_Check(pDX, IDC_HANDSHAKE, m_bHandshake);
}

BOOL CReceiverDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ExtendSystemMenu();
  SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  m_bReceiving = false;
  m_bAwaitingData = true;
  LoadPrefs();
  return TRUE;  // the framework focuses the first tab stop
}

void CReceiverDlg::OnBrowse() {
  CFileDialog dialog(FALSE, "trk", nullptr, OFN_OVERWRITEPROMPT, nullptr, this);
  dialog.DoModal();
  // A cancelled dialog gives an empty path, which empties the name.
  m_strFileName = dialog.GetPathName();
  UpdateData(FALSE);
}

void CReceiverDlg::OnExit() { OnOK(); }

// Besides OnOK, the only place the controls are read: Receive uses the
// members as they stand.
void CReceiverDlg::OnSettingChanged() { UpdateData(TRUE); }

void CReceiverDlg::OnDestroy() {
  CWnd::OnDestroy();
  SavePrefs();
  Default();
}
