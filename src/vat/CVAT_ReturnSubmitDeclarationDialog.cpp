/*
 * Builds the declaration dialog on the standard dialog frame: an optional warning panel at the
 * top, then the declaration check box with its text. Submit is enabled only while the box is
 * ticked. FormCreate chooses the declaration's wording from whether the selected business names an
 * agent, and SetHints sets the tool tips. A widget lies over the Submit button so that its tooltip
 * can explain the disabled button. The event filter keeps that widget on the button's geometry and
 * turns a press on the declaration text into a tick.
 */
#include "vat/CVAT_ReturnSubmitDeclarationDialog.h"

#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CShared_Window.h"
#include "records/CDataIO.h"
#include "records/CJson_Business.h"
#include "records/CObscuredStrings.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

const QString KDeclarationAgent =
    QStringLiteral("I confirm that my client has received a copy of the information contained in this return and "
                   "approved the information as being correct and complete to the best of their knowledge and belief.");
const QString KDeclarationBusiness =
    QStringLiteral("When you submit this VAT return you are making a legal declaration that the information is true "
                   "and complete. A false declaration can result in prosecution.");
const QString KDeclarationWarning =
    QStringLiteral("You have opted for certain box values to be calculated and/or not used (set to zero). Please "
                   "ensure this decision is correct before submitting the VAT return.");
const QString KDeclarationNilReturnWarning =
    QStringLiteral("All box figures are assumed to be zero because Nil VAT Return is selected (ticked). Please ensure "
                   "this decision is correct before submitting the VAT return.");
const QString KDeclarationSubmitDisabledHint = QStringLiteral(
    "To continue the submission, click the declaration check box (above) to confirm your understanding.");

TVAT_ReturnSubmitDeclarationDialog::TVAT_ReturnSubmitDeclarationDialog(QWidget *AOwner, bool AWarnings,
                                                                       bool ANilReturn)
    : TFormStyle_Dialog1(AOwner) {
  setObjectName(QStringLiteral("VAT_ReturnSubmitDeclarationDialog"));
  setWindowTitle(QStringLiteral("Submit VAT Return Declaration"));
  Dialog1LabelTitle->setText(QStringLiteral("Submit VAT Return Declaration"));
  Dialog1LabelInformation->setText(QStringLiteral("Read the declaration then tick the checkbox"));
  Dialog1ContentDetailsLabel->setText(QStringLiteral("Declaration"));
  Dialog1ButtonOk->setText(QStringLiteral("Submit"));
  Dialog1ButtonCancel->setText(QStringLiteral("Cancel"));
  // 351 is the height with the warning panel showing; the constructor takes 16 + 72 from it when
  // the panel is hidden.
  SetClientSize(724, 351, true);

  // The height of 72 and the top margin of 16 given below are the sum the constructor removes when
  // there are no warnings, so changing either also means changing that sum.
  WarningPanel = new TPanel(Dialog1ContentDetailsPanel, QStringLiteral("WarningPanel"));
  WarningPanel->setFixedHeight(72);
  WarningPanel->SetFlatBorder(true);
  WarningPanel->SetColor(TColorToQColor(0xD2E1FF));
  WarningImage = new TImage(WarningPanel, QStringLiteral("WarningImage"));
  WarningImage->setFixedWidth(20);
  LoadImageResource(WarningImage, QStringLiteral("Warning_Orange"));
  WarningLabel = NewLabel(WarningPanel, QStringLiteral("WarningLabel"), 0, {}, KDeclarationWarning);
  WarningLabel->setWordWrap(true);
  WarningLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  WarningPanel->Dock()->Add(WarningImage, TAlign::alLeft, QMargins(12, 0, 0, 0));
  WarningPanel->Dock()->Add(WarningLabel, TAlign::alClient, QMargins(12, 4, 12, 4));

  DeclarationPanel = new TPanel(Dialog1ContentDetailsPanel, QStringLiteral("DeclarationPanel"));
  DeclarationCheckBox = new QCheckBox(DeclarationPanel);
  DeclarationCheckBox->setObjectName(QStringLiteral("DeclarationCheckBox"));
  DeclarationCheckBox->setFixedWidth(20);
  DeclarationLabel = NewLabel(DeclarationPanel, QStringLiteral("DeclarationLabel"), 0);
  DeclarationLabel->setWordWrap(true);
  DeclarationLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Sends presses on the declaration text to eventFilter, which ticks or unticks the box for them.
  DeclarationLabel->installEventFilter(this);
  DeclarationPanel->Dock()->Add(DeclarationCheckBox, TAlign::alLeft, QMargins(20, 0, 0, 0));
  DeclarationPanel->Dock()->Add(DeclarationLabel, TAlign::alClient, QMargins(8, 0, 16, 0));

  TDockLayout *details = Dialog1ContentDetailsPanel->Dock();
  details->Add(WarningPanel, TAlign::alTop, QMargins(16, 16, 16, 0));
  details->Add(DeclarationPanel, TAlign::alClient);

  // Lies over the Submit button and carries its explanation while the button is disabled: the
  // pointer resting on the disabled button then shows why it cannot be pressed.
  ButtonPaintBox = new QWidget(Dialog1ButtonPanel);
  ButtonPaintBox->setObjectName(QStringLiteral("ButtonPaintBox"));
  // The widget paints no background of its own, so the button stays visible beneath it.
  ButtonPaintBox->setAttribute(Qt::WA_NoSystemBackground);
  // The button's moves and resizes reach eventFilter, which keeps the covering widget exactly over
  // the button.
  Dialog1ButtonOk->installEventFilter(this);

  // The declaration is what the user answers first; Enter then cannot reach Cancel by accident.
  QWidget::setTabOrder(DeclarationCheckBox, Dialog1ButtonOk);
  QWidget::setTabOrder(Dialog1ButtonOk, Dialog1ButtonCancel);

  // clicked is emitted for the user's click and for click(), not for setChecked. The button state
  // is therefore also refreshed at the end of the constructor and in showEvent.
  connect(DeclarationCheckBox, &QCheckBox::clicked, this, [this] { UpdateSubmitButton(); });

  if (!AWarnings) {
    WarningPanel->hide();
    // The declaration moves up without a gap: the dialog loses the panel and its top margin.
    SetClientSize(724, 351 - (16 + 72), true);
  }
  // The nil-return wording replaces the calculated-box warning in the same panel. With ANilReturn
  // set but AWarnings not set, the panel stays hidden.
  if (ANilReturn)
    WarningLabel->setText(KDeclarationNilReturnWarning);
  // Sets the starting state: a new check box is unticked, so Submit starts disabled and carries
  // the explaining tooltip.
  UpdateSubmitButton();
}

