// test-option: locale
// The penalty windows and the line-items window on the offscreen platform, fed over real HTTPS by
// the HMRC stand-in: the penalty's details, its own list and appeal information from the stored
// penalties answer, the financial details fetched once the window shows (the charge reference
// percent-encoded in the path), and a document's line items one frame each.
// With VORNALK_SCREENSHOT_DIR set, the three windows are saved there as PNG.
#include "vat/CVAT_PenaltyForm.h"

#include "vat/CVAT_PenaltyLineItemsForm.h"

#include "framework/CGrid.h"
#include "framework/CPanel.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "records/CUserInterface.h"
#include "standins/HmrcStandin.h"
#include "support/ModalDriver.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

namespace {

// Must match the VRN in the financial-details paths the tests expect, such as
// /organisations/vat/123456789/…; initTestCase registers the business with it.
const QString KVrn = QStringLiteral("123456789");
// The business name registered in initTestCase, which appears at the end of each window title, as
// in "Late VAT Payment Penalty for Acme Ltd".
const QString KName = QStringLiteral("Acme Ltd");

// Collects what the code under test would show the user, so a test can assert that nothing was
// reported or count the reports; the busy calls are ignored.
class TRecordingUI : public IUserInterface {
public:
  // Cleared by init() before every test slot, so its size counts only the reports from the current
  // slot.
  QStringList Reports;
  void BeginBusy() override {}
  void EndBusy() override {}
  void ShowMessageDialog(TGenericInformationDialog_Type, const QString &AText) override { Reports << AText; }
  // Keeps only the status code, so a failed request adds exactly one entry, such as "rest error
  // 404".
  void ShowUnhandledRESTError(int AStatusCode, const QString &, const QString &, const QString &) override {
    Reports << QStringLiteral("rest error %1").arg(AStatusCode);
  }
};

// Empty when the variable is unset; every screenshot and the extra full-height resizes are then
// skipped.
QString ScreenshotDir() { return qEnvironmentVariable("VORNALK_SCREENSHOT_DIR"); }

// The stand-in's penalties answer with the charge references replaced; a reference with a blank,
// a slash and a question mark must reach HMRC as one path segment.
QString Penalties(const QString &AReference = QStringLiteral("XR 00/12?3")) {
  // The first replacement swaps each quoted occurrence of the first literal; the second swaps only
  // chargeReference fields holding the second literal. Passing "XM002610011594" makes the second
  // replacement change nothing, and the default becomes XR%2000%2F12%3F3 once percent-encoded.
  QString text = QString::fromUtf8(HmrcStandin::penaltiesAnswer());
  text.replace(QLatin1String("\"XR00123456789\""), QLatin1Char('"') + AReference + QLatin1Char('"'));
  text.replace(QLatin1String("\"chargeReference\":\"XM002610011594\""),
               QStringLiteral("\"chargeReference\":\"") + AReference + QLatin1Char('"'));
  return text;
}

// Reads ACount cells of row ARow, column by column; the tests read from row 1 for the first data
// row.
QStringList Row(TGrid *AGrid, int ARow, int ACount) {
  QStringList cells;
  for (int c = 0; c < ACount; ++c)
    cells << AGrid->Cells(c, ARow);
  return cells;
}

} // namespace

// One HmrcStandin server, one registered business with its tokens, and one owner widget are shared
// by every slot; init() resets only the recorded requests and reports.
class TestVAT_PenaltyForm : public QObject {
  Q_OBJECT

  TestEnv FEnv;
  // Supplies the server's certificates and the CA file written into the connection settings, so
  // the HTTPS requests made by the forms verify.
  TestCertificates FCerts;
  // Created in initTestCase rather than at construction, after the certificates exist.
  std::unique_ptr<HmrcStandin> FHmrc;
  TRecordingUI FUI;
  // Parent of every form under test, shown at 1000×800 before any test runs.
  QWidget FOwner;

