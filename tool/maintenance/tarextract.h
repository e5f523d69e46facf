#pragma once
// The small tar reader that unpacks update packages on the PC.
//
// It walks the 512-byte blocks of a tar file, creates directories and
// regular files below a destination folder, skips links, devices and FIFOs,
// checks every header's checksum and gives each extracted file the entry's
// modification time as its last-write time. It can stop after a number of
// files and go on later from where it stopped.
//
// Header fields used (octal text): name 0/100 (up to its first NUL), size
// 124/12, mtime 136/12, chksum 148/8, typeflag 156. One zero block ends the
// archive.
//
// The path of an entry is the destination folder text followed directly by
// the entry's name (the caller ends the folder with "/"), at most 255 wide
// characters. The archive is outside input: a name that is absolute or
// climbs out with a ".." part, or a path that does not fit, makes the archive
// count as corrupt (2) before anything of that entry is written.
//
// One paused extraction for the program (plain global state, GUI thread).

// Results of Untar_Extract.
enum UntarResultE : int {
  UNTAR_END = 0,         // end of archive reached; archive closed
  UNTAR_OPEN = 1,        // the archive file could not be opened
  UNTAR_CORRUPT = 2,     // short block, checksum mismatch or an unsafe name; archive closed
  UNTAR_WRITE = 3,       // an extracted file could not be created or written; archive and file closed
  UNTAR_FILE_TIME = 4,   // the last-write time of an extracted file could not be set; archive closed
  UNTAR_NO_ARCHIVE = 5,  // no archive name given and no paused extraction
  UNTAR_PAUSED = 6,      // the given number of files was extracted; archive stays open
};

// pwszArchive: the archive, or null to go on with the paused one.
// iFileCount: stop after that many regular files (0: no limit).
int Untar_Extract(const wchar_t* pwszArchive, const wchar_t* pwszDest, int iFileCount);

// The value of the octal digits in a field: leading bytes that are not
// octal digits are skipped, then digits are taken up to the first other byte
// or the field's end. No digit gives 0.
unsigned long long Untar_OctalParse(const char* pField, int iLen);

// Closes a paused extraction (none is paused afterwards) and puts the
// file-time setter back; for tests and for a caller that gives an
// extraction up.
void Untar_Reset();

// What sets an extracted file's last-write time (null: fileTimesSet of the
// framework). Tests put one in its place that fails.
struct FileStampRecord;
typedef bool (*Untar_FileTimeSetT)(const wchar_t* pwszPath, const FileStampRecord* pLastWrite);
void Untar_FileTimeSetterSet(Untar_FileTimeSetT pfnSet);
