/*
 * Helpers shared by the controller's menu slots and connection pages. The page helpers reach the
 * page container through the director's main window stack, and they return null or do nothing when
 * there is none. menuOpenParamPage creates, registers, wires and shows a parameter page, then
 * checks whether the page-change handler left it in place before starting it. The settings helpers
 * open the settings file for every single read or write. The IPv4 helpers convert between dotted
 * text and four octets.
 */
#include "r7zzmenuutils.h"

#include <QPointer>
#include <QRegExp>
#include <QRegExpValidator>
#include <QStringList>

#include "gumainstack.h"
#include "gulistpage.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "paramviewer.h"
#include "qvxkeyboard.h"
#include "r7zzdirector.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "widgetutils.h"

guPlainPagesContainer* menuContainer(const r7zzDirector& director) {
  guMainStack* stack = director.mainStackGet();
  return stack ? stack->pagesContainer() : nullptr;
}

guPlainBar* menuHeader(const r7zzDirector& director) {
  guPlainPagesContainer* c = menuContainer(director);
  return c ? c->header() : nullptr;
}

void menuDeviceScanOutcomeShow(r7zzDirector& director) {
  guPlainPagesContainer* container = menuContainer(director);
  if (container == nullptr) return;
  QWidget* shown = container->getPage();
  guListPage* list = nullptr;
  if (shown != nullptr && shown == director.ethDevicesList) list = director.ethDevicesList;
  if (shown != nullptr && shown == director.ipAddrSelList) list = director.ipAddrSelList;
  if (list == nullptr) return;
  // An empty list alone reads like a page that is still loading.
  container->setDescr(list->rowCount() == 0 ? r7zzDirector::tr("ST_NO_DEVICE_FOUND")
                                            : WidgetUtils::trId(container->pageHelpId(shown)));
}

void menuConnectHomeBack(const r7zzDirector& director, QWidget* page) {
  guPlainBar* header = menuHeader(director);
  if (!header || !page) return;
  QObject::connect(page, SIGNAL(enablingHomeSIGN(bool)), header, SLOT(setHomeButtonEnabled(bool)));
  QObject::connect(page, SIGNAL(enablingBackSIGN(bool)), header, SLOT(setBackButtonEnabled(bool)));
}

ParamViewer* menuOpenParamPage(r7zzDirector& director, const QString& key, const QString& title,
                               bool connectHomeBack) {
  guPlainPagesContainer* container = menuContainer(director);
  if (!container) return nullptr;
  ParamViewer* page = director.createParamPage(key);
  if (!page) return nullptr;
  // tempParamPage is set before showPage so that pageLeave later recognises the page, stops it,
  // removes it and deletes it.
  director.tempParamPage = page;
  if (connectHomeBack) menuConnectHomeBack(director, page);
  container->addPage(page, title, title);
  // pageLeave only calls deleteLater, so the guard stays valid until the event loop runs. The
  // checks on tempParamPage (reset by pageLeave) and on the current page are what detect that the
  // page was left.
  QPointer<ParamViewer> guard(page);
  director.showPage(page, true);
  // A refused page has been left (stopped, removed, deleted later) by the
  // page-change handler: it must not be started after its stop.
  if (guard && director.tempParamPage == page && director.currentPage() == page) page->enterParam();
  return page;
}

void menuDiscardPage(r7zzDirector& director, QWidget* oldPage, QWidget* newPage) {
  if (!oldPage || oldPage == newPage) return;
  if (guPlainPagesContainer* container = menuContainer(director)) container->removePage(oldPage);
  // The page is destroyed only when control returns to the event loop, not while a caller may
  // still be running inside one of its signals.
  oldPage->deleteLater();
}

QString menuKeyboardEntry(QWidget* parent, int kind, const QString& title, const QString& initial,
                          const QString& pattern, bool password, bool* confirmed) {
  // The validator outlives the keyboard (which only refers to it) and goes
  // with this entry.
  QRegExpValidator validator(QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp));
  auto* kb = new QvxKeyboard(kind, title, initial, 2, parent);
  if (password) kb->setKBTextEchoMode(QLineEdit::Password);
  kb->setKBTextValidator(&validator);
  bool ok = false;
  const QString text = kb->execKB(&ok);
  // The keyboard is deleted before the stack validator goes out of scope, so it never refers to a
  // destroyed validator.
  delete kb;
  if (confirmed) *confirmed = ok;
  return ok ? text : initial;
}

bool menuSettingWrite(const QString& key, const QVariant& value) {
  // A new SettingsXml is opened on the path for each call, so each write reaches the file at once
  // and no handle is kept between calls.
  SettingsXml settings(settingsFilePath());
  return settings.setValue(key, value);
}

QVariant menuSettingRead(const QString& key) {
  SettingsXml settings(settingsFilePath());
  return settings.value(key);
}

bool menuIpv4Parse(const QString& text, std::uint8_t octets[4]) {
  const QStringList parts = text.split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  std::uint8_t out[4] = {};
  for (int i = 0; i < 4; ++i) {
    const QString& p = parts.at(i);
    // Only one to three ASCII digits are allowed. Signs, spaces and empty parts such as in
    // "1..2.3" fail, while "010" passes as 10.
    if (p.isEmpty() || p.size() > 3) return false;
    for (const QChar ch : p)
      if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return false;
    const int v = p.toInt();
    // With three digits the value is at most 999, so this rejects 256 to 999.
    if (v > 255) return false;
    out[i] = static_cast<std::uint8_t>(v);
  }
  // The octets are copied only after all four parts pass, so a failed parse leaves the caller's
  // array unchanged.
  for (int i = 0; i < 4; ++i) octets[i] = out[i];
  return true;
}

QString menuIpv4Text(const std::uint8_t octets[4]) {
  return QStringLiteral("%1.%2.%3.%4").arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]);
}
