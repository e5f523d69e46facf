/*
 * Checks guLanguageTool, which writes translated texts into widgets that name a text id in a
 * dynamic property. The fixture writes English and Italian .lang files of an "app" database and
 * installs an application event filter that passes LanguageChange and DynamicPropertyChange events
 * to the tool. switchTo swaps the installed DBTranslator to another language. The tests cover
 * translating as soon as a property is set and translating again on a switch. Other events,
 * widgets without an id and objects with nowhere to write a text are left alone.
 */
#include "gulanguagetool.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dbtranslator.h"
#include "testenv.h"

namespace {

// Hands language events to the tool as the controller's application event
// filter does; never consumes an event.
class Filter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only these two event types reach the tool; the base eventFilter returns false, so every
    // event still goes on to its target.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::DynamicPropertyChange)
      tool.guLanguageEventFilter(watched, event);
    return QObject::eventFilter(watched, event);
  }
  guLanguageTool tool{this};
};

class LanguageToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString dir = QString::fromStdString(t4kvrtest::tempDir()) + "/langtool";
    ASSERT_TRUE(QDir().mkpath(dir));
    for (auto [code, home, title] : {std::tuple{"eng", "Home", "Settings"}, std::tuple{"ita", "Inizio", "Impostazioni"}}) {
      QFile f(dir + "/app_" + code + ".lang");
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      // ST_HINT ends with the language code, so the placeholder and tool tip show which file was
      // loaded.
      f.write(QByteArray("[hi]\nXT_HOME=") + home + "\nXT_SETTINGS=" + title + "\nST_HINT=hint " + code + "\n");
    }
    translator.setDbLanguagesPath(dir);
    // An application event filter sees events for every object, so property changes on widgets
    // made inside a test reach the tool without setup per widget.
    qApp->installEventFilter(&filter);
  }
  void TearDown() override {
    qApp->removeEventFilter(&filter);
    QCoreApplication::removeTranslator(&translator);
  }
  void switchTo(const char* code) {
    // The translator is removed before it is emptied and reloaded, then installed again, and
    // installing it posts a fresh LanguageChange.
    QCoreApplication::removeTranslator(&translator);
    translator.empty();
    ASSERT_TRUE(translator.loadDBFile("app", "hi", code));
    QCoreApplication::installTranslator(&translator);
    QCoreApplication::processEvents();  // language changes reach widgets as posted events
    // A second pass delivers events posted while the first pass was handled.
    QCoreApplication::processEvents();
  }
  DBTranslator translator;
  Filter filter;
};

TEST_F(LanguageToolTest, WidgetsNamingATextIdFollowTheLanguage) {
  switchTo("eng");
  QWidget top;
  auto* layout = new QVBoxLayout(&top);
  auto* label = new QLabel("fixed text");
  auto* button = new QPushButton;
  auto* group = new QGroupBox;
  auto* edit = new QLineEdit;
  auto* plain = new QLabel("not translated");
  layout->addWidget(label);
  layout->addWidget(button);
  layout->addWidget(group);
  layout->addWidget(edit);
  layout->addWidget(plain);
  // Setting the property translates at once.
  label->setProperty(guLanguageTool::textIdProperty, "XT_HOME");
  button->setProperty(guLanguageTool::textIdProperty, "XT_SETTINGS");
  group->setProperty(guLanguageTool::textIdProperty, "XT_SETTINGS");
  edit->setProperty(guLanguageTool::placeholderIdProperty, "ST_HINT");
  top.setProperty(guLanguageTool::titleIdProperty, "XT_SETTINGS");
  button->setProperty(guLanguageTool::toolTipIdProperty, "ST_HINT");
  EXPECT_EQ(label->text(), "Home");
  EXPECT_EQ(button->text(), "Settings");
  EXPECT_EQ(group->title(), "Settings");
  EXPECT_EQ(edit->placeholderText(), "hint eng");
  EXPECT_EQ(top.windowTitle(), "Settings");
  EXPECT_EQ(button->toolTip(), "hint eng");

  switchTo("ita");
  EXPECT_EQ(label->text(), "Inizio");
  EXPECT_EQ(button->text(), "Impostazioni");
  EXPECT_EQ(group->title(), "Impostazioni");
  EXPECT_EQ(edit->placeholderText(), "hint ita");
  EXPECT_EQ(top.windowTitle(), "Impostazioni");
  // A label with no id property keeps its own text across the switch.
  EXPECT_EQ(plain->text(), "not translated");

  // An id without translation is shown as it is.
  label->setProperty(guLanguageTool::textIdProperty, "XT_MISSING");
  EXPECT_EQ(label->text(), "XT_MISSING");
}

TEST_F(LanguageToolTest, OtherEventsAndObjectsAreLeftAlone) {
  switchTo("eng");
  // Here the tool is called directly, not through the filter. Its filter returns false for a paint
  // event, for a LanguageChange on a label with no id and for a null object. retranslate returns
  // false for a plain QObject, which has no text to set.
  guLanguageTool tool;
  QLabel label("text");
  QEvent paint(QEvent::Paint);
  QEvent change(QEvent::LanguageChange);
  EXPECT_FALSE(tool.guLanguageEventFilter(&label, &paint));
  EXPECT_FALSE(tool.guLanguageEventFilter(&label, &change));  // no id: nothing written
  EXPECT_EQ(label.text(), "text");
  label.setProperty("unrelated", 5);
  EXPECT_EQ(label.text(), "text");
  QObject plainObject;
  plainObject.setProperty(guLanguageTool::textIdProperty, "XT_HOME");  // nowhere to write it
  EXPECT_FALSE(guLanguageTool::retranslate(&plainObject));
  EXPECT_FALSE(tool.guLanguageEventFilter(nullptr, &change));
}

}  // namespace
