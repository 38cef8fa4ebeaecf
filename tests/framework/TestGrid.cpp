// The list grid: percentage widths, rows and the empty state, actions with per-row enabling,
// hover and click, colours, texts kept inside their columns, the copy menu texts, the wheel, and
// no action after a refill.
#include "framework/CGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>
#include <functional>

// Qt passes a wheel event on to the parent only when it came from the window system; this test
// needs that path, so it sends the event the way the window system's events are sent.
bool qt_sendSpontaneousEvent(QObject *AReceiver, QEvent *AEvent) {
  return QCoreApplication::sendSpontaneousEvent(AReceiver, AEvent);
}

namespace {
struct TClick {
  int action, row;
  bool operator==(const TClick &o) const { return action == o.action && row == o.row; }
};

class TWheelCatcher : public QWidget {
public:
  int FWheels = 0;

protected:
  void wheelEvent(QWheelEvent *AEvent) override {
    ++FWheels;
    AEvent->accept();
  }
};
} // namespace

class TestGrid : public QObject {
  Q_OBJECT
  TWheelCatcher *FWindow = nullptr;
  TGrid *FGrid = nullptr;
  QList<TClick> FClicks;

  void Fill(int ARows) {
    FGrid->Clear();
    for (int r = 1; r <= ARows; ++r)
      FGrid->AddRow({QStringLiteral("a%1").arg(r), QStringLiteral("b%1").arg(r)});
  }

