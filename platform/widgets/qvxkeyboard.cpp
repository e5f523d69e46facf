/*
 * Provides a modal, frameless on-screen keyboard around a line entry: a numeric pad or a full
 * keyboard laid out in a grid, whose OK is enabled only while the validator accepts the whole
 * text. Key buttons and typeText both go through pressKey, so shift and the validator act the same
 * way for either. execKB runs the keyboard: it logs each request in a process-wide list, and when
 * a responder function is installed it takes the answer from it without showing anything.
 * Otherwise it runs exec() with the keyboard pushed on a stack of open keyboards, which
 * activeKeyboard() reads. Either way, a rejected entry returns the initial text.
 */
#include "qvxkeyboard.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegExpValidator>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

// Function-local statics, made on first use and shared by every keyboard in the process.
QvxKeyboard::Responder& responder() {
  static QvxKeyboard::Responder r;
  return r;
}

QList<QvxKeyboardRequest>& requestLog() {
  static QList<QvxKeyboardRequest> log;
  return log;
}

// Entries become null when their keyboard is destroyed; readers skip or remove them.
QList<QPointer<QvxKeyboard>>& activeStack() {
  static QList<QPointer<QvxKeyboard>> stack;
  return stack;
}

bool acceptableTo(const QValidator* v, const QString& text) {
  // No validator means any text is acceptable.
  if (!v) return true;
  QString t = text;
  int pos = t.size();
  // The validator works on a copy with the cursor at the end; only Acceptable counts, so an
  // Intermediate text such as a partly typed number keeps OK disabled.
  return v->validate(t, pos) == QValidator::Acceptable;
}

// Property under which a key button keeps the text it inserts.
const char* const kInsertProperty = "kbInsert";

}  // namespace

QvxKeyboard::QvxKeyboard(int kind, const QString& title, const QString& text, int style, QWidget* parent,
                         Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::Dialog | Qt::FramelessWindowHint),
      m_kind(kind),
      m_style(style),
      m_titleText(title),
      m_initial(text) {
  setObjectName(QStringLiteral("QvxKeyboard"));
  setModal(true);
  setStyleSheet(QStringLiteral("QDialog#QvxKeyboard{background:%1;border:2px solid %2;}")
                    .arg(WidgetStyles::paletteName(WidgetStyles::PaletteGrey2), WidgetStyles::getPrimaryColor().name()));
  auto* root = new QVBoxLayout(this);
  const int m = WidgetStyles::rescaled(12);
  root->setContentsMargins(m, m, m, m);
  root->setSpacing(WidgetStyles::rescaled(8));

  m_title = new QLabel(title, this);
  QFont tf = WidgetStyles::defaultFont(QString());
  tf.setPixelSize(WidgetStyles::rescaled(20));
  tf.setBold(true);
  m_title->setFont(tf);
  m_title->setStyleSheet(QStringLiteral("color:%1;").arg(WidgetStyles::getPrimaryColor().name()));
  root->addWidget(m_title);

  m_edit = new QLineEdit(text, this);
  QFont ef = WidgetStyles::defaultFont(QString());
  ef.setPixelSize(WidgetStyles::rescaled(26));
  m_edit->setFont(ef);
  m_edit->setMinimumHeight(WidgetStyles::rescaled(54));
  m_edit->setStyleSheet(QStringLiteral("QLineEdit{background:white;border:2px solid %1;border-radius:4px;padding:0 10px;"
                                       "color:%2;selection-background-color:%3;selection-color:white;}")
                            .arg(WidgetStyles::paletteName(WidgetStyles::PaletteGrey4),
                                 WidgetStyles::getOnSurfaceColor().name(),
                                 WidgetStyles::paletteName(WidgetStyles::PaletteBlueLight)));
  root->addWidget(m_edit);

  auto* grid = new QGridLayout();
  grid->setSpacing(WidgetStyles::rescaled(6));
  root->addLayout(grid, 1);
  if (m_kind == KindNumeric) buildNumeric(grid);  // any other kind: the full keyboard
  else buildFull(grid);

  // The first key replaces the value shown.
  m_edit->selectAll();
  // Every change re-checks the validator so that OK follows the text.
  connect(m_edit, &QLineEdit::textChanged, this, [this] { refreshState(); });
  // Enter in the entry confirms through pressOk, so it too needs acceptable text.
  connect(m_edit, &QLineEdit::returnPressed, this, [this] { pressOk(); });
  refreshState();
}

QvxKeyboard::~QvxKeyboard() = default;

