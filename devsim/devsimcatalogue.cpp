/*
 * Builds one table of every stored value of the simulated device and answers lookups into it: by
 * name, by the command word (and request value) that reads it, and by the word that writes it. The
 * Catalogue constructor appends fields in a fixed order through add and addIndexed, which also
 * record each field's position in the name, read and write maps. cat() keeps the single instance
 * as a function-local static, so it is built on the first call and shared afterwards. The free
 * functions then turn a field's stored value into the answer the device sends and into what the
 * server keeps in its image.
 */
#include "devsimcatalogue.h"

#include <map>
#include <unordered_map>

namespace devsim {

namespace {

// Bracketed names for the catalogue; the two-index form nests the one-index form, so
// idx("Control_X", 3, 2) gives "Control_X[3][2]".
std::string idx(const std::string& base, int i) { return base + "[" + std::to_string(i) + "]"; }
std::string idx(const std::string& base, int i, int j) { return idx(idx(base, i), j); }

// Where each field of a set record sits (set word) per measurement kind and
// parameter 1..9 of the 0x007/0x008 words; -1 when the server keeps none.
int kindSetWord(int k, int p) {
  // Parameters 1 and 2 exist for every kind and take two set words per kind: kind 3 gives
  // TFilterUp at 24 + 6 = 30 and TFilterDw at 31. Kind 10's TFilterDw lands on 45, the last of the
  // 46 words a set record spans under kImageSetStride. Parameters 3..9 exist only for the kinds
  // listed, on words 2..21.
  switch (p) {
    case 1:
      return 24 + 2 * k;  // TFilterUp
    case 2:
      return 25 + 2 * k;  // TFilterDw
    case 3:
      switch (k) {
        case 0: return 2;
        case 1: return 4;
        case 3: return 5;
        case 9: return 8;
        case 10: return 9;
        default: return -1;
      }
    case 4:
      return k == 0 ? 3 : k == 3 ? 6 : -1;
    case 5:
      return k == 3 ? 7 : -1;
    case 6:
      return k == 1 ? 10 : k == 9 ? 11 : k == 10 ? 12 : -1;
    case 7:
      return k == 1 ? 13 : k == 9 ? 14 : k == 10 ? 15 : -1;
    case 8:
      return k == 9 ? 19 : -1;
    case 9:
      return k == 9 ? 20 : k == 10 ? 21 : -1;
    default:
      return -1;
  }
}

// Factory values of the per-kind set fields (the same numbers the server
// resets its image to, so that a fresh device and a fresh image agree).
uint32_t kindDefault(int k, int p) {
  // Chooses the value by set word, so each listed word has exactly one default whichever kind owns
  // it (k 9, p 3 maps to word 8 and gives 20000). The TFilter words 24..45 and fields with no set
  // word fall through to the checks below, which give non-zero filter defaults only to kinds 3 and
  // 4.
  switch (kindSetWord(k, p)) {
    case 2: return 60000;
    case 3: return 20000000;
    case 4: return 3500;
    case 5: return 1000;
    case 6: return 2000;
    case 7: return 3000;
    case 8: return 20000;
    case 9: return 50000;
    case 10: return 1;
    case 11: return 1;
    case 12: return 2;
    case 13: return 10;
    case 14: return 2;
    case 15: return 2;
    default: break;
  }
  if (p == 1 && (k == 3 || k == 4)) return 9990000;
  if (p == 2 && (k == 3 || k == 4)) return 10000;
  return 0;
}

// Parameters 3..5 share one base name; the constructor tells them apart with a second index p - 3.
const char* kindParamName(int p) {
  switch (p) {
    case 1: return "TFilterUp";
    case 2: return "TFilterDw";
    case 6: return "LogOType";
    case 7: return "LogOTTrg";
    case 8: return "Ae_ZeroTime";
    case 9: return "Ae_MeasGain";
    default: return "Control_X";  // p 3..5: items 0..2
  }
}

// Read-map entry: the first field behind a read word, how many consecutive fields follow it, and
// how the request value picks one of them.
struct Lookup {
  int first = -1;
  int count = 0;
  RequestIndex by = RequestIndex::None;
};

// The maps hold indexes into fields, so fields may only be appended; a second registration of the
// same name or word replaces the earlier map entry.
struct Catalogue {
  std::vector<Field> fields;
  std::unordered_map<std::string, int> byName;
  std::unordered_map<uint32_t, Lookup> reads;
  std::unordered_map<uint32_t, int> writes;

