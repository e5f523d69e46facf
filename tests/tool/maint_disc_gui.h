#pragma once
// The whole controller with the Ethernet discovery installed behind its
// maintenance seam, on the test network with the simulated devices (see
// maint_disc_support.h), message boxes and keyboard answered by the test.
#include <QTimer>

#include "clickablelabel.h"
#include "ethmaintenance.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "maint_disc_support.h"
#include "menutest.h"
#include "proglayout.h"
#include "r7zzmenuutils.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

namespace disctest {

class DiscPages : public menutest::MenuFixture {
 protected:
  void SetUp() override {
    if (!discnet::state().ok) GTEST_SKIP() << discnet::state().why;
    menutest::MenuFixture::SetUp();
    d->maintenance = &eth;
    rig.setUp(30);
    menuSettingWrite(QStringLiteral("link/connMode"), 1);
  }
  void TearDown() override {
    if (stack != nullptr) menutest::MenuFixture::TearDown();
    rig.tearDown();
  }

  static void configured(const QString& address) {
    menuSettingWrite(QStringLiteral("link/communicationIpAddr"), address);
  }
  static QString setting(const char* key) {
    return SettingsXml(settingsFilePath()).value(QLatin1String(key)).toString();
  }
  bool functionButtonShown() const { return header()->functionButton()->isVisibleTo(stack); }
  bool homeClickable() const { return header()->homeButton()->isClickEnabled(); }
  bool backClickable() const { return header()->backButton()->isClickEnabled(); }
  QStringList selectionRows() const {
    QStringList rows;
    for (int r = 0; r < d->ipAddrSelList->rowCount(); ++r) rows << d->ipAddrSelList->text(r);
    return rows;
  }
  QStringList deviceRows() const {
    QStringList rows;
    for (int r = 0; r < d->ethDevicesList->rowCount(); ++r) rows << d->ethDevicesList->textId(r);
    return rows;
  }
  // Runs f on the GUI thread while the next discovery worker is waited for.
  static void duringWait(std::function<void()> f) { QTimer::singleShot(30, f); }

  EthMaintenance eth;
  Rig rig;
};

}  // namespace disctest
