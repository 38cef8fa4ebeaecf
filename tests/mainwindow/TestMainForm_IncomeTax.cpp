// The main window's Income Tax section, shown although the program keeps it disabled: a real
// window on the offscreen platform, driven through the window's own handlers, asking the HMRC
// stand-in over real HTTPS. Tax years, tax due, final-declaration grids, the business list and
// the quarterly updates with their colours, Submit states and status image, and all the sandbox
// test scenarios. With VORNALK_SCREENSHOT_DIR set, each Income Tax card is saved there as PNG.
#include "mainwindow/CMainForm.h"

#include "framework/CGrid.h"
#include "mainwindow/CMainForm_Menu.h"
#include "mainwindow/CTestData_IT_BF_QuarterlyUpdates.h"
#include "online/CMTD.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "records/CUserInterface.h"
#include "standins/HmrcStandin.h"
#include "standins/HmrcStandin_IT.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QDir>
#include <QStackedWidget>
#include <QTest>

namespace {

// The taxpayer's identifier, given to the taxpayer added in initTestCase; the identifier label and
// the expected request paths are built from it.
const QString Nino = QStringLiteral("TC663795B");

// Replaces the dialogs while the tests run: every message text and REST error is appended to
// Reports, so a test can compare them, and the busy calls do nothing. initTestCase installs it
// with SetUserInterface.
class TRecordingUI : public IUserInterface {
public:
  QStringList Reports;
  void ShowMessageDialog(TGenericInformationDialog_Type, const QString &AText) override { Reports << AText; }
  void BeginBusy() override {}
  void EndBusy() override {}
  // Only the status code and the origin are kept, giving lines such as "rest error 500 MTD IT Got
  // Obligations Final Declaration"; the two middle strings are dropped.
  void ShowUnhandledRESTError(int AStatusCode, const QString &, const QString &, const QString &AOrigin) override {
    Reports << QStringLiteral("rest error %1 %2").arg(AStatusCode).arg(AOrigin);
  }
};

// A grid's data rows as "cell|cell|...", without the action column.
QStringList Rows(TGrid *AGrid, int AColumns) {
  // An empty grid gives an empty list before any cell is read. Otherwise the loop starts at 1
  // because row 0 is the title row, so grid row 1 becomes the first list entry.
  QStringList rows;
  if (AGrid->Empty())
    return rows;
  for (int r = 1; r < AGrid->RowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < AColumns; ++c)
      cells << AGrid->Cells(c, r);
    rows << cells.join('|');
  }
  return rows;
}

// Item texts in combo order; item data is ignored.
QStringList ComboItems(QComboBox *ACombo) {
  QStringList items;
  for (int i = 0; i < ACombo->count(); ++i)
    items << ACombo->itemText(i);
  return items;
}

// "year:byte 0:byte 1:byte 2:byte 3" of each tax-year item: 1 for open, 0 for fulfilled, then the
// row in its grid.
QStringList TaxYearItems(QComboBox *ACombo) {
  QStringList items;
  for (int i = 0; i < ACombo->count(); ++i) {
    // An item added with data 0, as taxDueOfTheLatestCalculation does, reads as 0 for all four
    // bytes.
    const quint32 packed = ACombo->itemData(i).toUInt();
    items << QStringLiteral("%1:%2:%3:%4:%5")
                 .arg(ACombo->itemText(i))
                 .arg(GetPackedByte(packed, 0))
                 .arg(GetPackedByte(packed, 1))
                 .arg(GetPackedByte(packed, 2))
                 .arg(GetPackedByte(packed, 3));
  }
  return items;
}

} // namespace

// One window and one HmrcStandin server serve every slot. initTestCase builds them once, and init
// resets the server's data and tokens before each test. FIT is built on *FHmrc and declared after
// it, so it is destroyed first. FForm is released in cleanupTestCase, before the server goes.
class TestMainForm_IncomeTax : public QObject {
  Q_OBJECT

  TestEnv FEnv;
  // Supplies the CA file written to the INI and the certificates the HmrcStandin server is built
  // with.
  TestCertificates FCerts;
  std::unique_ptr<HmrcStandin> FHmrc;
  std::unique_ptr<HmrcIncomeTax> FIT;
  std::unique_ptr<TMainForm> FForm;
  TRecordingUI FUI;
  // The interface that was active before TRecordingUI, put back in cleanupTestCase.
  IUserInterface *FOldUI = nullptr;
  // Passed to TaxPayerAdd for the one taxpayer.
  QString FTaxPayerFile;

