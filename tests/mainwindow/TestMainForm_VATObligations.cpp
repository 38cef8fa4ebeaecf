// The VAT obligations page in a real main window on the offscreen platform, fed over real HTTPS by
// the vendor's reference-date service and HMRC's obligations endpoint (stand-ins on 127.0.0.1).
// With VORNALK_SCREENSHOT_DIR set, the filled page is saved there as PNG.
#include "framework/CApplication.h"
#include "framework/CGrid.h"
#include "mainwindow/CMainForm.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CProgramState.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "standins/HmrcStandin.h"
#include "standins/RawTlsServer.h"
#include "standins/VendorStandin.h"
#include "support/ModalDriver.h"
#include "support/RestErrorRecorder.h"
#include "support/StandardErrorCapture.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"
#include "vat/CFrame_VAT100.h"
#include "vat/CVAT_ReturnSubmitDeclarationDialog.h"
#include "vat/CVAT_ReturnSubmitForm.h"
#include "vat/CVAT_ReturnViewForm.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <optional>

namespace {
// The open and the fulfilled obligations HMRC answers with, already in start order.
const QByteArray KOpen = R"({"obligations":[)"
                         R"({"start":"2017-04-01","end":"2017-06-30","due":"2017-08-07","status":"O","periodKey":"A1"},)"
                         R"({"start":"2017-05-01","end":"2017-06-30","due":"2017-08-08","status":"O","periodKey":"A2"},)"
                         R"({"start":"2017-06-01","end":"2017-07-31","due":"soon","status":"O","periodKey":"A3"},)"
                         R"({"start":"2017-07-01","end":"2017-08-08","due":"2017-09-07","status":"O","periodKey":"A4"}]})";
const QByteArray KFulfilled =
    R"({"obligations":[)"
    R"({"start":"2016-10-01","end":"2016-12-31","due":"2017-02-07","status":"F","periodKey":"F1","received":"2017-02-07"},)"
    R"({"start":"2017-01-01","end":"2017-03-31","due":"2017-05-07","status":"F","periodKey":"F2","received":"2017-05-08"},)"
    R"({"start":"2017-02-01","end":"2017-03-31","due":"2017-05-07","status":"F","periodKey":"F3"}]})";
} // namespace

class TestMainForm_VATObligations : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;
  TestCertificates FCerts;
  std::unique_ptr<VendorStandin> FVendor;
  std::unique_ptr<HmrcStandin> FHmrc;
  std::unique_ptr<TMainForm> FForm;

  template <class T = QWidget> T *find(const char *AName) {
    T *w = FForm->findChild<T *>(QString::fromLatin1(AName));
    if (!w)
      qFatal("no control %s", AName);
    return w;
  }
  QList<StandinRequest> obligationRequests() const {
    QList<StandinRequest> found;
    for (const StandinRequest &r : FHmrc->requests())
      if (r.path.endsWith(QLatin1String("/obligations")))
        found << r;
    return found;
  }
  // Queues the answers that send a return from the submit window: the figures file, Submit, and the
  // declaration. APeriod, when given, receives the period the window shows.
  static void submitThroughWindows(ModalDriver &ADriver, const QString &AFigures, QString *APeriod = nullptr) {
    ADriver.Then(QStringLiteral("VAT_ReturnSubmitForm"), [AFigures, APeriod](QWidget *w) {
      auto *form = static_cast<TVAT_ReturnSubmitForm *>(w);
      if (APeriod)
        *APeriod = form->Form1LabelInformationRight->text();
      form->FiguresFile->setText(AFigures);
      form->Form1ButtonOk->click();
    });
    ADriver.Then(QStringLiteral("VAT_ReturnSubmitDeclarationDialog"), [](QWidget *w) {
      auto *dialog = static_cast<TVAT_ReturnSubmitDeclarationDialog *>(w);
      dialog->DeclarationCheckBox->click();
      dialog->Dialog1ButtonOk->click();
    });
  }

  // Closes the window on the obligations page, which it remembers with the business.
  void leaveOnTheObligationsPage() {
    MainForm_Menu->Click(miVATObligations);
    flushPostedEvents();
    FForm->close();
    FForm.reset();
  }

  // A new start-up, which ends by reopening the obligations page.
  void startAgainOnTheObligationsPage() {
    FForm = std::make_unique<TMainForm>();
    FForm->show();
    QTRY_VERIFY(FForm->Running());
    flushPostedEvents();
    QCOMPARE(find<QStackedWidget>("MCVAT_CardPanel")->currentWidget()->objectName(),
             QStringLiteral("MCVAT_CardObligations"));
  }

  QStringList row(TGrid *AGrid, int ARow) {
    QStringList cells;
    for (int c = 0; c < 6; ++c)
      cells << AGrid->Cells(c, ARow);
    return cells;
  }

