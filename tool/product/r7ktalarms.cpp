// The alarm and warning table: its rules (namespace r7ktAlarms), and the
// controller's side of it: the poll of the device's words with the lost
// connection, the message boxes, Hide and Acknowledge.
//
// Each box is bound to the kind it shows (a property of the box): Hide and
// Acknowledge act on that entry, whichever other boxes are open, so that an
// acknowledge never clears another alarm's bits on the device. A box frees
// itself when Hide or Acknowledge closes it; a box closed any other way is
// freed here, and a new box of a kind replaces the one still open.
#include "r7ktalarms.h"

#include <QVariant>

#include "gumainstack.h"
#include "guplainpagescontainer.h"
#include "qvxmessagebox.h"
#include "r7ktdevice.h"
#include "r7ktdirector.h"
#include "r7zzguiutils.h"
#include "widgetstyles.h"

namespace r7ktAlarms {

namespace {

// Detail bits of the alarm word that each alarm kind collects (kind 0 none).
constexpr std::uint32_t kCollected[kKinds] = {
    0,
    0x40000u | 0x80000u | 0x100000u | 0x200000u,
    0x100u,
    0x200u,
    0x400u | 0x800u | 0x1000u | 0x2000u | 0x8000u | 0x10000u | 0x20000u,
    0x800u | 0x1000u | 0x2000u | 0x4000u | 0x8000u | 0x10000u | 0x20000u,
    0,
};

struct AlarmRow {
  std::uint32_t bits;
  const char* titleId;
  std::uint32_t code;
};

// Alarm messages, tested in this order; the first row with a bit in common
// with the mask wins. The description id is the title id + "_DESCRIPTION".
constexpr AlarmRow kAlarmRows[] = {
    {0x100u, "ST_SRPM_ALARM", 15},   {0x200u, "ST_SACC_ALARM", 16},
    {0x400u, "ST_SHOME_ALARM", 17},  {0x800u, "ST_RADAT_ALARM", 18},
    {0x1000u, "ST_RAPWR_ALARM", 19}, {0x2000u, "ST_RATMP_ALARM", 20},
    {0x4000u, "ST_RAHW_ALARM", 21},  {0x8000u, "ST_MTHW_ALARM", 22},
    {0x10000u, "ST_MTLNK_ALARM", 23}, {0x20000u, "ST_MTOVC_ALARM", 24},
    {0x40000u, "ST_RMEM_ALARM", 25}, {0x80000u | 0x100000u, "ST_SUPP_ALARM", 26},
    {0x200000u, "ST_IODRV_ALARM", 27},
};

// The message of alarm kinds 2 to 5 when no row matches (kinds 0 and 1 have
// none). Kind 3 shares kind 2's code.
constexpr AlarmRow kAlarmFallback[kKinds] = {
    {0, "", 0},
    {0, "", 0},
    {0, "ST_RPM_FAIL", 29},
    {0, "ST_SACC_ALARM", 29},
    {0, "ST_BALANCE_FAIL", 31},
    {0, "ST_NOISE_FAIL", 32},
    {0, "", 0},
};

struct WarningRow {
  std::uint32_t bits;
  const char* titleId;
  const char* textId;
  std::uint32_t code;
};

// Warning messages: the first of rows 1 to 16 that matches...
constexpr WarningRow kWarningRows[] = {
    {0x800u, "ST_IOSUP_WARNING", "ST_IOSUP_WARNING_DESCRIPTION", 1},
    {0x1000u, "ST_RACLV_WARNING", "ST_RACLV_WARNING_DESCRIPTION", 2},
    {0x2000u, "ST_RAPWR_WARNING", "ST_RAPWR_WARNING_DESCRIPTION", 3},
    {0x40000u, "ST_CY_WARNING", "ST_CY_WARNING_DESCRIPTION", 13},
    {0x80000u, "ST_CYRPM_WARNING", "ST_CYRPM_WARNING_DESCRIPTION", 4},
    {0x100000u, "ST_CYUNB_WARNING", "ST_CYUNB_WARNING_DESCRIPTION", 5},
    {0x100u, "ST_FCCY_WARNING", "ST_FCCY_WARNING_DESCRIPTION", 6},
    {0x400u, "ST_FCCY_WARNING", "ST_WBEN_WARNING_DESCRIPTION", 8},
    {0x200u, "ST_FCSET_WARNING", "ST_FCSET_WARNING_DESCRIPTION", 7},
    {0x8000u, "ST_CYRPM0WARNING", "ST_CYRPM0WARNING_DESCRIPTION", 9},
    {0x10000u, "ST_CYRPMIWARNING", "ST_CYRPMIWARNING_DESCRIPTION", 10},
    {0x1000000u, "ST_CYRPMSWARNING", "ST_CYRPMSWARNING_DESCRIPTION", 37},
    {0x20000u, "ST_WB_BALANCING", "ST_UNBAL_WARNING_DESCRIPTION", 2},
    {0x200000u, "ST_MASS__WARNING", "ST_MASS__WARNING_DESCRIPTION", 11},
    {0x400000u, "ST_PARAM_WARNING", "ST_PARAM_WARNING_DESCRIPTION", 2},
    {0x4000u, "ST_MOTOR_WARNING", "ST_MOTOR_WARNING_DESCRIPTION", 12},
};
// ... unless one of these two matches (the first before the second): then
// it is the message, and its own bit alone is what an acknowledge clears.
// The first description id has no underscore before "DESCRIPTION": that is
// the id the language files carry.
constexpr WarningRow kNetworkWarningRows[] = {
    {0x20000000u, "ST_ETHERNET_DRIVER_FAILURE_WARNING", "ST_ETHERNET_DRIVER_FAILURE_WARNINGDESCRIPTION", 38},
    {0x40000000u, "ST_DUPLICATED_IP_ADDRESS_WARNING", "ST_DUPLICATED_IP_ADDRESS_WARNING_DESCRIPTION", 39},
};

bool validKind(int kind) { return kind >= 0 && kind < kKinds; }

}  // namespace

void poll(AlarmTableEntry* entries, std::uint32_t alarmWord, std::uint32_t warningWord) {
  AlarmTableEntry& warning = entries[kWarningKind];
  if ((warningWord & 0x1u) != 0) {
    warning.bActive = 1;
    warning.uMask = warningWord & ~0xFFu;
  } else {
    warning.bActive = 0;
    warning.uMask = 0;
  }
  for (int kind = 1; kind <= 5; ++kind) {
    AlarmTableEntry& e = entries[kind];
    if ((alarmWord & summaryBit(kind)) != 0) {
      e.bActive = 1;
      e.uMask |= alarmWord & kCollected[kind];
    } else {
      e.bActive = 0;
      e.uMask = 0;
    }
  }
}

Message message(int kind, std::uint32_t mask) {
  Message m;
  m.bits = mask;
  if (!validKind(kind)) return m;
  if (kind == kWarningKind) {
    const WarningRow* found = nullptr;
    for (const WarningRow& r : kWarningRows) {
      if ((mask & r.bits) != 0) {
        found = &r;
        break;
      }
    }
    for (const WarningRow& r : kNetworkWarningRows) {
      if ((mask & r.bits) != 0) {
        found = &r;
        m.bits = r.bits;
        break;
      }
    }
    if (found != nullptr) {
      m.titleId = found->titleId;
      m.textId = found->textId;
      m.code = found->code;
    }
    return m;
  }
  const AlarmRow* found = nullptr;
  for (const AlarmRow& r : kAlarmRows) {
    if ((mask & r.bits) != 0) {
      found = &r;
      break;
    }
  }
  if (found == nullptr && kAlarmFallback[kind].titleId[0] != '\0') found = &kAlarmFallback[kind];
  if (found != nullptr) {
    m.titleId = found->titleId;
    m.textId = QByteArray(found->titleId) + "_DESCRIPTION";
    m.code = found->code;
  }
  return m;
}

std::uint32_t summaryBit(int kind) {
  if (kind == kWarningKind) return 0x1u;
  if (kind >= 1 && kind <= 5) return 1u << kind;
  return 0;
}

int clearCommand(int kind) { return kind == kWarningKind ? kWarningClearCommand : kAlarmClearCommand; }

std::uint32_t acknowledge(AlarmTableEntry& entry, int kind, std::uint32_t bits) {
  entry.uMask &= ~bits;
  const std::uint32_t toSend = entry.uMask != 0 ? bits : bits | summaryBit(kind);
  entry.uCode = 0;
  entry.bActive = 0;
  entry.bVisible = 0;
  entry.bShown = 0;
  return toSend;
}

}  // namespace r7ktAlarms