  // Looks a control up by object name anywhere under the form. A missing name stops the whole run
  // through qFatal, not just one test, so a renamed control shows at once.
  template <class T = QWidget> T *find(const char *AName) {
    T *w = FForm->findChild<T *>(QString::fromLatin1(AName));
    if (!w)
      qFatal("no control %s", AName);
    return w;
  }
  TGrid *grid(const char *AName) { return find<TGrid>(AName); }
  QComboBox *combo(const char *AName) { return find<QComboBox>(AName); }
  QString text(const char *AName) { return find<QLabel>(AName)->text(); }

  // Setting the index does not reach the form's handler here, so the handler is called directly.
  // An unknown year makes findText return -1, which clears the selection before the handler runs.
  void chooseTaxYear(const QString &AYear) {
    QComboBox *years = FForm->findChild<QComboBox *>("MCIT_TaxYearCombo");
    years->setCurrentIndex(years->findText(AYear));
    FForm->MCIT_TaxYearComboChange(years);
  }
  // The name is added only when absent, so repeated calls leave a single item. The change handler
  // is then run explicitly, as in chooseTaxYear.
  void chooseTaxPayer() {
    QComboBox *payers = combo("MCIT_TaxPayerCombo");
    if (payers->findText("Hannah Bennett") < 0)
      payers->addItem("Hannah Bennett");
    payers->setCurrentIndex(payers->findText("Hannah Bennett"));
    FForm->MCIT_TaxPayerComboChange(payers);
  }
  // The status image's picture name (lower case), marked when nothing could be drawn from it.
  QString completeImage() {
    // A TClickImage reports its picture name and is marked when its pixmap is null. Any other
    // widget is read through its "picture" property. Both are lower-cased to match names such as
    // "incomplete_red".
    QWidget *image = find("MCIT_CBF_QuarterlyUpdatesCompleteImage");
    if (auto *clickable = qobject_cast<TClickImage *>(image))
      return clickable->picture().toLower() + (clickable->pixmap().toImage().isNull() ? " (no picture)" : "");
    return image->property("picture").toString().toLower();
  }
  // The background of data row ARow as painted, and whether its Submit action is enabled then.
  QPair<QString, bool> paintedRow(TGrid *AGrid, int ARow) {
    // The grid is grabbed as drawn. Grid row ARow is model row ARow - 1, because the title row is
    // not in the model. The cell rectangle is in viewport coordinates, so it is mapped into the
    // grid's own coordinates before sampling, 2 pixels inside the corner.
    const QImage image = AGrid->grab().toImage();
    const QRect cell = AGrid->visualRect(AGrid->model()->index(ARow - 1, 0));
    const QColor c = image.pixelColor(AGrid->viewport()->mapTo(AGrid, cell.topLeft()) + QPoint(2, 2));
    // Two hex digits each of blue, green, then red, in upper case. For example red 0x10, green
    // 0x20 and blue 0x30 give "302010".
    const QString bgr = QStringLiteral("%1%2%3")
                            .arg(c.blue(), 2, 16, QLatin1Char('0'))
                            .arg(c.green(), 2, 16, QLatin1Char('0'))
                            .arg(c.red(), 2, 16, QLatin1Char('0'))
                            .toUpper();
    // Bit 0 of the row's action flags is the Submit action. A row with no entry reads as 0 through
    // value(), so it counts as disabled.
    return {bgr, AGrid->ActionsEnabled().value(ARow - 1) & 1};
  }

private slots:
  // App paths come first so that AppIniFile exists. The server is started and the Connection keys
  // are written before the form is created, so its startup sees them. The test then polls until
  // ApplicationStartup() returns false.
  void initTestCase() {
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    FHmrc = std::make_unique<HmrcStandin>(FCerts);
    FIT = std::make_unique<HmrcIncomeTax>(*FHmrc);
    FHmrc->start();
    const auto set = [](const char *AKey, const QString &AValue) {
      IniWriteString(AppIniFile, QStringLiteral("Connection"), QString::fromLatin1(AKey), AValue, false);
    };
    set("ClientId", HmrcStandin::clientId());
    set("ClientSecret", HmrcStandin::clientSecret());
    set("ApiBaseURL", FHmrc->baseUrl());
    set("CACertificates", FCerts.caFile());

    FForm = std::make_unique<TMainForm>();
    FForm->resize(1200, 760);
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QTRY_VERIFY(!FForm->ApplicationStartup());
    // When startup created no DataIO, a data folder under the test environment is made and DataIO
    // is created here, so TaxPayerAdd below always has one.
    if (!DataIO) {
      DataFolder = FEnv.path(QStringLiteral("data"));
      QVERIFY(QDir().mkpath(DataFolder));
      DataIO = new TDataIO;
    }
    DataIO->TaxPayerAdd(true, QString(), QString(), QStringLiteral("Hannah Bennett"), Nino, QString(), FTaxPayerFile);
    // From here on, dialogs and REST errors go to FUI.Reports.
    FOldUI = SetUserInterface(&FUI);
  }

