// Gallery scenes of the page kinds: main window with grid menu, list pages,
// options pages with OK/Cancel, message boxes and the on-screen keyboard.
#include <QApplication>
#include <QHeaderView>
#include <QRegExpValidator>
#include <QTableView>

#include "buttonbar.h"
#include "gallery.h"
#include "gugridmenu.h"
#include "gumainstack.h"
#include "gumodelb.h"
#include "gumodeldlista.h"
#include "gumodelglista.h"
#include "gumodellistlista.h"
#include "gumodelmlista.h"
#include "gumodeloptionslista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "modeld.h"
#include "modeloptions.h"
#include "modelvalue.h"
#include "plainpage.h"
#include "proglayout.h"
#include "qvxkeyboard.h"
#include "qvxmessagebox.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

// Both size arguments get the same rescaled size. The SVG is read from the menu folder of the
// resources and tinted with the primary colour. The caller's fill value is passed through as the
// last argument, for example 95 for most settings icons and 75 for the backup icon.
QPixmap menuIcon(const QString& file, int w, int h, int fill) {
  const QSize s(WidgetStyles::rescaled(w), WidgetStyles::rescaled(h));
  return WidgetUtils::getPixmapFromSVG(QStringLiteral(":/IMAGES/images/menu/") + file, s,
                                       WidgetStyles::getPrimaryColor(), true, s, fill);
}

// Same as menuIcon, but it reads from the logo folder, passes an invalid QColor() instead of a
// tint, and always passes 100 as the last argument.
QPixmap logo(const QString& file, int w, int h) {
  const QSize s(WidgetStyles::rescaled(w), WidgetStyles::rescaled(h));
  return WidgetUtils::getPixmapFromSVG(QStringLiteral(":/IMAGES/images/logo/") + file, s, QColor(), true, s, 100);
}

// The grid is created with the stack as its parent, so it is destroyed with the scene. Its three
// cells all sit in row 0, columns 0 to 2.
guGridMenu* homeMenu(QWidget* parent) {
  auto* m = new guGridMenu(logo("quorvex.svg", 131, 14), logo("t4kvr.svg", 52, 13), parent);
  m->addContent(0, 0, "XT_DASHBOARDS", menuIcon("maindash.svg", 104, 96, 100));
  m->addContent(0, 1, "XT_PROGRAMMING", menuIcon("mainprog.svg", 94, 94, 100));
  m->addContent(0, 2, "XT_SETTOPT", menuIcon("mainsett.svg", 104, 88, 100));
  return m;
}

// The rows of model in the layout's table, with a separator line before
// the value column and the value column taking the free width.
void showRows(ProgLayout* layout, QAbstractItemModel* model, int valueColumn) {
  // The model is set before the header is configured, because the header's sections come from the
  // model, and setting a model afterwards would reset their resize modes.
  layout->viewPtr()->setModel(model);
  // The separator goes between the column before the value and the value column itself. For
  // example, valueColumn 2 puts it between columns 1 and 2.
  layout->viewSetColumnSeparator(valueColumn - 1, valueColumn);
  // Last-section stretching is turned off so that only the value column takes the free width, even
  // when it is not the last column.
  layout->viewPtr()->horizontalHeader()->setStretchLastSection(false);
  layout->viewPtr()->horizontalHeader()->setSectionResizeMode(valueColumn, QHeaderView::Stretch);
}

