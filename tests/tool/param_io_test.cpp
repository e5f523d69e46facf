// The PLC I/O page on a table device: what each row shows and writes, that
// every flow-control write changes only its own bits, what a change to
// enhanced flow control writes beside the word, the PLC time's limits, the
// manual-mode gate, writes the server does not take, and that the page's
// texts and the controller's list marks tell the same.
#include "iopage_support.h"
#include "modeloptions.h"
#include "proglayout.h"
#include "r7ktchoicelists.h"
#include "r7ktparamio.h"

using namespace iotest;

namespace {

class IoPage : public TableDevice {
 protected:
  void SetUp() override {
    TableDevice::SetUp();
    status = {{60, 1}, {71, 250}, {72, 0x01}, {94, 7}};
    put(85, 0x990000, 11);
    put(61, 0x1021, 0);
    // The device takes every write: the next reads show it.
    onCommand = [this](int code, const ParamAccessRec& rec) {
      if (code == 40) status[72] = rec.value;
      if (code == 39) status[71] = rec.value;
      if (code == 53) put(85, rec.value, rec.index);
      if (code == 29) put(61, rec.value, rec.index);
    };
  }
  static ModelOptions* model(r7ktParamIO& p) { return p.optionsModel(); }
  static void touch(r7ktParamIO& p, int row) { p.layout()->clickCell(row, ModelOptions::ColAction); }
};

TEST_F(IoPage, RowsShowTheWordsOfTheDevice) {
  status[72] = 0x69;  // enhanced, WC cycle, manual start, output manual
  r7ktParamIO p(true, false);
  ModelOptions* m = model(p);
  ASSERT_EQ(p.rowCount(), 6);
  const char* labels[] = {"XT_PLC_MIN", "XT_FC_TYPE", "XT_FC_BOOT", "XT_WC_CYC", "XT_FC_OUT_MAN", "XT_CONFIG_BIT"};
  const char* values[] = {"0.250", "XT_ENHANCED", "XT_MANUAL", "XT_IGNORE_IN_MAN", "XT_ENABLED", "XT_ACC_CNT"};
  const int types[] = {0, 1, 1, 2, 2, 1};
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(m->label(r), labels[r]) << r;
    EXPECT_EQ(m->value(r), values[r]) << r;
    EXPECT_EQ(m->type(r), types[r]) << r;
    EXPECT_TRUE(m->isEditEnabled(r)) << r;
  }
  EXPECT_TRUE(m->isChecked(3));
  EXPECT_TRUE(m->isChecked(4));

  // Legacy flow control: no output configuration row, the bits off.
  status[72] = 0x00;
  p.r7ktParamSetPage();
  ASSERT_EQ(p.rowCount(), 5);
  EXPECT_EQ(m->value(1), "XT_LEGACY");
  EXPECT_EQ(m->value(2), "XT_AUTO");
  EXPECT_FALSE(m->isChecked(3));
  EXPECT_FALSE(m->isChecked(4));
}

// Flow-control word before, the list row picked, protocol version and
// hardware type: the word written, and what is written beside it.
struct FcCase {
  std::int32_t word;
  int row;  // 0 legacy, 1 enhanced
  std::int32_t protocol;
  std::int32_t hwType;
  std::int32_t headWord;
  QStringList written;
};

