/*
 * Stands in for the server's data image without a server. FakeImage installs lambdas as the access
 * layer's value source, access observer and clock, so page reads come from client_, commands and
 * requests change client_ and device_, and time advances only through sleeps. Both copies are maps
 * keyed by key(), which drops the address bytes an item does not use. The hooks capture this, so
 * only one FakeImage should exist at a time: destroying any instance installs empty hooks.
 * FakeFixture creates the image after it resets the message box and keyboard records.
 */
#include "param_fake.h"

#include "qvxkeyboard.h"
#include "qvxmessagebox.h"
#include "r7ktparamclock.h"

namespace paramtest {

// Each address field is narrowed to 8 bits, so index 300 is stored as 44.
ParamAccessRec paramRec(int index, int subIndex, int set, std::int32_t extra2) {
  ParamAccessRec r;
  r.index = static_cast<std::uint8_t>(index);
  r.subIndex = static_cast<std::uint8_t>(subIndex);
  r.set = static_cast<std::uint8_t>(set);
  r.extra2 = extra2;
  return r;
}

// The id goes in bits 48 and up, the low 16 bits of extra in bits 32–47, and the kept word0 bits
// in bits 0–31. For item 100 with extra2 = 3, extra is 4, giving (100<<48)|(4<<32)|(word0&0xFF00).
// With extra2 = -1 the id becomes 99 and extra stays 0, so the key equals item 99's key for the
// same sub-index byte.
std::uint64_t FakeImage::key(int id, const ParamAccessRec& rec) {
  std::uint32_t word0 = 0;
  std::int64_t extra = 0;
  switch (id) {
    case 61:
    case 64: break;
    case 62:
    case 65:
    case 66: word0 = rec.word0() & 0x00FF0000u; break;
    case 63: word0 = rec.word0() & 0x0000FF00u; break;
    case 67: word0 = rec.word0() & 0x0000FFFFu; break;
    case 99:
    case 101: word0 = rec.word0() & 0x0000FF00u; break;
    case 100:
    case 102:
      word0 = rec.word0() & 0x0000FF00u;
      if (rec.extra2 < 0) {
        id = id - 1;  // the reference angle
      } else {
        extra = rec.extra2 + 1;
      }
      break;
    default: word0 = rec.word0(); break;
  }
  return (static_cast<std::uint64_t>(id) << 48) | (static_cast<std::uint64_t>(extra & 0xFFFF) << 32) | word0;
}

FakeImage::FakeImage() {
  ParamValueSource s;
  // Values never stored read 0, and the same holds for status items.
  s.value = [this](int id, const ParamAccessRec& rec) { return client_.value(key(id, rec), 0); };
  s.state = [this] { return state; };
  s.status = [this](int item) { return status.value(item, 0); };
  s.command = [this](int code, const ParamAccessRec& rec) { return command(code, rec); };
  s.request = [this](int code) { return request(code); };
  paramValueSourceSet(s);
  paramAccessObserverSet([this](const ParamAccessCall& c) { calls << c; });
  ParamClock clock;
  clock.tick = [this] { return now; };
  // Sleeps return at once, so the pages' waits take no real time.
  clock.sleep = [this](std::uint32_t ms) { now += ms; };
  paramClockSet(clock);
}

FakeImage::~FakeImage() {
  // Empty hooks keep the access layer from calling into a destroyed image.
  paramValueSourceSet(ParamValueSource());
  paramAccessObserverSet({});
  paramClockSet(ParamClock());
}

void FakeImage::put(int id, const ParamAccessRec& rec, std::int32_t value) {
  // Writing both copies keeps the value in place across requests 19 and 22.
  client_[key(id, rec)] = value;
  device_[key(id, rec)] = value;
}

std::int32_t FakeImage::client(int id, const ParamAccessRec& rec) const { return client_.value(key(id, rec), 0); }

std::int32_t FakeImage::device(int id, const ParamAccessRec& rec) const { return device_.value(key(id, rec), 0); }

std::uint32_t FakeImage::command(int code, const ParamAccessRec& rec) {
  // A nonzero result for the code returns before anything else, so a failing command changes
  // neither copy; a stored 0 counts as unset.
  if (commandResult.contains(code) && commandResult.value(code) != 0) return commandResult.value(code);
  // The exchange codes of the pages: the value into the client copy.
  static const QMap<int, int> writes{{29, 61}, {31, 63}, {32, 64}, {33, 65}, {34, 66}, {35, 67}};
  // rec.value goes under the target item's key; for example, code 31 stores it as item 63, keyed
  // by the sub-index byte only.
  if (writes.contains(code)) client_[key(writes.value(code), rec)] = rec.value;
  // Asking the device for a reference angle: it is not there until answered.
  if (code == 99 || code == 101) client_[key(code, rec)] = -1;
  return 0;
}

std::uint32_t FakeImage::request(int code) {
  // Failure works as in command. Request 19 replaces the whole client map, so values staged but
  // not yet copied to the device are lost. onRequest21 runs only when it is set and the request
  // did not fail.
  if (requestResult.contains(code) && requestResult.value(code) != 0) return requestResult.value(code);
  if (code == 19) client_ = device_;
  if (code == 22) device_ = client_;
  if (code == 21 && onRequest21) onRequest21();
  return 0;
}

QList<ParamAccessCall> FakeImage::of(ParamAccessCall::KindE kind) const {
  QList<ParamAccessCall> out;
  for (const ParamAccessCall& c : calls)
    if (c.kind == kind) out << c;
  return out;
}

QList<int> FakeImage::requestCodes() const {
  QList<int> out;
  // The codes come in the order the requests were recorded.
  for (const ParamAccessCall& c : of(ParamAccessCall::Request)) out << c.code;
  return out;
}

void FakeFixture::SetUp() {
  QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
  QvxMessageBox::clearRequests();
  QvxKeyboard::clearRequests();
  // The image is created last; its constructor installs the observer and the test clock.
  img = std::make_unique<FakeImage>();
}

void FakeFixture::TearDown() {
  // Resetting the image first removes its hooks before the responders are cleared.
  img.reset();
  QvxMessageBox::setResponder({});
  QvxKeyboard::setResponder({});
}

void FakeFixture::keyboardAnswers(const QString& text) {
  QvxKeyboard::setResponder([text](const QvxKeyboardRequest&) { return QvxKeyboardAnswer{text, true}; });
}

QList<int> FakeFixture::commandCodes() const {
  QList<int> out;
  for (const ParamAccessCall& c : img->commands()) out << c.code;
  return out;
}

}  // namespace paramtest