  // i is the size before push_back, which is the index the field gets. Fields read through a
  // shared index word are left out of reads here, because addIndexed registers the whole run once
  // it is complete. A write word of 0 means no write, so it is never mapped.
  int add(Field f) {
    int i = static_cast<int>(fields.size());
    byName[f.name] = i;
    if (f.readWord != 0 && f.readIndex == RequestIndex::None) reads[f.readWord] = {i, 1, RequestIndex::None};
    if (f.writeWord != 0) writes[f.writeWord] = i;
    fields.push_back(std::move(f));
    return i;
  }
  // A run of `n` fields read through one word whose request value names the index.
  void addIndexed(const std::string& base, int n, uint32_t readWord, RequestIndex by, Field proto,
                  int imageByte, int imageStep) {
    // first is taken before the loop, and add only appends, so the run occupies first..first+n-1
    // as the Lookup records. A negative imageByte keeps every field of the run out of the image;
    // otherwise each index steps on by imageStep bytes.
    int first = static_cast<int>(fields.size());
    for (int i = 0; i < n; ++i) {
      Field f = proto;
      f.name = idx(base, i);
      f.readWord = readWord;
      f.readIndex = by;
      f.index = static_cast<uint32_t>(i);
      f.imageByte = imageByte < 0 ? -1 : imageByte + imageStep * i;
      add(f);
    }
    reads[readWord] = {first, n, by};
  }
  // An alias: another read word for an existing field.
  void alias(uint32_t readWord, const std::string& name) { reads[readWord] = {byName.at(name), 1, RequestIndex::None}; }