TEST_F(IoPage, FlowControlTypeChangesOnlyItsBitsAndEnhancedSetsTheOutputsAndHead) {
  const FcCase cases[] = {
      // Legacy with protocol 4 or less also clears the WC cycle bit.
      {0x69, 0, 4, 1, 0x1021, {"40:0=0x60"}},
      {0x69, 0, 5, 1, 0x1021, {"40:0=0x68"}},
      // The reduced hardware keeps its WC cycle bit under legacy control.
      {0x61, 0, 7, 17, 0x1021, {"40:0=0x68"}},
      {0x61, 0, 3, 17, 0x1021, {"40:0=0x68"}},
      // Legacy is a type of 0: an enhanced type 2 goes as well.
      {0x62, 0, 5, 1, 0x1021, {"40:0=0x60"}},
      // Enhanced: the outputs count accelerations, a band head becomes 0x20.
      {0x60, 1, 5, 1, 0x3011, {"40:0=0x61", "53:11=0x990000", "29:0=0x3021"}},
      {0x48, 1, 4, 17, 0xC311, {"40:0=0x49", "53:11=0x990000", "29:0=0xc321"}},
      {0x00, 1, 7, 1, 0x1021, {"40:0=0x1", "53:11=0x990000"}},
      // An enhanced type the device has stays; picking it again still writes.
      {0x62, 1, 7, 1, 0x1041, {"40:0=0x62", "53:11=0x990000"}},
      {0x01, 1, 7, 1, 0x1021, {"40:0=0x1", "53:11=0x990000"}},
  };
  for (const FcCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "word 0x" << c.word << " row " << c.row << std::dec << " protocol "
                                    << c.protocol << " hw " << c.hwType);
    status[72] = c.word;
    status[94] = c.protocol;
    status[60] = c.hwType;
    put(85, 0x900000, 11);
    put(61, c.headWord, 0);
    r7ktParamIO p(true, false);
    Signals sig(&p);
    clearRecords();
    p.IOFcListMenuChange(listRow(c.row));
    EXPECT_EQ(commandTexts(), c.written);
    EXPECT_EQ(of(ParamAccessCall::Request).size(), 1);
    EXPECT_EQ(of(ParamAccessCall::Request)[0].code, 20);
    EXPECT_TRUE(p.isEditable());
    // A list choice locks Home only: Back and the bar are the controller's
    // when the list is left.
    EXPECT_EQ(sig.home, QList<bool>{false});
    EXPECT_TRUE(sig.back.isEmpty());
    EXPECT_FALSE(p.layout()->okcancIsVisible());
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(p.rowValue(r7ktParamIO::RowFcType), c.row == 0 ? "XT_LEGACY" : "XT_ENHANCED");
  }
}

TEST_F(IoPage, StartModeAndOnOffRowsChangeOnlyTheirBit) {
  struct Case {
    std::int32_t word;
    int row;      // page row touched, or 10 + list row of the start mode
    std::int32_t written;
  } cases[] = {
      {0x4B, 11, 0x6B}, {0x6B, 10, 0x4B}, {0x6B, 11, 0x6B},           // start mode: bit 5
      {0x25, r7ktParamIO::RowWcCycle, 0x2D}, {0x7D, r7ktParamIO::RowWcCycle, 0x75},   // bit 3
      {0x25, r7ktParamIO::RowFcOutMan, 0x65}, {0x7D, r7ktParamIO::RowFcOutMan, 0x3D},  // bit 6
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "word 0x" << c.word << " row " << std::dec << c.row);
    status[72] = c.word;
    r7ktParamIO p(true, false);
    Signals sig(&p);
    clearRecords();
    if (c.row >= 10)
      p.BootFcListMenuChange(listRow(c.row - 10));
    else
      touch(p, c.row);
    ASSERT_EQ(commands().size(), 1);
    EXPECT_EQ(commands()[0].code, 40);
    EXPECT_EQ(commands()[0].rec.value, c.written);
    EXPECT_TRUE(p.isEditable());
    EXPECT_EQ(sig.home, QList<bool>{false});
    if (c.row >= 10) {
      EXPECT_TRUE(sig.back.isEmpty());
      EXPECT_FALSE(p.layout()->okcancIsVisible());
    } else {
      // An on/off row is an edit of the page itself: Back locked, the bar shown at once.
      EXPECT_EQ(sig.back, QList<bool>{false});
      EXPECT_TRUE(p.layout()->okcancIsVisible());
      EXPECT_EQ(model(p)->isChecked(c.row), (c.written & (c.row == 3 ? 0x08 : 0x40)) != 0);
    }
  }
}

TEST_F(IoPage, OutputConfigurationChoiceWritesPointElevenAndTheListShowsTheSame) {
  status[72] = 0x01;
  put(85, 0x990000, 11);
  r7ktParamIO p(true, false);
  ASSERT_EQ(p.rowCount(), 6);
  for (int row : {0, 1, 0}) {
    clearRecords();
    p.IOBitListMenuChange(listRow(row));
    const std::int32_t want = row == 0 ? 0x900000 : 0x990000;
    EXPECT_EQ(commandTexts(), QStringList{QStringLiteral("53:11=0x%1").arg(want, 0, 16)});
    EXPECT_EQ(p.configBit(), want);
    EXPECT_EQ(p.rowValue(r7ktParamIO::RowConfigBit), row == 0 ? "XT_LOW_COMM" : "XT_ACC_CNT");
    EXPECT_EQ(p.accessRec().index, 0) << "reads after the write use index 0 again";
  }
}

