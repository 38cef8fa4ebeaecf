// The "Select Figures" window as a real window over a workbook written by a spreadsheet program:
// one tab per sheet, each sheet copied once on the first visit of its tab, a right click that
// reports the clicked cell through the caller's menu, the placement of cell texts, and the
// instructions message. With VORNALK_SCREENSHOT_DIR set, the window is saved there as PNG.
#define QTEST_QPA_MOUSE_HANDLING // mouse events through the window, so a right click opens a context menu
#include "vat/CXLS_PreviewForm.h"

#include "framework/CImage.h"
#include "framework/CShared_Window.h"
#include "records/CGlobal.h"
#include "records/CPreferences.h"
#include "records/CShared_Global.h"
#include "records/CShared_Types.h"
#include "support/ModalDriver.h"
#include "support/TestEnv.h"
#include "support/UrlRecorder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <memory>

namespace {
QString Fixture(const char *AName) { return QStringLiteral(VORNALK_FIXTURES_DIR "/workbooks/") + QLatin1String(AName); }

struct TClick {
  QObject *Sender;
  int MenuId;
  QString SheetName;
  QString CellAddress;
};

// The caller's menu: "Box 1" to "Box 9", Tag = the box number.
std::unique_ptr<QMenu> BoxMenu() {
  auto menu = std::make_unique<QMenu>();
  for (int i = 1; i <= 9; ++i)
    menu->addAction(QStringLiteral("Box %1").arg(i))->setData(i);
  return menu;
}

// Once the menu pops up, clicks its item of Tag ATag as a user would.
void ClickMenuItemWhenOpen(int ATag) {
  auto *poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, ATag] {
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
      return;
    poll->stop();
    poll->deleteLater();
    for (QAction *a : menu->actions())
      if (a->data().toInt() == ATag)
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
  });
  poll->start(10);
}

// The extent of the text drawn in a cell: the dark pixels inside its rectangle.
QRect TextExtent(TXLS_PreviewGrid *AGrid, int ARow, int ACol) {
  const QImage image = AGrid->viewport()->grab().toImage();
  const QRect cell = AGrid->visualRect(AGrid->model()->index(ARow, ACol)).adjusted(1, 1, -2, -2);
  QRect extent;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x)
      if (qGray(image.pixel(x, y)) < 110)
        extent |= QRect(x, y, 1, 1);
  return extent;
}
// A cell's text drawn alone, black on white, as the grid places it.
QImage Drawn(const QSize &ASize, const QFont &AFont, const TXLS_PreviewCell &ACell, const QString &AText) {
  QImage image(ASize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(AFont);
  painter.setPen(Qt::black);
  painter.drawText(QRect(QPoint(0, 0), ASize).adjusted(3, 0, -3, 0), XLS_PreviewTextFlags(ACell.Kind, ACell.Alignment),
                   AText);
  return image;
}

// The pixels of an image that are clearly ink, as a list of points.
QList<QPoint> DarkPixels(const QImage &AImage) {
  QList<QPoint> dark;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
      if (qGray(AImage.pixel(x, y)) < 128)
        dark << QPoint(x, y);
  return dark;
}
} // namespace

class TestXLS_PreviewForm : public QObject {
  Q_OBJECT
  std::unique_ptr<TestEnv> FEnv;
  std::unique_ptr<QWidget> FOwner;

private slots:
  void initTestCase() {
    FEnv = std::make_unique<TestEnv>();
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    FOwner = std::make_unique<QWidget>();
    FOwner->setGeometry(50, 50, 1000, 760);
    FOwner->show();
  }
  void init() { Preferences.ShowSFInstruction = false; }

