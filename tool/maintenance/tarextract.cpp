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
constexpr int kMagicOff = 257;
constexpr int kModeOff = 100, kUidOff = 108, kGidOff = 116, kIdLen = 8;
constexpr int kDevMajorOff = 329, kDevMinorOff = 337;
constexpr int kPrefixOff = 345, kPrefixLen = 155;
// The joined path, terminator included.
constexpr std::size_t kPathMax = 256;
// The most bytes a long name ('L') or an extended header ('x') may hold: far
// beyond any name that fits the path, small enough to hold in memory.
constexpr unsigned long long kLongNameMax = 4096;
constexpr unsigned long long kExtendedMax = 65536;

// The archive of a paused extraction (null when none is paused).
std::FILE* g_pArchive = nullptr;
Untar_FileTimeSetT g_pfnTimeSet = nullptr;
// The name of the entry the last call stopped at.
std::string g_sLastName;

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

// The sum of the header's bytes, the checksum field counted as spaces, taken
// as unsigned bytes as the format says, or as signed bytes, which common
// readers take as well: the two differ only for a header with bytes above
// 0x7F (an owner's name, say).
bool checksumGood(const unsigned char* p) {
  long long llUnsigned = 0, llSigned = 0;
  for (int i = 0; i < kBlock; ++i) {
    const bool bSumField = i >= kSumOff && i < kSumOff + kSumLen;
    llUnsigned += bSumField ? 0x20 : p[i];
    llSigned += bSumField ? 0x20 : static_cast<signed char>(p[i]);
  }
  const unsigned long long ullField = Untar_OctalParse(reinterpret_cast<const char*>(p) + kSumOff, kSumLen);
  return static_cast<unsigned long long>(llUnsigned) == ullField ||
         (llSigned >= 0 && static_cast<unsigned long long>(llSigned) == ullField);
}

// The numeric fields of a header, as the format names them.
struct NumberFieldS {
  const char* pszName;
  int iOff;
  int iLen;
};
constexpr NumberFieldS kNumberFields[] = {
    {"mode", kModeOff, kIdLen},        {"uid", kUidOff, kIdLen},          {"gid", kGidOff, kIdLen},
    {"size", kSizeOff, kSizeLen},      {"mtime", kMtimeOff, kMtimeLen},   {"chksum", kSumOff, kSumLen},
    {"devmajor", kDevMajorOff, kIdLen}, {"devminor", kDevMinorOff, kIdLen},
};

// An entry name that stays below the destination and means the same on
// every file system: relative, no part of it is "..", no backslash (a
// separator on Windows) and no control character.
bool nameSafe(const std::string& sName) {
  if (!sName.empty() && sName[0] == '/') return false;
  for (char c : sName) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || c == '\\') return false;
  }
  std::size_t uStart = 0;
  while (uStart <= sName.size()) {
    std::size_t uEnd = sName.find('/', uStart);
    if (uEnd == std::string::npos) uEnd = sName.size();
    if (sName.compare(uStart, uEnd - uStart, "..") == 0 && uEnd - uStart == 2) return false;
    uStart = uEnd + 1;
  }
  return true;
}

// The end of the archive (a zero block), as entry readers return it.
constexpr int kAtEnd = -1;

// Reads one header block: UNTAR_END with it, kAtEnd at a zero block,
// UNTAR_CORRUPT for a short block or a checksum mismatch.
int headerRead(std::FILE* pArchive, unsigned char* abHeader) {
  if (std::fread(abHeader, 1, kBlock, pArchive) != static_cast<std::size_t>(kBlock)) return UNTAR_CORRUPT;
  if (allZero(abHeader)) return kAtEnd;
  return checksumGood(abHeader) ? UNTAR_END : UNTAR_CORRUPT;
}

std::string nameField(const char* pHeader) { return std::string(pHeader + kNameOff, strnlen(pHeader + kNameOff, kNameLen)); }

// The prefix field as a string: empty when its first byte is NUL.
std::string prefixField(const char* pHeader) {
  return std::string(pHeader + kPrefixOff, strnlen(pHeader + kPrefixOff, kPrefixLen));
}

// POSIX ustar ("ustar" and a NUL): a name of more than 100 bytes is split
// at a "/" into the prefix and the name field. GNU tar's own format keeps
// other fields there. Empty when there is no prefix.
std::string ustarPrefix(const char* pHeader) {
  if (std::memcmp(pHeader + kMagicOff, "ustar\0", 6) != 0) return std::string();
  return prefixField(pHeader);
}