  Catalogue();
};

// Builds a field that is not per set. A negative imageByte forces ImageForm::None whatever form is
// given. The store mask narrows to the form's width, so a device keeps of a write only what the
// image can hold.
Field sys(const std::string& name, uint32_t read, uint32_t write, uint32_t def, int imageByte, ImageForm form) {
  Field f;
  f.name = name;
  f.readWord = read;
  f.writeWord = write;
  f.defaultValue = def;
  f.imageByte = imageByte;
  f.imageForm = imageByte < 0 ? ImageForm::None : form;
  if (form == ImageForm::LowByte) f.storeMask = 0xFFu;
  if (form == ImageForm::Half) f.storeMask = 0xFFFFu;
  return f;
}

// Builds a per-set field. A set word of -1 leaves it out of the image. Otherwise set word w sits
// at byte 4 * (93 + w), and each later set's copy is kImageSetStride bytes further on. For
// example, RpmDefault (word 1) is at 376 for set 0 and at 560 for set 1.
Field setField(const std::string& name, uint32_t read, uint32_t write, uint32_t def, int setWord) {
  Field f;
  f.name = name;
  f.perSet = true;
  f.readWord = read;
  f.writeWord = write;
  f.defaultValue = def;
  if (setWord >= 0) {
    f.imageByte = imageSetWordByte(setWord);
    f.imageSetStride = kImageSetStride;
    f.imageForm = ImageForm::Word;
  }
  return f;
}

// Order matters only where a later step looks a field up by name (defaults and aliases), which
// needs that field added first.
Catalogue::Catalogue() {
  using RI = RequestIndex;
  // --- System (groups 0x001 / 0x002) ---
  add(sys("Sw____Vers[0]", 0x00100001, 0, chars4("V1.5"), 0, ImageForm::Word));
  add(sys("Sw____Vers[1]", 0x00100002, 0, 0, 4, ImageForm::Word));
  add(sys("HwTypePort", 0x00100000, 0, 1, 360, ImageForm::Half));
  add(sys("SetMaxN", 0x00100003, 0, 8, 16, ImageForm::LowByte));
  {
    // sys with imageByte -1 turns the form to None, so the form is set back to LowByte; addIndexed
    // then gives each flag byte 65 + set.
    Field proto = sys("", 0, 0, 0, -1, ImageForm::LowByte);
    proto.imageForm = ImageForm::LowByte;
    proto.defaultValue = 0;
    addIndexed("PrgSetFlags", kDeviceSets, 0x00100004, RI::Value, proto, 65, 1);
    // Only set 0 is marked programmed on a fresh device.
    fields[static_cast<std::size_t>(byName.at("PrgSetFlags[0]"))].defaultValue = 1;
  }
  // Neither index has an image place, so the server keeps no copy of them.
  add(sys("CurSetIndex", 0x00100005, 0x00200005, 0, -1, ImageForm::None));
  add(sys("PrgSetIndex", 0x00100006, 0x00200006, 0, -1, ImageForm::None));
  add(sys("BOutTAct", 0x00100007, 0x00200007, 1, 4 * 88, ImageForm::Word));
  add(sys("Tag", 0x00100008, 0x00200008, 0, 17, ImageForm::LowByte));
  const char code[] = "DEVSIM00001";
  // Eleven characters plus a terminating 0 make 12 fields on image bytes 18..29; the character's
  // index travels in the channel bits, so character 3 is read with 0x0013000A.
  for (int i = 0; i < 12; ++i) {
    uint32_t c = i < 11 ? static_cast<unsigned char>(code[i]) : 0;
    add(sys(idx("Prod__Code", i), commandWord(0x001, i, 0x000A), commandWord(0x002, i, 0x000A), c, 18 + i,
            ImageForm::LowByte));
  }
  const char serial[] = "0000000001";
  // Ten digits plus a terminating 0 give 11 fields on image bytes 30..40, read with parameter
  // 0x000B and the digit's index as channel.
  for (int i = 0; i < 11; ++i) {
    uint32_t c = i < 10 ? static_cast<unsigned char>(serial[i]) : 0;
    add(sys(idx("ProdSerial", i), commandWord(0x001, i, 0x000B), commandWord(0x002, i, 0x000B), c, 30 + i,
            ImageForm::LowByte));
  }
  // The address fields share parameter 0x000C and are told apart by the channel bits 0..5.
  add(sys("Mac___Addr[0]", 0x0010000C, 0x0020000C, 0x00000A0Bu, 44, ImageForm::Word));
  add(sys("Mac___Addr[1]", 0x0011000C, 0x0021000C, 0x0C0D0E0Fu, 48, ImageForm::Word));
  add(sys("Ip____Addr", 0x0012000C, 0x0022000C, 0xC0A80064u, 52, ImageForm::Word));
  add(sys("SubNetAddr", 0x0013000C, 0x0023000C, 0xFFFFFF00u, 56, ImageForm::Word));
  add(sys("GatewayAddr", 0x0014000C, 0x0024000C, 0xC0A80001u, 60, ImageForm::Word));
  add(sys("Ip____Mode", 0x0015000C, 0x0025000C, 0, 64, ImageForm::LowByte));

  // --- Parameters (groups 0x003 / 0x004) ---
  add(sys("RemActVers", 0x0030000B, 0, 0x00030102u, 12, ImageForm::Word));  // "V1.2.3"
  add(sys("RemAct__Hw", 0x00300004, 0x00400004, 0, 4 * 30, ImageForm::Word));
  add(sys("GonWheDir", 0x00300006, 0x00400006, 0, 4 * 31, ImageForm::Word));
  add(sys("AccAlarm", 0x0030000D, 0x0040000D, 0, 4 * 32, ImageForm::Word));
  add(sys("RpmAlarm", 0x0030000E, 0x0040000E, 0, 4 * 33, ImageForm::Word));
  add(sys("Alarms", 0x00300008, 0, 0, 4 * 91, ImageForm::Word));
  add(sys("Warnings", 0x00300009, 0, 0, 4 * 92, ImageForm::Word));
  // Set fields take their image place from the set word given last, here word 0 of each set
  // record.
  add(setField("Set_Header", 0x00300000, 0, 0, 0));
  add(setField("RpmDefault", 0x00300001, 0x00400001, 0x80000000u, 1));
  add(setField("RemActAe", 0x00300005, 0x00400005, 0, 16));
  add(setField("AutBalIdx", 0x00300007, 0x00400007, 0, 17));
  add(setField("UnbalMode", 0x0030000A, 0x0040000A, 0, 18));
  add(setField("AGonWheDir", 0x0030000C, 0x0040000C, 4, 23));

  // --- Per measurement kind (groups 0x007 / 0x008) ---
  static const uint32_t kUnits[kMeasureKinds] = {1, 3, 4, 5, 5, 2, 6, 7, 8, 9, 9};
  // One unit per measurement kind, on image words 19..29, channel = kind, parameter 0.
  for (int k = 0; k < kMeasureKinds; ++k)
    add(sys(idx("MeasUnit", k), commandWord(0x007, k, 0), commandWord(0x008, k, 0), kUnits[k], 4 * (19 + k),
            ImageForm::Word));
  // Adds 99 fields, kind by kind. For example, k 1 and p 6 make "LogOType[1]", read with
  // 0x00710006, written with 0x00810006, on set word 10, with default 1. Parameters whose
  // kindSetWord is -1 are still read and written but are not kept in the image.
  for (int k = 0; k < kMeasureKinds; ++k) {
    for (int p = 1; p <= 9; ++p) {
      // Parameters 3..5 get the second index p - 3; the others get the kind alone.
      std::string name = p >= 3 && p <= 5 ? idx(kindParamName(p), k, p - 3) : idx(kindParamName(p), k);
      add(setField(name, commandWord(0x007, k, p), commandWord(0x008, k, p), kindDefault(k, p), kindSetWord(k, p)));
    }
  }

  // --- Balancing algorithm (groups 0x00A / 0x00B) ---
  static const uint32_t kAlg[3][5] = {{1000, 150, 1, 1200, 1200}, {3000, 400, 1, 1200, 1200}, {100, 200, 1, 1200, 1200}};
  // Row r, item i sits on image word 34 + 5r + i, so the three rows fill words 34..48; row and
  // item travel as channel and parameter.
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 5; ++i)
      add(sys(idx("BalAlgPar", r, i), commandWord(0x00A, r, i), commandWord(0x00B, r, i), kAlg[r][i],
              4 * (34 + 5 * r + i), ImageForm::Word));