  // qFatal aborts the whole run rather than failing one slot, so a renamed control stops
  // everything; T defaults to QLabel because most detail values are labels.
  template <class T = QLabel> T *find(QWidget *AForm, const char *AName) {
    T *w = AForm->findChild<T *>(QString::fromLatin1(AName));
    if (!w)
      qFatal("no control %s", AName);
    return w;
  }
  // Counts financial-details fetches by matching the path substring; it relies on init() having
  // cleared earlier requests.
  QStringList financialPaths() {
    QStringList paths;
    for (const StandinRequest &r : FHmrc->requests())
      if (r.path.contains(QLatin1String("/financial-details/")))
        paths << r.path;
    return paths;
  }
  // Shows the window and waits for its posted fetch to have run.
  void showAndSettle(QWidget *AForm) {
    // A fixed five rounds of posted events let a fetch posted when the window shows, and its
    // follow-up posts, run before the caller asserts; work posted more rounds deep would not be
    // seen.
    AForm->show();
    // QVERIFY returns only from this helper on failure, so the calling slot carries on.
    QVERIFY(QTest::qWaitForWindowExposed(AForm));
    for (int i = 0; i < 5; ++i)
      QCoreApplication::sendPostedEvents();
  }
  // Saved as <dir>/<name>.png from a render of the widget.
  void screenshot(QWidget *AForm, const QString &AName) {
    if (!ScreenshotDir().isEmpty())
      AForm->grab().save(ScreenshotDir() + QLatin1Char('/') + AName + QStringLiteral(".png"));
  }

private slots:
  // Order matters: the server starts before its connection settings are written, the recording UI
  // is set before any request, and the business must exist before its index is selected and the
  // server's tokens are stored for VAT.
  void initTestCase() {
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    FHmrc = std::make_unique<HmrcStandin>(FCerts);
    FHmrc->start();
    FHmrc->writeConnectionSettings(FCerts.caFile());
    SetUserInterface(&FUI);
    DataFolder = FEnv.path(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(DataFolder));
    DataIO = new TDataIO;
    QString file;
    // file is an out parameter filled by BusinessAdd, then used to look up the business's index.
    DataIO->BusinessAdd(true, QString(), QString(), QString(), KName, QString(), KVrn, file);
    DataIO->SetBusinessIndex(DataIO->EntityIndex(TDataIO_Type::diotBusiness, file));
    DataIO->OAuthTokensUpdate(TMTD_Type::mtdVAT, FHmrc->accessToken(), FHmrc->refreshToken());
    FOwner.resize(1000, 800);
    FOwner.show();
    if (!ScreenshotDir().isEmpty())
      QDir().mkpath(ScreenshotDir());
  }
  // The user interface is unset before DataIO is deleted, the reverse of the setup order.
  void cleanupTestCase() {
    SetUserInterface(nullptr);
    delete DataIO;
    DataIO = nullptr;
  }
  // Keeps request counts and report counts local to each slot.
  void init() {
    FHmrc->clearRequests();
    FUI.Reports.clear();
  }