// A size in base 256 (GNU tar's form for files of 8 GiB and more) is no
// octal text.
bool binarySize(const unsigned char* abHeader) { return (abHeader[kSizeOff] & 0x80u) != 0; }

// Entries that say something about the entry after them.
bool extensionType(char cType) { return cType == 'L' || cType == 'K' || cType == 'x' || cType == 'X' || cType == 'g'; }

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

// Reads the entry's data blocks, handing each block's bytes of the entry to
// take (false from it: the entry cannot be written).
int dataRead(std::FILE* pArchive, unsigned long long ullSize,
             const std::function<bool(const unsigned char*, std::size_t)>& take) {
  unsigned char abBuf[kBlock];
  while (ullSize > 0) {
    if (std::fread(abBuf, 1, kBlock, pArchive) != static_cast<std::size_t>(kBlock)) return UNTAR_CORRUPT;
    const std::size_t uPart = ullSize < static_cast<unsigned long long>(kBlock) ? static_cast<std::size_t>(ullSize)
                                                                                 : static_cast<std::size_t>(kBlock);
    if (!take(abBuf, uPart)) return UNTAR_WRITE;
    ullSize -= uPart;
  }
  return UNTAR_END;
}

// Reads the entry's data blocks, writing them to pOut when given.
int copyData(std::FILE* pArchive, unsigned long long ullSize, std::FILE* pOut) {
  return dataRead(pArchive, ullSize, [pOut](const unsigned char* pData, std::size_t uLen) {
    return pOut == nullptr || std::fwrite(pData, 1, uLen, pOut) == uLen;
  });
}

// Reads the data of an extension entry whole.
int readData(std::FILE* pArchive, unsigned long long ullSize, std::string* pOut) {
  pOut->clear();
  return dataRead(pArchive, ullSize, [pOut](const unsigned char* pData, std::size_t uLen) {
    pOut->append(reinterpret_cast<const char*>(pData), uLen);
    return true;
  });
}

// A decimal number of an extended header record ("1700000000",
// "1700000000.123": the whole seconds).
bool decimalOf(const std::string& sText, bool bFraction, unsigned long long* pValue) {
  std::size_t i = 0;
  unsigned long long v = 0;
  for (; i < sText.size() && sText[i] >= '0' && sText[i] <= '9'; ++i) {
    if (v > (~0ull - 9) / 10) return false;
    v = v * 10 + static_cast<unsigned>(sText[i] - '0');
  }
  if (i == 0) return false;
  if (i < sText.size()) {
    if (!bFraction || sText[i] != '.') return false;
    for (++i; i < sText.size(); ++i)
      if (sText[i] < '0' || sText[i] > '9') return false;
  }
  *pValue = v;
  return true;
}

// What extension entries say about the entry that follows them.
struct PendingS {
  bool bAny = false;
  bool bPath = false;
  std::string sPath;
  bool bSize = false;
  unsigned long long ullSize = 0;
  bool bMtime = false;
  unsigned long long ullMtime = 0;
};

// The records "<length> <key>=<value>\n" of an extended header; only the
// keys that change where and what an entry is are taken: path, size, mtime.
int paxParse(const std::string& sData, PendingS* pPending) {
  std::size_t uPos = 0;
  while (uPos < sData.size()) {
    const std::size_t uSpace = sData.find(' ', uPos);
    if (uSpace == std::string::npos) return UNTAR_CORRUPT;
    unsigned long long ullLen = 0;
    if (!decimalOf(sData.substr(uPos, uSpace - uPos), false, &ullLen)) return UNTAR_CORRUPT;
    if (ullLen <= uSpace - uPos + 1 || ullLen > sData.size() - uPos) return UNTAR_CORRUPT;
    const std::size_t uEnd = uPos + static_cast<std::size_t>(ullLen);  // one past the "\n"
    if (sData[uEnd - 1] != '\n') return UNTAR_CORRUPT;
    const std::string sRecord = sData.substr(uSpace + 1, uEnd - 1 - (uSpace + 1));
    const std::size_t uEq = sRecord.find('=');
    if (uEq == std::string::npos) return UNTAR_CORRUPT;
    const std::string sKey = sRecord.substr(0, uEq);
    const std::string sValue = sRecord.substr(uEq + 1);
    if (sKey == "path") {
      // A NUL would cut the name where the checks do not look.
      if (sValue.find('\0') != std::string::npos) return UNTAR_NAME;
      pPending->bPath = true;
      pPending->sPath = sValue;
    } else if (sKey == "size") {
      if (!decimalOf(sValue, false, &pPending->ullSize)) return UNTAR_CORRUPT;
      pPending->bSize = true;
    } else if (sKey == "mtime") {
      if (!decimalOf(sValue, true, &pPending->ullMtime)) return UNTAR_CORRUPT;
      pPending->bMtime = true;
    } else if (sKey.compare(0, 11, "GNU.sparse.") == 0) {
      // A sparse file: its data is not the file's bytes.
      return UNTAR_UNSUPPORTED;
    }
    uPos = uEnd;
  }
  return UNTAR_END;
}