  // --- 24 V I/O (group 0x00F) ---
  add(sys("24VIO_Num", 0x00F00000, 0, kDevicePins, 196, ImageForm::LowByte));
  // Image word 89 holds the I/O function configuration, read with 0x00F5 and written with 0x00F6.
  add(sys("BIOFcCfg", 0x00F50000, 0x00F60000, 0, 4 * 89, ImageForm::Word));
  {
    // Pins 0..15 are inputs (type 1), 16..24 outputs (type 2, read with 0x00F4).
    Field proto;
    // Read with the pin + 1 as request value (ValueLess1); pin p's type is image byte 197 + p.
    proto.imageForm = ImageForm::LowByte;
    proto.storeMask = 0xFFu;
    addIndexed("24VIO_Type", kDevicePins, 0x00F10000, RI::ValueLess1, proto, 197, 1);
    for (int p = 16; p < kDevicePins; ++p) fields[static_cast<std::size_t>(byName.at(idx("24VIO_Type", p)))].defaultValue = 2;
    for (int p = 0; p < 16; ++p) fields[static_cast<std::size_t>(byName.at(idx("24VIO_Type", p)))].defaultValue = 1;
    // A pin-logic write brings the pin number in its low byte, which the mask drops. The answer
    // puts pin + 1 back there, and the image keeps only bits 16..23 (ImageForm::Function) on word
    // 56 + pin.
    Field log;
    log.answer = AnswerForm::PinLog;
    log.storeMask = 0xFFFFFF00u;
    log.imageForm = ImageForm::Function;
    addIndexed("24VIO_Log", kDevicePins, 0x00F70000, RI::ValueLess1, log, 4 * 56, 4);
    // Only bit 0 is kept. The answer turns it into 0x200 or 0x100 with pin + 1, and the image
    // stores 1 or 0 on byte 324 + pin.
    Field state;
    state.answer = AnswerForm::PinState;
    state.storeMask = 1;
    state.imageForm = ImageForm::PinOn;
    addIndexed("Pin24VIn", kDevicePins, 0x00F20000, RI::ValueLess1, state, 324, 1);
    // The copy takes the complete run registered just above, so 0x00F40000 names the same 25
    // fields as 0x00F20000 and must stay after that addIndexed.
    reads[0x00F40000] = reads[0x00F20000];
  }

