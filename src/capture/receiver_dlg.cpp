#include "receiver_dlg.h"

#include <iterator>

CReceiverDlg::CReceiverDlg(CWnd* parent)
    : CDialog(IDD_RECEIVER_DIALOG, parent), m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME)) {}

// The CFile members close their files themselves. A port still open here
// (the window closed during a reception) is released with the process.
CReceiverDlg::~CReceiverDlg() = default;

const MessageMap* CReceiverDlg::GetThisMessageMap() {
  static constexpr MessageRoute routes[] = {
      TimerRoute<&CReceiverDlg::OnTimer>(),
  };
  static const MessageMap map{CDialog::GetThisMessageMap(), std::begin(routes),
                                  std::end(routes)};
  return &map;
}
