#include "qvxmessagebox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>
#include <QVector>
#include <algorithm>

#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

QvxMessageBox::Responder& responder() {
  static QvxMessageBox::Responder r;
  return r;
}

QList<QvxMessageBoxRequest>& requestLog() {
  static QList<QvxMessageBoxRequest> log;
  return log;
}

QList<QPointer<QvxMessageBox>>& liveBoxes() {
  static QList<QPointer<QvxMessageBox>> boxes;
  return boxes;
}

QString iconPathFor(int type) {
  switch (type) {
    case QvxMessageBox::Question: return QStringLiteral(":/IMAGES/images/other/msg_question.svg");
    case QvxMessageBox::Warning:
    case QvxMessageBox::WarningAck: return QStringLiteral(":/IMAGES/images/other/msg_warning.svg");
    case QvxMessageBox::Error:
    case QvxMessageBox::Alarm: return QStringLiteral(":/IMAGES/images/other/msg_error.svg");
    default: return QStringLiteral(":/IMAGES/images/other/msg_info.svg");
  }
}

QString buttonStyle(const QColor& bg, const QColor& fg, const QColor& border) {
  return QStringLiteral(
             "QPushButton{background:%1;color:%2;border:2px solid %3;border-radius:%4px;"
             "font-size:%5px;padding:%6px %7px;min-width:%8px;min-height:%9px;}"
             "QPushButton:pressed{background:%3;color:white;}")
      .arg(bg.name(), fg.name(), border.name())
      .arg(WidgetStyles::rescaled(4))
      .arg(WidgetStyles::rescaled(18))
      .arg(WidgetStyles::rescaled(6))
      .arg(WidgetStyles::rescaled(16))
      .arg(WidgetStyles::rescaled(130))
      .arg(WidgetStyles::rescaled(48));
}

// The label wraps its lines where Qt's line breaking lets a line end: after
// blanks, but also inside a word, between a drive's colon and the backslash
// after it ("C:" | "\CALIB\TCALIB.BIN") or after a '/' of a path. A path (a
// run of the text without blanks that holds a '\' or '/') that fits in
// `width` is kept whole: word joiners, which draw nothing, where a line
// could end inside it. Other words break where Qt breaks them. A piece wider
// than `width` (a path, or a word between two of Qt's breaks) breaks only
// where zero width spaces are put: after the last path separator that fits,
// else where the width ends.
QString breakableText(const QString& text, const QFontMetrics& fm, int width) {
  const QChar breakHere(0x200B);
  const QChar joinHere(0x2060);
  QVector<int> breaks;  // where Qt's line breaking may end a line
  QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
  while (finder.toNextBoundary() != -1) breaks.append(finder.position());
  // The piece [from, to), joined where a line could end in it.
  auto joined = [&text, &breaks, joinHere](int from, int to) {
    QString piece;
    int at = from;
    for (auto b = std::upper_bound(breaks.cbegin(), breaks.cend(), from); b != breaks.cend() && *b < to; ++b) {
      piece += text.midRef(at, *b - at);
      piece += joinHere;
      at = *b;
    }
    piece += text.midRef(at, to - at);
    return piece;
  };
  auto separator = [&text](int i) { return text.at(i) == QLatin1Char('\\') || text.at(i) == QLatin1Char('/'); };
  // The line may end after any blank (when what follows does not fit), be
  // it where the line breaking would not end it (before a '/'); not after a
  // no-break space.
  auto blank = [&text](int i) { return text.at(i).isSpace() && text.at(i).decompositionTag() != QChar::NoBreak; };
  QString out;
  out.reserve(text.size() + text.size() / 8);
  int start = 0;
  while (start < text.size()) {
    int end = start;
    while (end < text.size() && blank(end)) ++end;
    out += text.midRef(start, end - start);
    start = end;
    bool path = false;
    while (end < text.size() && !blank(end)) path = separator(end++) || path;
    // The word [start, end), as pieces kept whole: a path at once, another
    // word piece by piece between Qt's breaks.
    QVector<int> pieceEnds;
    if (!path)
      for (auto b = std::upper_bound(breaks.cbegin(), breaks.cend(), start); b != breaks.cend() && *b < end; ++b)
        pieceEnds.append(*b);
    pieceEnds.append(end);
    int from = start;
    for (const int to : pieceEnds) {
      while (from < to && fm.horizontalAdvance(joined(from, to)) > width) {
        int fit = from + 1;  // the widest piece that fits, one character at least
        while (fit < to && fm.horizontalAdvance(joined(from, fit + 1)) <= width) ++fit;
        int cut = fit;
        for (int i = fit; i > from + 1; --i)
          if (separator(i - 1)) {
            cut = i;
            break;
          }
        if (text.at(cut - 1).isHighSurrogate() && cut < to) ++cut;
        out += joined(from, cut);
        out += breakHere;
        from = cut;
      }
      out += joined(from, to);
      from = to;
    }
    start = end;
  }
  return out;
}

}  // namespace

