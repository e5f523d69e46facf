// OK and Cancel of the parameter menus and pages: the set parameters (store
// 23), the system parameters (store 22), the trial-weight angles, the
// production data; and their Cancel (reload 19).
#include "r7ktparamsave.h"

#include "clickablelabel.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "paramviewer.h"
#include "proglayout.h"
#include "r7ktchoicelists.h"
#include "r7ktdevice.h"
#include "r7ktdirector.h"
#include "r7zzguiutils.h"
#include "r7zzmenuutils.h"

namespace {

constexpr int kAngleNone = -1;
constexpr std::uint32_t kMinusOne = 0xFFFFFFFFu;
// Set direction "as the head": the set has no trial-weight angles of its own.
constexpr std::uint32_t kDirectionOfHead = 4;

bool pairChosen(const int angles[4], int pair) { return angles[pair] != kAngleNone && angles[2 + pair] != kAngleNone; }

// |b - a| of a pair, without wrap-around; -1 for a pair not fully chosen.
long long pairDiff(const int angles[4], int pair) {
  if (!pairChosen(angles, pair)) return -1;
  const long long d = static_cast<long long>(angles[2 + pair]) - angles[pair];
  return d < 0 ? -d : d;
}

// Sends records in order; 0, or the result of the first one not carried out.
std::uint32_t sendRecords(const QVector<r7ktWeightRecord>& records) {
  for (const r7ktWeightRecord& r : records) {
    const std::uint32_t result = r7ktDevice().command(r.code, r.a1, r.a2, r.a3, r.a4);
    if (result != R7ZZSRVI_OK) return result;
  }
  return R7ZZSRVI_OK;
}

// A store or reload the server did not carry out: the user must not believe
// the edit saved (or discarded).
void reportFailure(r7ktDirector& d, std::uint32_t result) {
  showMessageBox(messageError, r7ktDirector::tr("ST_COMMUNICATION_ERROR"), d.currentPage(), static_cast<int>(result));
}

// A set's values that do not pass a check. Home and Back cannot be used
// while the message is up; afterwards the header is as it was, the edit
// stays open and nothing has been sent.
void refuseSet(r7ktDirector& d, const QString& text) {
  guPlainBar* header = menuHeader(d);
  const bool home = header != nullptr && header->homeButton()->isClickEnabled();
  const bool back = header != nullptr && header->backButton()->isClickEnabled();
  if (header != nullptr) {
    header->homeButton()->setClickEnabled(false);
    header->backButton()->setClickEnabled(false);
  }
  showMessageBox(messageError, text, d.currentPage(), -1);
  if (header != nullptr) {
    header->homeButton()->setClickEnabled(home);
    header->backButton()->setClickEnabled(back);
  }
}

// The message of a failed weight-angle check (r != 0).
QString weightAnglesText(int r) {
  if (r < 0) return r7ktDirector::tr("ST_WB_WEIGHT_SEL_ANG_ONE_180");
  return r7ktDirector::tr("ST_WB_WEIGHT_SEL_ANG_MAX_DIFF").arg(r).arg(r7ktWeightPairMaxDiff / 1000);
}

// The end of a set's edit: the menu's bar goes, and with nothing pending
// any more Home and Back lead away again.
void endSetEdit(r7ktDirector& d) {
  if (d.paramMenuPage != nullptr) d.paramMenuPage->progLayout()->okcancSetVisible(false);
  if (guPlainBar* header = menuHeader(d)) {
    header->homeButton()->setClickEnabled(true);
    header->backButton()->setClickEnabled(true);
  }
}

void clearAngles(int angles[4]) {
  for (int i = 0; i < 4; ++i) angles[i] = kAngleNone;
}

}  // namespace

// ---------------------------------------------------------------------------
// Checks and records
// ---------------------------------------------------------------------------

bool r7ktRpmLimitsValid(std::uint32_t defaultSpeed, std::uint32_t minSpeed, std::uint32_t maxSpeed) {
  if (defaultSpeed != r7ktNoValue) return true;
  return static_cast<std::int32_t>(minSpeed) <= static_cast<std::int32_t>(maxSpeed);
}

bool r7ktVibLevelsValid(std::uint32_t l1, std::uint32_t l2, std::uint32_t l3) {
  const auto s1 = static_cast<std::int32_t>(l1), s2 = static_cast<std::int32_t>(l2),
             s3 = static_cast<std::int32_t>(l3);
  return s3 >= s2 && s2 >= s1;
}

