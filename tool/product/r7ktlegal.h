#pragma once
// The legal notice page: the program's licence agreement as read-only text,
// its title line bold and large, its three headings centred.
#include "r7zzlegal.h"

class QTextDocument;
class QTextEdit;

class r7ktLegalInfo : public r7zzLegalInfo {
  Q_OBJECT

 public:
  explicit r7ktLegalInfo(QWidget* parent);
  ~r7ktLegalInfo() override;

  // The notice as plain text, and its three heading lines (the agreement's
  // title, the line that opens the recitals, the line that opens the
  // numbered clauses), each found in the text by the page.
  static const char* const kNotice;
  static const char* const kHeadings[3];

  QTextEdit* textEdit() const { return m_edit; }
  QTextDocument* document() const { return m_document; }

 private:
  QTextDocument* m_document = nullptr;
  QTextEdit* m_edit = nullptr;
};
