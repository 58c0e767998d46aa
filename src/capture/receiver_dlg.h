// The receiver: the main dialog object, which holds all of the program's
// state, and the operations that capture a track log from the serial line.
#pragma once

#include "cstring.h"
#include "file.h"
#include "framework.h"
#include "receiver_prefs.h"
#include "serial.h"
#include "win_types.h"

inline constexpr UINT IDD_RECEIVER_DIALOG = 102;
inline constexpr UINT IDR_MAINFRAME = 128;
inline constexpr UINT IDM_ABOUTBOX = 0x0010;
inline constexpr UINT IDS_ABOUTBOX = 101;
inline constexpr UINT_PTR kTickTimerId = 1;

class CReceiverDlg : public CDialog {
 public:
  // Bytes one tick asks the line for.
  static constexpr DWORD kChunkSize = 80;

  explicit CReceiverDlg(CWnd* parent = nullptr);
  ~CReceiverDlg() override;

  // Turns the three line settings into an open, configured port and starts
  // the tick timer. On failure it shows why, releases the port and returns
  // false.
  bool OpenSerialPort();

  // Receive: creates the track file and starts a reception.
  void OnReceive();
  // Stop: ends a running reception.
  void OnStop();
  // One tick: one read from the line, shown, appended and counted.
  void OnTimer(UINT_PTR timerId);
  // The one way a reception ends: file and port closed, timer killed,
  // count zeroed, end tone.
  void StopReception();
  // Length of the run of ';' that opens `text`.
  static int CountLeadingSemicolons(const CString& text);

  // Reads the line settings from the preference file (creating it with the
  // defaults when missing) and keeps the file open for SavePrefs.
  void LoadPrefs();
  // Writes the line settings back through the file LoadPrefs opened.
  void SavePrefs();

  // The window (src/window/): routing, data exchange and its handlers.
  static const MessageMap* GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return GetThisMessageMap(); }
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnBrowse();
  void OnExit();
  void OnSettingChanged();
  void OnDestroy();

  // The window's chrome (src/app/): system menu, minimised icon.
  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnPaint();
  HICON OnQueryDragIcon();

  CString m_strFileName;
  CFile m_fileTrack;
  LONG m_nLinesReceived = 0;
  CString m_strTrackText;
  int m_nBaudIndex = 4;
  int m_nPortIndex = 0;
  int m_bHandshake = 1;
  bool m_bReceiving = false;
  bool m_bAwaitingData = true;
  DCB m_dcb{};
  CFile m_filePrefs;
  ReceiverPrefs m_prefs = kDefaultPrefs;
  const int m_nTimeoutLimit = 20;
  DWORD m_dwBytesRead = 0;
  char m_buffer[kChunkSize + 1] = {};  // one byte more for the terminating NUL
  CString m_strPortName;
  // Zero until a set-up has named a rate, so a set-up with a damaged baud
  // index is refused by the port instead of running at an undefined rate.
  DWORD m_dwBaudRate = 0;
  HANDLE m_hPort = INVALID_HANDLE_VALUE;
  COMMTIMEOUTS m_timeouts{};
  HICON m_hIcon;

 private:
  // Appends the chunk just read to the track file; false when the write
  // failed.
  bool AppendChunk();
  // Takes the chunk just read as text: its bytes up to the first NUL.
  void TakeChunkText();
  // Adds the About item to the system menu.
  void ExtendSystemMenu();
  // Closes the port if one is open; the handle becomes invalid.
  void ReleasePort();
  // Shows `text` in the window's message box.
  void Tell(const char* text);
};