private slots:
  void init() {
    FEnv = std::make_unique<TestEnv>();
    FVendor = std::make_unique<VendorStandin>(FCerts);
    FVendor->setServerDate(QStringLiteral("08/08/2017"));
    FVendor->setNotifications(R"({"version":"1.0","minimumversion":"1.0","forceupdate":"0","notification":""})");
    FVendor->start();
    FHmrc = std::make_unique<HmrcStandin>(FCerts);
    FHmrc->on(QStringLiteral("GET"), QStringLiteral("/organisations/vat/[^/]+/obligations"),
              [](const StandinRequest &ARequest) {
                return StandinResponse::json(200, ARequest.queryValue(QStringLiteral("status")) == QLatin1String("O")
                                                      ? KOpen
                                                      : KFulfilled);
              });
    FHmrc->start();
    QVERIFY(writeFileBytes(FEnv->appDataPath() + QStringLiteral("/App.ini"),
                           QStringLiteral("[Application]\nBusinessNotFound=0\nSelectedBusiness=Acme Trading Ltd\n"
                                          "[Connection]\nVendorBaseURL=%1\nCACertificates=%2\nApiBaseURL=%3\n"
                                          "ClientId=%4\nClientSecret=%5\n")
                               .arg(FVendor->baseUrl(), FCerts.caFile(), FHmrc->baseUrl(), HmrcStandin::clientId(),
                                    HmrcStandin::clientSecret())
                               .toUtf8()));
    FHmrc->writeConnectedBusiness(FEnv->appDataPath(), QStringLiteral("Acme Trading Ltd"), QStringLiteral("123456789"));
    FForm = std::make_unique<TMainForm>();
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QTRY_VERIFY(FForm->Running());
    flushPostedEvents();
    QVERIFY(DataIO);
    auto *business = find<QComboBox>("MCVAT_BusinessCombo");
    QCOMPARE(business->count(), 1);
    business->setCurrentIndex(0);
    emit business->activated(0);
    flushPostedEvents();
    QVERIFY(DataIO->Business());
  }
  void cleanup() {
    FForm.reset();
    FHmrc.reset();
    FVendor.reset();
    FEnv.reset();
  }

  void listsColoursAndNextDueAgainstTheReferenceDate() {
    MainForm_Menu->Click(miVATObligations);
    flushPostedEvents();
    // A year-to date past the reference date is pulled back to it before the requests, and that
    // pull-back asks for no second refresh.
    FHmrc->clearRequests();
    FVendor->clearRequests();
    auto *yearTo = find<QDateEdit>("MCVAT_PeriodYearToDate");
    yearTo->setDate(QDate(2018, 1, 31));
    QTest::keyClick(yearTo, Qt::Key_Return); // the edit is finished
    flushPostedEvents();
    QCOMPARE(find<QDateEdit>("MCVAT_PeriodYearToDate")->date(), QDate(2017, 8, 8));
    QCOMPARE(FVendor->requestCount(), 1);
    const QList<StandinRequest> asked = obligationRequests();
    QCOMPARE(asked.size(), 2);
    QStringList sent;
    for (const StandinRequest &r : asked)
      sent << r.queryValue(QStringLiteral("status")) + QLatin1Char(' ') + r.queryValue(QStringLiteral("from")) +
                  QLatin1Char(' ') + r.queryValue(QStringLiteral("to"));
    QCOMPARE(sent, (QStringList{QStringLiteral("O 2016-08-09 2017-08-08"), QStringLiteral("F 2016-08-09 2017-08-08")}));

    auto *open = find<TGrid>("MCVAT_CO_OpenGrid");
    auto *fulfilled = find<TGrid>("MCVAT_CO_FulfilledGrid");
    const QColor white(255, 255, 255), orange(255, 225, 210), red(255, 230, 230), greyBlue(200, 230, 230);
    struct {
      QStringList cells;
      QColor colour;
    } const openRows[] = {
        // ended, due the day before the reference date
        {{"01/04/2017", "30/06/2017", "07/08/2017", "Overdue", "", "A1"}, red},
        // ended, due on the reference date
        {{"01/05/2017", "30/06/2017", "08/08/2017", "0", "", "A2"}, white},
        // ended, due date that does not parse
        {{"01/06/2017", "31/07/2017", "", "Overdue", "", "A3"}, white},
        // ends on the reference date: not ended yet
        {{"01/07/2017", "08/08/2017", "07/09/2017", "30", "", "A4"}, orange},
    };
    QCOMPARE(open->RowCount(), 5);
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(row(open, i + 1), openRows[i].cells);
      QCOMPARE(FForm->VATOpenRowColor(open, 2, i + 1), openRows[i].colour);
    }
    // The line speaks of the obligation that starts first.
    QCOMPARE(find<QLabel>("MCVAT_PeriodNextDue")->text(), QStringLiteral("Next VAT return is overdue"));

    struct {
      QStringList cells;
      QColor colour;
    } const fulfilledRows[] = {
        {{"01/10/2016", "31/12/2016", "07/02/2017", "07/02/2017", "", "F1"}, greyBlue},
        {{"01/01/2017", "31/03/2017", "07/05/2017", "08/05/2017", "", "F2"}, red},
        {{"01/02/2017", "31/03/2017", "07/05/2017", "", "", "F3"}, greyBlue},
    };
    QCOMPARE(fulfilled->RowCount(), 4);
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(row(fulfilled, i + 1), fulfilledRows[i].cells);
      QCOMPARE(FForm->VATFulfilledRowColor(fulfilled, 0, i + 1), fulfilledRows[i].colour);
    }

    if (const QByteArray dir = qgetenv("VORNALK_SCREENSHOT_DIR"); !dir.isEmpty())
      FForm->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/VATObligations.png"));

    // "Submit" on the period that ends on the reference date says so and opens nothing.
    ModalDriver driver;
    driver.Click(QStringLiteral("GenericInformationDialog"), QStringLiteral("Ok"));
    FForm->SubmitVATReturn(open, 0, 4);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(driver.Seen().size(), 1);
    QCOMPARE(driver.Seen().first().trimmed(), QStringLiteral("Period Not Ended"));

    // A return due on the reference date counts 0 days; an answer without obligations gives an
    // empty list.
    FForm->ClearVATObligations();
    FForm->FillVATOpen(QStringLiteral(
        R"({"obligations":[{"start":"2017-05-01","end":"2017-06-30","due":"2017-08-08","status":"O","periodKey":"A2"}]})"));
    QCOMPARE(find<QLabel>("MCVAT_PeriodNextDue")->text(), QStringLiteral("Next VAT return due in 0 days"));
    for (const char *empty : {"", "null", "{}", "not json"}) {
      FForm->FillVATOpen(QString::fromLatin1(empty));
      QVERIFY2(open->Empty(), empty);
    }
  }

  // "View" opens the row's submitted return: its dates as the list shows them, its period key asked
  // of HMRC; nothing is refreshed afterwards.
  void viewOpensTheReturnOfTheRow() {
    MainForm_Menu->Click(miVATObligations);
    flushPostedEvents();
    auto *fulfilled = find<TGrid>("MCVAT_CO_FulfilledGrid");
    QCOMPARE(fulfilled->Cells(5, 2), QStringLiteral("F2"));
    FHmrc->clearRequests();
    FVendor->clearRequests();
    QString title, period, box1;
    ModalDriver driver;
    driver.Then(QStringLiteral("VAT_ReturnViewForm"), [&](QWidget *w) {
      auto *form = static_cast<TVAT_ReturnViewForm *>(w);
      QTRY_VERIFY(form->ButtonCopy->isEnabled());
      title = form->windowTitle();
      period = form->Form1LabelInformationRight->text();
      box1 = form->Frame_VAT100->Box(1).Amount->text();
      if (const QByteArray dir = qgetenv("VORNALK_SCREENSHOT_DIR"); !dir.isEmpty())
        form->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/VATReturnViewFromObligations.png"));
      form->Form1ButtonClose->click();
    });
    FForm->ViewVATReturn(fulfilled, 0, 2);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(title, QStringLiteral("View VAT Return for Acme Trading Ltd"));
    QCOMPARE(period, QStringLiteral("Period: 01/01/2017 to 31/03/2017"));
    QCOMPARE(box1, QStringLiteral("£105.50"));
    QCOMPARE(FHmrc->requestCount(), 1);
    QCOMPARE(FHmrc->lastRequest().path, QStringLiteral("/organisations/vat/123456789/returns/F2"));
    QCOMPARE(FVendor->requestCount(), 0);
    QCOMPARE(fulfilled->RowCount(), 4);
  }

  // Typing a date asks for nothing until the edit is finished, then for one refresh (the
  // reference date and the two obligation lists); picking a day in the calendar asks for one too,
  // and a finished edit that changed nothing asks for none.
  void oneRefreshPerChangeOfTheYearToDate() {
    MainForm_Menu->Click(miVATObligations);
    flushPostedEvents();
    FHmrc->clearRequests();
    FVendor->clearRequests();
    auto *yearTo = find<QDateEdit>("MCVAT_PeriodYearToDate");
    yearTo->activateWindow();
    yearTo->setFocus();
    yearTo->setSelectedSection(QDateTimeEdit::MonthSection);
    QTest::keyClicks(yearTo, QStringLiteral("06"));
    yearTo->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(yearTo, QStringLiteral("30"));
    flushPostedEvents();
    QCOMPARE(yearTo->date(), QDate(2017, 6, 30));
    QCOMPARE(FVendor->requestCount() + FHmrc->requestCount(), 0);
    QTest::keyClick(yearTo, Qt::Key_Return);
    flushPostedEvents();
    QCOMPARE(FVendor->requestCount(), 1);
    QCOMPARE(obligationRequests().size(), 2);
    QCOMPARE(obligationRequests().last().queryValue(QStringLiteral("to")), QStringLiteral("2017-06-30"));

    FHmrc->clearRequests();
    FVendor->clearRequests();
    QTest::keyClick(yearTo, Qt::Key_Return); // finished again, unchanged
    flushPostedEvents();
    QCOMPARE(FVendor->requestCount() + FHmrc->requestCount(), 0);

    QCalendarWidget *calendar = yearTo->calendarWidget();
    calendar->setSelectedDate(QDate(2017, 5, 31));
    emit calendar->clicked(QDate(2017, 5, 31));
    flushPostedEvents();
    QCOMPARE(yearTo->date(), QDate(2017, 5, 31));
    QCOMPARE(FVendor->requestCount(), 1);
    QCOMPARE(obligationRequests().size(), 2);
    QCOMPARE(obligationRequests().last().queryValue(QStringLiteral("to")), QStringLiteral("2017-05-31"));
  }

  // A whole date typed over the selected year-to date, or pasted, asks for exactly that date, in
  // one refresh; a text that is no date asks for nothing and leaves the date as it was.
  void aTypedOrPastedYearToDateIsTakenExactly() {
    MainForm_Menu->Click(miVATObligations);
    flushPostedEvents();
    auto *yearTo = find<QDateEdit>("MCVAT_PeriodYearToDate");
    const struct {
      const char *keys;      // typed over the whole date
      const char *clipboard; // pasted over the whole date, when not typed
      QDate expected;
      int refreshes;
    } cases[] = {
        {"15/03/2017", nullptr, QDate(2017, 3, 15), 1},    {"31/12/2016", nullptr, QDate(2016, 12, 31), 1},
        {"1/2/2017", nullptr, QDate(2017, 2, 1), 1},       {nullptr, "30/04/2017", QDate(2017, 4, 30), 1},
        {nullptr, " 31/05/2017\n", QDate(2017, 5, 31), 1}, {"31/02/2017", nullptr, QDate(2017, 5, 31), 0},
        {nullptr, "next March", QDate(2017, 5, 31), 0},
    };
    for (const auto &c : cases) {
      const QString what = QString::fromLatin1(c.keys ? c.keys : c.clipboard);
      FHmrc->clearRequests();
      FVendor->clearRequests();
      yearTo->activateWindow();
      yearTo->setFocus();
      QTest::keyClick(yearTo, Qt::Key_A, Qt::ControlModifier);
      if (c.keys) {
        QTest::keyClicks(yearTo, QString::fromLatin1(c.keys));
      } else {
        QApplication::clipboard()->setText(QString::fromLatin1(c.clipboard));
        QTest::keyClick(yearTo, Qt::Key_V, Qt::ControlModifier);
      }
      flushPostedEvents();
      QCOMPARE(FVendor->requestCount() + FHmrc->requestCount(), 0);
      QTest::keyClick(yearTo, Qt::Key_Return);
      flushPostedEvents();
      QVERIFY2(yearTo->date() == c.expected, qPrintable(what));
      QCOMPARE(yearTo->text(), c.expected.toString(QStringLiteral("dd/MM/yyyy")));
      QVERIFY2(FVendor->requestCount() == c.refreshes, qPrintable(what));
      const QList<StandinRequest> asked = obligationRequests();
      QVERIFY2(asked.size() == 2 * c.refreshes, qPrintable(what));
      for (const StandinRequest &r : asked)
        QCOMPARE(r.queryValue(QStringLiteral("to")), c.expected.toString(Qt::ISODate));
    }
  }

  void yearWindowFromTheYearToDate() {
    FVendor->setServerDate(QStringLiteral("01/01/2030"));
    const struct {
      QDate yearTo;
      TDateTime from;
    } cases[] = {
        {QDate(2024, 2, 29), EncodeDate(2023, 3, 1)},
        {QDate(2025, 3, 31), EncodeDate(2024, 4, 1)},
        {QDate(2025, 2, 28), EncodeDate(2024, 2, 29)},
    };
    for (const auto &c : cases) {
      find<QDateEdit>("MCVAT_PeriodYearToDate")->setDate(c.yearTo);
      QCOMPARE(FForm->VATPeriodFromDate(), c.from);
      QCOMPARE(find<QDateEdit>("MCVAT_PeriodYearToDate")->date(), c.yearTo);
    }
  }

  void noFulfilledRequestAfterAFailedOpenOne() {
    MainForm_Menu->Click(miWelcome);
    flushPostedEvents();
    FHmrc->clearRequests();
    FHmrc->answerOnce(QStringLiteral("GET"), QStringLiteral("/organisations/vat/[^/]+/obligations"),
                      StandinResponse::json(500, R"({"code":"SERVER_ERROR","message":"down"})"));
    ModalDriver driver(3000);
    MainForm_Menu->Click(miVATObligations);
    flushPostedEvents();
    QCOMPARE(obligationRequests().size(), 1);
    QVERIFY(find<TGrid>("MCVAT_CO_OpenGrid")->Empty());
    QVERIFY(find<TGrid>("MCVAT_CO_FulfilledGrid")->Empty());
  }

  void aBusinessNotConnectedAsksNothing() {
    DataIO->OAuthTokensUpdate(TMTD_Type::mtdVAT, QString(), QString());
    FHmrc->clearRequests();
    FVendor->clearRequests();
    ModalDriver driver;
    driver.CloseBox(QStringLiteral("GenericInformationDialog"));
    MainForm_Menu->Click(miVATObligations);
    flushPostedEvents();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(driver.Seen().size(), 1);
    QCOMPARE(driver.Seen().first().trimmed(), QStringLiteral("Not Connected with HMRC"));
    // Neither the reference date nor HMRC is asked, and the year-to date stays.
    QCOMPARE(FVendor->requestCount(), 0);
    QCOMPARE(FHmrc->requestCount(), 0);
    QCOMPARE(find<QDateEdit>("MCVAT_PeriodYearToDate")->date(), QDate(2017, 8, 8));
    QVERIFY(find<TGrid>("MCVAT_CO_OpenGrid")->Empty());
  }

  void submitFromAPeriodThatHasEnded() {
    MainForm_Menu->Click(miVATObligations);
    flushPostedEvents();
    auto *open = find<TGrid>("MCVAT_CO_OpenGrid");
    QCOMPARE(open->Cells(5, 1), QStringLiteral("A1"));
    const QString figures = FEnv->path(QStringLiteral("return.csv"));
    QVERIFY(writeFileBytes(figures, "100,0,100,30,70,500,150,0,0"));
    FHmrc->clearRequests();

    ModalDriver driver;
    QString period;
    submitThroughWindows(driver, figures, &period);
    // The success message comes before the page is refreshed.
    int requestsAtMessage = -1;
    driver.Then(QStringLiteral("GenericInformationDialog"), [&](QWidget *w) {
      requestsAtMessage = FHmrc->requestCount();
      FindButton(w, QStringLiteral("OK"))->click();
    });
    FForm->SubmitVATReturn(open, 0, 1);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(driver.Seen().last().trimmed(), QStringLiteral("VAT Return Submitted"));
    QCOMPARE(period, QStringLiteral("Period: 01/04/2017 to 30/06/2017"));

    const QList<StandinRequest> sent = FHmrc->requests();
    QCOMPARE(requestsAtMessage, 1);
    QCOMPARE(sent[0].method, QStringLiteral("POST"));
    QCOMPARE(sent[0].body, QByteArray(R"({"periodKey": "A1","vatDueSales": 100.00,"vatDueAcquisitions": 0.00,)"
                                      R"("totalVatDue": 100.00,"vatReclaimedCurrPeriod": 30.00,"netVatDue": 70.00,)"
                                      R"("totalValueSalesExVAT": 500,"totalValuePurchasesExVAT": 150,)"
                                      R"("totalValueGoodsSuppliedExVAT": 0,"totalAcquisitionsExVAT": 0,)"
                                      R"("finalised": true})"));
    // The receipt is stored with the business, and the page asked HMRC again.
    QCOMPARE(DataIO->Business()->SubmissionReceipts().size(), std::size_t(1));
    QCOMPARE(DataIO->Business()->SubmissionReceipts().front().PeriodKey(), QStringLiteral("A1"));
    QCOMPARE(obligationRequests().size(), 2);

    // A window closed without submitting changes nothing.
    FHmrc->clearRequests();
    driver.Click(QStringLiteral("VAT_ReturnSubmitForm"), QStringLiteral("Cancel"));
    FForm->SubmitVATReturn(open, 0, 1);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    flushPostedEvents();
    QCOMPARE(FHmrc->requestCount(), 0);
  }

  // A return whose answer is lost (the connection closes once it was sent) may be with HMRC, which
  // would refuse a second one as a duplicate: the user is told so, the submit window closes instead
  // of offering the return again, nothing is stored, and the page asks HMRC again, so that a return
  // HMRC holds shows as fulfilled.
  void aReturnWhoseAnswerIsLostIsNotOfferedAgain() {
    MainForm_Menu->Click(miVATObligations);
    flushPostedEvents();
    auto *open = find<TGrid>("MCVAT_CO_OpenGrid");
    auto *fulfilled = find<TGrid>("MCVAT_CO_FulfilledGrid");
    QCOMPARE(open->Cells(5, 1), QStringLiteral("A1"));
    const QString figures = FEnv->path(QStringLiteral("return.csv"));
    QVERIFY(writeFileBytes(figures, "100,0,100,30,70,500,150,0,0"));
    // HMRC, reached through a network that loses the answer to every POST.
    RawTlsServer lossy(FCerts, 201, "{}");
    lossy.keepConnections([](const RawRequest &ARequest) { return ARequest.requestLine.startsWith("POST "); });
    IniWriteString(AppIniFile, QStringLiteral("Connection"), QStringLiteral("ApiBaseURL"), lossy.baseUrl(), true);
    // HMRC received the return: A1 is fulfilled now.
    QByteArray openNow = KOpen;
    openNow.replace(R"({"start":"2017-04-01","end":"2017-06-30","due":"2017-08-07","status":"O","periodKey":"A1"},)",
                    "");
    QByteArray fulfilledNow = KFulfilled;
    fulfilledNow.replace(R"("periodKey":"F3"})",
                         R"("periodKey":"F3"},{"start":"2017-04-01","end":"2017-06-30","due":"2017-08-07",)"
                         R"("status":"F","periodKey":"A1","received":"2017-08-08"})");
    FHmrc->on(QStringLiteral("GET"), QStringLiteral("/organisations/vat/[^/]+/obligations"),
              [&](const StandinRequest &ARequest) {
                return StandinResponse::json(
                    200, ARequest.queryValue(QStringLiteral("status")) == QLatin1String("O") ? openNow : fulfilledNow);
              });
    FHmrc->clearRequests();

    ModalDriver driver;
    submitThroughWindows(driver, figures);
    QString told;
    driver.Then(QStringLiteral("GenericInformationDialog"), [&](QWidget *w) {
      for (const QLabel *label : w->findChildren<QLabel *>())
        told += label->text() + QLatin1Char('\n');
      IniWriteString(AppIniFile, QStringLiteral("Connection"), QStringLiteral("ApiBaseURL"), FHmrc->baseUrl(), true);
      FindButton(w, QStringLiteral("OK"))->click();
    });
    FForm->SubmitVATReturn(open, 0, 1);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    flushPostedEvents();
    QCOMPARE(driver.Seen().size(), 3);
    QCOMPARE(driver.Seen().last().trimmed(), QStringLiteral("VAT Return Answer Lost"));
    QVERIFY2(told.contains(QStringLiteral("HMRC may have received the return.")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("The request to %1 failed: ").arg(lossy.baseUrl())), qPrintable(told));

    int posts = 0;
    for (const RawRequest &r : lossy.requests())
      posts += r.requestLine.startsWith("POST /organisations/vat/123456789/returns ") ? 1 : 0;
    QCOMPARE(posts, 1);
    QVERIFY(DataIO->Business()->SubmissionReceipts().empty());
    QCOMPARE(obligationRequests().size(), 2);
    QCOMPARE(open->Cells(5, 1), QStringLiteral("A2"));
    bool shownFulfilled = false;
    for (int r = 1; r < fulfilled->RowCount(); ++r)
      shownFulfilled = shownFulfilled || fulfilled->Cells(5, r) == QLatin1String("A1");
    QVERIFY(shownFulfilled);
  }

  // The session ends while "VAT Return Submitted" is open: the receipt is already stored, and
  // nothing after that message is done: no refresh of the page, nor the work posted before the
  // close (a change of the year-to date, a page click).
  void aCloseInTheSubmittedMessageDoesNothingAfterIt() {
    MainForm_Menu->Click(miVATObligations);
    flushPostedEvents();
    auto *open = find<TGrid>("MCVAT_CO_OpenGrid");
    const QString figures = FEnv->path(QStringLiteral("return.csv"));
    QVERIFY(writeFileBytes(figures, "100,0,100,30,70,500,150,0,0"));
    FHmrc->clearRequests();
    FVendor->clearRequests();

    ModalDriver driver;
    submitThroughWindows(driver, figures);
    driver.Then(QStringLiteral("GenericInformationDialog"), [this](QWidget *) {
      PostMessageTo(FForm.get(), WM_MAIN_FORM_ACTION, 3, 0);
      MainForm_Menu->Click(miVATAccountInformation);
      FForm->close();
    });
    // Abandoned by the close, as a row's click in the grid is.
    RunGuarded([&] { FForm->SubmitVATReturn(open, 0, 1); });
    flushPostedEvents();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(DataIO->Business()->SubmissionReceipts().size(), std::size_t(1));
    QCOMPARE(FHmrc->requestCount(), 1); // the return, and nothing after it
    QCOMPARE(FVendor->requestCount(), 0);
    QCOMPARE(find<QStackedWidget>("MCVAT_CardPanel")->currentWidget()->objectName(),
             QStringLiteral("MCVAT_CardObligations"));
  }

  // A signal asks for the close (a log-out) while the return is on its way: the return runs to its
  // answer, which is stored, and what its window would then say goes to standard error, where a
  // log-out's close can be read: nobody may be there to read a window. Nothing is done after it.
  void aSignalsCloseDuringTheReturnSaysItsAnswerOnStandardError_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("accepted") << "accepted";
    QTest::newRow("receipt not saved") << "unsaved";
    QTest::newRow("answer lost") << "lost";
    // HMRC holds its answer until the close's cap is near: the return gives it up, and says so.
    QTest::newRow("answer held to the cap") << "capped";
  }
  void aSignalsCloseDuringTheReturnSaysItsAnswerOnStandardError() {
    QFETCH(QString, answer);
    MainForm_Menu->Click(miVATObligations);
    flushPostedEvents();
    auto *open = find<TGrid>("MCVAT_CO_OpenGrid");
    const QString figures = FEnv->path(QStringLiteral("return.csv"));
    QVERIFY(writeFileBytes(figures, "100,0,100,30,70,500,150,0,0"));
    // The signal comes as HMRC reads the return.
    std::optional<RawTlsServer> lossy;
    if (answer == QLatin1String("lost")) {
      lossy.emplace(FCerts, 201, "{}");
      lossy->keepConnections([](const RawRequest &ARequest) {
        const bool post = ARequest.requestLine.startsWith("POST ");
        if (post)
          SignalClose();
        return post;
      });
      IniWriteString(AppIniFile, QStringLiteral("Connection"), QStringLiteral("ApiBaseURL"), lossy->baseUrl(), true);
    } else {
      const bool capped = answer == QLatin1String("capped");
      if (capped)
        SetCloseCap(std::chrono::milliseconds(1200));
      FHmrc->on(QStringLiteral("POST"), QStringLiteral("/organisations/vat/[^/]+/returns"),
                [capped](const StandinRequest &) {
                  SignalClose();
                  if (capped)
                    QThread::msleep(4000);
                  return StandinResponse::json(201, HmrcStandin::submitReturnAnswer())
                      .withHeader("Receipt-ID", HmrcStandin::receiptId())
                      .withHeader("Receipt-Timestamp", HmrcStandin::receiptTimestamp());
                });
    }
    const QFileInfoList businesses =
        QDir(FEnv->appDataPath()).entryInfoList({QStringLiteral("*.business")}, QDir::Files);
    QCOMPARE(businesses.size(), 1);
    const QString businessFile = businesses.first().filePath();
    if (answer == QLatin1String("unsaved")) {
      QVERIFY(QFile::remove(businessFile));
      QVERIFY(writeFileBytes(businessFile + QStringLiteral("/keep"), "x"));
    }
    FHmrc->clearRequests();
    FVendor->clearRequests();

    SetApplicationMainForm(FForm.get());
    const auto forget = qScopeGuard([] { SetApplicationMainForm(nullptr); });
    StandardErrorCapture said;
    ModalDriver driver;
    submitThroughWindows(driver, figures);
    RunGuarded([&] { FForm->SubmitVATReturn(open, 0, 1); });
    flushPostedEvents();
    // The end the close asked for, taken by an application loop run once, so that the windows' own
    // loops of the later tests run again.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    SetCloseCap(KCloseCap);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    const QString text = QString::fromLocal8Bit(said.Text());
    // Nothing is asked again while the program ends, and standard error does not say it is.
    QVERIFY2(!text.contains(QStringLiteral("asked for again")), qPrintable(text));
    QCOMPARE(driver.Seen().size(), 2); // the return and its declaration; no window after
    const QString expected = answer == QLatin1String("accepted")  ? QStringLiteral("VAT Return Submitted")
                             : answer == QLatin1String("unsaved") ? QStringLiteral("VAT Return Receipt Not Saved")
                                                                  : QStringLiteral("VAT Return Answer Lost");
    const bool lost = answer == QLatin1String("lost") || answer == QLatin1String("capped");
    QVERIFY2(text.contains(expected), qPrintable(text));
    if (answer == QLatin1String("unsaved"))
      QVERIFY2(text.contains(QString::fromLatin1(HmrcStandin::receiptId())), qPrintable(text));
    if (!lost)
      QCOMPARE(FHmrc->requestCount(), 1); // the return, and nothing after it
    if (answer == QLatin1String("accepted"))
      QVERIFY(readFileBytes(businessFile).contains(HmrcStandin::receiptId()));
    QCOMPARE(FVendor->requestCount(), 0);
    QVERIFY(!FForm->isVisible());
  }

  // A reference date the service answers in a form that cannot be read is shown once in a start-up,
  // here one that reopens the obligations page it remembered (which asks the date a third time):
  // the start-up, that page included, then takes the computer's date and asks no more. A refresh
  // the user asks for later asks the service again.
  void anUnreadableDateIsShownOnceInAStartUp() {
    const auto dateRequests = [this] {
      int count = 0;
      for (const StandinRequest &r : FVendor->requests())
        count += r.path == VendorStandin::serverDateResource() ? 1 : 0;
      return count;
    };
    leaveOnTheObligationsPage();
    FVendor->setServerDate(QStringLiteral("tomorrow"));
    FVendor->clearRequests();
    FHmrc->clearRequests();

    auto shown = std::make_unique<RestErrorRecorder>();
    startAgainOnTheObligationsPage();
    if (QTest::currentTestFailed())
      return;
    QCOMPARE(shown->errors.size(), 1);
    QCOMPARE(shown->errors[0].origin, QStringLiteral("www Server Date"));
    QCOMPARE(dateRequests(), 1);
    QCOMPARE(FForm->ServerDate(), DateTimeFromQDate(QDate::currentDate()));
    QCOMPARE(obligationRequests().size(), 2);
    shown.reset();

    FVendor->setServerDate(QStringLiteral("08/08/2017"));
    QTest::mouseClick(find("MCVAT_PeriodYearToReset"), Qt::LeftButton);
    flushPostedEvents();
    QCOMPARE(dateRequests(), 3); // the reset's, then the refresh's
    QCOMPARE(FForm->ServerDate(), EncodeDate(2017, 8, 8));
  }

  // A service that cannot be reached costs one error in a start-up, the page it reopens included:
  // that page's refresh takes the computer's date without waiting for the service again.
  void anUnreachableServiceIsShownOnceInAStartUp() {
    leaveOnTheObligationsPage();
    FVendor->stop(); // nothing answers at its address now
    FHmrc->clearRequests();

    auto shown = std::make_unique<RestErrorRecorder>();
    startAgainOnTheObligationsPage();
    if (QTest::currentTestFailed())
      return;
    QCOMPARE(shown->errors.size(), 1);
    QCOMPARE(FForm->ServerDate(), DateTimeFromQDate(QDate::currentDate()));
    QCOMPARE(obligationRequests().size(), 2);
  }
};

QTEST_MAIN(TestMainForm_VATObligations)
#include "TestMainForm_VATObligations.moc"