  // The previous interface is restored before the form is destroyed.
  void cleanupTestCase() {
    SetUserInterface(FOldUI);
    FForm.reset();
  }

  // Every test starts from the default businesses, declarations, obligations and calculations,
  // with tokens "access-A"/"refresh-A" on the server.
  void init() {
    FHmrc->setTokens(QStringLiteral("access-A"), QStringLiteral("refresh-A"));
    FIT->setBusinesses(HmrcIncomeTax::defaultBusinesses());
    FIT->setFinalDeclarations(HmrcIncomeTax::defaultFinalDeclarations());
    FIT->setQuarterlyObligations(HmrcIncomeTax::defaultQuarterlyObligations());
    FIT->setCalculations(HmrcIncomeTax::defaultCalculations());
    // The first selection makes the taxpayer current before its Income Tax tokens are stored. The
    // second runs the change handler again with those tokens in place.
    chooseTaxPayer();
    DataIO->OAuthTokensUpdate(TMTD_Type::mtdIT, QStringLiteral("access-A"), QStringLiteral("refresh-A"));
    chooseTaxPayer();
    // The request log and reports are cleared last, so a test counts only its own requests and
    // messages.
    FHmrc->clearRequests();
    FUI.Reports.clear();
  }

  // The section is built and works, but nothing in normal use leads to it.
  void sectionStaysDisabled() {
    QVERIFY(!MainForm_Menu->ItemPanel(miIT)->isEnabled());
    QVERIFY(!find("MCW_ITPanel")->isEnabled());
    QVERIFY(!find("MCW_QuickActionsAddTaxpayerPanel")->isEnabled());
    // Outside the sandbox there are no test scenarios.
    QVERIFY(combo("ComboBox1")->isHidden());
    QCOMPARE(combo("ComboBox1")->count(), 0);
  }

  void taxYearsNewestFirstAndTaxDue() {
    QCOMPARE(text("MCIT_TaxPayerNin"), Nino);
    QComboBox *years = combo("MCIT_TaxYearCombo");
    // Open ones by period (row in the open grid), fulfilled ones newest first (row in theirs).
    QCOMPARE(TaxYearItems(years), (QStringList{"2026-27:1:1:0:0", "2025-26:0:1:0:0", "2024-25:0:2:0:0"}));
    // After the taxpayer loads, no year is current, so no calculation has been asked for and the
    // tax due reads "Unavailable".
    QCOMPARE(years->currentIndex(), -1);
    QCOMPARE(text("MCIT_TaxDueAmount"), "Unavailable");

    chooseTaxYear("2026-27");
    QCOMPARE(text("MCIT_TaxYearInformation"), "Open");
    QCOMPARE(text("MCIT_TaxDueAmount"), "£3,210.45");
    // Choosing the open year sends one in-year calculation request for that year to the server.
    const StandinRequest r = FHmrc->lastRequest();
    QCOMPARE(r.path, "/individuals/calculations/" + Nino + "/self-assessment/2026-27");
    QCOMPARE(r.queryValue("calculationType"), "in-year");
    QVERIFY(FUI.Reports.isEmpty());
  }