TEST_F(IoPage, PageTextsAndListMarksTellTheSame) {
  // Stored flow-control words and output configurations, also ones the page
  // never writes itself.
  for (std::int32_t word : {0x00, 0x01, 0x02, 0x07, 0x20, 0x27, 0x78}) {
    for (std::int32_t config : {0x900000, 0x990000, 0x950000, 0}) {
      SCOPED_TRACE(testing::Message() << std::hex << "word 0x" << word << " config 0x" << config);
      status[72] = word;
      put(85, config, 11);
      r7ktParamIO p(true, false);
      auto marked = [](const r7ktChoiceRows& rows) {
        QStringList m;
        for (const r7ktChoiceRow& r : rows)
          if (r.marked) m << r.text;
        return m;
      };
      EXPECT_EQ(marked(r7ktFcTypeRows(r7ktPageValue(&p, "fcType"))), QStringList{p.rowValue(r7ktParamIO::RowFcType)});
      EXPECT_EQ(marked(r7ktFcBootRows(r7ktPageValue(&p, "fcBoot"))), QStringList{p.rowValue(r7ktParamIO::RowFcBoot)});
      const QStringList configMark = marked(r7ktConfigBitRows(r7ktPageValue(&p, "configBit")));
      if ((word & 7) == 0) {
        // Legacy control does not use the output configuration: low communication.
        EXPECT_EQ(p.rowCount(), 5);
        EXPECT_EQ(configMark, QStringList{"XT_LOW_COMM"});
      } else {
        EXPECT_EQ(configMark, QStringList{p.rowValue(r7ktParamIO::RowConfigBit)});
      }
    }
  }
}

TEST_F(IoPage, PlcTimeEntries) {
  struct Case {
    const char* input;
    int written;  // -1: nothing
    bool box;
  } cases[] = {
      {"0.001", 1, false}, {"0.999", 999, false}, {"0.5", 500, false}, {"0.25", -1, false},
      {"0", -1, true},     {"1", -1, true},       {"-0.1", -1, true},  {"ms", -1, true},
      {"0,5", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    status[71] = 250;
    r7ktParamIO p(true, false);
    Signals sig(&p);
    clearRecords();
    keyboardAnswers(c.input);
    touch(p, r7ktParamIO::RowPlcMin);
    ASSERT_EQ(QvxKeyboard::requests().size(), 1);
    EXPECT_EQ(QvxKeyboard::requests()[0].title, "ST_PLC_MIN");
    EXPECT_EQ(QvxKeyboard::requests()[0].initialText, "0.250");
    if (c.written >= 0) {
      ASSERT_EQ(commands().size(), 1);
      EXPECT_EQ(commands()[0].code, 39);
      EXPECT_EQ(commands()[0].rec.value, c.written);
      EXPECT_TRUE(p.isEditable());
      EXPECT_EQ(sig.home, QList<bool>{false});
      EXPECT_EQ(sig.back, QList<bool>{false});
      EXPECT_TRUE(p.layout()->okcancIsVisible());
    } else {
      EXPECT_TRUE(commands().isEmpty());
      EXPECT_FALSE(p.isEditable());
      EXPECT_TRUE(sig.home.isEmpty());
    }
    if (c.box) {
      ASSERT_EQ(boxes().size(), 1);
      EXPECT_EQ(boxes()[0].text, QString::fromUtf8("ST_OUT_OF_RANGE\n(0.001 \u00F7 0.999)"));
    } else {
      EXPECT_TRUE(boxes().isEmpty());
    }
  }
}

TEST_F(IoPage, OutsideManualModeTheDeviceValuesAreShownAndNothingIsWritten) {
  status[72] = 0x41;
  state = 10;
  r7ktParamIO p(true, true);
  Signals sig(&p);
  clearRecords();
  p.enterParam();
  // The gate: reloaded from the device, nothing pending, Home and Back free.
  EXPECT_EQ(of(ParamAccessCall::Request, 19).size(), 1);
  EXPECT_FALSE(p.isEditable());
  EXPECT_EQ(sig.home, QList<bool>{true});
  EXPECT_FALSE(sig.back.isEmpty());
  EXPECT_FALSE(sig.back.contains(false));
  EXPECT_FALSE(p.layout()->okcancIsVisible());
  for (int r = 0; r < p.rowCount(); ++r) EXPECT_FALSE(model(p)->isEditEnabled(r)) << r;
  for (int r = 0; r < p.rowCount(); ++r) forceEdit(p, r);
  EXPECT_TRUE(commands().isEmpty());
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty());

  // Built in manual mode, touched after the device left it: nothing either.
  state = 12;
  r7ktParamIO q(true, false);
  state = 11;
  clearRecords();
  keyboardAnswers("0.5");
  for (int r = 0; r < q.rowCount(); ++r) forceEdit(q, r);
  EXPECT_TRUE(commands().isEmpty());
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
}