QPushButton* QvxKeyboard::makeKey(const QString& label, const QString& insert, bool accent) {
  auto* b = new QPushButton(label, this);
  b->setFocusPolicy(Qt::NoFocus);
  b->setAutoRepeat(insert.isEmpty() && label.isEmpty());
  // Key side before rescaling: 46 for style 1 or less, 68 for 3 or more, and 56 otherwise.
  const int base = m_style <= 1 ? 46 : m_style >= 3 ? 68 : 56;
  b->setMinimumSize(WidgetStyles::rescaled(base), WidgetStyles::rescaled(base));
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  const QColor bg = accent ? WidgetStyles::getPrimaryColor() : QColor(Qt::white);
  const QColor fg = accent ? QColor(Qt::white) : WidgetStyles::getOnSurfaceColor();
  b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:%4px;"
                                  "font-size:%5px;}"
                                  "QPushButton:pressed{background:%6;color:white;}"
                                  "QPushButton:disabled{background:%7;color:%8;border-color:%7;}")
                       .arg(bg.name(), fg.name(), WidgetStyles::paletteName(WidgetStyles::PaletteGrey4))
                       .arg(WidgetStyles::rescaled(5))
                       .arg(WidgetStyles::rescaled(22))
                       .arg(WidgetStyles::getSecondaryColor().name(),
                            WidgetStyles::paletteName(WidgetStyles::PaletteGrey3),
                            WidgetStyles::paletteName(WidgetStyles::PaletteGrey5)));
  // Keys without insert text, such as backspace, clear, shift, OK and Cancel, are connected by
  // their builders instead.
  if (!insert.isEmpty()) {
    b->setProperty(kInsertProperty, insert);
    // The text is read from the property at click time, so a case change made by shift takes
    // effect.
    connect(b, &QPushButton::clicked, this, [this, b] { pressKey(b->property(kInsertProperty).toString()); });
  }
  return b;
}

void QvxKeyboard::buildNumeric(QGridLayout* grid) {
  // A null entry leaves its grid cell empty; the 0 key spans two columns instead.
  const char* const keys[4][3] = {{"7", "8", "9"}, {"4", "5", "6"}, {"1", "2", "3"}, {"0", nullptr, nullptr}};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) {
      if (!keys[r][c]) continue;
      const QString k = QString::fromLatin1(keys[r][c]);
      QPushButton* b = makeKey(k, k);
      if (r == 3 && c == 0) grid->addWidget(b, r, 0, 1, 2);
      else grid->addWidget(b, r, c);
    }
  }
  QPushButton* bs = makeKey(QStringLiteral("\u232B"), QString());
  connect(bs, &QPushButton::clicked, this, &QvxKeyboard::pressBackspace);
  grid->addWidget(bs, 0, 3);
  QPushButton* clr = makeKey(QStringLiteral("C"), QString());
  connect(clr, &QPushButton::clicked, this, &QvxKeyboard::pressClear);
  grid->addWidget(clr, 1, 3);
  grid->addWidget(makeKey(QStringLiteral("-"), QStringLiteral("-")), 2, 3);
  // The dot fills the rest of the last digit row beside the 0 key.
  grid->addWidget(makeKey(QStringLiteral("."), QStringLiteral(".")), 3, 2, 1, 2);
  makeOkCancel();
  grid->addWidget(m_cancel, 4, 0, 1, 2);
  grid->addWidget(m_ok, 4, 2, 1, 2);
}

