/*
 * Tests the page classes. A dashboard loads a .ui form whose custom widgets the page viewer's
 * factory builds, and the widgets are then looked up by name. The parameter and mode-selection
 * pages are checked for flags, signals and slots reachable by name. A final test checks the debug
 * line each destructor writes. formWith writes the forms as Qt Designer XML. TestDashboard counts
 * enterDash calls and the loader start and stop signals. TraceTest routes Qt messages into a
 * vector through an installed message handler.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QStandardItemModel>
#include <QVector>
#include <memory>

#include "dashbviewer.h"
#include "modeselviewer.h"
#include "pageviewer.h"
#include "paramviewer.h"
#include "r7zzlegal.h"
#include "testenv.h"

namespace {

// The twelve classes the factory must build; the form and factory tests both use this list.
const char* const kClasses[] = {"mwMotorCtrl", "mwMotorDisp",    "mwBalWeightProc", "mwAdvValue",
                                "mwBargraphWithMarkers", "mwHistogram", "mwQvxButton", "mwAnalogGauge",
                                "mwBalMassProc", "mwStatusObject", "GuScope",        "mwSelector"};

// A dashboard form with one widget of each measurement class (object name
// "w_<class>") and one plain Qt label.
QByteArray formWith(const QStringList& classes, const QString& prefix = "w_") {
  QByteArray ui =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n <class>Form</class>\n"
      " <widget class=\"QWidget\" name=\"Form\">\n"
      "  <property name=\"geometry\"><rect><x>0</x><y>0</y><width>800</width><height>480</height></rect></property>\n";
  // Each widget sits 35 pixels below the previous one: y is 0, 35, 70, and so on.
  int y = 0;
  for (const QString& c : classes) {
    // The object name is the prefix followed by the class, for example "w_mwAdvValue".
    ui += "  <widget class=\"" + c.toUtf8() + "\" name=\"" + prefix.toUtf8() + c.toUtf8() + "\">\n";
    ui += "   <property name=\"geometry\"><rect><x>10</x><y>" + QByteArray::number(y) +
          "</y><width>200</width><height>30</height></rect></property>\n  </widget>\n";
    y += 35;
  }
  // A standard Qt label that the factory does not build; pageWidget must not find it.
  ui += "  <widget class=\"QLabel\" name=\"plainLabel\"><property name=\"text\"><string>label</string></property>"
        "</widget>\n </widget>\n <customwidgets>\n";
  // The custom widget entries make the form name these classes. Each header name is derived from
  // the class in lower case.
  for (const QString& c : classes) {
    ui += "  <customwidget><class>" + c.toUtf8() + "</class><extends>QWidget</extends><header>" +
          c.toLower().toUtf8() + ".h</header></customwidget>\n";
  }
  ui += " </customwidgets>\n <resources/>\n <connections/>\n</ui>\n";
  return ui;
}

QStringList allClasses() {
  QStringList l;
  for (const char* c : kClasses) l << c;
  return l;
}

class TestDashboard : public DashboardViewer {
 public:
  explicit TestDashboard(bool startResult) : DashboardViewer(0, nullptr), result(startResult) {
    connect(this, &PlainPage::startLoaderSIGN, [this] { ++starts; });
    connect(this, &PlainPage::stopLoaderSIGN, [this] { ++stops; });
  }
  // Counts every call and returns the result given to the constructor. false makes setDashboard
  // report load_start_failed.
  bool enterDash() override {
    ++enters;
    return result;
  }
  bool result;
  int enters = 0, starts = 0, stops = 0;
};

class DashboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    dir = QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/dashb%1").arg(++n);
    ASSERT_TRUE(QDir().mkpath(dir));
  }
  QString writeForm(const QString& name, const QByteArray& content) {
    QFile f(dir + "/" + name);
    // EXPECT rather than ASSERT, because the helper returns a value. The file name is returned
    // even when opening fails.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return f.fileName();
  }
  QString dir;
};

TEST_F(DashboardTest, FormNamingAllTwelveClassesLoadsAndEveryWidgetIsFound) {
  const QString form = writeForm("wb_test.v2.ui", formWith(allClasses()));
  TestDashboard page(true);
  // The result is load_ok and enterDash runs once, inside one start/stop signal pair. After a
  // successful start the page widgets' action area is disabled; after a failed start (below) it is
  // enabled.
  EXPECT_EQ(page.setDashboard(form, false), DashboardViewer::load_ok);
  EXPECT_EQ(page.enters, 1);
  EXPECT_EQ(page.starts, 1);
  EXPECT_EQ(page.stops, 1);
  // "wb_test.v2.ui" gives "WB_TEST".
  EXPECT_EQ(page.pageName(), "WB_TEST");  // base name up to the first dot, upper case
  EXPECT_FALSE(page.pageViewer()->isPageWidgetsActionAreaEnabled());
  for (const char* c : kClasses) {
    QWidget* w = page.pageWidget(QStringLiteral("w_") + c);
    ASSERT_NE(w, nullptr) << c;
    EXPECT_STREQ(w->metaObject()->className(), c);
    EXPECT_TRUE(page.pageViewer()->pageForm()->isAncestorOf(w)) << c;
  }
  // Only factory-built widgets are counted: twelve, without the label.
  EXPECT_EQ(page.pageViewer()->createdWidgets().size(), 12);
  // Widgets the factory did not make are not found by name, nor are unknown names.
  EXPECT_EQ(page.pageWidget("plainLabel"), nullptr);
  // Lookup is case-sensitive.
  EXPECT_EQ(page.pageWidget("w_mwmotorctrl"), nullptr);
  EXPECT_EQ(page.pageWidget(""), nullptr);
}

TEST_F(DashboardTest, BaseDashboardDoesNotStart) {
  const QString form = writeForm("wb_bala.ui", formWith({"mwAdvValue"}));
  TestDashboard page(false);
  EXPECT_EQ(page.setDashboard(form), DashboardViewer::load_start_failed);
  EXPECT_EQ(page.starts, 1);
  EXPECT_EQ(page.stops, 1);
  EXPECT_EQ(page.pageName(), "WB_BALA");
  EXPECT_TRUE(page.pageViewer()->isPageWidgetsActionAreaEnabled());

  DashboardViewer plain(0, nullptr);  // enterDash not overridden
  // The base enterDash fails even with true as the second argument, yet the form stays loaded,
  // since its widget is still found.
  EXPECT_EQ(plain.setDashboard(form, true), DashboardViewer::load_start_failed);
  EXPECT_NE(plain.pageWidget("w_mwAdvValue"), nullptr);
}

TEST_F(DashboardTest, EmptyNameClearsThePageWithoutLoaderSignals) {
  const QString form = writeForm("wb_home.ui", formWith({"mwBalMassProc"}));
  TestDashboard page(true);
  ASSERT_EQ(page.setDashboard(form), DashboardViewer::load_ok);
  // Reset after the load, so only the empty-name call is counted.
  page.starts = page.stops = 0;
  EXPECT_EQ(page.setDashboard(""), DashboardViewer::load_void);
  EXPECT_EQ(page.starts, 0);
  EXPECT_EQ(page.stops, 0);
  EXPECT_EQ(page.pageViewer()->pageForm(), nullptr);
  EXPECT_EQ(page.pageWidget("w_mwBalMassProc"), nullptr);
  // Clearing the page does not call enterDash again.
  EXPECT_EQ(page.enters, 1);
}

TEST_F(DashboardTest, RejectedFormsFailWithoutStarting) {
  const QString notAForm = writeForm("wb_junk.ui", "this is not a form");
  const QString good = writeForm("wb_good.ui", formWith({"mwSelector"}));
  TestDashboard page(true);
  ASSERT_EQ(page.setDashboard(good), DashboardViewer::load_ok);
  // A missing file, a file that is not a form, and a directory must all be refused the same way.
  for (const QString& file : {dir + "/missing.ui", notAForm, dir}) {
    page.starts = page.stops = page.enters = 0;
    EXPECT_EQ(page.setDashboard(file), DashboardViewer::load_failed) << file.toStdString();
    EXPECT_EQ(page.enters, 0);
    EXPECT_EQ(page.starts, 1);
    EXPECT_EQ(page.stops, 1);  // the busy indication always ends
    // The page name stays that of the last good form, but its widgets are gone.
    EXPECT_EQ(page.pageName(), "WB_GOOD");
    EXPECT_EQ(page.pageWidget("w_mwSelector"), nullptr);  // the old form is gone
  }
}

TEST_F(DashboardTest, ASecondFormReplacesTheWidgetsOfTheFirst) {
  const QString first = writeForm("wb_a.ui", formWith({"mwAnalogGauge", "mwStatusObject"}));
  const QString second = writeForm("wb_b.ui", formWith({"mwStatusObject", "GuScope"}));
  TestDashboard page(true);
  ASSERT_EQ(page.setDashboard(first), DashboardViewer::load_ok);
  QPointer<QWidget> oldStatus = page.pageWidget("w_mwStatusObject");
  ASSERT_TRUE(oldStatus);
  ASSERT_EQ(page.setDashboard(second), DashboardViewer::load_ok);
  // Runs any pending deferred deletions, so widgets of the first form queued for deletion are
  // destroyed before the lookups.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(page.pageWidget("w_mwAnalogGauge"), nullptr);
  QWidget* status = page.pageWidget("w_mwStatusObject");
  ASSERT_NE(status, nullptr);
  // The QPointer still points at the old object, so the widget found must be a different object
  // built for the second form.
  EXPECT_NE(status, oldStatus.data());
  EXPECT_TRUE(page.pageViewer()->pageForm()->isAncestorOf(status));
  EXPECT_NE(page.pageWidget("w_GuScope"), nullptr);
  EXPECT_EQ(page.pageName(), "WB_B");
}

TEST_F(DashboardTest, SetDashboardIsASlotReturningTheResultEnum) {
  DashboardViewer page(0, nullptr);
  const QMetaObject* mo = page.metaObject();
  // moc registers a second slot without the defaulted argument, so both signatures exist.
  EXPECT_GE(mo->indexOfSlot("setDashboard(QString,bool)"), 0);
  EXPECT_GE(mo->indexOfSlot("setDashboard(QString)"), 0);
  const int e = mo->indexOfEnumerator("DashboardViewerLoadResultE");
  ASSERT_GE(e, 0);
  QMetaEnum meta = mo->enumerator(e);
  EXPECT_EQ(meta.keyCount(), 5);
  EXPECT_EQ(meta.keyToValue("load_does_not_fit"), 2);
  EXPECT_EQ(meta.keyToValue("load_start_failed"), 4);
  DashboardViewer::DashboardViewerLoadResultE r = DashboardViewer::load_ok;
  // Called by name with an empty QString, the slot returns load_void through the meta-object
  // system.
  ASSERT_TRUE(QMetaObject::invokeMethod(&page, "setDashboard", Q_RETURN_ARG(DashboardViewer::DashboardViewerLoadResultE, r),
                                        Q_ARG(QString, QString())));
  EXPECT_EQ(r, DashboardViewer::load_void);
}

TEST(PageViewerFactory, BuildsExactlyTheTwelveClassesByExactName) {
  PageViewer viewer;
  QWidget parent;
  for (const char* c : kClasses) {
    // Each exact class name yields a widget of that class with the given parent and Qt's default
    // minimum and maximum sizes.
    QWidget* w = viewer.createWidget(c, &parent);
    ASSERT_NE(w, nullptr) << c;
    EXPECT_STREQ(w->metaObject()->className(), c);
    EXPECT_EQ(w->parentWidget(), &parent);
    EXPECT_EQ(w->minimumSize(), QSize(0, 0)) << c;
    EXPECT_EQ(w->maximumSize(), QSize(16777215, 16777215)) << c;
  }
  // A case difference, a trailing space, a standard Qt class or an empty name all yield nullptr.
  for (const char* other : {"mwmotorctrl", "MWMOTORCTRL", "guscope", "QLabel", "", "mwMotorCtrl "}) {
    EXPECT_EQ(viewer.createWidget(other, &parent), nullptr) << other;
  }
  // Names that failed add nothing to the list.
  EXPECT_EQ(viewer.createdWidgets().size(), 12);
  viewer.createdWidgets().first()->setObjectName("twin");
  viewer.createdWidgets().last()->setObjectName("twin");
  // With two widgets of the same name, the first one created is found.
  EXPECT_EQ(viewer.findChildWidget("twin"), viewer.createdWidgets().first());  // creation order
  EXPECT_EQ(viewer.findChildWidget("TWIN"), nullptr);
  delete viewer.createdWidgets().first();
  // After the first is deleted, the lookup skips it and finds the remaining twin.
  EXPECT_EQ(viewer.findChildWidget("twin"), viewer.createdWidgets().last());  // never a destroyed one
}

// ---- parameter and mode-selection pages -------------------------------------

class TestParam : public ParamViewer {
 public:
  // The first argument is the editable flag, as the editable page below shows.
  TestParam() : ParamViewer(false, 0, nullptr) {}
  // Writes its own destructor trace, checked ahead of the base class's in TraceTest.
  ~TestParam() override { qDebug("~TestParam"); }
  void enterParam() override { ++enters; }
  int enters = 0;
};

TEST(ParamViewerTest, EditableFlagAndHeaderSignals) {
  TestParam page;
  EXPECT_FALSE(page.isEditable());
  EXPECT_EQ(page.listLayout, nullptr);
  // setEditableFlag returns the previous value: false, then true, then true.
  EXPECT_FALSE(page.setEditableFlag(true));
  EXPECT_TRUE(page.setEditableFlag(true));
  EXPECT_TRUE(page.isEditable());
  EXPECT_TRUE(page.setEditableFlag(false));
  ParamViewer editable(true, 0, nullptr);
  EXPECT_TRUE(editable.isEditable());

  QVector<std::pair<char, bool>> seen;
  // A connection by signature string also reaches the overridden enterParam, since that is the
  // slot named.
  QObject::connect(&page, SIGNAL(enablingBackSIGN(bool)), &page, SLOT(enterParam()));  // connect by signature
  QObject::connect(&page, &PlainPage::enablingBackSIGN, [&](bool b) { seen.push_back({'B', b}); });
  QObject::connect(&page, &PlainPage::enablingHomeSIGN, [&](bool b) { seen.push_back({'H', b}); });
  page.backEnable(false);
  page.homeEnable(true);
  // Both signals carry their argument, in the order they were emitted.
  EXPECT_EQ(seen, (QVector<std::pair<char, bool>>{{'B', false}, {'H', true}}));
  EXPECT_EQ(page.enters, 1);  // the slot reached the override
  // Invoking the slot by name reaches the override as well.
  ASSERT_TRUE(QMetaObject::invokeMethod(&page, "enterParam"));
  EXPECT_EQ(page.enters, 2);
}

class TestModeSel : public ModeSelViewer {
 public:
  TestModeSel() : ModeSelViewer(true, 0, nullptr) {}
  void enterModeSel(bool enableSign) override { calls << QStringLiteral("enter %1").arg(enableSign); }
  void leaveModeSel(bool enableSign) override { calls << QStringLiteral("leave %1").arg(enableSign); }
  void setSetNo(const QModelIndex& index) override { calls << QStringLiteral("set %1").arg(index.row()); }
  void getIndex(QModelIndex id) override { calls << QStringLiteral("index %1").arg(id.column()); }
  void ButtonClicked() override { calls << "button"; }
  QStringList calls;
};

TEST(ModeSelViewerTest, PlaceholdersFlagAndSlotsByName) {
  // On the base class, the set and fill methods do nothing visible: manual mode stays off after
  // setManualMode(true).
  ModeSelViewer base(false, 0, nullptr);
  EXPECT_FALSE(base.isManualMode());
  EXPECT_EQ(base.currentSetNo(), 0);
  quint16 ids[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  base.setSetIds(ids);
  base.applyModeSel(true);
  base.setManualMode(true);
  base.fillModeSelMenu();
  EXPECT_FALSE(base.isManualMode());
  EXPECT_FALSE(base.flagGet());
  // flagSet also returns the previous value: false after construction with false, then true.
  EXPECT_FALSE(base.flagSet(true));
  EXPECT_TRUE(base.flagSet(false));

  TestModeSel page;
  // The constructor's true sets the flag.
  EXPECT_TRUE(page.flagGet());
  const QMetaObject* mo = page.metaObject();
  // The forms without arguments come from default arguments.
  for (const char* slot : {"enterModeSel(bool)", "enterModeSel()", "leaveModeSel(bool)", "leaveModeSel()",
                           "setSetNo(QModelIndex)", "getIndex(QModelIndex)", "ButtonClicked()"}) {
    EXPECT_GE(mo->indexOfSlot(slot), 0) << slot;
  }
  // getIndex is a protected slot, yet invokeMethod still reaches it by name.
  EXPECT_EQ(mo->method(mo->indexOfSlot("getIndex(QModelIndex)")).access(), QMetaMethod::Protected);
  EXPECT_EQ(mo->method(mo->indexOfSlot("enterModeSel(bool)")).access(), QMetaMethod::Public);
  QStandardItemModel model(3, 4);
  ASSERT_TRUE(QMetaObject::invokeMethod(&page, "enterModeSel", Q_ARG(bool, true)));
  // Without an argument the default false is passed, hence "leave 0".
  ASSERT_TRUE(QMetaObject::invokeMethod(&page, "leaveModeSel"));
  ASSERT_TRUE(QMetaObject::invokeMethod(&page, "setSetNo", Q_ARG(QModelIndex, model.index(2, 0))));
  ASSERT_TRUE(QMetaObject::invokeMethod(&page, "getIndex", Q_ARG(QModelIndex, model.index(0, 3))));
  ASSERT_TRUE(QMetaObject::invokeMethod(&page, "ButtonClicked"));
  EXPECT_EQ(page.calls, QStringList({"enter 1", "leave 0", "set 2", "index 3", "button"}));
}

// ---- destructor traces ------------------------------------------------------

struct Trace {
  QtMsgType type;
  QString category, text, function, file;
};
// Global, because a Qt message handler is a plain function with no user data.
QVector<Trace>* g_traces = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Messages that arrive while no vector is set are dropped.
  if (g_traces != nullptr)
    g_traces->push_back({type, QString::fromLatin1(context.category), text, QString::fromLatin1(context.function),
                         QString::fromLatin1(context.file)});
}

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_traces = &traces;
    // The previous handler is saved so TearDown can restore it.
    previous = qInstallMessageHandler(capture);
  }
  void TearDown() override {
    qInstallMessageHandler(previous);
    g_traces = nullptr;
  }
  QVector<Trace> traces;
  QtMessageHandler previous = nullptr;
};

TEST_F(TraceTest, DestructorsWriteTheirNameAfterTheDerivedClass) {
  delete new TestParam;
  // The derived destructor runs first, then the base one, each writing one line.
  ASSERT_EQ(traces.size(), 2);
  EXPECT_EQ(traces[0].text, "~TestParam");
  EXPECT_EQ(traces[1].text, "~ParamViewer");
  EXPECT_EQ(traces[1].type, QtDebugMsg);
  EXPECT_EQ(traces[1].category, "default");
  // The function as recorded in the message context, with its full signature.
  EXPECT_EQ(traces[1].function, "virtual ParamViewer::~ParamViewer()");
  // The destructor is defined in the class header.
  EXPECT_TRUE(traces[1].file.endsWith("paramviewer.h"));

  struct Case {
    std::function<void()> destroy;
    const char* text;
    const char* function;
    const char* file;
  };
  const Case cases[] = {
      {[] { delete new DashboardViewer(0, nullptr); }, "~DashboardViewer", "virtual DashboardViewer::~DashboardViewer()",
       "dashbviewer.h"},
      {[] { delete new TestDashboard(true); }, "~DashboardViewer", "virtual DashboardViewer::~DashboardViewer()",
       "dashbviewer.h"},
      {[] { delete new ModeSelViewer(false, 0, nullptr); }, "~ModeSelViewer",
       "virtual ModeSelViewer::~ModeSelViewer()", "modeselviewer.h"},
      {[] { delete new r7zzLegalInfo(nullptr); }, "~r7zzLegalInfo", "virtual r7zzLegalInfo::~r7zzLegalInfo()",
       "r7zzlegal.h"},
  };
  for (const Case& c : cases) {
    traces.clear();
    c.destroy();
    ASSERT_EQ(traces.size(), 1) << c.text;
    EXPECT_EQ(traces[0].text, c.text);
    EXPECT_EQ(traces[0].type, QtDebugMsg);
    EXPECT_EQ(traces[0].category, "default");
    EXPECT_EQ(traces[0].function, c.function);
    EXPECT_TRUE(traces[0].file.endsWith(c.file)) << traces[0].file.toStdString();
  }
  traces.clear();
  delete new PageViewer;
  // PageViewer's destruction writes no trace.
  EXPECT_TRUE(traces.isEmpty());
}

}  // namespace
