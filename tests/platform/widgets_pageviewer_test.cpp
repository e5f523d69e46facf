// Form loading of PageViewerBase: the factory hook sees every class name,
// our classes come from it, standard ones from the loader; failures, page
// clearing, geometry scaling and action areas.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>

#include "pageviewerbase.h"
#include "qvxwidget.h"
#include "testenv.h"

namespace {

// Designer form with two of our classes and one QLabel in a 400x300 form; the geometries are the
// design coordinates the scaling test multiplies.
const char* const kForm = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Form</class>
 <widget class="QWidget" name="Form">
  <property name="geometry"><rect><x>0</x><y>0</y><width>400</width><height>300</height></rect></property>
  <widget class="mwAdvValue" name="VibValue">
   <property name="geometry"><rect><x>10</x><y>20</y><width>100</width><height>50</height></rect></property>
  </widget>
  <widget class="mwBargraphWithMarkers" name="VibBargraph">
   <property name="geometry"><rect><x>120</x><y>20</y><width>40</width><height>200</height></rect></property>
  </widget>
  <widget class="QLabel" name="Caption">
   <property name="geometry"><rect><x>200</x><y>10</y><width>80</width><height>30</height></rect></property>
   <property name="text"><string>Hello</string></property>
  </widget>
 </widget>
 <customwidgets>
  <customwidget><class>mwAdvValue</class><extends>QWidget</extends><header>mwadvvalue.h</header></customwidget>
  <customwidget><class>mwBargraphWithMarkers</class><extends>QWidget</extends><header>mwbargraph.h</header></customwidget>
 </customwidgets>
</ui>
)";

// A viewer whose factory builds QvxWidgets for two of our class names.
class TestViewer : public PageViewerBase {
 public:
  // The hook records every class name offered, builds a QvxWidget for the two known names and
  // returns nullptr for the rest so the loader builds them.
  QWidget* createWidget(const QString& className, QWidget* parent) override {
    offered << className;
    if (className == QLatin1String("mwAdvValue") || className == QLatin1String("mwBargraphWithMarkers")) {
      auto* w = new QvxWidget(parent);
      created << w;
      return w;
    }
    return nullptr;
  }
  QStringList offered;
  // Guarded pointers become null when the viewer destroys a widget, which the clearing test relies
  // on.
  QList<QPointer<QWidget>> created;
};

// Writes into the test temp directory, truncating any earlier file of that name; the QFile is
// closed when it goes out of scope at return.
QString writeFile(const QString& name, const QByteArray& content) {
  const QString path = QDir(QString::fromStdString(t4kvrtest::tempDir())).filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(content);
  return path;
}

TEST(PageViewerBase, FactoryBuildsOurClassesLoaderTheRest) {
  TestViewer v;
  ASSERT_TRUE(v.loadPage(writeFile("wb_test.ui", kForm)));
  EXPECT_TRUE(v.offered.contains("mwAdvValue"));
  EXPECT_TRUE(v.offered.contains("QLabel"));
  // Exactly two: the QLabel is offered but built by the loader.
  ASSERT_EQ(v.created.size(), 2);
  // Creation follows form order, and the loader names each widget after the factory returns it.
  EXPECT_EQ(v.created.at(0)->objectName(), "VibValue");
  EXPECT_EQ(v.created.at(1)->objectName(), "VibBargraph");
  auto* caption = v.pageForm()->findChild<QLabel*>("Caption");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), "Hello");
  EXPECT_EQ(v.created.at(0)->parentWidget(), v.pageForm());
  EXPECT_EQ(v.designGeometry("VibValue"), QRect(10, 20, 100, 50));
}

TEST(PageViewerBase, LoadFailures) {
  TestViewer v;
  EXPECT_FALSE(v.loadPage(QString()));
  EXPECT_FALSE(v.loadPage(QDir(QString::fromStdString(t4kvrtest::tempDir())).filePath("missing.ui")));
  EXPECT_FALSE(v.lastError().isEmpty());
  // Broken contents fail before any widget is built, leaving no form.
  EXPECT_FALSE(v.loadPage(writeFile("broken.ui", "this is no form")));
  EXPECT_EQ(v.pageForm(), nullptr);
  EXPECT_TRUE(v.created.isEmpty());
}

