#pragma once
// The parameter-set file: the backup of a device's parameters (I/O options,
// measuring units, hardware type and software words, head, algorithm and
// goniometer settings, sensor alarm delays and every parameter set), kept
// as a settings file (SettingsXml) of slash-separated keys with integer
// values. The same file is the backup and restore file of the maintenance
// pages; the controller's hooks exportParamsXml, importParamsXml and
// checkParamsFileHwType (r7ktDirector) run the operations below.
//
// One key table for the device-wide keys and one for the keys of a set
// serve the export, the import and its check alike, so that a key written
// is always a key read back.
//
// Keys of a set begin with "Set_Prog/Set_<s>/"; its five subgroups follow
// as "/RPM/", "/ACC/", "/VIB/", "/GAP/" and "/CRASH/", so those keys hold two
// slashes in a row ("Set_Prog/Set_3//RPM/RPM_DFLT"). Files in the field
// hold these keys: they must not change.
//
// The import checks the whole file before it sends anything: a file that
// is not of this layout ("General/DB_Vers" 13), lacks a key, holds a value
// that is not a 32-bit number or a set count outside 0..8 is refused as a
// whole, so that no device parameter is set to 0 from a missing key and no
// set outside the image is addressed.
//
// All device access goes through r7ktDevice() (r7ktdevice.h).
#include <QString>
#include <QVector>
#include <cstdint>

class SettingsXml;

// The layout version written as "General/DB_Vers" and required on import.
constexpr int r7ktParamFileLayout = 13;
// Parameter sets the device's data image holds.
constexpr int r7ktParamFileSets = 8;

enum class r7ktParamFileResultE {
  Ok,
  OpenFailed,     // the file cannot be read
  WriteFailed,    // the file cannot be written
  Corrupted,      // the file is not a parameter-set file, or lacks keys
  Communication,  // a read, command or request of the server failed
};

// The text id that tells the user about a result (null for Ok).
const char* r7ktParamFileMessageId(r7ktParamFileResultE result);

// One command of an import, in the order it is sent.
struct r7ktParamFileCommand {
  int code = 0;
  std::uint32_t a1 = 0;  // index word
  std::uint32_t a2 = 0;  // value
  std::uint32_t a3 = 0;  // angle table (-1 the hardware angles, set + 1 a set's)
  std::uint32_t a4 = 0;
};

// Export: the device's parameters, as the image holds them after a latch
// (request 19), into the file at path. The file is built beside the target
// and put in its place only when it is complete, so a failed export leaves
// an earlier backup as it was.
//   weightAng: the controller's four weight-selection angles, the working
//     store of the angle keys; all -1 afterwards.
//   code: the failing result of the server on Communication.
r7ktParamFileResultE r7ktParamsExport(const QString& path, int weightAng[4], std::uint32_t* code);

// Checks the whole file and lists the commands of its import, in order:
// the device-wide keys, the set count (57), then for each set its
// existence (56) and, for a set that exists, its selection (18) and keys.
// hwType: the file's "General/Hw_Type". Corrupted (or OpenFailed) without
// any command when the file cannot be imported.
r7ktParamFileResultE r7ktParamsImportPlan(const QString& path, QVector<r7ktParamFileCommand>* commands,
                                          std::uint32_t* hwType);

// Import: the file into the server's client copy of the data image. Sends
// nothing unless the whole file checks out; stops at the first command the
// server does not take. Then fetches the client copy (request 20) and
// refreshes the local data cache (cleared when connected, else copied from
// the server's image).
//   hwTypeSeen: set to the file's hardware type just before its command
//     is sent (the controller keeps it); may be null.
r7ktParamFileResultE r7ktParamsImport(const QString& path, bool connected, int* hwTypeSeen, std::uint32_t* code);

// True when the file's "General/Hw_Type" (0 when missing) equals the
// device's hardware type (status item 60, read after a latch); false when
// the hardware type cannot be read.
bool r7ktParamsFileHwTypeMatches(const QString& path);
