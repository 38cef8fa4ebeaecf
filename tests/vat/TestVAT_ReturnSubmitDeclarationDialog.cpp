// The declaration dialog as a real window over a real data folder: its warning panel and height,
// the agent or business wording, Submit held back until the declaration is ticked, and its results.
#include "vat/CVAT_ReturnSubmitDeclarationDialog.h"

#include "framework/CPanel.h"
#include "framework/CShared_Window.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CObscuredStrings.h"
#include "records/CShared_Global.h"
#include "support/ModalDriver.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

class TestVAT_ReturnSubmitDeclarationDialog : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;
  // Handed to the global DataIO in init. cleanup clears the global before freeing the store, so
  // the global never points at a freed store.
  std::unique_ptr<TDataIO> FStore;
  // A visible owner window for each dialog, placed at a fixed spot so that dialog sizes and
  // positions can be compared.
  std::unique_ptr<QWidget> FOwner;

  // Selects a new business whose record names AAgentGUID (empty for none).
  void SelectBusiness(const QString &AAgentGUID) {
    // BusinessAdd returns the new record's file in "file". The index is looked up by that file and
    // then selected, which is where the dialog finds the agent link for its wording.
    QString file;
    FStore->BusinessAdd(true, QString(), AAgentGUID, QString(), QStringLiteral("Acme"), QString(),
                        QStringLiteral("123456789"), file);
    FStore->SetBusinessIndex(FStore->EntityIndex(TDataIO_Type::diotBusiness, file));
  }

  static void Exposed(QWidget &AWidget) {
    AWidget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&AWidget));
  }