// A main window showing page over the home page, header and status bar set
// as after a connect.
guMainStack* frame(QWidget* page, const QString& title, const QString& help, bool connected = true) {
  // The home grid is added first and marked as the home page, so every scene has it under whatever
  // page it shows.
  auto* stack = new guMainStack();
  guPlainPagesContainer* c = stack->pagesContainer();
  guGridMenu* home = homeMenu(stack);
  c->addPage(home, "XT_HOME", "XT_HOME");
  c->homePage(home);
  if (page) {
    // The page is reparented to the stack so that it goes with the scene, like the home grid.
    page->setParent(stack);
    c->addPage(page, title, help);
    c->showPage(page, true);
  }
  // Home and Back are enabled only when a page sits over the home grid; homeScene passes nullptr
  // and gets both disabled.
  c->header()->setHomeButtonEnabled(page != nullptr);
  c->header()->setBackButtonEnabled(page != nullptr);
  // The function button is hidden for every scene; busyHeaderScene makes it visible again after
  // this returns.
  c->header()->functionButton()->setVisible(false);
  guStatusBar* sb = c->statusBar();
  sb->updateConnectionStatus(connected);
  if (connected) {
    const QSize s(WidgetStyles::rescaled(49), WidgetStyles::rescaled(44));
    // When connected, the mode icon is a rescaled 49x44 SVG drawn inside a rescaled 67x60 size,
    // and the alarm status is 0.
    sb->updateModeStatus(WidgetUtils::getPixmapFromSVG(":/IMAGES/images/auto/AUTO_ACT30.svg", s,
                                                       WidgetStyles::getOnPrimaryColor(), true,
                                                       QSize(WidgetStyles::rescaled(67), WidgetStyles::rescaled(60)),
                                                       100),
                         true);
    sb->updateAlarmStatus(0);
  } else {
    // When not connected, the numeric overloads are used for mode and alarm instead of a pixmap.
    sb->updateModeStatus(2);
    sb->updateAlarmStatus(3);
  }
  sb->updateBottomLabel("SERVICE USER");
  return stack;
}

QWidget* homeScene() {
  // A null page and connected false give the bare home grid with the disconnected status bar.
  auto* stack = frame(nullptr, QString(), QString(), false);
  return stack;
}

QWidget* settingsGridScene() {
  // The grid has no logos. It has six cells in two rows of three, and each fill value is passed
  // through menuIcon.
  auto* g = new guGridMenu(QPixmap(), QPixmap());
  g->addContent(0, 0, "XT_OPTIONS", menuIcon("generaloptions.svg", 90, 85, 95));
  g->addContent(0, 1, "XT_HWPROG", menuIcon("hwprogramming.svg", 88, 94, 95));
  g->addContent(0, 2, "XT_INFOUPDATE", menuIcon("update.svg", 62, 58, 100));
  g->addContent(1, 0, "XT_USER", menuIcon("accounts.svg", 92, 88, 95));
  g->addContent(1, 1, "XT_TESTBIT", menuIcon("testbit.svg", 91, 45, 100));
  g->addContent(1, 2, "XT_BPKRES", menuIcon("backupandrestore.svg", 102, 92, 75));
  const QSize s(WidgetStyles::rescaled(62), WidgetStyles::rescaled(61));
  // Cell (1,1) is redrawn with false in the fourth pixmap argument, where menuIcon passes true,
  // and is handed to enableContent with false.
  g->enableContent(1, 1,
                   WidgetUtils::getPixmapFromSVG(":/IMAGES/images/menu/testbit.svg", s, WidgetStyles::getPrimaryColor(),
                                                 false, s, 100),
                   false);
  // The grid is passed as the page, so frame reparents it and shows it over the home grid.
  return frame(g, "XT_SETTOPT", "XT_OPTANDUTILITY");
}

QWidget* dashboardListScene() {
  auto* l = new guModelDListA(nullptr, false, nullptr);
  l->addRow("XT_BALA_DASHBOARD", "", false);
  l->addRow("XT_BALM_DASHBOARD", "", false);
  // This is the only row with true as its third argument.
  l->addRow("XT_BALP_DASHBOARD", "", true);
  l->addRow("XT_SURV_DASHBOARD", "", false);
  l->addRow("XT_HOME_DASHBOARD", "", false);
  // Indices count from zero, so 4 is the fifth row, XT_HOME_DASHBOARD.
  l->setReadOnly(4, true);
  return frame(l, "XT_DASHBOARDS", "XT_DASHBLIST");
}

