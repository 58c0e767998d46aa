// Track reception: Receive, Stop, the tick that reads the line, and the one
// shared end of a reception.
#include "diagnostics.h"
#include "receiver_dlg.h"
#include "tone.h"

namespace {

constexpr DWORD kStartToneHz = 440;
constexpr DWORD kEndToneHz = 1000;
constexpr DWORD kToneMs = 100;

}  // namespace

int CReceiverDlg::CountLeadingSemicolons(const CString& text) {
  int count = 0;
  while (count < text.GetLength() && text[count] == ';') ++count;
  return count;
}

void CReceiverDlg::OnReceive() {
  if (m_strFileName.IsEmpty()) {
    Tell("No file name entered yet!");
    return;
  }
  if (m_bReceiving) return;

  CFileException error;
  if (!m_fileTrack.Open(m_strFileName, CFile::modeCreate | CFile::modeWrite, &error)) {
    polvane::ReportFailure(error.m_strFileName, error.m_strReason);
    Tell("Error Opening File!!!");
    m_strFileName.Empty();
    UpdateData(FALSE);
    return;
  }
  if (OpenSerialPort()) {
    m_bReceiving = true;
  } else {
    m_fileTrack.Close();  // stays on disk, empty
  }
  Beep(kStartToneHz, kToneMs);
}

void CReceiverDlg::OnStop() {
  if (m_bReceiving) StopReception();
}

void CReceiverDlg::StopReception() {
  if (m_fileTrack.IsOpen()) m_fileTrack.Close();
  m_bReceiving = false;
  m_nLinesReceived = 0;
  m_bAwaitingData = true;
  KillTimer(kTickTimerId);
  ReleasePort();
  Beep(kEndToneHz, kToneMs);
}

void CReceiverDlg::OnTimer(UINT_PTR /*timerId: the program has only the tick timer*/) {
  if (!m_bReceiving) return;

  // A failed read delivers no bytes and so counts as a silent one.
  ReadFile(m_hPort, m_buffer, kChunkSize, &m_dwBytesRead, nullptr);

  bool written = true;
  if (m_bAwaitingData) {
    if (m_nLinesReceived >= m_nTimeoutLimit && m_dwBytesRead == 0) {
      StopReception();
      Tell("Time Out!!!");
      m_nLinesReceived = 0;
      UpdateData(FALSE);
      return;
    }
    if (m_dwBytesRead > 0) {
      m_bAwaitingData = false;
      TakeChunkText();
      UpdateData(FALSE);
      written = AppendChunk();
    }
  } else {
    TakeChunkText();
    UpdateData(FALSE);
    written = AppendChunk();
    if (m_dwBytesRead == 0) {  // the line fell silent: end of data
      m_bAwaitingData = true;
      StopReception();
    }
  }

  if (!written) {
    // Keep what was written so far and stop at once rather than fail again
    // on every tick.
    StopReception();
    Tell("Error Writing File!!!");
    UpdateData(FALSE);
    return;
  }

  m_nLinesReceived += CountLeadingSemicolons(m_strTrackText);
  UpdateData(FALSE);
}

void CReceiverDlg::TakeChunkText() {
  m_buffer[m_dwBytesRead] = '\0';
  m_strTrackText = m_buffer;
}

bool CReceiverDlg::AppendChunk() {
  return m_dwBytesRead == 0 || m_fileTrack.Write(m_buffer, m_dwBytesRead);
}

void CReceiverDlg::Tell(const char* text) {
  MessageBox(text, nullptr, MB_OK);
}
