// The production page against the real server and the simulated device:
// the information and update menu and the user menu by connection, user
// level, production library and data version (with its boundary 9 and an
// unset item); entries that reach the device only with OK, in the device's
// own order, with the IP mode 1 of a production save; an entry of the wrong
// length that reaches nothing; a store the device does not carry out,
// reported.
#include <QCoreApplication>
#include <QJsonObject>
#include <cstring>

#include "gumodeldlista.h"
#include "gumodellistlista.h"
#include "gumodeloptionslista.h"
#include "guplainpagescontainer.h"
#include "maint_devsim.h"
#include "menutest.h"
#include "proglayout.h"
#include "r7ktdirector.h"
#include "r7zzserveri.h"
#include "r7zzuserlevel.h"
#include "testenv.h"
#include "titlewords.h"

using namespace mainttest;

namespace {

// Hardware word 0x2011: hardware class 2 (status item 138), whose page
// carries the MAC. Version "V2.0": data version 10 (status item 94).
const QStringList kProdDevice = {"--set", "0x00100000=0x2011", "--set", "0x00100001=0x56322E30"};

const QStringList kFormat = {
    "product code", "[A-Z0-9]*", "11",  "serial number",   "[0-9]*",        "10", "MAC", "[0-9A-Fa-f:]*", "17",
    "code and SN",  "[A-Z0-9]*", "21", "data-matrix MAC", "[0-9A-Fa-f ]*", "12",
};

class ProdDevice : public MaintDevsimFixture {
 protected:
  void connect(const QStringList& args) {
    device(args);
    d->ConnectDeviceOperative();
    ASSERT_TRUE(d->connected);
    // The device's data into view, as the header's poll latches it.
    ASSERT_EQ(r7zzServerI_Request(19), 0u);
    clearBoxes();
  }
  // The production page, reached as the user does. Its title and the
  // breadcrumb are in words, as on every page (prod_titles_test).
  guModelOptionsListA* openProduction() {
    titletest::WordsTranslator words;
    QCoreApplication::installTranslator(&words);
    d->InfoUpdate();
    EXPECT_EQ(shown(), d->infoUpdateMenu);
    EXPECT_EQ(d->infoUpdateMenu->textId(1), "XT_PRODUCTION");
    EXPECT_TRUE(d->infoUpdateMenu->progLayout()->clickCell(1, guModelDListA::ColText));
    EXPECT_EQ(shown(), d->productionPage);
    EXPECT_FALSE(container()->titleText().isEmpty());
    EXPECT_FALSE(titletest::showsTextId(container()->titleText())) << container()->titleText().toStdString();
    EXPECT_FALSE(titletest::showsTextId(container()->breadcrumbText())) << container()->breadcrumbText().toStdString();
    QCoreApplication::removeTranslator(&words);
    return d->productionPage;
  }
  // The keyboard answers each prompt with its text.
  void answers(const QMap<QString, QString>& byPrompt) {
    keyboard([byPrompt](const QvxKeyboardRequest& r) {
      return QvxKeyboardAnswer{byPrompt.value(r.title), byPrompt.contains(r.title)};
    });
  }
};

QString hex8(std::uint32_t v) { return QStringLiteral("0x%1").arg(v, 8, 16, QLatin1Char('0')).toUpper().replace("0X", "0x"); }

// The system store's writes of the production fields and the save, as the
// log shows them.
QStringList productionWrites(const QStringList& requests) {
  QStringList out;
  for (const QString& r : requests) {
    const std::uint32_t cmd = r.section('=', 0, 0).toUInt(nullptr, 16);
    const std::uint32_t low = cmd & 0xFFFFu;
    if (cmd == 0x00200003u || ((cmd >> 20) == 0x002u && (low == 0x000A || low == 0x000B || low == 0x000C)))
      out << r;
  }
  return out;
}

TEST_F(ProdDevice, EntriesReachTheDeviceWithOkOnly) {
  const QString store = path("store.json"), log = path("device.jsonl");
  connect(kProdDevice + QStringList{"--store", store, "--log", log});
  paramtest::ControlledDevsim* dev = devices.back().get();
  writeProdFormat(kFormat);
  menutest::loginAs(*d, 3);
  guModelOptionsListA* page = openProduction();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->getValue(0), "DEVSIM00001");
  EXPECT_EQ(page->getValue(2), "0B:0A:00:00:0F:0E");

