// The number checks of the entity dialog's edits: lengths, the message, and the focus that goes
// back to the edit at fault.
#include "online/CMTD_Edits.h"

#include "framework/CGenericInformationDialog.h"
#include "framework/CGuiUserInterface.h"
#include "records/CUserInterface.h"
#include "support/ModalDriver.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// Records each message text instead of showing a box, and does nothing for busy state, so a check
// can be run and its messages counted with no window opening.
class TMessages : public IUserInterface {
public:
  // Holds one entry per ShowMessageDialog call, in call order; each row expects either none or
  // exactly one.
  QStringList Texts;
  void ShowMessageDialog(TGenericInformationDialog_Type, const QString &AText) override { Texts << AText; }
  void BeginBusy() override {}
  void EndBusy() override {}
};
} // namespace

class TestMTD_Edits : public QObject {
  Q_OBJECT

private slots:
  // Each row gives which check runs (nin picks the National Insurance check, otherwise the VAT
  // one), the silent argument, the expected return, whether exactly one message is shown, and
  // whether the edit ends with focus. For example, "1234567890" has 10 digits, and the VAT check
  // accepts only 9 or 12, so it fails. Silent then suppresses the message but still moves focus,
  // while for the National Insurance check silent leaves both untouched.
  void lengthsMessagesAndFocus_data() {
    QTest::addColumn<bool>("nin");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("message");
    QTest::addColumn<bool>("focus");
    QTest::newRow("VRN of 9") << false << "123456789" << false << true << false << false;
    QTest::newRow("VRN of 12") << false << "123456789012" << false << true << false << false;
    QTest::newRow("VRN of 10") << false << "1234567890" << false << false << true << true;
    QTest::newRow("VRN of 9 with a letter") << false << "12345678A" << false << false << true << true;
    // The prefixed and blank-padded rows have the right length but still fail, so the check looks
    // at digits and does not trim.
    QTest::newRow("VRN of 12 with a prefix") << false << "GB1234567890" << false << false << true << true;
    QTest::newRow("VRN of 9 with a blank") << false << "12345678 " << false << false << true << true;
    QTest::newRow("VRN of 10, silent: focus all the same") << false << "1234567890" << true << false << false << true;
    QTest::newRow("NIN of 9") << true << "QQ123456C" << false << true << false << false;
    QTest::newRow("NIN of 8") << true << "QQ123456" << false << false << true << true;
    QTest::newRow("NIN of 10") << true << "QQ123456CD" << false << false << true << true;
    QTest::newRow("NIN of 10, silent: nothing") << true << "QQ123456CD" << true << false << false << false;
  }

  void lengthsMessagesAndFocus() {
    QFETCH(bool, nin);
    QFETCH(QString, text);
    QFETCH(bool, silent);
    QFETCH(bool, valid);
    QFETCH(bool, message);
    QFETCH(bool, focus);
    TMessages ui;
    // SetUserInterface hands back the previous interface, which is restored before the message
    // checks so later tests do not see this recorder.
    IUserInterface *old = SetUserInterface(&ui);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit(&window);
    auto *edit = new QLineEdit(text, &window);
    layout->addWidget(other);
    layout->addWidget(edit);
    // The window must be shown and active, or hasFocus() stays false whatever the check does, and
    // the focus column could not be told apart.
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus starts on the other edit, so focus on the tested edit at the end can only have come
    // from the check.
    other->setFocus();
    QCOMPARE(nin ? MTD_ValidNinEdit(edit, silent) : MTD_ValidVrnEdit(edit, silent), valid);
    SetUserInterface(old);
    QCOMPARE(ui.Texts.size(), message ? 1 : 0);
    if (message)
      QCOMPARE(ui.Texts[0],
               nin ? QStringLiteral("The national insurance number is invalid. It must be 9 digits in length.")
                   : QStringLiteral("The VAT registration number is invalid. It must be 9 or 12 digits in length."));
    // Compared for every row, so a valid or silent National Insurance entry must leave focus where
    // it was.
    QCOMPARE(edit->hasFocus(), focus);
  }

  // The message is the program's own box, owned by the window the user typed in (so it stays over
  // it and is centred on it), not an ownerless system box.
  void messageIsTheProgramsBoxOverTheActiveWindow_data() {
    QTest::addColumn<bool>("nin");
    QTest::addColumn<QString>("caption");
    QTest::newRow("VRN") << false << "Invalid VAT Registration Number";
    QTest::newRow("NIN") << true << "Invalid National Insurance Number";
  }

  void messageIsTheProgramsBoxOverTheActiveWindow() {
    QFETCH(bool, nin);
    QFETCH(QString, caption);
    // The real GUI interface this time, so the check opens an actual modal box that the handler
    // below inspects.
    TGuiUserInterface ui;
    IUserInterface *old = SetUserInterface(&ui);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Four digits fails both checks (9 or 12 for VAT, 9 for National Insurance), so every row is
    // certain to show its message.
    auto *edit = new QLineEdit(QStringLiteral("1234"), &window);
    layout->addWidget(edit);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // A QPointer reads null if the box's parent is destroyed, so a dangling owner cannot pass the
    // comparison.
    QPointer<QWidget> owner;
    QString title, text;
    bool programsBox = false;
    ModalDriver driver;
    // Runs while the modal box is open. It records its type, owner, title and text, then clicks
    // OK, without which the box would keep the validation call waiting.
    driver.Then("GenericInformationDialog", [&](QWidget *ADialog) {
      programsBox = qobject_cast<TGenericInformationDialog *>(ADialog) != nullptr;
      owner = ADialog->parentWidget();
      title = ADialog->windowTitle().trimmed();
      if (programsBox)
        text = static_cast<TGenericInformationDialog *>(ADialog)->InformationLabel()->text();
      FindButton(ADialog, QStringLiteral("OK"))->click();
    });
    const bool valid = nin ? MTD_ValidNinEdit(edit, false) : MTD_ValidVrnEdit(edit, false);
    SetUserInterface(old);
    QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
    QVERIFY(!valid);
    QVERIFY(programsBox);
    QCOMPARE(owner.data(), &window);
    QCOMPARE(title, caption);
    QVERIFY(text.contains(QStringLiteral("is invalid")));
    // focusWidget() rather than hasFocus(), because the box may still hold activation; focusWidget
    // names the edit that focus returns to in this window.
    QCOMPARE(window.focusWidget(), edit);
  }
};

QTEST_MAIN(TestMTD_Edits)
#include "TestMTD_Edits.moc"