private slots:
  // The data folder is created and DataFolder is set before the TDataIO is constructed.
  void init() {
    FEnv = std::make_unique<TestEnv>();
    QVERIFY(QDir().mkpath(FEnv->path(QStringLiteral("data"))));
    DataFolder = FEnv->path(QStringLiteral("data"));
    FStore = std::make_unique<TDataIO>();
    DataIO = FStore.get();
    FOwner = std::make_unique<QWidget>();
    FOwner->setGeometry(50, 50, 1000, 760);
    FOwner->show();
  }
  // Tears down in the reverse order of init: owner first, then the global and the store, and the
  // folder last.
  void cleanup() {
    FOwner.reset();
    DataIO = nullptr;
    FStore.reset();
    DataFolder.clear();
    FEnv.reset();
  }

  void warningPanelAndHeight_data() {
    QTest::addColumn<bool>("warnings");
    QTest::addColumn<bool>("nilReturn");
    QTest::addColumn<QString>("panelText");
    QTest::newRow("no warnings") << false << false << QString();
    QTest::newRow("calculated or zero boxes") << true << false << KDeclarationWarning;
    QTest::newRow("nil return") << true << true << KDeclarationNilReturnWarning;
  }
  void warningPanelAndHeight() {
    QFETCH(bool, warnings);
    QFETCH(bool, nilReturn);
    QFETCH(QString, panelText);
    SelectBusiness(QString());
    TVAT_ReturnSubmitDeclarationDialog dialog(FOwner.get(), warnings, nilReturn);
    Exposed(dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Submit VAT Return Declaration"));
    QCOMPARE(dialog.WarningPanel->isVisible(), warnings);
    // Without the panel the dialog loses its 72 pixels and its 16-pixel margin.
    QCOMPARE(dialog.size(), QSize(724, warnings ? 351 : 351 - 88));
    if (warnings) {
      QCOMPARE(dialog.WarningLabel->text(), panelText);
      QCOMPARE(dialog.WarningPanel->height(), 72);
    }
    // The declaration keeps its room either way and stands below the panel when there is one.
    const int declarationTop = dialog.DeclarationLabel->mapTo(&dialog, QPoint(0, 0)).y();
    const int panelBottom = dialog.WarningPanel->mapTo(&dialog, QPoint(0, dialog.WarningPanel->height())).y();
    if (warnings)
      QVERIFY(declarationTop >= panelBottom);
    // The declaration label must be at least as tall as its wrapped text needs at its current
    // width.
    QVERIFY(dialog.DeclarationLabel->height() >= dialog.DeclarationLabel->heightForWidth(dialog.DeclarationLabel->width()));
  }

  void wordingFollowsTheAgentLink_data() {
    QTest::addColumn<QString>("agentGUID");
    QTest::addColumn<bool>("agentRecord");
    QTest::addColumn<QString>("wording");
    QTest::newRow("own business") << QString() << false << KDeclarationBusiness;
    QTest::newRow("agent in the data folder") << QString() << true << KDeclarationAgent;
    // The agent's record was deleted, but the business still names an agent.
    QTest::newRow("agent record gone") << QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}") << false
                                       << KDeclarationAgent;
  }
  void wordingFollowsTheAgentLink() {
    QFETCH(QString, agentGUID);
    QFETCH(bool, agentRecord);
    QFETCH(QString, wording);
    // The agent is added first, and the business then names the GUID of agent 0, that is, the one
    // just stored.
    if (agentRecord) {
      QString agentFile;
      FStore->AgentAdd(true, false, true, QString(), QStringLiteral("Agent"), QString(), QStringLiteral("999999999"),
                       agentFile);
      agentGUID = FStore->AgentGUID(0);
    }
    SelectBusiness(agentGUID);
    TVAT_ReturnSubmitDeclarationDialog dialog(FOwner.get(), false, false);
    Exposed(dialog);
    QCOMPARE(dialog.DeclarationLabel->text(), wording);
  }

  void submitWaitsForTheDeclaration() {
    SelectBusiness(QString());
    TVAT_ReturnSubmitDeclarationDialog dialog(FOwner.get(), true, false);
    Exposed(dialog);
    QCOMPARE(dialog.Dialog1ButtonOk->text(), QStringLiteral("Submit"));
    QCOMPARE(dialog.Dialog1ButtonOk->toolTip(), ObscuredStrings->GetHint("SubmissionDeclaration_Button_Submit"));
    QVERIFY(!dialog.Dialog1ButtonOk->toolTip().isEmpty());
    QVERIFY(!dialog.DeclarationCheckBox->toolTip().isEmpty());
    QVERIFY(!dialog.Dialog1ButtonCancel->toolTip().isEmpty());

    // What the pointer finds over the Submit button, and the hint it shows there.
    const auto atSubmit = [&dialog] {
      return dialog.childAt(dialog.Dialog1ButtonOk->mapTo(&dialog, dialog.Dialog1ButtonOk->rect().center()));
    };
    QVERIFY(!dialog.Dialog1ButtonOk->isEnabled());
    // While Submit is disabled, ButtonPaintBox lies over it and carries the disabled hint. childAt
    // is used so that the test finds what the pointer would find over the button.
    QCOMPARE(atSubmit(), dialog.ButtonPaintBox);
    QCOMPARE(atSubmit()->toolTip(), KDeclarationSubmitDisabledHint);

    QTest::mouseClick(dialog.DeclarationCheckBox, Qt::LeftButton);
    QVERIFY(dialog.DeclarationCheckBox->isChecked());
    QVERIFY(dialog.Dialog1ButtonOk->isEnabled());
    QVERIFY(dialog.ButtonPaintBox->toolTip().isEmpty());
    // Once the box is ticked, the pointer finds the button itself and the paint box's hint is
    // empty.
    QCOMPARE(atSubmit(), dialog.Dialog1ButtonOk);

    // The declaration's text ticks and unticks too, with any mouse button.
    QTest::mouseClick(dialog.DeclarationLabel, Qt::RightButton);
    QVERIFY(!dialog.DeclarationCheckBox->isChecked());
    QTest::mouseClick(dialog.DeclarationLabel, Qt::LeftButton);
    QTest::mouseClick(dialog.DeclarationLabel, Qt::LeftButton);
    QVERIFY(!dialog.DeclarationCheckBox->isChecked());
    QVERIFY(!dialog.Dialog1ButtonOk->isEnabled());
    QCOMPARE(atSubmit()->toolTip(), KDeclarationSubmitDisabledHint);
  }

  void results_data() {
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("result");
    QTest::newRow("ticked, Submit") << true << "Dialog1ButtonOk" << mrOk;
    QTest::newRow("ticked, Cancel") << true << "Dialog1ButtonCancel" << mrCancel;
    QTest::newRow("ticked, Esc") << true << "Esc" << mrCancel;
    QTest::newRow("ticked, close box") << true << "CloseBox" << mrCancel;
    // Enter presses the default Submit, which cannot act before the declaration is ticked.
    QTest::newRow("unticked, Enter then Cancel") << false << "Enter" << mrCancel;
  }
  // The driver's queued steps act on the dialog by its object name while exec runs. Done reports
  // whether every step ran, and Failure says why not.
  void results() {
    QFETCH(bool, tick);
    QFETCH(QString, answer);
    QFETCH(int, result);
    SelectBusiness(QString());
    TVAT_ReturnSubmitDeclarationDialog dialog(FOwner.get(), false, false);
    const QString name = dialog.objectName();
    ModalDriver driver;
    if (tick)
      driver.Then(name, [](QWidget *AWindow) {
        QTest::mouseClick(AWindow->findChild<QLabel *>(QStringLiteral("DeclarationLabel")), Qt::LeftButton);
      });
    if (answer == QLatin1String("Esc"))
      driver.Key(name, Qt::Key_Escape);
    else if (answer == QLatin1String("CloseBox"))
      driver.CloseBox(name);
    else if (answer == QLatin1String("Enter"))
      driver.Key(name, Qt::Key_Return).Then(name, [](QWidget *AWindow) {
        // Still open: Submit could not be pressed.
        FindButton(AWindow, QStringLiteral("Dialog1ButtonCancel"))->click();
      });
    else
      driver.Click(name, answer);
    QCOMPARE(dialog.exec(), result);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
  }

  // Saves one picture each for no warnings, warnings, and a nil return, all over the same selected
  // business.
  void screenshots() {
    const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
    if (dir.isEmpty())
      QSKIP("VORNALK_SCREENSHOT_DIR not set");
    QDir().mkpath(dir);
    SelectBusiness(QString());
    for (const auto &[warnings, nil, name] : {std::tuple{false, false, "declaration"},
                                              std::tuple{true, false, "declaration-warnings"},
                                              std::tuple{true, true, "declaration-nil-return"}}) {
      TVAT_ReturnSubmitDeclarationDialog dialog(FOwner.get(), warnings, nil);
      Exposed(dialog);
      QVERIFY(dialog.grab().save(dir + QStringLiteral("/%1.png").arg(QString::fromLatin1(name))));
    }
  }
};

QTEST_MAIN(TestVAT_ReturnSubmitDeclarationDialog)
#include "TestVAT_ReturnSubmitDeclarationDialog.moc"