// ============================================================================
// The controller's side.
// ============================================================================

namespace {

// The property of an alarm box that holds the kind it shows.
constexpr char kKindProperty[] = "alarmKind";

int boxKind(const QObject* box) {
  if (box == nullptr) return -1;
  bool ok = false;
  const int kind = box->property(kKindProperty).toInt(&ok);
  return ok && kind >= 0 && kind < r7ktAlarms::kKinds ? kind : -1;
}

}  // namespace

bool r7ktDirector::pollDeviceAlarms(int channel) {
  // One channel only: its entries are the table.
  if (channel != 0) return true;
  const std::uint32_t index = r7ktIndex(static_cast<std::uint32_t>(channel));
  const std::uint32_t alarmWord = r7ktData(115, index);
  const std::uint32_t warningWord = r7ktData(116, index);

  if (alarmWord == r7ktAlarms::kLostConnection) {
    // Once per connection: should the disconnect fail, the header timer
    // goes on and finds the same word on every update.
    if (!bConnectionLost) {
      bConnectionLost = true;
      if (connected) ConnectDeviceOperative();
      showMessageBox(messageError, tr("ST_CONNECTION_LOST_ERROR"), nullptr, -1);
    }
    return false;
  }
  r7ktAlarms::poll(sAlarm, alarmWord, warningWord);
  return true;
}

