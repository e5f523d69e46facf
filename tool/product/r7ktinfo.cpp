// The information menu's two pages: the equipment information (versions of
// this program, the device's firmware and head, the serial number) and the
// legal notice.
#include "r7ktinfo.h"

#include <QByteArray>
#include <QStringList>

#include "gumainstack.h"
#include "gumodelb.h"
#include "guplainpagescontainer.h"
#include "r7ktdevice.h"
#include "r7ktdirector.h"
#include "r7ktlegal.h"
#include "r7zzmenuutils.h"

const char* const r7ktToolVersion = "V2.0.1";

namespace {

// Rows of the equipment information page by their title id.
const char* const kToolRow = "ST_TOOLVERS";
const char* const kFirmwareRow = "ST_FWVERS";
const char* const kHeadRow = "ST_HEADVERS";
const char* const kSerialRow = "ST_SERIAL_NUMBER";

// The data version from which the device keeps a serial number.
constexpr std::uint32_t kSerialNumberFromVersion = 10;

void appendChars(QByteArray& text, std::uint32_t word, int fromByte, int toByte) {
  for (int b = fromByte; b >= toByte; --b) text.append(static_cast<char>((word >> (8 * b)) & 0xFFu));
}

}  // namespace

QString r7ktFirmwareText(std::uint32_t item92, std::uint32_t item93) {
  if (item92 == 0 && item93 == 0) return QStringLiteral("V?.?.?");
  QByteArray text;
  appendChars(text, item92, 3, 0);
  appendChars(text, item93, 3, 2);
  const int end = text.indexOf('\0');
  if (end >= 0) text.truncate(end);
  return QString::fromLatin1(text);
}

QString r7ktHeadVersionText(std::uint32_t item95) {
  if (item95 == 0) return QStringLiteral("V?.?");
  const int minor = static_cast<std::int8_t>(item95 & 0xFFu);
  const int major = static_cast<std::int8_t>((item95 >> 8) & 0xFFu);
  const int third = static_cast<std::int8_t>((item95 >> 16) & 0xFFu);
  QString text = QStringLiteral("V%1.%2").arg(major).arg(minor);
  if (third != 0) text += QStringLiteral(".%1").arg(third);
  return text;
}

QString r7ktSerialNumberRead() {
  QByteArray text;
  for (std::uint32_t i = 0; i < 10; ++i) {
    const char c = static_cast<char>(r7ktData(132, r7ktIndex(0, 0, 0, i)) & 0xFFu);
    if (c == '\0') break;
    text.append(c);
  }
  return QString::fromLatin1(text);
}

void r7ktDirector::selInfo(const QModelIndex& index) {
  // Both pages show what the device holds now.
  r7ktDevice().request(19);
  if (!index.isValid()) return;
  if (index.row() == 0)
    equipmentInfoShow();
  else if (index.row() == 1)
    legalInfoShow();
}

void r7ktDirector::equipmentInfoShow() {
  if (equipmentInfoPage == nullptr) return;
  const QString firmware = r7ktFirmwareText(r7ktStat(92), r7ktStat(93));
  const QString head = r7ktHeadVersionText(r7ktData(95, r7ktIndex(0)));
  const bool serialKnown = r7ktStat(94) >= kSerialNumberFromVersion;
  const QString serial = serialKnown ? r7ktSerialNumberRead() : QString();

  // The rows the page should have now. A serial number shown before stays
  // while no device is connected (the data then are not the device's).
  const int oldSerialRow = qEquipmentRows.indexOf(QLatin1String(kSerialRow));
  QStringList rows{QLatin1String(kToolRow), QLatin1String(kFirmwareRow)};
  if (iHwType != static_cast<int>(r7ktHwTypeReduced)) rows << QLatin1String(kHeadRow);
  if (serialKnown || (!connected && oldSerialRow >= 0)) rows << QLatin1String(kSerialRow);

  const QList<Qt::Alignment> align{Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter};
  auto rowTexts = [](const char* id, const QString& value) { return QStringList{tr(id), value}; };
  if (rows == qEquipmentRows) {
    // Same rows as before: their values are written again in place.
    equipmentInfoPage->setTexts(rows.indexOf(QLatin1String(kFirmwareRow)), rowTexts(kFirmwareRow, firmware));
    const int headRow = rows.indexOf(QLatin1String(kHeadRow));
    if (headRow >= 0) equipmentInfoPage->setTexts(headRow, rowTexts(kHeadRow, head));
    if (serialKnown && connected)
      equipmentInfoPage->setTexts(rows.indexOf(QLatin1String(kSerialRow)), rowTexts(kSerialRow, serial));
  } else {
    // First visit, or the rows have changed since (another hardware type,
    // a serial number known now): the page is built anew.
    const QString oldSerial =
        oldSerialRow >= 0 ? equipmentInfoPage->text(oldSerialRow, 1) : QString();
    equipmentInfoPage->clear();
    for (const QString& id : rows) {
      const QByteArray key = id.toLatin1();
      QString value;
      if (id == QLatin1String(kToolRow))
        value = QLatin1String(r7ktToolVersion);
      else if (id == QLatin1String(kFirmwareRow))
        value = firmware;
      else if (id == QLatin1String(kHeadRow))
        value = head;
      else
        value = (serialKnown && (connected || oldSerialRow < 0)) ? serial : oldSerial;
      equipmentInfoPage->addRow(rowTexts(key.constData(), value), align);
    }
    qEquipmentRows = rows;
  }
  showPage(equipmentInfoPage, true);
}

void r7ktDirector::legalInfoShow() {
  guPlainPagesContainer* container = menuContainer(*this);
  if (container == nullptr) return;
  r7zzLegalInfo* previous = pLegalInfo.data();
  auto* page = new r7ktLegalInfo(mainStack);
  pLegalInfo = page;
  // Only the newest legal page is ever shown again: the one before goes.
  menuDiscardPage(*this, previous, page);
  container->addPage(page, QStringLiteral("XT_LEGALINFO"), QStringLiteral("XT_LEGALINFO"));
  showPage(page, true);
}