QvxMessageBox::QvxMessageBox(int boxType, int sizeClass, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::Dialog | Qt::FramelessWindowHint), m_type(boxType), m_sizeClass(sizeClass) {
  liveBoxes().append(this);
  m_titleColor = WidgetStyles::getPrimaryColor();
  setObjectName(QStringLiteral("QvxMessageBox"));
  setAttribute(Qt::WA_StyledBackground, true);
  const int width = WidgetStyles::rescaled(sizeClass <= 1 ? 380 : sizeClass >= 3 ? 640 : 500);
  setMinimumWidth(width);
  setMaximumWidth(qMax(width, WidgetStyles::rescaled(800)));

  auto* root = new QVBoxLayout(this);
  WidgetStyles::unmarginLayout(root, true);

  m_titleBar = new QFrame(this);
  m_titleBar->setObjectName(QStringLiteral("QvxMessageBoxTitle"));
  m_titleBar->setMinimumHeight(WidgetStyles::rescaled(52));
  auto* tl = new QHBoxLayout(m_titleBar);
  tl->setContentsMargins(WidgetStyles::rescaled(14), WidgetStyles::rescaled(6), WidgetStyles::rescaled(14),
                         WidgetStyles::rescaled(6));
  tl->setSpacing(WidgetStyles::rescaled(10));
  m_icon = new QLabel(m_titleBar);
  const QSize is(WidgetStyles::rescaled(32), WidgetStyles::rescaled(32));
  m_icon->setPixmap(WidgetUtils::getPixmapFromSVG(iconPathFor(boxType), is, WidgetStyles::getOnPrimaryColor(),
                                                  true, is, 100));
  tl->addWidget(m_icon);
  m_titleLabel = new QLabel(m_titleBar);
  QFont tf = WidgetStyles::defaultFont(QString());
  tf.setPixelSize(WidgetStyles::rescaled(20));
  tf.setBold(true);
  m_titleLabel->setFont(tf);
  m_titleLabel->setStyleSheet(QStringLiteral("color:white;background:transparent;"));
  tl->addWidget(m_titleLabel, 1);
  root->addWidget(m_titleBar);

  auto* body = new QVBoxLayout();
  m_body = body;
  body->setContentsMargins(WidgetStyles::rescaled(24), WidgetStyles::rescaled(20), WidgetStyles::rescaled(24),
                           WidgetStyles::rescaled(12));
  body->setSpacing(WidgetStyles::rescaled(10));
  m_textLabel = new QLabel;
  m_textLabel->setWordWrap(true);
  m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_textLabel->setTextFormat(Qt::PlainText);
  QFont bf = WidgetStyles::defaultFont(QString());
  bf.setPixelSize(WidgetStyles::rescaled(18));
  m_textLabel->setFont(bf);
  m_textLabel->setMinimumHeight(WidgetStyles::rescaled(60));
  m_textLabel->setStyleSheet(
      QStringLiteral("color:%1;background:transparent;").arg(WidgetStyles::getOnSurfaceColor().name()));
  // A text taller than the box may grow scrolls, by finger or scroll bar;
  // fitToText() gives the area its height. Keys stay with the buttons.
  m_textArea = new QScrollArea(this);
  m_textArea->setFocusPolicy(Qt::NoFocus);
  m_textArea->setFrameShape(QFrame::NoFrame);
  m_textArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_textArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_textArea->setWidgetResizable(true);
  m_textArea->setWidget(m_textLabel);
  m_textLabel->setAutoFillBackground(false);
  m_textArea->viewport()->setAutoFillBackground(false);
  WidgetStyles::styleScrollBar(m_textArea->verticalScrollBar(), WidgetStyles::getPrimaryColor(),
                               WidgetStyles::getRescalePercent());
  m_textLabel->installEventFilter(this);
  body->addWidget(m_textArea, 1);
  m_codeLabel = new QLabel(this);
  QFont cf = WidgetStyles::defaultFont(QString());
  cf.setPixelSize(WidgetStyles::rescaled(14));
  m_codeLabel->setFont(cf);
  m_codeLabel->setStyleSheet(
      QStringLiteral("color:%1;background:transparent;").arg(WidgetStyles::paletteName(WidgetStyles::PaletteGrey6)));
  m_codeLabel->hide();
  body->addWidget(m_codeLabel);
  root->addLayout(body, 1);

  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(WidgetStyles::rescaled(24), WidgetStyles::rescaled(6), WidgetStyles::rescaled(24),
                              WidgetStyles::rescaled(20));
  buttons->setSpacing(WidgetStyles::rescaled(16));
  const QColor primary = WidgetStyles::getPrimaryColor();
  const QColor white(Qt::white);
  if (hasCustomButtons()) {
    m_left = new QPushButton(WidgetUtils::trIdOr(QStringLiteral("ST_HIDE"), QStringLiteral("Hide")), this);
    m_right = new QPushButton(WidgetUtils::trIdOr(QStringLiteral("ST_ACKNOWLEDGE"), QStringLiteral("Acknowledge")),
                              this);
    m_left->setStyleSheet(buttonStyle(white, primary, primary));
    m_right->setStyleSheet(buttonStyle(primary, white, primary));
    connect(m_left, &QPushButton::clicked, this, &QvxMessageBox::clickCustomLeft);
    connect(m_right, &QPushButton::clicked, this, &QvxMessageBox::clickCustomRight);
  } else if (boxType == Question) {
    m_left = new QPushButton(WidgetUtils::trIdOr(QStringLiteral("ST_NO"), QStringLiteral("No")), this);
    m_right = new QPushButton(WidgetUtils::trIdOr(QStringLiteral("ST_YES"), QStringLiteral("Yes")), this);
    m_left->setStyleSheet(buttonStyle(white, primary, primary));
    m_right->setStyleSheet(buttonStyle(primary, white, primary));
    // No is an answer; Escape or closing the window is none (reject()).
    connect(m_left, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(m_right, &QPushButton::clicked, this, &QDialog::accept);
  } else {
    m_right = new QPushButton(WidgetUtils::trIdOr(QStringLiteral("ST_OK"), QStringLiteral("OK")), this);
    m_right->setStyleSheet(buttonStyle(primary, white, primary));
    connect(m_right, &QPushButton::clicked, this, &QDialog::accept);
  }
  buttons->addStretch(1);
  if (m_left) buttons->addWidget(m_left);
  buttons->addWidget(m_right);
  root->addLayout(buttons);
  m_right->setDefault(true);

  setBoxTitleColor(m_titleColor);
}

QvxMessageBox::~QvxMessageBox() {
  QList<QPointer<QvxMessageBox>>& boxes = liveBoxes();
  for (int i = boxes.size() - 1; i >= 0; --i)
    if (boxes.at(i).isNull() || boxes.at(i).data() == this) boxes.removeAt(i);
}

void QvxMessageBox::setBoxTitle(const QString& title) {
  m_title = title;
  m_titleLabel->setText(title);
}

void QvxMessageBox::setBoxText(const QString& text) {
  m_text = text;
  m_textLabel->setText(text);
  if (isVisible()) fitToText();
}

void QvxMessageBox::setBoxCode(const QString& code) {
  m_code = code;
  m_codeLabel->setText(code.isEmpty() ? QString()
                                      : WidgetUtils::trIdOr(QStringLiteral("ST_CODE"), QStringLiteral("Code")) +
                                            QStringLiteral(": ") + code);
  m_codeLabel->setVisible(!code.isEmpty());
  if (isVisible()) fitToText();
}

void QvxMessageBox::setBoxTitleColor(const QColor& color) {
  m_titleColor = color.isValid() ? color : WidgetStyles::getPrimaryColor();
  m_titleBar->setStyleSheet(
      QStringLiteral("QFrame#QvxMessageBoxTitle{background:%1;}").arg(m_titleColor.name()));
  update();
}

void QvxMessageBox::setCustomButtonTexts(const QString& left, const QString& right) {
  if (m_left) m_left->setText(left);
  if (m_right) m_right->setText(right);
}

QvxMessageBoxRequest QvxMessageBox::request(bool modal) const {
  QvxMessageBoxRequest r;
  r.boxType = m_type;
  r.title = m_title;
  r.text = m_text;
  r.code = m_code;
  r.titleColor = m_titleColor;
  r.modal = modal;
  return r;
}

int QvxMessageBox::exec() {
  const QvxMessageBoxRequest req = request(true);
  requestLog().append(req);
  // A question that goes away unanswered (with its parent, or hidden) got
  // no answer: only its Yes and No buttons answer it.
  const int unanswered = m_type == Question ? int(AnswerClosed) : int(QDialog::Rejected);
  if (responder()) {
    // As with a real dialog, the box may go with its parent while it is open.
    QPointer<QvxMessageBox> self(this);
    const int answer = responder()(req);
    if (!self) return unanswered;
    int result = answer == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
    if (answer == AnswerClosed && m_type == Question) result = AnswerClosed;
    if (answer == AnswerCustomLeft && hasCustomButtons()) {
      emit customLeftClicked();
      result = QDialog::Rejected;
    } else if (answer == AnswerCustomRight && hasCustomButtons()) {
      emit customRightClicked();
      result = QDialog::Accepted;
    }
    setResult(result);
    return result;
  }
  m_inExec = true;
  m_done = false;
  QPointer<QvxMessageBox> self(this);
  const int r = QDialog::exec();
  if (!self) return unanswered;
  m_inExec = false;
  // Hidden without done() (its window went away): no button was touched.
  return m_done ? r : unanswered;
}

void QvxMessageBox::done(int r) {
  m_done = true;
  QDialog::done(r);
}

void QvxMessageBox::reject() {
  if (m_type == Question) {
    done(AnswerClosed);
    return;
  }
  QDialog::reject();
}

void QvxMessageBox::finishCustom(int result) {
  if (m_inExec) {
    done(result);
    return;
  }
  // Shown without exec(): nobody waits for the result, and nobody owns the
  // box any more once it is closed.
  setResult(result);
  hide();
  deleteLater();
}

void QvxMessageBox::clickCustomLeft() {
  if (!hasCustomButtons()) return;
  QPointer<QvxMessageBox> self(this);
  emit customLeftClicked();
  if (self) finishCustom(QDialog::Rejected);
}

void QvxMessageBox::clickCustomRight() {
  if (!hasCustomButtons()) return;
  QPointer<QvxMessageBox> self(this);
  emit customRightClicked();
  if (self) finishCustom(QDialog::Accepted);
}

void QvxMessageBox::setResponder(Responder r) { responder() = std::move(r); }

bool QvxMessageBox::hasResponder() { return bool(responder()); }

QList<QvxMessageBoxRequest> QvxMessageBox::requests() { return requestLog(); }

void QvxMessageBox::clearRequests() { requestLog().clear(); }

QList<QvxMessageBox*> QvxMessageBox::visibleBoxes() {
  QList<QvxMessageBox*> out;
  for (const QPointer<QvxMessageBox>& b : liveBoxes())
    if (b && b->isVisible()) out.append(b.data());
  return out;
}

QWidget* QvxMessageBox::hostWindow() const {
  // The window of the parent when it is on screen; else the program's
  // window: the active one, or the largest visible one (boxes opened without
  // a parent, or over a page that is not shown, still open over the tool).
  if (parentWidget() && parentWidget()->window()->isVisible()) return parentWidget()->window();
  QWidget* active = QApplication::activeWindow();
  if (active && active != this && !qobject_cast<QvxMessageBox*>(active)) return active;
  QWidget* best = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == this || !w->isVisible() || qobject_cast<QvxMessageBox*>(w) || w->windowType() == Qt::Popup) continue;
    if (!best || w->width() * w->height() > best->width() * best->height()) best = w;
  }
  return best;
}

