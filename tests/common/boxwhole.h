#pragma once
// Whether a shown message box draws its whole text on the window it opens
// over: the test of the box itself and of the texts the tool composes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "qvxmessagebox.h"

namespace t4kvrtest {

// The text a label of a box shows: what the box was asked to show, without
// the zero width spaces where the box lets a word too wide for a line break
// and the word joiners that keep the others whole.
inline QString shownText(const QString& labelText) {
  return QString(labelText).remove(QChar(0x200B)).remove(QChar(0x2060));
}

// The label that shows the box's text.
inline QLabel* textLabelOf(const QWidget* box, const QString& text) {
  for (QLabel* l : box->findChildren<QLabel*>())
    if (!text.isEmpty() && shownText(l->text()) == text) return l;
  return nullptr;
}

// The width of the widest run of the label's text a line may not end in
// (its trailing blanks aside), as the label lays the text out: it ends lines
// where the line breaking lets it (not at a word joiner) and, where it must,
// after any blank but a no-break space (before a '/' too).
inline int widestUnbreakableRun(const QLabel* label) {
  const QString text = label->text();
  const QFontMetrics fm(label->font());
  auto blank = [&text](int i) { return text.at(i).isSpace() && text.at(i).decompositionTag() != QChar::NoBreak; };
  QList<int> ends;
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
  while (breaks.toNextBoundary() != -1) ends << breaks.position();
  for (int i = 0; i + 1 < text.size(); ++i)
    if (blank(i) && !blank(i + 1)) ends << i + 1;
  std::sort(ends.begin(), ends.end());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  int widest = 0, start = 0;
  for (int next : ends) {
    int end = next;
    while (end > start && text.at(end - 1).isSpace()) --end;
    widest = qMax(widest, fm.horizontalAdvance(text.mid(start, end - start)));
    start = next;
  }
  return widest;
}

inline QScrollArea* scrollAreaAround(const QWidget* w, const QWidget* box) {
  for (QWidget* p = w->parentWidget(); p && p != box; p = p->parentWidget())
    if (auto* a = qobject_cast<QScrollArea*>(p)) return a;
  return nullptr;
}

inline QRect globalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint()), w->size()); }

// Whether the box's text scrolls: its scroll bar shows, or there is
// something to scroll to.
inline bool textScrolls(const QvxMessageBox* box) {
  const QLabel* label = textLabelOf(box, box->boxText());
  const QScrollArea* scroll = label ? scrollAreaAround(label, box) : nullptr;
  if (!scroll) return false;
  const QScrollBar* bar = scroll->verticalScrollBar();
  return bar->isVisible() || bar->maximum() > 0;
}

// The widest the box may be over the window: the window's width (and the
// screen's), within the box's own bounds.
inline int widestBoxOn(const QvxMessageBox* box, const QWidget* window) {
  int room = window->width();
  if (const QScreen* screen = window->screen()) room = qMin(room, screen->availableGeometry().width());
  return qMax(box->minimumWidth(), qMin(box->maximumWidth(), room));
}

// A shown box lies on the window, its buttons are visible on it and its text
// is drawn whole: the label is as high as its text wraps at its width and as
// wide as its widest unbreakable run; when the text scrolls, the box is as
// wide as it may be over the window, and the scroll area holds the label
// whole, shows a scroll bar and scrolls to its end.
inline void expectWholeOnWindow(QvxMessageBox* box, const QWidget* window) {
  const QRect area = window->geometry();
  EXPECT_TRUE(area.contains(box->frameGeometry())) << "box " << box->frameGeometry().width() << "x"
                                                   << box->frameGeometry().height();
  const QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
  ASSERT_FALSE(buttons.isEmpty());
  int buttonsTop = box->height();
  for (QPushButton* b : buttons) {
    EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
    EXPECT_TRUE(area.contains(globalRect(b))) << b->text().toStdString();
    EXPECT_TRUE(globalRect(box).contains(globalRect(b))) << b->text().toStdString();
    buttonsTop = qMin(buttonsTop, b->mapTo(box, QPoint()).y());
  }
  QLabel* label = textLabelOf(box, box->boxText());
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->isVisible());
  EXPECT_GE(label->height(), label->heightForWidth(label->width()));
  EXPECT_GE(label->contentsRect().width(), widestUnbreakableRun(label));
  QScrollArea* scroll = scrollAreaAround(label, box);
  // What shows the text: the label itself or the scroll area's view of it.
  const QWidget* shown = scroll ? static_cast<QWidget*>(scroll->viewport()) : label;
  const QRect shownInBox(shown->mapTo(box, QPoint()), shown->size());
  EXPECT_TRUE(box->rect().contains(shownInBox));
  EXPECT_LE(shownInBox.bottom(), buttonsTop);
  if (!scroll) return;
  if (textScrolls(box)) {
    // A text scrolls only where the box could grow no wider.
    EXPECT_EQ(box->width(), widestBoxOn(box, window)) << "the text scrolls in a box narrower than the window";
  }
  QWidget* viewport = scroll->viewport();
  EXPECT_LE(label->width(), viewport->width());  // nothing cut at the side
  QScrollBar* bar = scroll->verticalScrollBar();
  bar->setValue(bar->minimum());
  EXPECT_GE(label->mapTo(viewport, QPoint()).y(), 0);
  if (bar->maximum() > 0) {
    EXPECT_TRUE(bar->isVisible());
  }
  bar->setValue(bar->maximum());
  EXPECT_LE(label->mapTo(viewport, QPoint(0, label->height())).y(), viewport->height());
  bar->setValue(bar->minimum());
}

// Shows the box a request asks for over the window, as the tool shows it,
// and checks that it is drawn whole there.
inline void expectShownWholeOnWindow(const QvxMessageBoxRequest& r, QWidget* window) {
  QPointer<QvxMessageBox> box = new QvxMessageBox(r.boxType, 2, window);
  box->setBoxTitle(r.title);
  box->setBoxText(r.text);
  box->setBoxCode(r.code);
  box->show();
  QApplication::processEvents();
  SCOPED_TRACE(r.text.toStdString());
  expectWholeOnWindow(box, window);
  delete box.data();
}

}  // namespace t4kvrtest
