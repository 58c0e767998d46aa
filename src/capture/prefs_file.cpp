// The preference file: the three line settings, read when the window opens
// and written back through the same open file when it closes.
#include "diagnostics.h"
#include "receiver_dlg.h"

void CReceiverDlg::LoadPrefs() {
  m_prefs = kDefaultPrefs;

  // Only the second open's failure is one the user sees: the first fails
  // on every first run, when the file does not exist yet.
  CFileException error;
  if (m_filePrefs.Open(kPrefsFileName, CFile::modeReadWrite)) {
    // Start from the defaults' bytes so that a short file replaces only the
    // bytes it has: a field it covers in part keeps its high-order bytes.
    PrefsBytes bytes = EncodePrefs(m_prefs);
    m_filePrefs.Read(bytes.data(), kPrefsRecordSize);
    m_prefs = DecodePrefs(bytes);
  } else if (m_filePrefs.Open(kPrefsFileName, CFile::modeCreate | CFile::modeReadWrite, &error)) {
    const PrefsBytes bytes = EncodePrefs(m_prefs);
    m_filePrefs.Write(bytes.data(), kPrefsRecordSize);
  } else {
    polvane::ReportFailure(error.m_strFileName, error.m_strReason);
    Tell("Error creating preference file!");
  }

  // Taken as they stand: a damaged file may give indices outside the lists.
  m_nBaudIndex = m_prefs.nBaudIndex;
  m_nPortIndex = m_prefs.nPortIndex;
  m_bHandshake = m_prefs.bHandshake;
  UpdateData(FALSE);
}

void CReceiverDlg::SavePrefs() {
  m_prefs.nBaudIndex = m_nBaudIndex;
  m_prefs.nPortIndex = m_nPortIndex;
  m_prefs.bHandshake = m_bHandshake;

  // Never reopened by name: the current directory may have changed since.
  if (!m_filePrefs.IsOpen()) return;
  const PrefsBytes bytes = EncodePrefs(m_prefs);
  m_filePrefs.Seek(0, CFile::begin);
  m_filePrefs.Write(bytes.data(), kPrefsRecordSize);
  m_filePrefs.Close();
}
