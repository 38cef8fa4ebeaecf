/*
 * Builds a resizable base window from docked panels: a title strip with two clickable icons, an
 * information line, a bordered content area whose scroll box holds a tall inner panel, and a
 * bottom row with Close and Ok. The constructor only creates, sizes and docks the widgets.
 * FormCreate later centres the window, sets hints and tooltips, and restores the stored position
 * and size when the constructor flags ask for it. FormClose stores them again. The content scroll
 * box moves a fixed distance per wheel event, and FormCreate sets that step.
 */
#include "framework/CFormStyle_Form1.h"

#include "framework/CFormPlacement.h"
#include "framework/CFormStyle_Dialog1.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CShared_Window.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
// Colours shared by the layout: the accent fills the separator bar, the second fills the details
// panel and the grey marks secondary labels.
const QColor KAccent(1, 146, 140);
const QColor KDetails(200, 230, 230);
const QColor KGrey(128, 128, 128);
} // namespace

TScrollBox::TScrollBox(QWidget *AParent) : QScrollArea(AParent) {}

// The size of the wheel turn is ignored. Any event with a zero or negative vertical delta moves
// one single step down, and any positive delta one step up, so the step set in FormCreate is the
// whole scroll for each event.
void TScrollBox::wheelEvent(QWheelEvent *AEvent) {
  QScrollBar *bar = verticalScrollBar();
  if (AEvent->angleDelta().y() <= 0)
    bar->setValue(bar->value() + bar->singleStep());
  else
    bar->setValue(bar->value() - bar->singleStep());
  // Accepting the event keeps it from propagating to parent widgets, so an enclosing scroll area
  // does not scroll as well.
  AEvent->accept();
}

