// The rows of the hardware-programming pages, the units page and the
// algorithm pages against the real server and the simulated device, for
// the protocol versions 3, 4, 5 and 7 and the hardware types 1 and 17: which
// rows each page has, what they show and which of them can be used, in
// manual mode and after the device left it. The pages a menu does not offer
// on a hardware type are not built for it (the goniometer pages on type 17).
#include <functional>
#include <memory>

#include "menutest.h"
#include "modeloptions.h"
#include "param_device.h"
#include "r7ktparamalg.h"
#include "r7ktparamalghw.h"
#include "r7ktparamhead.h"
#include "r7ktparamunits.h"
#include "r7zzserveri.h"
#include "r7zzuserlevel.h"

using namespace paramtest;

namespace {


// Every row read-only (the state-12 table outside manual mode).
QStringList readOnly(const QStringList& rows) {
  QStringList out;
  for (QString r : rows) {
    const bool on = r.endsWith(" on");
    if (on) r.chop(3);
    if (!r.endsWith(" ro")) r += " ro";
    out << r + (on ? " on" : "");
  }
  return out;
}

// The device: a connected head of type 0x30 with AE and home and motor
// 0x2000; the hardware direction 2, set 1's direction 1 and algorithm type
// 2; vibration in mm/s, AE in decibel.
const QStringList kDevice = {"--sets", "3", "--field", "RemAct__Hw=0x2531", "--field", "GonWheDir=2",
                             "--field", "AGonWheDir@1=1", "--field", "AutBalIdx@1=2", "--field", "MeasUnit[3]=4",
                             "--field", "MeasUnit[4]=4", "--field", "MeasUnit[9]=9", "--field", "MeasUnit[10]=9"};

const QString kAng = "XT_WB_WEIGHT_SEL_ANG_";

struct Combo {
  const char* version;
  int protocol;
  int hwType;
};

const Combo kCombos[] = {{"V1.3", 3, 1}, {"V1.4", 4, 1}, {"V1.5", 5, 1}, {"V1.7", 7, 1},
                         {"V1.3", 3, 17}, {"V1.4", 4, 17}, {"V1.5", 5, 17}, {"V1.7", 7, 17}};

// ---- the expected rows in manual mode, written from the pages' rules ----------

QStringList unitsRows(int hwType) {
  // The reduced hardware has no AE unit.
  if (hwType == 17) return {"XT_UNBAL=mm/s"};
  return {"XT_UNBAL=mm/s", "XT_AE=XT_DECIBEL"};
}

QStringList headRows(int hwType, bool canEdit) {
  QStringList rows = hwType == 17
                         ? QStringList{"XT_CONNECTED= on", "XT_MOTOR_TYPE=XT_FAUL1016"}
                         : QStringList{"XT_CONNECTED= on", "XT_RXTX_GROUP=XT_MINI_CT_AE", "XT_AE= on", "XT_HOME= on",
                                       "XT_MOTOR_TYPE=XT_FAUL1016"};
  return canEdit ? rows : readOnly(rows);
}

// Set 1's goniometer page: the direction row editable (set pages have no
// gate) unless the set takes the hardware direction; the angles from
// protocol 5; the hardware-direction row from protocol 4. Below protocol 4
// the device has no set direction: the server keeps its default 4, and the
// page shows the hardware direction (2), read-only, with the row checked.
QStringList setGonioRows(int protocol) {
  const QString angle = protocol > 4 ? "" : " ro";
  if (protocol < 4)
    return {"XT_WEIGHTS_WHEEL_GONIOMETER=XT_RPM_CW_GONIO_CCW ro", kAng + "1_1=10.0 ro", kAng + "1_2=190.0 ro",
            kAng + "2_1=10.0 ro", kAng + "2_2=190.0 ro", "XT_HWPROG= ro on"};
  return {"XT_WEIGHTS_WHEEL_GONIOMETER=XT_RPM_CCW_GONIO_CW", kAng + "1_1=10.0" + angle, kAng + "1_2=190.0" + angle,
          kAng + "2_1=10.0" + angle, kAng + "2_2=190.0" + angle, "XT_HWPROG="};
}

QStringList systemGonioRows(int protocol) {
  const QString angle = protocol > 4 ? "" : " ro";
  return {"XT_WEIGHTS_WHEEL_GONIOMETER=XT_RPM_CW_GONIO_CCW", kAng + "1_1=10.0" + angle,
          kAng + "1_2=190.0" + angle, kAng + "2_1=10.0" + angle, kAng + "2_2=190.0" + angle,
          "XT_SET_DEFAULT=" + angle};
}

// The algorithm parameters of set 0 (the device's defaults) by user level.
QStringList algParamRows(int level) {
  const QString d = "XT_ALGO_D=0.150", lf = "XT_ALGO_LF=1.000";
  switch (level) {
    case 1: return {d + " ro", lf + " ro"};
    case 2: return {d, lf, "A=1", "K1=1.200", "K2=1.200"};
    case 3: return {d};  // PROD USER: D alone, editable
    default: return {d + " ro"};
  }
}

class HwProgRules : public ParamFixture {
 protected:
  void TearDown() override {
    userLevelReset();
    ParamFixture::TearDown();
  }
  bool waitItem(int id, std::uint32_t word0, std::uint32_t value) {
    return waitUntil([&] {
      std::uint32_t v = 0;
      r7zzServerI_Request(19);
      r7zzServerI_DataGet(id, word0, 0, 0, 0, &v);
      return v == value;
    });
  }
  bool waitDeviceState(std::uint32_t state) {
    return waitUntil([state] { return r7zzServerI_DevStateGet(0) == state; });
  }
};

TEST_F(HwProgRules, RowsByProtocolVersionHardwareTypeUserAndDeviceState) {
  for (const Combo& c : kCombos) {
    SCOPED_TRACE(::testing::Message() << c.version << " hardware type " << c.hwType);
    connectDevice(QStringList{"--version", c.version, "--hwtype", QString::number(c.hwType)} + kDevice, 1);
    ASSERT_EQ(r7zzServerI_DevStateGet(0), 12u);
    std::uint32_t v = 0;
    ASSERT_EQ(r7zzServerI_StatGet(94, &v), 0u);
    ASSERT_EQ(static_cast<int>(v), c.protocol);
    // The device's sets may come in after the link reports operative (the
    // server reads them last on the reduced hardware): wait until set 1's
    // algorithm type is there.
    ASSERT_TRUE(waitItem(66, 1u << 16, 2));

    int angles[4] = {10000, 190000, 10000, 190000};
    struct Built {
      const char* name;
      std::unique_ptr<DeviceParamPage> page;
      QStringList manual;
      bool gated;
    };
    // Building and reading the pages takes seconds in a slowed build, with
    // nothing posted meanwhile: the server, which ends when its client is
    // silent for its watchdog's time, is told at each step that its client
    // lives, as the tool's own timers tell it.
    std::vector<Built> pages;
    pages.push_back({"units", std::make_unique<r7ktParamUnits>(false), unitsRows(c.hwType), true});
    r7zzServerI_KeepAlive();
    pages.push_back({"head", std::make_unique<r7ktParamHead>(true, false), headRows(c.hwType, true), true});
    r7zzServerI_KeepAlive();
    pages.push_back({"head, END USER", std::make_unique<r7ktParamHead>(false, false), headRows(c.hwType, false), true});
    r7zzServerI_KeepAlive();
    pages.push_back({"algorithm type, set 1",
                     std::make_unique<r7ktParamAlg>(true, false, 1, false, true, nullptr, nullptr, nullptr, nullptr),
                     {"XT_ALG_TYPE=XT_FAST"}, false});
    r7zzServerI_KeepAlive();
    if (c.hwType != 17) {
      pages.push_back({"goniometer, set 1",
                       std::make_unique<r7ktParamAlg>(true, false, 1, true, true, &angles[0], &angles[1], &angles[2],
                                                      &angles[3]),
                       setGonioRows(c.protocol), false});
      r7zzServerI_KeepAlive();
      pages.push_back({"goniometer, hardware",
                       std::make_unique<r7ktParamAlg>(true, false, -1, true, true, &angles[0], &angles[1],
                                                      &angles[2], &angles[3]),
                       systemGonioRows(c.protocol), true});
    }
    for (const Built& b : pages) {
      r7zzServerI_KeepAlive();
      EXPECT_EQ(paramRowsOf(*b.page), b.manual) << b.name;
    }

    auto* algParam = new r7ktParamAlgParam(false);
    std::unique_ptr<r7ktParamAlgParam> owner(algParam);
    for (int level = 0; level <= 3; ++level) {
      r7zzServerI_KeepAlive();
      menutest::loginLevel(level);
      algParam->r7ktParamSetPage(level > 1, 0);
      EXPECT_EQ(paramRowsOf(*algParam), algParamRows(level)) << "level " << level;
    }

    // The device leaves manual mode: the pages that edit only in manual
    // mode are read-only at their next build; the set pages stay as they are.
    ASSERT_TRUE(dev->control("device-state 10"));
    ASSERT_TRUE(waitDeviceState(10)) << "device state " << r7zzServerI_DevStateGet(0) << ", server lost "
                                     << r7zzServerI_IsServerLost();
    for (const Built& b : pages) {
      r7zzServerI_KeepAlive();
      b.page->r7ktParamSetPage();
      EXPECT_EQ(paramRowsOf(*b.page), b.gated ? readOnly(b.manual) : b.manual) << b.name << " outside manual mode";
    }
    for (int level = 0; level <= 3; ++level) {
      r7zzServerI_KeepAlive();
      menutest::loginLevel(level);
      algParam->r7ktParamSetPage(level > 1, 0);
      EXPECT_EQ(paramRowsOf(*algParam), readOnly(algParamRows(level))) << "level " << level << " outside manual mode";
    }
    pages.clear();
    owner.reset();
    disconnectDevice();
  }
}

}  // namespace