int r7ktWeightAnglesCheck(const int angles[4]) {
  if (angles[0] == kAngleNone) return 0;
  int k = -1;
  for (int p = 0; p < 2 && k < 0; ++p)
    if (pairDiff(angles, p) == 180000) k = p;
  if (k < 0) return -1;
  const int j = 1 - k;
  long long e = pairDiff(angles, j);
  // A pair with an angle not chosen cannot be sent (-1 is no angle).
  if (e < 0) return j + 1;
  if (e > 180000) e = 360000 - e;
  return e <= r7ktWeightPairMaxDiff ? 0 : j + 1;
}

QVector<r7ktWeightRecord> r7ktWeightRecords(const int angles[4], int set, std::uint32_t direction) {
  const bool setForm = set >= 0;
  const std::uint32_t setByte = setForm ? static_cast<std::uint32_t>(set) : 0;
  const std::uint32_t setWord = setForm ? static_cast<std::uint32_t>(set + 1) : kMinusOne;
  auto rec = [&](int code, std::uint32_t pair, std::uint32_t value) {
    return r7ktWeightRecord{code, r7ktIndex(0, pair, setByte), value, setWord, 0};
  };
  auto a = [angles](int element) { return static_cast<std::uint32_t>(angles[element]); };
  QVector<r7ktWeightRecord> out;
  out << rec(148, 0, setForm ? direction : 0);
  out << rec(144, 0, a(0)) << rec(145, 0, a(0)) << rec(146, 0, a(2)) << rec(147, 0, a(2));
  out << rec(144, 1, a(1)) << rec(145, 1, a(1)) << rec(146, 1, a(3)) << rec(147, 1, a(3));
  out << rec(149, 1, a(3));
  if (setForm) out << r7ktWeightRecord{11, r7ktIndex(0, 1, setByte), a(3), kMinusOne, 0};
  return out;
}

bool r7ktDirector::checkRpmLimits() {
  const std::uint32_t set = r7ktStat(17);
  const std::uint32_t index = r7ktIndex(0, 0, set);
  return r7ktRpmLimitsValid(r7ktData(68, index), r7ktData(73, index), r7ktData(74, index));
}

bool r7ktDirector::checkVibLevels() {
  const std::uint32_t set = r7ktStat(17);
  const std::uint32_t index = r7ktIndex(0, 0, set);
  return r7ktVibLevelsValid(r7ktData(76, index), r7ktData(77, index), r7ktData(78, index));
}

int r7ktDirector::checkWeightAngles() { return r7ktWeightAnglesCheck(iWeightAng); }

// ---------------------------------------------------------------------------
// A set's parameter menu
// ---------------------------------------------------------------------------

void r7ktDirector::SetParamSave() {
  const std::uint32_t set = r7ktStat(17);
  const std::uint32_t direction = r7ktData(65, r7ktIndex(0, 0, set));
  if (!checkRpmLimits()) {
    refuseSet(*this, tr("ST_RPM_PROG_ERROR"));
    return;
  }
  if (!checkVibLevels()) {
    refuseSet(*this, tr("ST_VIB_PROG_ERROR"));
    return;
  }
  const int r = checkWeightAngles();
  if (r != 0) {
    refuseSet(*this, weightAnglesText(r));
    return;
  }
  if (iWeightAng[0] != kAngleNone) {
    // A set that follows the head's direction has no angles of its own to
    // send: what the fields hold are the head's, read for this edit. Either
    // way they are not kept past the save, so that the next goniometer page
    // asks the device afresh instead of showing them as an edit.
    if (direction != kDirectionOfHead) {
      const std::uint32_t sent = sendRecords(r7ktWeightRecords(iWeightAng, static_cast<int>(set), direction));
      if (sent != R7ZZSRVI_OK) {
        reportFailure(*this, sent);
        return;
      }
    }
    clearAngles(iWeightAng);
  }
  const std::uint32_t stored = r7ktDevice().request(23);
  if (stored != R7ZZSRVI_OK) {
    reportFailure(*this, stored);
    return;
  }
  endSetEdit(*this);
}

void r7ktDirector::SetParamAbort() {
  const std::uint32_t reloaded = r7ktDevice().request(19);
  if (reloaded != R7ZZSRVI_OK) {
    reportFailure(*this, reloaded);
    return;
  }
  endSetEdit(*this);
  clearAngles(iWeightAng);
}

