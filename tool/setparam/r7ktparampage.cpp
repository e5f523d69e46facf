#include "r7ktparampage.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTableView>
#include <cmath>

#include "modeloptions.h"
#include "modelvalue.h"
#include "proglayout.h"
#include "qvxkeyboard.h"
#include "r7zzguiutils.h"
#include "r7zzsettings.h"
#include "r7zzstyles.h"

namespace {

// The keyboard of a value entry: the numeric keypad at the program's size.
constexpr int kKeyboardStyle = 2;

// A text the range check can read as a number. An unreadable text would read
// as 0 there and be written wherever 0 is allowed.
bool isNumberText(const QString& text) {
  bool ok = false;
  const double d = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(d);
}

}  // namespace

QString paramOutOfRangeText(int scale, std::uint8_t decimals, std::int32_t min, std::int32_t max) {
  QString low, high;
  valueFormat(min, scale, decimals, low);
  valueFormat(max, scale, decimals, high);
  return QCoreApplication::translate("QObject", "ST_OUT_OF_RANGE") + QStringLiteral("\n(") + low +
         QStringLiteral(" \u00F7 ") + high + QStringLiteral(")");
}

DeviceParamPage::DeviceParamPage(const PageConfig& config, bool canEdit, bool initialPending, int setNo,
                                 int pageKind, QWidget* parent)
    : ParamViewer(initialPending, pageKind, parent), m_config(config), m_setNo(setNo), m_canEdit(canEdit) {
  if (m_config.model == ValueModel)
    m_values = new ModelValue(this);
  else
    m_options = new ModelOptions(this);
  // The layout installs itself on the page.
  m_layout = new ProgLayout(this, m_config.okCancel, nullptr, rescalePercentGet());
  listLayout = m_layout;
}

DeviceParamPage::~DeviceParamPage() = default;

void DeviceParamPage::finishConstruction() {
  r7ktParamSetPage();
  QTableView* view = m_layout->viewPtr();
  view->setModel(model());
  const bool values = m_config.model == ValueModel;
  const int first = m_config.separatorFirst >= 0 ? m_config.separatorFirst : (values ? 2 : 1);
  const int second = m_config.separatorSecond >= 0 ? m_config.separatorSecond : (values ? 3 : 2);
  const int stretch = m_config.stretchColumn >= 0 ? m_config.stretchColumn : (values ? 3 : 2);
  m_layout->viewSetColumnSeparator(first, second);
  view->horizontalHeader()->setStretchLastSection(false);
  view->horizontalHeader()->setSectionResizeMode(stretch, QHeaderView::Stretch);
  for (int c : m_config.hiddenColumns) view->setColumnHidden(c, true);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without canEdit no touch reaches the page.
  if (m_canEdit) connect(m_layout, &ProgLayout::viewClicked, this, &DeviceParamPage::getIndex);
}

QAbstractItemModel* DeviceParamPage::model() const {
  if (m_values) return m_values;
  return m_options;
}

int DeviceParamPage::touchColumn() const {
  return m_config.model == ValueModel ? int(ModelValue::ColAction) : int(ModelOptions::ColAction);
}

QString DeviceParamPage::rowValue(int row) const {
  return m_values ? m_values->value(row) : m_options->value(row);
}

int DeviceParamPage::rowCount() const { return model()->rowCount(); }

QString DeviceParamPage::trPage(const QString& id) const {
  return QCoreApplication::translate(metaObject()->className(), id.toUtf8().constData());
}

void DeviceParamPage::clearRows() {
  QAbstractItemModel* m = model();
  while (m->rowCount() > 0) m->removeRow(m->rowCount() - 1);
  m_rows.clear();
}

void DeviceParamPage::appendRow(const Row& row) {
  if (m_values) {
    m_values->append(row.label, row.unitIcon, row.text, row.valueText, row.type, paletteGrey3, paletteAnthracite,
                     row.editable);
    const int r = m_values->rowCount() - 1;
    if (!row.valueIcon.isNull()) m_values->setValueIcon(r, row.valueIcon);
    if (row.type == ModelOptions::TypeOnOff) m_values->setChecked(r, row.checked, row.editable);
  } else {
    m_options->append(row.label, row.unitIcon, row.valueText, row.type, row.editable);
    if (row.type == ModelOptions::TypeOnOff) m_options->setChecked(m_options->rowCount() - 1, row.checked, row.editable);
  }
}

