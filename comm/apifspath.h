#pragma once
// Operating-system layer: splitting and joining paths.
//
// Pure text functions with the Windows rules (drive "X:", separators '/' and
// '\\'), so that paths of the original system's files split the same way on
// every platform. An output that does not fit its size is cut (always
// terminated when its size is above 0).
#include <cstddef>

// Splits pszPath into drive ("C:" or empty), directory (up to and including
// the last separator), name and extension (from the last '.' after the last
// separator, dot included). Each output (with its size) may be null. The
// path ends at its terminator or at the first ':' after the drive. Always
// true.
bool _APIFSPath__SplitPath_s(const char* pszPath, char* pszDrive, std::size_t uDriveSize,
                             char* pszDir, std::size_t uDirSize, char* pszName,
                             std::size_t uNameSize, char* pszExt, std::size_t uExtSize);

// Writes drive, directory, name and extension one after the other (a null
// part counts as empty), nothing added between them. Always true.
bool _APIFSPath___MakePath_s(char* pszOut, std::size_t uOutSize, const char* pszDrive,
                             const char* pszDir, const char* pszName, const char* pszExt);

// The directory of the running executable with a trailing '/' (from the
// system's record of the program file); empty when it cannot be read.
// Returns false and an empty text when it does not fit.
bool _APIFSPath___OwnDirGet(char* pszOut, std::size_t uOutSize);
