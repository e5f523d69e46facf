// The device's store as a JSON file: what a test or the devsim program loads
// at start and what the device writes on every save command.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "devsimdevice.h"
#include "devsimjson.h"

namespace devsim {

namespace {

// Stores the reason only when the caller gave a place for it, and always returns false, so any
// failure path can end with return fail(...).
bool fail(std::string* error, const std::string& why) {
  if (error != nullptr) *error = why;
  return false;
}

// Writes through a temporary file and a rename, so that a reader never sees
// half a store.
bool writeWhole(const std::string& path, const std::string& text, std::string* error) {
  // The process id in the name keeps two processes saving the same path out of each other's
  // temporary file, and the rename replaces the target in one step.
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(error, "cannot write " + tmp + ": " + std::strerror(errno));
  std::size_t done = 0;
  // write may take only part of the buffer, so the loop resumes at done. EINTR retries without
  // moving on, and any other failure or a zero return removes the temporary file.
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // errno is read before close and unlink, which may change it.
      std::string why = std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return fail(error, "cannot write " + tmp + ": " + why);
    }
    done += static_cast<std::size_t>(n);
  }
  // A failed close can also mean lost data, so the rename happens only after a good close. On
  // either failure the temporary file is removed.
  if (::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string why = std::strerror(errno);
    ::unlink(tmp.c_str());
    return fail(error, "cannot write " + path + ": " + why);
  }
  return true;
}

}  // namespace

std::string Device::toJson() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Takes the lock and builds the text; toJsonLocked is the form for callers that already hold
  // mutex_, such as persist, since locking a std::mutex twice from one thread deadlocks.
  return toJsonLocked();
}

// Fields whose perSet is false go into "system" with their value from sys_, and perSet fields go
// into one object per entry of sets_. For example, a catalogue of three fields where only field 1
// is perSet, with two sets, gives "system" with fields 0 and 2 and two set objects holding field 1
// each. first only picks the separator.
std::string Device::toJsonLocked() const {
  const auto& fields = catalogue();
  std::ostringstream o;
  o << "{\n  \"system\": {";
  bool first = true;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].perSet) continue;
    // sys_ and each sets_[s] are indexed by catalogue position, so skipped fields leave gaps
    // rather than shifting the indices.
    o << (first ? "\n" : ",\n") << "    " << jsonQuote(fields[i].name) << ": " << sys_[i];
    first = false;
  }
  o << "\n  },\n  \"sets\": [";
  for (std::size_t s = 0; s < sets_.size(); ++s) {
    o << (s == 0 ? "\n" : ",\n") << "    {";
    first = true;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!fields[i].perSet) continue;
      o << (first ? "" : ", ") << jsonQuote(fields[i].name) << ": " << sets_[s][i];
      first = false;
    }
    o << "}";
  }
  o << "\n  ]\n}\n";
  return o.str();
}

// Fields a file leaves out keep their current values, and sets past the end of the file's array
// keep theirs. A field named twice is recorded twice, and the later one wins when the lists are
// applied in order.
bool Device::fromJson(const std::string& text, std::string* error) {
  JsonValue root;
  std::string why;
  if (!parseJson(text, root, &why)) return fail(error, "store: " + why);
  if (root.type != JsonValue::Type::Object) return fail(error, "store: an object expected");
  const auto& fields = catalogue();
  // Checked in full first, so that a bad file changes nothing.
  std::vector<std::pair<int, uint32_t>> system;
  std::vector<std::vector<std::pair<int, uint32_t>>> sets;
  // Checks one object: every member must name a catalogue field whose perSet matches the section
  // it sits in, and must hold a value jsonToU32 accepts.
  auto take = [&](const JsonValue& obj, bool perSet, std::vector<std::pair<int, uint32_t>>& into,
                  const std::string& where) {
    if (obj.type != JsonValue::Type::Object) return fail(error, "store: " + where + " must be an object");
    for (const auto& m : obj.members) {
      int f = fieldIndex(m.first);
      if (f < 0) return fail(error, "store: unknown field \"" + m.first + "\" in " + where);
      if (fields[static_cast<std::size_t>(f)].perSet != perSet)
        return fail(error, "store: \"" + m.first + "\" belongs " + (perSet ? "to \"system\"" : "to a set"));
      uint32_t v = 0;
      if (!jsonToU32(m.second, v)) return fail(error, "store: \"" + m.first + "\" is not a 32-bit value");
      // Only the bits in storeMask are kept; a value of 0x1234 under a mask of 0xFF is stored as
      // 0x34.
      into.emplace_back(f, v & fields[static_cast<std::size_t>(f)].storeMask);
    }
    return true;
  };
  for (const auto& m : root.members) {
    if (m.first == "system") {
      if (!take(m.second, false, system, "system")) return false;
    } else if (m.first == "sets") {
      if (m.second.type != JsonValue::Type::Array || m.second.items.size() > static_cast<std::size_t>(kDeviceSets))
        return fail(error, "store: \"sets\" must be an array of at most 8 objects");
      for (std::size_t s = 0; s < m.second.items.size(); ++s) {
        // The position in the file's array is the set index, so the third object always fills
        // sets_[2].
        sets.emplace_back();
        if (!take(m.second.items[s], true, sets.back(), "set " + std::to_string(s))) return false;
      }
    } else {
      return fail(error, "store: unknown member \"" + m.first + "\"");
    }
  }
  // The lock covers only the apply step, so parsing never holds up the serving thread.
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& p : system) sys_[static_cast<std::size_t>(p.first)] = p.second;
  for (std::size_t s = 0; s < sets.size(); ++s)
    for (const auto& p : sets[s]) sets_[s][static_cast<std::size_t>(p.first)] = p.second;
  return true;
}

bool Device::saveFile(const std::string& path, std::string* error) const {
  return writeWhole(path, toJson(), error);
}

bool Device::loadFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  // The file is read whole and in binary mode. A parse error comes back prefixed with the path, so
  // the message names both the file and the fault found in it.
  if (!in) return fail(error, "cannot read " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  std::string why;
  if (!fromJson(text.str(), &why)) return fail(error, path + ": " + why);
  return true;
}

// Taken under the lock because persist reads saveFile_ from the serving thread; an empty path
// turns saving off.
void Device::setSaveFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  saveFile_ = path;
}

void Device::persist() {
  // Called with the mutex held, from the serving thread: a failed write
  // leaves the device running; the next save tries again.
  if (saveFile_.empty()) return;
  // No error text is asked for, so a failed write leaves no trace here.
  writeWhole(saveFile_, toJsonLocked(), nullptr);
}

}  // namespace devsim
