#pragma once
// Re-translation of widgets when the language changes.
//
// A widget that shows a text id names it in a dynamic property; the tool
// writes the translation of that id into the widget whenever the language
// changes (QEvent::LanguageChange) or the property is set or changed
// (QEvent::DynamicPropertyChange):
//   "textId"        -> the widget's "text" property (labels, buttons, line
//                      edits), else its "title", else its window title
//   "titleId"       -> the window title, or the "title" property
//   "toolTipId"     -> the tool tip
//   "placeholderId" -> the "placeholderText" property
// The optional property "textContext" gives the translation context (empty
// by default). Ids are translated with QCoreApplication::translate, so the
// installed translators decide; an id without a translation is shown as is.
#include <QObject>

class QEvent;

class guLanguageTool : public QObject {
  Q_OBJECT

 public:
  explicit guLanguageTool(QObject* parent = nullptr);
  ~guLanguageTool() override;

  static constexpr const char* textIdProperty = "textId";
  static constexpr const char* titleIdProperty = "titleId";
  static constexpr const char* toolTipIdProperty = "toolTipId";
  static constexpr const char* placeholderIdProperty = "placeholderId";
  static constexpr const char* contextProperty = "textContext";

  // Handles LanguageChange and DynamicPropertyChange events of watched;
  // other events are left alone. Returns true when a text was written. The
  // event itself is never consumed.
  bool guLanguageEventFilter(QObject* watched, QEvent* event);

  // Writes the translations of every id property of o. Returns true when a
  // text was written.
  static bool retranslate(QObject* o);
};
