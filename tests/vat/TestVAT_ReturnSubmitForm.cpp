// test-option: locale
// The VAT return submit window as a real window on the offscreen platform, over a real data folder,
// reading real figures files (text files written here, a workbook written by a spreadsheet
// program) and submitting over real HTTPS to the HMRC stand-in on 127.0.0.1. Modal windows are
// answered by the modal driver. With VORNALK_SCREENSHOT_DIR set, the window is saved there as PNG
// with a clean return and with errors.
#include "vat/CVAT_ReturnSubmitForm.h"

#include "framework/CCombo.h"
#include "framework/CGenericInformationDialog.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "online/CProxySettings.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CPreferences.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "records/CUserInterface.h"
#include "standins/HmrcStandin.h"
#include "standins/ProxyStandin.h"
#include "standins/RawTlsServer.h"
#include "support/FileSizeLimit.h"
#include "support/ModalDriver.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"
#include "vat/CFiguresIO.h"
#include "vat/CFrame_FiguresIO_Indicators.h"
#include "vat/CFrame_FiguresIO_Information.h"
#include "vat/CFrame_VAT100.h"
#include "vat/CVAT_ReturnSubmitDeclarationDialog.h"
#include "vat/CXLS_PreviewForm.h"

#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <QUrl>
#include <optional>

#include <memory>
#include <sys/stat.h>

namespace {
// Records what the request layer would show, so that no test waits on its windows.
class TRecordingUI : public IUserInterface {
public:
  QStringList Errors;
  void ShowMessageDialog(TGenericInformationDialog_Type, const QString &AText) override { Errors << AText; }
  void BeginBusy() override {}
  void EndBusy() override {}
  void ShowUnhandledRESTError(int AStatusCode, const QString &, const QString &, const QString &AOrigin) override {
    Errors << QStringLiteral("%1 %2").arg(AStatusCode).arg(AOrigin);
  }
  void ShowNotConnectedWithHMRC(TMTD_Type, const QString &AName) override { Errors << AName; }
};

const QString KPeriodKey = QStringLiteral("#001");
const QByteArray KGoodCsv = "100\n0\n100\n30\n70\n500\n150\n0\n0\n";
const QByteArray KGoodBody = R"({"periodKey": "#001","vatDueSales": 100.00,"vatDueAcquisitions": 0.00,)"
                             R"("totalVatDue": 100.00,"vatReclaimedCurrPeriod": 30.00,"netVatDue": 70.00,)"
                             R"("totalValueSalesExVAT": 500,"totalValuePurchasesExVAT": 150,)"
                             R"("totalValueGoodsSuppliedExVAT": 0,"totalAcquisitionsExVAT": 0,"finalised": true})";

void Enter(QWidget *AWidget) {
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(AWidget, &enter);
}

void Drop(QWidget *AWidget, const QString &AFile) {
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(AFile)});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(AWidget, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(AWidget, &drop);
}

void Screenshot(QWidget *AWidget, const QString &AName) {
  if (const QByteArray dir = qgetenv("VORNALK_SCREENSHOT_DIR"); !dir.isEmpty()) {
    QDir().mkpath(QString::fromLocal8Bit(dir));
    AWidget->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + AName + QStringLiteral(".png"));
  }
}
} // namespace

class TestVAT_ReturnSubmitForm : public QObject {
  Q_OBJECT

  TestCertificates FCerts;
  TRecordingUI FUI;
  IUserInterface *FOldUI = nullptr;
  std::unique_ptr<TestEnv> FEnv;
  std::unique_ptr<HmrcStandin> FHmrc;
  std::unique_ptr<TDataIO> FStore;
  std::unique_ptr<QWidget> FOwner;
  std::unique_ptr<TVAT_ReturnSubmitForm> FForm;
  QString FBusinessFile;