  // "shown" is the tax due label. "asked" tells whether one calculation request is expected (true)
  // or none (false).
  void taxDueOfTheLatestCalculation_data() {
    QTest::addColumn<QString>("year");
    QTest::addColumn<QByteArray>("calculations");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("asked");
    // The first two entries share a timestamp, so the later of them (-20.5) must win and be shown
    // as "-£20.50". The third entry has an older timestamp.
    const QByteArray two = R"({"calculations":[
        {"calculationTimestamp":"2026-09-01T10:00:00Z","liabilityAmount":10},
        {"calculationTimestamp":"2026-09-01T10:00:00Z","liabilityAmount":-20.5},
        {"calculationTimestamp":"2026-01-01T10:00:00Z","liabilityAmount":30}]})";
    QTest::newRow("same timestamp: later in the list") << "2026-27" << two << "-£20.50" << true;
    // "soon" cannot be parsed and is skipped. The remaining 1234567.891 is shown rounded to two
    // places, with thousands separators.
    QTest::newRow("unparsable skipped")
        << "2026-27"
        << QByteArray(R"({"calculations":[{"calculationTimestamp":"soon","liabilityAmount":1},
                        {"calculationTimestamp":"2026-05-01T08:00:00+01:00","liabilityAmount":1234567.891}]})")
        << "£1,234,567.89" << true;
    QTest::newRow("none parses") << "2026-27"
                                 << QByteArray(R"({"calculations":[{"calculationTimestamp":"","liabilityAmount":1}]})")
                                 << "Unavailable" << true;
    QTest::newRow("nothing found (404)") << "2026-27" << QByteArray(R"({"calculations":[]})") << "Unavailable"
                                         << true;
    // For 2022-23 the form sends nothing, so the label stays "Unavailable" even with valid data.
    QTest::newRow("2022 or before: not asked") << "2022-23" << two << "Unavailable" << false;
  }
  void taxDueOfTheLatestCalculation() {
    QFETCH(QString, year);
    QFETCH(QByteArray, calculations);
    QFETCH(QString, shown);
    QFETCH(bool, asked);
    FIT->setCalculations(calculations);
    QComboBox *years = combo("MCIT_TaxYearCombo");
    // findText picks the first item with that text. Where the year is already listed, that item is
    // chosen rather than this one.
    years->addItem(year, 0u);
    // Cleared after the setup above, so requestCount covers only the year change.
    FHmrc->clearRequests();
    chooseTaxYear(year);
    QCOMPARE(text("MCIT_TaxDueAmount"), shown);
    QCOMPARE(FHmrc->requestCount(), asked ? 1 : 0);
    QVERIFY(FUI.Reports.isEmpty());
  }

  void obligationGridsFollowTheTaxYear() {
    // The open obligations are fetched first and the fulfilled ones second, which the status list
    // below checks.
    FForm->RefreshITObligations();
    TGrid *open = grid("MCIT_CO_OpenGrid");
    TGrid *fulfilled = grid("MCIT_CO_FulfilledGrid");
    // Open rows show "Days Remaining" in their last column, where fulfilled rows show a date.
    QCOMPARE(Rows(open, 5), QStringList{"2026-27|06/04/2026|05/04/2027|31/01/2028|Days Remaining"});
    QCOMPARE(Rows(fulfilled, 5), (QStringList{"2025-26|06/04/2025|05/04/2026|31/01/2027|30/11/2026",
                                             "2024-25|06/04/2024|05/04/2025|31/01/2026|12/01/2026"}));
    QStringList statuses;
    for (const StandinRequest &r : FHmrc->requests())
      statuses << r.queryValue("status");
    QCOMPARE(statuses, (QStringList{"open", "fulfilled"}));

    // A fulfilled year highlights its row; a click on a fulfilled row selects its year.
    chooseTaxYear("2024-25");
    QCOMPARE(text("MCIT_TaxYearInformation"), "Fulfilled");
    // Row 2 is the second data row, since row 0 is the title.
    QCOMPARE(fulfilled->Row(), 2);
    QVERIFY(fulfilled->HighlightSelectedRow());
    QVERIFY(!open->HighlightSelectedRow());
    // Selecting a grid row goes through the grid's selection handler, which sets the tax-year
    // combo.
    fulfilled->SetRow(1);
    QCOMPARE(combo("MCIT_TaxYearCombo")->currentText(), "2025-26");
    QCOMPARE(text("MCIT_TaxYearInformation"), "Fulfilled");
    QVERIFY(fulfilled->HighlightSelectedRow());
    open->SetRow(1);
    QCOMPARE(combo("MCIT_TaxYearCombo")->currentText(), "2026-27");
    QCOMPARE(text("MCIT_TaxYearInformation"), "Open");
    QVERIFY(open->HighlightSelectedRow());
    QVERIFY(!fulfilled->HighlightSelectedRow());

    // The title row, and a grid without obligations, choose nothing.
    bool canSelect = false;
    // Column 1 of row 0, the title row. canSelect is set true, but the chosen year does not
    // change.
    FForm->MCIT_CO_OpenGridSelectCell(fulfilled, 1, 0, canSelect);
    QVERIFY(canSelect);
    QCOMPARE(combo("MCIT_TaxYearCombo")->currentText(), "2026-27");
    // With the obligations cleared, even data row 1 chooses nothing.
    FForm->ClearITObligations();
    FForm->MCIT_CO_OpenGridSelectCell(fulfilled, 1, 1, canSelect);
    QCOMPARE(combo("MCIT_TaxYearCombo")->currentText(), "2026-27");
    QCOMPARE(text("MCIT_TaxYearInformation"), "Open");
  }

  void failedOpenRequestStopsTheObligationsPage() {
    // Only the next matching request receives the 500, and the path is matched as a pattern. The
    // single request counted below shows the fulfilled request is never sent after the failure.
    FHmrc->answerOnce("GET", "/obligations/details/[^/]+/crystallisation",
                      StandinResponse::json(500, R"({"code":"SERVER_ERROR","message":"Internal server error"})"));
    FForm->RefreshITObligations();
    QVERIFY(grid("MCIT_CO_OpenGrid")->Empty());
    QVERIFY(grid("MCIT_CO_FulfilledGrid")->Empty());
    QCOMPARE(FHmrc->requestCount(), 1);
    QCOMPARE(FUI.Reports, QStringList{"rest error 500 MTD IT Got Obligations Final Declaration"});
  }

  void businessesAndTheirQuarterlyUpdates() {
    // Fills the business combo with no business current, so the quarterly grid stays empty.
    FForm->RefreshITBusinessFigures();
    QComboBox *businesses = combo("MCIT_CBF_BusinessCombo");
    QCOMPARE(ComboItems(businesses), (QStringList{"Ashworth Joinery", "Business 1"}));
    QCOMPARE(businesses->currentIndex(), -1);
    TGrid *quarters = grid("MCIT_CBF_QuarterlyUpdatesGrid");
    QVERIFY(quarters->Empty());

    // No tax year chosen yet: no request, nothing changes.
    FHmrc->clearRequests();
    // A business chosen before any tax year sends no request.
    businesses->setCurrentIndex(0);
    FForm->MCIT_CBF_BusinessComboChange(businesses);
    QCOMPARE(FHmrc->requestCount(), 0);
    QVERIFY(quarters->Empty());

    chooseTaxYear("2026-27");
    FHmrc->clearRequests();
    FForm->MCIT_CBF_BusinessComboChange(businesses);
    const StandinRequest r = FHmrc->lastRequest();
    // fromDate and toDate span the chosen tax year, 2026-04-06 to 2027-04-05, and businessId
    // belongs to combo item 0.
    QCOMPARE(r.target, "/obligations/details/" + Nino +
                           "/income-and-expenditure?typeOfBusiness=self-employment&businessId=XAIS12345678910"
                           "&fromDate=2026-04-06&toDate=2027-04-05");
    QCOMPARE(text("MCIT_CBF_Business_BusinessTypeValue"), "self-employment");
    // Columns are quarter, start, end, due, received and status. Open quarters have an empty
    // received cell.
    QCOMPARE(Rows(quarters, 6), (QStringList{"1|06/04/2026|05/07/2026|07/08/2026|01/08/2026|Fulfilled",
                                            "2|06/04/2026|05/10/2026|07/11/2026|01/11/2026|Fulfilled",
                                            "3|06/04/2026|05/01/2027|07/02/2027||Open",
                                            "4|06/04/2026|05/04/2027|07/05/2027||Open"}));
    // Two quarters are still open, so the status image is the incomplete one.
    QCOMPARE(completeImage(), "incomplete_red");

    // The unnamed property is item 1: its own type and identifier are asked for.
    businesses->setCurrentIndex(1);
    FForm->MCIT_CBF_BusinessComboChange(businesses);
    QCOMPARE(FHmrc->lastRequest().queryValue("businessId"), "XPIS12345678901");
    QCOMPARE(text("MCIT_CBF_Business_BusinessTypeValue"), "uk-property");
    QCOMPARE(Rows(quarters, 6), QStringList{"1|06/04/2026|05/07/2026|07/08/2026||Open"});
  }

  void noBusinessesFound() {
    // An empty business list leaves the combo with no items and the "None Found" placeholder, and
    // is not reported as an error.
    FIT->setBusinesses(R"({"listOfBusinesses":[]})");
    FForm->RefreshITBusinessFigures();
    QComboBox *businesses = combo("MCIT_CBF_BusinessCombo");
    QCOMPARE(businesses->count(), 0);
    QCOMPARE(businesses->placeholderText(), "None Found");
    QVERIFY(FUI.Reports.isEmpty());
  }

  // Every scenario, chosen from the combo, sets the simulated date and shows its four quarters
  // with the colours and Submit states of the grid's rules, and the status image.
  void sandboxTestScenarios_data() {
    // In every row below, complete is true exactly when all four statuses are Fulfilled.
    QTest::addColumn<int>("scenario");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QStringList>("received"); // of quarters 1 to 4, "" when not received
    QTest::addColumn<QStringList>("statuses");
    // Each entry is the BGR colour from paintedRow followed by "+" when Submit is enabled, or "-"
    // when it is not.
    QTest::addColumn<QString>("painted"); // colour and Submit state of quarters 1 to 4
    QTest::addColumn<bool>("complete");
    const QString o = "Open", f = "Fulfilled";
    const QStringList none{"", "", "", ""};
    // Returns a pointer to the new data row, named after the scenario number, so "*row(n) <<"
    // chains its values.
    const auto row = [](int AScenario) { return &QTest::newRow(qPrintable(QString::number(AScenario))); };
    *row(0) << 0 << "05/07/2026" << none << QStringList{o, o, o, o} << "D2E1FF-, D2E1FF-, D2E1FF-, D2E1FF-" << false;
    *row(1) << 1 << "05/10/2026" << none << QStringList{o, o, o, o} << "E6E6FF+, D2E1FF-, D2E1FF-, D2E1FF-" << false;
    *row(2) << 2 << "05/01/2027" << none << QStringList{o, o, o, o} << "E6E6FF+, E6E6FF+, D2E1FF-, D2E1FF-" << false;
    *row(3) << 3 << "05/04/2027" << none << QStringList{o, o, o, o} << "E6E6FF+, E6E6FF+, E6E6FF+, D2E1FF-" << false;
    *row(4) << 4 << "11/10/2026" << QStringList{"", "10/10/2026", "", ""} << QStringList{f, f, o, o}
            << "F0F0E1-, E6E6C8+, D2E1FF-, D2E1FF-" << false;
    *row(5) << 5 << "11/01/2027" << QStringList{"", "", "10/01/2027", ""} << QStringList{f, f, f, o}
            << "F0F0E1-, F0F0E1-, E6E6C8+, D2E1FF-" << false;
    *row(6) << 6 << "11/04/2027" << QStringList{"", "", "", "10/04/2027"} << QStringList{f, f, f, f}
            << "F0F0E1-, F0F0E1-, F0F0E1-, E6E6C8+" << true;
    *row(7) << 7 << "06/07/2026" << none << QStringList{o, o, o, o} << "FFFFFF+, D2E1FF-, D2E1FF-, D2E1FF-" << false;
    *row(8) << 8 << "06/10/2026" << none << QStringList{o, o, o, o} << "E6E6FF+, FFFFFF+, D2E1FF-, D2E1FF-" << false;
    *row(9) << 9 << "06/01/2027" << none << QStringList{o, o, o, o} << "E6E6FF+, E6E6FF+, FFFFFF+, D2E1FF-" << false;
    *row(10) << 10 << "06/04/2027" << none << QStringList{o, o, o, o} << "E6E6FF+, E6E6FF+, E6E6FF+, FFFFFF+"
             << false;
    *row(11) << 11 << "08/08/2026" << none << QStringList{o, o, o, o} << "E6E6FF+, D2E1FF-, D2E1FF-, D2E1FF-"
             << false;
    *row(12) << 12 << "08/11/2026" << none << QStringList{o, o, o, o} << "E6E6FF+, E6E6FF+, D2E1FF-, D2E1FF-"
             << false;
    *row(13) << 13 << "08/02/2027" << none << QStringList{o, o, o, o} << "E6E6FF+, E6E6FF+, E6E6FF+, D2E1FF-"
             << false;
    *row(14) << 14 << "08/05/2027" << none << QStringList{o, o, o, o} << "E6E6FF+, E6E6FF+, E6E6FF+, E6E6FF+"
             << false;
    *row(15) << 15 << "11/10/2026" << QStringList{"06/07/2026", "10/10/2026", "", ""} << QStringList{f, f, o, o}
             << "E6E6C8-, E6E6C8+, D2E1FF-, D2E1FF-" << false;
    *row(16) << 16 << "11/01/2027" << QStringList{"06/07/2026", "06/10/2026", "10/01/2027", ""}
             << QStringList{f, f, f, o} << "E6E6C8-, E6E6C8-, E6E6C8+, D2E1FF-" << false;
    *row(17) << 17 << "11/04/2027" << QStringList{"06/07/2026", "06/10/2026", "06/01/2027", "10/04/2027"}
             << QStringList{f, f, f, f} << "E6E6C8-, E6E6C8-, E6E6C8-, E6E6C8+" << true;
    *row(18) << 18 << "06/07/2026" << QStringList{"06/07/2026", "", "", ""} << QStringList{f, o, o, o}
             << "E6E6C8+, D2E1FF-, D2E1FF-, D2E1FF-" << false;
    *row(19) << 19 << "06/10/2026" << QStringList{"06/07/2026", "06/10/2026", "", ""} << QStringList{f, f, o, o}
             << "E6E6C8-, E6E6C8+, D2E1FF-, D2E1FF-" << false;
    *row(20) << 20 << "06/01/2027" << QStringList{"06/07/2026", "06/10/2026", "06/01/2027", ""}
             << QStringList{f, f, f, o} << "E6E6C8-, E6E6C8-, E6E6C8+, D2E1FF-" << false;
    *row(21) << 21 << "06/04/2027" << QStringList{"06/07/2026", "06/10/2026", "06/01/2027", "06/04/2027"}
             << QStringList{f, f, f, f} << "E6E6C8-, E6E6C8-, E6E6C8-, E6E6C8+" << true;
    *row(22) << 22 << "07/08/2026" << none << QStringList{o, o, o, o} << "FFFFFF+, D2E1FF-, D2E1FF-, D2E1FF-"
             << false;
    *row(23) << 23 << "07/11/2026" << none << QStringList{o, o, o, o} << "E6E6FF+, FFFFFF+, D2E1FF-, D2E1FF-"
             << false;
    *row(24) << 24 << "07/02/2027" << none << QStringList{o, o, o, o} << "E6E6FF+, E6E6FF+, FFFFFF+, D2E1FF-"
             << false;
    *row(25) << 25 << "07/05/2027" << none << QStringList{o, o, o, o} << "E6E6FF+, E6E6FF+, E6E6FF+, FFFFFF+"
             << false;
    *row(26) << 26 << "05/07/2026" << QStringList{"", "10/10/2026", "", ""} << QStringList{f, f, o, o}
             << "F0F0E1-, E6E6C8+, D2E1FF-, D2E1FF-" << false;
    *row(27) << 27 << "05/10/2026" << QStringList{"", "", "10/01/2027", ""} << QStringList{f, f, f, o}
             << "F0F0E1-, F0F0E1-, E6E6C8+, D2E1FF-" << false;
    *row(28) << 28 << "05/01/2027" << QStringList{"", "", "", "10/04/2027"} << QStringList{f, f, f, f}
             << "F0F0E1-, F0F0E1-, F0F0E1-, E6E6C8+" << true;
  }
  void sandboxTestScenarios() {
    QFETCH(int, scenario);
    QFETCH(QString, date);
    QFETCH(QStringList, received);
    QFETCH(QStringList, statuses);
    QFETCH(QString, painted);
    QFETCH(bool, complete);
    // Filled only while empty, so later data rows reuse the same items. The count must still equal
    // KTestScenarioCount.
    QComboBox *scenarios = combo("ComboBox1");
    if (scenarios->count() == 0)
      TestScenarioFillCombo(scenarios);
    QCOMPARE(scenarios->count(), KTestScenarioCount);
    // Opens the business figures page, where the scenario's quarters are shown.
    FForm->MenuItemClicked(miITBusinessFigures, true, false);
    FHmrc->clearRequests();

    // The combo index is the scenario number, so combo order must match the numbering of the data
    // rows.
    scenarios->setCurrentIndex(scenario);
    FForm->ComboBox1Change(scenarios);
    // A scenario sets the form's server date, which is compared as a date string.
    QCOMPARE(DateText(FForm->ServerDate()), date);
    TGrid *quarters = grid("MCIT_CBF_QuarterlyUpdatesGrid");
    const QStringList ends{"05/07/2026", "05/10/2026", "05/01/2027", "05/04/2027"};
    const QStringList dues{"07/08/2026", "07/11/2026", "07/02/2027", "07/05/2027"};
    QStringList expected, shown;
    // For example, q = 0 in scenario 4 builds "1|06/04/2026|05/07/2026|07/08/2026||Fulfilled". All
    // quarters start on 06/04/2026.
    for (int q = 0; q < 4; ++q)
      expected << QStringLiteral("%1|06/04/2026|%2|%3|%4|%5").arg(q + 1).arg(ends[q], dues[q], received[q], statuses[q]);
    QCOMPARE(Rows(quarters, 6), expected);
    // Row 0 is the title, so no data row is selected.
    QCOMPARE(quarters->Row(), 0); // no row selected, so no row is painted darker
    for (int q = 0; q < 4; ++q) {
      const auto [colour, submit] = paintedRow(quarters, q + 1);
      shown << colour + (submit ? "+" : "-");
    }
    QCOMPARE(shown.join(", "), painted);
    QCOMPARE(completeImage(), complete ? "complete_green" : "incomplete_red");
    // No request at all reaches the server for a scenario.
    QCOMPARE(FHmrc->requestCount(), 0);
  }

  // At the smallest window, with a taxpayer and a tax year chosen, no text of the header strip or
  // of the individual figures card is cut off, and the progress panel's two texts do not meet.
  void textsFitAtTheSmallestWindow() {
    chooseTaxYear("2026-27");
    // processEvents lets the layout settle, and the size check confirms the minimum size was
    // really reached before the labels are measured.
    FForm->resize(FForm->minimumSize());
    QCoreApplication::processEvents();
    QCOMPARE(FForm->size(), FForm->minimumSize());
    for (const char *area : {"MCIT_PanelTop", "MCIT_CardIndividualFigures"})
      for (QLabel *label : find(area)->findChildren<QLabel *>())
        QVERIFY2(label->sizeHint().width() <= label->width(),
                 qPrintable(QStringLiteral("\"%1\" needs %2 pixels, has %3")
                                .arg(label->text())
                                .arg(label->sizeHint().width())
                                .arg(label->width())));
    const QRect dueDays = find("MCIT_TaxReturnProgressDueDays")->geometry();
    const QRect nextTask = find("MCIT_TaxReturnProgressNextTask")->geometry();
    // right() is the last pixel column of the rectangle, so a strict "<" means the two texts share
    // no column.
    QVERIFY2(dueDays.right() < nextTask.left(), "the progress texts overlap");
    // The size set in initTestCase is put back for the tests after this one.
    FForm->resize(1200, 760);
    QCoreApplication::processEvents();
  }

  // Pictures of each Income Tax card with data, for a person to look at.
  void screenshots() {
    const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
    // The pictures are made only when the variable names a folder. Otherwise the test is skipped.
    if (dir.isEmpty())
      QSKIP("VORNALK_SCREENSHOT_DIR not set");
    QDir().mkpath(dir);
    // At the smallest size the window allows, where clipped or overlapping texts show first.
    FForm->resize(FForm->minimumSize());
    QCoreApplication::processEvents();
    chooseTaxYear("2026-27");
    // Every picture first opens the Income Tax item and then the sub-item, if there is one, before
    // the window is grabbed.
    const auto save = [&](TMainForm_Menu_Item AItem, const char *AName) {
      FForm->MenuItemClicked(miIT, true, false);
      if (AItem != miIT)
        FForm->MenuItemClicked(AItem, true, false);
      QCoreApplication::processEvents();
      QVERIFY(FForm->grab().save(dir + "/" + AName + ".png"));
    };
    save(miIT, "income-tax");
    // The fulfilled year 2025-26 is chosen for the obligations picture, then 2026-27 again for the
    // remaining ones.
    chooseTaxYear("2025-26");
    save(miITObligations, "income-tax-obligations");
    chooseTaxYear("2026-27");
    FForm->MenuItemClicked(miITBusinessFigures, true, false);
    combo("MCIT_CBF_BusinessCombo")->setCurrentIndex(0);
    FForm->MCIT_CBF_BusinessComboChange(combo("MCIT_CBF_BusinessCombo"));
    QCoreApplication::processEvents();
    QVERIFY(FForm->grab().save(dir + "/income-tax-business-figures.png"));
    // Index 16 is scenario 16: the first three quarters are received and quarter 4 is open.
    TestScenarioFillCombo(combo("ComboBox1"));
    combo("ComboBox1")->setCurrentIndex(16);
    FForm->ComboBox1Change(combo("ComboBox1"));
    QCoreApplication::processEvents();
    QVERIFY(FForm->grab().save(dir + "/income-tax-business-figures-scenario.png"));
    save(miITIndividualFigures, "income-tax-individual-figures");
    save(miITCalculation, "income-tax-calculation");
    save(miITAccountInformation, "income-tax-account-information");
  }
};

// QTEST_MAIN creates the application and runs the private slots in order. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainForm_IncomeTax)
#include "TestMainForm_IncomeTax.moc"