  // A product code one character short: refused, nothing reaches the
  // server's copy of the device data.
  answers({{"ST_PRODUCT_CODE", "ABCDEFGHIJ"}});
  ASSERT_TRUE(page->progLayout()->clickCell(0, guModelOptionsListA::ColAction));
  EXPECT_EQ(boxes(), QStringList{"INVALID DATA!|"});
  EXPECT_FALSE(page->progLayout()->okcancIsVisible());
  ASSERT_EQ(r7zzServerI_Request(20), 0u);  // the client copy into view
  std::uint32_t c0 = 0;
  r7zzServerI_DataGet(131, 0, 0, 0, 0, &c0);
  EXPECT_EQ(c0, std::uint32_t('D'));
  ASSERT_EQ(r7zzServerI_Request(19), 0u);

  // Code and serial number from the data matrix, then the MAC.
  clearBoxes();
  answers({{"ST_DATAMATRIX_CODESN", "ABCDEFGHIJK0123456789"}, {"ST_DATAMATRIX_MACADD", "001122aabbcc"}});
  ASSERT_TRUE(page->progLayout()->clickCell(3, guModelOptionsListA::ColAction));
  ASSERT_TRUE(page->progLayout()->clickCell(4, guModelOptionsListA::ColAction));
  EXPECT_TRUE(boxes().isEmpty()) << boxes().join(' ').toStdString();
  EXPECT_EQ(page->getValue(0), "ABCDEFGHIJK");
  EXPECT_EQ(page->getValue(1), "0123456789");
  EXPECT_EQ(page->getValue(2), "00:11:22:aa:bb:cc");
  ASSERT_TRUE(page->progLayout()->okcancIsVisible());
  // Nothing reaches the device before OK.
  EXPECT_EQ(dev->get("Prod__Code[0]"), QString::number('D'));
  const QString before = path("before.json");
  ASSERT_TRUE(dev->save(before));
  const QJsonObject old = readJson(before).value("system").toObject();
  ASSERT_FALSE(old.isEmpty());

  ASSERT_TRUE(page->progLayout()->clickOk());
  EXPECT_TRUE(boxes().isEmpty()) << boxes().join(' ').toStdString();
  EXPECT_FALSE(page->progLayout()->okcancIsVisible());
  ASSERT_TRUE(waitFor([&] { return readJson(store).value("system").toObject().value("Ip____Mode").toInt() == 1; }));

  // What the device stores.
  const QJsonObject sys = readJson(store).value("system").toObject();
  QStringList expected;
  const QByteArray code = "ABCDEFGHIJK", serial = "0123456789";
  auto field = [&](const QString& name, std::uint32_t value, std::uint32_t word) {
    EXPECT_EQ(std::uint32_t(sys.value(name).toDouble()), value) << name.toStdString();
    if (std::uint32_t(old.value(name).toDouble()) != value) expected << hex8(word) + "=" + hex8(value);
  };
  for (int i = 0; i < 12; ++i)
    field(QStringLiteral("Prod__Code[%1]").arg(i), i < 11 ? std::uint8_t(code[i]) : 0u, 0x0020000Au | (i << 16));
  for (int i = 0; i < 11; ++i)
    field(QStringLiteral("ProdSerial[%1]").arg(i), i < 10 ? std::uint8_t(serial[i]) : 0u, 0x0020000Bu | (i << 16));
  field("Mac___Addr[0]", 0xAA221100u, 0x0020000Cu);
  field("Mac___Addr[1]", 0x0000CCBBu, 0x0021000Cu);
  // A production save sets the device's IP mode 1 (automatic addressing).
  field("Ip____Mode", 1u, 0x0025000Cu);
  expected << "0x00200003=0x00000000";
  ASSERT_GT(expected.size(), 20);
  // Each changed field once, in the store's order, then the save.
  EXPECT_EQ(productionWrites(loggedRequests(log)), expected);
}

