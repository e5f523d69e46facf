/*
 * Turns wide names into the byte names QFile::encodeName gives and back with QFile::decodeName,
 * and opens files by those byte names with fopen.
 */
#include "widefile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

std::string wideFileLocalName(const wchar_t* pwszName) {
  if (pwszName == nullptr) return std::string();
  const QByteArray name = QFile::encodeName(QString::fromWCharArray(pwszName));
  return std::string(name.constData(), static_cast<std::size_t>(name.size()));
}

std::FILE* wideFileOpen(const wchar_t* pwszName, const char* pszMode) {
  const std::string name = wideFileLocalName(pwszName);
  // A null name and an empty one both give an empty byte name, so fopen is never called for them.
  if (name.empty() || pszMode == nullptr) return nullptr;
  return std::fopen(name.c_str(), pszMode);
}

std::wstring wideFileFromLocal(const char* pBytes, std::size_t uLen) {
  if (pBytes == nullptr || uLen == 0) return std::wstring();
  return QFile::decodeName(QByteArray(pBytes, static_cast<int>(uLen))).toStdWString();
}