TEST_F(IoPage, WithoutEditRightsNoTouchReachesThePage) {
  r7ktParamIO p(false, false);
  for (int r = 0; r < p.rowCount(); ++r) EXPECT_FALSE(model(p)->isEditEnabled(r)) << r;
  clearRecords();
  for (int r = 0; r < p.rowCount(); ++r) forceEdit(p, r);
  EXPECT_TRUE(commands().isEmpty());
}

TEST_F(IoPage, EnteringAndLeaving) {
  r7ktParamIO idle(true, false);
  Signals a(&idle);
  idle.enterParam();
  EXPECT_EQ(a.back, QList<bool>{true});
  idle.leaveParam();
  EXPECT_EQ(a.back, QList<bool>{true});

  // Changes pending elsewhere: Back stays locked on entering, and leaving locks it.
  r7ktParamIO pending(true, true);
  Signals b(&pending);
  clearRecords();
  pending.enterParam();
  EXPECT_TRUE(b.back.isEmpty());
  EXPECT_FALSE(of(ParamAccessCall::StatGet, 72).isEmpty()) << "entering rebuilds";
  pending.leaveParam();
  EXPECT_EQ(b.back, QList<bool>{false});
}

TEST_F(IoPage, AWriteTheServerDidNotTakeIsShownAndNothingIsPending) {
  results[40] = 20;
  status[72] = 0x01;
  r7ktParamIO p(true, false);
  Signals sig(&p);
  clearRecords();
  touch(p, r7ktParamIO::RowWcCycle);
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_EQ(boxes()[0].text, "ST_COMMUNICATION_ERROR");
  EXPECT_EQ(boxes()[0].code, "20");
  EXPECT_FALSE(p.isEditable());
  EXPECT_TRUE(sig.home.isEmpty());
  EXPECT_FALSE(p.layout()->okcancIsVisible());
  EXPECT_FALSE(model(p)->isChecked(r7ktParamIO::RowWcCycle));

  clearRecords();
  p.IOFcListMenuChange(listRow(0));
  EXPECT_EQ(commands().size(), 1) << "nothing more after the word was refused";
  EXPECT_EQ(boxes().size(), 1);
  EXPECT_FALSE(p.isEditable());
}

TEST_F(IoPage, AnEnhancedChangeWrittenOnlyInPartIsShownAndStaysPending) {
  results[53] = 20;
  status[72] = 0x00;
  put(85, 0x900000, 11);
  put(61, 0x1011, 0);
  r7ktParamIO p(true, false);
  Signals sig(&p);
  clearRecords();
  p.IOFcListMenuChange(listRow(1));
  EXPECT_EQ(commandTexts(), (QStringList{"40:0=0x1", "53:11=0x990000"}));
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_EQ(boxes()[0].text, "ST_COMMUNICATION_ERROR");
  // The flow-control word is in the client copy: it is OK's or Cancel's.
  EXPECT_TRUE(p.isEditable());
  EXPECT_EQ(sig.home, QList<bool>{false});
  EXPECT_EQ(p.rowValue(r7ktParamIO::RowFcType), "XT_ENHANCED");
  EXPECT_EQ(p.rowValue(r7ktParamIO::RowConfigBit), "XT_LOW_COMM");
}

}  // namespace