  // Index 0 picks the first penalty in the answer; EnsureCreated builds the controls without
  // showing the window, so the data read from the penalties answer can be checked before any
  // fetch.
  void paymentWindowShowsThePenaltyAndFetchesItsChargeOnceShown() {
    TVAT_PenaltyPaymentForm form(&FOwner, Penalties(), 0);
    form.EnsureCreated();
    // Nothing is asked before the window is on screen.
    QVERIFY(financialPaths().isEmpty());
    QCOMPARE(form.windowTitle(), QStringLiteral("Late VAT Payment Penalty for Acme Ltd"));
    QCOMPARE(form.Form1LabelTitleLeft->text(), QStringLiteral("Late VAT Payment Penalty"));
    QCOMPARE(form.Form1LabelInformationLeft->text(), DataIO->BusinessNameVrn());
    // Checks that the OK button is hidden.
    QVERIFY(!form.Form1ButtonOk->isVisible());
    // Object names paired with expected text; amounts and dates are built with CurrencyText and
    // DateText, so the expectations follow the same locale-dependent formatting as the form.
    const QList<QPair<const char *, QString>> details = {
        {"PrincipalChargeReferenceValue", QStringLiteral("XM002610011594")},
        {"AmountAccruingValue", CurrencyText(0)},
        {"LPP1LRCalculationAmountValue", CurrencyText(2000)},
        {"LPP2DaysValue", QStringLiteral("31")},
        {"ChargeReferenceValue", QStringLiteral("XR 00/12?3")},
        {"PrincipalChargeDocNumberValue", QStringLiteral("DOC1")},
        {"CategoryValue", QStringLiteral("LPP1")},
        {"AmountPostedValue", CurrencyText(TMoney(123.45L))},
        {"LPP1LRPercentageValue", QStringLiteral("2%")},
        {"LPP2PercentageValue", QStringLiteral("4%")},
        {"ChargeDueDateValue", DateText(EncodeDate(2023, 7, 1))},
        {"PrincipalChargeBillingFromValue", DateText(EncodeDate(2023, 1, 1))},
        {"StatusValue", QStringLiteral("posted")},
        {"AmountPaidValue", CurrencyText(TMoney(23.45L))},
        {"CommunicationDateValue", DateText(EncodeDate(2023, 6, 1))},
        {"PrincipalChargeBillingToValue", DateText(EncodeDate(2023, 3, 31))},
        {"AmountOutstandingValue", CurrencyText(100)},
        {"PrincipalChargeLatestClearingValue", DateText(EncodeDate(2023, 6, 10))},
    };
    // The QVERIFY2 message names the control whose text differs.
    for (const auto &[name, text] : details)
      QVERIFY2(find(&form, name)->text() == text, name);
    QCOMPARE(Row(form.TimeToPayGrid, 1, 2),
             (QStringList{DateText(EncodeDate(2023, 6, 15)), DateText(EncodeDate(2023, 9, 15))}));
    // The appeal grid's first data row shows the values B and 02 from the stored answer.
    QCOMPARE(Row(form.AppealInfoGrid, 1, 2), (QStringList{QStringLiteral("B"), QStringLiteral("02")}));
    // Empty until shown, which shows the totals come only from the fetched answer.
    QCOMPARE(form.FDOverdueValue->text(), QString());

    showAndSettle(&form);
    // Example: "XR 00/12?3" becomes XR%2000%2F12%3F3, with the blank as %20, the slash as %2F and
    // the question mark as %3F, so the reference stays one path segment.
    QCOMPARE(financialPaths(),
             QStringList{QStringLiteral("/organisations/vat/123456789/financial-details/XR%2000%2F12%3F3")});
    // Each totals label with the amount the default financial answer should produce; a zero credit
    // still shows as currency text.
    const QList<QPair<QLabel *, TMoney>> totals = {
        {form.FDOverdueValue, 100.10L},          {form.FDNotYetDueValue, 200.20L},
        {form.FDBalanceValue, 300.30L},          {form.FDCreditValue, 0},
        {form.FDClearedValue, 50.50L},           {form.FDAccPostedInterestValue, 12.34L},
        {form.FDAccAccruingInterestValue, 1.23L}};
    for (const auto &[label, amount] : totals)
      QCOMPARE(label->text(), CurrencyText(amount));
    // Copying a document row gives its eight data columns, without the action caption.
    QCOMPARE(form.FinancialDetailsGrid->CopyRow(1),
             QStringList({QStringLiteral("1"), DateText(EncodeDate(2023, 6, 1)), DateText(EncodeDate(2023, 6, 2)),
                          CurrencyText(TMoney(3.21L)), CurrencyText(TMoney(0.12L)), CurrencyText(TMoney(123.45L)),
                          CurrencyText(TMoney(23.45L)), CurrencyText(100)})
                 .join(QLatin1Char(',')));
    // A successful fetch reports nothing.
    QVERIFY(FUI.Reports.isEmpty());
    // The documents' titles are long for their columns; each keeps clear of the next: a few
    // pixels either side of every border between two titles show the header's colour only.
    {
      // Red channel values of 60 or more count as text in this check.
      QHeaderView *header = form.FinancialDetailsGrid->horizontalHeader();
      const QImage titles = header->grab().toImage();
      // Sections start at 1 because only borders between two titles are checked; for a border at x
      // 120, columns 118 to 121 are scanned over the full header height.
      for (int section = 1; section < header->count(); ++section) {
        const int border = header->sectionViewportPosition(section);
        for (int x = border - 2; x <= border + 1; ++x)
          for (int y = 0; y < titles.height(); ++y)
            QVERIFY2(QColor(titles.pixel(x, y)).red() < 60,
                     qPrintable(QStringLiteral("text at the border of column %1 (x %2)").arg(section).arg(x)));
      }
    }
    // Saves the window at its normal size.
    screenshot(&form, QStringLiteral("vat-penalty-payment"));
    if (!ScreenshotDir().isEmpty()) {
      // Every section at once, for review.
      form.resize(form.width(), 1150);
      // Lets the layout settle at 1150 pixels high before the second grab.
      QCoreApplication::processEvents();
      screenshot(&form, QStringLiteral("vat-penalty-payment-full"));
    }

    // Shown again, the window asks nothing more.
    form.hide();
    // Showing again must not post another fetch; the count stays at one.
    showAndSettle(&form);
    QCOMPARE(financialPaths().size(), 1);
  }