QWidget* connectionMenuScene() {
  auto* l = new guModelDListA(nullptr, false, nullptr);
  l->addRow("XT_CONNECTION_CONFIGURATION", "", false);
  l->addRow("XT_COM_CONFIGURATION", "", false);
  l->addRow("XT_ETHERNET_CONFIGURATION", "", false);
  // Index 1 is the second row, XT_COM_CONFIGURATION. The scene is framed as not connected.
  l->setReadOnly(1, true);
  return frame(l, "XT_CONNECTION_PARAMETERS", "XT_CONNECTION_PARAMETERS", false);
}

QWidget* setListScene() {
  auto* l = new guModelMListA();
  const QSize del(WidgetStyles::rescaled(29), WidgetStyles::rescaled(36));
  const QSize cpy(WidgetStyles::rescaled(30), WidgetStyles::rescaled(40));
  const QSize box(WidgetStyles::rescaled(66), WidgetStyles::rescaled(62));
  const QColor c = WidgetStyles::getOnBackgroundColor();
  // The lambda captures the colour and the box size by reference; both are locals that outlive
  // every call made here.
  auto px = [&](const char* f, QSize s, bool on) {
    return WidgetUtils::getPixmapFromSVG(QString(":/IMAGES/images/controls/") + f, s, c, on, box, 100);
  };
  // Each row receives both lists, drawn with true and with false, and uses the same two icons in
  // the same order.
  const QList<QPixmap> on = {px("delete.svg", del, true), px("copy.svg", cpy, true)};
  const QList<QPixmap> off = {px("delete.svg", del, false), px("copy.svg", cpy, false)};
  // Only the first row has false in its first flag; the other two rows have both flags true.
  l->addRow(on, off, {false, true}, "1");
  l->addRow(on, off, {true, true}, "3");
  l->addRow(on, off, {true, true}, "6");
  return frame(l, "XT_PROGRAMMING", "XT_SETPAGE");
}

QWidget* choiceListScene() {
  auto* l = new guModellistListA();
  l->addRow("115200", false);
  // The second row, 230400, is the only one passed true.
  l->addRow("230400", true);
  l->addRow("460800", false);
  l->addRow("921600", false);
  return frame(l, "XT_BAUD_RATE", "XT_BAUD_RATE", false);
}

QWidget* optionsListScene() {
  auto* l = new guModelOptionsListA();
  // The first two rows are passed 1 as their last argument and the third row is passed 0, so the
  // scene shows both kinds together.
  l->addRow("ST_CONNECTION_TYPE", "", "ST_ETHERNET_PORT", 1);
  l->addRow("ST_CONNECTION_TIMEOUT", "", "ST_TIMEOUT_NORMAL", 1);
  l->addRow("XT_COMMUNICATION_PORT", "", "1", 0);
  // OK/Cancel is made visible on this page, since the list has no such button bar of its own.
  l->progLayout()->okcancSetVisible(true);
  return frame(l, "XT_CONNECTION_CONFIGURATION", "XT_CONNECTION_CONFIGURATION", false);
}

QWidget* paramOptionsScene() {
  auto* page = new PlainPage(0, nullptr);
  // The model and the layout both take the page as parent and are destroyed with it.
  auto* model = new ModelOptions(page);
  auto* layout = new ProgLayout(page, true, nullptr, 100);
  model->append("XT_RPM_MIN", WidgetUtils::getUnitIconPath(30, 0, 0), "120", 0, true);
  model->append("XT_RPM_MAX", WidgetUtils::getUnitIconPath(30, 0, 0), "6000", 0, true);
  model->append("XT_RPM_MODE", "", "XT_RPM_DEFAULT", 1, true);
  model->append("XT_AUTO_ZEROING", "", "", 2, true);
  // Row 3 is XT_AUTO_ZEROING, appended on the line above. setChecked and setTarget only refer to
  // rows that already exist, so each call stays after its append.
  model->setChecked(3, true, true);
  model->append("XT_CONNECTED", "", "", 5, false);
  // Row 4 is XT_CONNECTED, the row just appended.
  model->setTarget(4, 1, true);
  model->append("XT_ACC_MAX", WidgetUtils::getUnitIconPath(11, 0, 0), "250.00", 0, false);
  // The value column is 2 here, so the separator falls between columns 1 and 2.
  showRows(layout, model, 2);
  layout->okcancSetVisible(true);
  return frame(page, "XT_RPM_MODE", "XT_RPM_MODE");
}

