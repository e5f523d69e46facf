#include "r7ktparampage.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <cmath>

#include "modeloptions.h"
#include "modelvalue.h"
#include "proglayout.h"
#include "qvxkeyboard.h"
#include "r7ktparamtiming.h"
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

QString trParam(const char* id) { return QCoreApplication::translate("DeviceParamPage", id); }

// Counts a modal wait or a rebuild of the page while it runs. The page may
// be deleted during a modal wait inside the scope; its counter is gone with
// it then and is not touched.
class BusyScope {
 public:
  BusyScope(QObject* page, int& n) : page_(page), n_(n) { ++n_; }
  ~BusyScope() {
    if (page_) --n_;
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  QPointer<QObject> page_;
  int& n_;
};

}  // namespace

QString paramOutOfRangeText(int scale, std::uint8_t decimals, std::int32_t min, std::int32_t max) {
  QString low, high;
  valueFormat(min, scale, decimals, low);
  valueFormat(max, scale, decimals, high);
  return QCoreApplication::translate("QObject", "ST_OUT_OF_RANGE") + QStringLiteral("\n(") + low +
         QStringLiteral(" \u00F7 ") + high + QStringLiteral(")");
}

bool paramManualGate(ParamViewer& page, ProgLayout* bar, ParamReloadE reload, QList<ParamNotice>* notices) {
  if (paramDevState() == kParamManualState) return true;
  const bool pending = page.isEditable();
  if (reload == ReloadAlways || pending) {
    const std::uint32_t r = paramRequest(19);
    // Without a server there is no client copy that could hold the changes.
    if (r != 0 && pending && paramServerAttached()) {
      // The changes are still in the client copy: nothing may look saved or
      // discarded. The page stays in its edit (read-only until manual mode).
      if (notices != nullptr)
        notices->append(ParamNotice{messageError, trParam("ST_COMMUNICATION_ERROR"), static_cast<int>(r)});
      return false;
    }
  }
  page.setEditableFlag(false);
  emit page.enablingHomeSIGN(true);
  emit page.enablingBackSIGN(true);
  if (bar != nullptr) bar->okcancSetVisible(false);
  if (pending && notices != nullptr && paramServerAttached())
    notices->append(ParamNotice{messageWarning, trParam("ST_EDITS_DISCARDED"), -1});
  return false;
}

bool paramShowNotices(QWidget* parent, const QList<ParamNotice>& notices) {
  QPointer<QWidget> guard(parent);
  for (const ParamNotice& n : notices) {
    showMessageBox(n.kind, n.text, parent, n.code);
    if (parent != nullptr && !guard) return false;
  }
  return true;
}

DeviceParamPage::DeviceParamPage(const PageConfig& config, bool canEdit, bool initialPending, int setNo,
                                 int pageKind, QWidget* parent)
    : ParamViewer(initialPending, pageKind, parent), m_config(config), m_setNo(setNo), m_canEdit(canEdit) {
  if (m_config.model == ValueModel)
    m_values = new ModelValue(this);
  else
    m_options = new ModelOptions(this);
  // The layout installs itself on the page.
  m_layout = new ProgLayout(this, m_config.okCancel, nullptr,
                            m_config.rescalePercent > 0 ? m_config.rescalePercent : rescalePercentGet());
  listLayout = m_layout;
  if (isGated()) {
    m_watch = new QTimer(this);
    m_watch->setInterval(r7ktparam::kManualWatchMs);
    connect(m_watch, &QTimer::timeout, this, &DeviceParamPage::watchDeviceState);
  }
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
  if (m_config.columnSeparator) m_layout->viewSetColumnSeparator(first, second);
  view->horizontalHeader()->setStretchLastSection(false);
  view->horizontalHeader()->setSectionResizeMode(stretch, QHeaderView::Stretch);
  for (int c : m_config.hiddenColumns) view->setColumnHidden(c, true);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without canEdit no touch reaches the page.
  if (m_canEdit) connect(m_layout, &ProgLayout::viewClicked, this, &DeviceParamPage::getIndex, Qt::UniqueConnection);
}

void DeviceParamPage::setCanEdit(bool canEdit) {
  m_canEdit = canEdit;
  disconnect(m_layout, &ProgLayout::viewClicked, this, &DeviceParamPage::getIndex);
  if (canEdit) connect(m_layout, &ProgLayout::viewClicked, this, &DeviceParamPage::getIndex, Qt::UniqueConnection);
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

bool DeviceParamPage::isWatching() const { return m_watch != nullptr && m_watch->isActive(); }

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
    const int r = m_options->rowCount() - 1;
    if (row.type == ModelOptions::TypeOnOff) m_options->setChecked(r, row.checked, row.editable);
    if (row.unitIconSize.isValid() && !row.unitIcon.isEmpty())
      m_options->setUnitMeasureIcon(r, row.unitIcon, row.unitIconSize);
    if (!row.actionIcon.isNull())
      m_options->setData(m_options->index(r, ModelOptions::ColAction), row.actionIcon, Qt::DecorationRole);
  }
}

