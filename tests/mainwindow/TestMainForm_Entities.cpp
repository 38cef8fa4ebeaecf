// The agents, businesses and taxpayers pages on a real main window: records added, amended and
// deleted through the entity dialog (answered by the modal driver), the record files in the data
// folder and the Trash, the grids and combo boxes in the store's order, and the current business.
// With VORNALK_SCREENSHOT_DIR set, the three pages and the dialog in its modes are saved as PNG.
#include "framework/CCombo.h"
#include "framework/CGrid.h"
#include "framework/CGuiUserInterface.h"
#include "framework/CPanel.h"
#include "mainwindow/CEntityDialog.h"
#include "mainwindow/CMainForm.h"
#include "records/CCommaText.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "support/ModalDriver.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

class TestMainForm_Entities : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> FEnv;
  std::unique_ptr<TMainForm> FForm;
  TGuiUserInterface FUserInterface;

  template <class T = QWidget> T *find(const char *AName) {
    T *w = FForm->findChild<T *>(QString::fromLatin1(AName));
    if (!w)
      qFatal("no control %s", AName);
    return w;
  }
  void flush() {
    for (int i = 0; i < 5; ++i)
      QCoreApplication::sendPostedEvents();
  }
  QString iniPath() const { return FEnv->appDataPath() + QStringLiteral("/App.ini"); }

  // Records made before the window starts, in the program's own data folder.
  QString addBusiness(const QString &AName, const QString &AVrn, const QString &AAgentGUID = {}) {
    DataFolder = FEnv->appDataPath();
    TDataIO store;
    QString file;
    store.BusinessAdd(true, QString(), AAgentGUID, QString(), AName, QString(), AVrn, file);
    DataFolder.clear();
    return file;
  }
  QString addAgent(const QString &AName, const QString &AVrn, QString *AGUID = nullptr) {
    DataFolder = FEnv->appDataPath();
    TDataIO store;
    QString file;
    store.AgentAdd(true, false, true, QString(), AName, QString(), AVrn, file);
    if (AGUID)
      *AGUID = store.AgentLoad(file)->GUID();
    DataFolder.clear();
    return file;
  }
  void start() {
    FForm = std::make_unique<TMainForm>();
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QTRY_VERIFY(FForm->Running());
    flush();
  }

  TGrid *grid(const char *AName) { return find<TGrid>(AName); }
  QStringList column(TGrid *AGrid, int ACol) {
    QStringList cells;
    if (AGrid->Empty())
      return cells;
    for (int row = 1; row < AGrid->RowCount(); ++row)
      cells << AGrid->Cells(ACol, row);
    return cells;
  }
  QStringList comboItems(const char *AName) {
    QStringList items;
    auto *combo = find<QComboBox>(AName);
    for (int i = 0; i < combo->count(); ++i)
      items << combo->itemText(i);
    return items;
  }
  void showPage(TMainForm_Menu_Item AItem) {
    MainForm_Menu->Click(AItem);
    flush();
  }
  // Clicks a row's action as the user does: over it, then press (its page must be shown).
  void clickAction(TGrid *AGrid, int AAction, int ARow) {
    QVERIFY(AGrid->isVisible());
    const QPoint at = AGrid->ActionRect(AAction, ARow).center();
    QVERIFY(!at.isNull());
    // From elsewhere first: a move to where the mouse already is reaches no one.
    QTest::mouseMove(AGrid->viewport(), QPoint(1, 1));
    QTest::mouseMove(AGrid->viewport(), at);
    QTest::mouseClick(AGrid->viewport(), Qt::LeftButton, {}, at);
  }
  // Fills the dialog's fields and saves.
  static std::function<void(QWidget *)> fill(const QString &AVrn, const QString &AName, const QString &AAddress = {},
                                             int AAgentItem = -1) {
    return [=](QWidget *AWindow) {
      auto *dialog = static_cast<TEntityDialog *>(AWindow);
      if (!dialog->VrnPanel->isHidden())
        dialog->VrnEdit->setText(AVrn);
      else
        dialog->NinEdit->setText(AVrn);
      dialog->NameEdit->setText(AName);
      if (!AAddress.isNull())
        dialog->AddressMemo->setPlainText(AAddress);
      if (AAgentItem >= 0)
        dialog->AgentCombo->setCurrentIndex(AAgentItem);
      if (!dialog->EnrolledPanel->isHidden())
        dialog->EnrolledVAT->setChecked(true);
      dialog->Dialog1ButtonOk->click();
    };
  }