TEST(PageViewerBase, ClearAndReloadDestroyTheOldWidgets) {
  TestViewer v;
  int cleared = 0, loaded = 0;
  QObject::connect(&v, &PageViewerBase::pageCleared, [&] { ++cleared; });
  QObject::connect(&v, &PageViewerBase::pageLoaded, [&] { ++loaded; });
  const QString form = writeFile("wb_a.ui", kForm);
  ASSERT_TRUE(v.loadPage(form));
  const QList<QPointer<QWidget>> first = v.created;
  // The second load first destroys the widgets of the first.
  ASSERT_TRUE(v.loadPage(form));
  EXPECT_TRUE(first.at(0).isNull());
  EXPECT_TRUE(first.at(1).isNull());
  // The first load found no page shown, so only the reload counted as a clear.
  EXPECT_EQ(cleared, 1);
  v.clearPage();
  EXPECT_EQ(cleared, 2);
  EXPECT_EQ(loaded, 2);
  EXPECT_EQ(v.pageForm(), nullptr);
  for (const QPointer<QWidget>& w : v.created) EXPECT_TRUE(w.isNull());
  v.clearPage();  // nothing shown: no signal
  EXPECT_EQ(cleared, 2);
  // A failed load leaves nothing of the previous form either.
  ASSERT_TRUE(v.loadPage(form));
  // The earlier form is cleared even though the new one fails.
  EXPECT_FALSE(v.loadPage(writeFile("bad.ui", "<ui>")));
  EXPECT_EQ(v.pageForm(), nullptr);
}

TEST(PageViewerBase, GeometryFollowsScaleAndRecordedUpdates) {
  TestViewer v;
  // Scale 150 percent with resizing off: VibValue (10,20,100,50) becomes (15,30,150,75) and the
  // 400x300 form 600x450.
  v.setPageResizeEnable(false, 150);
  ASSERT_TRUE(v.loadPage(writeFile("wb_b.ui", kForm)));
  QWidget* value = v.pageForm()->findChild<QWidget*>("VibValue");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->geometry(), QRect(15, 30, 150, 75));
  EXPECT_EQ(v.pageForm()->size(), QSize(600, 450));
  // A page moves a widget in the coordinates it sees; rescaling keeps it.
  v.updateWidgetGeometry("VibValue", QRect(0, 60, 300, 150));
  EXPECT_EQ(value->geometry(), QRect(0, 60, 300, 150));
  // The update is divided back by the scale: (0,60,300,150) / 1.5 = (0,40,200,100).
  EXPECT_EQ(v.designGeometry("VibValue"), QRect(0, 40, 200, 100));
  v.setPageResizeEnable(false, 100);
  EXPECT_EQ(value->geometry(), QRect(0, 40, 200, 100));
  // An unknown widget name is ignored.
  v.updateWidgetGeometry("NoSuchWidget", QRect(1, 1, 1, 1));
  // Resizing on: the form follows the viewer.
  v.resize(800, 600);
  v.setPageResizeEnable(true, 100);
  v.show();
  QApplication::processEvents();
  // Only after showing and processing events does the form take the viewport's size.
  EXPECT_EQ(v.pageForm()->size(), v.viewport()->size());
}

TEST(PageViewerBase, ActionAreasOfTheFormWidgets) {
  TestViewer v;
  // Set before the load, the setting reaches widgets built later; changed after, it reaches
  // widgets already shown.
  v.enablePageWidgetsActionArea(false);
  ASSERT_TRUE(v.loadPage(writeFile("wb_c.ui", kForm)));
  auto* w = qobject_cast<QvxWidget*>(v.created.at(0).data());
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->isActionAreaVisible());
  v.enablePageWidgetsActionArea(true);
  EXPECT_TRUE(w->isActionAreaVisible());
}

TEST(PageViewerBase, DescriptionsOfOurClasses) {
  PageViewerBase v;
  // The base factory builds nothing, so every class falls to the loader.
  EXPECT_EQ(v.createWidget("mwAdvValue", nullptr), nullptr);
  EXPECT_FALSE(v.getQvxWidgetDescriptionStrBase("GuScope").isEmpty());
  EXPECT_TRUE(v.getQvxWidgetDescriptionStrIdBase("mwSelector").startsWith("XT_"));
  EXPECT_TRUE(v.getQvxWidgetDefaultGeometryBase("mwAnalogGauge").isValid());
  // Lookups by class name are case sensitive; a standard class like QLabel has no default
  // geometry.
  EXPECT_TRUE(v.getQvxWidgetDescriptionStrBase("mwadvvalue").isEmpty());
  EXPECT_FALSE(v.getQvxWidgetDefaultGeometryBase("QLabel").isValid());
}

}  // namespace