  // The reference "XM002610011594" has no reserved characters, so its path goes unencoded.
  void submissionWindowShowsThePenaltyAndItsLateReturns() {
    TVAT_PenaltySubmissionForm form(&FOwner, Penalties(QStringLiteral("XM002610011594")), 0);
    // Shown first here, so the fetch has already run when the details are checked.
    showAndSettle(&form);
    QCOMPARE(form.windowTitle(), QStringLiteral("Late VAT Submission Penalty for Acme Ltd"));
    const QList<QPair<const char *, QString>> details = {
        {"NumberValue", QStringLiteral("123456789012")},
        {"ChargeReferenceValue", QStringLiteral("XM002610011594")},
        {"OrderValue", QStringLiteral("01")},
        {"CreationDateValue", DateText(EncodeDate(2023, 5, 8))},
        {"ChargeAmountValue", CurrencyText(200)},
        {"CategoryValue", QStringLiteral("point")},
        {"ExpiryDateValue", DateText(EncodeDate(2025, 5, 31))},
        {"StatusValue", QStringLiteral("active")},
        {"ChargeDueDateValue", DateText(EncodeDate(2023, 6, 7))},
    };
    for (const auto &[name, text] : details)
      QVERIFY2(find(&form, name)->text() == text, name);
    // The six columns of the first late submission: its number, state, period from, period to, due
    // date and received date.
    QCOMPARE(Row(form.LateSubmissionsGrid, 1, 6),
             (QStringList{QStringLiteral("001"), QStringLiteral("Fulfilled"), DateText(EncodeDate(2023, 1, 1)),
                          DateText(EncodeDate(2023, 3, 31)), DateText(EncodeDate(2023, 5, 7)),
                          DateText(EncodeDate(2023, 5, 12))}));
    QCOMPARE(Row(form.AppealInfoGrid, 1, 2), (QStringList{QStringLiteral("A"), QStringLiteral("01")}));
    QCOMPARE(financialPaths(),
             QStringList{QStringLiteral("/organisations/vat/123456789/financial-details/XM002610011594")});
    // Compared after the fetch of this penalty's charge.
    QCOMPARE(form.FinancialDetailsGrid->RowCount(), 2);
    screenshot(&form, QStringLiteral("vat-penalty-submission"));
    if (!ScreenshotDir().isEmpty()) {
      // Taller so every section shows in the full screenshot.
      form.resize(form.width(), 1000);
      QCoreApplication::processEvents();
      screenshot(&form, QStringLiteral("vat-penalty-submission-full"));
    }

    // Resizing keeps the three grids at one height.
    form.resize(900, 900);
    // Lets the layout apply the 900×900 size before heights are compared.
    QCoreApplication::processEvents();
    QCOMPARE(form.AppealInfoGrid->height(), form.LateSubmissionsGrid->height());
    // The financial grid may differ by up to three pixels; the other two must match exactly.
    QVERIFY(qAbs(form.FinancialDetailsGrid->height() - form.AppealInfoGrid->height()) <= 3);
  }