void DeviceParamPage::updateRow(int row, bool editable, bool checked) {
  if (row < 0 || row >= m_rows.size()) return;
  Row& r = m_rows[row];
  r.editable = editable;
  if (r.type == ModelOptions::TypeOnOff) {
    r.checked = checked;
    if (m_values)
      m_values->setChecked(row, checked, editable);
    else
      m_options->setChecked(row, checked, editable);
  } else if (m_options) {
    m_options->setInputFormat(row, r.type, editable);
  } else {
    m_values->setEditEnable(row, editable);
  }
}

void DeviceParamPage::r7ktParamSetPage() {
  BusyScope busy(this, m_busy);
  clearRows();
  m_manual = true;
  if (isGated()) {
    // Outside manual mode these parameters cannot be edited: the device's
    // values are shown and nothing stays pending.
    m_manual = paramManualGate(*this, m_config.okCancel ? m_layout : nullptr, ReloadAlways, &m_notices);
  }
  readValues();
  const QVector<Row> rows = buildRows();
  for (const Row& r : rows) appendRow(r);
  m_rows = rows;
  if (!m_notices.isEmpty()) {
    const QList<ParamNotice> notices = m_notices;
    m_notices.clear();
    paramShowNotices(this, notices);
  }
}

void DeviceParamPage::addNotice(int kind, const QString& text, int code) {
  m_notices.append(ParamNotice{kind, text, code});
}

void DeviceParamPage::closeKeyboard() {
  if (m_keyboard) m_keyboard->closeKB();
}

void DeviceParamPage::getIndex(QModelIndex id) {
  if (id.column() == touchColumn()) setEditable(id);
}

void DeviceParamPage::setEditable(QModelIndex id) {
  const int row = id.row();
  if (row < 0 || row >= m_rows.size()) return;
  const Row r = m_rows.at(row);
  if (!r.editable) return;
  // The device may have left manual mode since the rows were drawn.
  if (m_config.touchNeedsManual && paramDevState() != kParamManualState) return;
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
  QString text;
  {
    BusyScope busy(this, m_busy);
    text = kb->execKB(&ok);
  }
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
  if (edit.apply) {
    edit.apply(m_rec.value);
    return;
  }
  if (edit.index >= 0) m_rec.index = static_cast<std::uint8_t>(edit.index);
  if (edit.subIndex >= 0) m_rec.subIndex = static_cast<std::uint8_t>(edit.subIndex);
  finishWrite(paramCommand(edit.writeCode, m_rec), m_config.numericTail);
}

bool DeviceParamPage::writeChoice(int code, std::int32_t value, const TailSpec& tail) {
  m_rec.value = value;
  return finishWrite(paramCommand(code, m_rec), tail);
}

bool DeviceParamPage::finishWrite(std::uint32_t result, const TailSpec& tail) {
  return finishWrites(QVector<std::uint32_t>{result}, tail);
}

bool DeviceParamPage::finishWrites(const QVector<std::uint32_t>& results, const TailSpec& tail) {
  std::uint32_t failed = 0;
  bool taken = false;
  for (std::uint32_t r : results) {
    if (r == 0)
      taken = true;
    else if (failed == 0)
      failed = r;
  }
  if (!taken) {
    // The server did not take the write: nothing is pending because of it.
    QPointer<DeviceParamPage> self(this);
    showMessageBox(messageError, trPage(QStringLiteral("ST_COMMUNICATION_ERROR")), this, static_cast<int>(failed));
    if (!self) return false;
    paramRequest(20);
    r7ktParamSetPage();
    return false;
  }
  QPointer<DeviceParamPage> self(this);
  finishChange(tail);
  if (!self) return true;
  if (failed != 0) {
    // Part of the change went in: it is pending, and the rest is told.
    showMessageBox(messageError, trPage(QStringLiteral("ST_COMMUNICATION_ERROR")), this, static_cast<int>(failed));
  }
  return true;
}

void DeviceParamPage::finishChange(const TailSpec& tail) {
  paramRequest(20);
  if (tail.rebuild && tail.rebuildFirst) {
    // The rebuild may show a box, and the page may be gone when it closes.
    QPointer<DeviceParamPage> self(this);
    r7ktParamSetPage();
    if (!self) return;
  }
  setEditableFlag(true);
  emit enablingHomeSIGN(false);
  if (tail.lockBack) emit enablingBackSIGN(false);
  if (tail.showOkCancel) m_layout->okcancSetVisible(true);
  if (tail.rebuild && !tail.rebuildFirst) r7ktParamSetPage();
}

void DeviceParamPage::watchDeviceState() {
  const bool manual = paramDevState() == kParamManualState;
  if (manual == m_manual) return;
  if (m_busy > 0) {
    // An edit open on the keyboard ends now; the rebuild follows at the
    // next look, once the keyboard has gone.
    if (!manual) closeKeyboard();
    return;
  }
  r7ktParamSetPage();
}

void DeviceParamPage::enterParam() {
  if (m_watch != nullptr) m_watch->start();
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
  if (m_watch != nullptr) m_watch->stop();
  if (m_config.leave == LeaveNothing) return;
  if (m_config.leave == LeaveLockBack && isEditable()) emit enablingBackSIGN(false);
  closeKeyboard();
}