// ---------------------------------------------------------------------------
// System pages
// ---------------------------------------------------------------------------

namespace {

// Request 22 (store) or 19 (reload); then the page shown, when it is the
// current parameter page, leaves its edit.
void endSystemEdit(r7ktDirector& d, int request) {
  QWidget* shown = d.currentPage();
  const std::uint32_t result = r7ktDevice().request(request);
  if (result != R7ZZSRVI_OK) {
    reportFailure(d, result);
    return;
  }
  auto* page = qobject_cast<ParamViewer*>(d.tempParamPage);
  if (page == nullptr || shown != page) return;
  if (page->listLayout != nullptr) page->listLayout->okcancSetVisible(false);
  page->backEnable(true);
  page->homeEnable(true);
  page->setEditableFlag(false);
}

}  // namespace

void r7ktDirector::SysParamSave() { endSystemEdit(*this, 22); }

void r7ktDirector::SysParamAbort() { endSystemEdit(*this, 19); }

void r7ktDirector::UnitsParamSave() { SysParamSave(); }

void r7ktDirector::UnitsParamAbort() {
  SysParamAbort();
  r7ktPageRebuild(tempParamPage);
  // The lists show the page's units again (they are not shown now).
  r7ktChoiceListFill(pUnbalUnitList, r7ktUnbalUnitRows(r7ktPageValue(tempParamPage, "vibUnit")));
  r7ktChoiceListFill(pAeUnitList, r7ktAeUnitRows(r7ktPageValue(tempParamPage, "aeUnit")));
}

void r7ktDirector::HeadParamSave() { SysParamSave(); }

void r7ktDirector::HeadParamAbort() {
  SysParamAbort();
  r7ktPageRebuild(tempParamPage);
}

void r7ktDirector::IOParamSave() { SysParamSave(); }

void r7ktDirector::IOParamAbort() {
  SysParamAbort();
  r7ktPageRebuild(tempParamPage);
}

void r7ktDirector::AlgoParamSave() { SysParamSave(); }

// The algorithm-hardware page has no rebuild of its own.
void r7ktDirector::AlgoParamAbort() { SysParamAbort(); }

void r7ktDirector::SnsHwParamSave() { SysParamSave(); }

void r7ktDirector::SnsHwParamAbort() {
  SysParamAbort();
  r7ktPageRebuild(tempParamPage);
}

void r7ktDirector::GonioParamSave() {
  // Weight-selection angles exist from data version 5.
  if (r7ktStat(94) <= 4) {
    SysParamSave();
    return;
  }
  const int r = checkWeightAngles();
  if (r != 0) {
    showMessageBox(messageError, weightAnglesText(r), currentPage(), -1);
    return;
  }
  if (iWeightAng[0] != kAngleNone) {
    const std::uint32_t sent = sendRecords(r7ktWeightRecords(iWeightAng, -1, 0));
    if (sent != R7ZZSRVI_OK) {
      reportFailure(*this, sent);
      return;
    }
    clearAngles(iWeightAng);
  }
  SysParamSave();
}

void r7ktDirector::GonioParamAbort() {
  clearAngles(iWeightAng);
  SysParamAbort();
  r7ktPageRebuild(tempParamPage);
}

// ---------------------------------------------------------------------------
// Production page
// ---------------------------------------------------------------------------

namespace {

void endProductionEdit(r7ktDirector& d) {
  guModelOptionsListA* page = d.productionPage;
  if (page == nullptr) return;
  page->progLayout()->okcancSetVisible(false);
  emit page->enablingHomeSIGN(true);
  emit page->enablingBackSIGN(true);
}

}  // namespace

void r7ktDirector::SetProdParamsSave() {
  // The production data go out with the device's IP mode 1.
  std::uint32_t result = r7ktDevice().command(130, 0, 1, 0, 0);
  if (result == R7ZZSRVI_OK) result = r7ktDevice().request(22);
  if (result != R7ZZSRVI_OK) {
    reportFailure(*this, result);
    return;
  }
  endProductionEdit(*this);
}

void r7ktDirector::SetProdParamsAbort() {
  const std::uint32_t result = r7ktDevice().request(19);
  if (result != R7ZZSRVI_OK) {
    reportFailure(*this, result);
    return;
  }
  // The latch has put the device's values back into the server's copy; the
  // page shows them, not the entries just dropped.
  productionValuesShow();
  endProductionEdit(*this);
}