void QvxKeyboard::buildFull(QGridLayout* grid) {
  const QString rows[4] = {QStringLiteral("1234567890"), QStringLiteral("qwertyuiop"), QStringLiteral("asdfghjkl"),
                           QStringLiteral("zxcvbnm")};
  // Each key spans two grid columns so that row r can start r half keys in.
  // The letter keys are the ones the shift key changes.
  auto addRow = [&](int r, bool letters) {
    // Row r starts at column r, e.g. row 2's first key takes columns 2 and 3 and its next key 4
    // and 5.
    for (int i = 0; i < rows[r].size(); ++i) {
      const QString k(rows[r].at(i));
      QPushButton* b = makeKey(k, k);
      if (letters) m_letterKeys.append(b);
      grid->addWidget(b, r, i * 2 + r, 1, 2);
    }
  };
  addRow(0, false);
  QPushButton* bs = makeKey(QStringLiteral("\u232B"), QString());
  connect(bs, &QPushButton::clicked, this, &QvxKeyboard::pressBackspace);
  // The ten digits fill columns 0 to 19, so backspace takes 20 to 22.
  grid->addWidget(bs, 0, 20, 1, 3);
  addRow(1, true);
  // Row 1's ten letters end at column 20, so the dash takes 21 and 22.
  grid->addWidget(makeKey(QStringLiteral("-"), QStringLiteral("-")), 1, 21, 1, 2);
  addRow(2, true);
  // Row 2's nine letters end at column 19, so the dot takes 20 to 22.
  grid->addWidget(makeKey(QStringLiteral("."), QStringLiteral(".")), 2, 20, 1, 3);
  // Checkable so it shows whether shift is on; refreshLetterKeys keeps that in step with m_shift.
  m_shiftKey = makeKey(QStringLiteral("\u21E7"), QString());
  m_shiftKey->setCheckable(true);
  connect(m_shiftKey, &QPushButton::clicked, this, &QvxKeyboard::pressShift);
  grid->addWidget(m_shiftKey, 3, 0, 1, 3);
  // Row 3 starts at column 3, right after the shift key, and its last letter ends at column 16,
  // before the @ key.
  addRow(3, true);
  grid->addWidget(makeKey(QStringLiteral("@"), QStringLiteral("@")), 3, 17, 1, 2);
  grid->addWidget(makeKey(QStringLiteral("/"), QStringLiteral("/")), 3, 19, 1, 2);
  grid->addWidget(makeKey(QStringLiteral(":"), QStringLiteral(":")), 3, 21, 1, 2);
  // Button labels come from text ids, with an English text as fallback.
  QPushButton* clr = makeKey(WidgetUtils::trIdOr(QStringLiteral("ST_CLEAR"), QStringLiteral("Clear")), QString());
  connect(clr, &QPushButton::clicked, this, &QvxKeyboard::pressClear);
  grid->addWidget(clr, 4, 0, 1, 4);
  grid->addWidget(makeKey(QStringLiteral("_"), QStringLiteral("_")), 4, 4, 1, 2);
  grid->addWidget(makeKey(QStringLiteral(" "), QStringLiteral(" ")), 4, 6, 1, 8);
  makeOkCancel();
  grid->addWidget(m_cancel, 4, 14, 1, 4);
  grid->addWidget(m_ok, 4, 18, 1, 5);
}

void QvxKeyboard::makeOkCancel() {
  m_cancel = makeKey(WidgetUtils::trIdOr(QStringLiteral("ST_CANCEL"), QStringLiteral("Cancel")), QString());
  m_ok = makeKey(WidgetUtils::trIdOr(QStringLiteral("ST_OK"), QStringLiteral("OK")), QString(), true);
  connect(m_cancel, &QPushButton::clicked, this, &QvxKeyboard::pressCancel);
  connect(m_ok, &QPushButton::clicked, this, [this] { pressOk(); });
}

void QvxKeyboard::setKBTextEchoMode(QLineEdit::EchoMode mode) { m_edit->setEchoMode(mode); }

QLineEdit::EchoMode QvxKeyboard::kbTextEchoMode() const { return m_edit->echoMode(); }

void QvxKeyboard::setKBTextValidator(QValidator* validator) {
  // Set on the entry as well, so QLineEdit itself refuses characters the validator rejects; OK is
  // then re-evaluated for the current text.
  m_validator = validator;
  m_edit->setValidator(validator);
  refreshState();
}

QString QvxKeyboard::kbText() const { return m_edit->text(); }

bool QvxKeyboard::canConfirm() const { return acceptableTo(m_validator.data(), m_edit->text()); }

void QvxKeyboard::refreshState() {
  if (m_ok) m_ok->setEnabled(canConfirm());
}

void QvxKeyboard::refreshLetterKeys() {
  for (QPushButton* b : m_letterKeys) {
    // The insert text itself changes case, so the next click inserts what the key shows; only
    // letter keys are in the list.
    const QString k = b->property(kInsertProperty).toString();
    const QString shown = m_shift ? k.toUpper() : k.toLower();
    b->setText(shown);
    b->setProperty(kInsertProperty, shown);
  }
  if (m_shiftKey) m_shiftKey->setChecked(m_shift);
}

void QvxKeyboard::typeText(const QString& text) {
  // Each character is pressed on its own, so the validator and the one-letter shift apply as for
  // touches.
  for (const QChar ch : text) pressKey(QString(ch));
}

bool QvxKeyboard::pressKey(const QString& key) {
  if (key.isEmpty()) return false;
  const QString before = m_edit->text();
  const bool hadSelection = m_edit->hasSelectedText();
  // Inserting replaces a selection, so the first key after opening replaces the initial text.
  m_edit->insert(key);
  // A key the validator refuses must not wipe a selected initial text either.
  if (m_edit->text() == before && hadSelection) m_edit->selectAll();
  const bool changed = m_edit->text() != before;
  // Shift turns off after one letter typed while it is on.
  if (m_shift && key.size() == 1 && key.at(0).isLetter()) {
    m_shift = false;  // one capital, as on a phone keyboard
    refreshLetterKeys();
  }
  // False for an empty key or a key the entry refused.
  return changed;
}

