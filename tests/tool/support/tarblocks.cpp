/*
 * Builds tar archive bytes for tests: ustar headers whose fields a TarEntry can bend, archives
 * made of headers and padded data blocks, and pax extended-header records. tarArchive calls
 * tarHeader for each entry and ends with as many zero blocks as requested.
 */
#include "tarblocks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tartest {

namespace {

void octalField(std::uint8_t* p, std::size_t width, unsigned long long v) {
  std::string s(width - 1, '0');
  // Digits fill from the right and the rest stay '0'; a value with more than width−1 octal digits
  // keeps only its low digits. Example: width 8 and 0644 give "0000644" followed by a NUL.
  for (std::size_t i = width - 1; i-- > 0 && v > 0; v /= 8) s[i] = static_cast<char>('0' + v % 8);
  std::memcpy(p, s.data(), width - 1);
  p[width - 1] = 0;
}

}  // namespace

std::vector<std::uint8_t> tarHeader(const TarEntry& e) {
  std::vector<std::uint8_t> h(512, 0);
  std::memcpy(h.data(), e.name.data(), std::min<std::size_t>(e.name.size(), 100));
  octalField(&h[100], 8, 0644);
  octalField(&h[108], 8, 0);
  octalField(&h[116], 8, 0);
  // A declaredSize other than size_t(-1) goes into the header even when it differs from the amount
  // of data written.
  octalField(&h[124], 12, e.declaredSize != static_cast<std::size_t>(-1) ? e.declaredSize : e.data.size());
  octalField(&h[136], 12, e.mtime);
  h[156] = static_cast<std::uint8_t>(e.type);
  if (e.gnuMagic) {
    std::memcpy(&h[257], "ustar  ", 8);
  } else {
    std::memcpy(&h[257], "ustar", 6);
    std::memcpy(&h[263], "00", 2);
  }
  std::memcpy(&h[345], e.prefix.data(), std::min<std::size_t>(e.prefix.size(), 155));
  // at345 is copied after prefix, so where at345 is non-empty its bytes replace the prefix's
  // leading bytes.
  std::memcpy(&h[345], e.at345.data(), std::min<std::size_t>(e.at345.size(), 155));
  for (const auto& [offset, bytes] : e.raw) std::memcpy(&h[offset], bytes.data(), std::min(bytes.size(), 512 - offset));
  // The tar format sums the checksum field as eight spaces, so the field is filled with spaces
  // before the sum is taken.
  std::memset(&h[148], ' ', 8);
  int sum = 0;
  // With signedChecksum, each byte counts as a signed value, so bytes from 0x80 up lower the sum.
  for (std::uint8_t b : h) sum += e.signedChecksum ? static_cast<std::int8_t>(b) : b;
  if (e.chksumForm.empty()) {
    char field[8];
    std::snprintf(field, sizeof field, "%06o", static_cast<unsigned>(sum));
    std::memcpy(&h[148], field, 6);
    h[154] = 0;
    h[155] = ' ';
  } else {
    char field[9] = {};
    // A custom form writes up to eight bytes, and because field starts zeroed, shorter output
    // leaves NULs.
    std::snprintf(field, sizeof field, e.chksumForm.c_str(), static_cast<unsigned>(sum));
    std::memcpy(&h[148], field, 8);
  }
  return h;
}

std::vector<std::uint8_t> tarArchive(const std::vector<TarEntry>& entries, int zeroBlocks) {
  std::vector<std::uint8_t> a;
  for (const TarEntry& e : entries) {
    std::vector<std::uint8_t> h = tarHeader(e);
    a.insert(a.end(), h.begin(), h.end());
    std::vector<std::uint8_t> d = e.data;
    // Data is padded to whole 512-byte blocks: 1 byte becomes 512, and 0 bytes stays 0.
    d.resize((d.size() + 511) / 512 * 512, 0);
    a.insert(a.end(), d.begin(), d.end());
  }
  a.insert(a.end(), static_cast<std::size_t>(zeroBlocks) * 512, 0);
  return a;
}

std::string paxRecords(const std::vector<std::pair<std::string, std::string>>& kv) {
  std::string out;
  for (const auto& p : kv) {
    const std::string body = " " + p.first + "=" + p.second + "\n";
    std::size_t len = body.size() + 1;
    while (std::to_string(len).size() + body.size() != len) ++len;
    out += std::to_string(len) + body;
  }
  return out;
}

std::vector<std::uint8_t> bytesOf(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

}  // namespace tartest
