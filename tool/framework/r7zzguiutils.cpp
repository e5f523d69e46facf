#include "r7zzguiutils.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QUrl>
#include <cmath>
#include <limits>

#include "qvxmessagebox.h"
#include "r7zzstyles.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

void valueToText(int raw, int scale, uint8_t decimals, QString& text, bool dashes) {
  if (raw == rawUnderRange) {
    text = QStringLiteral("-OVR-");
    return;
  }
  if (raw == rawNoValue) {
    text = dashes ? QStringLiteral(" --- ") : QStringLiteral(" INV ");
    return;
  }
  if (raw == rawOverRange) {
    text = QStringLiteral("+OVR+");
    return;
  }
  if (scale == 0) scale = 1;
  // Raw units of one displayed last digit.
  qint64 q;
  switch (decimals) {
    case 1:
      q = scale / 10;
      break;
    case 2:
      q = scale / 100;
      break;
    case 3:
      q = scale / 1000;
      break;
    case 7:
      q = static_cast<qint64>(std::trunc(static_cast<double>(scale) / 100000000.0));
      break;
    default:
      q = scale;
      break;
  }
  double shown;
  if (q == 0) {
    // The scale cannot carry that many decimals: show the value unrounded.
    shown = static_cast<double>(raw) / scale;
  } else {
    // Round half away from zero to a multiple of q; 64-bit, so that values
    // near the 32-bit limits do not overflow.
    const qint64 s = raw < 0 ? -1 : 1;
    const qint64 r = (s * 5 * q) / 10;
    const qint64 n = (static_cast<qint64>(raw) + r) / q;
    shown = static_cast<double>(n * q) / scale;
  }
  text = QString::number(shown, 'f', decimals);
}

// Boxes of messageBoxRun waiting for their answer now.
int boxesWaiting = 0;

// Runs the program's message box; what its exec() returned.
int messageBoxRun(int kind, const QString& text, QWidget* parent, int code) {
  QColor color;
  int style;
  switch (kind) {
    case messageQuestion:
      color = WidgetStyles::getPrimaryColor();
      style = 1;
      break;
    case messageWarning:
      color = WidgetStyles::getWarningColor();
      style = 2;
      break;
    case messageError:
      color = WidgetStyles::getAlarmColor();
      style = 4;
      break;
    default:
      color = WidgetStyles::getPrimaryColor();
      style = 0;
      break;
  }
  const QString codeText = code >= 0 ? QString::number(code) : QString();
  QPointer<QvxMessageBox> box = new QvxMessageBox(style, 2, parent, Qt::WindowFlags());
  box->setBoxTitleColor(color);
  box->setBoxText(text);
  box->setBoxCode(codeText);
  ++boxesWaiting;
  const int result = box->exec();
  --boxesWaiting;
  // The parent may have gone while the box ran, taking the box with it.
  delete box.data();
  return result;
}

}  // namespace

bool showMessageBox(int kind, const QString& text, QWidget* parent, int code) {
  return messageBoxRun(kind, text, parent, code) == QDialog::Accepted;
}

QuestionAnswerE showQuestionBox(const QString& text, QWidget* parent, int code) {
  switch (messageBoxRun(messageQuestion, text, parent, code)) {
    case QDialog::Accepted:
      return answerYes;
    case QvxMessageBox::AnswerClosed:
      return answerNone;
    default:
      return answerNo;
  }
}

bool messageBoxWaiting() { return boxesWaiting > 0; }

void valueFormat(int raw, int scale, uint8_t decimals, QString& text) { valueToText(raw, scale, decimals, text, false); }

void valueFormatAlt(int raw, int scale, uint8_t decimals, QString& text) {
  valueToText(raw, scale, decimals, text, true);
}

int valueRangeCheck(QString& text, int scale, uint8_t decimals, int min, int max, int* value) {
  if (scale == 0) scale = 1;
  bool ok = false;
  double d = text.toDouble(&ok);
  if (!ok || std::isnan(d)) d = 0.0;
  // A tenth of one raw unit away from zero, so that a decimal text whose
  // binary value lies just below it (0.29 -> 0.28999...) is not truncated
  // one unit short.
  const double nudge = 1.0 / (10.0 * static_cast<double>(scale));
  d = d < 0 ? d - nudge : d + nudge;
  const double product = std::trunc(d * static_cast<double>(scale));
  const double lowest = static_cast<double>(std::numeric_limits<int32_t>::min());
  const double highest = static_cast<double>(std::numeric_limits<int32_t>::max());
  // A value beyond the 32-bit range is out of range whatever min and max say.
  const bool overflow = !(product >= lowest && product <= highest);
  int parsed;
  if (overflow)
    parsed = product < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  else
    parsed = static_cast<int>(product);

  int result;
  if (overflow || parsed > max || parsed < min) {
    QString low, high;
    valueFormat(min, scale, decimals, low);
    valueFormat(max, scale, decimals, high);
    text = QCoreApplication::translate("QObject", "ST_OUT_OF_RANGE") + QStringLiteral("\n(") + low +
           QStringLiteral(" \u00F7 ") + high + QStringLiteral(")");
    result = -1;
  } else {
    valueFormat(parsed, scale, decimals, text);
    result = (value != nullptr && *value != parsed) ? 1 : 0;
  }
  if (value != nullptr) *value = parsed;
  return result;
}

void fileDialogStyle(QFileDialog* dialog) {
  if (dialog == nullptr) return;
  // The side bar and the list view belong to Qt's own dialog.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  dialog->setSidebarUrls({QUrl::fromLocalFile(QDir::homePath())});
  dialog->setDirectory(QDir::homePath());
  dialog->setViewMode(QFileDialog::List);

  const int percent = WidgetStyles::getRescalePercent();
  struct Icon {
    const char* path;
    int width;
    int height;
  };
  static const Icon icons[] = {
      {":/IMAGES/images/selector/spinleft.svg", 7, 11}, {":/IMAGES/images/selector/spinright.svg", 7, 11},
      {":/IMAGES/images/selector/spinup.svg", 11, 7},   {":/IMAGES/images/selector/spindown.svg", 11, 7},
      {":/IMAGES/images/controls/list.svg", 11, 11},    {":/IMAGES/images/other/folder.svg", 11, 11},
  };
  QList<QPixmap> pixmaps;
  for (const Icon& icon : icons) {
    const QSize size(WidgetStyles::calculateRescaledValue(icon.width, percent),
                     WidgetStyles::calculateRescaledValue(icon.height, percent));
    pixmaps << WidgetUtils::getPixmapFromSVG(QString::fromLatin1(icon.path), size, WidgetStyles::getPrimaryColor(),
                                             true, size, 0);
  }
  WidgetStyles::styleFileDialog(dialog, false, WidgetStyles::getOnBackgroundDisabledColor(),
                                WidgetStyles::getOnSurfaceColor(), WidgetStyles::getPrimaryColor(),
                                WidgetStyles::getBackgroundColor(), paletteGrey4, pixmaps);
}
