#pragma once
// The program's one message box: a coloured title bar, the message, an
// optional code line and large buttons.
//
// The box takes the height its wrapped text needs, up to the window it opens
// over. A text that would not fit there at the box's usual width widens the
// box to the window's width; a text taller than that scrolls (drag it, or its
// scroll bar) above the buttons. A path (a run of the text without blanks
// that holds a '\' or '/') is drawn whole on one line where it fits on one;
// only a path too wide for the box is broken, after a separator where one
// fits.
//
// Box types: 0 information (OK), 1 question (Yes = accepted, No = rejected,
// closed without an answer - Escape, the window's close button, the box
// gone with its parent - = AnswerClosed),
// 2 warning (OK), 4 error (OK); 3 warning and 6 alarm (the device's alarm
// and warning boxes) carry two custom buttons, Hide on the left and
// Acknowledge on the right: each emits its signal and closes the box. A box
// of these two kinds shown without exec() (show()) frees itself when it
// closes, so holders must keep it in a QPointer.
//
// Tests answer boxes without a person through the responder hook: while one
// is set, exec() does not run a dialog but returns what the responder
// answers. Every exec() and show() is recorded with what it asked.
#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;
class QFrame;
class QScrollArea;

struct QvxMessageBoxRequest {
  int boxType = 0;
  QString title;
  QString text;
  QString code;
  QColor titleColor;
  bool modal = true;  // exec() (true) or show() (false)
};

class QvxMessageBox : public QDialog {
  Q_OBJECT
 public:
  enum BoxTypeE { Information = 0, Question = 1, Warning = 2, WarningAck = 3, Error = 4, Alarm = 6 };
  // Answers a responder may give besides QDialog::Accepted and Rejected:
  // a touch on the left or right custom button; a question closed without
  // an answer (what exec() then returns).
  enum ResponderAnswerE { AnswerCustomLeft = 2, AnswerCustomRight = 3, AnswerClosed = 4 };
  using Responder = std::function<int(const QvxMessageBoxRequest&)>;

  // sizeClass: 1 narrow, 2 normal (what the program passes), 3 wide.
  QvxMessageBox(int boxType, int sizeClass, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
  ~QvxMessageBox() override;

  int boxType() const { return m_type; }
  void setBoxTitle(const QString& title);
  QString boxTitle() const { return m_title; }
  void setBoxText(const QString& text);
  QString boxText() const { return m_text; }
  // Code line ("" hides it).
  void setBoxCode(const QString& code);
  QString boxCode() const { return m_code; }
  void setBoxTitleColor(const QColor& color);
  QColor boxTitleColor() const { return m_titleColor; }
  // Texts of the buttons (translated text ids); defaults by box type.
  void setCustomButtonTexts(const QString& left, const QString& right);
  bool hasCustomButtons() const { return m_type == WarningAck || m_type == Alarm; }

  // What the box was closed with. A question that is left without an
  // answer - Escape, its window closed, the box gone with its parent or
  // hidden while it runs - gives AnswerClosed; any other box so left gives
  // Rejected.
  int exec() override;
  void done(int r) override;
  // Escape and the window's close button: a question is left without an
  // answer (AnswerClosed), any other box as with No/OK.
  void reject() override;

  // Test seam (see above). Pass an empty function to go back to real dialogs.
  static void setResponder(Responder responder);
  static bool hasResponder();
  static QList<QvxMessageBoxRequest> requests();
  static void clearRequests();
  // Boxes that exist now and are visible (shown with show() or exec()).
  static QList<QvxMessageBox*> visibleBoxes();

 public slots:
  // What a touch on the custom buttons does.
  void clickCustomLeft();
  void clickCustomRight();

 signals:
  void customLeftClicked();
  void customRightClicked();

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QvxMessageBoxRequest request(bool modal) const;
  // The window the box opens over, and the top left corner that centres a
  // box of the given size there, kept on the window and the screen.
  QWidget* hostWindow() const;
  QPoint placement(const QSize& boxSize) const;
  // The largest box that fits the window it opens over and the screen.
  QSize room() const;
  // Sizes the box to its text within room(): the usual width, else the
  // widest; the text scrolls only beyond the widest box.
  void fitToText();
  void finishCustom(int result);

  int m_type = 0;
  int m_sizeClass = 2;
  QString m_title, m_text, m_code;
  QColor m_titleColor;
  bool m_inExec = false;
  bool m_done = false;  // done() ended the running exec()
  QFrame* m_titleBar = nullptr;
  QLabel* m_icon = nullptr;
  QLabel* m_titleLabel = nullptr;
  QLabel* m_textLabel = nullptr;
  QScrollArea* m_textArea = nullptr;
  QBoxLayout* m_body = nullptr;
  bool m_dragging = false;  // a finger on the text scrolls it
  int m_dragFromY = 0;
  int m_dragFromValue = 0;
  QLabel* m_codeLabel = nullptr;
  QPushButton* m_left = nullptr;
  QPushButton* m_right = nullptr;
};
