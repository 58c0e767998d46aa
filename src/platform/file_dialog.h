// The file chooser: Qt's own widget dialog (never a desktop portal), so it
// runs inside the program's modal loop and timers keep ticking.
#pragma once

#include <string>

#include "cstring.h"
#include "win_types.h"

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
inline constexpr DWORD OFN_HIDEREADONLY = 0x4;  // Qt has no read-only box: nothing to hide
inline constexpr DWORD OFN_NOCHANGEDIR = 0x8;   // the current directory never changes

class CWnd;

class CFileDialog {
 public:
  // bOpenFileDialog FALSE: a save dialog. `defExt` is added to a name
  // typed without one; `fileName` is the initial selection; `filter` is
  // "Description|*.a;*.b|...|" pairs (nullptr: all files), where "*.*"
  // means every file. OFN_OVERWRITEPROMPT asks before an existing file is
  // chosen for saving.
  explicit CFileDialog(BOOL bOpenFileDialog, const char* defExt = nullptr, const char* fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                       CWnd* parent = nullptr);

  // IDOK with a file chosen, else IDCANCEL (also without a Qt application).
  // The process's current directory is left as it was.
  INT_PTR DoModal();
  // The chosen file, in the bytes the file system names it with (UTF-8 on
  // Linux), ready to open; empty before DoModal and after a cancelled one.
  CString GetPathName() const;

 private:
  BOOL m_open;
  std::string m_defExt;
  std::string m_fileName;
  DWORD m_flags;
  std::string m_filter;
  CWnd* m_pParent;
  CString m_pathName;
};
