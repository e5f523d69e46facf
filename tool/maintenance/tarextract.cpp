#include "tarextract.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "r7zzfileutils.h"
#include "widefile.h"

namespace {

constexpr int kBlock = 512;
constexpr int kNameOff = 0, kNameLen = 100;
constexpr int kSizeOff = 124, kSizeLen = 12;
constexpr int kMtimeOff = 136, kMtimeLen = 12;
constexpr int kSumOff = 148, kSumLen = 8;
constexpr int kTypeOff = 156;
// The joined path, terminator included.
constexpr std::size_t kPathMax = 256;

// The archive of a paused extraction (null when none is paused).
std::FILE* g_pArchive = nullptr;
Untar_FileTimeSetT g_pfnTimeSet = nullptr;

bool lastWriteSet(const wchar_t* pwszPath, const FileStampRecord* pStamp) {
  if (g_pfnTimeSet != nullptr) return g_pfnTimeSet(pwszPath, pStamp);
  return fileTimesSet(pwszPath, nullptr, nullptr, pStamp);
}

void archiveClose() {
  if (g_pArchive != nullptr) std::fclose(g_pArchive);
  g_pArchive = nullptr;
}

bool allZero(const unsigned char* p) {
  for (int i = 0; i < kBlock; ++i)
    if (p[i] != 0) return false;
  return true;
}

bool checksumGood(const unsigned char* p) {
  unsigned long long ullSum = 0;
  for (int i = 0; i < kBlock; ++i) ullSum += (i >= kSumOff && i < kSumOff + kSumLen) ? 0x20u : p[i];
  return ullSum == Untar_OctalParse(reinterpret_cast<const char*>(p) + kSumOff, kSumLen);
}

// An entry name that stays below the destination: relative, and no part of
// it is "..".
bool nameSafe(const std::string& sName) {
  if (!sName.empty() && sName[0] == '/') return false;
  std::size_t uStart = 0;
  while (uStart <= sName.size()) {
    std::size_t uEnd = sName.find('/', uStart);
    if (uEnd == std::string::npos) uEnd = sName.size();
    if (sName.compare(uStart, uEnd - uStart, "..") == 0 && uEnd - uStart == 2) return false;
    uStart = uEnd + 1;
  }
  return true;
}

// The entry's modification time as the file-time setter takes it.
bool stampOf(unsigned long long ullMtime, FileStampRecord* pStamp) {
  if (ullMtime > 0x7FFFFFFFFFFFull) return false;
  std::time_t t = static_cast<std::time_t>(ullMtime);
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) return false;
  pStamp->year = tm.tm_year + 1900;
  pStamp->month = static_cast<uint8_t>(tm.tm_mon + 1);
  pStamp->day = static_cast<uint8_t>(tm.tm_mday);
  pStamp->hour = static_cast<uint8_t>(tm.tm_hour);
  pStamp->minute = static_cast<uint8_t>(tm.tm_min);
  pStamp->second = static_cast<uint8_t>(tm.tm_sec);
  return true;
}

// Reads the entry's data blocks, writing them to pOut when given.
int copyData(unsigned long long ullSize, std::FILE* pOut) {
  unsigned char abBuf[kBlock];
  while (ullSize > 0) {
    if (std::fread(abBuf, 1, kBlock, g_pArchive) != static_cast<std::size_t>(kBlock)) return UNTAR_CORRUPT;
    std::size_t uPart = ullSize < static_cast<unsigned long long>(kBlock) ? static_cast<std::size_t>(ullSize)
                                                                           : static_cast<std::size_t>(kBlock);
    if (pOut != nullptr && std::fwrite(abBuf, 1, uPart, pOut) != uPart) return UNTAR_WRITE;
    ullSize -= uPart;
  }
  return UNTAR_END;
}

}  // namespace

unsigned long long Untar_OctalParse(const char* pField, int iLen) {
  int i = 0;
  while (i < iLen && (pField[i] < '0' || pField[i] > '7')) ++i;
  unsigned long long ullValue = 0;
  for (; i < iLen && pField[i] >= '0' && pField[i] <= '7'; ++i) ullValue = ullValue * 8u + static_cast<unsigned>(pField[i] - '0');
  return ullValue;
}

void Untar_Reset() {
  archiveClose();
  g_pfnTimeSet = nullptr;
}

void Untar_FileTimeSetterSet(Untar_FileTimeSetT pfnSet) { g_pfnTimeSet = pfnSet; }

int Untar_Extract(const wchar_t* pwszArchive, const wchar_t* pwszDest, int iFileCount) {
  if (pwszArchive != nullptr) {
    std::FILE* pArchive = wideFileOpen(pwszArchive, "rb");
    if (pArchive == nullptr) return UNTAR_OPEN;
    // A new archive ends a paused one rather than losing its handle.
    archiveClose();
    g_pArchive = pArchive;
  } else if (g_pArchive == nullptr) {
    return UNTAR_NO_ARCHIVE;
  }
  const std::wstring sDest = pwszDest != nullptr ? std::wstring(pwszDest) : std::wstring();

  unsigned char abHeader[kBlock];
  for (;;) {
    if (std::fread(abHeader, 1, kBlock, g_pArchive) != static_cast<std::size_t>(kBlock)) {
      archiveClose();
      return UNTAR_CORRUPT;
    }
    if (allZero(abHeader)) {
      archiveClose();
      return UNTAR_END;
    }
    if (!checksumGood(abHeader)) {
      archiveClose();
      return UNTAR_CORRUPT;
    }
    const char* pHeader = reinterpret_cast<const char*>(abHeader);
    const unsigned long long ullSize = Untar_OctalParse(pHeader + kSizeOff, kSizeLen);
    const unsigned long long ullMtime = Untar_OctalParse(pHeader + kMtimeOff, kMtimeLen);
    const char cType = pHeader[kTypeOff];
    const std::string sName(pHeader + kNameOff, strnlen(pHeader + kNameOff, kNameLen));

    if (cType == '1' || cType == '2' || cType == '3' || cType == '4' || cType == '6') {
      // Links, devices and FIFOs make nothing.
      if (copyData(ullSize, nullptr) != UNTAR_END) {
        archiveClose();
        return UNTAR_CORRUPT;
      }
      continue;
    }

    const std::wstring sPath = sDest + wideFileFromLocal(sName.data(), sName.size());
    if (!nameSafe(sName) || sPath.size() >= kPathMax) {
      archiveClose();
      return UNTAR_CORRUPT;
    }
    const QString qPath = QString::fromStdWString(sPath);

    if (cType == '5') {
      if (!QFileInfo(qPath).isDir()) QDir().mkpath(qPath);
      continue;
    }

    std::FILE* pOut = wideFileOpen(sPath.c_str(), "wb");
    if (pOut == nullptr) {
      // A file missing from the unpacked package must not pass as a
      // complete unpack.
      archiveClose();
      return UNTAR_WRITE;
    }
    int iData = copyData(ullSize, pOut);
    if (std::fclose(pOut) != 0 && iData == UNTAR_END) iData = UNTAR_WRITE;
    if (iData != UNTAR_END) {
      archiveClose();
      return iData;
    }
    FileStampRecord sStamp{};
    if (!stampOf(ullMtime, &sStamp) || !lastWriteSet(sPath.c_str(), &sStamp)) {
      archiveClose();
      return UNTAR_FILE_TIME;
    }
    if (iFileCount != 0 && --iFileCount == 0) return UNTAR_PAUSED;
  }
}
