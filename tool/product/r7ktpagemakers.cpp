// The dashboards and parameter pages of the product, by class name, each
// with the constructor call that makes it from the factory's values.
#include "r7ktpagemakers.h"

#include "dashbviewer.h"
#include "paramviewer.h"
#include "r7ktparamclient.h"
#include "r7ktparamdash.h"
#include "r7ktparamdashbalp.h"
#include "r7ktparamlogbal.h"
#include "r7ktparamcra.h"
#include "r7ktparamgap.h"
#include "r7ktparam_hw.h"
#include "r7ktparamacc.h"
#include "r7ktparamalg.h"
#include "r7ktparamalghw.h"
#include "r7ktparamhead.h"
#include "r7ktparamunits.h"
#include "r7ktparamrpm.h"
#include "r7ktparamvib.h"
#include "r7ktparamio.h"
#include "r7ktparamsnshw.h"
#include "r7kttestbitin.h"
#include "r7kttestbitout.h"
#include "r7ktdashae.h"
#include "r7ktdashbala.h"
#include "r7ktdashbalm.h"
#include "r7ktdashbalp.h"
#include "r7ktdashcurr.h"
#include "r7ktdashgrap.h"
#include "r7ktdashhome.h"
#include "r7ktdashspec.h"
#include "r7ktdashsurv.h"
#include "r7ktdashtemp.h"
#include "r7ktdashvolt.h"
#include "r7ktdashzero.h"

