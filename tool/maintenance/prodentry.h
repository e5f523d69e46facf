#pragma once
// The entries of the production page: a production user types the product
// code, the serial number or the MAC address, or enters the content of a
// data-matrix code (product code and serial number together, or the MAC
// address), under the rules of the production format file (prodformat.h).
// An accepted entry goes into the page's rows and, through the server's
// commands 124 (product code byte), 125 (serial number byte) and 126 (MAC
// word), into the server's client copy of the device data; the page's OK
// (SetProdParamsSave) then stores it in the device, Cancel reloads it.
//
// Rows of the page: 0 product code, 1 serial number, 2 MAC address, 3
// data-matrix code with serial number, 4 data-matrix MAC address. Row 2 is
// the MAC entry only for the hardware classes 2 and 3 (status item 138);
// for the others it runs the data-matrix code entry of row 3.
#include <QModelIndex>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>

class r7zzDirector;

// Server command codes of the three fields.
constexpr int kProdCodeCommand = 124;
constexpr int kProdSerialCommand = 125;
constexpr int kProdMacCommand = 126;
// Byte positions sent of the product code (11 characters and the ending
// zero) and of the serial number (10 and the ending zero).
constexpr int kProdCodePositions = 12;
constexpr int kProdSerialPositions = 11;
// Characters of a data-matrix code that are the product code; the rest is
// the serial number.
constexpr int kProdMatrixCodeChars = 11;

// The two messages of the page, shown as they stand (not translated).
constexpr const char* kProdFormatMissingText = "FORMAT FILE IS MISSING!";
constexpr const char* kProdInvalidDataText = "INVALID DATA!";

// One server command of an entry.
struct ProdCommandT {
  int code = 0;
  std::uint32_t a1 = 0, a2 = 0, a3 = 0, a4 = 0;
};

// A text field's commands: for each position 0..positions-1 in order, the
// byte of the text (local 8-bit encoding; 0 past its end) in argument 2,
// sign-extended, and the position in bits 24 to 31 of argument 1.
QVector<ProdCommandT> prodTextCommands(int code, int positions, const QString& text);

// A data-matrix MAC as the row shows it: blanks trimmed at both ends, then a
// ":" after every two characters ("001122aabbcc" -> "00:11:22:aa:bb:cc").
QString prodMacColons(const QString& text);

// The two MAC words of a text of colon-separated hexadecimal bytes b0..b5
// (word 0 = b0 | b1 << 8 | b2 << 16 | b3 << 24, word 1 = b4 | b5 << 8; a
// part that is not hexadecimal counts as 0, of a larger number the low
// byte). False, words untouched, when the text has fewer than six parts.
bool prodMacWords(const QString& text, std::uint32_t* word0, std::uint32_t* word1);

// The MAC's two commands: word index in bits 24 to 31 of argument 1.
QVector<ProdCommandT> prodMacCommands(std::uint32_t word0, std::uint32_t word1);

// A click on the production page (the controller's selProd): only column
// 3 of rows 0 to 4 starts an entry; the format file is read at every such
// click. A missing or short format file, a cancelled keyboard, a text of the
// wrong length or a MAC that is not six parts change nothing and send
// nothing. Accepted: the rows are written, the page's OK/Cancel bar is
// shown and Home and Back are disabled, then the fields are sent; a command
// the server does not take ends the sending with "ST_COMMUNICATION_ERROR"
// and its code (Cancel then reloads the device's values).
void prodEntry(r7zzDirector& director, const QModelIndex& index);

// --- The server (test seam) -------------------------------------------------

// Empty members: the real operation (r7zzServerI_Command, r7zzServerI_StatGet).
struct ProdServerOps {
  std::function<std::uint32_t(std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)> command;
  std::function<std::uint32_t(std::int32_t, std::uint32_t*)> statGet;
};
void prodServerOpsSet(const ProdServerOps& ops);