  void tabsPerSheetEachCopiedOnFirstVisit() {
    TXLS_PreviewForm form(FOwner.get(), false, false);
    const QString file = Fixture("preview.xlsx");
    form.Preview(file);
    QCOMPARE(form.windowTitle(), file);
    QCOMPARE(form.Form1LabelInformationLeft->text(), QStringLiteral("preview.xlsx"));
    QCOMPARE(form.Form1LabelTitleLeft->text(), QStringLiteral("Select Figures"));

    QCOMPARE(form.Sheets->count(), 3);
    const QStringList captions{" Summary ", " Sales ", " Notes "};
    auto tags = [&form] {
      QList<int> t;
      for (int i = 0; i < form.Sheets->count(); ++i)
        t << form.Sheets->widget(i)->property("Tag").toInt();
      return t;
    };
    for (int i = 0; i < 3; ++i)
      QCOMPARE(form.Sheets->tabText(i), captions[i]);
    // Only the first sheet is copied; the others' grids are still empty.
    QCOMPARE(tags(), QList<int>({1, 0, 0}));
    QCOMPARE(form.Grid(1)->model()->rowCount(), 0);
    QCOMPARE(form.Grid(0)->model()->index(0, 1).data().toString(), QStringLiteral("1234.5"));
    // The row of wrapped texts is made tall enough for two lines.
    QVERIFY(form.Grid(0)->rowHeight(2) >= 2 * form.Grid(0)->fontMetrics().height());

    form.Sheets->setCurrentIndex(1);
    QCOMPARE(tags(), QList<int>({1, 1, 0}));
    TXLS_PreviewGrid *sales = form.Grid(1);
    QCOMPARE(sales->model()->rowCount(), 5);
    QCOMPARE(sales->model()->columnCount(), 4);
    // The text as the sheet shows it: a formula's result under its number format.
    QCOMPARE(sales->model()->index(4, 2).data().toString(), QStringLiteral("250.75"));
    QCOMPARE(sales->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("C"));
    QCOMPARE(sales->model()->headerData(4, Qt::Vertical).toString(), QStringLiteral("5"));

    // Going back and forth copies nothing again: the user's place on each tab stays.
    sales->setCurrentIndex(sales->model()->index(4, 2));
    QSignalSpy first(form.Grid(0)->model(), &QAbstractItemModel::modelReset);
    QSignalSpy second(sales->model(), &QAbstractItemModel::modelReset);
    form.Sheets->setCurrentIndex(0);
    form.Sheets->setCurrentIndex(1);
    QCOMPARE(first.count(), 0);
    QCOMPARE(second.count(), 0);
    QCOMPARE(sales->currentIndex(), sales->model()->index(4, 2));
    QCOMPARE(tags(), QList<int>({1, 1, 0}));
  }

  void rightClickReportsSheetAndCellWhileOpen() {
    auto menu = BoxMenu();
    QList<TClick> clicks;
    auto onClick = [&clicks](QObject *ASender, int AMenuId, const QString &ASheet, const QString &ACell) {
      clicks << TClick{ASender, AMenuId, ASheet, ACell};
    };
    ModalDriver driver;
    driver.Then(QStringLiteral("XLS_PreviewForm"), [](QWidget *w) {
      auto *form = static_cast<TXLS_PreviewForm *>(w);
      form->Sheets->setCurrentIndex(1);
      TXLS_PreviewGrid *grid = form->Grid(1);
      // Two cells, one after the other, while the window stays open.
      for (auto [row, col, tag] : {std::tuple{4, 2, 3}, std::tuple{1, 0, 7}}) {
        ClickMenuItemWhenOpen(tag);
        const QPoint at = grid->visualRect(grid->model()->index(row, col)).center();
        QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, at);
        QCOMPARE(grid->currentIndex(), grid->model()->index(row, col));
      }
      QVERIFY(form->isVisible());
      form->Form1ButtonClose->click();
    });
    XLS_PreviewShow(FOwner.get(), menu.get(), Fixture("preview.xlsx"), onClick);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(clicks.size(), 2);
    QCOMPARE(clicks[0].Sender, menu->actions().at(2));
    QCOMPARE(clicks[0].MenuId, 3);
    QCOMPARE(clicks[0].SheetName, QStringLiteral("Sales"));
    QCOMPARE(clicks[0].CellAddress, QStringLiteral("C5"));
    QCOMPARE(clicks[1].MenuId, 7);
    QCOMPARE(clicks[1].CellAddress, QStringLiteral("A2"));

