/*
 * Keeps an in-memory device file system in one ordered map from the upper-cased absolute path to a
 * node that holds a folder flag, bytes, a time and an archive mark. Folders are stored nodes, but
 * the drive roots A: to C: are never stored and are recognised by their shape. resolve turns
 * console arguments into absolute paths. Every lookup goes through key, so names match in any case
 * while each node keeps the spelling it was made with. makeDir and writeFile make or require the
 * parent folders before storing a node. list finds children by comparing each node's parent path,
 * and dirLines builds the console listing from list.
 */
#include "devsimvfs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace devsim {

namespace {

constexpr int64_t kFixedTime = 1577836800;  // 2020-01-01 00:00:00 UTC

// Used for map keys and for the case-blind sort; the cast to unsigned char keeps toupper defined
// for bytes above 127.
std::string upper(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Checks only the "X:\" shape, for any letter; callers use driveOf to limit it to A: to C:.
bool isRoot(const std::string& path) { return path.size() == 3 && path[1] == ':' && path[2] == '\\'; }

// 512 bytes where byte i is (i * 7 + 3) modulo 256, for example i = 40 gives 283, stored as 27.
std::vector<uint8_t> calibrationBytes() {
  std::vector<uint8_t> d(512);
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>((i * 7 + 3) & 0xFF);
  return d;
}

std::vector<uint8_t> configBytes() {
  std::vector<uint8_t> d(64, 0);
  const char head[] = "T4KVRCFGENG";
  // sizeof(head) - 1 leaves out the terminating NUL; the remaining bytes of the 64 stay zero.
  std::copy(head, head + sizeof(head) - 1, d.begin());
  return d;
}

}  // namespace

Vfs::Vfs() {
  // writeFile makes the missing folders with the same time, so the makeDir calls below find them
  // already there and return true.
  writeFile(kCalibPath, calibrationBytes(), kFixedTime);
  writeFile(kConfigPath, configBytes(), kFixedTime);
  makeDir("C:\\CALIB", kFixedTime);
  makeDir("C:\\CONFIG", kFixedTime);
}

// Example: cwd "C:\CALIB" and arg "../config/x" become "..\config\x"; the base gives [CALIB], ".."
// pops it, and the result is "C:\config\x". A ".." at a drive's root pops nothing and is ignored.
std::string Vfs::resolve(const std::string& cwd, const std::string& arg) {
  std::string a = arg;
  std::replace(a.begin(), a.end(), '/', '\\');
  std::string base, rest;
  // "B:X" is read as "B:\X": the rest is joined to the drive's root, since no current folder is
  // kept per drive.
  if (a.size() >= 2 && a[1] == ':') {
    base = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(a[0])))) + ":\\";
    rest = a.substr(2);
  } else if (!a.empty() && a[0] == '\\') {
    base = driveOf(cwd);
    rest = a.substr(1);
  } else {
    base = cwd;
    rest = a;
  }
  const std::string drive = driveOf(base);
  // Fails for a drive outside A: to C: or a relative arg with a cwd that has no drive.
  if (drive.empty()) return std::string();
  std::vector<std::string> parts;
  auto split = [&parts](const std::string& text) {
    std::size_t start = 0;
    // The "<=" also handles the text after the last backslash; empty and "." parts are skipped, so
    // doubled backslashes collapse.
    while (start <= text.size()) {
      std::size_t end = text.find('\\', start);
      if (end == std::string::npos) end = text.size();
      std::string part = text.substr(start, end - start);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      start = end + 1;
    }
  };
  // Drops the "X:\" of the base so its folders come before the parts of the argument.
  split(base.substr(3));
  split(rest);
  std::string out = drive;
  // No backslash goes between the drive's root and the first name, so the root alone stays "C:\".
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : "\\") + parts[i];
  return out;
}

std::string Vfs::driveOf(const std::string& path) {
  if (path.size() < 2 || path[1] != ':') return std::string();
  char d = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  if (d < 'A' || d > 'C') return std::string();
  return std::string(1, d) + ":\\";
}

std::string Vfs::relativeOf(const std::string& path) { return path.size() > 3 ? path.substr(3) : std::string(); }

std::string Vfs::key(const std::string& path) { return upper(path); }

// "C:\A" gives "C:\" (slash at 2) and "C:\A\B" gives "C:\A"; a root gives empty, which ends the
// recursion in makeDir.
std::string Vfs::parentOf(const std::string& path) {
  if (isRoot(path)) return std::string();
  std::size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return std::string();
  return slash == 2 ? path.substr(0, 3) : path.substr(0, slash);
}

