#pragma once
// The simulated device's flash file system: drives A:, B: and C:, folders
// and files with their bytes, modification time (seconds since 1970 UTC) and
// archive mark.
//
// Paths are device paths: a drive, then names separated by "\" (or "/"),
// for example "C:\CALIB\TCALIB.BIN". Names compare without regard to case
// and keep the case they were made with. A fresh file system holds the
// device's fixed files C:\CALIB\TCALIB.BIN (calibration) and
// C:\CONFIG\CONFIG.BIN (configuration; bytes 8-10 the language, "ENG").
//
// Not thread-safe: the console guards it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace devsim {

class Vfs {
 public:
  static constexpr const char* kCalibPath = "C:\\CALIB\\TCALIB.BIN";
  static constexpr const char* kConfigPath = "C:\\CONFIG\\CONFIG.BIN";

  Vfs();  // the fixed files, dated 2020-01-01 00:00:00 UTC

  // An absolute path ("X:\A\B", upper-case drive, no trailing "\" except on
  // a drive's root "X:\") for `arg` seen from the folder `cwd`; arg may be
  // absolute ("B:\X", "B:"), start at the drive's root ("\X") or be relative
  // ("X", "..\Y", "."). Empty when the drive is not A:, B: or C:.
  static std::string resolve(const std::string& cwd, const std::string& arg);
  // The drive's root of a path ("B:\"), empty when none.
  static std::string driveOf(const std::string& path);
  // The path below its drive ("SUB\X" for "B:\SUB\X").
  static std::string relativeOf(const std::string& path);

  bool exists(const std::string& path) const;
  bool isDir(const std::string& path) const;  // drive roots are folders
  bool isFile(const std::string& path) const;
  std::optional<std::vector<uint8_t>> readFile(const std::string& path) const;
  std::optional<int64_t> mtime(const std::string& path) const;
  // Writes (creates or replaces) a file; missing folders are made when
  // makeFolders is set, else their absence fails. False for a folder at the
  // path or a bad drive.
  bool writeFile(const std::string& path, const std::vector<uint8_t>& data, int64_t mtime, bool makeFolders = true);
  bool makeDir(const std::string& path, int64_t mtime);  // with missing parents; true when it exists
  // Removes a file, or an empty folder. 0 done, 2 not found, 5 folder not empty.
  int remove(const std::string& path);
  // Empties a drive ('A', 'B', 'C'); every drive with '*'.
  void format(char drive);
  // Names in a folder (folders first, then files, each by name).
  std::vector<std::string> list(const std::string& dir) const;
  // The "dir" reply lines of a folder (see devsimconsole.h): a summary line,
  // then "." and ".." below a drive's root, then one line per entry.
  // shortBy: each file's line gives that many bytes fewer than it holds
  // (a listing that understates; at least 0). hidden: entries of that name
  // (in any case) are left out, and the summary counts what is listed.
  std::vector<std::string> dirLines(const std::string& dir, uint64_t shortBy = 0,
                                    const std::string& hidden = std::string()) const;
  // Every file, absolute paths in order.
  std::vector<std::string> files() const;

  // One listing line: name at 0-11, size at 13-20 (right-aligned), date
  // "MM-dd-yyyy" at 22-31, time "hh:mm:ss" at 33-40 (UTC), "D" at 46 for a
  // folder, "A" at 47 for a file with the archive mark.
  static std::string listingLine(const std::string& name, uint64_t size, int64_t mtime, bool folder, bool archive);

 private:
  struct Node {
    std::string path;  // as made (case kept)
    bool folder = false;
    std::vector<uint8_t> data;
    int64_t mtime = 0;
    bool archive = true;
  };
  static std::string key(const std::string& path);
  static std::string parentOf(const std::string& path);
  static std::string nameOf(const std::string& path);
  const Node* find(const std::string& path) const;
  std::map<std::string, Node> nodes_;  // by upper-case absolute path
};

}  // namespace devsim
