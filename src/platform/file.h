// Files, in the shape the program uses: open by name with mode flags, read,
// write, seek to the start, close. Without a share flag a file is held
// exclusively, against other programs and against other CFile objects of
// this process alike. Opening and reading never wait for another program:
// a named pipe without a reader, or a device, cannot stall the caller.
#pragma once

#include <string>

#include "win_types.h"

// Why an Open failed, for the line a person reads on standard error. Open
// fills it only when it fails, and leaves it alone when it succeeds.
class CFileException {
 public:
  // The file as an absolute path (a relative name is taken against the
  // current directory at the time of the Open).
  std::string m_strFileName;
  // The system's reason, or ours when Open refuses a kind of file.
  std::string m_strReason;
};

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    modeCreate = 0x1000,
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

  CFile() = default;
  ~CFile();  // closes the file if open
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens `name`. Without modeCreate the file must exist; with it the file
  // is created, or truncated to zero length. The file is locked
  // exclusively; when another holder has it the open fails and a file that
  // exists is left untouched (not truncated). Returns FALSE, and the object
  // stays closed, on any failure; `error`, when given, then says why.
  // Opening an object that is already open fails and leaves it as it was.
  // `flags` is one access mode, optionally with modeCreate (which needs
  // write access); any other bit or combination makes the open fail. New
  // files get mode 0666 less the umask.
  //
  // What may be opened: a directory never; with read access (modeRead,
  // modeReadWrite) only a regular file, so a named pipe, socket or device
  // fails at once; write-only also a device (/dev/null) or a named pipe
  // that has a reader (one without fails at once). A refused file is left
  // exactly as it was: not truncated, not locked, never made the
  // controlling terminal.
  BOOL Open(const char* name, UINT flags, CFileException* error = nullptr);

  // Reads up to `count` bytes at the current position, fewer only at end of
  // file or on an error. Returns the number read (those bytes are in
  // `buffer` and the position is past them); 0 at end of file, on an error
  // before any byte, or when closed.
  UINT Read(void* buffer, UINT count);

  // Writes all `count` bytes at the current position. Returns FALSE when not
  // every byte could be written (disk full, medium gone, not open); the bytes
  // written before the failure stay in the file.
  BOOL Write(const void* buffer, UINT count);

  // Moves the position. Returns the new position, or -1 on failure (the
  // position is then unchanged).
  long long Seek(long long offset, UINT from);

  // Closes the file and releases its lock. Does nothing when not open.
  void Close();

  BOOL IsOpen() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};
