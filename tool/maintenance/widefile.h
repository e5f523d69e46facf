#pragma once
// Local files named by wide strings, as the console transfers and the tar
// extractor receive them. A wide name becomes the file system's byte name
// the way the rest of the tool names files (QFile::encodeName), so that a
// file made here is the file that the file-time setter and the pages find.
#include <cstddef>
#include <cstdio>
#include <string>

// fopen of a wide name; null for a null or empty name or when the file
// cannot be opened.
std::FILE* wideFileOpen(const wchar_t* pwszName, const char* pszMode);

// The file system's byte name of a wide name (empty for null).
std::string wideFileLocalName(const wchar_t* pwszName);

// Bytes of a name as the file system keeps them, as a wide string (the
// inverse of wideFileLocalName).
std::wstring wideFileFromLocal(const char* pBytes, std::size_t uLen);