void r7ktDirector::showAlarmMessage(int channel, int kind) {
  if (channel != 0 || kind < 0 || kind >= r7ktAlarms::kKinds) return;
  AlarmTableEntry& e = sAlarm[kind];
  const r7ktAlarms::Message m = r7ktAlarms::message(kind, e.uMask);

  // One box per kind: the one still open gives way to the new one.
  closeAlarmBoxes(kind);
  e.bVisible = 1;
  e.uCode = m.bits;
  e.bShown = 1;

  const bool warning = kind == r7ktAlarms::kWarningKind;
  QWidget* parent = mainStack != nullptr ? mainStack->pagesContainer() : nullptr;
  auto* box = new QvxMessageBox(warning ? QvxMessageBox::WarningAck : QvxMessageBox::Alarm, 2, parent,
                                Qt::WindowFlags());
  box->setProperty(kKindProperty, kind);
  box->setBoxTitleColor(warning ? WidgetStyles::getWarningColor() : WidgetStyles::getAlarmColor());
  box->setBoxTitle(m.titleId[0] != '\0' ? tr(m.titleId) : QString());
  box->setBoxText(!m.textId.isEmpty() ? tr(m.textId.constData()) : QString());
  box->setBoxCode(QStringLiteral("%1").arg(m.code));
  pAlarmBox = box;
  qAlarmBoxes << box;
  connect(box, SIGNAL(customRightClicked()), this, SLOT(ackAlarm()));
  connect(box, SIGNAL(customLeftClicked()), this, SLOT(hideAlarm()));
  connect(box, SIGNAL(finished(int)), this, SLOT(alarmBoxFinished(int)));
  box->show();
}

void r7ktDirector::AlarmView() {
  for (int kind = 0; kind < r7ktAlarms::kKinds; ++kind) {
    if (sAlarm[kind].bActive != 0) {
      showAlarmMessage(0, kind);
      return;
    }
  }
}

int r7ktDirector::alarmKindToServe() const {
  if (auto* box = qobject_cast<QvxMessageBox*>(sender())) {
    const int kind = boxKind(box);
    // A box whose entry was acknowledged meanwhile has nothing left to do.
    return kind >= 0 && sAlarm[kind].bVisible != 0 ? kind : -1;
  }
  for (int kind = 0; kind < r7ktAlarms::kKinds; ++kind)
    if (sAlarm[kind].bVisible != 0) return kind;
  return -1;
}

void r7ktDirector::hideAlarm() {
  const int kind = alarmKindToServe();
  if (kind >= 0) sAlarm[kind].bVisible = 0;
}

void r7ktDirector::ackAlarm() {
  const int kind = alarmKindToServe();
  if (kind >= 0) ackAlarmEntry(0, kind, sAlarm[kind].uCode);
}

void r7ktDirector::ackAlarmEntry(int channel, int kind, std::uint32_t bits) {
  if (channel != 0 || kind < 0 || kind >= r7ktAlarms::kKinds) return;
  const std::uint32_t toSend = r7ktAlarms::acknowledge(sAlarm[kind], kind, bits);
  // A refused acknowledge leaves the device's bits set: the next poll raises
  // the entry again, and it pops up anew.
  r7ktDevice().command(r7ktAlarms::clearCommand(kind), r7ktIndex(static_cast<std::uint32_t>(channel)), toSend, 0, 0);
}

bool r7ktDirector::isAlarmPending() {
  for (int kind = 0; kind < r7ktAlarms::kWarningKind; ++kind)
    if (sAlarm[kind].bVisible != 0) return true;
  return false;
}

void r7ktDirector::setAlarmEntry(int channel, int kind, bool on, std::uint32_t code) {
  if (channel != 0 || kind < 0 || kind >= r7ktAlarms::kKinds) return;
  AlarmTableEntry& e = sAlarm[kind];
  if (on) {
    e.bVisible = 1;
    e.uCode = code;
    e.bShown = 1;
  } else {
    e.bVisible = 0;
  }
}

bool r7ktDirector::getAlarmEntry(int channel, int kind, std::uint32_t* code) {
  if (channel != 0 || kind < 0 || kind >= r7ktAlarms::kKinds) return false;
  const AlarmTableEntry& e = sAlarm[kind];
  if (e.bVisible != 0 && code != nullptr) *code = e.uCode;
  return e.bVisible != 0;
}

void r7ktDirector::alarmBoxFinished(int) {
  auto* box = qobject_cast<QvxMessageBox*>(sender());
  if (box == nullptr) return;
  const int kind = boxKind(box);
  // Closed without Hide or Acknowledge: as hidden.
  if (kind >= 0) sAlarm[kind].bVisible = 0;
  box->disconnect(this);
  box->deleteLater();
}

void r7ktDirector::closeAlarmBoxes(int kind) {
  for (int i = qAlarmBoxes.size() - 1; i >= 0; --i) {
    QvxMessageBox* box = qAlarmBoxes.at(i).data();
    if (box == nullptr) {
      qAlarmBoxes.removeAt(i);
      continue;
    }
    if (kind >= 0 && boxKind(box) != kind) continue;
    qAlarmBoxes.removeAt(i);
    box->disconnect(this);
    box->accept();
    box->deleteLater();
  }
}