void TVAT_ReturnSubmitDeclarationDialog::FormCreate() {
  TFormStyle_Dialog1::FormCreate();
  // A business that names an agent is submitted by that agent, also when the agent's record has
  // gone from the data folder.
  int agentIndex = -1;
  // A nonzero AgentState is taken to mean that the business names an agent; agentIndex is filled
  // but not used here. With no DataIO or no business, the business wording is used.
  bool agent = DataIO && DataIO->Business() && DataIO->AgentState(DataIO->Business()->AgentGUID(), agentIndex) != 0;
  DeclarationLabel->setText(agent ? KDeclarationAgent : KDeclarationBusiness);
}

void TVAT_ReturnSubmitDeclarationDialog::SetHints() {
  DeclarationCheckBox->setToolTip(ObscuredStrings->GetHint(QStringLiteral("SubmissionDeclaration_CheckBox_Confirm")));
  Dialog1ButtonOk->setToolTip(ObscuredStrings->GetHint(QStringLiteral("SubmissionDeclaration_Button_Submit")));
  Dialog1ButtonCancel->setToolTip(ObscuredStrings->GetHint(QStringLiteral("SubmissionDeclaration_Button_Cancel")));
}

void TVAT_ReturnSubmitDeclarationDialog::showEvent(QShowEvent *AEvent) {
  TFormStyle_Dialog1::showEvent(AEvent);
  // The button's geometry can change while the dialog is laid out for showing, so the covering
  // widget is placed again here.
  UpdateSubmitButton();
  // Focus starts on the declaration, which the tab order set in the constructor also puts first.
  DeclarationCheckBox->setFocus();
}

bool TVAT_ReturnSubmitDeclarationDialog::eventFilter(QObject *AWatched, QEvent *AEvent) {
  // Any mouse button pressed on the declaration's text ticks or unticks it.
  if (AWatched == DeclarationLabel && AEvent->type() == QEvent::MouseButtonPress) {
    // Going through click() emits clicked, so UpdateSubmitButton runs just as for a click on the
    // box itself. Returning true keeps the label from handling the press.
    DeclarationCheckBox->click();
    return true;
  }
  if (AWatched == Dialog1ButtonOk && (AEvent->type() == QEvent::Move || AEvent->type() == QEvent::Resize))
    ButtonPaintBox->setGeometry(Dialog1ButtonOk->geometry());
  // All other events, and these two once the widget is placed, go on to the base class filter.
  return TFormStyle_Dialog1::eventFilter(AWatched, AEvent);
}

void TVAT_ReturnSubmitDeclarationDialog::UpdateSubmitButton() {
  const bool ticked = DeclarationCheckBox->isChecked();
  Dialog1ButtonOk->setEnabled(ticked);
  ButtonPaintBox->setGeometry(Dialog1ButtonOk->geometry());
  // The tooltip is empty while the declaration is ticked, so nothing shows over an enabled Submit.
  ButtonPaintBox->setToolTip(ticked ? QString() : KDeclarationSubmitDisabledHint);
  // While Submit can be pressed the box lets every click through to it.
  ButtonPaintBox->setAttribute(Qt::WA_TransparentForMouseEvents, ticked);
  // Raised every time, because it must stay above the button to receive the pointer while Submit
  // is disabled.
  ButtonPaintBox->raise();
}