// Cancel drops what was entered: the page shows the device's values again at
// once (not only when it is opened anew), the server's copy holds them, the
// device received nothing, and the next entry starts from the device's
// value. Each kind of entry on its own, then all of them before one Cancel.
TEST_F(ProdDevice, CancelShowsTheDevicesValuesAgain) {
  const QString log = path("device.jsonl");
  connect(kProdDevice + QStringList{"--log", log});
  writeProdFormat(kFormat);
  menutest::loginAs(*d, 3);
  guModelOptionsListA* page = openProduction();
  ASSERT_NE(page, nullptr);
  const QStringList device = {page->getValue(0), page->getValue(1), page->getValue(2)};
  ASSERT_EQ(device[0], "DEVSIM00001");
  ASSERT_EQ(device[2], "0B:0A:00:00:0F:0E");
  const QStringList requestsBefore = productionWrites(loggedRequests(log));

  const struct {
    const char* what;
    QList<int> rows;  // clicked in this order
  } cases[] = {
      {"product code", {0}},
      {"serial number", {1}},
      {"MAC address", {2}},
      {"data-matrix code and serial number", {3}},
      {"data-matrix MAC address", {4}},
      {"every entry", {0, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clearBoxes();
    answers({{"ST_PRODUCT_CODE", "ABCDEFGHIJK"},
             {"ST_SERIAL_NUMBER", "0123456789"},
             {"ST_MAC_ADDRESS", "01:23:45:67:89:AB"},
             {"ST_DATAMATRIX_CODESN", "KJIHGFEDCBA9876543210"},
             {"ST_DATAMATRIX_MACADD", "001122aabbcc"}});
    for (int row : c.rows) ASSERT_TRUE(page->progLayout()->clickCell(row, guModelOptionsListA::ColAction));
    ASSERT_TRUE(boxes().isEmpty()) << boxes().join(' ').toStdString();
    ASSERT_TRUE(page->progLayout()->okcancIsVisible());
    ASSERT_NE(QStringList({page->getValue(0), page->getValue(1), page->getValue(2)}), device);

    ASSERT_TRUE(page->progLayout()->clickCancel());
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(' ').toStdString();
    EXPECT_FALSE(page->progLayout()->okcancIsVisible());
    EXPECT_EQ(QStringList({page->getValue(0), page->getValue(1), page->getValue(2)}), device);
    EXPECT_EQ(page->getValue(3), QString());
    EXPECT_EQ(page->getValue(4), QString());
    ASSERT_EQ(r7zzServerI_Request(20), 0u);  // the client copy into view
    std::uint32_t c0 = 0;
    r7zzServerI_DataGet(131, 0, 0, 0, 0, &c0);
    EXPECT_EQ(c0, std::uint32_t('D'));
    ASSERT_EQ(r7zzServerI_Request(19), 0u);

    // The next entry's keyboard starts from the device's value.
    QStringList initial;
    keyboard([&initial](const QvxKeyboardRequest& r) {
      initial << r.initialText;
      return QvxKeyboardAnswer{QString(), false};
    });
    for (int row : {0, 1, 2}) ASSERT_TRUE(page->progLayout()->clickCell(row, guModelOptionsListA::ColAction));
    EXPECT_EQ(initial, device);
    EXPECT_FALSE(page->progLayout()->okcancIsVisible());
  }
  // Nothing was stored in the device.
  EXPECT_EQ(productionWrites(loggedRequests(log)), requestsBefore);
}

TEST_F(ProdDevice, AStoreTheDeviceDoesNotCarryOutIsReported) {
  // The device refuses every save.
  connect(kProdDevice + QStringList{"--fault", "error-word#0x00200003@always"});
  writeProdFormat(kFormat);
  menutest::loginAs(*d, 3);
  guModelOptionsListA* page = openProduction();
  ASSERT_NE(page, nullptr);
  answers({{"ST_SERIAL_NUMBER", "0123456789"}});
  ASSERT_TRUE(page->progLayout()->clickCell(1, guModelOptionsListA::ColAction));
  ASSERT_TRUE(page->progLayout()->clickOk());
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_TRUE(boxes()[0].startsWith("ST_COMMUNICATION_ERROR|")) << boxes()[0].toStdString();
  EXPECT_NE(boxes()[0], "ST_COMMUNICATION_ERROR|");
  // Not shown as saved: the edit stays open.
  EXPECT_TRUE(page->progLayout()->okcancIsVisible());
}

// Writes status item 94 into the client copy of the device data image, where
// the controller reads it (the server writes that copy only on a latch).
void writeItem94(std::int32_t value) {
  R7ZZSrvCliCommU* comm = r7zzServerI_CommBlockGet();
  ASSERT_NE(comm, nullptr);
  ASSERT_TRUE(r7zzSrvCli_LockShare());
  std::memcpy(comm->bfRaw + R7ZZ_OFS_IMAGE + 8u, &value, sizeof value);
  r7zzSrvCli_ReleaseShare();
}

// The two menus by connection, user level, production library and data
// version (status item 94). The server gives 7 for a "V1.7" device and 10
// for "V2.0"; no version word gives the boundary 9 or an unset item (-1,
// which a signed reading keeps below the production's 10), so those rows
// write the item over what a "V2.0" device gave, just before the menu is
// filled.
TEST_F(ProdDevice, InformationAndUserMenusByStateLevelLibraryAndDataVersion) {
  const QString absent = QString::fromStdString(t4kvrtest::tempDir()) + "/no-library/libt4kzzprod.so";
  const struct {
    const char* versionWord;
    std::int32_t item94;
    bool written;  // over what the device gave
  } versions[] = {
      {"0x56312E37", 7, false},  // "V1.7"
      {"0x56322E30", 10, false},  // "V2.0"
      {"0x56322E30", 9, true},
      {"0x56322E30", -1, true},
  };
  for (const auto& version : versions) {
    device({"--set", "0x00100000=0x2011", "--set", QStringLiteral("0x00100001=%1").arg(version.versionWord)});
    for (bool connected : {false, true}) {
      if (connected != d->connected) d->ConnectDeviceOperative();
      ASSERT_EQ(d->connected, connected);
      for (bool library : {false, true}) {
        for (int level = 0; level < 4; ++level) {
          SCOPED_TRACE(QStringLiteral("item 94 %1 %2 library %3 level %4")
                           .arg(version.item94)
                           .arg(connected ? "connected" : "disconnected")
                           .arg(library ? "present" : "absent")
                           .arg(level)
                           .toStdString());
          userLevelProdLibrarySet(QString());
          menutest::loginAs(*d, level);
          userLevelProdLibrarySet(library ? QString() : absent);
          if (connected) {
            // The device's data into view (the request returns once the
            // server has copied it), then the row's item over it.
            ASSERT_EQ(r7zzServerI_Request(19), 0u);
            if (version.written) {
              ASSERT_NO_FATAL_FAILURE(writeItem94(version.item94));
            }
            std::uint32_t item94 = 0;
            r7zzServerI_StatGet(94, &item94);
            ASSERT_EQ(std::int32_t(item94), version.item94);
          }

          d->InfoUpdate();
          EXPECT_EQ(shown(), d->infoUpdateMenu);
          QStringList rows;
          QList<bool> usable;
          for (int r = 0; r < d->infoUpdateMenu->rowCount(); ++r) {
            rows << d->infoUpdateMenu->textId(r);
            usable << d->infoUpdateMenu->isRowClickable(r);
          }
          if (!connected) {
            EXPECT_EQ(rows, QStringList({"XT_INFORMATION", "XT_UPDATE"}));
            EXPECT_EQ(usable, QList<bool>({true, level != 0}));
          } else if (library && version.item94 > 9) {
            EXPECT_EQ(rows, QStringList({"XT_INFORMATION", "XT_PRODUCTION"}));
            EXPECT_EQ(usable, QList<bool>({true, level == 3}));
          } else {
            EXPECT_EQ(rows, QStringList({"XT_INFORMATION"}));
          }

          d->Users();
          EXPECT_EQ(shown(), d->userList);
          QStringList users;
          for (int r = 0; r < d->userList->rowCount(); ++r) users << d->userList->text(r);
          QStringList want = {"END USER", "OEM USER", "SERVICE USER"};
          if (library) want << "PROD USER";
          EXPECT_EQ(users, want);
          EXPECT_EQ(d->userList->selected(), level < users.size() ? level : -1);
          d->Home();
        }
      }
    }
    if (d->connected) d->ConnectDeviceOperative();
    devices.clear();
  }
}

}  // namespace
