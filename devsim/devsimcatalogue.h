#pragma once
// The device's parameter catalogue: every stored value of the simulated
// device, by name, by the command word that reads it and the one that
// writes it, with the place where the server keeps it in its data image.
//
// Names follow the server's image fields, with indexes in brackets:
// "Tag", "Prod__Code[3]", "BalAlgPar[1][4]", "TFilterUp[3]",
// "Control_X[3][2]" (kind 3, item 2), "24VIO_Log[11]", "PrgSetFlags[2]".
// Fields of a parameter set ("RpmDefault", the per-kind values 0x007p/0x008p
// with p 1..9, "WB2We_Data__Tr[23][c]", "AeGZeroStat") exist once per set;
// the device answers them for its programming set.
//
// Command words: group (bits 20-27) | channel or kind (bits 16-19) |
// parameter (bits 0-15). Reads and writes pair up on the same address:
// 0x001/0x002 system, 0x003/0x004 parameters, 0x007/0x008 per measurement
// kind, 0x00A/0x00B balancing algorithm, 0x00F5/0x00F6 I/O function
// configuration, 0x00F7/0x00F8 pin logic; group 0x009 holds balancing data
// and cycles.
#include <cstdint>
#include <string>
#include <vector>

namespace devsim {

// How a read takes its index from the request value.
enum class RequestIndex {
  None,        // the word alone names the field
  Value,       // value = index (set flags: value = set)
  ValueLess1,  // value = index + 1 (pins: value = pin + 1)
};

// How the answer value is made from the stored value.
enum class AnswerForm {
  Plain,     // the stored value
  PinLog,    // stored function bits | (pin + 1)
  PinState,  // (0x200 when on, else 0x100) | (pin + 1)
};

// How the server keeps the answer in its image.
enum class ImageForm {
  None,      // not kept
  Word,      // 32-bit word
  Half,      // 16-bit (word 90)
  LowByte,   // one byte, the answer's low byte
  Function,  // 32-bit word, answer & 0x00FF0000 (pin logic)
  PinOn,     // one byte, 1 when bits 8-15 of the answer are 2
};

struct Field {
  std::string name;
  bool perSet = false;
  // Read: the word that reads it (and the request value the server sends
  // with it); readIndex tells how a shared word picks this field.
  uint32_t readWord = 0;
  RequestIndex readIndex = RequestIndex::None;
  uint32_t index = 0;  // the field's index behind a shared word (pin, set)
  // Write: 0 when the device takes no write for it, or only through a
  // special word (pins, angles).
  uint32_t writeWord = 0;
  uint32_t storeMask = 0xFFFFFFFFu;  // what the device keeps of a written value
  AnswerForm answer = AnswerForm::Plain;
  uint32_t defaultValue = 0;
  // Place in the server's image: byte offset for set 0 (or the system part)
  // and the distance between two sets' copies; -1 when not kept.
  int imageByte = -1;
  int imageSetStride = 0;
  ImageForm imageForm = ImageForm::None;

  // The value the server sends with readWord (pin + 1, set, set + 1, -1).
  uint32_t requestValue(int set) const;
  int imageOffset(int set) const { return imageByte < 0 ? -1 : imageByte + imageSetStride * (perSet ? set : 0); }
};

// Sizes of the device.
constexpr int kDeviceSets = 8;
constexpr int kDevicePins = 25;
constexpr int kMeasureKinds = 11;

// Bytes of the server's image, and the start of set record s.
constexpr int kImageWords = 857;
constexpr int imageSetWordByte(int setWord) { return 4 * (93 + setWord); }
constexpr int kImageSetStride = 4 * 46;

const std::vector<Field>& catalogue();
// Index into catalogue(); -1 when unknown.
int fieldIndex(const std::string& name);
// The field a read word (with its request value) names; -1 when none.
int fieldForRead(uint32_t word, uint32_t value);
// The field a write word (with its value) names; -1 when none.
int fieldForWrite(uint32_t word, uint32_t value);
// Answer value for stored value `stored` of field f.
uint32_t answerValue(const Field& f, uint32_t stored);
// What the server keeps in its image from answer value `answer`.
uint32_t imageValue(ImageForm form, uint32_t answer);
int imageWidth(ImageForm form);

// Command word helper.
constexpr uint32_t commandWord(uint32_t group, uint32_t channel, uint32_t param) {
  return (group << 20) | (channel << 16) | param;
}
// Error word the device answers for a word it does not know.
uint32_t errorWord(uint32_t cmd);

// Protocol class of a version word ("V1.0".."V1.6" -> 0..6, "V1.7".."V1.9"
// -> 7, any other text -> 10), as the server derives it.
uint32_t protocolClass(uint32_t versionWord0);
// Four characters, the first in the most significant byte.
uint32_t chars4(const char* s);

}  // namespace devsim