void DeviceParamPage::r7ktParamSetPage() {
  clearRows();
  m_manual = true;
  if (m_config.okCancel && paramDevState() != kParamManualState) {
    // Outside manual mode system parameters cannot be edited: the device's
    // values are shown and nothing stays pending.
    m_manual = false;
    paramRequest(19);
    setEditableFlag(false);
    emit enablingHomeSIGN(true);
    emit enablingBackSIGN(true);
    m_layout->okcancSetVisible(false);
  }
  readValues();
  const QVector<Row> rows = buildRows();
  for (const Row& r : rows) appendRow(r);
  m_rows = rows;
}

void DeviceParamPage::getIndex(QModelIndex id) {
  if (id.column() == touchColumn()) setEditable(id);
}

void DeviceParamPage::setEditable(QModelIndex id) {
  const int row = id.row();
  if (row < 0 || row >= m_rows.size()) return;
  const Row r = m_rows.at(row);
  if (!r.editable) return;
  if (r.type == ModelOptions::TypeNumeric) {
    editNumeric(row, r.edit);
  } else if (r.choose) {
    r.choose();
  }
}

void DeviceParamPage::editNumeric(int row, NumericEdit edit) {
  QPointer<DeviceParamPage> self(this);
  const QString title = edit.translateTitle ? trPage(edit.title) : edit.title;
  m_keyboard = new QvxKeyboard(QvxKeyboard::KindNumeric, title, rowValue(row), kKeyboardStyle, this);
  QPointer<QvxKeyboard> kb = m_keyboard;
  bool ok = false;
  QString text = kb->execKB(&ok);
  // The page (and the keyboard with it) may have gone while it was open.
  if (!self) return;
  delete kb.data();
  m_keyboard = nullptr;
  if (!ok || text.isEmpty()) return;

  if (!isNumberText(text)) {
    showMessageBox(messageError, paramOutOfRangeText(edit.scale, edit.decimals, edit.min, edit.max), this, -1);
    return;
  }
  if (valueRangeCheck(text, edit.scale, edit.decimals, edit.min, edit.max, &m_rec.value) < 0) {
    showMessageBox(messageError, text, this, -1);
    return;
  }
  if (m_rec.value == edit.cached) return;
  if (edit.index >= 0) m_rec.index = static_cast<std::uint8_t>(edit.index);
  if (edit.subIndex >= 0) m_rec.subIndex = static_cast<std::uint8_t>(edit.subIndex);
  finishWrite(paramCommand(edit.writeCode, m_rec), m_config.numericTail);
}

bool DeviceParamPage::writeChoice(int code, std::int32_t value, const TailSpec& tail) {
  m_rec.value = value;
  return finishWrite(paramCommand(code, m_rec), tail);
}

bool DeviceParamPage::finishWrite(std::uint32_t result, const TailSpec& tail) {
  if (result != 0) {
    // The server did not take the write: nothing is pending because of it.
    QPointer<DeviceParamPage> self(this);
    showMessageBox(messageError, trPage(QStringLiteral("ST_COMMUNICATION_ERROR")), this, static_cast<int>(result));
    if (!self) return false;
    paramRequest(20);
    if (tail.rebuild) r7ktParamSetPage();
    return false;
  }
  paramRequest(20);
  if (tail.rebuild && tail.rebuildFirst) r7ktParamSetPage();
  setEditableFlag(true);
  emit enablingHomeSIGN(false);
  if (tail.lockBack) emit enablingBackSIGN(false);
  if (tail.showOkCancel) m_layout->okcancSetVisible(true);
  if (tail.rebuild && !tail.rebuildFirst) r7ktParamSetPage();
  return true;
}

void DeviceParamPage::enterParam() {
  switch (m_config.enter) {
    case EnterBack:
      emit enablingBackSIGN(true);
      break;
    case EnterBackThenRebuild:
      emit enablingBackSIGN(true);
      r7ktParamSetPage();
      break;
    case EnterBackWhenIdleThenRebuild:
      if (!isEditable()) emit enablingBackSIGN(true);
      r7ktParamSetPage();
      break;
    case EnterRebuild:
      r7ktParamSetPage();
      break;
  }
}

void DeviceParamPage::leaveParam() {
  if (m_config.leave == LeaveNothing) return;
  if (isEditable()) emit enablingBackSIGN(false);
  if (m_keyboard) m_keyboard->closeKB();
}