  QString Write(const QString &AName, const QByteArray &ABytes) {
    const QString path = FEnv->path(QStringLiteral("files/") + AName);
    writeFileBytes(path, ABytes);
    return path;
  }
  QString Workbook() {
    const QString path = FEnv->path(QStringLiteral("files/Return Q1.xlsx"));
    QDir().mkpath(FEnv->path(QStringLiteral("files")));
    if (!QFile::exists(path))
      QFile::copy(QStringLiteral(VORNALK_FIXTURES_DIR "/workbooks/formats.xlsx"), path);
    return path;
  }
  // Stores the nine workbook settings (sheet "|" cell) and the Duplicate box with the business.
  void StoreSettings(const QStringList &ASettings, bool ADuplicate) {
    TJson_Business_Excel &excel = FStore->Business()->Excel();
    const std::function<void(const QString &)> setters[9] = {
        [&](const QString &v) { excel.SetExcel1(v); }, [&](const QString &v) { excel.SetExcel2(v); },
        [&](const QString &v) { excel.SetExcel3(v); }, [&](const QString &v) { excel.SetExcel4(v); },
        [&](const QString &v) { excel.SetExcel5(v); }, [&](const QString &v) { excel.SetExcel6(v); },
        [&](const QString &v) { excel.SetExcel7(v); }, [&](const QString &v) { excel.SetExcel8(v); },
        [&](const QString &v) { excel.SetExcel9(v); }};
    for (int i = 0; i < 9; ++i)
      setters[i](ASettings.value(i));
    excel.SetDuplicateSheetNames(ADuplicate);
    FStore->BusinessSave();
  }
  void Open() {
    FForm = std::make_unique<TVAT_ReturnSubmitForm>(FOwner.get(), QStringLiteral("01/04/2017"),
                                                    QStringLiteral("30/06/2017"), KPeriodKey);
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
  }
  QStringList Amounts() const {
    QStringList amounts;
    for (int box = 1; box <= 9; ++box)
      amounts << FForm->Frame_VAT100->Box(box).Amount->text();
    return amounts;
  }
  QList<StandinRequest> Posts() const {
    QList<StandinRequest> posts;
    for (const StandinRequest &r : FHmrc->requests())
      if (r.method == QLatin1String("POST"))
        posts << r;
    return posts;
  }
  // Presses Submit and answers the declaration with ADeclaration (Submit or Cancel); more steps
  // for windows that follow may be queued on ADriver before.
  void PressSubmit(ModalDriver &ADriver, const QString &ADeclaration,
                   const std::function<void(QWidget *)> &AOnDeclaration = {}) {
    ADriver.Then(QStringLiteral("VAT_ReturnSubmitDeclarationDialog"), [ADeclaration, AOnDeclaration](QWidget *w) {
      auto *dialog = static_cast<TVAT_ReturnSubmitDeclarationDialog *>(w);
      if (AOnDeclaration)
        AOnDeclaration(dialog);
      if (ADeclaration == QLatin1String("Submit"))
        dialog->DeclarationCheckBox->click();
      FindButton(dialog, ADeclaration)->click();
    });
  }
  void RunSubmit(ModalDriver &ADriver) {
    QVERIFY(FForm->Form1ButtonOk->isEnabled());
    FForm->Form1ButtonOk->click();
    QTRY_VERIFY2(ADriver.Done(), qPrintable(ADriver.Failure()));
    QTest::qWait(1);
  }
  QString InformationShown() const {
    const TFrame_FiguresIO_Information *i = FForm->Frame_FiguresIO_Information;
    const QString mark = !i->ImageGreen->isHidden()    ? QStringLiteral("green")
                         : !i->ImageOrange->isHidden() ? QStringLiteral("orange")
                         : !i->ImageRed->isHidden()    ? QStringLiteral("red")
                                                       : QStringLiteral("none");
    return mark + QLatin1Char(' ') + i->Information->text();
  }

  // The window open on a workbook whose figures are all good.
  void OpenOnGoodWorkbook() {
    QStringList settings;
    for (int box = 1; box <= 9; ++box)
      settings << (box == 5 ? QStringLiteral("|") : QStringLiteral("VAT Return|B%1").arg(box + 1));
    StoreSettings(settings, false);
    Open();
    FForm->FiguresFile->setText(Workbook());
    QVERIFY(FForm->Form1ButtonOk->isEnabled());
  }

private slots:
  void initTestCase() { FOldUI = SetUserInterface(&FUI); }
  void cleanupTestCase() { SetUserInterface(FOldUI); }

  void init() {
    FEnv = std::make_unique<TestEnv>();
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    FHmrc = std::make_unique<HmrcStandin>(FCerts);
    FHmrc->start();
    FHmrc->writeConnectionSettings(FCerts.caFile());
    DataFolder = FEnv->path(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(DataFolder));
    FStore = std::make_unique<TDataIO>();
    DataIO = FStore.get();
    FStore->BusinessAdd(true, QString(), QString(), QString(), QStringLiteral("Acme Trading Ltd"), QString(),
                        QStringLiteral("123456789"), FBusinessFile);
    FStore->SetBusinessIndex(FStore->EntityIndex(TDataIO_Type::diotBusiness, FBusinessFile));
    FStore->OAuthTokensUpdate(TMTD_Type::mtdVAT, FHmrc->accessToken(), FHmrc->refreshToken());
    FOwner = std::make_unique<QWidget>();
    FOwner->setGeometry(0, 0, 1100, 800);
    FOwner->show();
    FUI.Errors.clear();
    Preferences.ShowSFInstruction = false;
  }
  void cleanup() {
    FForm.reset();
    FOwner.reset();
    DataIO = nullptr;
    FStore.reset();
    DataFolder.clear();
    FHmrc.reset();
    FEnv.reset();
  }

