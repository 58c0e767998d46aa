// Line set-up: from the three settings to an open, configured port with the
// reception tick running.
#include <array>

#include "receiver_dlg.h"

namespace {

constexpr std::array<const char*, 2> kPortNames{"COM1", "COM2"};
constexpr std::array<DWORD, 5> kBaudRates{4800, 9600, 19200, 38400, 57600};

constexpr DWORD kQueueSize = 2000;
constexpr DWORD kIntervalTimeoutMs = 200;
constexpr DWORD kPerByteTimeoutMs = 1;
constexpr DWORD kConstantTimeoutMs = 1000;
constexpr UINT kTickPeriodMs = 5;

template <typename Table>
bool InTable(const Table& table, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < table.size();
}

}  // namespace

bool CReceiverDlg::OpenSerialPort() {
  // An index outside a list leaves the member as the last set-up made it.
  if (InTable(kPortNames, m_nPortIndex)) m_strPortName = kPortNames[m_nPortIndex];
  if (InTable(kBaudRates, m_nBaudIndex)) m_dwBaudRate = kBaudRates[m_nBaudIndex];

  // A failed open shows up as the invalid handle GetCommState refuses.
  m_hPort = CreateFileA(m_strPortName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                        nullptr);
  if (!GetCommState(m_hPort, &m_dcb)) {
    Tell(CString("Error opening ") + m_strPortName);
    ReleasePort();
    return false;
  }

  SetupComm(m_hPort, kQueueSize, kQueueSize);

  m_dcb.BaudRate = m_dwBaudRate;
  m_dcb.ByteSize = 8;
  m_dcb.Parity = NOPARITY;
  m_dcb.StopBits = ONESTOPBIT;
  if (m_bHandshake) {
    // Only the receive side's RTS line is driven; CTS output flow control
    // stays as the driver has it.
    m_dcb.fDtrControl = DTR_CONTROL_DISABLE;
    m_dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
  } else {
    m_dcb.fRtsControl = RTS_CONTROL_DISABLE;
  }
  if (!SetCommState(m_hPort, &m_dcb)) {
    Tell(CString("Error opening ") + m_strPortName);
    ReleasePort();
    return false;
  }

  GetCommTimeouts(m_hPort, &m_timeouts);
  m_timeouts.ReadIntervalTimeout = kIntervalTimeoutMs;
  m_timeouts.ReadTotalTimeoutMultiplier = kPerByteTimeoutMs;
  m_timeouts.ReadTotalTimeoutConstant = kConstantTimeoutMs;
  SetCommTimeouts(m_hPort, &m_timeouts);

  PurgeComm(m_hPort, PURGE_RXCLEAR);
  PurgeComm(m_hPort, PURGE_TXCLEAR);

  if (SetTimer(kTickTimerId, kTickPeriodMs, nullptr) == 0) {
    Tell("Timer cannot be installed!!!");
    ReleasePort();
    return false;
  }
  return true;
}

void CReceiverDlg::ReleasePort() {
  if (m_hPort != INVALID_HANDLE_VALUE) CloseHandle(m_hPort);
  m_hPort = INVALID_HANDLE_VALUE;
}
