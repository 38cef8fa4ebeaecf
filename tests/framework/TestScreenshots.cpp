// Writes a picture of each framework window into <build>/screenshots, for a look by eye; checks
// only that every picture could be made and is not blank.
#include "framework/CFormStyle_Dialog1.h"
#include "framework/CFormStyle_Form1.h"
#include "framework/CGenericInformationDialog.h"
#include "framework/CGrid.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CPreferencesDialog.h"
#include "support/ModalDriver.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTest>

namespace {
// The folder is joined at compile time from the build-directory macro, so every run writes to the
// same place; initTestCase creates it once before any picture is saved.
QString Folder() { return QStringLiteral(VORNALK_BINARY_DIR "/screenshots"); }

// A QVERIFY failing here returns from Save only, but the failure is still recorded against the
// test function that called it, and that test is reported as failed.
void Save(QWidget *AWidget, const QString &AName) {
  const QImage image = AWidget->grab().toImage();
  QVERIFY(!image.isNull());
  // Not blank: more than one colour.
  const QRgb first = image.pixel(0, 0);
  // Only every third pixel in each direction is compared with the top-left one, stopping at the
  // first difference; a 300 by 100 grab compares at most 34 rows of 100 pixels, 3400 in all.
  // Variation that lies only between the sampled pixels counts as blank.
  bool varied = false;
  for (int y = 0; y < image.height() && !varied; y += 3)
    for (int x = 0; x < image.width() && !varied; x += 3)
      varied = image.pixel(x, y) != first;
  QVERIFY2(varied, qPrintable(AName));
  QVERIFY(image.save(Folder() + QLatin1Char('/') + AName + QStringLiteral(".png")));
}

// Shows AShow's message box, takes its picture and closes it.
void SaveMessage(const QString &AName, const std::function<void()> &AShow) {
  ModalDriver driver;
  // The handler is registered before AShow runs so it is in place when the box appears; closing
  // the box from inside the handler is what lets AShow return.
  driver.Then(QStringLiteral("GenericInformationDialog"), [AName](QWidget *w) {
    Save(w, AName);
    w->close();
  });
  AShow();
  QVERIFY2(driver.Done(), qPrintable(driver.Failure()));
}
} // namespace

class TestScreenshots : public QObject {
  Q_OBJECT
private slots:
  // mkpath also returns true when the folder already exists, so a second run over the same build
  // folder does not fail here.
  void initTestCase() { QVERIFY(QDir().mkpath(Folder())); }

  void messageBoxes() {
    SaveMessage(QStringLiteral("message_error"), [] {
      ShowMessageBox(nullptr, QStringLiteral("The file could not be read."), TGenericInformationDialog_Type::gidtError,
                     {mbOK}, {}, mbOK, mbOK);
    });
    SaveMessage(QStringLiteral("message_query_yes_no"), [] {
      ShowMessageBox(nullptr, QStringLiteral("Delete the business Acme Ltd?"), TGenericInformationDialog_Type::gidtQuery,
                     {mbYes, mbNo}, {}, mbNo, mbYes);
    });
    SaveMessage(QStringLiteral("message_not_connected"),
                [] { ShowNotConnectedWithHMRC(nullptr, TMTD_Type::mtdVAT, QStringLiteral("Acme Ltd")); });
    SaveMessage(QStringLiteral("message_business_not_found"), [] { ShowBusinessNotFound(nullptr); });
    SaveMessage(QStringLiteral("message_connect_failed"), [] { ShowHMRCConnectFailed(nullptr); });
    SaveMessage(QStringLiteral("message_locked_data"), [] { ShowLockedData(nullptr, QStringLiteral("alice")); });
    SaveMessage(QStringLiteral("message_update_available"),
                [] { ShowUpdateAvailable(nullptr, QStringLiteral("2.1"), true); });
    SaveMessage(QStringLiteral("message_critical_update"),
                [] { ShowCriticalUpdateRequired(nullptr, QStringLiteral("2.1")); });
    SaveMessage(QStringLiteral("message_period_not_ended"), [] { ShowPeriodNotEnded(nullptr); });
    SaveMessage(QStringLiteral("message_select_figures"), [] { ShowSelectFiguresInstructions(nullptr); });
  }