private slots:
  void initTestCase() { SetUserInterface(&FUserInterface); }
  void cleanupTestCase() { SetUserInterface(nullptr); }
  void init() {
    FEnv = std::make_unique<TestEnv>();
    QVERIFY(writeFileBytes(iniPath(), "[Application]\nBusinessNotFound=0\n"));
  }
  void cleanup() {
    FForm.reset();
    FEnv.reset();
    DataFolder.clear();
  }

  void businessesAddedAmendedDeletedInTheStoresOrder() {
    addBusiness(QStringLiteral("Mercer Joinery"), QStringLiteral("222222222"));
    start();
    showPage(miVATBusinesses);
    TGrid *businesses = grid("MCVAT_CB_BusinessesGrid");
    QCOMPARE(column(businesses, 0), QStringList{QStringLiteral("Mercer Joinery")});
    QCOMPARE(DataIO->BusinessIndex(), -1);

    // Added from the page: the file is written, both lists rebuilt in name order, the new
    // business is the grid's row and the current business.
    {
      ModalDriver driver;
      driver.Then(QStringLiteral("EntityDialog"), [](QWidget *AWindow) {
        QCOMPARE(AWindow->windowTitle(), QStringLiteral("Add Business"));
        fill(QStringLiteral("123456789"), QStringLiteral("Acme Trading"), QStringLiteral("1 High Street\nLeeds"))(AWindow);
      });
      find<QPushButton>("MCVAT_CB_BusinessesAdd")->click();
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    const QStringList names{QStringLiteral("Acme Trading"), QStringLiteral("Mercer Joinery")};
    QCOMPARE(column(businesses, 0), names);
    QCOMPARE(comboItems("MCVAT_BusinessCombo"), names);
    QCOMPARE(column(businesses, 1), (QStringList{QStringLiteral("123456789"), QStringLiteral("222222222")}));
    QCOMPARE(column(businesses, 2), (QStringList{QStringLiteral("None"), QStringLiteral("None")}));
    QCOMPARE(column(businesses, 3), (QStringList{QStringLiteral("Yes"), QStringLiteral("Yes")}));
    QCOMPARE(businesses->Row(), 1);
    QCOMPARE(DataIO->BusinessIndex(), 0);
    QCOMPARE(find<QComboBox>("MCVAT_BusinessCombo")->currentIndex(), 0);
    QCOMPARE(find<QLabel>("MCVAT_BusinessVrn")->text(), QStringLiteral("123456789"));
    QVERIFY(businesses->HighlightSelectedRow());
    const QString acme = DataIO->GetFileName(TDataIO_Type::diotBusiness, 0);
    const std::unique_ptr<TJson_Business> stored = DataIO->BusinessLoad(acme);
    QCOMPARE(stored->Name(), QStringLiteral("Acme Trading"));
    QCOMPARE(CommaTextToLines(stored->Address()), (QStringList{QStringLiteral("1 High Street"), QStringLiteral("Leeds")}));
    QVERIFY(QFileInfo(acme).fileName().endsWith(QLatin1String(".business")));

    // Amending the current business renames it past the other one: the lists are rebuilt, the
    // selection follows the record and its number label shows the new number.
    {
      ModalDriver driver;
      driver.Then(QStringLiteral("EntityDialog"), [](QWidget *AWindow) {
        auto *dialog = static_cast<TEntityDialog *>(AWindow);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Amend Business"));
        QCOMPARE(dialog->NameEdit->text(), QStringLiteral("Acme Trading"));
        QCOMPARE(dialog->AddressMemo->toPlainText(), QStringLiteral("1 High Street\nLeeds"));
        fill(QStringLiteral("987654321"), QStringLiteral("Zenith Acme"))(AWindow);
      });
      clickAction(businesses, 1, 1);
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    QCOMPARE(column(businesses, 0), (QStringList{QStringLiteral("Mercer Joinery"), QStringLiteral("Zenith Acme")}));
    QCOMPARE(comboItems("MCVAT_BusinessCombo"), column(businesses, 0));
    QCOMPARE(DataIO->BusinessIndex(), 1);
    QCOMPARE(find<QComboBox>("MCVAT_BusinessCombo")->currentText(), QStringLiteral("Zenith Acme"));
    QCOMPARE(find<QLabel>("MCVAT_BusinessVrn")->text(), QStringLiteral("987654321"));
    QCOMPARE(businesses->Row(), 2);

    // Amending another business moves the grid's row to it; the current business stays.
    {
      ModalDriver driver;
      driver.Then(QStringLiteral("EntityDialog"), fill(QStringLiteral("222222222"), QStringLiteral("Mercer Joinery Ltd")));
      clickAction(businesses, 1, 1);
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    QCOMPARE(businesses->Row(), 1);
    QCOMPARE(DataIO->Business()->Name(), QStringLiteral("Zenith Acme"));
    QCOMPARE(find<QComboBox>("MCVAT_BusinessCombo")->currentText(), QStringLiteral("Zenith Acme"));

    // Cancel changes nothing; No to the delete question neither.
    const QByteArray before = readFileBytes(acme);
    {
      ModalDriver driver;
      driver.Key(QStringLiteral("EntityDialog"), Qt::Key_Escape);
      driver.Click(QStringLiteral("GenericInformationDialog"), QStringLiteral("No"));
      clickAction(businesses, 1, 2);
      clickAction(businesses, 2, 2);
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    QCOMPARE(readFileBytes(acme), before);
    QCOMPARE(column(businesses, 0).size(), 2);

    // Deleting the current business: the file goes to the Trash, no business is current.
    {
      ModalDriver driver;
      driver.Then(QStringLiteral("GenericInformationDialog"), [](QWidget *AWindow) {
        QCOMPARE(AWindow->windowTitle().trimmed(), QStringLiteral("Delete Business"));
        FindButton(AWindow, QStringLiteral("Yes"))->click();
      });
      clickAction(businesses, 2, 2);
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    QVERIFY(!QFile::exists(acme));
    QVERIFY(QFile::exists(FEnv->dataHome() + QStringLiteral("/Trash/files/") + QFileInfo(acme).fileName()));
    QCOMPARE(column(businesses, 0), QStringList{QStringLiteral("Mercer Joinery Ltd")});
    QCOMPARE(comboItems("MCVAT_BusinessCombo"), QStringList{QStringLiteral("Mercer Joinery Ltd")});
    QCOMPARE(DataIO->BusinessIndex(), -1);
    QCOMPARE(find<QComboBox>("MCVAT_BusinessCombo")->currentIndex(), -1);
    QCOMPARE(find<QLabel>("MCVAT_BusinessVrn")->text(), QString());
    QVERIFY(!businesses->HighlightSelectedRow());
    QVERIFY(!find("MCVAT_PeriodPanel")->isEnabled());
  }

  void agentsLinkedToBusinessesAndTaxpayers() {
    QString guid;
    const QString agentFile = addAgent(QStringLiteral("Brook Accountants"), QStringLiteral("555555555"), &guid);
    addBusiness(QStringLiteral("Acme Trading"), QStringLiteral("123456789"), guid);
    addBusiness(QStringLiteral("Orphan Ltd"), QStringLiteral("111111111"), QStringLiteral("{no-such-agent}"));
    start();
    TGrid *agents = grid("MCO_CA_AgentsGrid");
    TGrid *businesses = grid("MCVAT_CB_BusinessesGrid");
    QCOMPARE(column(agents, 0), QStringList{QStringLiteral("Brook Accountants")});
    QCOMPARE(column(agents, 2), QStringList{QStringLiteral("No")});
    QCOMPARE(column(agents, 3), QStringList{QStringLiteral("Yes")});
    QCOMPARE(column(businesses, 2), (QStringList{QStringLiteral("Brook Accountants"), QStringLiteral("None")}));

    // A taxpayer added with the agent chosen in the dialog's agent list.
    {
      ModalDriver driver;
      driver.Then(QStringLiteral("EntityDialog"), [](QWidget *AWindow) {
        auto *dialog = static_cast<TEntityDialog *>(AWindow);
        QCOMPARE(dialog->AgentCombo->count(), 2);
        QCOMPARE(dialog->AgentCombo->itemText(0), QString());
        QCOMPARE(dialog->AgentCombo->itemText(1), QStringLiteral("Brook Accountants"));
        fill(QStringLiteral("AB123456C"), QStringLiteral("Jane Doe"), {}, 1)(AWindow);
      });
      find<QPushButton>("MCIT_CTP_TaxPayersAdd")->click();
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    TGrid *taxPayers = grid("MCIT_CTP_TaxPayersGrid");
    QCOMPARE(column(taxPayers, 0), QStringList{QStringLiteral("Jane Doe")});
    QCOMPARE(column(taxPayers, 1), QStringList{QStringLiteral("AB123456C")});
    QCOMPARE(column(taxPayers, 2), QStringList{QStringLiteral("Brook Accountants")});
    QCOMPARE(DataIO->TaxPayerIndex(), 0);
    QCOMPARE(DataIO->TaxPayer()->AgentGUID(), guid);
    QCOMPARE(comboItems("MCIT_TaxPayerCombo"), QStringList{QStringLiteral("Jane Doe")});

    // The amend dialog shows the business's agent; amending the agent's name refills every list.
    {
      ModalDriver driver;
      driver.Then(QStringLiteral("EntityDialog"), [](QWidget *AWindow) {
        auto *dialog = static_cast<TEntityDialog *>(AWindow);
        QCOMPARE(dialog->AgentCombo->currentIndex(), 1);
        QCOMPARE(dialog->AgentComboIndex(), 0);
        dialog->Dialog1ButtonCancel->click();
      });
      FForm->BusinessesGridAction(businesses, 1, 1);
      showPage(miOptionsAgents);
      driver.Then(QStringLiteral("EntityDialog"), [](QWidget *AWindow) {
        auto *dialog = static_cast<TEntityDialog *>(AWindow);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Amend Agent"));
        QVERIFY(dialog->EnrolledVAT->isChecked());
        dialog->NameEdit->setText(QStringLiteral("Abbey Accountants"));
        dialog->Dialog1ButtonOk->click();
      });
      clickAction(agents, 1, 1);
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    QCOMPARE(column(businesses, 2), (QStringList{QStringLiteral("Abbey Accountants"), QStringLiteral("None")}));
    QCOMPARE(column(taxPayers, 2), QStringList{QStringLiteral("Abbey Accountants")});
    QCOMPARE(DataIO->TaxPayerIndex(), 0); // the current taxpayer stays

    // Deleting the agent (after its own warning) leaves its clients with "None".
    {
      ModalDriver driver;
      driver.Then(QStringLiteral("GenericInformationDialog"), [](QWidget *AWindow) {
        QCOMPARE(AWindow->windowTitle().trimmed(), QStringLiteral("Delete Agent"));
        FindButton(AWindow, QStringLiteral("Yes"))->click();
      });
      clickAction(agents, 2, 1);
      QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    }
    QVERIFY(!QFile::exists(agentFile));
    QVERIFY(agents->Empty());
    QVERIFY(!agents->isEnabled());
    QCOMPARE(column(businesses, 2), (QStringList{QStringLiteral("None"), QStringLiteral("None")}));
    QCOMPARE(column(taxPayers, 2), QStringList{QStringLiteral("None")});
    // The actions of an empty grid do nothing.
    FForm->AgentsGridAction(agents, 1, 1);
  }

  void failedMoveToTheTrashIsReported() {
    // The file went away behind the program's back: it cannot be moved, and the user is told.
    const QString file = addBusiness(QStringLiteral("Acme Trading"), QStringLiteral("123456789"));
    start();
    QVERIFY(QFile::remove(file));
    ModalDriver driver;
    driver.Click(QStringLiteral("GenericInformationDialog"), QStringLiteral("Yes"));
    driver.Then(QStringLiteral("MessageDialog"), [&file](QWidget *AWindow) {
      bool named = false;
      for (QLabel *label : AWindow->findChildren<QLabel *>())
        named = named || label->text().contains(QStringLiteral("Unable to move %1 to the Trash.").arg(file));
      QVERIFY(named);
      FindButton(AWindow, QStringLiteral("OK"))->click();
    });
    FForm->BusinessesGridAction(grid("MCVAT_CB_BusinessesGrid"), 2, 1);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QVERIFY(grid("MCVAT_CB_BusinessesGrid")->Empty());
    QCOMPARE(find<QComboBox>("MCVAT_BusinessCombo")->count(), 0);
  }

  void addBusinessOpensOneDialog() {
    // With no business, the quick action both opens the Add dialog and goes to the businesses
    // page, whose Business Not Found question must not open a second dialog.
    QVERIFY(writeFileBytes(iniPath(), "[Application]\nBusinessNotFound=1\n"));
    start();
    ModalDriver driver(1500);
    driver.Then(QStringLiteral("EntityDialog"), [this](QWidget *AWindow) {
      // The posted page change has been delivered inside the dialog's loop.
      QTRY_COMPARE(find<QStackedWidget>("MCVAT_CardPanel")->currentWidget()->objectName(),
                   QStringLiteral("MCVAT_CardBusinesses"));
      QCoreApplication::processEvents();
      QCOMPARE(QApplication::activeModalWidget(), AWindow);
      fill(QStringLiteral("123456789"), QStringLiteral("Acme Trading"))(AWindow);
    });
    auto *link = FForm->findChild<TLinkLabel *>(QStringLiteral("MCW_QuickActionsAddBusiness"));
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, link->height() / 2));
    flush();
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QCOMPARE(driver.Seen().size(), 1);
    QCOMPARE(DataIO->BusinessList().size(), size_t(1));
  }

  void screenshots() {
    const QString dir = qEnvironmentVariable("VORNALK_SCREENSHOT_DIR");
    if (dir.isEmpty())
      QSKIP("VORNALK_SCREENSHOT_DIR not set");
    QDir().mkpath(dir);
    QString guid;
    addAgent(QStringLiteral("Brook Accountants"), QStringLiteral("555555555"), &guid);
    addAgent(QStringLiteral("Abbey Tax Agents"), QString());
    addBusiness(QStringLiteral("Acme Trading Ltd"), QStringLiteral("123456789"), guid);
    addBusiness(QStringLiteral("Mercer Joinery"), QStringLiteral("222222222"));
    {
      DataFolder = FEnv->appDataPath();
      TDataIO store;
      QString file;
      store.TaxPayerAdd(true, QString(), guid, QStringLiteral("Jane Doe"), QStringLiteral("AB123456C"), QString(), file);
      store.TaxPayerAdd(false, QString(), QString(), QStringLiteral("John Smith"), QStringLiteral("CD654321A"),
                        QString(), file);
      DataFolder.clear();
    }
    start();
    find<QComboBox>("MCVAT_BusinessCombo")->setCurrentIndex(0);
    emit find<QComboBox>("MCVAT_BusinessCombo")->activated(0);
    MainForm_Menu->Click(miVATBusinesses);
    flush();
    QVERIFY(FForm->grab().save(dir + QStringLiteral("/entities-businesses.png")));
    MainForm_Menu->Click(miOptionsAgents);
    flush();
    QVERIFY(FForm->grab().save(dir + QStringLiteral("/entities-agents.png")));
    FForm->ShowMainCard(find("MainCardIT"), QStringLiteral("Income_Tax_Green"), QStringLiteral("Income Tax"));
    find<QStackedWidget>("MCIT_CardPanel")->setCurrentWidget(find("MCIT_CardTaxPayers"));
    QVERIFY(FForm->grab().save(dir + QStringLiteral("/entities-taxpayers.png")));

    for (TEntityDialog_IO io : {TEntityDialog_IO::edioAdd, TEntityDialog_IO::edioAmend})
      for (TDataIO_Type type : {TDataIO_Type::diotAgent, TDataIO_Type::diotBusiness, TDataIO_Type::diotTaxPayer}) {
        TEntityDialog dialog(FForm.get(), io, type);
        if (io == TEntityDialog_IO::edioAmend) {
          dialog.VrnEdit->setText(QStringLiteral("123456789"));
          dialog.NinEdit->setText(QStringLiteral("AB123456C"));
          dialog.NameEdit->setText(QStringLiteral("Acme Trading Ltd"));
          dialog.AddressMemo->setPlainText(QStringLiteral("1 High Street\nLeeds\nLS1 1AA"));
          dialog.AgentCombo->setCurrentIndex(2);
          dialog.EnrolledVAT->setChecked(true);
        }
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(
            dir + QStringLiteral("/entity-dialog-%1-%2.png").arg(EntityDialogIOName(io), DataIOTypeName(type))));
        dialog.close();
      }
  }
};

QTEST_MAIN(TestMainForm_Entities)
#include "TestMainForm_Entities.moc"