  // The details are rows across the four columns: the captions of a row start at one height, a
  // caption has room for all its lines (two where it has two), its value sits right under it, and
  // the next row starts below the tallest value of the row before.
  void detailsAreLaidOutInRows() {
    // Uses the default answer's first penalty, shown so its layout is final.
    TVAT_PenaltyPaymentForm form(&FOwner, Penalties(), 0);
    showAndSettle(&form);
    // Value names per column; a name's position in its list is its row, and the fourth column
    // holds only three, so rows 3 to 5 skip it.
    const QList<QStringList> columns = {
        {"PrincipalChargeReferenceValue", "AmountAccruingValue", "LPP1LRCalculationAmountValue", "LPP2DaysValue",
         "ChargeReferenceValue", "PrincipalChargeDocNumberValue"},
        {"CategoryValue", "AmountPostedValue", "LPP1LRPercentageValue", "LPP2PercentageValue", "ChargeDueDateValue",
         "PrincipalChargeBillingFromValue"},
        {"StatusValue", "AmountPaidValue", "LPP1HRCalculationAmountValue", "CommunicationDateValue",
         "PrincipalChargeDueDateValue", "PrincipalChargeBillingToValue"},
        {"AmountOutstandingValue", "LPP1HRPercentageValue", "PrincipalChargeLatestClearingValue"}};
    // Maps to PDPanel coordinates, so controls in different parents can be compared.
    const auto inPanel = [&](QWidget *AWidget) {
      return QRect(AWidget->mapTo(form.PDPanel, QPoint(0, 0)), AWidget->size());
    };
    // The first row must begin below the panel's heading label.
    int previousBottom = inPanel(form.PDLabel).bottom();
    for (int row = 0; row < 6; ++row) {
      // -1 marks an unset top, which is then taken from the first caption found in the row.
      int top = -1, bottom = 0;
      for (const QStringList &column : columns) {
        if (row >= column.size())
          continue;
        const QByteArray valueName = column[row].toLatin1();
        QLabel *value = find(&form, valueName.constData());
        // Each value's caption is named after it with "Caption" appended.
        QLabel *caption = find(&form, (valueName + "Caption").constData());
        const QRect c = inPanel(caption), v = inPanel(value);
        if (top < 0)
          top = c.top();
        QVERIFY2(c.top() == top, valueName.constData());
        // Example: a caption "Amount\nPosted" has two lines, so its height must be at least 2 and
        // less than 3 line spacings.
        const int lines = caption->text().count(QLatin1Char('\n')) + 1;
        // Room for its lines and no more, text at the top: the caption's first line is the row's.
        const int spacing = caption->fontMetrics().lineSpacing();
        QVERIFY2(c.height() >= lines * spacing && c.height() < (lines + 1) * spacing, valueName.constData());
        QVERIFY(caption->alignment() & Qt::AlignTop);
        // QRect::bottom is top plus height minus one, so this puts the value directly under its
        // caption with no gap.
        QVERIFY2(v.top() == c.bottom() + 1, valueName.constData());
        bottom = qMax(bottom, v.bottom());
      }
      // Each row starts strictly below the tallest value of the row before.
      QVERIFY(top > previousBottom);
      previousBottom = bottom;
    }
    // The last row must end within the panel.
    QVERIFY(previousBottom <= form.PDPanel->height());
  }

