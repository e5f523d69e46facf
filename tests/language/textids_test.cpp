// The shipped English database against the text ids of the program: every
// id that the code or a form can show has an English text, and the database
// source stays in the shape that keeps additions easy to merge.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

#include "dbtranslator.h"
#include "mainttiming.h"

namespace {

const QString kSourceDir = QStringLiteral(T4KVR_SOURCE_DIR);

QString readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// id -> the first file (relative to the source tree) that uses it.
using IdUses = QMap<QString, QString>;

void collect(const QString& folder, const QStringList& patterns, const QRegularExpression& re, IdUses* uses) {
  QDirIterator it(kSourceDir + QLatin1Char('/') + folder, patterns, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString text = readAll(path);
    const QString rel = QDir(kSourceDir).relativeFilePath(path);
    QSet<QString> here;
    for (auto m = re.globalMatch(text); m.hasNext();) here.insert(m.next().captured(1));
    // Alarm descriptions are built at run time from the alarm's title id.
    if (text.contains(QLatin1String("\"_DESCRIPTION\""))) {
      for (const QString& id : QSet<QString>(here)) {
        if (id.endsWith(QLatin1String("_ALARM")) || id.endsWith(QLatin1String("_FAIL")))
          here.insert(id + QStringLiteral("_DESCRIPTION"));
      }
    }
    for (const QString& id : here)
      if (!uses->contains(id)) uses->insert(id, rel);
  }
}

// Every text id in the program's code (string literals) and forms (texts
// of the .ui files).
IdUses idsOfTheProgram() {
  IdUses uses;
  const QRegularExpression literal(QStringLiteral("\"((?:XT|ST)_[A-Za-z0-9_]+)\""));
  const QRegularExpression formText(QStringLiteral(">\\s*((?:XT|ST)_[A-Za-z0-9_]+)\\s*<"));
  for (const char* folder : {"tool", "platform"}) {
    collect(QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, literal, &uses);
    collect(QLatin1String(folder), {QStringLiteral("*.ui")}, formText, &uses);
  }
  if (QDir(kSourceDir + QStringLiteral("/dashb")).exists())
    collect(QStringLiteral("dashb"), {QStringLiteral("*.ui")}, formText, &uses);
  return uses;
}

struct TsMessage {
  QString context;
  QString source;
  QString translation;
  bool unfinished = false;
};

QList<TsMessage> readTs(const QString& path, QString* error) {
  QList<TsMessage> messages;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("cannot read ") + path;
    return messages;
  }
  QXmlStreamReader xml(&f);
  QString context;
  TsMessage m;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    const auto name = xml.name();
    if (name == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (name == QLatin1String("message")) {
      m = TsMessage{context, {}, {}, false};
    } else if (name == QLatin1String("source")) {
      m.source = xml.readElementText();
    } else if (name == QLatin1String("translation")) {
      m.unfinished = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
      m.translation = xml.readElementText();
      messages.append(m);
    }
  }
  if (xml.hasError()) *error = path + QStringLiteral(": ") + xml.errorString();
  return messages;
}

QString englishTs() { return kSourceDir + QStringLiteral("/language/t4kvrtool_eng.ts"); }

TEST(TextIds, EveryIdOfTheCodeAndTheFormsHasAnEnglishText) {
  const IdUses uses = idsOfTheProgram();
  // The scan itself works: ids of the home page and a dashboard form.
  ASSERT_TRUE(uses.contains(QStringLiteral("XT_HOME")));
  ASSERT_TRUE(uses.contains(QStringLiteral("XT_HOME_DASHBOARD")));

  DBTranslator english;
  english.setDbLanguagesPath(QCoreApplication::applicationDirPath() + QStringLiteral("/language"));
  ASSERT_TRUE(english.loadDBFile(QStringLiteral("t4kvrtool"), QStringLiteral("hi"), QStringLiteral("eng")))
      << "the build did not put language/t4kvrtool_eng.qm beside the programs";
  EXPECT_EQ(english.translate("", "ST_LANGNAME"), QStringLiteral("English"));

  QStringList missing;
  for (auto it = uses.constBegin(); it != uses.constEnd(); ++it) {
    if (english.translate("", it.key().toUtf8().constData()).isEmpty())
      missing << it.key() + QStringLiteral("  (") + it.value() + QLatin1Char(')');
  }
  EXPECT_TRUE(missing.isEmpty()) << "text ids without an English text in language/t4kvrtool_eng.ts:\n  "
                                 << missing.join(QStringLiteral("\n  ")).toStdString();
}

TEST(TextIds, TheEnglishSourceIsOneSortedTableOfFinishedTexts) {
  QString error;
  const QList<TsMessage> messages = readTs(englishTs(), &error);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  ASSERT_FALSE(messages.isEmpty());
  const QRegularExpression idShape(QStringLiteral("^(?:XT|ST)_[A-Za-z0-9_]+$"));
  QStringList faults;
  for (int i = 0; i < messages.size(); ++i) {
    const TsMessage& m = messages.at(i);
    if (m.context != QLatin1String("hi")) faults << m.source + QStringLiteral(": context is not \"hi\"");
    if (!idShape.match(m.source).hasMatch()) faults << m.source + QStringLiteral(": not a text id");
    if (m.translation.trimmed().isEmpty()) faults << m.source + QStringLiteral(": no text");
    if (m.unfinished) faults << m.source + QStringLiteral(": marked unfinished");
    if (idShape.match(m.translation).hasMatch()) faults << m.source + QStringLiteral(": the text is an id");
    // Sorted without repeats: an addition has one place, so additions from
    // different branches merge.
    if (i > 0 && messages.at(i - 1).source >= m.source)
      faults << m.source + QStringLiteral(": not after ") + messages.at(i - 1).source;
  }
  EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(TextIds, EveryOtherLanguageHasTheIdsOfEnglish) {
  QString error;
  QSet<QString> englishIds;
  for (const TsMessage& m : readTs(englishTs(), &error)) englishIds.insert(m.source);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  const QStringList files = QDir(kSourceDir + QStringLiteral("/language"))
                                .entryList({QStringLiteral("t4kvrtool_*.ts")}, QDir::Files, QDir::Name);
  for (const QString& file : files) {
    QSet<QString> ids;
    for (const TsMessage& m : readTs(kSourceDir + QStringLiteral("/language/") + file, &error)) ids.insert(m.source);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QStringList missing = (englishIds - ids).values();
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << file.toStdString() << " lacks " << missing.join(QLatin1Char(' ')).toStdString();
  }
}

// The box before a serial flashing or forced format has one button, OK: its
// text names that button, and the time the boot loader is waited for after
// it (the operator switches the device on within it, or the run fails).
TEST(TextIds, ThePowerCycleBoxNamesItsButtonAndTheBootLoadersWait) {
  QString error;
  QMap<QString, QString> english;
  for (const TsMessage& m : readTs(englishTs(), &error)) english.insert(m.source, m.translation);
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  const QString text = english.value(QStringLiteral("ST_SWITCH_OFF_THEN_PRESS_CLOSE_THEN_SWITCH_ON"));
  const QString button = english.value(QStringLiteral("ST_OK"));
  ASSERT_FALSE(button.isEmpty());
  EXPECT_TRUE(text.contains(QStringLiteral("press ") + button)) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("Close"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("within %1 seconds").arg(MAINT_TMO_LOADER_RESET_MS / 1000)))
      << text.toStdString();
}

}  // namespace