QWidget* paramValuesScene() {
  auto* page = new PlainPage(0, nullptr);
  auto* model = new ModelValue(page);
  // Unlike the options pages, this layout is built with false as its second argument.
  auto* layout = new ProgLayout(page, false, nullptr, 100);
  const QString unit = WidgetUtils::getUnitIconPath(4, 3, 0);
  model->append("L1", unit, "", "1.20", 0, QColor("#D2D2D2"), QColor("#3C3C3B"), true);
  model->append("L2", unit, "", "2.50", 0, QColor("#D2D2D2"), QColor("#3C3C3B"), true);
  model->append("L3", unit, "", "4.00", 0, QColor("#D2D2D2"), QColor("#3C3C3B"), false);
  // The value icons are set after all three rows exist, at indices 0 to 2 in append order.
  model->setValueIcon(0, WidgetUtils::getModelIcon(2, 14, true));
  model->setValueIcon(1, WidgetUtils::getModelIcon(2, 15, true));
  model->setValueIcon(2, WidgetUtils::getModelIcon(2, 16, true));
  // The value column for this model is 3, so the separator falls between columns 2 and 3.
  showRows(layout, model, 3);
  return frame(page, "XT_SURV_DASHBOARD", "XT_SURV_DASHBOARD");
}

QWidget* modeSelectionScene() {
  auto* page = new PlainPage(0, nullptr);
  auto* model = new ModelOptions(page);
  auto* layout = new ProgLayout(page, true, nullptr, 100);
  // The size is rescaled once and used for both sides of each square icon.
  const int s = WidgetStyles::rescaled(54);
  model->append("XT_AUTO", "", "", 3, true);
  // Each icon is set straight after its row's append, so the index matches the row just added.
  model->setUnitMeasureIcon(0, ":/IMAGES/images/menu/auto.svg", QSize(s, s));
  model->append("XT_MANUAL", "", "", 3, true);
  model->setUnitMeasureIcon(1, ":/IMAGES/images/menu/man.svg", QSize(s, s));
  // Row 1, XT_MANUAL, is the one selected.
  model->setSelected(1, true, true);
  model->append("XT_SET_SELECTION", "", "3", 1, true);
  showRows(layout, model, 2);
  layout->okcancSetVisible(true);
  return frame(page, "XT_MODE_SELECTION", "XT_MODE_SELECTION");
}

QWidget* menuRowsScene() {
  auto* page = new PlainPage(0, nullptr);
  auto* model = new ModelD(page);
  auto* layout = new ProgLayout(page, true, nullptr, 100);
  // This page uses the arrow delegate on column 0 and sets the model directly, without showRows,
  // so it has no separator or stretched column.
  layout->viewSetArrowItemDelegateForColumn(0);
  model->append("XT_NORMAL", QPixmap(), QPixmap(), false);
  model->append("XT_SLOW", QPixmap(), QPixmap(), false);
  model->append("XT_FAST", QPixmap(), QPixmap(), true);
  layout->viewPtr()->setModel(model);
  return frame(page, "XT_ALG_SETUP", "XT_ALG_SETUP");
}

