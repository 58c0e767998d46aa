// The main window: construction and the routing of its messages.
#include <iterator>

#include "receiver_controls.h"
#include "receiver_dlg.h"

namespace {

HICON ApplicationIcon() {
  CWinApp* app = AfxGetApp();
  return app ? app->LoadIcon(IDR_MAINFRAME) : nullptr;
}

}  // namespace

CReceiverDlg::CReceiverDlg(CWnd* parent)
    : CDialog(IDD_RECEIVER_DIALOG, parent), m_hIcon(ApplicationIcon()) {}

// The CFile members close their files themselves. A port still open here,
// when the window was closed during a reception, is released too: the
// program ends right after, but the port should not outlive its holder.
CReceiverDlg::~CReceiverDlg() { ReleasePort(); }

const MessageMap* CReceiverDlg::GetThisMessageMap() {
  static constexpr MessageRoute routes[] = {
      SysCommandRoute<&CReceiverDlg::OnSysCommand>(),
      PaintRoute<&CReceiverDlg::OnPaint>(),
      QueryDragIconRoute<&CReceiverDlg::OnQueryDragIcon>(),
      CommandRoute<&CReceiverDlg::OnBrowse>(BN_CLICKED, IDC_BROWSE),
      CommandRoute<&CReceiverDlg::OnReceive>(BN_CLICKED, IDC_RECEIVE),
      CommandRoute<&CReceiverDlg::OnStop>(BN_CLICKED, IDC_STOP),
      CommandRoute<&CReceiverDlg::OnExit>(BN_CLICKED, IDC_EXIT),
      TimerRoute<&CReceiverDlg::OnTimer>(),
      CommandRoute<&CReceiverDlg::OnSettingChanged>(CBN_SELCHANGE, IDC_BAUDRATE),
      CommandRoute<&CReceiverDlg::OnSettingChanged>(CBN_SELCHANGE, IDC_PORT),
      DestroyRoute<&CReceiverDlg::OnDestroy>(),
      CommandRoute<&CReceiverDlg::OnSettingChanged>(BN_CLICKED, IDC_HANDSHAKE),
  };
  static constexpr MessageMap map{CDialog::GetThisMessageMap(), std::begin(routes),
                                  std::end(routes)};
  return &map;
}
