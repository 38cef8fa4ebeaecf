// The VAT account pages of the main window (liabilities and payments, penalties) on the offscreen
// platform, fetching over real HTTPS from the HMRC and vendor stand-ins. With
// VORNALK_SCREENSHOT_DIR set, both cards are saved there as PNG once filled.
#include "framework/CGrid.h"
#include "mainwindow/CMainForm.h"
#include "mainwindow/CMainForm_Menu.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CShared_Global.h"
#include "records/CUserInterface.h"
#include "standins/HmrcStandin.h"
#include "standins/VendorStandin.h"
#include "support/ModalDriver.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"
#include "vat/CVAT_PenaltyForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTest>

namespace {

// Replaces the program's user interface during each test so that messages, REST errors and "not
// connected" notices become lines of text in Reports instead of windows; busy begin and end do
// nothing, so no busy state is tracked.
class TRecordingUI : public IUserInterface {
public:
  // Cleared in init once this object is installed, so only what a test's own actions produce is
  // counted; tests check it is empty, or its size for the error rows.
  QStringList Reports;
  void BeginBusy() override {}
  void EndBusy() override {}
  void ShowMessageDialog(TGenericInformationDialog_Type, const QString &AText) override { Reports << AText; }
  // Only the status code is kept: the "server error" row of liabilityAnswersOtherThanRows records
  // "rest error 500", which is the one report it expects.
  void ShowUnhandledRESTError(int AStatusCode, const QString &, const QString &, const QString &) override {
    Reports << QStringLiteral("rest error %1").arg(AStatusCode);
  }
  void ShowNotConnectedWithHMRC(TMTD_Type, const QString &AName) override {
    Reports << QStringLiteral("not connected ") + AName;
  }
};

// Reads every column of one grid row in column order; the tests read from row 1 because row 0 is
// the grid's title row.
QStringList RowTexts(TGrid *AGrid, int ARow) {
  QStringList cells;
  for (int c = 0; c < AGrid->columnCount(); ++c)
    cells << AGrid->Cells(c, ARow);
  return cells;
}

} // namespace

class TestMainForm_VATAccount : public QObject {
  Q_OBJECT

  TestCertificates FCerts;
  // Held by unique_ptr so that init builds a fresh environment, HMRC server, vendor server and
  // main window for every test function and data row, and cleanup destroys them again.
  std::unique_ptr<TestEnv> FEnv;
  std::unique_ptr<HmrcStandin> FHmrc;
  std::unique_ptr<VendorStandin> FVendor;
  std::unique_ptr<TMainForm> FForm;
  TRecordingUI FUI;
  // The interface that was installed before init swapped in FUI; cleanup puts it back.
  IUserInterface *FOldUI = nullptr;

