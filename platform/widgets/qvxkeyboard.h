#pragma once
// On-screen keyboard for value entry on the touch panel.
//
// Kinds: 1 numeric keypad (digits, point, minus); 0, and every other kind,
// the full keyboard (letters with shift, digits, common signs, space).
// The entry shows the initial text selected, so the first key replaces it.
// A validator, when set, refuses keys that would make the text invalid, and
// OK can only be pressed while the whole text is acceptable to it.
//
// execKB runs the keyboard modally. It returns the entered text with
// *ok = true when the user confirmed; otherwise *ok = false and the text is
// the initial text unchanged. Closing the keyboard from outside (close(),
// reject(), closeKB(), e.g. when the page under it is left) ends execKB
// the same way as Cancel.
//
// Tests answer the keyboard without a person through the responder hook:
// while one is set, execKB does not show the keyboard but takes the
// responder's text as typed and confirmed (ok) or cancelled. A confirmed
// text that the validator does not accept cannot be confirmed, so execKB
// then answers as cancelled. Every execKB is recorded with what it asked.
#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QValidator>
#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;

struct QvxKeyboardRequest {
  int kind = 0;
  QString title;
  QString initialText;
  int style = 0;
  QLineEdit::EchoMode echoMode = QLineEdit::Normal;
  // The validator (valid while the responder runs) and its pattern when it
  // is a regular-expression validator.
  const QValidator* validator = nullptr;
  QString validatorPattern;
};

struct QvxKeyboardAnswer {
  QString text;
  bool ok = false;
};

class QvxKeyboard : public QDialog {
  Q_OBJECT
 public:
  enum KindE { KindFull = 0, KindNumeric = 1 };
  using Responder = std::function<QvxKeyboardAnswer(const QvxKeyboardRequest&)>;

  // style: 2 is the program's normal size (other values: 1 compact, 3 large).
  QvxKeyboard(int kind, const QString& title, const QString& text, int style, QWidget* parent = nullptr,
              Qt::WindowFlags flags = Qt::WindowFlags());
  ~QvxKeyboard() override;

  void setKBTextEchoMode(QLineEdit::EchoMode mode);
  QLineEdit::EchoMode kbTextEchoMode() const;
  // The validator stays owned by the caller.
  void setKBTextValidator(QValidator* validator);
  const QValidator* kbTextValidator() const { return m_validator.data(); }

  QString execKB(bool* ok = nullptr);

  int kind() const { return m_kind; }  // as given
  QString title() const { return m_titleText; }
  QString initialText() const { return m_initial; }
  QString kbText() const;
  // Whether OK can be pressed now.
  bool canConfirm() const;
  bool isShiftOn() const { return m_shift; }

  // What the keys do (also used to drive the keyboard without touches).
  // typeText enters each character as a key press; refused keys are dropped.
  void typeText(const QString& text);
  bool pressKey(const QString& key);
  void pressBackspace();
  void pressClear();
  void pressShift();
  bool pressOk();
  void pressCancel();

  static void setResponder(Responder responder);
  static bool hasResponder();
  static QList<QvxKeyboardRequest> requests();
  static void clearRequests();
  // The keyboard whose execKB is running (innermost), or null.
  static QvxKeyboard* activeKeyboard();

 public slots:
  void closeKB();

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void buildNumeric(QGridLayout* grid);
  void buildFull(QGridLayout* grid);
  QPushButton* makeKey(const QString& label, const QString& insert, bool accent = false);
  // The Cancel and OK keys of either layout (placed by the caller).
  void makeOkCancel();
  void refreshState();
  void refreshLetterKeys();
  QvxKeyboardRequest request() const;

  int m_kind = 0;
  int m_style = 2;
  QString m_titleText;
  QString m_initial;
  bool m_shift = false;
  QPointer<QValidator> m_validator;
  QLabel* m_title = nullptr;
  QLineEdit* m_edit = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_shiftKey = nullptr;
  QList<QPushButton*> m_letterKeys;
};
