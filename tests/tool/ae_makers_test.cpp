// The product makes the AE pages by class name with the values its
// factories hand over, and the pages offer the signals and slots the
// controller connects by name.
#include <gtest/gtest.h>

#include <memory>

#include "ae_support.h"
#include "r7ktdashgrap.h"
#include "r7ktdashzero.h"
#include "r7ktpagemakers.h"
#include "r7ktparamaccess.h"
#include "r7ktparamcra.h"
#include "r7ktparamgap.h"

namespace {

// Normalizes the signature first so that spacing and const-reference variants match the form the
// meta-object stores; a result of -1 means the signal is not declared on the class or any of its
// bases.
bool hasSignal(const QObject& o, const char* signature) {
  return o.metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signature)) >= 0;
}
// Works the same way as hasSignal but looks the signature up among slots, so a signal of that name
// does not count.
bool hasSlot(const QObject& o, const char* signature) {
  return o.metaObject()->indexOfSlot(QMetaObject::normalizedSignature(signature)) >= 0;
}

// The factory's result is only known as a DashboardViewer, so qobject_cast checks that the class
// name picked the right type. ASSERT_NE stops the test before the null pointer is used.
TEST(AeMakers, DashboardsByClassName) {
  aetest::AeFakeDevice dev;
  r7ktDashArgs args;
  args.zeroValue = 25000;
  std::unique_ptr<DashboardViewer> zero(r7ktDashboardMake(QStringLiteral("r7ktDashZero"), args));
  auto* z = qobject_cast<r7ktDashZero*>(zero.get());
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->zeroStatus(), 25000u);
  // Printing the signature on failure shows which of the slots the controller connects by name is
  // missing.
  for (const char* s : {"onTimerZero()", "zeroingPhy()", "unzeroingPhy()", "zeroingTimePhy()"})
    EXPECT_TRUE(hasSlot(*z, s)) << s;

  // The same args are reused; the graph dashboard is checked only for its signal and slot names,
  // not for zeroValue.
  std::unique_ptr<DashboardViewer> grap(r7ktDashboardMake(QStringLiteral("r7ktDashGrap"), args));
  auto* g = qobject_cast<r7ktDashGrap*>(grap.get());
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(hasSignal(*g, "TBaseLabelClickedSIGN()"));
  for (const char* s : {"onTimerGrap()", "TBaseListMenuChange(QModelIndex)", "TBaseLabelClicked()", "gapThrChanged()",
                        "crashThrChanged()", "resetMax()"})
    EXPECT_TRUE(hasSlot(*g, s)) << s;
}

// The stub source answers 0 for every value, state 12, and 1 only for status item 72, which is
// enough for both pages to be built.
TEST(AeMakers, DetectionPagesByClassName) {
  ParamValueSource source;
  source.value = [](int, const ParamAccessRec&) { return 0; };
  source.state = [] { return 12u; };
  source.status = [](int item) { return item == 72 ? 1 : 0; };
  // The source is global, so the test clears it at the end to keep it from reaching later tests.
  paramValueSourceSet(source);
  // Both values of flag are tried, to show that it reaches notEndUser() unchanged.
  for (bool notEndUser : {false, true}) {
    r7ktParamArgs a;
    a.clickable = true;
    a.flag = notEndUser;
    a.editing = true;
    a.set = 4;
    std::unique_ptr<ParamViewer> gap(r7ktParamPageMake(QStringLiteral("r7ktParamGap"), a));
    std::unique_ptr<ParamViewer> crash(r7ktParamPageMake(QStringLiteral("r7ktParamCra"), a));
    auto* gp = qobject_cast<r7ktParamGap*>(gap.get());
    auto* cp = qobject_cast<r7ktParamCra*>(crash.get());
    ASSERT_NE(gp, nullptr);
    ASSERT_NE(cp, nullptr);
    // The checks go through the shared base pointer, so both page types have to report the args
    // the same way.
    for (r7ktParamAeMon* p : {static_cast<r7ktParamAeMon*>(gp), static_cast<r7ktParamAeMon*>(cp)}) {
      EXPECT_EQ(p->notEndUser(), notEndUser);
      EXPECT_TRUE(p->canEdit());
      // With editing set in the args, the page starts out with changes pending.
      EXPECT_TRUE(p->isEditable()) << "started with changes pending";
      EXPECT_EQ(p->setNumber(), 4);
      EXPECT_EQ(p->accessRec().set, 4);
    }
  }
  paramValueSourceSet({});
}

}  // namespace