// One entry of the archive, its extension entries applied.
struct EntryS {
  std::string sName;
  bool bPlain = true;
  char cType = '0';
  unsigned long long ullSize = 0;
  unsigned long long ullMtime = 0;
  std::string sLongName;   // read as headers: see UntarEntryS
  std::string sField;      // read as headers: see UntarEntryS
  bool bSizePlain = true;  // read as headers: every reader finds the next header at the same place
  bool bDataRead = false;  // read as headers: the entry's data was read with its header
};

// The first field of the header that tar readers may read otherwise: a
// numeric field that is not plain octal text, or a name prefix whatever
// the magic (POSIX readers join it to the name under "ustar", others may
// do so under any magic or never). Empty when there is none.
std::string fieldReadOtherwise(const char* pHeader) {
  unsigned long long ullValue = 0;
  for (const NumberFieldS& f : kNumberFields)
    if (!Untar_OctalPlain(pHeader + f.iOff, f.iLen, &ullValue)) return f.pszName;
  return prefixField(pHeader).empty() ? std::string() : std::string("prefix");
}

// Reads up to the next entry's header: GNU long names ('L', and 'K' for a
// link's target, which nothing here uses), extended headers ('x' for the
// next entry; 'g' global ones, whose records set nothing this reader uses)
// and the ustar name prefix become the entry's name. UNTAR_END (0) with the
// entry, kAtEnd at the end of the archive, or a result code.
int entryNext(std::FILE* pArchive, EntryS* pEntry) {
  PendingS sPending;
  bool bLongName = false;
  std::string sLongName;
  unsigned char abHeader[kBlock];
  for (;;) {
    const int iHeader = headerRead(pArchive, abHeader);
    // An extension entry with no entry behind it leaves its name unused.
    if (iHeader == kAtEnd) return (sPending.bAny || bLongName) ? UNTAR_CORRUPT : kAtEnd;
    if (iHeader != UNTAR_END) return iHeader;
    const char* pHeader = reinterpret_cast<const char*>(abHeader);
    const char cType = pHeader[kTypeOff];
    const bool bBinarySize = binarySize(abHeader);
    const unsigned long long ullSize = Untar_OctalParse(pHeader + kSizeOff, kSizeLen);
    const std::string sField = nameField(pHeader);
    g_sLastName = sField;

    if (extensionType(cType)) {
      if (bBinarySize) return UNTAR_UNSUPPORTED;
      if (cType == 'L' && ullSize > kLongNameMax) return UNTAR_TOO_LONG;
      if (cType != 'L' && ullSize > kExtendedMax) return UNTAR_UNSUPPORTED;
      std::string sData;
      const int iRead = readData(pArchive, ullSize, &sData);
      if (iRead != UNTAR_END) return iRead;
      if (cType == 'L') {
        bLongName = true;
        sLongName = sData.substr(0, sData.find('\0'));
        g_sLastName = sLongName;
      } else if (cType == 'x' || cType == 'X') {
        sPending.bAny = true;
        const int iParse = paxParse(sData, &sPending);
        if (sPending.bPath) g_sLastName = sPending.sPath;
        if (iParse != UNTAR_END) return iParse;
      }
      continue;
    }
    // GNU tar's incremental folders, multi-volume parts, old long names and
    // sparse files: their data is not a file's bytes.
    if (cType == 'D' || cType == 'M' || cType == 'N' || cType == 'S') return UNTAR_UNSUPPORTED;
    if (bBinarySize && !sPending.bSize) return UNTAR_UNSUPPORTED;

    std::string sName = sField;
    const std::string sPrefix = ustarPrefix(pHeader);
    if (!sPrefix.empty()) sName = sPrefix + "/" + sField;
    if (bLongName) sName = sLongName;
    if (sPending.bPath) sName = sPending.sPath;
    pEntry->sName = sName;
    pEntry->bPlain = sName == sField;
    pEntry->cType = cType;
    pEntry->ullSize = sPending.bSize ? sPending.ullSize : ullSize;
    pEntry->ullMtime =
        sPending.bMtime ? sPending.ullMtime : Untar_OctalParse(pHeader + kMtimeOff, kMtimeLen);
    g_sLastName = sName;
    return UNTAR_END;
  }
}