  // --- Balancing data (group 0x009) ---
  // Trial results of trial step c: 0x0090000B..0x00900011 + (c << 16).
  const char* trial[] = {"WB2WeRefRPM_Tr", "WB2WeRefBalMTr", "WB2WeRefBalPTr"};
  // Trial t of step c sits on image word 461 + 6t + c; these fields have no write word.
  for (int t = 0; t < 3; ++t)
    for (int c = 0; c < 6; ++c)
      add(sys(idx(trial[t], c), commandWord(0x009, c, 0x0B + t), 0, 0x80000000u, 4 * (461 + 6 * t + c),
              ImageForm::Word));
  // Reference angles: the device's current (hardware) table. Angles 0 and 1 of
  // both planes are the weight-selection angles the upload reads with
  // 0x0090001C / 0x0090001D (value -1) and the download writes with
  // 0x0090001F / 0x00900020.
  for (int plane = 0; plane < 2; ++plane) {
    // For c 0 and 1 the field is read with 0x1C/0x1D and written with 0x1F/0x20, and the trial
    // word becomes an alias. alias looks the name up with at(), so it must follow add. The other
    // angles are read-only through the trial word and start at 0x80000000.
    for (int c = 0; c < 6; ++c) {
      uint32_t trialWord = commandWord(0x009, c, 0x0E + plane);
      uint32_t read = c < 2 ? commandWord(0x009, c, 0x1C + plane) : trialWord;
      Field f = sys(idx("WB2WeRefAnglTr", plane, c), read, c < 2 ? commandWord(0x009, c, 0x1F + plane) : 0,
                    c < 2 ? 0 : 0x80000000u, 4 * (479 + 6 * plane + c), ImageForm::Word);
      add(f);
      if (c < 2) alias(trialWord, f.name);
    }
  }
  // Output angles of plane 0/1 are read with parameter 0x10/0x11 and kept on image words 491..502.
  for (int plane = 0; plane < 2; ++plane)
    for (int c = 0; c < 6; ++c)
      add(sys(idx("WB2WeOutAnglTr", plane, c), commandWord(0x009, c, 0x10 + plane), 0, 0x80000000u,
              4 * (491 + 6 * plane + c), ImageForm::Word));
  add(sys("WB2WeRefGoniom", 0x00900013, 0, 0, 4 * 503, ImageForm::Word));
  add(sys("WB2WeRefBalM", 0x00900014, 0, 0, 4 * 504, ImageForm::Word));
  // Weight-selection angles stored with a set: first angle (kind 23) and
  // second angle (kind 24) of pair c; read with value set + 1.
  for (int kind = 23; kind <= 24; ++kind) {
    // setField gets -1 so that the image place, a stride of 44 words instead of kImageSetStride,
    // and the form can be set here by hand; without the explicit form the field would stay out of
    // the image.
    for (int c = 0; c < 2; ++c) {
      Field f = setField(idx("WB2We_Data__Tr", kind, c), commandWord(0x009, c, kind == 23 ? 0x1A : 0x1B), 0, 0, -1);
      f.imageByte = 4 * ((kind == 23 ? 523 : 529) + c);
      f.imageSetStride = 4 * 44;
      f.imageForm = ImageForm::Word;
      add(f);
    }
  }
  // Acoustic-emission gap zeroing status of a set: 0x80000000 = not zeroed.
  add(setField("AeGZeroStat", 0x00920012, 0, 0x80000000u, 22));
}

// Built on the first call; the language runs a function-local static's initialisation once, even
// when threads call this together.
const Catalogue& cat() {
  static const Catalogue c;
  return c;
}

}  // namespace

// Indexed fields answer from their index alone. Other fields recover the group and parameter from
// readWord: for example WB2We_Data__Tr read with 0x0091001A in set 2 gives 3, and the 0x1C/0x1D
// angle reads give 0xFFFFFFFF. All remaining words send 0.
uint32_t Field::requestValue(int set) const {
  switch (readIndex) {
    case RequestIndex::Value:
      return index;
    case RequestIndex::ValueLess1:
      return index + 1;
    case RequestIndex::None:
      break;
  }
  // Group is bits 20..27 and parameter bits 0..15; the channel bits in between are ignored, so
  // every step c matches.
  const uint32_t group = (readWord >> 20) & 0xFFu, p = readWord & 0xFFFFu;
  if (group == 0x009 && (p == 0x1A || p == 0x1B)) return static_cast<uint32_t>(set + 1);
  if (group == 0x009 && (p == 0x1C || p == 0x1D)) return 0xFFFFFFFFu;
  return 0;
}