  void opensWithTheBusinessSettings() {
    // A sheet name may hold "|": the setting splits at its last one. A setting without "|" is a
    // sheet with no cell.
    StoreSettings(
        {QStringLiteral("VAT Return|B2"), QStringLiteral("Q1|2024|B1"), QStringLiteral("Sales"), QStringLiteral("|")},
        true);
    Open();
    const QStringList expected[] = {{"VAT Return", "B2"}, {"Q1|2024", "B1"}, {"Sales", ""}, {"", ""}, {"", ""}};
    for (int box = 1; box <= 5; ++box) {
      QCOMPARE(FForm->Frame_VAT100->Box(box).Sheet->currentText(), expected[box - 1][0]);
      QCOMPARE(FForm->Frame_VAT100->Box(box).Cell->text(), expected[box - 1][1]);
      QVERIFY(!FForm->Frame_VAT100->Box(box).Sheet->isEnabled());
    }
    QVERIFY(FForm->DuplicateSheetNames->isChecked());
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Submit VAT Return for Acme Trading Ltd"));
    QCOMPARE(FForm->Form1LabelInformationLeft->text(), QStringLiteral("Acme Trading Ltd | 123456789"));
    QCOMPARE(FForm->Form1LabelInformationRight->text(), QStringLiteral("Period: 01/04/2017 to 30/06/2017"));
    QCOMPARE(FForm->Form1ButtonOk->text(), QStringLiteral("Submit"));
    QCOMPARE(FForm->Form1ButtonClose->text(), QStringLiteral("Cancel"));
    QCOMPARE(QApplication::focusWidget(), FForm->FiguresFileFind);
    // Every control the user works with explains itself (a hint key that is not in the store
    // would leave it silent).
    for (QWidget *w : std::initializer_list<QWidget *>{
             FForm->FiguresFile, FForm->FiguresFileReload, FForm->FiguresFileFind, FForm->FiguresFileSelectValues,
             FForm->NilVATReturn, FForm->Frame_VAT100->Box(1).Sheet, FForm->Frame_VAT100->Box(9).Cell,
             FForm->DuplicateSheetNames, FForm->Form1ButtonOk, FForm->Form1ButtonClose})
      QVERIFY2(!w->toolTip().isEmpty(), qPrintable(w->objectName()));
    QVERIFY(!FForm->Form1ButtonOk->isEnabled());
    QVERIFY(!FForm->FiguresFileSelectValues->isEnabled());
    QVERIFY(FForm->Frame_FiguresIO_Indicators->OrangePanel->isHidden());
    QVERIFY(FForm->Frame_FiguresIO_Indicators->RedPanel->isHidden());
  }