QWidget* infoScene() {
  auto* b = new guModelB(nullptr, false, nullptr);
  // Each row gets the same two alignments: left for the label column and right for the value
  // column.
  const QList<Qt::Alignment> al = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter};
  b->addRow({"Tool version", "V2.0.1"}, al);
  b->addRow({"Firmware version", "V3.4.12"}, al);
  b->addRow({"Head version", "V1.7"}, al);
  b->addRow({"Serial number", "Q4K-000127"}, al);
  return frame(b, "XT_EQUIPMENTINFO", "XT_EQUIPMENTINFO");
}

QWidget* fileSystemScene() {
  // The bar is created here and handed to guModelGListA below.
  auto* bar = new ButtonBar(nullptr, 81);
  const QStringList ids = {"XT_CHECK", "XT_DOWNLOAD", "XT_FORMAT", "XT_FORMAT_ALL", "XT_ERASE_FLASH"};
  for (int i = 0; i < ids.size(); ++i) {
    bar->addButton(ids.at(i), 250, 0, QColor(), QColor());
    // Separators and stretch go only between buttons. With five ids, the four gaps each get
    // separator, stretch and separator, and nothing follows the last button.
    if (i + 1 < ids.size()) {
      bar->addSeparator();
      bar->addStretch(1);
      bar->addSeparator();
    }
  }
  auto* g = new guModelGListA(nullptr, bar);
  // The first row carries the column titles with an empty icon list. The last row carries a
  // summary text with blank cells.
  g->addRow({"XT_FILE", "XT_SIZE_BYTES", "XT_DATE", "XT_TIME"}, {});
  g->addRow({"..", "", "", ""}, {WidgetUtils::getModelIcon(2, 19, true), QPixmap()});
  g->addRow({"CONFIG", "", "03-14-2026", "10:21:07"}, {WidgetUtils::getModelIcon(2, 20, true), QPixmap()});
  g->addRow({"MAIN.BIN", "482304", "03-14-2026", "10:22:41"},
            {WidgetUtils::getModelIcon(2, 7, true), WidgetUtils::getModelIcon(2, 9, true)});
  g->addRow({"CALIB.DAT", "2048", "02-02-2026", "08:00:13"},
            {WidgetUtils::getModelIcon(2, 7, true), WidgetUtils::getModelIcon(2, 9, true)});
  g->addRow({"   ", "Volume A: 3 files", "   ", "   "}, {});
  return frame(g, "XT_PANEL_FILESYSTEM", "XT_PANEL_FILESYSTEM");
}

QWidget* busyHeaderScene() {
  auto* l = new guModellistListA();
  l->addRow("192.168.0.10", false);
  l->addRow("192.168.0.11", true);
  // Both rows get the same icon, so the loop covers exactly the two rows added above.
  for (int i = 0; i < 2; ++i) l->setRowIcon(i, WidgetUtils::getModelIcon(2, 5, true));
  guMainStack* s = frame(l, "ST_IP_ADDRESS", "ST_IP_ADDRESS", false);
  // This undoes frame's hiding of the function button; the loader is started after the page is
  // framed.
  s->pagesContainer()->header()->functionButton()->setVisible(true);
  s->pagesContainer()->header()->startLoader();
  return s;
}

QWidget* messageBox(int type, const QString& text, int code, const QColor& titleColor, const QString& title = QString()) {
  // The box has no parent and is the scene's top-level widget.
  auto* b = new QvxMessageBox(type, 2, nullptr);
  b->setBoxTitleColor(titleColor);
  // The title is set only when one is given; only msgalarm passes one.
  if (!title.isEmpty()) b->setBoxTitle(title);
  b->setBoxText(text);
  // A negative code gives an empty code string. For example, -1 shows no code, while 14 shows
  // "14".
  b->setBoxCode(code >= 0 ? QString::number(code) : QString());
  // The box is sized to its text before being returned as the scene.
  b->adjustSize();
  return b;
}

QWidget* keyboardNumeric() {
  auto* k = new QvxKeyboard(1, "Minimum speed", "120", 2, nullptr);
  return k;
}

