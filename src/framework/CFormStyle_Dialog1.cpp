/*
 * Builds a fixed-size dialog with four parts, laid out with dock layouts. At the top is a title
 * row with a label and two clickable images. Below it is a grey information line. Next is a
 * bordered content panel holding an accent separator, a details label and a tinted details panel.
 * At the bottom is a row with the Ok and Cancel buttons. Ok and Cancel close the dialog with their
 * modal results, and Esc presses Cancel. FormCreate runs the descendant's SetHints, then sets the
 * tooltips of the two title images. Each show the program makes centres the dialog on its owner.
 */
#include "framework/CFormStyle_Dialog1.h"

#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CShared_Window.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

// These are the tooltips of the two title images, assigned in FormCreate.
const QString KGuidanceImageHint = QStringLiteral("View the associated HMRC guidance on GOV.UK");
const QString KHelpImageHint = QStringLiteral("View the associated Vornalk help topic on the Vornalk website");

namespace {
// Three colours: the accent fills the two-pixel separator, KDetails tints the details panel, and
// KGrey colours the information text.
const QColor KAccent(1, 146, 140);
const QColor KDetails(200, 230, 230);
const QColor KGrey(128, 128, 128);
} // namespace

TFormStyle_Dialog1::TFormStyle_Dialog1(QWidget *AOwner) : TForm(AOwner) {
  auto *dock = new TDockLayout(this);

  Dialog1LabelTitlePanel = new TPanel(this, QStringLiteral("Dialog1LabelTitlePanel"));
  Dialog1LabelTitlePanel->setFixedHeight(26);
  Dialog1LabelTitle = NewLabel(Dialog1LabelTitlePanel, QStringLiteral("Dialog1LabelTitle"), 19);
  Dialog1LabelTitleHelp = new TImage(Dialog1LabelTitlePanel, QStringLiteral("Dialog1LabelTitleHelp"));
  Dialog1LabelTitleGuidance = new TImage(Dialog1LabelTitlePanel, QStringLiteral("Dialog1LabelTitleGuidance"));
  for (TImage *image : {Dialog1LabelTitleHelp, Dialog1LabelTitleGuidance}) {
    // The images are as tall as the 26-pixel title row. The hand cursor marks them as clickable.
    image->setFixedSize(24, 26);
    image->setCursor(Qt::PointingHandCursor);
  }
  LoadImageResource(Dialog1LabelTitleHelp, QStringLiteral("Help_Green"));
  LoadImageResource(Dialog1LabelTitleGuidance, QStringLiteral("Guidance_Green"));
  TDockLayout *title = Dialog1LabelTitlePanel->Dock();
  title->Add(Dialog1LabelTitle, TAlign::alLeft);
  // Both images dock on the right, with 4 pixels on their left to keep them apart.
  title->Add(Dialog1LabelTitleHelp, TAlign::alRight, QMargins(4, 0, 0, 0));
  title->Add(Dialog1LabelTitleGuidance, TAlign::alRight, QMargins(4, 0, 0, 0));

  Dialog1LabelInformation = NewLabel(this, QStringLiteral("Dialog1LabelInformation"), 16, KGrey);

  Dialog1ButtonPanel = new TPanel(this, QStringLiteral("Dialog1ButtonPanel"));
  Dialog1ButtonPanel->setFixedHeight(25);
  Dialog1ButtonCancel = new QPushButton(QStringLiteral("Cancel"), Dialog1ButtonPanel);
  Dialog1ButtonCancel->setObjectName(QStringLiteral("Dialog1ButtonCancel"));
  Dialog1ButtonOk = new QPushButton(QStringLiteral("Ok"), Dialog1ButtonPanel);
  Dialog1ButtonOk->setObjectName(QStringLiteral("Dialog1ButtonOk"));
  // As the default button, Ok is the one that Enter presses.
  Dialog1ButtonOk->setDefault(true);
  for (QPushButton *b : {Dialog1ButtonCancel, Dialog1ButtonOk})
    b->setFixedSize(75, 25);
  // A click sets the result before the button's own handlers run. A handler can set mrNone to keep
  // the dialog open.
  SetButtonModalResult(Dialog1ButtonOk, mrOk);
  SetButtonModalResult(Dialog1ButtonCancel, mrCancel);
  SetCancelButton(Dialog1ButtonCancel);
  Dialog1ButtonPanel->Dock()->Add(Dialog1ButtonCancel, TAlign::alRight);
  // The 8-pixel right margin spaces Ok from Cancel.
  Dialog1ButtonPanel->Dock()->Add(Dialog1ButtonOk, TAlign::alRight, QMargins(0, 0, 8, 0));
  // Tab goes from Ok to Cancel.
  QWidget::setTabOrder(Dialog1ButtonOk, Dialog1ButtonCancel);

  Dialog1ContentPanel = new TPanel(this, QStringLiteral("Dialog1ContentPanel"));
  Dialog1ContentPanel->SetFlatBorder(true);
  Dialog1ContentDetailsSeperator = new TPanel(Dialog1ContentPanel, QStringLiteral("Dialog1ContentDetailsSeperator"));
  Dialog1ContentDetailsSeperator->setFixedHeight(2);
  Dialog1ContentDetailsSeperator->SetColor(KAccent);
  Dialog1ContentDetailsLabel = NewLabel(Dialog1ContentPanel, QStringLiteral("Dialog1ContentDetailsLabel"), 16);
  Dialog1ContentDetailsPanel = new TPanel(Dialog1ContentPanel, QStringLiteral("Dialog1ContentDetailsPanel"));
  Dialog1ContentDetailsPanel->SetFlatBorder(true);
  Dialog1ContentDetailsPanel->SetColor(KDetails);
  TDockLayout *content = Dialog1ContentPanel->Dock();
  // The content's children sit 16 pixels in from the panel's sides. The details panel keeps 16
  // pixels below it as well.
  content->Add(Dialog1ContentDetailsSeperator, TAlign::alTop, QMargins(16, 16, 16, 4));
  content->Add(Dialog1ContentDetailsLabel, TAlign::alTop, QMargins(16, 0, 16, 0));
  content->Add(Dialog1ContentDetailsPanel, TAlign::alClient, QMargins(16, 8, 16, 16));

  dock->Add(Dialog1LabelTitlePanel, TAlign::alTop, QMargins(16, 8, 16, 0));
  dock->Add(Dialog1LabelInformation, TAlign::alTop, QMargins(16, 0, 16, 0));
  dock->Add(Dialog1ButtonPanel, TAlign::alBottom, QMargins(16, 0, 16, 16));
  dock->Add(Dialog1ContentPanel, TAlign::alClient, QMargins(16, 8, 16, 16));

  // The client area is fixed at 586 by 350, so the user cannot resize the dialog.
  SetClientSize(586, 350, true);
}

void TFormStyle_Dialog1::FormCreate() {
  // A tooltip that a descendant's SetHints gives either title image is replaced by the two
  // assignments that follow.
  SetHints();
  Dialog1LabelTitleGuidance->setToolTip(KGuidanceImageHint);
  Dialog1LabelTitleHelp->setToolTip(KHelpImageHint);
}

void TFormStyle_Dialog1::showEvent(QShowEvent *AEvent) {
  TForm::showEvent(AEvent);
  // Placed at the centre of its owner window.
  if (!AEvent->spontaneous())
    CentreForm(this, parentWidget() ? parentWidget()->window() : nullptr);
}