  // Grid with the action captions View and Submit in column 2 (hint only for View).
  void SetUpActions() {
    FGrid->SetColumns(
        {"Name", "Date", "Action"}, {0, 1, 1}, {40, 30, 30}, {"View", "Submit"}, {"View the return"}, 2, {0, 1},
        [this](TGrid *, int a, int r) {
          FClicks.append({a, r});
        },
        nullptr);
    Fill(3);
  }

private slots:
  void init() {
    FWindow = new TWheelCatcher;
    FWindow->resize(403, 200);
    FGrid = new TGrid(FWindow, QStringLiteral("MCVAT_CO_OpenGrid"));
    FGrid->setGeometry(0, 0, 403, 200);
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow));
    FClicks.clear();
  }
  void cleanup() { delete FWindow; }

  void columnWidthsArePercentagesOfTheUsableWidth_data() {
    QTest::addColumn<QList<double>>("sizes");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("expected"); // -2: keeps the width it had
    QTest::newRow("20 30 50 on 403 pixels") << QList<double>{20, 30, 50} << 1 << QList<int>{80, 120, 203};
    QTest::newRow("last size -1 keeps the last width") << QList<double>{50, -1} << 1 << QList<int>{201, -2, -2};
    QTest::newRow("fewer sizes: the last sized column takes the rest")
        << QList<double>{25, 75} << 1 << QList<int>{100, 303, -2};
    QTest::newRow("a narrow column keeps its few pixels") << QList<double>{3, 17, 80} << 1 << QList<int>{12, 68, 323};
    QTest::newRow("a vertical scroll bar takes its width") << QList<double>{20, 30, 50} << 30 << QList<int>{-3, -3, -3};
  }
  void columnWidthsArePercentagesOfTheUsableWidth() {
    QFETCH(QList<double>, sizes);
    QFETCH(int, rows);
    QFETCH(QList<int>, expected);
    FGrid->setColumnCount(3);
    const int before = FGrid->columnWidth(2);
    FGrid->SetColumns({"A", "B", "C"}, {0, 0, 0}, sizes, {}, {}, -1, {0}, nullptr, nullptr);
    Fill(rows);
    QTRY_COMPARE(FGrid->verticalScrollBar()->isVisible(), rows > 5);
    int usable = 403;
    if (rows > 5)
      usable -= FGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FGrid);
    if (expected[0] == -3)
      expected = {int(usable * 0.2), int(usable / 100.0 * 30), usable - int(usable * 0.2) - int(usable / 100.0 * 30)};
    for (int c = 0; c < 3; ++c)
      QCOMPARE(FGrid->columnWidth(c), expected[c] == -2 ? before : expected[c]);
    // The sized columns fill the visible width exactly, so a column after them stays out of sight
    // (the obligations grids carry their period key that way).
    if (sizes.last() != -1) {
      int sized = 0;
      for (int c = 0; c < sizes.size(); ++c)
        sized += FGrid->columnWidth(c);
      QCOMPARE(sized, FGrid->viewport()->width());
    }
  }

  void emptyStateAndRows() {
    FGrid->SetColumns({"A", "B"}, {0, 2}, {50, 50}, {}, {}, -1, {0, 1}, nullptr, nullptr);
    QVERIFY(!FGrid->Empty());
    FGrid->Clear();
    QVERIFY(FGrid->Empty());
    QCOMPARE(FGrid->RowCount(), 2);
    QVERIFY(!FGrid->CopyAllAction()->isVisible());
    FGrid->AddRow({"x"});
    QVERIFY(!FGrid->Empty());
    QCOMPARE(FGrid->RowCount(), 2);
    QCOMPARE(FGrid->Cells(0, 1), QStringLiteral("x"));
    QCOMPARE(FGrid->Cells(1, 1), QString());
    QVERIFY(!FGrid->CopyAllAction()->isVisible());
    FGrid->AddRow({"y", "z", "ignored"});
    QCOMPARE(FGrid->RowCount(), 3);
    QVERIFY(FGrid->CopyAllAction()->isVisible());
    QCOMPARE(FGrid->ActionsEnabled(), (QList<quint8>{0xFF, 0xFF}));
    FGrid->Clear();
    QCOMPARE(FGrid->RowCount(), 2);
    QCOMPARE(FGrid->Cells(0, 1), QString());
    QVERIFY(FGrid->ActionsEnabled().isEmpty());
  }

  void rowsAddedInBulkAndTheCurrentCellAcrossARefill() {
    FGrid->SetColumns({"A", "B"}, {0, 0}, {50, 50}, {}, {}, -1, {0, 1}, nullptr, nullptr);
    FGrid->Clear();
    QList<QStringList> rows{{"a1", "b1"}, {"a2"}, {"a3", "b3", "beyond"}};
    FGrid->AddRows(rows);
    rows[0][0] = QStringLiteral("changed"); // the grid keeps the texts it was given
    FGrid->AddRows({{"a4", "b4"}});
    FGrid->AddRow({"a5", "b5"});
    QCOMPARE(FGrid->RowCount(), 6);
    QCOMPARE(FGrid->ActionsEnabled().size(), 5);
    QCOMPARE(FGrid->Cells(0, 1), QStringLiteral("a1"));
    QCOMPARE(FGrid->Cells(1, 2), QString());
    QCOMPARE(FGrid->Cells(1, 4), QStringLiteral("b4"));
    QCOMPARE(FGrid->Cells(0, 5), QStringLiteral("a5"));
    QCOMPARE(FGrid->Cells(2, 3), QString());
    // A text beyond the columns is not brought back by a column added later.
    FGrid->setColumnCount(3);
    QCOMPARE(FGrid->Cells(2, 3), QString());
    QCOMPARE(FGrid->Cells(1, 3), QStringLiteral("b3"));

    QList<QList<int>> moves;
    connect(FGrid, &TGrid::currentCellChanged, this, [&](int r, int c, int pr, int pc) {
      moves.append({r, c, pr, pc});
    });
    FGrid->setCurrentCell(3, 1);
    QCOMPARE(FGrid->Row(), 4);
    QCOMPARE(FGrid->currentColumn(), 1);
    // Emptying the grid takes the current cell to the blank row that is left, and says so.
    FGrid->Clear();
    QCOMPARE(moves, (QList<QList<int>>{{3, 1, -1, -1}, {0, 1, 3, 1}}));
    QCOMPARE(FGrid->Row(), 1);
    QCOMPARE(FGrid->Cells(0, 1), QString());
  }

  void hoverAndClickReportTheActionAndRow_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<quint8>("enabled");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("hit");
    QTest::newRow("first action") << 1 << quint8(0xFF) << 0 << 0;
    QTest::newRow("second action in row 3") << 3 << quint8(0xFF) << 1 << 1;
    QTest::newRow("row with every action off") << 2 << quint8(0) << 0 << -1;
    QTest::newRow("action 0 off, action 1 on: slot 1 hits action 1") << 2 << quint8(2) << 1 << 1;
    QTest::newRow("action 0 off: slot 0 hits nothing") << 2 << quint8(2) << 0 << -1;
  }
  void hoverAndClickReportTheActionAndRow() {
    QFETCH(int, row);
    QFETCH(quint8, enabled);
    QFETCH(int, slot);
    QFETCH(int, hit);
    SetUpActions();
    FGrid->ActionsEnabled()[row - 1] = enabled;
    const QPoint at = FGrid->ActionRect(slot, row).center();
    QTest::mouseMove(FGrid->viewport(), at);
    QCOMPARE(FGrid->HoveredAction(), hit);
    QCOMPARE(FGrid->HoveredActionRow(), hit < 0 ? -1 : row);
    QCOMPARE(FGrid->viewport()->cursor().shape(), hit < 0 ? Qt::ArrowCursor : Qt::PointingHandCursor);
    QCOMPARE(FGrid->toolTip(), hit == 0 ? QStringLiteral("View the return") : QString());
    QTest::mouseClick(FGrid->viewport(), Qt::RightButton, {}, at);
    QVERIFY(FClicks.isEmpty());
    QTest::mouseClick(FGrid->viewport(), Qt::LeftButton, {}, at);
    const QList<TClick> expected = hit < 0 ? QList<TClick>() : QList<TClick>{{hit, row}};
    QCOMPARE(FClicks, expected);
    QCOMPARE(FGrid->Row(), row);
    // Leaving the actions forgets the hover.
    QTest::mouseMove(FGrid->viewport(), FGrid->visualRect(FGrid->model()->index(0, 0)).center());
    QCOMPARE(FGrid->HoveredAction(), -1);
    QCOMPARE(FGrid->viewport()->cursor().shape(), Qt::ArrowCursor);
  }

  void refillForgetsTheHoveredAction() {
    SetUpActions();
    const QPoint at = FGrid->ActionRect(1, 3).center();
    QTest::mouseMove(FGrid->viewport(), at);
    QCOMPARE(FGrid->HoveredActionRow(), 3);
    // The list is refilled under the mouse with one row only: a press where row 3 was must not
    // act on a row that is gone.
    FGrid->Clear();
    FGrid->AddRow({"only"});
    QTest::mousePress(FGrid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(FGrid->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(FClicks.isEmpty());
  }

  void noActionsColumnWithoutCaptions() {
    FGrid->SetColumns(
        {"A", "B", "C"}, {0, 0, 0}, {30, 30, 40}, {}, {}, 2, {0},
        [this](TGrid *, int a, int r) {
          FClicks.append({a, r});
        },
        nullptr);
    FGrid->Clear();
    FGrid->AddRow({"a1", "b1", "text"});
    FGrid->AddRow({"a2", "b2"});
    QCOMPARE(FGrid->ActionRect(0, 1), QRect());
    QTest::mouseClick(FGrid->viewport(), Qt::LeftButton, {}, FGrid->visualRect(FGrid->model()->index(0, 2)).center());
    QVERIFY(FClicks.isEmpty());
  }

  void coloursComeFromTheCallbackAndTheSelectedRowIsDarker() {
    QList<QPoint> asked;
    FGrid->SetColumns({"A", "B"}, {0, 0}, {50, 50}, {}, {}, -1, {0}, nullptr, [&](TGrid *, int c, int r) {
      asked.append({c, r});
      return r == 0 ? QColor(Qt::red) : QColor(200, 100, 50);
    });
    FGrid->Clear();
    FGrid->grab();
    QVERIFY(asked.isEmpty()); // an empty grid asks for no colours
    Fill(2);
    FGrid->SetRow(1);
    const QImage image = FGrid->grab().toImage();
    QVERIFY(asked.contains(QPoint(0, 0)) && asked.contains(QPoint(1, 2)));
    const auto pixelIn = [&](int ARow) {
      const QRect cell = FGrid->visualRect(FGrid->model()->index(ARow - 1, 1));
      return image.pixelColor(FGrid->viewport()->mapTo(FGrid, cell.topLeft()) + QPoint(cell.width() - 3, 3));
    };
    QCOMPARE(pixelIn(2), QColor(200, 100, 50));
    QCOMPARE(pixelIn(1), QColor(180, 90, 45));
    QCOMPARE(image.pixelColor(FGrid->width() - 10, 3), KGridAccent); // header over the callback's red
    FGrid->SetHighlightSelectedRow(false);
    QCOMPARE(
        FGrid->grab().toImage().pixelColor(
            FGrid->viewport()->mapTo(FGrid, FGrid->visualRect(FGrid->model()->index(0, 1)).topLeft()) + QPoint(5, 3)),
        QColor(200, 100, 50));
  }

  // A title, cell text or action caption wider than its column stays inside it: nothing is drawn
  // over the neighbouring column (a right-aligned or centred text would spill to the left, a
  // left-aligned one to the right).
  void textsStayInsideTheirColumn_data() {
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("longColumn");
    QTest::addColumn<bool>("action");
    QTest::newRow("left-aligned text, neighbour on the right") << int(KGridAlignLeft) << 0 << false;
    QTest::newRow("right-aligned text, neighbour on the left") << int(KGridAlignRight) << 1 << false;
    QTest::newRow("centred text, neighbour on the left") << int(KGridAlignCentre) << 1 << false;
    QTest::newRow("action caption, neighbour on the left") << int(KGridAlignCentre) << 1 << true;
  }
  void textsStayInsideTheirColumn() {
    QFETCH(int, alignment);
    QFETCH(int, longColumn);
    QFETCH(bool, action);
    const QString longText = QStringLiteral("Interest Accruing Interest Accruing ");
    QStringList titles{QString(), QString()};
    titles[longColumn] = longText;
    FGrid->SetColumns(titles, {alignment, alignment}, {50, 50}, action ? QStringList{longText} : QStringList{}, {},
                      longColumn, {0, 1}, nullptr, nullptr);
    FGrid->resize(160, 100);
    FGrid->Clear();
    QStringList cells{QString(), QString()};
    cells[longColumn] = longText;
    FGrid->AddRow(cells);
    const QImage image = FGrid->grab().toImage();
    const auto count = [&](const QRect &AArea, const std::function<bool(const QColor &)> &AIs) {
      int n = 0;
      for (int y = AArea.top(); y <= AArea.bottom(); ++y)
        for (int x = AArea.left(); x <= AArea.right(); ++x)
          n += AIs(image.pixelColor(x, y));
      return n;
    };
    const auto isText = [](const QColor &AColour) { return AColour.lightness() < 160; };
    const auto cellInGrid = [&](int ACol) {
      const QRect cell = FGrid->visualRect(FGrid->model()->index(0, ACol)).adjusted(2, 2, -2, -2);
      return QRect(FGrid->viewport()->mapTo(FGrid, cell.topLeft()), cell.size());
    };
    const int other = 1 - longColumn;

    // The header: the neighbour's section is nothing but the accent colour.
    QHeaderView *header = FGrid->horizontalHeader();
    const QPoint headerAt = header->mapTo(FGrid, QPoint(header->sectionViewportPosition(other), 0));
    const QRect section = QRect(headerAt, QSize(header->sectionSize(other), header->height())).adjusted(1, 1, -1, -1);
    QCOMPARE(count(section, [](const QColor &AColour) { return AColour != KGridAccent; }), 0);
    // The data row: no text pixel inside the neighbour's cell, while the long text is drawn, cut
    // short, in its own.
    QCOMPARE(count(cellInGrid(other), isText), 0);
    QVERIFY(count(cellInGrid(longColumn), isText) > 0);
  }

  // A text too wide for its cell is first condensed a little, and only cut short with an ellipsis
  // when condensing is not enough; a text that fits is left alone.
  void fitTextCondensesThenElides_data() {
    QTest::addColumn<double>("room"); // the width given, as a share of the text's own width
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("condensed");
    QTest::newRow("fits") << 1.0 << true << false;
    QTest::newRow("a little too wide: condensed") << 0.95 << true << true;
    QTest::newRow("far too wide: condensed and cut short") << 0.5 << false << true;
  }
  void fitTextCondensesThenElides() {
    QFETCH(double, room);
    QFETCH(bool, whole);
    QFETCH(bool, condensed);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    const QString title = QStringLiteral("Interest Accruing ");
    const int width = int(QFontMetrics(font).horizontalAdvance(title) * room);
    const QString text = FitText(font, title, width);
    QCOMPARE(text == title, whole);
    if (!whole)
      QVERIFY(text.endsWith(QChar(0x2026)) && title.startsWith(text.chopped(1)));
    QCOMPARE(font.stretch() < 100 && font.stretch() > 0, condensed);
    QVERIFY(QFontMetrics(font).horizontalAdvance(text) <= width);
  }

  void copyTexts() {
    FGrid->SetColumns({"A", "B", "C"}, {0, 0, 0}, {30, 30, 40}, {}, {}, -1, {0, 2}, nullptr, nullptr);
    FGrid->Clear();
    FGrid->AddRow({"", "x", "y"});
    FGrid->AddRow({"a", "b", ""});
    FGrid->AddRow({"c", "", "d"});
    QClipboard *clipboard = QGuiApplication::clipboard();
    const struct {
      int row;
      QString selected;
    } rows[] = {{1, "y"}, {2, "a,"}, {3, "c,d"}};
    for (const auto &r : rows) {
      FGrid->SetRow(r.row);
      FGrid->CopySelectedAction()->trigger();
      QCOMPARE(clipboard->text(), r.selected);
    }
    FGrid->CopyAllAction()->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("y\r\na,\r\nc,d"));
    FGrid->OnCopySelected = [](TGrid *) { return QStringLiteral("own row"); };
    FGrid->OnCopyAll = [](TGrid *) { return QStringLiteral("own text"); };
    FGrid->CopySelectedAction()->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("own row"));
    FGrid->CopyAllAction()->trigger();
    QCOMPARE(clipboard->text(), QStringLiteral("own text"));
    // An empty grid has no copy menu and copies nothing.
    FGrid->Clear();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 40), FGrid->mapToGlobal(QPoint(10, 40)));
    QCoreApplication::sendEvent(FGrid, &menu);
    QVERIFY(!FGrid->findChild<QMenu *>()->isVisible());
    FGrid->CopyAllAction()->trigger();
    QCOMPARE(clipboard->text(), QString());
  }

  void wheelGoesToTheSurroundingControlWhenDeclined() {
    FGrid->SetColumns({"A"}, {0}, {100}, {}, {}, -1, {0}, nullptr, nullptr);
    Fill(40);
    QTRY_VERIFY(FGrid->verticalScrollBar()->maximum() > 0);
    for (bool use : {true, false}) {
      FGrid->SetUseMouseWheel(use);
      FGrid->verticalScrollBar()->setValue(0);
      FWindow->FWheels = 0;
      QWheelEvent wheel(QPointF(10, 50), FGrid->viewport()->mapToGlobal(QPointF(10, 50)), QPoint(), QPoint(0, -120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      qt_sendSpontaneousEvent(FGrid->viewport(), &wheel);
      QCOMPARE(FGrid->verticalScrollBar()->value() > 0, use);
      QCOMPARE(FWindow->FWheels, use ? 0 : 1);
    }
  }

  void isBitSetCountsModulo32() {
    QVERIFY(IsBitSet(0b10, 1));
    QVERIFY(!IsBitSet(0b10, 0));
    QVERIFY(IsBitSet(0b10, 33));
    QVERIFY(IsBitSet(int(0x80000000u), 31));
  }
};

QTEST_MAIN(TestGrid)
#include "TestGrid.moc"