  // Looks up a descendant of the main form by object name; a missing control ends the whole run
  // through qFatal rather than failing only the current test.
  template <class T = QWidget> T *find(const char *AName) {
    T *w = FForm->findChild<T *>(QString::fromLatin1(AName));
    if (!w)
      qFatal("no control %s", AName);
    return w;
  }
  // The object name of the card currently shown in the VAT card panel.
  QString vatCard() { return find<QStackedWidget>("MCVAT_CardPanel")->currentWidget()->objectName(); }
  // Keeps only requests whose path starts with "/organisations/", in the order they arrived, and
  // reduces each to the part from the fifth '/'-separated section on:
  // "/organisations/vat/123456789/liabilities" gives sections "", "organisations", "vat",
  // "123456789", so section 4 is "liabilities". Other requests to FHmrc are left out.
  QStringList hmrcPaths() {
    QStringList paths;
    for (const StandinRequest &r : FHmrc->requests())
      if (r.path.startsWith(QLatin1String("/organisations/")))
        paths << r.path.section(QLatin1Char('/'), 4);
    return paths;
  }
  // Over a row's View action, then a press, as the grid receives them (sent to the grid itself, so
  // no other window can be in the way).
  void clickAction(TGrid *AGrid, int ARow) {
    // The centre of the View action in column 0 of the row; a null point is taken as the row
    // having no action rectangle.
    const QPoint at = AGrid->ActionRect(0, ARow).center();
    QVERIFY(!at.isNull());
    // QMouseEvent needs both positions, so the global one is mapped from the viewport, the widget
    // that receives the events.
    const QPointF global = AGrid->viewport()->mapToGlobal(QPointF(at));
    QMouseEvent move(QEvent::MouseMove, QPointF(at), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(AGrid->viewport(), &move);
    // The move must have made this row the hovered action row before the press is sent; this check
    // confirms the grid hit-tested the intended row.
    QCOMPARE(AGrid->HoveredActionRow(), ARow);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(AGrid->viewport(), &press);
  }
  // A left click on a control found by its object name.
  void click(const char *ALink) { QTest::mouseClick(find(ALink), Qt::LeftButton); }
  // Does nothing unless VORNALK_SCREENSHOT_DIR is set; otherwise the whole main form is grabbed
  // and saved as <name>.png in that directory.
  void screenshot(const QString &AName) {
    const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
    if (!dir.isEmpty())
      FForm->grab().save(dir + QLatin1Char('/') + AName + QStringLiteral(".png"));
  }
  // A business connected with the stand-in's current tokens, selected, on the account page.
  void connectBusiness(bool AWithTokens = true) {
    // Filled by BusinessAdd with the new business's file, which the token update, FillBusinesses
    // and EntityIndex all take to name that business.
    QString file;
    DataIO->BusinessAdd(true, QString(), QString(), QString(), QStringLiteral("Acme Ltd"), QString(),
                        QStringLiteral("123456789"), file);
    // Called with false, the business is never given tokens, which is what
    // notConnectedAsksAndRequestsNothing relies on.
    if (AWithTokens)
      DataIO->OAuthTokensUpdate(TDataIO_Type::diotBusiness, FHmrc->accessToken(), FHmrc->refreshToken(), file);
    // Chosen in the Business combo, as a user does: the business becomes current, and the VAT
    // number label and the panels follow.
    FForm->FillBusinesses(file);
    auto *combo = find<QComboBox>("MCVAT_BusinessCombo");
    // EntityIndex turns the business file into its position in the combo. activated is emitted by
    // hand because QComboBox emits it only on a user's choice, never on setCurrentIndex.
    combo->setCurrentIndex(DataIO->EntityIndex(TDataIO_Type::diotBusiness, file));
    emit combo->activated(combo->currentIndex());
    // The VAT number label showing the business's number confirms that activating the combo made
    // it current.
    QCOMPARE(find<QLabel>("MCVAT_BusinessVrn")->text(), QStringLiteral("123456789"));
    MainForm_Menu->Click(miVATAccountInformation);
    // The menu click arrives as a posted event, so several rounds of posted events are delivered
    // before the main card is checked.
    for (int i = 0; i < 5; ++i) // the menu posts its click
      QCoreApplication::sendPostedEvents();
    QCOMPARE(find<QStackedWidget>("MainCardPanel")->currentWidget()->objectName(), QStringLiteral("MainCardVAT"));
  }

private slots:
  // Order matters: both servers are started before App.ini is written with their base URLs, and
  // the file exists before TMainForm is built. The vendor's server date 17/05/2018 is the
  // reference date that the year-to date is later pulled back to.
  void init() {
    FEnv = std::make_unique<TestEnv>();
    FHmrc = std::make_unique<HmrcStandin>(FCerts);
    FHmrc->start();
    FVendor = std::make_unique<VendorStandin>(FCerts);
    FVendor->setServerDate(QStringLiteral("17/05/2018"));
    FVendor->start();
    FVendor->setNotifications(R"({"version":"1.3","minimumversion":"1.0","forceupdate":"0","notification":""})");
    const QString ini = QStringLiteral("[Application]\nBusinessNotFound=0\n[Connection]\nVendorBaseURL=%1\n"
                                       "CACertificates=%2\nApiBaseURL=%3\nClientId=%4\nClientSecret=%5\n")
                            .arg(FVendor->baseUrl(), FCerts.caFile(), FHmrc->baseUrl(), HmrcStandin::clientId(),
                                 HmrcStandin::clientSecret());
    QVERIFY(writeFileBytes(FEnv->appDataPath() + QStringLiteral("/App.ini"), ini.toUtf8()));
    FForm = std::make_unique<TMainForm>();
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    // Polls until the main form reports that start-up has finished.
    QTRY_VERIFY(FForm->Running());
    // Installed only after start-up, so anything start-up reports is not in Reports; the clear
    // makes doubly sure that each test starts from an empty list.
    FOldUI = SetUserInterface(&FUI);
    FUI.Reports.clear();
  }
  // Restores the previous interface first, then destroys the objects in the reverse order of their
  // creation in init.
  void cleanup() {
    SetUserInterface(FOldUI);
    FForm.reset();
    FVendor.reset();
    FHmrc.reset();
    FEnv.reset();
  }

  void liabilitiesAndPaymentsForTheYearToThePicker() {
    connectBusiness();
    // A year-to date after the reference date is pulled back to it first.
    find<QDateEdit>("MCVAT_PeriodYearToDate")->setDate(QDate(2018, 12, 1));
    click("MCVAT_AI_AILP");
    QCOMPARE(vatCard(), QStringLiteral("MCVAT_Card_AILP"));
    // 2018-12-01 lies after the reference date 2018-05-17, so the picker now shows 2018-05-17.
    QCOMPARE(find<QDateEdit>("MCVAT_PeriodYearToDate")->date(), QDate(2018, 5, 17));
    QCOMPARE(hmrcPaths(), (QStringList{QStringLiteral("liabilities"), QStringLiteral("payments")}));
    for (const StandinRequest &r : FHmrc->requests()) {
      if (!r.path.startsWith(QLatin1String("/organisations/")))
        continue;
      // Both requests cover one year ending on the reference date: "to" is 2018-05-17, and "from"
      // is the day after the same date a year earlier, 2017-05-18.
      QCOMPARE(r.queryValue(QStringLiteral("from")), QStringLiteral("2017-05-18"));
      QCOMPARE(r.queryValue(QStringLiteral("to")), QStringLiteral("2018-05-17"));
    }
    auto *liabilities = find<TGrid>("MCVAT_AILP_LiabilitiesGrid");
    // Three rows: the title row and two liabilities.
    QCOMPARE(liabilities->RowCount(), 3);
    // Sorted by the tax period; amounts as money, dates as dates.
    QCOMPARE(RowTexts(liabilities, 1), (QStringList{DateText(EncodeDate(2018, 1, 1)), DateText(EncodeDate(2018, 3, 31)),
                                                    QStringLiteral("VAT Return Debit Charge"), CurrencyText(463872),
                                                    CurrencyText(463872), DateText(EncodeDate(2018, 5, 7))}));
    // Column 4 of the second liability shows 100.51 formatted as money, pence included.
    QCOMPARE(liabilities->Cells(4, 2), CurrencyText(TMoney(100.51L)));
    auto *payments = find<TGrid>("MCVAT_AILP_PaymentsGrid");
    QCOMPARE(payments->RowCount(), 3);
    QCOMPARE(RowTexts(payments, 1).mid(0, 2),
             (QStringList{CurrencyText(TMoney(50.5L)), DateText(EncodeDate(2018, 2, 1))}));
    QVERIFY(FUI.Reports.isEmpty());
    screenshot(QStringLiteral("vat-liabilities-payments"));
  }

  // Each row gives the status and body of one liabilities answer, the organisation paths expected
  // to be requested, and the number of reports expected.
  void liabilityAnswersOtherThanRows_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<int>("reports");
    const QStringList both{QStringLiteral("liabilities"), QStringLiteral("payments")};
    // HMRC says "nothing in the range" with 404: an empty list, and the payments still come.
    QTest::newRow("404")
        << 404
        << QByteArray(R"({"code":"NOT_FOUND","message":"The remote endpoint has indicated that no data can be found"})")
        << both << 0;
    // A 200 answer of "{}" or "null" is handled like the 404: no rows, no report, and the payments
    // are still requested.
    QTest::newRow("empty object") << 200 << QByteArray("{}") << both << 0;
    QTest::newRow("null") << 200 << QByteArray("null") << both << 0;
    // A failed liabilities request is reported and the payments are not asked for.
    QTest::newRow("server error") << 500 << QByteArray(R"({"code":"SERVER_ERROR","message":"x"})")
                                  << QStringList{QStringLiteral("liabilities")} << 1;
  }
  // answerOnce replaces only the next liabilities answer; the payments request still receives
  // FHmrc's usual answer.
  void liabilityAnswersOtherThanRows() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, asked);
    QFETCH(int, reports);
    connectBusiness();
    FHmrc->answerOnce(QStringLiteral("GET"), QStringLiteral("/organisations/vat/[^/]+/liabilities"),
                      StandinResponse::json(status, body));
    click("MCVAT_AI_AILP");
    QCOMPARE(hmrcPaths(), asked);
    // Even with nothing to show, the grid keeps two rows, the title row and one empty row, which
    // is why Empty() is checked instead of RowCount.
    QCOMPARE(find<TGrid>("MCVAT_AILP_LiabilitiesGrid")->RowCount(), 2); // title row and the empty row
    QVERIFY(find<TGrid>("MCVAT_AILP_LiabilitiesGrid")->Empty());
    // The payments grid is empty only when payments were never requested (the server-error row).
    // Otherwise it holds FHmrc's usual payments.
    QCOMPARE(find<TGrid>("MCVAT_AILP_PaymentsGrid")->Empty(), asked.size() == 1);
    QCOMPARE(FUI.Reports.size(), reports);
  }

  void notConnectedAsksAndRequestsNothing() {
    connectBusiness(false);
    // Both cards ask the "Not Connected" question (answered No here) and send nothing. One driver
    // per question: each is answered before the next card is opened.
    for (const char *link : {"MCVAT_AI_AILP", "MCVAT_AI_AIP"}) {
      // A new driver for each card: its queued Click answers the next GenericInformationDialog
      // with No, and Done confirms the dialog was seen and answered.
      ModalDriver driver;
      driver.Click(QStringLiteral("GenericInformationDialog"), QStringLiteral("No"));
      click(link);
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
      QCOMPARE(driver.Seen().size(), 1);
      QCOMPARE(driver.Seen().first().trimmed(), QStringLiteral("Not Connected with HMRC"));
    }
    QVERIFY(hmrcPaths().isEmpty());
    // Declining the question still leaves the penalties card shown, and nothing was requested from
    // HMRC for either card.
    QCOMPARE(vatCard(), QStringLiteral("MCVAT_Card_AIP"));
    QVERIFY(find<TGrid>("MCVAT_AIP_AIP_LSPGrid")->Empty());
  }

  void penaltiesSummaryAndGrids() {
    connectBusiness();
    click("MCVAT_AI_AIP");
    QCOMPARE(vatCard(), QStringLiteral("MCVAT_Card_AIP"));
    QCOMPARE(hmrcPaths(), QStringList{QStringLiteral("penalties")});
    QCOMPARE(find<QLabel>("MCVAT_AIP_AIP_PS_LSTValue")->text(), CurrencyText(400));
    QCOMPARE(find<QLabel>("MCVAT_AIP_AIP_PS_PPTValue")->text(), CurrencyText(2000));
    QCOMPARE(find<QLabel>("MCVAT_AIP_AIP_PS_LPPTValue")->text(), CurrencyText(TMoney(123.45L)));
    QCOMPARE(find<QLabel>("MCVAT_AIP_AIP_PS_LPETValue")->text(), CurrencyText(TMoney(54.32L)));
    // The late submission summary line; its expiry date and amount use the same date and money
    // formatting as the grids.
    QCOMPARE(find<QLabel>("MCVAT_AIP_AIP_LSPInformation")->text(),
             QStringLiteral("Active points: 4 | Inactive points: 1 | Expires: %1 | Threshold: 4 | Amount: %2")
                 .arg(DateText(EncodeDate(2025, 3, 31)), CurrencyText(200)));
    auto *lsp = find<TGrid>("MCVAT_AIP_AIP_LSPGrid");
    // The first eight columns of the first late submission penalty row; the eighth holds the
    // action text, "View".
    QCOMPARE(RowTexts(lsp, 1).mid(0, 8),
             (QStringList{QStringLiteral("123456789012"), QStringLiteral("point"), QStringLiteral("active"),
                          DateText(EncodeDate(2023, 5, 8)), CurrencyText(200), CurrencyText(200),
                          DateText(EncodeDate(2023, 6, 7)), QStringLiteral("View")}));
    auto *lpp = find<TGrid>("MCVAT_AIP_AIP_LPPGrid");
    QCOMPARE(RowTexts(lpp, 1).mid(0, 8),
             (QStringList{QStringLiteral("LPP1"), QStringLiteral("posted"), DateText(EncodeDate(2023, 6, 1)),
                          CurrencyText(TMoney(123.45L)), CurrencyText(TMoney(23.45L)), CurrencyText(100),
                          DateText(EncodeDate(2023, 7, 1)), QStringLiteral("View")}));
    screenshot(QStringLiteral("vat-penalties"));

    // With the card showing, a new year-to date reloads it with the same result.
    find<QDateEdit>("MCVAT_PeriodYearToDate")->setDate(QDate(2018, 1, 1));
    // setDate alone is not treated as a finished edit here; the Return key finishes it, and the
    // picker's change is then posted.
    QTest::keyClick(find<QDateEdit>("MCVAT_PeriodYearToDate"), Qt::Key_Return); // the edit is finished
    for (int i = 0; i < 5; ++i) // the picker posts its change
      QCoreApplication::sendPostedEvents();
    // A second penalties request was made, and since it got the same answer the late payment grid
    // again has the title row and one penalty row.
    QCOMPARE(hmrcPaths(), (QStringList{QStringLiteral("penalties"), QStringLiteral("penalties")}));
    QCOMPARE(lpp->RowCount(), 2);
    QCOMPARE(find<QLabel>("MCVAT_AIP_AIP_PS_LSTValue")->text(), CurrencyText(400));
  }

  void aRowsViewOpensItsPenalty() {
    // Three late payment penalties, told apart by their principal charge references.
    QString body = QString::fromUtf8(HmrcStandin::penaltiesAnswer());
    // The text from the first principalChargeReference object up to the last "]}}" is taken as one
    // late payment detail and repeated three times, each copy with its reference replaced by P1,
    // P2 or P3, so the answer holds three distinct penalties.
    const qsizetype from = body.indexOf(QLatin1String("{\"principalChargeReference\""));
    const qsizetype to = body.lastIndexOf(QLatin1String("]}}"));
    const QString detail = body.mid(from, to - from);
    QStringList details;
    for (const char *reference : {"P1", "P2", "P3"})
      details << QString(detail).replace(QLatin1String("XM002610011594"), QString::fromLatin1(reference));
    body = body.left(from) + details.join(QLatin1Char(',')) + body.mid(to);
    FHmrc->answerOnce(QStringLiteral("GET"), QStringLiteral("/organisations/vat/[^/]+/penalties"),
                      StandinResponse::json(200, body.toUtf8()));
    connectBusiness();
    click("MCVAT_AI_AIP");
    // Four rows: the title row and the three penalties.
    QCOMPARE(find<TGrid>("MCVAT_AIP_AIP_LPPGrid")->RowCount(), 4);

    // One View click: the grid and row clicked, the object name of the window expected to open,
    // the penalty index that window should report, and a label in it with the text it should show.
    struct TCase {
      const char *grid;
      int row;
      QString window;
      int index;
      const char *valueName;
      QString value;
    };
    // Row 3 of the late payment grid is its third penalty, so index 2 and reference P3; row 1 of
    // the late submission grid is its first, index 0.
    const TCase cases[] = {
        {"MCVAT_AIP_AIP_LPPGrid", 3, QStringLiteral("VAT_PenaltyPaymentForm"), 2, "PrincipalChargeReferenceValue",
         QStringLiteral("P3")},
        {"MCVAT_AIP_AIP_LSPGrid", 1, QStringLiteral("VAT_PenaltySubmissionForm"), 0, "NumberValue",
         QStringLiteral("123456789012")},
    };
    for (const TCase &c : cases) {
      int index = -1;
      QString value;
      ModalDriver driver;
      // Runs when the named window opens: it records the penalty index and the label's text, then
      // closes the window so that the click returns.
      driver.Then(c.window, [&](QWidget *w) {
        index = static_cast<TVAT_PenaltyForm *>(w)->PenaltyIndex();
        value = w->findChild<QLabel *>(QString::fromLatin1(c.valueName))->text();
        w->close();
      });
      clickAction(find<TGrid>(c.grid), c.row);
      // Fails unless the expected window actually opened and the callback ran.
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
      QCOMPARE(index, c.index);
      QCOMPARE(value, c.value);
    }
    QVERIFY(FUI.Reports.isEmpty());
  }

  void penaltyAnswersWithPartsMissing_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<int>("lspRows");
    QTest::addColumn<int>("lppRows");
    // With no summary data, every count is 0, the amount is zero money, and nothing stands between
    // "Expires: " and the next separator.
    const QString zeros =
        QStringLiteral("Active points: 0 | Inactive points: 0 | Expires:  | Threshold: 0 | Amount: %1")
            .arg(CurrencyText(0));
    QTest::newRow("empty object") << QByteArray("{}") << CurrencyText(0) << zeros << 0 << 0;
    QTest::newRow("null totals and parts")
        << QByteArray(R"({"totalisations":null,"lateSubmissionPenalty":null,"latePaymentPenalty":null})")
        << CurrencyText(0) << zeros << 0 << 0;
    // No period of compliance: nothing after "Expires: ".
    QTest::newRow("no compliance date")
        << QByteArray(R"({"totalisations":{"lateSubmissionPenaltyTotalValue":10},"lateSubmissionPenalty":)"
                      R"({"summary":{"activePenaltyPoints":2,"inactivePenaltyPoints":0,"regimeThreshold":4,)"
                      R"("penaltyChargeAmount":0},"details":[{"penaltyNumber":"1"},{"penaltyNumber":"2"}]}})")
        << CurrencyText(10)
        << QStringLiteral("Active points: 2 | Inactive points: 0 | Expires:  | Threshold: 4 | Amount: %1")
               .arg(CurrencyText(0))
        << 2 << 0;
  }
  // Each row's penalties body replaces only the next penalties answer; the card must still show
  // zero or partial values and make no report.
  void penaltyAnswersWithPartsMissing() {
    QFETCH(QByteArray, body);
    QFETCH(QString, total);
    QFETCH(QString, summary);
    QFETCH(int, lspRows);
    QFETCH(int, lppRows);
    connectBusiness();
    FHmrc->answerOnce(QStringLiteral("GET"), QStringLiteral("/organisations/vat/[^/]+/penalties"),
                      StandinResponse::json(200, body));
    click("MCVAT_AI_AIP");
    QCOMPARE(find<QLabel>("MCVAT_AIP_AIP_PS_LSTValue")->text(), total);
    QCOMPARE(find<QLabel>("MCVAT_AIP_AIP_PS_LPETValue")->text(), CurrencyText(0));
    QCOMPARE(find<QLabel>("MCVAT_AIP_AIP_LSPInformation")->text(), summary);
    // Counts data rows: an empty grid still has a title row and an empty row, so it counts 0;
    // otherwise the title row is subtracted.
    auto rows = [](TGrid *AGrid) { return AGrid->Empty() ? 0 : AGrid->RowCount() - 1; };
    QCOMPARE(rows(find<TGrid>("MCVAT_AIP_AIP_LSPGrid")), lspRows);
    QCOMPARE(rows(find<TGrid>("MCVAT_AIP_AIP_LPPGrid")), lppRows);
    QVERIFY(FUI.Reports.isEmpty());
  }
};

// QTEST_MAIN creates the QApplication and runs every private slot, with init before and cleanup
// after each test function and each data row.
QTEST_MAIN(TestMainForm_VATAccount)
#include "TestMainForm_VATAccount.moc"