  // Index 1 selects the second detail, whose charge reference and appeal information are null.
  void aPenaltyWithoutChargeReferenceOrAppealsAsksNothing() {
    // A bare penalty: no charge reference, no appeal information, no dates.
    TVAT_PenaltySubmissionForm form(
        &FOwner,
        QStringLiteral(R"({"lateSubmissionPenalty":{"details":[{"penaltyNumber":"1"},{"penaltyNumber":"2",)"
                       R"("chargeReference":null,"appealInformation":null}]}})"),
        1);
    showAndSettle(&form);
    // "2" shows that index 1, not the first entry, was read.
    QCOMPARE(find(&form, "NumberValue")->text(), QStringLiteral("2"));
    QCOMPARE(find(&form, "CreationDateValue")->text(), QString());
    // Without a charge reference no financial-details request is made.
    QVERIFY(financialPaths().isEmpty());
    QVERIFY(form.AppealInfoGrid->Empty());
    // An empty grid still counts two rows, so Empty is checked rather than RowCount.
    QCOMPARE(form.AppealInfoGrid->RowCount(), 2);
    QVERIFY(!form.AppealInfoGrid->CopyAllAction()->isVisible());
    QVERIFY(form.FinancialDetailsGrid->Empty());
    // Left blank, unlike a null or empty answer, which shows zero totals.
    QCOMPARE(form.FDBalanceValue->text(), QString());
    QVERIFY(FUI.Reports.isEmpty());
  }