  void textFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<bool>("submit");
    QTest::addColumn<bool>("warnings");
    const QStringList clean = {"£100.00", "£0.00", "£100.00", "£30.00", "£70.00", "£500", "£150", "£0", "£0"};
    QTest::newRow("csv, one figure a line") << "return.csv" << KGoodCsv << clean << true << false;
    QTest::newRow("txt, one figure a line") << "return.txt" << KGoodCsv << clean << true << false;
    QTest::newRow("csv, one line, missing boxes")
        << "return.CSV" << QByteArray("100,,,30,,500,150,,\n") << clean << true << true;
    QTest::newRow("csv, box 3 not the sum")
        << "wrong.csv" << QByteArray("100,20,125,30,,500,150,0,0")
        << QStringList{"£100.00", "£20.00", "£125.00", "£30.00", "£0.00", "£500", "£150", "£0", "£0"} << false << false;
  }
  void textFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, amounts);
    QFETCH(bool, submit);
    QFETCH(bool, warnings);
    Open();
    // Dropped on the window, as from a file manager.
    Drop(FForm->Frame_VAT100, Write(name, content));
    QCOMPARE(FForm->FiguresFile->text(), FEnv->path(QStringLiteral("files/") + name));
    QCOMPARE(Amounts(), amounts);
    QCOMPARE(FForm->Form1ButtonOk->isEnabled(), submit);
    QCOMPARE(!FForm->Frame_FiguresIO_Indicators->OrangePanel->isHidden(), warnings);
    QCOMPARE(FForm->Frame_FiguresIO_Indicators->RedPanel->isHidden(), submit);
    // The workbook controls stay visible but disabled; the line shows the text-file instructions.
    QVERIFY(!FForm->FiguresFileSelectValues->isEnabled());
    QVERIFY(!FForm->Frame_VAT100->Box(1).Cell->isEnabled());
    QVERIFY(!FForm->Frame_VAT100->Box(1).Cell->isHidden());
    QCOMPARE(InformationShown(), QStringLiteral("green ") + KFiguresInstructionsCSV);
  }

  void workbookFiguresFromSheetsAndCells() {
    OpenOnGoodWorkbook();
    QVERIFY(FForm->FiguresFileSelectValues->isEnabled());
    QVERIFY(FForm->DuplicateSheetNames->isEnabled());
    TCombo *sheet4 = FForm->Frame_VAT100->Box(4).Sheet;
    QVERIFY(sheet4->isEnabled());
    QStringList names;
    for (int i = 0; i < sheet4->count(); ++i)
      names << sheet4->itemText(i);
    QCOMPARE(names, (QStringList{"Kinds", "Matrix", "Q1|2024", "VAT Return"}));
    // Box 5's cell is blank: it is calculated from the shown boxes 3 and 4.
    QCOMPARE(Amounts(),
             (QStringList{"£1,000.50", "£0.00", "£1,000.50", "£200.13", "£800.37", "£5,001", "£1,000", "£0", "-£13"}));
    QVERIFY(FForm->Form1ButtonOk->isEnabled());
    QCOMPARE(FForm->Frame_VAT100->LabelPayReclaim->text(), QStringLiteral("Pay"));
    Enter(FForm->Frame_VAT100->Box(5).Amount);
    QCOMPARE(InformationShown(),
             QStringLiteral("orange The box 5 figure has been calculated. Confirm this is correct."));
    Screenshot(FForm.get(), QStringLiteral("VAT_ReturnSubmitForm_clean"));

    // "Box 5" picked in the preview on cell B6 of the sheet fills that box's controls and reads the
    // figures again: the workbook's own box 5 is rounded from unrounded boxes and no longer agrees.
    ModalDriver driver;
    driver.Then(QStringLiteral("XLS_PreviewForm"), [this](QWidget *w) {
      auto *preview = static_cast<TXLS_PreviewForm *>(w);
      QCOMPARE(preview->Sheets->tabText(2), QStringLiteral(" VAT Return "));
      preview->Sheets->setCurrentIndex(2);
      TXLS_PreviewGrid *grid = preview->Grid(2);
      grid->setCurrentIndex(grid->model()->index(5, 1));
      preview->PopupMenuClick(FForm->MenuBox[4]);
      preview->Form1ButtonClose->click();
    });
    FForm->FiguresFileSelectValues->click();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(FForm->Frame_VAT100->Box(5).Sheet->currentText(), QStringLiteral("VAT Return"));
    QCOMPARE(FForm->Frame_VAT100->Box(5).Cell->text(), QStringLiteral("B6"));
    QVERIFY(!FForm->Form1ButtonOk->isEnabled());
    QVERIFY(!FForm->Frame_FiguresIO_Indicators->RedPanel->isHidden());
    Enter(FForm->Frame_VAT100->Box(1).Amount);
    Enter(FForm->Frame_VAT100->Box(5).Description);
    QCOMPARE(InformationShown(), QStringLiteral("red The box 5 figure must be the positive difference between the box "
                                                "3 and box 4 figures.\n£1,000.50 (box 3) - £200.13 (box 4) = £800.37 "
                                                "not £800.38."));
    Screenshot(FForm.get(), QStringLiteral("VAT_ReturnSubmitForm_errors"));
    // Menu ids other than the nine boxes do nothing.
    FForm->XLSPreviewMenuClick(nullptr, 10, QStringLiteral("Kinds"), QStringLiteral("A1"));
    QCOMPARE(FForm->Frame_VAT100->Box(5).Cell->text(), QStringLiteral("B6"));

    // "|" never reaches a cell; with Duplicate ticked, a sheet the user gives box 1 goes to all.
    QLineEdit *cell = FForm->Frame_VAT100->Box(9).Cell;
    cell->clear();
    cell->setFocus();
    QTest::keyClicks(cell, QStringLiteral("b|10"));
    QCOMPARE(cell->text(), QStringLiteral("B10"));
    FForm->DuplicateSheetNames->setChecked(true);
    FForm->Frame_VAT100->Box(1).Sheet->setCurrentIndex(1);
    for (int box = 1; box <= 9; ++box)
      QCOMPARE(FForm->Frame_VAT100->Box(box).Sheet->currentText(), QStringLiteral("Matrix"));
    // ... and the figures are read again from that sheet (whose B2 holds 0).
    QCOMPARE(FForm->Frame_VAT100->Box(1).Amount->text(), QStringLiteral("£0.00"));
  }

  // Stored settings are used whole: a cell address past six characters names its own cell (here an
  // empty one, not AB1500), one beyond the sheet is no cell, and a long sheet name is not cut.
  void storedSettingsAreNeverCut() {
    const QString longSheet = QString(70, QLatin1Char('L'));
    StoreSettings({QStringLiteral("VAT Return|AB15001"), QStringLiteral("VAT Return|XFE1"), longSheet + "|B2",
                   QStringLiteral("VAT Return|B1048577")},
                  false);
    Open();
    FForm->FiguresFile->setText(Workbook());
    QCOMPARE(FForm->Frame_VAT100->Box(1).Cell->text(), QStringLiteral("AB15001"));
    QCOMPARE(FForm->Frame_VAT100->Box(3).Sheet->currentText(), longSheet);
    QCOMPARE(Amounts().mid(0, 4), (QStringList{"Blank value", "Cell not found", "Sheet not found", "Cell not found"}));
    QVERIFY(!FForm->Form1ButtonOk->isEnabled());
  }

  void submitSendsTheReturnAndStoresTheReceiptAndSettings() {
    StoreSettings({QStringLiteral("VAT Return|B2")}, true);
    Open();
    FForm->FiguresFile->setText(Write(QStringLiteral("return.csv"), KGoodCsv));
    ModalDriver driver;
    PressSubmit(driver, QStringLiteral("Submit"), [](QWidget *w) {
      // Nothing was calculated or taken as zero: no warning panel.
      QVERIFY(static_cast<TVAT_ReturnSubmitDeclarationDialog *>(w)->WarningPanel->isHidden());
    });
    RunSubmit(driver);
    QTRY_VERIFY(!FForm->isVisible());
    QCOMPARE(FForm->result(), mrOk);

    const QList<StandinRequest> posts = Posts();
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].path, QStringLiteral("/organisations/vat/123456789/returns"));
    QCOMPARE(posts[0].header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + FHmrc->accessToken());
    QCOMPARE(posts[0].body, KGoodBody);

    // The business file holds the receipt and the workbook settings as they stood.
    const std::unique_ptr<TJson_Business> stored = FStore->BusinessLoad(FBusinessFile);
    QCOMPARE(stored->SubmissionReceipts().size(), std::size_t(1));
    const TJson_Business_SubmissionReceipt &receipt = stored->SubmissionReceipts().front();
    QCOMPARE(receipt.PeriodKey(), KPeriodKey);
    QCOMPARE(receipt.ReceiptID(), QString::fromLatin1(HmrcStandin::receiptId()));
    QCOMPARE(receipt.FormBundleNumber(), QStringLiteral("256660290587"));
    QCOMPARE(stored->Excel().Excel1(), QStringLiteral("VAT Return|B2"));
    QCOMPARE(stored->Excel().Excel2(), QStringLiteral("|"));
    QCOMPARE(stored->Excel().Excel9(), QStringLiteral("|"));
    QVERIFY(stored->Excel().DuplicateSheetNames());
  }

  void cancelledOrRefusedSubmissionsSendAndStoreNothing() {
    Open();
    FForm->FiguresFile->setText(Write(QStringLiteral("return.csv"), KGoodCsv));
    const QByteArray before = readFileBytes(FBusinessFile);

    ModalDriver driver;
    PressSubmit(driver, QStringLiteral("Cancel"));
    RunSubmit(driver);
    QVERIFY(FForm->isVisible());
    QCOMPARE(Posts().size(), 0);

    // HMRC refuses: the request layer says so, the window stays open with its figures, and the
    // user may submit again.
    FHmrc->answerOnce(QStringLiteral("POST"), QStringLiteral("/organisations/vat/[^/]+/returns"),
                      StandinResponse::json(403, R"({"code":"DUPLICATE_SUBMISSION","message":"already submitted"})"));
    PressSubmit(driver, QStringLiteral("Submit"));
    RunSubmit(driver);
    QVERIFY(FForm->isVisible());
    QCOMPARE(Posts().size(), 1);
    QCOMPARE(FUI.Errors.size(), 1);
    QVERIFY2(FUI.Errors[0].startsWith(QLatin1String("403")), qPrintable(FUI.Errors[0]));
    QVERIFY(FForm->Form1ButtonOk->isEnabled());
    QCOMPARE(readFileBytes(FBusinessFile), before);

    FForm->Form1ButtonClose->click();
    QTRY_VERIFY(!FForm->isVisible());
    QCOMPARE(FForm->result(), mrCancel);
    QCOMPARE(Posts().size(), 1);
    QCOMPARE(readFileBytes(FBusinessFile), before);
  }

  void nilReturn() {
    Open();
    const QString bad = Write(QStringLiteral("bad.csv"), "abc\n");
    FForm->FiguresFile->setText(bad);
    QVERIFY(!FForm->Form1ButtonOk->isEnabled());

    FForm->NilVATReturn->click();
    QVERIFY(FForm->Form1ButtonOk->isEnabled());
    QCOMPARE(Amounts(), (QStringList{"£0.00", "£0.00", "£0.00", "£0.00", "£0.00", "£0", "£0", "£0", "£0"}));
    QCOMPARE(FForm->Frame_VAT100->FBoxFigures->Warnings().size(), 9);
    QVERIFY(FForm->Frame_VAT100->FBoxFigures->Errors().isEmpty());
    QVERIFY(!FForm->Frame_FiguresIO_Indicators->OrangePanel->isHidden());
    QVERIFY(FForm->Frame_FiguresIO_Indicators->RedPanel->isHidden());
    QVERIFY(!FForm->FiguresFile->isEnabled());
    QVERIFY(!FForm->FiguresFileFind->isEnabled());
    // No file is taken while the return is nil.
    Drop(FForm.get(), Write(QStringLiteral("good.csv"), KGoodCsv));
    QCOMPARE(FForm->FiguresFile->text(), bad);

    // Unticked, the named file is read again.
    FForm->NilVATReturn->click();
    QVERIFY(!FForm->Form1ButtonOk->isEnabled());
    QVERIFY(FForm->FiguresFile->isEnabled());
    QVERIFY(!FForm->Frame_FiguresIO_Indicators->RedPanel->isHidden());

    FForm->NilVATReturn->click();
    ModalDriver driver;
    PressSubmit(driver, QStringLiteral("Submit"), [](QWidget *w) {
      auto *dialog = static_cast<TVAT_ReturnSubmitDeclarationDialog *>(w);
      QVERIFY(!dialog->WarningPanel->isHidden());
      QCOMPARE(dialog->WarningLabel->text(), KDeclarationNilReturnWarning);
    });
    RunSubmit(driver);
    QTRY_VERIFY(!FForm->isVisible());
    QCOMPARE(FForm->result(), mrOk);
    QCOMPARE(Posts().size(), 1);
    QCOMPARE(Posts()[0].body,
             QByteArray(R"({"periodKey": "#001","vatDueSales": 0.00,"vatDueAcquisitions": 0.00,"totalVatDue": 0.00,)"
                        R"("vatReclaimedCurrPeriod": 0.00,"netVatDue": 0.00,"totalValueSalesExVAT": 0,)"
                        R"("totalValuePurchasesExVAT": 0,"totalValueGoodsSuppliedExVAT": 0,)"
                        R"("totalAcquisitionsExVAT": 0,"finalised": true})"));
  }

  // A return that reached no server failed plainly, whatever went out to a proxy: the error says
  // why, the window stays with Submit, and once the way to HMRC is mended the same return goes. One
  // that reached HMRC and lost its answer may be with HMRC: the user is told so, and the window
  // closes instead of offering it again.
  void aReturnThatReachedNoServerMayBeSubmittedAgain_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("reached");
    QTest::newRow("the proxy refuses the tunnel: 407") << "proxy 407" << false;
    QTest::newRow("HMRC's stand-in stopped: connection refused") << "refused" << false;
    QTest::newRow("through the proxy, the answer lost") << "answer lost" << true;
  }
  void aReturnThatReachedNoServerMayBeSubmittedAgain() {
    QFETCH(QString, way);
    QFETCH(bool, reached);
    ProxyStandin proxy(QStringLiteral("proxy user"), QStringLiteral("pa:ss"));
    proxy.start();
    const auto useProxy = [&proxy](const QString &APassword) {
      WriteProxySettings(QStringLiteral("proxy user"), APassword, QStringLiteral("127.0.0.1"),
                         QString::number(proxy.port()));
    };
    RawTlsServer lossy(FCerts, 201, "{}");
    lossy.keepConnections([](const RawRequest &ARequest) { return ARequest.requestLine.startsWith("POST "); });
    const QString stopped = RawTlsServer(FCerts).baseUrl();
    const auto useHmrcAt = [](const QString &AUrl) {
      IniWriteString(AppIniFile, QStringLiteral("Connection"), QStringLiteral("ApiBaseURL"), AUrl, false);
    };
    if (way == QLatin1String("proxy 407")) {
      useProxy(QStringLiteral("expired"));
    } else if (way == QLatin1String("refused")) {
      useHmrcAt(stopped);
    } else {
      useProxy(QStringLiteral("pa:ss"));
      useHmrcAt(lossy.baseUrl());
    }
    Open();
    FForm->FiguresFile->setText(Write(QStringLiteral("return.csv"), KGoodCsv));
    const QByteArray before = readFileBytes(FBusinessFile);

    ModalDriver driver;
    PressSubmit(driver, QStringLiteral("Submit"));
    QString told;
    driver.Then(reached ? QStringLiteral("GenericInformationDialog") : QStringLiteral("MessageDialog"),
                [&told](QWidget *w) {
                  told = w->windowTitle().trimmed();
                  for (const QLabel *label : w->findChildren<QLabel *>())
                    told += QLatin1Char('\n') + label->text();
                  FindButton(w, QStringLiteral("OK"))->click();
                });
    RunSubmit(driver);
    QCOMPARE(readFileBytes(FBusinessFile), before);
    QVERIFY(FUI.Errors.isEmpty());
    if (reached) {
      QVERIFY2(told.startsWith(QLatin1String("VAT Return Answer Lost\n")), qPrintable(told));
      QVERIFY2(told.contains(QLatin1String("HMRC may have received the return.")), qPrintable(told));
      QTRY_VERIFY(!FForm->isVisible());
      QCOMPARE(FForm->result(), mrAbort);
      QCOMPARE(lossy.requests().size(), 1);
      QCOMPARE(proxy.tunnels(), 1);
      return;
    }
    QVERIFY2(told.contains(QLatin1String("failed: ")) && !told.contains(QLatin1String("HMRC may have received")),
             qPrintable(told));
    QVERIFY(FForm->isVisible());
    QVERIFY(FForm->Form1ButtonOk->isEnabled());
    QCOMPARE(Posts().size(), 0);
    QCOMPARE(proxy.refusals(), way == QLatin1String("proxy 407") ? 1 : 0);

    // The way mended (the proxy's password renewed, HMRC back), the same return goes, once.
    if (way == QLatin1String("proxy 407"))
      useProxy(QStringLiteral("pa:ss"));
    else
      useHmrcAt(FHmrc->baseUrl());
    PressSubmit(driver, QStringLiteral("Submit"));
    RunSubmit(driver);
    QTRY_VERIFY(!FForm->isVisible());
    QCOMPARE(FForm->result(), mrOk);
    QCOMPARE(Posts().size(), 1);
    QCOMPARE(Posts()[0].body, KGoodBody);
  }

  // The receipt cannot be saved: a folder (not empty) stands in the business file's place, or the
  // disk is full (then the old business file stays as it was, byte for byte).
  void anAcceptedReturnIsNeverSentAgain_data() {
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("record file replaced by a folder") << false;
    QTest::newRow("full disk") << true;
  }
  void anAcceptedReturnIsNeverSentAgain() {
    QFETCH(bool, fullDisk);
    Open();
    FForm->FiguresFile->setText(Write(QStringLiteral("return.csv"), KGoodCsv));
    const QByteArray before = readFileBytes(FBusinessFile);
    std::optional<FileSizeLimit> full;
    if (fullDisk) {
      full.emplace(static_cast<rlim_t>(before.size()));
      QVERIFY(full->active());
    } else {
      QVERIFY(QFile::remove(FBusinessFile));
      QVERIFY(writeFileBytes(FBusinessFile + QStringLiteral("/keep"), "x"));
    }

    ModalDriver driver;
    PressSubmit(driver, QStringLiteral("Submit"));
    QString told;
    driver.Then(QStringLiteral("GenericInformationDialog"), [&told](QWidget *w) {
      told = w->windowTitle().trimmed() + QLatin1Char('\n') +
             static_cast<TGenericInformationDialog *>(w)->InformationLabel()->text();
      FindButton(w, QStringLiteral("OK"))->click();
    });
    RunSubmit(driver);
    // HMRC has the return: the user is told so, with the receipt, and the window closes as
    // submitted instead of offering the same return again.
    QVERIFY2(told.startsWith(QLatin1String("VAT Return Receipt Not Saved\nHMRC accepted the VAT return")),
             qPrintable(told));
    QVERIFY2(told.contains(QString::fromLatin1(HmrcStandin::receiptId())), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("256660290587")), qPrintable(told));
    QTRY_VERIFY(!FForm->isVisible());
    QCOMPARE(FForm->result(), mrOk);
    QCOMPARE(Posts().size(), 1);
    full.reset();
    if (fullDisk) {
      QCOMPARE(readFileBytes(FBusinessFile), before);
      QCOMPARE(QDir(DataFolder).entryList(QDir::Files | QDir::Hidden | QDir::System),
               QStringList{QFileInfo(FBusinessFile).fileName()});
    }
  }

  // Every way of closing with OK goes through the same backstop: with a figure in error, or once
  // HMRC has the return, it asks nothing, sends nothing and Submit stays disabled.
  void closingWithOkSendsNothingWhenSubmitMayNot() {
    Open();
    FForm->FiguresFile->setText(Write(QStringLiteral("error.csv"), "abc\n0\n100\n30\n70\n500\n150\n0\n0\n"));
    QVERIFY(!FForm->Frame_VAT100->FBoxFigures->Errors().isEmpty());
    QVERIFY(!FForm->Form1ButtonOk->isEnabled());
    {
      // A declaration asked here would be closed, and seen.
      ModalDriver driver(300);
      driver.CloseBox(QStringLiteral("VAT_ReturnSubmitDeclarationDialog"));
      QTest::keyClick(FForm.get(), Qt::Key_Return);
      FForm->done(mrOk);
      QCoreApplication::processEvents();
      QVERIFY(driver.Seen().isEmpty());
    }
    QVERIFY(FForm->isVisible());
    QVERIFY(!FForm->Form1ButtonOk->isEnabled());
    QCOMPARE(Posts().size(), 0);

    FForm->FiguresFile->setText(Write(QStringLiteral("return.csv"), KGoodCsv));
    ModalDriver driver;
    PressSubmit(driver, QStringLiteral("Submit"));
    RunSubmit(driver);
    QTRY_VERIFY(!FForm->isVisible());
    QCOMPARE(Posts().size(), 1);

    // Shown again after HMRC accepted the return, nothing brings Submit back or sends it twice.
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QVERIFY(!FForm->Form1ButtonOk->isEnabled());
    emit FForm->FiguresFileReload->clicked();
    FForm->NilVATReturn->click();
    QVERIFY(!FForm->Form1ButtonOk->isEnabled());
    FForm->NilVATReturn->click();
    QVERIFY(!FForm->Form1ButtonOk->isEnabled());
    {
      ModalDriver none(300);
      none.CloseBox(QStringLiteral("VAT_ReturnSubmitDeclarationDialog"));
      FForm->done(mrOk);
      QCoreApplication::processEvents();
      QVERIFY(none.Seen().isEmpty());
    }
    QCOMPARE(FForm->result(), mrOk);
    QCOMPARE(Posts().size(), 1);
    QVERIFY(!FForm->Form1ButtonOk->isEnabled());
  }

  void aFiguresFileThatFailsToLoadClearsTheBoxes() {
    OpenOnGoodWorkbook();

    ModalDriver driver;
    driver.Click(QStringLiteral("MessageDialog"), QStringLiteral("OK"));
    FForm->FiguresFile->setText(Write(QStringLiteral("broken.xlsx"), "PK\x03\x04 damaged"));
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(Amounts(), QStringList(9, QString()));
    QVERIFY(!FForm->Form1ButtonOk->isEnabled());
    // A later change of a cell does not read the workbook the reader held before.
    FForm->Frame_VAT100->Box(5).Cell->setText(QStringLiteral("B6"));
    QCOMPARE(Amounts(), QStringList(9, QString()));
    QVERIFY(!FForm->Form1ButtonOk->isEnabled());
  }

  // A pipe named as the figures file is refused once, with the reason, and is never read: the
  // boxes stay empty and show no failures of their own.
  void aFiguresFileThatIsNoRegularFileSaysSo() {
    OpenOnGoodWorkbook();
    const QString pipe = FEnv->path(QStringLiteral("figures.csv"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QStringList shown;
    ModalDriver driver;
    driver.Then(QStringLiteral("MessageDialog"), [&](QWidget *ADialog) {
      for (const QLabel *label : ADialog->findChildren<QLabel *>())
        if (!label->text().isEmpty())
          shown << label->text();
      ADialog->close();
    });
    FForm->FiguresFile->setText(pipe);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QVERIFY2(shown.join(' ').contains(QStringLiteral("The file \"%1\" cannot be opened: Not a regular file").arg(pipe)),
             qPrintable(shown.join('|')));
    QCOMPARE(Amounts(), QStringList(9, QString()));
    QVERIFY(!FForm->Form1ButtonOk->isEnabled());
    QVERIFY(FUI.Errors.isEmpty());
  }
};

QTEST_MAIN(TestVAT_ReturnSubmitForm)
#include "TestVAT_ReturnSubmitForm.moc"
