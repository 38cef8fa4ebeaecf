// The figures-file base window as a real window on the offscreen platform, through a small
// descendant that records when the base calls its hooks: the file strip (typing, Find with its
// remembered folder, reload), dropped files, the refused "|" and the information line that
// follows the hint of the control under the mouse.
#include "vat/CFormStyle_Form2.h"

#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "records/CGlobal.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "support/ModalDriver.h"
#include "support/TestEnv.h"
#include "vat/CFiguresIO.h"
#include "vat/CFrame_FiguresIO_Information.h"

#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {
class TRecordingForm : public TFormStyle_Form2 {
public:
  explicit TRecordingForm(QWidget *AOwner) : TFormStyle_Form2(AOwner, false, false, 9) {
    setObjectName(QStringLiteral("RecordingForm"));
    Information = new TFrame_FiguresIO_Information(Form1ButtonPanel, QStringLiteral("Information"));
    Form1ButtonPanel->Dock()->Add(Information, TAlign::alClient);
    HintPanel = new TPanel(Form1ContentDetailsPanel, QStringLiteral("HintPanel"));
    HintPanel->setFixedHeight(30);
    HintLabel = new QLabel(QStringLiteral("box"), HintPanel);
    HintPanel->Dock()->Add(HintLabel, TAlign::alClient);
    Extra = new QLineEdit(Form1ContentDetailsPanel);
    Form1ContentDetailsPanel->Dock()->Add(HintPanel, TAlign::alTop);
    Form1ContentDetailsPanel->Dock()->Add(Extra, TAlign::alTop);
  }

  QStringList Calls;
  TFrame_FiguresIO_Information *Information;
  TPanel *HintPanel;
  QLabel *HintLabel;
  QLineEdit *Extra;

protected:
  void LoadFiguresSettings() override { Calls << QStringLiteral("settings"); }
  void EnableXLSControls() override { Calls << QStringLiteral("enable"); }
  void XLSClearSheetNames() override { Calls << QStringLiteral("clear"); }
  void XLSLoadSheetNames() override { Calls << QStringLiteral("sheets"); }
  void RefreshFigures() override {
    Calls << (TFiguresIO::ValidFile(FiguresFile->text()) && FiguresFileLoaded() ? QStringLiteral("read")
                                                                               : QStringLiteral("nothing"));
  }
  void ApplicationEventsHint() override { UpdateInformation(Information); }
};

void Drop(QWidget *AWidget, const QList<QUrl> &AUrls) {
  QMimeData mime;
  mime.setUrls(AUrls);
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(AWidget, &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(AWidget, &drop);
}

// Types the file's full name into the dialog and accepts it, as a user would: the dialog's own
// list fills later, so selecting in it would not work yet.
void Choose(QFileDialog *ADialog, const QString &AFile) {
  ADialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(AFile);
  QMetaObject::invokeMethod(ADialog, "accept");
}

void Enter(QWidget *AWidget) {
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QCoreApplication::sendEvent(AWidget, &enter);
}

void Leave(QWidget *AWidget) {
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(AWidget, &leave);
}
} // namespace

class TestFormStyle_Form2 : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;
  std::unique_ptr<QWidget> FOwner;
  std::unique_ptr<TRecordingForm> FForm;
  QString FCsv, FXlsx, FOther;

  QString Write(const QString &AName, const QByteArray &ABytes) {
    const QString path = FEnv->path(AName);
    writeFileBytes(path, ABytes);
    return path;
  }

