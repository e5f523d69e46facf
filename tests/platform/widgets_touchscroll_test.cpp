// Touch input on the list pages through the whole input path of the
// application (touch points as the window system delivers them, turned into
// mouse events by the application): a drag scrolls the list, and the touch
// after a scroll, by finger or by the scroll bar, is taken.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTouchDevice>

#include "gumodeldlista.h"
#include "proglayout.h"

namespace {

struct TouchList : ::testing::Test {
  void SetUp() override {
    page = new guModelDListA(nullptr, false, nullptr);
    for (int i = 0; i < 30; ++i) page->addRow(QStringLiteral("row %1").arg(i), QString(), false);
    page->resize(800, 300);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
    view = page->progLayout()->viewPtr();
    QObject::connect(view, &QAbstractItemView::clicked, [this](const QModelIndex& i) { clicked << i.row(); });
  }
  void TearDown() override { delete page; }

  QPoint inWindow(const QPoint& viewportPoint) const {
    return view->viewport()->mapTo(page->window(), viewportPoint);
  }
  void tap(const QPoint& p) {
    QTest::touchEvent(page->windowHandle(), touch).press(0, inWindow(p), page->windowHandle());
    QTest::touchEvent(page->windowHandle(), touch).release(0, inWindow(p), page->windowHandle());
    QApplication::processEvents();
  }
  void drag(const QPoint& from, const QPoint& to) {
    QTest::touchEvent(page->windowHandle(), touch).press(0, inWindow(from), page->windowHandle());
    for (int s = 1; s <= 10; ++s) {
      const QPoint p = from + (to - from) * s / 10;
      QTest::touchEvent(page->windowHandle(), touch).move(0, inWindow(p), page->windowHandle());
    }
    QTest::touchEvent(page->windowHandle(), touch).release(0, inWindow(to), page->windowHandle());
    QApplication::processEvents();
  }

  guModelDListA* page = nullptr;
  QTableView* view = nullptr;
  QTouchDevice* touch = QTest::createTouchDevice();  // lives as long as the application
  QList<int> clicked;
};

TEST_F(TouchList, ATouchAfterADragIsTaken) {
  const int rowH = view->rowHeight(0);
  tap(QPoint(100, rowH / 2));
  EXPECT_EQ(clicked, QList<int>({0}));
  clicked.clear();
  drag(QPoint(100, 250), QPoint(100, 20));
  const int scrolled = view->verticalScrollBar()->value();
  const QModelIndex under = view->indexAt(QPoint(100, rowH / 2));
  EXPECT_GE(scrolled, 200);  // the finger's way
  EXPECT_TRUE(clicked.isEmpty());  // a scroll touches no row
  tap(QPoint(100, rowH / 2));
  EXPECT_EQ(clicked, QList<int>({under.row()}));
}

TEST_F(TouchList, ATouchAfterTheScrollBarWasDraggedIsTaken) {
  QScrollBar* bar = view->verticalScrollBar();
  const QPoint handle = bar->mapTo(page->window(), QPoint(bar->width() / 2, 10));
  const QPoint end = bar->mapTo(page->window(), QPoint(bar->width() / 2, bar->height() - 10));
  QTest::touchEvent(page->windowHandle(), touch).press(0, handle, page->windowHandle());
  for (int s = 1; s <= 10; ++s)
    QTest::touchEvent(page->windowHandle(), touch).move(0, handle + (end - handle) * s / 10, page->windowHandle());
  QTest::touchEvent(page->windowHandle(), touch).release(0, end, page->windowHandle());
  QApplication::processEvents();
  ASSERT_GT(bar->value(), 0);
  const int rowH = view->rowHeight(0);
  const QModelIndex under = view->indexAt(QPoint(100, rowH / 2));
  tap(QPoint(100, rowH / 2));
  EXPECT_EQ(clicked, QList<int>({under.row()}));
  clicked.clear();
  tap(QPoint(100, rowH / 2));
  EXPECT_EQ(clicked, QList<int>({under.row()}));
}

}  // namespace