    // The menu outlives the preview and no longer reports to it.
    menu->actions().at(2)->trigger();
    QCOMPARE(clicks.size(), 2);
  }

  void unreadableWorkbookRaisesAndFreesTheWindow() {
    auto menu = BoxMenu();
    int clicks = 0;
    bool raised = false;
    try {
      XLS_PreviewShow(FOwner.get(), menu.get(), Fixture("not-a-workbook.zip"),
                      [&clicks](QObject *, int, const QString &, const QString &) { ++clicks; });
    } catch (const EVornalkError &) {
      raised = true;
    }
    QVERIFY(raised);
    QVERIFY(!FOwner->findChild<TXLS_PreviewForm *>());
    menu->actions().at(0)->trigger();
    QCOMPARE(clicks, 0);
  }

  void cellTextPlacement_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("horizontal");
    QTest::addColumn<QString>("vertical");
    QTest::addColumn<int>("lines");
    // Row 1: by kind. Row 2: the cell's own alignment wins. Row 3: vertical alignments, wrapping.
    QTest::newRow("text") << 0 << 0 << "left"
                          << "bottom" << 1;
    QTest::newRow("number") << 0 << 1 << "right"
                            << "bottom" << 1;
    QTest::newRow("TRUE") << 0 << 2 << "centre"
                          << "bottom" << 1;
    QTest::newRow("error") << 0 << 3 << "centre"
                           << "bottom" << 1;
    QTest::newRow("number aligned left") << 1 << 0 << "left"
                                         << "bottom" << 1;
    QTest::newRow("text aligned right") << 1 << 1 << "right"
                                        << "bottom" << 1;
    QTest::newRow("text centred") << 1 << 2 << "centre"
                                  << "bottom" << 1;
    QTest::newRow("top") << 2 << 0 << "left"
                         << "top" << 1;
    QTest::newRow("centre, wrapped") << 2 << 1 << "left"
                                     << "centre" << 2;
    QTest::newRow("bottom, wrapped") << 2 << 2 << "left"
                                     << "bottom" << 2;
  }
  void cellTextPlacement() {
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QString, horizontal);
    QFETCH(QString, vertical);
    QFETCH(int, lines);
    TXLS_PreviewForm form(FOwner.get(), false, false);
    form.Preview(Fixture("preview.xlsx"));
    form.resize(800, 600);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TXLS_PreviewGrid *grid = form.Grid(0);
    // Room around every text, and no selection over the cells looked at.
    for (int c = 0; c < 4; ++c)
      grid->horizontalHeader()->resizeSection(c, 100);
    for (int r = 0; r < 3; ++r)
      grid->verticalHeader()->resizeSection(r, 60);
    grid->setCurrentIndex({});
    grid->clearSelection();

    const QRect cell = grid->visualRect(grid->model()->index(row, col));
    const QRect text = TextExtent(grid, row, col);
    QVERIFY(!text.isEmpty());
    const int lineHeight = grid->fontMetrics().height();
    if (horizontal == QLatin1String("left"))
      QVERIFY2(text.left() - cell.left() <= 5, qPrintable(QString::number(text.left() - cell.left())));
    else if (horizontal == QLatin1String("right"))
      QVERIFY2(cell.right() - text.right() <= 6, qPrintable(QString::number(cell.right() - text.right())));
    else
      QVERIFY(qAbs(text.center().x() - cell.center().x()) <= 2);
    if (vertical == QLatin1String("top"))
      QVERIFY(text.top() - cell.top() <= lineHeight / 2);
    else if (vertical == QLatin1String("bottom"))
      QVERIFY(cell.bottom() - text.bottom() <= lineHeight / 2);
    else
      QVERIFY(qAbs(text.center().y() - cell.center().y()) <= 3);
    // A wrapped text takes more than one line; the others stay on one.
    QCOMPARE(text.height() > lineHeight, lines > 1);
    form.done(mrCancel);
  }

  // A workbook written by the spreadsheet program with a wide label column A, a default column B,
  // a narrow column C and a hidden third sheet.
  void columnsTakeTheSheetsWidthsAndHiddenSheetsHaveNoTab_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << Fixture("return-sheet.xlsx");
    QTest::newRow("xls") << Fixture("return-sheet.xls");
  }
  void columnsTakeTheSheetsWidthsAndHiddenSheetsHaveNoTab() {
    QFETCH(QString, file);
    TXLS_PreviewForm form(FOwner.get(), false, false);
    form.Preview(file);
    form.resize(800, 420);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.Sheets->count(), 2);
    QCOMPARE(form.Sheets->tabText(0), QStringLiteral(" Return "));
    QCOMPARE(form.Sheets->tabText(1), QStringLiteral(" Workings "));
    TXLS_PreviewGrid *grid = form.Grid(0);
    // Every label of column A is readable whole.
    int widest = 0;
    for (int row = 0; row < 9; ++row)
      widest = std::max(widest, grid->fontMetrics().horizontalAdvance(grid->model()->index(row, 0).data().toString()));
    QVERIFY2(grid->columnWidth(0) >= widest + 6, qPrintable(QStringLiteral("%1 < %2").arg(grid->columnWidth(0)).arg(widest)));
    QVERIFY(grid->columnWidth(0) < 400);
    // The office suite's default width (2.26 cm) is close to the preview's own default.
    QVERIFY2(qAbs(grid->columnWidth(1) - 85) <= 6, qPrintable(QString::number(grid->columnWidth(1))));
    QCOMPARE(grid->columnWidth(2), 40); // 1 cm, widened to the least width
    // The second tab is the second visible sheet, read from that sheet.
    form.Sheets->setCurrentIndex(1);
    QCOMPARE(form.Grid(1)->model()->index(0, 0).data().toString(), QStringLiteral("Sales"));
    const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      form.Sheets->setCurrentIndex(0);
      QVERIFY(QDir().mkpath(dir));
      QVERIFY(form.grab().save(dir + QStringLiteral("/xls_preview_widths_%1.png").arg(QTest::currentDataTag())));
    }
    form.done(mrCancel);
  }

  // Every number of a workbook of number formats (brackets, currency signs, dates, long figures)
  // at column widths from far too narrow to wide enough: a number is drawn whole or as '#' that
  // fills the cell, never as a part of itself; the '#' follow the width as the column is sized, and
  // the tooltip of a '#' cell gives its whole text. Texts are still cut at the right.
  void numbersShowWholeOrAsHashes_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("as narrow as the header lets a column be") << 1;
    QTest::newRow("least column") << 40;
    QTest::newRow("spreadsheet default") << 64;
    QTest::newRow("wide") << 220;
  }
  void numbersShowWholeOrAsHashes() {
    QFETCH(int, width);
    TXLS_PreviewForm form(FOwner.get(), false, false);
    form.Preview(Fixture("formats.xlsx"));
    form.resize(1000, 700);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    TXLS_PreviewGrid *grid = form.Grid(0);
    grid->setCurrentIndex({});
    grid->clearSelection();
    // Resized after the first drawing, so what is drawn follows the width the column has now.
    (void)grid->viewport()->grab();
    for (int c = 0; c < grid->model()->columnCount(); ++c)
      grid->horizontalHeader()->resizeSection(c, width);
    const QFontMetrics metrics(grid->font());
    const QImage image = grid->viewport()->grab().toImage();
    const QRect visible = grid->viewport()->rect();
    int numbers = 0, hashed = 0, whole = 0;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
      for (int col = 0; col < grid->model()->columnCount(); ++col) {
        const TXLS_PreviewCell *cell = grid->Model()->Cell(row, col);
        const QRect rect = grid->visualRect(grid->model()->index(row, col));
        if (!cell || !visible.contains(rect))
          continue;
        const QString shown = XLS_PreviewShownText(*cell, metrics, rect.width());
        const QString where = QStringLiteral("%1 at %2: '%3'")
                                  .arg(TWorkbook::CellAddress(row + 1, col + 1), QString::number(width), cell->Text);
        if (cell->Kind != TCellKind::ckNumber) {
          QVERIFY2(shown == cell->Text, qPrintable(where));
          continue;
        }
        ++numbers;
        const int room = rect.width() - 6;
        if (shown == cell->Text) {
          ++whole;
          QVERIFY2(metrics.horizontalAdvance(shown) <= room, qPrintable(where));
        } else {
          ++hashed;
          // Only '#', as many as the room takes.
          QVERIFY2(shown == QString(shown.size(), QLatin1Char('#')), qPrintable(where));
          QVERIFY2(metrics.horizontalAdvance(shown) <= room, qPrintable(where));
          QVERIFY2(metrics.horizontalAdvance(shown + QLatin1Char('#')) > room, qPrintable(where));
        }
        // What the grid drew is that text and nothing else: the dark pixels of the cell are those
        // of the shown text drawn alone in a cell of that size (a cut figure would differ).
        QCOMPARE(DarkPixels(image.copy(rect)), DarkPixels(Drawn(rect.size(), grid->font(), *cell, shown)));
      }
    QVERIFY(numbers > 20);
    QCOMPARE(hashed > 0, width < 220);
    QVERIFY(whole > 0);

    // The examples of a figure misread when cut: "(1,234.50)" and "£1,234.50" in the least column.
    for (const QString &text : {QStringLiteral("(1,234.50)"), QStringLiteral("£1,234.50")}) {
      QModelIndex at;
      for (int row = 0; row < grid->model()->rowCount() && !at.isValid(); ++row)
        for (int col = 0; col < grid->model()->columnCount() && !at.isValid(); ++col)
          if (grid->model()->index(row, col).data().toString() == text)
            at = grid->model()->index(row, col);
      QVERIFY2(at.isValid(), qPrintable(text));
      grid->scrollTo(at);
      grid->horizontalHeader()->resizeSection(at.column(), 40);
      const QRect rect = grid->visualRect(at);
      const TXLS_PreviewCell *cell = grid->Model()->Cell(at.row(), at.column());
      const QString hashes = XLS_PreviewShownText(*cell, metrics, rect.width());
      QVERIFY(!hashes.isEmpty());
      QCOMPARE(hashes, QString(hashes.size(), QLatin1Char('#')));
      QHelpEvent tip(QEvent::ToolTip, rect.center(), grid->viewport()->mapToGlobal(rect.center()));
      QApplication::sendEvent(grid->viewport(), &tip);
      QCOMPARE(QToolTip::text(), text);
      // Widened, the number shows whole again and needs no tooltip.
      grid->horizontalHeader()->resizeSection(at.column(), 120);
      QCOMPARE(XLS_PreviewShownText(*cell, metrics, grid->visualRect(at).width()), text);
      QHelpEvent again(QEvent::ToolTip, rect.center(), grid->viewport()->mapToGlobal(rect.center()));
      QApplication::sendEvent(grid->viewport(), &again);
      QTRY_VERIFY(QToolTip::text().isEmpty());
    }
    const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
      QVERIFY(QDir().mkpath(dir));
      QVERIFY(form.grab().save(dir + QStringLiteral("/xls_preview_numbers_%1.png").arg(width)));
    }
    form.done(mrCancel);
  }

  void columnWidthsInPixels_data() {
    QTest::addColumn<double>("characters");
    QTest::addColumn<int>("pixels");
    QTest::newRow("none given") << 0.0 << 80;
    QTest::newRow("spreadsheet default 8.43 + margins") << 9.140625 << 64;
    QTest::newRow("narrow") << 2.0 << 40;
    QTest::newRow("hidden column") << 0.0001 << 40;
    QTest::newRow("wide") << 50.0 << 350;
  }
  void columnWidthsInPixels() {
    QFETCH(double, characters);
    QFETCH(int, pixels);
    QCOMPARE(XLS_PreviewColumnWidth(characters), pixels);
  }

  void instructionsFollowThePreference_data() {
    QTest::addColumn<bool>("show");
    QTest::newRow("set") << true;
    QTest::newRow("cleared") << false;
  }
  void instructionsFollowThePreference() {
    QFETCH(bool, show);
    Preferences.ShowSFInstruction = show;
    auto menu = BoxMenu();
    ModalDriver driver;
    QString instructionsOwner;
    if (show)
      driver.Then(QStringLiteral("GenericInformationDialog"), [&instructionsOwner](QWidget *w) {
        instructionsOwner = w->parentWidget() ? w->parentWidget()->objectName() : QString();
        FindButton(w, QStringLiteral("Ok"))->click();
      });
    driver.Then(QStringLiteral("XLS_PreviewForm"), [](QWidget *w) {
      // Delivers the message the window posted to itself when shown; an instructions message
      // here would be a modal window that no step answers, and would fail the test.
      QCoreApplication::sendPostedEvents();
      w->close();
    });
    XLS_PreviewShow(FOwner.get(), menu.get(), Fixture("preview.xlsx"), {});
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    if (show)
      QCOMPARE(instructionsOwner, QStringLiteral("XLS_PreviewForm"));
    QCOMPARE(driver.Seen().size(), show ? 2 : 1);
  }

  void guidanceAndHelpOpenTheirPages() {
    ServerUrls = QStringLiteral("{\"submit_vat_return_hmrc\": \"https://help.example.com/submit\", "
                                "\"figures\": \"https://help.example.com/figures\"}");
    Preferences.WebPageConfirm = false;
    UrlRecorder browser;
    TXLS_PreviewForm form(FOwner.get(), false, false);
    form.Preview(Fixture("preview.xlsx"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.Form1LabelTitleGuidance, Qt::LeftButton);
    QTest::mouseClick(form.Form1LabelTitleHelp, Qt::LeftButton);
    QCOMPARE(browser.Opened, QList<QUrl>({QUrl(QStringLiteral("https://help.example.com/submit")),
                                          QUrl(QStringLiteral("https://help.example.com/figures"))}));
    form.done(mrCancel);
    ServerUrls.clear();
  }

  void screenshot() {
    const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
    if (dir.isEmpty())
      QSKIP("VORNALK_SCREENSHOT_DIR not set");
    QVERIFY(QDir().mkpath(dir));
    TXLS_PreviewForm form(FOwner.get(), false, false);
    form.Preview(Fixture("preview.xlsx"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.grab().save(dir + QStringLiteral("/xls_preview_summary.png")));
    form.Sheets->setCurrentIndex(1);
    form.Grid(1)->setCurrentIndex(form.Grid(1)->model()->index(4, 2));
    QVERIFY(form.grab().save(dir + QStringLiteral("/xls_preview_sales.png")));
    form.done(mrCancel);
  }
};

QTEST_MAIN(TestXLS_PreviewForm)
#include "TestXLS_PreviewForm.moc"