  void baseDialogAndWindow() {
    TFormStyle_Dialog1 dialog(nullptr);
    dialog.Dialog1LabelTitle->setText(QStringLiteral("Base Dialog"));
    dialog.Dialog1LabelInformation->setText(QStringLiteral("The information line of the dialog"));
    dialog.Dialog1ContentDetailsLabel->setText(QStringLiteral("Details"));
    dialog.show();
    // Waiting until the window is exposed lets its layout settle before the grab.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Save(&dialog, QStringLiteral("base_dialog"));
    dialog.done(0);

    // The window is given an owner of a fixed 900 by 700 size rather than no parent.
    QWidget owner;
    owner.resize(900, 700);
    TFormStyle_Form1 window(&owner, false, false);
    window.Form1LabelTitleLeft->setText(QStringLiteral("Base Window"));
    window.Form1LabelTitleRight->setText(QStringLiteral("right title"));
    window.Form1LabelInformationLeft->setText(QStringLiteral("The information line of the window"));
    window.Form1LabelInformationRight->setText(QStringLiteral("right"));
    window.Form1ContentDetailsLabelLeft->setText(QStringLiteral("Details"));
    window.Form1ContentDetailsLabelRight->setText(QStringLiteral("more"));
    // The grid is made a child of the details panel and docked to fill it, 8 pixels in from each
    // edge.
    auto *grid = new TGrid(window.Form1ContentDetailsPanel, QStringLiteral("Grid"));
    window.Form1ContentDetailsPanel->Dock()->Add(grid, TAlign::alClient, QMargins(8, 8, 8, 8));
    // The colour callback gives row index 2, the third row added below, the colour (255, 230, 200)
    // and every other row white, so the picture shows one coloured row.
    grid->SetColumns({"Period", "Due", "Status", "Action"}, {0, 1, 2, 1}, {30, 20, 20, 30}, {"View", "Submit"}, {}, 3,
                     {0, 1, 2}, nullptr, [](TGrid *, int, int r) { return r == 2 ? QColor(255, 230, 200) : QColor(Qt::white); });
    grid->Clear();
    grid->AddRow({"01/01/2026 - 31/03/2026", "07/05/2026", "Fulfilled"});
    grid->AddRow({"01/04/2026 - 30/06/2026", "07/08/2026", "Open"});
    grid->AddRow({"01/07/2026 - 30/09/2026", "07/11/2026", "Open"});
    grid->ActionsEnabled()[0] = 1;
    grid->SetRow(1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Save(&window, QStringLiteral("base_window"));
    // The same picture is placed twice, 48 pixels wide at x 0 and x 56 with an 8-pixel gap, in a
    // holder 104 wide (56 + 48); only the second is disabled. The holder is never shown, since
    // grab renders an unshown widget too.
    QWidget disabled;
    auto *image = new TImage(&disabled);
    image->setGeometry(0, 0, 48, 48);
    LoadImageResource(image, QStringLiteral("Warning_Orange"));
    auto *greyed = new TImage(&disabled);
    greyed->setGeometry(56, 0, 48, 48);
    LoadImageResource(greyed, QStringLiteral("Warning_Orange"));
    greyed->setEnabled(false);
    disabled.resize(104, 48);
    Save(&disabled, QStringLiteral("image_enabled_disabled"));
    window.done(0);
  }

  void preferencesDialog() {
    TPreferencesDialog dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Save(&dialog, QStringLiteral("preferences_dialog"));
    dialog.done(0);
  }
};

QTEST_MAIN(TestScreenshots)
#include "TestScreenshots.moc"