// Reads the next header as a reader that knows nothing of extension
// entries reads it: named by its name field alone, followed by the data of
// its own size field. What a reader of the extensions would take for a name
// is noted beside it (an extension entry's data is read for that). UNTAR_END
// (0) with the entry, kAtEnd at the end of the archive, or a result code.
int headerNext(std::FILE* pArchive, EntryS* pEntry) {
  unsigned char abHeader[kBlock];
  const int iHeader = headerRead(pArchive, abHeader);
  if (iHeader != UNTAR_END) return iHeader;
  const char* pHeader = reinterpret_cast<const char*>(abHeader);
  pEntry->sName = nameField(pHeader);
  pEntry->cType = pHeader[kTypeOff];
  pEntry->ullSize = Untar_OctalParse(pHeader + kSizeOff, kSizeLen);
  pEntry->ullMtime = Untar_OctalParse(pHeader + kMtimeOff, kMtimeLen);
  g_sLastName = pEntry->sName;
  pEntry->sField = fieldReadOtherwise(pHeader);
  // Readers disagree on where the next header of such an entry is (a size
  // in base 256 included).
  unsigned long long ullSize = 0;
  pEntry->bSizePlain = Untar_OctalPlain(pHeader + kSizeOff, kSizeLen, &ullSize);
  const std::string sPrefix = prefixField(pHeader);
  pEntry->bPlain = sPrefix.empty();
  if (!sPrefix.empty()) pEntry->sLongName = sPrefix + "/" + pEntry->sName;
  const char cType = pEntry->cType;
  if ((cType == 'L' || cType == 'x' || cType == 'X') && pEntry->bSizePlain && pEntry->ullSize <= kExtendedMax) {
    std::string sData;
    if (readData(pArchive, pEntry->ullSize, &sData) != UNTAR_END) return UNTAR_CORRUPT;
    pEntry->bDataRead = true;
    if (cType == 'L') {
      pEntry->sLongName = sData.substr(0, sData.find('\0'));
    } else {
      // Only for the name: a malformed record still ends the records.
      PendingS sPending;
      paxParse(sData, &sPending);
      if (sPending.bPath) pEntry->sLongName = sPending.sPath;
    }
  }
  return UNTAR_END;
}

// The value of the octal digits from pField[i] on, up to the first other
// byte or iLen; the index of that byte.
int octalDigits(const char* pField, int i, int iLen, unsigned long long* pValue) {
  unsigned long long ullValue = 0;
  for (; i < iLen && pField[i] >= '0' && pField[i] <= '7'; ++i)
    ullValue = ullValue * 8u + static_cast<unsigned>(pField[i] - '0');
  *pValue = ullValue;
  return i;
}

// Entries that make nothing: links, devices, FIFOs and a volume label.
bool makesNothing(char cType) {
  return cType == '1' || cType == '2' || cType == '3' || cType == '4' || cType == '6' || cType == 'V';
}

}  // namespace

bool Untar_OctalPlain(const char* pField, int iLen, unsigned long long* pValue) {
  int i = 0;
  while (i < iLen && pField[i] == ' ') ++i;
  const int iDigits = i;
  i = octalDigits(pField, i, iLen, pValue);
  const bool bDigit = i > iDigits;
  while (i < iLen && (pField[i] == ' ' || pField[i] == '\0')) ++i;
  if (i != iLen) return false;
  if (bDigit) return true;
  // No digit: GNU tar passes over a NUL at the start, then over blanks, and
  // refuses the field when that reaches its end; a NUL after them is 0.
  int j = (iLen > 0 && pField[0] == '\0') ? 1 : 0;
  while (j < iLen && pField[j] == ' ') ++j;
  return j < iLen;
}