void QvxKeyboard::pressBackspace() {
  // With a selection, such as the still-selected initial text, backspace deletes all of it.
  if (m_edit->hasSelectedText()) m_edit->del();
  else m_edit->backspace();
}

void QvxKeyboard::pressClear() {
  m_edit->selectAll();
  m_edit->del();
  // If text is left after selecting and deleting, clear() empties the entry.
  if (!m_edit->text().isEmpty()) m_edit->clear();
}

void QvxKeyboard::pressShift() {
  m_shift = !m_shift;
  refreshLetterKeys();
}

bool QvxKeyboard::pressOk() {
  // Confirming is refused while the text is not acceptable; touch, Enter and the hardware keyboard
  // all end here.
  if (!canConfirm()) return false;
  accept();
  return true;
}

void QvxKeyboard::pressCancel() { reject(); }

void QvxKeyboard::closeKB() { reject(); }

QvxKeyboardRequest QvxKeyboard::request() const {
  QvxKeyboardRequest r;
  r.kind = m_kind;
  r.title = m_titleText;
  r.initialText = m_initial;
  r.style = m_style;
  r.echoMode = m_edit->echoMode();
  r.validator = m_validator.data();
  // The pattern is filled only for the two regular-expression validator types; otherwise it stays
  // empty.
  if (auto* rx = qobject_cast<const QRegExpValidator*>(m_validator.data())) r.validatorPattern = rx->regExp().pattern();
  else if (auto* re = qobject_cast<const QRegularExpressionValidator*>(m_validator.data()))
    r.validatorPattern = re->regularExpression().pattern();
  return r;
}

QString QvxKeyboard::execKB(bool* ok) {
  const QvxKeyboardRequest req = request();
  requestLog().append(req);
  const QString initial = m_initial;
  if (responder()) {
    const QvxKeyboardAnswer a = responder()(req);
    // A responder answer must also pass the validator; an ok answer with unacceptable text counts
    // as a rejection.
    const bool accepted = a.ok && acceptableTo(m_validator.data(), a.text);
    if (accepted) m_edit->setText(a.text);
    // The outcome is recorded as if the dialog had closed, though it was never shown.
    setResult(accepted ? QDialog::Accepted : QDialog::Rejected);
    if (ok) *ok = accepted;
    return accepted ? a.text : initial;
  }
  // After exec() returns, self tells whether this keyboard still exists.
  QPointer<QvxKeyboard> self(this);
  activeStack().append(self);
  const int r = exec();
  QList<QPointer<QvxKeyboard>>& stack = activeStack();
  // Removes this keyboard and any destroyed ones, walking from the top down so indices stay valid
  // while removing.
  for (int i = stack.size() - 1; i >= 0; --i)
    if (!stack.at(i) || stack.at(i) == this) stack.removeAt(i);
  const bool accepted = self && r == QDialog::Accepted;
  if (ok) *ok = accepted;
  return accepted ? m_edit->text() : initial;
}

// Installing an empty responder brings back the shown dialog.
void QvxKeyboard::setResponder(Responder r) { responder() = std::move(r); }

bool QvxKeyboard::hasResponder() { return bool(responder()); }

QList<QvxKeyboardRequest> QvxKeyboard::requests() { return requestLog(); }

void QvxKeyboard::clearRequests() { requestLog().clear(); }

QvxKeyboard* QvxKeyboard::activeKeyboard() {
  QList<QPointer<QvxKeyboard>>& stack = activeStack();
  // The most recently pushed keyboard that still exists.
  for (int i = stack.size() - 1; i >= 0; --i)
    if (stack.at(i)) return stack.at(i).data();
  return nullptr;
}

void QvxKeyboard::showEvent(QShowEvent* e) {
  // Sizing first makes the centring below use the final size.
  adjustSize();
  QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
  // Centred on the parent's window, else on the primary screen's available area, else on an 800 by
  // 480 area.
  const QRect area = host ? host->geometry()
                          : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                              : QRect(0, 0, 800, 480));
  QRect g = geometry();
  g.moveCenter(area.center());
  move(g.topLeft());
  QDialog::showEvent(e);
}

void QvxKeyboard::keyPressEvent(QKeyEvent* e) {
  // A hardware keyboard works too: the entry has the focus; Escape cancels,
  // Enter confirms only acceptable text.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // Returning here keeps Enter away from QDialog's own handling, so only acceptable text
    // confirms.
    pressOk();
    return;
  }
  QDialog::keyPressEvent(e);
}