namespace {

// Each entry builds one dashboard. Only r7ktDashBalp (showPhase) and r7ktDashZero (zeroValue) read
// the arguments; the others ignore them. Names must match the class names the dashboard menu hands
// over.
QHash<QString, r7ktDashMaker> dashTable() {
  return {
      {QStringLiteral("r7ktDashBalm"), [](const r7ktDashArgs&) { return new r7ktDashBalm(0, nullptr); }},
      {QStringLiteral("r7ktDashBalp"), [](const r7ktDashArgs& a) { return new r7ktDashBalp(a.showPhase, 0, nullptr); }},
      {QStringLiteral("r7ktDashBala"), [](const r7ktDashArgs&) { return new r7ktDashBala(0, nullptr); }},
      {QStringLiteral("r7ktDashSurv"), [](const r7ktDashArgs&) { return new r7ktDashSurv(0, nullptr); }},
      {QStringLiteral("r7ktDashAe"), [](const r7ktDashArgs&) { return new r7ktDashAe(0, nullptr); }},
      {QStringLiteral("r7ktDashZero"),
       [](const r7ktDashArgs& a) { return new r7ktDashZero(0, a.zeroValue, nullptr); }},
      {QStringLiteral("r7ktDashGrap"), [](const r7ktDashArgs&) { return new r7ktDashGrap(0, nullptr); }},
      {QStringLiteral("r7ktDashSpec"), [](const r7ktDashArgs&) { return new r7ktDashSpec(0, nullptr); }},
      {QStringLiteral("r7ktDashHome"), [](const r7ktDashArgs&) { return new r7ktDashHome(0, nullptr); }},
      {QStringLiteral("r7ktDashCurr"), [](const r7ktDashArgs&) { return new r7ktDashCurr(0, nullptr); }},
      {QStringLiteral("r7ktDashVolt"), [](const r7ktDashArgs&) { return new r7ktDashVolt(0, nullptr); }},
      {QStringLiteral("r7ktDashTemp"), [](const r7ktDashArgs&) { return new r7ktDashTemp(0, nullptr); }},
  };
}

// Each entry picks from r7ktParamArgs the fields its constructor takes. r7ktParamClient and
// r7ktParamLogBal are the only ones handed args.parent. r7ktParamSnsHw gets the flag as 1 or 0.
QHash<QString, r7ktParamMaker> paramTable() {
  return {
      {QStringLiteral("r7ktParamRpm"),
       [](const r7ktParamArgs& a) { return new r7ktParamRpm(a.clickable, a.editing, a.set); }},
      {QStringLiteral("r7ktParamAcc"),
       [](const r7ktParamArgs& a) { return new r7ktParamAcc(a.clickable, a.editing, a.set); }},
      {QStringLiteral("r7ktParamVib"),
       [](const r7ktParamArgs& a) { return new r7ktParamVib(a.clickable, a.editing, a.set); }},
      {QStringLiteral("r7ktParamGap"),
       [](const r7ktParamArgs& a) { return new r7ktParamGap(a.clickable, a.flag, a.editing, a.set); }},
      {QStringLiteral("r7ktParamCra"),
       [](const r7ktParamArgs& a) { return new r7ktParamCra(a.clickable, a.flag, a.editing, a.set); }},
      {QStringLiteral("r7ktParam_Hw"),
       [](const r7ktParamArgs& a) { return new r7ktParam_Hw(a.clickable, a.editing, a.set); }},
      {QStringLiteral("r7ktParamUnits"), [](const r7ktParamArgs& a) { return new r7ktParamUnits(a.editing); }},
      {QStringLiteral("r7ktParamHead"),
       [](const r7ktParamArgs& a) { return new r7ktParamHead(a.clickable, a.editing); }},
      {QStringLiteral("r7ktParamSnsHw"),
       [](const r7ktParamArgs& a) { return new r7ktParamSnsHw(a.flag ? 1 : 0, a.clickable, a.editing); }},
      {QStringLiteral("r7ktParamAlgHw"), [](const r7ktParamArgs& a) { return new r7ktParamAlgHw(a.editing); }},
      {QStringLiteral("r7ktParamAlg"),
       [](const r7ktParamArgs& a) {
         // Only kind 1 counts as trial-weight balancing; any other kind gives false. The four
         // angle pointers are passed as they are, null unless the factory set them.
         return new r7ktParamAlg(a.clickable, a.editing, a.set, a.kind == 1, a.connected, a.angles[0], a.angles[1],
                                 a.angles[2], a.angles[3]);
       }},
      {QStringLiteral("r7ktParamAlgParam"),
       [](const r7ktParamArgs& a) { return new r7ktParamAlgParam(a.editing); }},
      {QStringLiteral("r7ktParamDashBalp"),
       [](const r7ktParamArgs& a) { return new r7ktParamDashBalp(a.clickable, a.editing, 0, nullptr); }},
      {QStringLiteral("r7ktParamIO"), [](const r7ktParamArgs& a) { return new r7ktParamIO(a.clickable, a.editing); }},
      {QStringLiteral("r7ktParamDash"),
       [](const r7ktParamArgs& a) { return new r7ktParamDash(a.clickable, a.editing, 0, nullptr); }},
      {QStringLiteral("r7ktTestBitIn"), [](const r7ktParamArgs&) { return new r7ktTestBitIn(0, nullptr); }},
      {QStringLiteral("r7ktTestBitOut"),
       [](const r7ktParamArgs& a) { return new r7ktTestBitOut(a.flag, 0, nullptr); }},
      {QStringLiteral("r7ktParamClient"),
       [](const r7ktParamArgs& a) { return new r7ktParamClient(a.clickable, a.editing, 0, a.parent); }},
      {QStringLiteral("r7ktParamLogBal"),
       [](const r7ktParamArgs& a) { return new r7ktParamLogBal(a.flag, a.editing, 0, a.parent); }},
  };
}

}  // namespace

// A function-local static: the table is built on the first call and the same hash is returned
// after, so tests that edit entries through the reference change what every later make call sees.
QHash<QString, r7ktDashMaker>& r7ktDashMakers() {
  static QHash<QString, r7ktDashMaker> table = dashTable();
  return table;
}

QHash<QString, r7ktParamMaker>& r7ktParamMakers() {
  static QHash<QString, r7ktParamMaker> table = paramTable();
  return table;
}

// value() gives an empty function for an unknown name. The test catches that case and an emptied
// entry alike, so an empty function is never called. The caller takes the new page.
DashboardViewer* r7ktDashboardMake(const QString& className, const r7ktDashArgs& args) {
  const r7ktDashMaker maker = r7ktDashMakers().value(className);
  return maker ? maker(args) : nullptr;
}

// Same lookup for parameter pages. A null return means no page was made.
ParamViewer* r7ktParamPageMake(const QString& className, const r7ktParamArgs& args) {
  const r7ktParamMaker maker = r7ktParamMakers().value(className);
  return maker ? maker(args) : nullptr;
}
