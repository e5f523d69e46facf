#pragma once
// Support of the parameter page tests without a server: a small stand-in
// for the server's data image that the pages read and write through the
// access layer's value source. It keeps a device copy and a client copy:
// the exchange codes the pages use change the client copy, request 19
// copies the device copy over it, request 22 the client copy into the
// device copy; codes 99 and 101 (ask the device for a reference angle)
// leave that angle at -1 until the test answers it. Every access is recorded; commands and requests can be made
// to fail; the pages' clock is a test clock (sleeps advance it at once).
#include <gtest/gtest.h>

#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "r7ktparamaccess.h"

namespace paramtest {

class FakeImage {
 public:
  FakeImage();   // installs itself as the value source, observer and clock
  ~FakeImage();  // removes them

  // A value in both copies. Only the address bytes the item uses count:
  // 61 and 64 none; 62, 65, 66 the set; 63 the sub-index; 67 index and
  // sub-index; 99 and 101 the sub-index; 100 and 102 the sub-index and
  // word 2 (negative: the same as 99 and 101); any other id the whole
  // first word.
  void put(int id, const ParamAccessRec& rec, std::int32_t value);
  void put(int id, std::int32_t value) { put(id, ParamAccessRec(), value); }
  std::int32_t client(int id, const ParamAccessRec& rec = ParamAccessRec()) const;
  std::int32_t device(int id, const ParamAccessRec& rec = ParamAccessRec()) const;

  // Status values (item 60 hardware type, 94 protocol version, ...).
  QMap<int, std::int32_t> status;
  std::uint32_t state = 12;

  // Answers other than 0 for a command or request code (kept until changed).
  QMap<int, std::uint32_t> commandResult;
  QMap<int, std::uint32_t> requestResult;
  // Called for every request 21 (the reference angles copied).
  std::function<void()> onRequest21;

  // Test clock: milliseconds; a sleep advances it.
  std::uint32_t now = 0;

  QList<ParamAccessCall> calls;
  QList<ParamAccessCall> of(ParamAccessCall::KindE kind) const;
  QList<ParamAccessCall> commands() const { return of(ParamAccessCall::Command); }
  QList<int> requestCodes() const;
  void clear() { calls.clear(); }

  static std::uint64_t key(int id, const ParamAccessRec& rec);

 private:
  std::uint32_t command(int code, const ParamAccessRec& rec);
  std::uint32_t request(int code);

  QMap<std::uint64_t, std::int32_t> client_;
  QMap<std::uint64_t, std::int32_t> device_;
};

// A test on the stand-in image: message boxes answered (and recorded), the
// keyboard answered as the test says.
class FakeFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The keyboard answers every entry with text, confirmed.
  void keyboardAnswers(const QString& text);
  // The codes of the commands recorded.
  QList<int> commandCodes() const;
  std::unique_ptr<FakeImage> img;
};

// A record with the given address bytes.
ParamAccessRec paramRec(int index, int subIndex = 0, int set = 0, std::int32_t extra2 = 0);

}  // namespace paramtest