QPoint QvxMessageBox::placement(const QSize& boxSize) const {
  const QWidget* host = hostWindow();
  QScreen* screen = host && host->screen() ? host->screen() : QGuiApplication::primaryScreen();
  const QRect screenArea = screen ? screen->availableGeometry() : QRect(0, 0, 800, 480);
  const QRect area = host ? host->geometry() : screenArea;
  QRect box(QPoint(), boxSize);
  box.moveCenter(area.center());
  // A box larger than the window starts at its top left corner; none leaves
  // the screen.
  for (const QRect& bound : {area, screenArea}) {
    if (box.right() > bound.right()) box.moveRight(bound.right());
    if (box.bottom() > bound.bottom()) box.moveBottom(bound.bottom());
    if (box.left() < bound.left()) box.moveLeft(bound.left());
    if (box.top() < bound.top()) box.moveTop(bound.top());
  }
  return box.topLeft();
}

QSize QvxMessageBox::room() const {
  const QWidget* host = hostWindow();
  QScreen* screen = host && host->screen() ? host->screen() : QGuiApplication::primaryScreen();
  const QSize screenArea = screen ? screen->availableGeometry().size() : QSize(800, 480);
  return host ? host->size().boundedTo(screenArea) : screenArea;
}

void QvxMessageBox::fitToText() {
  const QSize space = room();
  const QMargins margins = m_body->contentsMargins();
  const int sides = margins.left() + margins.right();
  const int maxWidth = qMax(minimumWidth(), qMin(maximumWidth(), space.width()));
  QScrollBar* bar = m_textArea->verticalScrollBar();
  bar->ensurePolished();
  const int barWidth = bar->sizeHint().width();
  // Long words are broken, and the others kept whole, for the narrowest
  // text the widest box may show: the one beside a scroll bar (a pixel or
  // two spare for rounding).
  m_textLabel->ensurePolished();
  const QFontMetrics fm(m_textLabel->font());
  m_textLabel->setText(breakableText(m_text, fm, maxWidth - sides - barWidth - 2));
  // The box's usual width: what its text asks for, up to two thirds of the
  // room (as a window sized to its contents has it); wider for the widest
  // word of the text beside a scroll bar (a folder path reads better on one
  // line), the title and the buttons.
  int widestWord = m_textLabel->minimumSizeHint().width();
  for (const QString& word : m_text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
    widestWord = qMax(widestWord, fm.horizontalAdvance(word) + 2);
  const int usualWidth = qBound(minimumWidth(), m_textLabel->sizeHint().width() + sides,
                                qMax(minimumWidth(), space.width() * 2 / 3));
  int width = qMin(maxWidth, std::max({usualWidth, widestWord + barWidth + sides, layout()->totalMinimumSize().width()}));
  // The height of the box around its text (with the text area at no
  // height, which shrinks a shown box by nothing), and what it leaves the
  // text.
  m_textArea->setFixedHeight(0);
  layout()->activate();
  const int around = layout()->totalSizeHint().height();
  const int textRoom = space.height() - around;
  auto textHeightAt = [this](int labelWidth) {
    return qMax(m_textLabel->minimumHeight(), m_textLabel->heightForWidth(labelWidth));
  };
  // A text that does not fit at the usual width takes the widest box first;
  // only one that does not fit that either scrolls.
  if (textHeightAt(width - sides) > textRoom) width = maxWidth;
  const bool scrolls = textHeightAt(width - sides) > textRoom;
  // Whether the bar shows is settled here, for the width the text was
  // measured at. Left to the scroll area, a bar shown on the way (while the
  // box still had another size) stays: it narrows the text, which then
  // wraps to one line more and needs it.
  m_textArea->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  const int areaHeight = scrolls ? qMax(textRoom, m_textLabel->fontMetrics().lineSpacing())
                                 : textHeightAt(width - sides);
  m_textArea->setFixedHeight(areaHeight);
  bar->setValue(0);
  layout()->activate();
  resize(width, around + areaHeight);
}

bool QvxMessageBox::eventFilter(QObject* watched, QEvent* e) {
  // A finger on the text moves it with it. Screen positions: the label
  // moves under the finger as it scrolls.
  if (watched == m_textLabel) {
    QScrollBar* bar = m_textArea->verticalScrollBar();
    switch (e->type()) {
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton) {
          m_dragging = true;
          m_dragFromY = me->globalPos().y();
          m_dragFromValue = bar->value();
        }
        break;
      }
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (m_dragging && (me->buttons() & Qt::LeftButton)) {
          bar->setValue(m_dragFromValue - (me->globalPos().y() - m_dragFromY));
          return true;
        }
        break;
      }
      case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) m_dragging = false;
        break;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void QvxMessageBox::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // The text may wrap anew once the box is on screen: stay centred.
  if (isVisible()) move(placement(e->size()));
}

void QvxMessageBox::showEvent(QShowEvent* e) {
  if (!m_inExec) requestLog().append(request(false));
  fitToText();
  move(placement(size()));
  QDialog::showEvent(e);
}

void QvxMessageBox::closeEvent(QCloseEvent* e) {
  QDialog::closeEvent(e);
  if (e->isAccepted() && !m_inExec && hasCustomButtons()) deleteLater();
}

void QvxMessageBox::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(rect(), WidgetStyles::getSurfaceColor());
  p.setPen(QPen(m_titleColor, WidgetStyles::rescaled(2)));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  QDialog::paintEvent(e);
}
