// The forms runtime's files and settings: sequential text files under file numbers, the
// file-existence test, the current directory, and the per-user settings store. Paths go
// through the machine's drive mapping. A failing call returns the runtime's error number
// (below) and changes nothing; 0 is success.
#pragma once

#include <string>

#include "simhost/wintypes.h"

inline constexpr int errBadFileNumber = 52;       // a number out of 1-511, or not open as needed
inline constexpr int errFileNotFound = 53;
inline constexpr int errFileAlreadyOpen = 55;     // the number is in use, or the file is open for output
inline constexpr int errDeviceIo = 57;            // a write that the disk refused
inline constexpr int errInputPastEndOfFile = 62;
inline constexpr int errPathFileAccess = 75;      // a directory, or a file that cannot be written
inline constexpr int errPathNotFound = 76;

// The lowest file number (1 to 511) that no open file uses; 0 when all are in use.
int FreeFile();

// Opens the file for reading from its start; errFileNotFound when it does not exist,
// errPathNotFound when its directory does not, errPathFileAccess for a directory,
// errFileAlreadyOpen when the number is in use or the file is open for output. A file
// may be open for input under several numbers. A Ctrl-Z that ends the file, the
// end-of-file mark of old editors, is not read.
int OpenForInput(int fileNumber, const std::string& path);
// Creates the file, or empties it when it exists, for writing; errPathNotFound when its
// directory does not exist, errPathFileAccess when it cannot be written, and
// errFileAlreadyOpen when the number is in use or the file is open under another one.
// Which file is open is told by the file itself (device and inode), so a link to an open
// file is refused too, and a refused file is left as it was.
int OpenForOutput(int fileNumber, const std::string& path);

// Reads the rest of the current line, without its line end (CR LF, LF, CR, or CR CR LF,
// which a file converted twice carries), which is stepped over; quotes and commas are
// taken as they are. errInputPastEndOfFile when nothing is left, errBadFileNumber when the
// number is not open for input.
int LineInput(int fileNumber, std::string& line);
// TRUE when nothing but line ends is left to read (or the number is not open).
BOOL EndOfFile(int fileNumber);
// Writes the text and CR LF; errBadFileNumber when the number is not open for output,
// errDeviceIo when the write fails.
int PrintLine(int fileNumber, const std::string& text);
// Closes the file; a number that is not open is passed over.
void CloseFile(int fileNumber);
// Closes every open file (as the program's end does).
void CloseAllFiles();

// TRUE only when the path names an existing regular file: a directory, a path with
// wildcard characters ("*" or "?"), an empty or malformed path names none.
BOOL FileExists(const std::string& path);
// TRUE when both paths name one file: the same existing file however each path reaches
// it (drive mapping, case, "." and "..", a native path, a link), or, when either file does
// not exist, the same full path without regard to case. FALSE for an empty or malformed path.
BOOL SameFile(const std::string& path, const std::string& otherPath);
// The current directory as a platform path ("C:\...").
std::string CurDir();
// The path completed as the platform completes it: a relative path (no drive, no leading
// separator) gets the current directory in front; any other path comes back as it is.
std::string FullPath(const std::string& path);

// The per-user settings store, addressed by application, section and key (kept in the
// registry under HKEY_CURRENT_USER\Software\Program Settings\<application>\<section>).
// GetSetting gives the stored string, or defaultValue when none is stored. SaveSetting
// throws std::invalid_argument for an empty application, section or key, and
// std::runtime_error when the registry refuses the value.
std::string GetSetting(const std::string& application, const std::string& section, const std::string& key,
                       const std::string& defaultValue = "");
void SaveSetting(const std::string& application, const std::string& section, const std::string& key,
                 const std::string& value);