// Only lays out the widgets. Settings are neither read nor written here; that waits for FormCreate
// and FormClose, which consult the two flags stored below.
TFormStyle_Form1::TFormStyle_Form1(QWidget *AOwner, bool ASavePosition, bool ASaveSize)
    : TForm(AOwner), FSavePosition(ASavePosition), FSaveSize(ASaveSize) {
  auto *dock = new TDockLayout(this);

  Form1LabelTitlePanel = new TPanel(this, QStringLiteral("Form1LabelTitlePanel"));
  Form1LabelTitlePanel->setFixedHeight(26);
  Form1LabelTitleLeft = NewLabel(Form1LabelTitlePanel, QStringLiteral("Form1LabelTitleLeft"), 19);
  Form1LabelTitleRight = NewLabel(Form1LabelTitlePanel, QStringLiteral("Form1LabelTitleRight"), 13, KGrey);
  Form1LabelTitleRight->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  Form1LabelTitleGuidance = new TImage(Form1LabelTitlePanel, QStringLiteral("Form1LabelTitleGuidance"));
  Form1LabelTitleHelp = new TImage(Form1LabelTitlePanel, QStringLiteral("Form1LabelTitleHelp"));
  // Both icons get the same fixed 24 by 26 size, which matches the 26-pixel height of the title
  // strip, and a hand cursor to show they can be clicked.
  for (TImage *image : {Form1LabelTitleHelp, Form1LabelTitleGuidance}) {
    image->setFixedSize(24, 26);
    image->setCursor(Qt::PointingHandCursor);
  }
  LoadImageResource(Form1LabelTitleHelp, QStringLiteral("Help_Green"));
  LoadImageResource(Form1LabelTitleGuidance, QStringLiteral("Guidance_Green"));
  TDockLayout *title = Form1LabelTitlePanel->Dock();
  title->Add(Form1LabelTitleHelp, TAlign::alRight, QMargins(4, 0, 0, 0));
  title->Add(Form1LabelTitleGuidance, TAlign::alRight, QMargins(4, 0, 0, 0));
  // The 2-pixel bottom margin lifts the smaller, bottom-aligned right-hand text slightly off the
  // strip's lower edge.
  title->Add(Form1LabelTitleRight, TAlign::alRight, QMargins(16, 0, 0, 2));
  title->Add(Form1LabelTitleLeft, TAlign::alClient);

  Form1LabelInformationPanel = new TPanel(this, QStringLiteral("Form1LabelInformationPanel"));
  Form1LabelInformationPanel->setFixedHeight(21);
  Form1LabelInformationLeft = NewLabel(Form1LabelInformationPanel, QStringLiteral("Form1LabelInformationLeft"), 16, KGrey);
  Form1LabelInformationRight = NewLabel(Form1LabelInformationPanel, QStringLiteral("Form1LabelInformationRight"), 13);
  Form1LabelInformationRight->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  Form1LabelInformationPanel->Dock()->Add(Form1LabelInformationRight, TAlign::alRight, QMargins(16, 0, 0, 2));
  Form1LabelInformationPanel->Dock()->Add(Form1LabelInformationLeft, TAlign::alClient);

  Form1ButtonPanel = new TPanel(this, QStringLiteral("Form1ButtonPanel"));
  Form1ButtonPanel->setFixedHeight(25);
  Form1ButtonClose = new QPushButton(QStringLiteral("Close"), Form1ButtonPanel);
  Form1ButtonClose->setObjectName(QStringLiteral("Form1ButtonClose"));
  Form1ButtonOk = new QPushButton(QStringLiteral("Ok"), Form1ButtonPanel);
  Form1ButtonOk->setObjectName(QStringLiteral("Form1ButtonOk"));
  Form1ButtonOk->setDefault(true);
  for (QPushButton *b : {Form1ButtonClose, Form1ButtonOk})
    b->setFixedSize(75, 25);
  // Ok closes with mrOk and Close with mrCancel. Close is also registered as the cancel button,
  // while Ok is the default push button.
  SetButtonModalResult(Form1ButtonOk, mrOk);
  SetButtonModalResult(Form1ButtonClose, mrCancel);
  SetCancelButton(Form1ButtonClose);
  Form1ButtonPanel->Dock()->Add(Form1ButtonClose, TAlign::alRight);
  // The 8-pixel right margin on Ok keeps it apart from Close in the bottom row.
  Form1ButtonPanel->Dock()->Add(Form1ButtonOk, TAlign::alRight, QMargins(0, 0, 8, 0));

  Form1ContentPanel = new TPanel(this, QStringLiteral("Form1ContentPanel"));
  Form1ContentPanel->SetFlatBorder(true);
  Form1ContentScrollBox = new TScrollBox(Form1ContentPanel);
  Form1ContentScrollBox->setObjectName(QStringLiteral("Form1ContentScrollBox"));
  Form1ContentScrollBox->setFrameShape(QFrame::NoFrame);
  Form1ContentScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With widget resizing on and the horizontal bar off, the inner panel follows the viewport's
  // width and only its height can exceed the view, so scrolling is vertical only.
  Form1ContentScrollBox->setWidgetResizable(true);
  // The panel is created without a parent; setWidget below reparents it into the scroll area,
  // which then owns it.
  auto *inner = new TPanel(nullptr, QStringLiteral("Form1ContentScrollBoxContents"));
  inner->setAutoFillBackground(false);
  // The content's vertical range.
  inner->setMinimumHeight(600);
  Form1ContentScrollBox->setWidget(inner);
  // Background filling is switched off on the inner panel, the viewport and the scroll box, so the
  // content panel's own background shows through all three layers.
  Form1ContentScrollBox->viewport()->setAutoFillBackground(false);
  Form1ContentScrollBox->setAutoFillBackground(false);
  Form1ContentDetailsSeperator = new TPanel(inner, QStringLiteral("Form1ContentDetailsSeperator"));
  Form1ContentDetailsSeperator->setFixedHeight(2);
  Form1ContentDetailsSeperator->SetColor(KAccent);
  Form1ContentDetailsLabelPanel = new TPanel(inner, QStringLiteral("Form1ContentDetailsLabelPanel"));
  Form1ContentDetailsLabelPanel->setFixedHeight(21);
  Form1ContentDetailsLabelLeft =
      NewLabel(Form1ContentDetailsLabelPanel, QStringLiteral("Form1ContentDetailsLabelLeft"), 16);
  Form1ContentDetailsLabelRight =
      NewLabel(Form1ContentDetailsLabelPanel, QStringLiteral("Form1ContentDetailsLabelRight"), 13, KGrey);
  Form1ContentDetailsLabelRight->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  Form1ContentDetailsLabelPanel->Dock()->Add(Form1ContentDetailsLabelLeft, TAlign::alLeft);
  Form1ContentDetailsLabelPanel->Dock()->Add(Form1ContentDetailsLabelRight, TAlign::alRight, QMargins(0, 0, 0, 2));
  Form1ContentDetailsPanel = new TPanel(inner, QStringLiteral("Form1ContentDetailsPanel"));
  Form1ContentDetailsPanel->setFixedHeight(461);
  Form1ContentDetailsPanel->SetFlatBorder(true);
  Form1ContentDetailsPanel->SetColor(KDetails);
  // Stacked with these margins, the content uses 2 + 4 (separator) + 21 (label) + 8 + 461
  // (details) = 496 pixels, which fits inside the inner panel's 600-pixel minimum height.
  inner->Dock()->Add(Form1ContentDetailsSeperator, TAlign::alTop, QMargins(0, 0, 8, 4));
  inner->Dock()->Add(Form1ContentDetailsLabelPanel, TAlign::alTop, QMargins(0, 0, 8, 0));
  inner->Dock()->Add(Form1ContentDetailsPanel, TAlign::alTop, QMargins(0, 8, 8, 0));
  Form1ContentPanel->Dock()->Add(Form1ContentScrollBox, TAlign::alClient, QMargins(16, 16, 16, 16));

  // Every outer item keeps 16-pixel left and right margins, so the strips, the button row and the
  // content area line up on both sides.
  dock->Add(Form1LabelTitlePanel, TAlign::alTop, QMargins(16, 8, 16, 0));
  dock->Add(Form1LabelInformationPanel, TAlign::alTop, QMargins(16, 0, 16, 0));
  dock->Add(Form1ButtonPanel, TAlign::alBottom, QMargins(16, 0, 16, 16));
  dock->Add(Form1ContentPanel, TAlign::alClient, QMargins(16, 8, 16, 16));

  SetClientSize(566, 422, false);
}

// Centring comes first so that a restored position, when the flag asks for one, replaces the
// centred one; the size is restored after that.
void TFormStyle_Form1::FormCreate() {
  CentreOnOwner(this);
  SetHints();
  Form1LabelTitleGuidance->setToolTip(KGuidanceImageHint);
  Form1LabelTitleHelp->setToolTip(KHelpImageHint);
  if (FSavePosition)
    RestoreFormPosition(this);
  if (FSaveSize)
    RestoreFormSize(this);
  // The wheel step is 16 millimetres converted to this window's pixels, so each wheel event in
  // TScrollBox scrolls the same physical distance on screens of any density.
  Form1ContentScrollBox->verticalScrollBar()->setSingleStep(MMToPixels(this, 16));
}

// Stores only what the constructor flags asked for, the same pair that FormCreate restores.
void TFormStyle_Form1::FormClose() {
  if (FSavePosition)
    SaveFormPosition(this);
  if (FSaveSize)
    SaveFormSize(this);
}
