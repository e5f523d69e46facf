#pragma once
// Tar archives built block by block for the tests: any header, also ones
// that no tar program writes (a size field that differs from the data, an
// extended header's records, a name prefix, GNU tar's magic).
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tartest {

struct TarEntry {
  std::string name;
  char type = '0';
  std::vector<std::uint8_t> data{};
  unsigned long long mtime = 1600000000;
  std::size_t declaredSize = static_cast<std::size_t>(-1);  // size field when it differs from the data
  std::string prefix{};  // the ustar prefix field
  bool gnuMagic = false;  // "ustar  " as GNU tar's own format writes it (else POSIX "ustar" "00")
  std::string at345{};  // raw bytes at offset 345 (GNU format: times, not a prefix)
  // Bytes put at header offsets over what the fields above wrote, before
  // the checksum is computed (a field of another form, another magic).
  std::vector<std::pair<std::size_t, std::string>> raw{};
  bool signedChecksum = false;  // the checksum over the bytes taken as signed values
  // The checksum field's text: a printf format for the sum, its output
  // NUL-padded to 8 bytes (empty: "%06o", a NUL and a blank, as GNU tar).
  std::string chksumForm{};
};

// The header block of the entry, its checksum computed.
std::vector<std::uint8_t> tarHeader(const TarEntry& e);
// The entries, each header followed by its data in whole blocks, then
// zeroBlocks zero blocks.
std::vector<std::uint8_t> tarArchive(const std::vector<TarEntry>& entries, int zeroBlocks = 2);
// The records of an extended header ("<length> <key>=<value>\n").
std::string paxRecords(const std::vector<std::pair<std::string, std::string>>& kv);
std::vector<std::uint8_t> bytesOf(const std::string& s);

}  // namespace tartest
