#pragma once
// The file-system page of the controller: the device's current folder as a
// list (from the console's "dir"), and what a touch on a row or a button of
// the page does on the device: change folder, delete, copy a file from the
// device to a local folder (upload), send a local file to the device
// (download), unpack a tar file on the device, check the medium, format the
// current drive or every drive, and erase the flash.
//
// Every operation runs on the GUI thread over the open console session
// (filesyssession.h); console failures have been shown by the session when
// an operation sees them. Destructive actions ask first. The page itself is
// r7zzDirector::filesysPage, built by the controller at start-up.
//
// Rows of the list: row 0 the header ("XT_FILE", "XT_SIZE_BYTES",
// "XT_DATE", "XT_TIME" in columns 2-5), one row per entry (column 0 the
// delete icon of a file or the folder icon of a folder, column 1 the upload
// icon of a file, 2 the name, 3 the size, 4 the date "MM-dd-yyyy", 5 the
// time "hh:mm:ss"), and a closing row with the first line of the listing in
// column 3.
#include <QModelIndex>
#include <QString>

class r7zzDirector;

// Column of the listing's entry kind: "D" marks a folder.
inline constexpr int kFilesysDirMarkColumn = 46;

// Rebuilds the list: with reread the current folder is read first ("cd"),
// then "dir". 0, or -1 (back one page unless the update menu is shown).
int filesysDirList(r7zzDirector& d, bool reread);
// Fills the list from the text of a "dir" reply: header row, entries (the
// entry "." left out), closing row. 0, or -1 for a reply without a first
// line (the header row stays alone).
int filesysListFill(r7zzDirector& d, const QString& listing);

// A touch on a cell of the list.
void selFileSys(r7zzDirector& d, const QModelIndex& index);

// "untar NAME"; lists again on success. The console result code.
int filesysUntar(r7zzDirector& d, const QString& name);

// Sends a local file into the device's current folder ("put" with 1024-byte
// blocks), then lists again. The console result code; 42 without sending
// anything when the file cannot be read or its name cannot go on a console
// line.
int filesysFileDownload(r7zzDirector& d, const QString& localPath);

// The buttons of the page.
void filesysDownload(r7zzDirector& d);
void filesysCheck(r7zzDirector& d);
void filesysFormat(r7zzDirector& d);
void filesysFormatAll(r7zzDirector& d);
void filesysEraseFlash(r7zzDirector& d);

// True when a name from the device's listing can be used as a local file
// name: not empty, not "." or "..", no folder separator and no control
// character.
bool filesysLocalNameUsable(const QString& name);
