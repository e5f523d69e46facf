// Rows that used to end in nothing: the panel file-system update whose
// console does not open without a word from the console code (the device
// offers no console, the device does not become ready on the network, the link
// settings cannot be read), and the lists of detected devices after a scan
// that found none.
#include <functional>

#include "gulistpage.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "menutest.h"
#include "qtprint.h"
#include "qvxmessagebox.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

using namespace menutest;

namespace {

class SilentEnds : public MenuFixture {
 protected:
  QModelIndex row(guModelDListA* list, int r) { return list->model()->index(r, guModelDListA::ColText); }
  QStringList boxTexts() const {
    QStringList out;
    for (const QvxMessageBoxRequest& r : QvxMessageBox::requests()) out << r.text;
    return out;
  }
  void linkSettings(int connMode, const char* address) {
    SettingsXml s(settingsFilePath());
    ASSERT_TRUE(s.setValue(QStringLiteral("link/connMode"), connMode));
    ASSERT_TRUE(s.setValue(QStringLiteral("link/communicationIpAddr"), QString::fromLatin1(address)));
  }
};

// Each way the console stays closed is told once; a console that opened
// leads to the drives list without a box, and a failure the console code
// reported already (its own box) is not told twice.
TEST_F(SilentEnds, PanelFileSystemUpdateTellsWhyTheConsoleStaysClosed) {
  struct Case {
    const char* name;
    int answer;
    const char* address;
    QStringList boxes;
    bool drives;
  } cases[] = {
      {"console open", 1, "127.0.0.1", {}, true},
      {"device offers no console", 0, "127.0.0.1", {"ST_NO_DEVICE_CONSOLE"}, false},
      {"device not ready on the network", -2, "127.0.0.1", {"ST_DEVICE_NOT_READY_ON_NETWORK"}, false},
      {"told by the console code", -1, "127.0.0.1", {}, false},
      {"address that cannot be used", -1, "300.1.1.1", {"ST_CONNECTION_ERROR"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(linkSettings(1, c.address));
    d->Home();
    d->showPage(d->advUpdateMenu, true);
    maint.connectAnswer = c.answer;
    QvxMessageBox::clearRequests();
    d->selAdvUpdate(row(d->advUpdateMenu, 1));
    EXPECT_EQ(boxTexts(), c.boxes);
    EXPECT_EQ(shown(), c.drives ? static_cast<QWidget*>(d->drivesMenu) : d->advUpdateMenu);
  }
}

// The two lists of detected devices: opened or refreshed after a scan that
// found nothing, the help line says so; with a device listed, the page's
// own help line is back.
TEST_F(SilentEnds, AScanThatFindsNothingSaysSoOnThePage) {
  struct Page {
    const char* name;
    int connRow;  // row of the Ethernet configuration menu that opens it
    std::function<guListPage*()> list;
    std::function<void()> addDevice;
  } pages[] = {
      {"address selection", 0, [this] { return static_cast<guListPage*>(d->ipAddrSelList); },
       [this] { d->ipAddrSelList->addRow(QStringLiteral("192.168.0.10\t(T4K0000001)"), false); }},
      {"detected devices", 1, [this] { return static_cast<guListPage*>(d->ethDevicesList); },
       [this] { d->ethDevicesList->addRow(QStringLiteral("T4K0000001"), QString(), false); }},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.name);
    d->Home();
    d->ipAddrSelList->clear();
    d->ethDevicesList->clear();
    // The stub's scan finds what the list holds.
    d->selEthConf(row(d->ethConfMenu, p.connRow));
    ASSERT_EQ(shown(), p.list());
    EXPECT_EQ(container()->descrText(), "ST_NO_DEVICE_FOUND");

    // A refresh that finds a device brings the page's help back ...
    p.addDevice();
    d->FnButtonClick();
    const QString help = container()->pageHelpId(p.list());
    EXPECT_EQ(container()->descrText(), help);
    // ... and one that finds none again says so.
    d->ipAddrSelList->clear();
    d->ethDevicesList->clear();
    d->FnButtonClick();
    EXPECT_EQ(container()->descrText(), "ST_NO_DEVICE_FOUND");

    // Opened with a device listed: the page's own help line.
    d->Back();
    p.addDevice();
    d->selEthConf(row(d->ethConfMenu, p.connRow));
    ASSERT_EQ(shown(), p.list());
    EXPECT_EQ(container()->descrText(), help);
  }
}

}  // namespace