QWidget* keyboardFull() {
  auto* k = new QvxKeyboard(0, "Production serial number", "", 2, nullptr);
  // The validator is static because the keyboard keeps only a pointer to it, and a local would be
  // destroyed when the function returns. The typed text "Q4K-0001" has 8 characters from the
  // allowed set, within 1 to 16.
  static QRegExpValidator v(QRegExp("[A-Za-z0-9-]{1,16}"));
  k->setKBTextValidator(&v);
  k->typeText("Q4K-0001");
  return k;
}

QWidget* keyboardPassword() {
  auto* k = new QvxKeyboard(1, WidgetUtils::trId("ST_PASSWORD"), "", 2, nullptr);
  // "123" has three digits, below the minimum of 4, so the validator reports it as Intermediate
  // rather than Acceptable. That is the refused state the scene name describes.
  static QRegExpValidator v(QRegExp("[0-9]{4,32}"));
  k->setKBTextValidator(&v);
  k->setKBTextEchoMode(QLineEdit::Password);
  k->typeText("123");
  return k;
}

}  // namespace

// Each page scene registers a builder function under its gallery id. The message box and keyboard
// scenes below also pass QSize() as an extra argument.
GALLERY_SCENE(home, "pages_home_grid_menu", homeScene);
GALLERY_SCENE(settings, "pages_settings_grid_menu", settingsGridScene);
GALLERY_SCENE(dashboards, "pages_dlist_dashboards", dashboardListScene);
GALLERY_SCENE(connmenu, "pages_dlist_connection_readonly", connectionMenuScene);
GALLERY_SCENE(sets, "pages_mlist_sets", setListScene);
GALLERY_SCENE(choice, "pages_choice_list_baud", choiceListScene);
GALLERY_SCENE(options, "pages_options_list_okcancel", optionsListScene);
GALLERY_SCENE(paramopts, "pages_param_options_okcancel", paramOptionsScene);
GALLERY_SCENE(paramvals, "pages_param_values", paramValuesScene);
GALLERY_SCENE(modesel, "pages_mode_selection", modeSelectionScene);
GALLERY_SCENE(menurows, "pages_menu_rows", menuRowsScene);
GALLERY_SCENE(info, "pages_info", infoScene);
GALLERY_SCENE(filesys, "pages_filesystem_buttonbar", fileSystemScene);
GALLERY_SCENE(busy, "pages_header_busy_ip_list", busyHeaderScene);
// Each message box scene builds its box in a lambda. The information and question boxes pass -1,
// so they show no code.
GALLERY_SCENE(msginfo, "msgbox_information",
              [] { return messageBox(0, "The parameter set was saved.", -1, WidgetStyles::getPrimaryColor()); },
              QSize());
GALLERY_SCENE(msgquestion, "msgbox_question",
              [] { return messageBox(1, "Delete parameter set 3?", -1, WidgetStyles::getPrimaryColor()); }, QSize());
GALLERY_SCENE(msgwarning, "msgbox_warning",
              [] { return messageBox(2, "The device is in manual mode.", -1, WidgetStyles::getWarningColor()); },
              QSize());
GALLERY_SCENE(msgerror, "msgbox_error",
              [] {
                return messageBox(4, "Connection error: the device does not answer.", 14,
                                  WidgetStyles::getAlarmColor());
              },
              QSize());
GALLERY_SCENE(msgalarm, "msgbox_alarm",
              [] {
                return messageBox(6, "Speed sensor failure: no speed signal while the spindle turns.", 29,
                                  WidgetStyles::getAlarmColor(), "Speed alarm");
              },
              QSize());
GALLERY_SCENE(kbnum, "keyboard_numeric", keyboardNumeric, QSize());
GALLERY_SCENE(kbfull, "keyboard_full", keyboardFull, QSize());
GALLERY_SCENE(kbpwd, "keyboard_password_refused", keyboardPassword, QSize());
