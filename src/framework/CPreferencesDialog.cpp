/*
 * Builds the preferences dialog on the Dialog1 style. The constructor creates one check box per
 * preference, each in its own fixed-height panel docked at the top of the details area. FormCreate
 * runs after the base form is created: it hides the parts this dialog does not use, resizes the
 * window to match, and loads the current Preferences into the boxes. SetHints fills the tooltips
 * from ObscuredStrings. ShowPreferencesDialog runs the dialog modally and copies the boxes back
 * only on Save.
 */
#include "framework/CPreferencesDialog.h"

#include "framework/CApplication.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CShared_Window.h"
#include "framework/CWebLinks.h"
#include "records/CObscuredStrings.h"
#include "records/CPreferences.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace {
// Link id of the dialog's help page.
constexpr int KPreferencesLinkId = 41;
} // namespace

TPreferencesDialog::TPreferencesDialog(QWidget *AOwner) : TFormStyle_Dialog1(AOwner) {
  setObjectName(QStringLiteral("PreferencesDialog"));
  setWindowTitle(QStringLiteral("Preferences"));
  Dialog1LabelTitle->setText(QStringLiteral("Preferences"));
  Dialog1ButtonOk->setText(QStringLiteral("Save"));
  SetClientSize(424, 411, true);

  // Each entry holds a reference to a member pointer, so assigning b.FBox in the loop sets the
  // dialog's member itself.
  const struct {
    QCheckBox *&FBox;
    const char *FName;
    const char *FCaption;
  } boxes[] = {
      {ShowHints, "ShowHints", " Show hints "},
      {ShowUpdates, "ShowUpdates", " Show the Update Available window on start-up "},
      {ShowSFInstruction, "ShowSFInstruction", " Show the Select Figures Instruction window "},
      {AutoTailorTaxReturn, "AutoTailorTaxReturn", " Automatically show the Tailor Tax Return window "},
      {BusinessNotFound, "BusinessNotFound", " Automatically show the Business Not Found window "},
      {DisableIT, "DisableIT", " Disable the Income Tax section "},
      {DisableVAT, "DisableVAT", " Disable the Value Added Tax section "},
      {WebPageConfirm, "WebPageConfirm", " Request confirmation before opening web pages "},
  };
  TDockLayout *details = Dialog1ContentDetailsPanel->Dock();
  bool first = true;
  for (const auto &b : boxes) {
    auto *panel = new TPanel(Dialog1ContentDetailsPanel, QString::fromLatin1(b.FName) + QStringLiteral("Panel"));
    // The fixed height becomes the panel's size hint, which the top-docking layout keeps as its
    // height.
    panel->setFixedHeight(17);
    b.FBox = new QCheckBox(QString::fromLatin1(b.FCaption), panel);
    b.FBox->setObjectName(QString::fromLatin1(b.FName));
    panel->Dock()->Add(b.FBox, TAlign::alClient);
    // The first box sits 16 below the top of the details area, and each later box sits 8 below the
    // one before it.
    details->Add(panel, TAlign::alTop, QMargins(16, first ? 16 : 8, 16, 0));
    first = false;
  }
  // Clicking the title's help image opens the dialog's help page.
  connect(Dialog1LabelTitleHelp, &TImage::clicked, this, [this] { OpenWebLink(this, KPreferencesLinkId); });
}

void TPreferencesDialog::FormCreate() {
  TFormStyle_Dialog1::FormCreate();
  // The dialog has no guidance page, no information line and no details heading: those parts go
  // and the window shrinks by the room they took.
  const int detailsLabelBottom = 16 + Dialog1ContentDetailsSeperator->height() + 4 +
                                 Dialog1ContentDetailsLabel->sizeHint().height();
  const int informationHeight = Dialog1LabelInformation->sizeHint().height();
  Dialog1LabelTitleGuidance->hide();
  Dialog1LabelInformation->hide();
  Dialog1ContentDetailsSeperator->hide();
  Dialog1ContentDetailsLabel->hide();
  // The captions are measured, not assumed: the dialog widens when the font needs more room than
  // the designed width gives (check box margins 16 + details panel margins 16 + content margins 16
  // on each side, and the two framed panels' borders).
  int widest = 0;
  for (QCheckBox *box : {ShowHints, ShowUpdates, ShowSFInstruction, AutoTailorTaxReturn, BusinessNotFound, DisableIT,
                         DisableVAT, WebPageConfirm})
    widest = std::max(widest, box->sizeHint().width());
  // The width never drops below the current one. A widest caption of 320 asks for 320 + 2 * 50 =
  // 420, so any wider design width is kept.
  SetClientSize(std::max(width(), widest + 2 * (16 + 16 + 16 + 2)), height() - detailsLabelBottom - informationHeight,
                true);
  // The boxes are filled from Preferences here rather than in the constructor, after the base
  // FormCreate has run.
  ShowHints->setChecked(Preferences.ShowHints);
  ShowUpdates->setChecked(Preferences.ShowUpdates);
  ShowSFInstruction->setChecked(Preferences.ShowSFInstruction);
  AutoTailorTaxReturn->setChecked(Preferences.AutoTailorTaxReturn);
  BusinessNotFound->setChecked(Preferences.BusinessNotFound);
  DisableIT->setChecked(Preferences.DisableIncomeTax);
  DisableVAT->setChecked(Preferences.DisableValueAddedTax);
  WebPageConfirm->setChecked(Preferences.WebPageConfirm);
}

void TPreferencesDialog::SetHints() {
  // Each hint is looked up by a fixed key; the two buttons get theirs as well.
  const auto hint = [](const char *AKey) { return ObscuredStrings->GetHint(QString::fromLatin1(AKey)); };
  AutoTailorTaxReturn->setToolTip(hint("Preferences_CheckBox_ShowTailorTaxReturn"));
  DisableIT->setToolTip(hint("Preferences_CheckBox_DisableIncomeTax"));
  DisableVAT->setToolTip(hint("Preferences_CheckBox_DisableValueAddedTax"));
  ShowHints->setToolTip(hint("Preferences_CheckBox_ShowHints"));
  ShowSFInstruction->setToolTip(hint("Preferences_CheckBox_ShowSelectFiguresInstructions"));
  ShowUpdates->setToolTip(hint("Preferences_CheckBox_ShowUpdateAvailable"));
  WebPageConfirm->setToolTip(hint("Preferences_CheckBox_ConfirmOpenWebPage"));
  Dialog1ButtonOk->setToolTip(hint("Preferences_Button_Save"));
  Dialog1ButtonCancel->setToolTip(hint("Preferences_Button_Cancel"));
}

bool ShowPreferencesDialog(QWidget *AOwner) {
  TPreferencesDialog dialog(AOwner);
  // Anything other than mrOk, including closing the window, leaves Preferences untouched.
  if (dialog.exec() != mrOk)
    return false;
  // Only a Save reaches these lines, and all eight values are copied before a single save.
  Preferences.AutoTailorTaxReturn = dialog.AutoTailorTaxReturn->isChecked();
  Preferences.BusinessNotFound = dialog.BusinessNotFound->isChecked();
  Preferences.DisableIncomeTax = dialog.DisableIT->isChecked();
  Preferences.DisableValueAddedTax = dialog.DisableVAT->isChecked();
  Preferences.ShowHints = dialog.ShowHints->isChecked();
  Preferences.ShowSFInstruction = dialog.ShowSFInstruction->isChecked();
  Preferences.ShowUpdates = dialog.ShowUpdates->isChecked();
  Preferences.WebPageConfirm = dialog.WebPageConfirm->isChecked();
  SavePreferences();
  return true;
}
