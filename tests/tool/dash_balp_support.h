#pragma once
// Support of the trial-weight page tests: the dashboard test device with
// the trial items of the procedure (items 96 to 104 per trial, all "not
// done" at first), trial results that arrive only after a time on the
// device's clock, and the page with its form entered.
#include <QMap>
#include <QPair>
#include <cstdint>
#include <memory>

#include "dash_support.h"
#include "mwbalweightproc.h"
#include "mwqvxbutton.h"
#include "r7ktdashbalp.h"

namespace balptest {

constexpr std::uint32_t kNone = 0x80000000u;
constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;

// Index word of a trial item (sub-index = trial).
inline std::uint32_t trialIndex(int trial) { return static_cast<std::uint32_t>(trial) << 8; }

class TrialDevice : public dashtest::FakeDashDevice {
 public:
  TrialDevice() {
    stat[94] = 6;
    setData(68, 0, kNone);  // set 0 without a default speed
    for (int t = 0; t < 6; ++t)
      for (int item : {96, 97, 98, 99, 101, 103, 104}) setData(item, trialIndex(t), kNone);
    setData(116, 0, 0);
  }
  // Trial t done with these values (speed, unbalance, phase, reference and
  // output angles).
  void trialDone(int t, std::int32_t speed, std::int32_t unbalance, std::int32_t phase, std::int32_t ref1,
                 std::int32_t ref2, std::int32_t out1, std::int32_t out2) {
    const std::int32_t v[] = {speed, unbalance, phase, ref1, ref2, out1, out2};
    int i = 0;
    for (int item : {96, 97, 98, 99, 101, 103, 104}) setData(item, trialIndex(t), static_cast<std::uint32_t>(v[i++]));
  }
  // Trial t done with output angles out1, out2 (thousandths of a degree).
  void trialDone(int t, std::int32_t out1 = 90000, std::int32_t out2 = 210000) {
    trialDone(t, 1500000, 3456, 123400, 60000, 300000, out1, out2);
  }
  // Every trial item reads "not delivered" until the clock has reached the
  // given time; 0: delivered at once.
  void deliverAt(std::uint32_t when) { deliveredAt = when; }
  // One item reads "not delivered" until the clock has reached the time.
  void deliverItemAt(int item, std::uint32_t index, std::uint32_t when) { itemAt[{item, index}] = when; }

  std::uint32_t dataGet(std::int32_t item, std::uint32_t index, std::uint32_t a2, std::int32_t a3, std::uint32_t a4,
                        std::uint32_t* value) override {
    if ((item >= 96 && item <= 104 && now < deliveredAt) || now < itemAt.value({item, index}, 0)) {
      *value = kUnknown;
      return 0;
    }
    return FakeDashDevice::dataGet(item, index, a2, a3, a4, value);
  }

  std::uint32_t deliveredAt = 0;
  QMap<QPair<int, std::uint32_t>, std::uint32_t> itemAt;
};

// The page with its form, entered (or not) as the test asks.
inline std::unique_ptr<r7ktDashBalp> balpPage(bool showPhase = true) {
  auto page = std::make_unique<r7ktDashBalp>(showPhase, 0, nullptr);
  EXPECT_TRUE(page->pageViewer()->loadPage(dashtest::formPath("wb_balp.ui")));
  return page;
}

inline mwBalWeightProc* proc(r7ktDashBalp& page) {
  return qobject_cast<mwBalWeightProc*>(page.pageWidget(QStringLiteral("BalWeightProc")));
}
inline QvxButton* rebalSave(r7ktDashBalp& page) {
  return qobject_cast<mwQvxButton*>(page.pageWidget(QStringLiteral("RebalSave")))->button();
}

}  // namespace balptest