std::string Vfs::nameOf(const std::string& path) {
  std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

const Vfs::Node* Vfs::find(const std::string& path) const {
  auto it = nodes_.find(key(path));
  return it == nodes_.end() ? nullptr : &it->second;
}

// Roots are never stored, so they exist whenever their drive letter is valid.
bool Vfs::exists(const std::string& path) const { return isRoot(path) ? !driveOf(path).empty() : find(path) != nullptr; }

bool Vfs::isDir(const std::string& path) const {
  if (isRoot(path)) return !driveOf(path).empty();
  const Node* n = find(path);
  return n != nullptr && n->folder;
}

bool Vfs::isFile(const std::string& path) const {
  const Node* n = find(path);
  return n != nullptr && !n->folder;
}

std::optional<std::vector<uint8_t>> Vfs::readFile(const std::string& path) const {
  const Node* n = find(path);
  if (n == nullptr || n->folder) return std::nullopt;
  return n->data;
}

std::optional<int64_t> Vfs::mtime(const std::string& path) const {
  const Node* n = find(path);
  if (n == nullptr) return std::nullopt;
  return n->mtime;
}

bool Vfs::makeDir(const std::string& path, int64_t mtime) {
  if (driveOf(path).empty()) return false;
  if (isRoot(path)) return true;
  const Node* n = find(path);
  // An existing file at this path, or at any ancestor during the recursion, makes the call fail.
  if (n != nullptr) return n->folder;
  // Parents are made first, so a folder is stored only below an existing one.
  if (!makeDir(parentOf(path), mtime)) return false;
  Node node;
  node.path = path;
  node.folder = true;
  node.mtime = mtime;
  // Folders never carry the archive mark; files take the Node default of true on every write.
  node.archive = false;
  nodes_[key(path)] = node;
  return true;
}

bool Vfs::writeFile(const std::string& path, const std::vector<uint8_t>& data, int64_t mtime, bool makeFolders) {
  if (driveOf(path).empty() || isRoot(path)) return false;
  const std::string parent = parentOf(path);
  // With makeFolders the parent chain is created; otherwise the parent must already be a folder or
  // a root.
  if (makeFolders ? !makeDir(parent, mtime) : !isDir(parent)) return false;
  auto it = nodes_.find(key(path));
  if (it != nodes_.end() && it->second.folder) return false;
  Node node;
  // Replacing a file keeps its old spelling, so rewriting "c:\x.bin" over "C:\X.BIN" does not
  // rename it.
  node.path = it != nodes_.end() ? it->second.path : path;
  node.data = data;
  node.mtime = mtime;
  nodes_[key(path)] = std::move(node);
  return true;
}

int Vfs::remove(const std::string& path) {
  auto it = nodes_.find(key(path));
  if (it == nodes_.end()) return 2;
  // list finds children through the stored parent paths, so any child, file or folder, blocks the
  // removal.
  if (it->second.folder && !list(path).empty()) return 5;
  nodes_.erase(it);
  return 0;
}

void Vfs::format(char drive) {
  const char d = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    // Keys begin with the upper-case drive letter, so comparing their first character selects one
    // drive.
    if (d == '*' || it->first[0] == d)
      it = nodes_.erase(it);
    else
      ++it;
  }
}

std::vector<std::string> Vfs::list(const std::string& dir) const {
  const std::string k = key(dir);
  std::vector<std::string> folders, files;
  for (const auto& [nk, node] : nodes_) {
    // Scans every node; for a root such as "C:\", the matches are nodes whose parentOf gives that
    // root.
    if (key(parentOf(node.path)) != k) continue;
    (node.folder ? folders : files).push_back(nameOf(node.path));
  }
  // Sorts without regard to case, so "abc" and "ABD" sort as "ABC" before "ABD".
  auto byName = [](const std::string& a, const std::string& b) { return upper(a) < upper(b); };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  folders.insert(folders.end(), files.begin(), files.end());
  return folders;
}

std::vector<std::string> Vfs::files() const {
  std::vector<std::string> out;
  for (const auto& [k, node] : nodes_)
    if (!node.folder) out.push_back(node.path);
  return out;
}

std::string Vfs::listingLine(const std::string& name, uint64_t size, int64_t mtime, bool folder, bool archive) {
  std::time_t t = static_cast<std::time_t>(mtime);
  std::tm tm{};
  // gmtime_r is the POSIX reentrant form; tm_mon counts from 0 and tm_year from 1900, hence the +1
  // and +1900.
  gmtime_r(&t, &tm);
  char line[128];
  // "%-12.12s" both pads and cuts the name to 12 columns.
  std::snprintf(line, sizeof(line), "%-12.12s %8llu %02d-%02d-%04d %02d:%02d:%02d     %c%c", name.c_str(),
                static_cast<unsigned long long>(size), tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900, tm.tm_hour,
                tm.tm_min, tm.tm_sec, folder ? 'D' : ' ', archive ? 'A' : ' ');
  return line;
}

std::vector<std::string> Vfs::dirLines(const std::string& dir, uint64_t shortBy, const std::string& hidden) const {
  std::vector<std::string> lines;
  std::vector<std::string> names = list(dir);
  if (!hidden.empty())
    names.erase(std::remove_if(names.begin(), names.end(), [&](const std::string& n) { return upper(n) == upper(hidden); }),
                names.end());
  // A root already ends in a backslash, so only other folders get one added.
  const std::string prefix = isRoot(dir) ? dir : dir + "\\";
  uint64_t bytes = 0;
  std::size_t fileCount = 0;
  for (const std::string& n : names) {
    const Node* node = find(prefix + n);
    if (node != nullptr && !node->folder) {
      // The summary adds the full sizes; only the per-entry lines are shortened by shortBy.
      bytes += node->data.size();
      ++fileCount;
    }
  }
  lines.push_back(prefix + "  " + std::to_string(fileCount) + " file(s)  " + std::to_string(bytes) + " bytes");
  if (!isRoot(dir)) {
    const Node* self = find(dir);
    // A folder that is not stored is listed with time 0.
    const int64_t t = self != nullptr ? self->mtime : 0;
    lines.push_back(listingLine(".", 0, t, true, false));
    lines.push_back(listingLine("..", 0, t, true, false));
  }
  for (const std::string& n : names) {
    const Node* node = find(prefix + n);
    if (node == nullptr) continue;
    const uint64_t size = node->data.size();
    // The shortened size is clamped at 0: 100 bytes with shortBy 30 shows 70, with shortBy 150
    // shows 0. Folders always show 0.
    lines.push_back(listingLine(n, node->folder ? 0 : size - std::min(size, shortBy), node->mtime, node->folder,
                                !node->folder && node->archive));
  }
  return lines;
}

}  // namespace devsim