  // The status and body the server answers with, the expected balance text, and the expected
  // number of reports.
  void financialAnswersWithoutDocuments_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("total");
    QTest::addColumn<int>("reports");
    // A failed request is reported by the request layer; the totals stay empty.
    QTest::newRow("404") << 404 << QByteArray(R"({"code":"MATCHING_RESOURCE_NOT_FOUND","message":"No data found"})")
                         << QString() << 1;
    // An answer that yields no object reads as zero totals and no documents.
    QTest::newRow("null") << 200 << QByteArray("null") << CurrencyText(0) << 0;
    QTest::newRow("empty object") << 200 << QByteArray("{}") << CurrencyText(0) << 0;
  }
  // Overrides one matching request; each [^/]+ matches a single segment, which the encoded
  // reference always is, since its slash becomes %2F.
  void financialAnswersWithoutDocuments() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, total);
    QFETCH(int, reports);
    FHmrc->answerOnce(QStringLiteral("GET"), QStringLiteral("/organisations/vat/[^/]+/financial-details/[^/]+"),
                      StandinResponse::json(status, body));
    TVAT_PenaltyPaymentForm form(&FOwner, Penalties(), 0);
    showAndSettle(&form);
    // Even a failed request is made only once.
    QCOMPARE(financialPaths().size(), 1);
    QCOMPARE(form.FDBalanceValue->text(), total);
    QVERIFY(form.FinancialDetailsGrid->Empty());
    QCOMPARE(FUI.Reports.size(), reports);
  }

  // The second document's line items are the "VAT Return" item, a "Penalty" item with no interest
  // details, and the "Interest" item; arg replaces every %1, so both documents get the first item.
  void aDocumentRowOpensItsLineItems() {
    // Two documents; the second has three line items, the middle one without interest details.
    const QByteArray item = R"({"chargeDescription":"%1","periodFromDate":"2023-01-01","periodToDate":"2023-03-31",)"
                            R"("netDueDate":"2023-05-07","amount":%2,"lineItemInterestDetails":{"interestStartDate":)"
                            R"("2023-05-08","currentInterestRate":7.5,"interestPostedAmount":3.21,)"
                            R"("interestAccruingAmount":0.12}})";
    const QString first = QString::fromUtf8(item).arg(QStringLiteral("VAT Return"), QStringLiteral("10"));
    const QString third = QString::fromUtf8(item).arg(QStringLiteral("Interest"), QStringLiteral("30.5"));
    const QString answer = QStringLiteral(R"({"documentDetails":[{"lineItemDetails":[%1]},{"lineItemDetails":[%1,)"
                                          R"({"chargeDescription":"Penalty","amount":20},%2]}]})")
                               .arg(first, third);
    FHmrc->answerOnce(QStringLiteral("GET"), QStringLiteral("/organisations/vat/[^/]+/financial-details/[^/]+"),
                      StandinResponse::json(200, answer.toUtf8()));
    TVAT_PenaltyPaymentForm form(&FOwner, Penalties(), 0);
    showAndSettle(&form);
    // Two documents give three rows, so the second document is row 2.
    QCOMPARE(form.FinancialDetailsGrid->RowCount(), 3);

    struct TFrameText {
      QString description, amount, interestStart, interestPercent;
      // Space in the frame below its line-item panel; QRect::bottom is one less than the panel's
      // bottom edge, hence the minus one.
      int panelBottomGap;
    };
    QList<TFrameText> seen;
    QString title;
    // Runs the handler when the line-items window appears; the handler reads every frame, then
    // closes the window, and Done reports whether it ran.
    ModalDriver driver;
    driver.Then(QStringLiteral("VAT_PenaltyLineItemsForm"), [&](QWidget *w) {
      auto *lineItems = static_cast<TVAT_PenaltyLineItemsForm *>(w);
      title = lineItems->Form1LabelTitleLeft->text();
      for (TVAT_PenaltyLineItemsForm_Frame *f : lineItems->Frames())
        seen << TFrameText{f->DescriptionValue->text(), f->AmountValue->text(), f->InterestStartValue->text(),
                           f->InterestPercentValue->text(), f->height() - f->LineItemPanel->geometry().bottom() - 1};
      screenshot(w, QStringLiteral("vat-penalty-line-items"));
      w->close();
    });
    // Over the second row's action, then a press, as the grid receives them.
    TGrid *grid = form.FinancialDetailsGrid;
    // Column 0 of row 2 holds the second document's action; a missing action gives a null centre,
    // which the next check catches.
    const QPoint at = grid->ActionRect(0, 2).center();
    QVERIFY(!at.isNull());
    const QPointF global = grid->viewport()->mapToGlobal(QPointF(at));
    QMouseEvent move(QEvent::MouseMove, QPointF(at), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Sent straight to the viewport; the hover row must be 2 before the press.
    QApplication::sendEvent(grid->viewport(), &move);
    QCOMPARE(grid->HoveredActionRow(), 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &press);
    // The driver's failure text explains a handler that never ran.
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(title, QStringLiteral("Line Items for Document #2"));
    QCOMPARE(seen.size(), 3);
    // The item without interest details shows no start date and "0%"; only the last frame has no
    // gap below its panel.
    const QList<TFrameText> expected = {
        {QStringLiteral("VAT Return"), CurrencyText(10), DateText(EncodeDate(2023, 5, 8)), QStringLiteral("7.5%"), 8},
        {QStringLiteral("Penalty"), CurrencyText(20), QString(), QStringLiteral("0%"), 8},
        {QStringLiteral("Interest"), CurrencyText(TMoney(30.5L)), DateText(EncodeDate(2023, 5, 8)),
         QStringLiteral("7.5%"), 0},
    };
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(seen[i].description, expected[i].description);
      QCOMPARE(seen[i].amount, expected[i].amount);
      QCOMPARE(seen[i].interestStart, expected[i].interestStart);
      QCOMPARE(seen[i].interestPercent, expected[i].interestPercent);
      QCOMPARE(seen[i].panelBottomGap, expected[i].panelBottomGap);
    }
  }

  // Trailing zeros are dropped: 2.0 gives "2%", 2.25 keeps both places.
  void ratesAsPercentages_data() {
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 2.0 << "2%";
    QTest::newRow("one place") << 7.5 << "7.5%";
    QTest::newRow("two places") << 2.25 << "2.25%";
    QTest::newRow("zero") << 0.0 << "0%";
  }
  void ratesAsPercentages() {
    QFETCH(double, rate);
    QFETCH(QString, text);
    // PenaltyRateText formats the rate as a percentage without the trailing zeros.
    QCOMPARE(PenaltyRateText(rate), text);
  }
};

// QTEST_MAIN creates a full QApplication, which the offscreen windows and grabs need.
QTEST_MAIN(TestVAT_PenaltyForm)
#include "TestVAT_PenaltyForm.moc"