unsigned long long Untar_OctalParse(const char* pField, int iLen) {
  int i = 0;
  while (i < iLen && (pField[i] < '0' || pField[i] > '7')) ++i;
  unsigned long long ullValue = 0;
  octalDigits(pField, i, iLen, &ullValue);
  return ullValue;
}

void Untar_Reset() {
  archiveClose();
  g_pfnTimeSet = nullptr;
  g_sLastName.clear();
}

void Untar_FileTimeSetterSet(Untar_FileTimeSetT pfnSet) { g_pfnTimeSet = pfnSet; }

std::string Untar_EntryName() { return g_sLastName; }

int Untar_Extract(const wchar_t* pwszArchive, const wchar_t* pwszDest, int iFileCount) {
  if (pwszArchive != nullptr) {
    std::FILE* pArchive = wideFileOpen(pwszArchive, "rb");
    if (pArchive == nullptr) return UNTAR_OPEN;
    // A new archive ends a paused one rather than losing its handle.
    archiveClose();
    g_pArchive = pArchive;
    g_sLastName.clear();
  } else if (g_pArchive == nullptr) {
    return UNTAR_NO_ARCHIVE;
  }
  const std::wstring sDest = pwszDest != nullptr ? std::wstring(pwszDest) : std::wstring();

  for (;;) {
    EntryS sEntry;
    const int iNext = entryNext(g_pArchive, &sEntry);
    if (iNext != UNTAR_END) {
      archiveClose();
      return iNext == kAtEnd ? UNTAR_END : iNext;
    }
    const char cType = sEntry.cType;
    const std::string& sName = sEntry.sName;

    if (makesNothing(cType)) {
      if (copyData(g_pArchive, sEntry.ullSize, nullptr) != UNTAR_END) {
        archiveClose();
        return UNTAR_CORRUPT;
      }
      continue;
    }

    if (!nameSafe(sName)) {
      archiveClose();
      return UNTAR_NAME;
    }
    const std::wstring sPath = sDest + wideFileFromLocal(sName.data(), sName.size());
    if (sPath.size() >= kPathMax) {
      archiveClose();
      return UNTAR_TOO_LONG;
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
    int iData = copyData(g_pArchive, sEntry.ullSize, pOut);
    if (std::fclose(pOut) != 0 && iData == UNTAR_END) iData = UNTAR_WRITE;
    if (iData != UNTAR_END) {
      archiveClose();
      return iData;
    }
    FileStampRecord sStamp{};
    if (!stampOf(sEntry.ullMtime, &sStamp) || !lastWriteSet(sPath.c_str(), &sStamp)) {
      archiveClose();
      return UNTAR_FILE_TIME;
    }
    if (iFileCount != 0 && --iFileCount == 0) return UNTAR_PAUSED;
  }
}

int Untar_List(const wchar_t* pwszArchive, UntarListE how, const std::function<int(const UntarEntryS&)>& visit) {
  std::FILE* pArchive = wideFileOpen(pwszArchive, "rb");
  if (pArchive == nullptr) return UNTAR_OPEN;
  int iResult = UNTAR_END;
  for (;;) {
    EntryS sEntry;
    const int iNext = how == UNTAR_LIST_HEADERS ? headerNext(pArchive, &sEntry) : entryNext(pArchive, &sEntry);
    if (iNext != UNTAR_END) {
      iResult = iNext == kAtEnd ? UNTAR_END : iNext;
      break;
    }
    if (!makesNothing(sEntry.cType) && !extensionType(sEntry.cType) && !nameSafe(sEntry.sName)) {
      iResult = UNTAR_NAME;
      break;
    }
    const UntarEntryS sOut{sEntry.sName,  sEntry.cType,   sEntry.bPlain,  sEntry.sLongName,
                           sEntry.sField, sEntry.ullSize, sEntry.ullMtime};
    iResult = visit ? visit(sOut) : UNTAR_END;
    if (iResult != UNTAR_END) break;
    if (!sEntry.bSizePlain) {
      iResult = UNTAR_UNSUPPORTED;
      break;
    }
    // A folder's entry has no data (see Untar_Extract).
    if (sEntry.cType != '5' && !sEntry.bDataRead && copyData(pArchive, sEntry.ullSize, nullptr) != UNTAR_END) {
      iResult = UNTAR_CORRUPT;
      break;
    }
  }
  std::fclose(pArchive);
  return iResult;
}
