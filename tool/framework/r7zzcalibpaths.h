#pragma once
// Where the device keeps its calibration, the one file of its file system
// that cannot be made again in the field: an overwrite-all update keeps it
// across "format *" and puts it back. Every command of the update that
// names it takes the names from here.
namespace r7zzcalib {

inline constexpr char kDrive[] = "C:";
inline constexpr char kRoot[] = "C:\\";
inline constexpr char kFolder[] = "C:\\CALIB";
inline constexpr char kFolderName[] = "CALIB";
inline constexpr char kFileName[] = "TCALIB.BIN";
inline constexpr char kFilePath[] = "C:\\CALIB\\TCALIB.BIN";

}  // namespace r7zzcalib