private slots:
  void init() {
    FEnv = std::make_unique<TestEnv>();
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    FCsv = Write(QStringLiteral("files/figures.csv"), "1,2,3,4,5,6,7,8,9\n");
    FXlsx = FEnv->path(QStringLiteral("files/figures.xlsx"));
    QVERIFY(QFile::copy(QStringLiteral(VORNALK_FIXTURES_DIR "/workbooks/formats.xlsx"), FXlsx));
    FOther = Write(QStringLiteral("files/letter.docx"), "not figures");
    FOwner = std::make_unique<QWidget>();
    FOwner->setGeometry(50, 50, 1000, 760);
    FOwner->show();
    FForm = std::make_unique<TRecordingForm>(FOwner.get());
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
  }
  void cleanup() {
    FForm.reset();
    FOwner.reset();
    FEnv.reset();
  }

  void hooksRunOnCreateAndOnEveryChangeOfTheName() {
    QCOMPARE(FForm->Calls, (QStringList{QStringLiteral("settings"), QStringLiteral("enable")}));
    QVERIFY(!FForm->FiguresFileReload->isEnabled());

    // Typed one character at a time: every change runs the hooks; only the complete name of an
    // existing file of a known type is read.
    FForm->Calls.clear();
    FForm->FiguresFile->setFocus();
    QTest::keyClicks(FForm->FiguresFile, FCsv);
    QCOMPARE(FForm->FiguresFile->text(), FCsv);
    QCOMPARE(FForm->Calls.size(), 3 * FCsv.size());
    QCOMPARE(FForm->Calls.count(QStringLiteral("read")), 1);
    QCOMPARE(FForm->Calls.mid(FForm->Calls.size() - 3),
             (QStringList{QStringLiteral("clear"), QStringLiteral("enable"), QStringLiteral("read")}));
    QVERIFY(FForm->FiguresFileReload->isEnabled());
    QCOMPARE(FForm->Figures()->ValidFile(FForm->FiguresFile->text()), true);

    // A workbook also has its sheet names listed, between opening and reading.
    FForm->Calls.clear();
    FForm->FiguresFile->setText(FXlsx);
    QCOMPARE(FForm->Calls, (QStringList{QStringLiteral("clear"), QStringLiteral("enable"), QStringLiteral("sheets"),
                                        QStringLiteral("read")}));

    // Reload reads the same file again; a name that names nothing disables it.
    FForm->Calls.clear();
    emit FForm->FiguresFileReload->clicked();
    QCOMPARE(FForm->Calls.last(), QStringLiteral("read"));
    FForm->FiguresFile->setText(FEnv->path(QStringLiteral("files/gone.csv")));
    QCOMPARE(FForm->Calls.last(), QStringLiteral("nothing"));
    QVERIFY(!FForm->FiguresFileReload->isEnabled());
  }

  void aFileThatCannotBeOpenedIsNeverRead() {
    FForm->FiguresFile->setText(FXlsx);
    QCOMPARE(FForm->Calls.last(), QStringLiteral("read"));
    // A damaged workbook raises to the general error report; the descendant still gets to show
    // its empty state, and the reader's previous workbook is never read for it.
    const QString broken = Write(QStringLiteral("files/broken.xlsx"), "PK\x03\x04 not really a workbook");
    FForm->Calls.clear();
    ModalDriver driver;
    driver.Click(QStringLiteral("MessageDialog"), QStringLiteral("OK"));
    FForm->FiguresFile->setText(broken);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(FForm->Calls, (QStringList{QStringLiteral("clear"), QStringLiteral("enable"), QStringLiteral("nothing")}));
  }

  void findRemembersTheFolderAndReadsTheSameFileAgain() {
    const QString folder = QFileInfo(FCsv).absolutePath();
    ModalDriver driver;
    driver.Then(QStringLiteral("FileOpenDialog"), [this](QWidget *w) {
      auto *dialog = static_cast<QFileDialog *>(w);
      Choose(dialog, FCsv);
    });
    FForm->FiguresFileFindClick();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(FForm->FiguresFile->text(), FCsv);
    QCOMPARE(IniReadString(AppIniFile, QStringLiteral("RecordingForm"), QStringLiteral("FiguresFolder"), QString(), false),
             folder + QLatin1Char('/'));

    // The dialog opens in the remembered folder. Choosing the file already named reads it again
    // and stores nothing.
    IniWriteString(AppIniFile, QStringLiteral("RecordingForm"), QStringLiteral("FiguresFolder"),
                   FEnv->root() + QLatin1Char('/'), false);
    FForm->Calls.clear();
    QString openedIn;
    driver.Then(QStringLiteral("FileOpenDialog"), [this, &openedIn](QWidget *w) {
      auto *dialog = static_cast<QFileDialog *>(w);
      openedIn = dialog->directory().absolutePath();
      Choose(dialog, FCsv);
    });
    FForm->FiguresFileFindClick();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(openedIn, FEnv->root());
    QCOMPARE(FForm->Calls.last(), QStringLiteral("read"));
    QCOMPARE(IniReadString(AppIniFile, QStringLiteral("RecordingForm"), QStringLiteral("FiguresFolder"), QString(), false),
             FEnv->root() + QLatin1Char('/'));

    // Cancel changes nothing.
    FForm->Calls.clear();
    driver.Click(QStringLiteral("FileOpenDialog"), QStringLiteral("Cancel"));
    FForm->FiguresFileFindClick();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QVERIFY(FForm->Calls.isEmpty());

    // Names differ when their case does: the file system here tells them apart, so a file named
    // like the current one but in capitals is another file, taken as a new choice.
    const QString capitals = Write(QStringLiteral("files/FIGURES.csv"), "1,2,3,4,5,6,7,8,9\n");
    driver.Then(QStringLiteral("FileOpenDialog"),
                [&capitals](QWidget *w) { Choose(static_cast<QFileDialog *>(w), capitals); });
    FForm->FiguresFileFindClick();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(FForm->FiguresFile->text(), capitals);
    QCOMPARE(
        IniReadString(AppIniFile, QStringLiteral("RecordingForm"), QStringLiteral("FiguresFolder"), QString(), false),
        folder + QLatin1Char('/'));
  }

  void droppedFilesTakeTheFirstSuitableOneOnly() {
    // Of three files only the first counts, wherever over the window they are dropped.
    Drop(FForm->FiguresFile, {QUrl::fromLocalFile(FCsv), QUrl::fromLocalFile(FXlsx), QUrl::fromLocalFile(FOther)});
    QCOMPARE(FForm->FiguresFile->text(), FCsv);
    Drop(FForm->HintLabel, {QUrl::fromLocalFile(FXlsx), QUrl::fromLocalFile(FCsv)});
    QCOMPARE(FForm->FiguresFile->text(), FXlsx);
    // A file of another type, or a first file that is not local, changes nothing.
    for (const QList<QUrl> &urls :
         {QList<QUrl>{QUrl::fromLocalFile(FOther), QUrl::fromLocalFile(FCsv)},
          QList<QUrl>{QUrl(QStringLiteral("https://example.invalid/figures.csv")), QUrl::fromLocalFile(FCsv)}}) {
      FForm->Calls.clear();
      Drop(FForm.get(), urls);
      QCOMPARE(FForm->FiguresFile->text(), FXlsx);
      QVERIFY(FForm->Calls.isEmpty());
    }
  }

  void barIsRefusedInEveryControl() {
    for (QLineEdit *edit : {FForm->FiguresFile, FForm->Extra}) {
      edit->setFocus();
      QTest::keyClicks(edit, QStringLiteral("Q1|2024"));
      QCOMPARE(edit->text(), QStringLiteral("Q12024"));
    }
  }

  void informationLineFollowsTheHintUnderTheMouse() {
    FForm->FiguresFile->setText(FCsv);
    FForm->HintPanel->setToolTip(QStringLiteral("[WARNING]The figure is assumed to be zero."));
    auto shown = [this] {
      const TFrame_FiguresIO_Information *i = FForm->Information;
      QString mark = !i->ImageGreen->isHidden() ? QStringLiteral("green") : !i->ImageOrange->isHidden() ? QStringLiteral("orange")
                                                                   : !i->ImageRed->isHidden()    ? QStringLiteral("red")
                                                                                                 : QStringLiteral("none");
      return mark + QLatin1Char(' ') + i->Information->text();
    };
    // A control without a hint of its own shows its parent's.
    Enter(FForm->HintLabel);
    QCOMPARE(shown(), QStringLiteral("orange The figure is assumed to be zero."));
    FForm->HintPanel->setToolTip(QStringLiteral("[ERROR]Blank value"));
    Enter(FForm->HintPanel);
    Enter(FForm->HintLabel);
    QCOMPARE(shown(), QStringLiteral("red Blank value"));
    // Back on a control without such a hint: the text file's instructions, in green.
    Leave(FForm->HintLabel);
    Leave(FForm->HintPanel);
    QCOMPARE(shown(), QStringLiteral("green ") + KFiguresInstructionsCSV);
    // A workbook has no instructions in the base: the line is cleared.
    FForm->FiguresFile->setText(FXlsx);
    Enter(FForm->HintLabel);
    Enter(FForm->Extra);
    QCOMPARE(shown(), QStringLiteral("none "));
  }
};

QTEST_MAIN(TestFormStyle_Form2)
#include "TestFormStyle_Form2.moc"
