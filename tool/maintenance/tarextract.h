#pragma once
#include <functional>
#include <string>

// The small tar reader that unpacks update packages on the PC.
//
// It walks the 512-byte blocks of a tar file, creates directories and
// regular files below a destination folder, skips links, devices and FIFOs,
// checks every header's checksum and gives each extracted file the entry's
// modification time as its last-write time. It can stop after a number of
// files and go on later from where it stopped.
//
// Header fields used (octal text): name 0/100 (up to its first NUL), size
// 124/12, mtime 136/12, chksum 148/8, typeflag 156, and the ustar name prefix
// 345/155. One zero block ends the archive. A checksum is taken over the
// header's bytes as unsigned or as signed values.
//
// Names as GNU tar writes them: a name of more than 100 bytes comes from a
// long-name entry ('L') before the entry, from the "path" record of an
// extended header ('x', which may also give the size and the modification
// time), or, in the POSIX ustar format, from the prefix field + "/" + the name
// field. Long link names ('K') and global extended headers ('g') set nothing
// used here and are passed over. None of these entries becomes a file. GNU
// tar's sparse files, multi-volume parts, incremental folders and old long
// names are not read (UNTAR_UNSUPPORTED); a volume label makes nothing.
//
// The path of an entry is the destination folder text followed directly by
// the entry's name (the caller ends the folder with "/"), at most 255 wide
// characters. The archive is outside input: a name that is absolute, climbs
// out with a ".." part, or holds a backslash or a control character ends
// the extraction with UNTAR_NAME, a path that does not fit with
// UNTAR_TOO_LONG, each before anything of that entry is written.
//
// One paused extraction for the program (plain global state, GUI thread).

// Results of Untar_Extract.
enum UntarResultE : int {
  UNTAR_END = 0,         // end of archive reached; archive closed
  UNTAR_OPEN = 1,        // the archive file could not be opened
  UNTAR_CORRUPT = 2,     // short block, checksum mismatch, a malformed extended header; archive closed
  UNTAR_WRITE = 3,       // an extracted file could not be created or written; archive and file closed
  UNTAR_FILE_TIME = 4,   // the last-write time of an extracted file could not be set; archive closed
  UNTAR_NO_ARCHIVE = 5,  // no archive name given and no paused extraction
  UNTAR_PAUSED = 6,      // the given number of files was extracted; archive stays open
  UNTAR_NAME = 7,        // an entry name that is absolute, climbs out, or holds a backslash or a control character
  UNTAR_UNSUPPORTED = 8, // an entry of a kind that is not read (sparse, multi-volume, ...); archive closed
  UNTAR_TOO_LONG = 9,    // the folder and an entry name do not fit 255 characters; archive closed
};

// pwszArchive: the archive, or null to go on with the paused one.
// iFileCount: stop after that many regular files (0: no limit).
int Untar_Extract(const wchar_t* pwszArchive, const wchar_t* pwszDest, int iFileCount);

// The value of the octal digits in a field: leading bytes that are not
// octal digits are skipped, then digits are taken up to the first other byte
// or the field's end. No digit gives 0. This is how the PC reads the
// archives it alone unpacks.
unsigned long long Untar_OctalParse(const char* pField, int iLen);

// A numeric field as every tar reader reads it alike: optional leading
// blanks, octal digits, then only NULs or blanks up to the field's end.
// A field without a digit is 0 only when its blanks, counted after a NUL
// at its start, end in a NUL (NULs alone, as GNU tar leaves devmajor and
// devminor, or blanks then a NUL): GNU tar passes over that first NUL and
// refuses a field of blanks alone. false for anything else: another byte,
// digits after a NUL or a blank, a number in base 256, blanks alone.
// *pValue gets the digits' value.
bool Untar_OctalPlain(const char* pField, int iLen, unsigned long long* pValue);

// One entry as Untar_List reports it.
struct UntarEntryS {
  std::string name;  // UNTAR_LIST_ENTRIES: long names, extended headers and the ustar prefix applied;
                     // UNTAR_LIST_HEADERS: the header's name field alone
  char type;         // the header's type flag
  // The whole name stands in the header's name field: a reader that knows
  // nothing of long names and prefixes reads the same name.
  bool plain;
  // UNTAR_LIST_HEADERS: the name a reader of GNU and POSIX extensions
  // takes from this header: for a long-name entry or an extended header the
  // name it gives the entry after it, for a header with a ustar prefix the
  // prefix + "/" + the name field; empty when there is none.
  std::string longName;
  // UNTAR_LIST_HEADERS: the first field of the header that tar readers may
  // read otherwise, by its name in the format: a numeric field that is not
  // plain octal text (see Untar_OctalPlain: "mode", "uid", "gid", "size",
  // "mtime", "chksum", "devmajor", "devminor"), else a name prefix under
  // whatever magic ("prefix"); empty when there is none.
  std::string field;
  // The header's size field (UNTAR_LIST_HEADERS; for UNTAR_LIST_ENTRIES
  // the size of the entry's data).
  unsigned long long size = 0;
  // The header's mtime field, seconds since 1970 (UNTAR_LIST_ENTRIES: an
  // extended header's mtime where it gives one).
  unsigned long long mtime = 0;
};

// How Untar_List reads an archive.
enum UntarListE : int {
  // As Untar_Extract reads it: long names, extended headers and the ustar
  // prefix are applied to the entry they belong to.
  UNTAR_LIST_ENTRIES = 0,
  // As a reader that knows nothing of them (the device's own unpacking):
  // every header is an entry of its own, named by its name field and
  // followed by the data of its own size field (none for a folder). A size
  // field that is not plain octal text ends the walk with UNTAR_UNSUPPORTED
  // once visit has had the entry: readers disagree on where the next header
  // is.
  UNTAR_LIST_HEADERS = 1,
};

// Walks the entries of an archive without writing anything and without
// touching a paused extraction: visit gets every entry, links, devices and
// FIFOs included (and, reading headers, the extension entries), and returns
// 0 to go on or a result that ends the walk. The names of entries that make
// a file or a folder are checked as for Untar_Extract. Result: 0 at the end
// of the archive, visit's result, or one of UNTAR_OPEN, UNTAR_CORRUPT,
// UNTAR_NAME, UNTAR_UNSUPPORTED (also, reading headers, a size that is not
// plain octal text, base 256 included), UNTAR_TOO_LONG.
int Untar_List(const wchar_t* pwszArchive, UntarListE how, const std::function<int(const UntarEntryS&)>& visit);

// The name (as read, long names applied) of the entry the last call of
// Untar_Extract or Untar_List stopped at; it names the entry an archive was
// refused for.
std::string Untar_EntryName();

// Closes a paused extraction (none is paused afterwards) and puts the
// file-time setter back; for tests and for a caller that gives an
// extraction up.
void Untar_Reset();

// What sets an extracted file's last-write time (null: fileTimesSet of the
// framework). Tests put one in its place that fails.
struct FileStampRecord;
typedef bool (*Untar_FileTimeSetT)(const wchar_t* pwszPath, const FileStampRecord* pLastWrite);
void Untar_FileTimeSetterSet(Untar_FileTimeSetT pfnSet);