const std::vector<Field>& catalogue() { return cat().fields; }

// Unknown names give -1 instead of throwing.
int fieldIndex(const std::string& name) {
  auto it = cat().byName.find(name);
  return it == cat().byName.end() ? -1 : it->second;
}

// A word with RequestIndex::None ignores the value. With Value the whole value is the index, so
// value 8 for the set flags gives -1 (count 8). With ValueLess1 only the low byte counts: value 5
// on 0x00F20000 gives Pin24VIn[4]. Value 0 wraps to 0xFFFFFFFF, which fails the bound.
int fieldForRead(uint32_t word, uint32_t value) {
  auto it = cat().reads.find(word);
  if (it == cat().reads.end()) return -1;
  const Lookup& l = it->second;
  uint32_t i = 0;
  switch (l.by) {
    case RequestIndex::None:
      return l.first;
    case RequestIndex::Value:
      i = value;
      break;
    case RequestIndex::ValueLess1:
      i = (value & 0xFFu) - 1u;  // pin + 1 in the low byte
      break;
  }
  return i < static_cast<uint32_t>(l.count) ? l.first + static_cast<int>(i) : -1;
}

// Pin-logic fields carry no write word, so 0x00F80000 is matched here. Value 0x00030007 names pin
// 6, giving 24VIO_Log[6]; a low byte of 0 or above 25 gives -1.
int fieldForWrite(uint32_t word, uint32_t value) {
  if (word == 0x00F80000u) {  // pin logic: value = function | pin number (1-based)
    int pin = static_cast<int>(value & 0xFFu) - 1;
    return pin >= 0 && pin < kDevicePins ? fieldIndex(idx("24VIO_Log", pin)) : -1;
  }
  auto it = cat().writes.find(word);
  return it == cat().writes.end() ? -1 : it->second;
}

// For example, PinLog with stored 0x00030000 at index 6 answers 0x00030007, and PinState with
// stored 1 at index 4 answers 0x205.
uint32_t answerValue(const Field& f, uint32_t stored) {
  switch (f.answer) {
    case AnswerForm::Plain:
      return stored;
    case AnswerForm::PinLog:
      return (stored & 0xFFFFFF00u) | (f.index + 1);
    case AnswerForm::PinState:
      return (stored != 0 ? 0x200u : 0x100u) | (f.index + 1);
  }
  return stored;
}

// PinOn gives 1 exactly for a PinState answer that reports on (0x2xx), and 0 for 0x1xx.
uint32_t imageValue(ImageForm form, uint32_t answer) {
  switch (form) {
    case ImageForm::None:
    case ImageForm::Word:
      return answer;
    case ImageForm::Half:
      return answer & 0xFFFFu;
    case ImageForm::LowByte:
      return answer & 0xFFu;
    case ImageForm::Function:
      return answer & 0x00FF0000u;
    case ImageForm::PinOn:
      return ((answer >> 8) & 0xFFu) == 2 ? 1u : 0u;
  }
  return answer;
}

// Bytes the form takes in the image; Word and Function take 4, None 0.
int imageWidth(ImageForm form) {
  switch (form) {
    case ImageForm::None:
      return 0;
    case ImageForm::Half:
      return 2;
    case ImageForm::LowByte:
    case ImageForm::PinOn:
      return 1;
    default:
      return 4;
  }
}

// The word is read as chars4 packs it, first character in the top byte. For example, "V1.5" gives
// 5, "V1.8" gives 7, and "V2.0" gives 10.
uint32_t protocolClass(uint32_t w) {
  const uint32_t c0 = w >> 24, c1 = (w >> 16) & 0xFF, c2 = (w >> 8) & 0xFF, c3 = w & 0xFF;
  if (c0 != 'V' || c1 != '1' || c2 != '.' || c3 < '0' || c3 > '9') return 10;
  return c3 <= '6' ? c3 - '0' : 7;
}

// Reads at most four bytes and stops after the first NUL, so a shorter string leaves the low bytes
// 0; "V1.5" becomes 'V' << 24 | '1' << 16 | '.' << 8 | '5'.
uint32_t chars4(const char* s) {
  uint32_t w = 0;
  for (int i = 0; i < 4; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    w |= static_cast<uint32_t>(c) << (24 - 8 * i);
    if (c == 0) break;
  }
  return w;
}

}  // namespace devsim
