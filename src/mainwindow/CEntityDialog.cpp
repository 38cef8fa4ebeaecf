/*
 * Builds and runs the add or amend dialog for an agent, business or taxpayer record. The
 * constructor creates every field panel for all three kinds, wires the handlers and runs
 * FormCreate at once. FormCreate then hides the panels the kind does not use, shrinking the
 * window, sets the titles and fills the agent list from DataIO. The VAT number lookup and a change
 * of agent ask the online service for the name, the address and a proof-of-check reference shown
 * beside the number. Save closes only when CanSave passes, and in sandbox mode Create fills the
 * fields from a newly created test user.
 */
#include "mainwindow/CEntityDialog.h"

#include "framework/CApplication.h"
#include "framework/CCombo.h"
#include "framework/CGenericInformationDialog.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CShared_Window.h"
#include "framework/CWebLinks.h"
#include "online/CMTD.h"
#include "online/CMTD_Edits.h"
#include "online/CMTD_IT.h"
#include "online/CMTD_VAT.h"
#include "records/CDataIO.h"
#include "records/CObscuredStrings.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {

// This is the designed width of the caption column; LabelWidth widens it when the font needs more
// room.
constexpr int KLabelWidth = 164;
// This is the height of a one-line panel. AddPanel also uses it to tell one-line panels from memo
// panels, which are any other height.
constexpr int KLineHeight = 25;
constexpr int KMemoHeight = 94;
// This gap is left below each panel. HidePanel takes it off the window together with the panel's
// own height.
constexpr int KPanelGap = 8;

// Help pages of the title's help image (a taxpayer has none).
constexpr int KLinkAddBusiness = 32;
constexpr int KLinkAmendBusiness = 33;
constexpr int KLinkAddAgent = 36;
constexpr int KLinkAmendAgent = 37;

// Tooltips are empty while the hint store has not been set up.
QString Hint(const QString &AKey) { return ObscuredStrings ? ObscuredStrings->GetHint(AKey) : QString(); }

// The labels' column: the designed width, or wider where this font needs it for the longest
// caption, so that no caption is cut and the fields still line up.
int LabelWidth(const QFontMetrics &AMetrics) {
  int widest = 0;
  // The list covers every caption AddPanel is given, so the widest of them sets the column for all
  // panels.
  for (const char *caption : {"VAT registration number:", "National Insurance number:", "Name:", "Address:", "Notes:",
                              "Agent:", "Enrolled HMRC service:", "Active:"})
    widest = std::max(widest, AMetrics.horizontalAdvance(QString::fromLatin1(caption)));
  // The column is eight pixels wider than the widest caption. If "National Insurance number:"
  // measures 170, the column is 178; a font where every caption measures 156 or less keeps 164.
  return std::max(KLabelWidth, widest + 8);
}

} // namespace

QString EntityDialogIOName(TEntityDialog_IO AIO) {
  // Only edioAdd gives "Add"; every other value gives "Amend".
  return AIO == TEntityDialog_IO::edioAdd ? QStringLiteral("Add") : QStringLiteral("Amend");
}

QString DataIOTypeName(TDataIO_Type AType) {
  switch (AType) {
  case TDataIO_Type::diotAgent:
    return QStringLiteral("Agent");
  case TDataIO_Type::diotBusiness:
    return QStringLiteral("Business");
  case TDataIO_Type::diotTaxPayer:
    break;
  }
  // "Taxpayer" is returned for diotTaxPayer and also for any value the switch does not list.
  return QStringLiteral("Taxpayer");
}

// Panels are docked to the top in the order they are added here, which fixes their order on
// screen. Hidden ones are removed later, in FormCreate.
TEntityDialog::TEntityDialog(QWidget *AOwner, TEntityDialog_IO AIO, TDataIO_Type AEntity)
    : TFormStyle_Dialog1(AOwner), FEntity(AEntity), FIO(AIO) {
  setObjectName(QStringLiteral("EntityDialog"));
  Dialog1ButtonOk->setText(QStringLiteral("Save"));
  SetClientSize(618, 619, true);

  // An empty panel 16 pixels high is docked first, ahead of every field panel.
  Panel1 = new TPanel(Dialog1ContentDetailsPanel, QStringLiteral("Panel1"));
  Panel1->setFixedHeight(16);
  Dialog1ContentDetailsPanel->Dock()->Add(Panel1, TAlign::alTop, QMargins(16, 0, 16, KPanelGap));

  VrnPanel = AddPanel(QStringLiteral("VrnPanel"), QStringLiteral("VAT registration number:"), KLineHeight);
  VrnEdit = new QLineEdit(VrnPanel);
  VrnEdit->setObjectName(QStringLiteral("VrnEdit"));
  VrnEdit->setFixedWidth(100);
  VrnEdit->setMaxLength(12);
  // The validator allows digits only, up to 12 of them. It also lets an empty text through, so an
  // empty number is caught by CanSave at Save time.
  VrnEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,12}")), VrnEdit));
  VrnLookup = new QPushButton(QStringLiteral("Lookup"), VrnPanel);
  VrnLookup->setObjectName(QStringLiteral("VrnLookup"));
  VrnLookup->setFixedWidth(75);
  // This read-only, frameless field cannot take focus and shows the proof-of-check reference in
  // grey beside the Lookup button.
  VrnPOCR = new QLineEdit(VrnPanel);
  VrnPOCR->setObjectName(QStringLiteral("VrnPOCR"));
  VrnPOCR->setReadOnly(true);
  VrnPOCR->setFrame(false);
  VrnPOCR->setFocusPolicy(Qt::NoFocus);
  {
    QPalette pal = VrnPOCR->palette();
    pal.setColor(QPalette::Text, QColor(128, 128, 128));
    pal.setColor(QPalette::Base, Qt::transparent);
    VrnPOCR->setPalette(pal);
  }
  VrnPanel->Dock()->Add(VrnEdit, TAlign::alLeft);
  VrnPanel->Dock()->Add(VrnLookup, TAlign::alLeft, QMargins(8, 0, 0, 0));
  VrnPanel->Dock()->Add(VrnPOCR, TAlign::alClient, QMargins(8, 0, 0, 0));
  // A reference longer than the room left shows from its start, not scrolled to its end.
  connect(VrnPOCR, &QLineEdit::textChanged, VrnPOCR, [this] { VrnPOCR->setCursorPosition(0); });

  NinPanel = AddPanel(QStringLiteral("NinPanel"), QStringLiteral("National Insurance number:"), KLineHeight);
  NinEdit = new QLineEdit(NinPanel);
  NinEdit->setObjectName(QStringLiteral("NinEdit"));
  NinEdit->setFixedWidth(100);
  NinEdit->setMaxLength(9);
  NinPanel->Dock()->Add(NinEdit, TAlign::alLeft);

  NamePanel = AddPanel(QStringLiteral("NamePanel"), QStringLiteral("Name:"), KLineHeight);
  NameEdit = new QLineEdit(NamePanel);
  NameEdit->setObjectName(QStringLiteral("NameEdit"));
  NameEdit->setMaxLength(128);
  NamePanel->Dock()->Add(NameEdit, TAlign::alClient);

  // Each memo keeps its vertical scroll bar always on. Tab moves the focus on instead of typing a
  // tab into the text.
  const auto memo = [](TPanel *APanel, const QString &AName) {
    auto *edit = new QPlainTextEdit(APanel);
    edit->setObjectName(AName);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setTabChangesFocus(true);
    APanel->Dock()->Add(edit, TAlign::alClient);
    return edit;
  };
  AddressPanel = AddPanel(QStringLiteral("AddressPanel"), QStringLiteral("Address:"), KMemoHeight);
  AddressMemo = memo(AddressPanel, QStringLiteral("AddressMemo"));
  NotesPanel = AddPanel(QStringLiteral("NotesPanel"), QStringLiteral("Notes:"), KMemoHeight);
  NotesMemo = memo(NotesPanel, QStringLiteral("NotesMemo"));

  AgentPanel = AddPanel(QStringLiteral("AgentPanel"), QStringLiteral("Agent:"), KLineHeight);
  AgentCombo = new TCombo(AgentPanel, QStringLiteral("AgentCombo"));
  AgentPanel->Dock()->Add(AgentCombo, TAlign::alClient);

  EnrolledPanel = AddPanel(QStringLiteral("EnrolledPanel"), QStringLiteral("Enrolled HMRC service:"), KLineHeight);
  EnrolledIT = new QCheckBox(QStringLiteral(" Income Tax "), EnrolledPanel);
  EnrolledIT->setObjectName(QStringLiteral("EnrolledIT"));
  EnrolledVAT = new QCheckBox(QStringLiteral(" Value Added Tax "), EnrolledPanel);
  EnrolledVAT->setObjectName(QStringLiteral("EnrolledVAT"));
  EnrolledPanel->Dock()->Add(EnrolledIT, TAlign::alLeft);
  EnrolledPanel->Dock()->Add(EnrolledVAT, TAlign::alLeft, QMargins(16, 0, 0, 0));

  ActivePanel = AddPanel(QStringLiteral("ActivePanel"), QStringLiteral("Active:"), KLineHeight);
  ActiveCombo = new TCombo(ActivePanel, QStringLiteral("ActiveCombo"));
  ActiveCombo->addItems({QStringLiteral("No"), QStringLiteral("Yes")});
  // Item 0 is "No" and item 1 is "Yes", so a new record starts as active.
  ActiveCombo->setCurrentIndex(1);
  ActiveCombo->setFixedWidth(64);
  ActivePanel->Dock()->Add(ActiveCombo, TAlign::alLeft);

  // The Create button sits at the left of the button row; FormCreate decides whether it is shown.
  ButtonCreate = new QPushButton(QStringLiteral("Create"), Dialog1ButtonPanel);
  ButtonCreate->setObjectName(QStringLiteral("ButtonCreate"));
  ButtonCreate->setFixedSize(75, 25);
  Dialog1ButtonPanel->Dock()->Add(ButtonCreate, TAlign::alLeft);

  for (QWidget *w : std::initializer_list<QWidget *>{VrnEdit, VrnLookup, NinEdit, NameEdit, AddressMemo, NotesMemo,
                                                     AgentCombo, EnrolledIT, EnrolledVAT, ActiveCombo, ButtonCreate,
                                                     Dialog1ButtonOk, Dialog1ButtonCancel})
    w->setFocusPolicy(w->focusPolicy() == Qt::NoFocus ? Qt::NoFocus : Qt::StrongFocus);
  // The tab chain runs down the form from the VAT number to Save. Hidden controls are passed over,
  // so the same chain serves all three kinds.
  QWidget::setTabOrder(VrnEdit, VrnLookup);
  QWidget::setTabOrder(VrnLookup, NinEdit);
  QWidget::setTabOrder(NinEdit, NameEdit);
  QWidget::setTabOrder(NameEdit, AddressMemo);
  QWidget::setTabOrder(AddressMemo, NotesMemo);
  QWidget::setTabOrder(NotesMemo, AgentCombo);
  QWidget::setTabOrder(AgentCombo, EnrolledIT);
  QWidget::setTabOrder(EnrolledIT, EnrolledVAT);
  QWidget::setTabOrder(EnrolledVAT, ActiveCombo);
  QWidget::setTabOrder(ActiveCombo, ButtonCreate);
  QWidget::setTabOrder(ButtonCreate, Dialog1ButtonOk);

  // Save closes only once every check has passed.
  SetButtonModalResult(Dialog1ButtonOk, mrNone);
  connect(Dialog1ButtonOk, &QPushButton::clicked, this, Guarded([this] { ButtonOKClick(); }));
  // textChanged fires on setText as well as on typing, so a number filled in from code also clears
  // the old reference.
  connect(VrnEdit, &QLineEdit::textChanged, this, Guarded([this] { VrnEditChange(); }));
  connect(VrnLookup, &QPushButton::clicked, this, Guarded([this] { VrnLookupClick(); }));
  // activated fires only when the user picks an item, so the setCurrentIndex call in FormCreate
  // does not start a check.
  connect(AgentCombo, &QComboBox::activated, this, Guarded([this] { AgentComboChange(); }));
  connect(EnrolledIT, &QCheckBox::clicked, this, Guarded([this] { EnrolledITClick(); }));
  connect(EnrolledVAT, &QCheckBox::clicked, this, Guarded([this] { EnrolledVATClick(); }));
  connect(ButtonCreate, &QPushButton::clicked, this, Guarded([this] { ButtonCreateClick(); }));
  connect(Dialog1LabelTitleHelp, &TImage::clicked, this, Guarded([this] { Dialog1LabelTitleHelpClick(); }));
  // The National Insurance number is typed in capitals, whatever the keyboard gives.
  connect(NinEdit, &QLineEdit::textEdited, this, [this](const QString &AText) {
    // textEdited fires only on user edits, so the setText below does not call this handler again.
    const QString upper = AText.toUpper();
    if (upper == AText)
      return;
    // setText moves the cursor to the end. Restoring it means a letter typed at position 3 leaves
    // the cursor at 4, not at the end.
    const int cursor = NinEdit->cursorPosition();
    NinEdit->setText(upper);
    NinEdit->setCursorPosition(cursor);
  });

  // The caller fills the dialog as soon as it is constructed, so the creation handler runs now.
  EnsureCreated();
}

// Creates a fixed-height panel with its caption docked on the left and docks the panel below the
// earlier ones; the caller docks the field into the space that is left.
TPanel *TEntityDialog::AddPanel(const QString &AName, const QString &ACaption, int AHeight) {
  auto *panel = new TPanel(Dialog1ContentDetailsPanel, AName);
  panel->setFixedHeight(AHeight);
  // The label's name is the panel's name with its last five characters swapped for "Label", so
  // "VrnPanel" gives "VrnLabel".
  QLabel *label = NewLabel(panel, AName.left(AName.size() - 5) + QStringLiteral("Label"), 0, {}, ACaption);
  label->setFixedWidth(LabelWidth(label->fontMetrics()));
  // One-line panels centre their caption vertically. Memo panels put it at the top, four pixels
  // down.
  label->setAlignment(Qt::AlignLeft | (AHeight == KLineHeight ? Qt::AlignVCenter : Qt::AlignTop));
  if (AHeight != KLineHeight)
    label->setContentsMargins(0, 4, 0, 0);
  panel->Dock()->Add(label, TAlign::alLeft);
  Dialog1ContentDetailsPanel->Dock()->Add(panel, TAlign::alTop, QMargins(16, 0, 16, KPanelGap));
  return panel;
}

void TEntityDialog::HidePanel(TPanel *APanel) {
  // The early return keeps a second call from shrinking the window twice for the same panel.
  if (APanel->isHidden())
    return;
  APanel->hide();
  // Hiding a 25-pixel panel makes the dialog 25 + 8 = 33 pixels shorter; a memo panel takes off
  // 102.
  setFixedSize(width(), height() - APanel->height() - KPanelGap);
}

void TEntityDialog::FormCreate() {
  TFormStyle_Dialog1::FormCreate();
  // The window title and heading read, for example, "Amend Business" or "Add Agent".
  const QString title = EntityDialogIOName(FIO) + QLatin1Char(' ') + DataIOTypeName(FEntity);
  setWindowTitle(title);
  Dialog1LabelTitle->setText(title);
  Dialog1LabelTitleGuidance->hide();
  switch (FEntity) {
  case TDataIO_Type::diotAgent:
    Dialog1LabelInformation->setText(QStringLiteral("Specify details of an agent"));
    break;
  case TDataIO_Type::diotBusiness:
    Dialog1LabelInformation->setText(QStringLiteral("Specify details of a business you want to submit VAT for"));
    break;
  case TDataIO_Type::diotTaxPayer:
    Dialog1LabelInformation->setText(QStringLiteral("Specify details of a taxpayer you want to submit Income Tax for"));
    break;
  }
  Dialog1ContentDetailsLabel->setText(DataIOTypeName(FEntity) + QStringLiteral(" Details"));

  VrnPOCR->clear();
  // An agent keeps the VAT number (without the reference), name, address, notes, enrolled service
  // and active fields. A business keeps the VAT number with its reference, name, address, notes,
  // agent and active fields. A taxpayer keeps the National Insurance number in place of the VAT
  // number, and otherwise the same fields as a business.
  switch (FEntity) {
  case TDataIO_Type::diotAgent:
    HidePanel(NinPanel);
    HidePanel(AgentPanel);
    VrnPOCR->hide();
    break;
  case TDataIO_Type::diotBusiness:
    HidePanel(NinPanel);
    HidePanel(EnrolledPanel);
    break;
  case TDataIO_Type::diotTaxPayer:
    HidePanel(VrnPanel);
    HidePanel(EnrolledPanel);
    break;
  }
  // Lookup stays disabled until a number has been entered; VrnEditChange keeps it in step
  // afterwards.
  VrnLookup->setEnabled(!VrnEdit->text().isEmpty());
  if (!AgentPanel->isHidden() && DataIO) {
    FillComboTexts(AgentCombo, DataIO->EntityNames(TDataIO_Type::diotAgent));
    // An empty first item, selected by default, stands for "no agent". AgentComboIndex subtracts
    // it again.
    AgentCombo->insertItem(0, QString());
    AgentCombo->setCurrentIndex(0);
  }
  // Create appears only in sandbox mode, only when adding, and never for an agent.
  ButtonCreate->setVisible(SandboxMode && FIO == TEntityDialog_IO::edioAdd && FEntity != TDataIO_Type::diotAgent);
  (FEntity == TDataIO_Type::diotTaxPayer ? NinEdit : VrnEdit)->setFocus();
}

void TEntityDialog::SetHints() {
  // Hint keys are the mode, the kind and a suffix, such as "AddBusiness_EditBox_Name".
  QString prefix = EntityDialogIOName(FIO) + DataIOTypeName(FEntity);
  const auto hint = [&prefix](QWidget *AControl, const char *ASuffix) {
    AControl->setToolTip(Hint(prefix + QLatin1String(ASuffix)));
  };
  const bool agent = FEntity == TDataIO_Type::diotAgent;
  const bool taxPayer = FEntity == TDataIO_Type::diotTaxPayer;
  if (!taxPayer) {
    hint(VrnEdit, "_EditBox_VATRegistrationNumber");
    hint(VrnLookup, "_Button_Lookup");
    hint(VrnPOCR, "_Label_ProofOfCheckReference");
  } else {
    hint(NinEdit, "_EditBox_NationalInsuranceNumber");
  }
  hint(NameEdit, "_EditBox_Name");
  hint(AddressMemo, "_EditBox_Address");
  hint(NotesMemo, "_EditBox_Notes");
  if (!agent) {
    hint(AgentCombo, "_ListBox_Agent");
  } else {
    hint(EnrolledIT, "_RadioButton_IncomeTax");
    hint(EnrolledVAT, "_RadioButton_ValueAddedTax");
  }
  hint(ActiveCombo, "_CheckBox_Active");
  hint(Dialog1ButtonOk, "_Button_Save");
  hint(Dialog1ButtonCancel, "_Button_Cancel");
}

// Returns an index into DataIO's agent list. The empty first item gives -1, and combo item 3 gives
// agent 2.
int TEntityDialog::AgentComboIndex() const {
  if (AgentCombo->currentText().isEmpty())
    return -1;
  return AgentCombo->currentIndex() - 1;
}

void TEntityDialog::VrnEditChange() {
  VrnLookup->setEnabled(!VrnEdit->text().isEmpty());
  // The reference belonged to the previous number, so any edit of the number discards it.
  VrnPOCR->clear();
}

void TEntityDialog::VrnLookupClick() {
  // A number that fails validation returns the focus to the number field without asking the
  // service.
  if (!MTD_ValidVrnEdit(VrnEdit, false)) {
    VrnEdit->setFocus();
    return;
  }
  QString name, line1, line2, line3, postcode, countryCode, processingDate;
  bool notFound = false;
  if (!MTD_VAT_CheckVrnSimple(VrnEdit->text(), name, line1, line2, line3, postcode, countryCode, processingDate, false,
                              &notFound)) {
    // Only HMRC's "not found" says the number matches no business; any other refusal has been
    // shown as the request's own error.
    if (notFound)
      ShowVrnNotFound(this);
    VrnEdit->setFocus();
    return;
  }
  // The address is cleared first, so a lookup replaces the address rather than adding to it; empty
  // lines from the answer are skipped.
  AddressMemo->clear();
  NameEdit->setText(name);
  for (const QString &line : {line1, line2, line3, postcode, countryCode})
    if (!line.isEmpty())
      MemoAppend(line, false, AddressMemo);
  // false is passed because the simple check has just succeeded, so only the verified check
  // against the agent's number remains.
  VrnPOCR->setText(ProofOfCheckReference(false));
}

// Returns an empty reference on any failure: a number that fails validation or the simple check
// (checked only when AFirstCheck), no DataIO, no valid VAT number for the chosen agent, or a
// failed verified check. Otherwise it returns the consultation number from the verified check.
QString TEntityDialog::ProofOfCheckReference(bool AFirstCheck) {
  QString name, line1, line2, line3, postcode, countryCode, processingDate;
  if (AFirstCheck &&
      (!MTD_ValidVrnEdit(VrnEdit, true) || !MTD_VAT_CheckVrnSimple(VrnEdit->text(), name, line1, line2, line3, postcode,
                                                                   countryCode, processingDate, true)))
    return {};
  if (!DataIO)
    return {};
  const QString agentVrn = DataIO->AgentVrn(DataIO->AgentGUID(AgentComboIndex()));
  if (!MTD_ValidVrn(agentVrn, true))
    return {};
  QString consultationNumber;
  bool notFound = false;
  if (!MTD_VAT_CheckVrnVerified(VrnEdit->text(), agentVrn, name, line1, line2, line3, postcode, countryCode,
                                consultationNumber, processingDate, notFound, true))
    return {};
  return consultationNumber;
}

void TEntityDialog::AgentComboChange() {
  // Nothing is checked for a taxpayer, for an agent record, or while no number has been entered
  // (Lookup disabled). A chosen agent without a VAT number also returns, at the next check.
  if (VrnPanel->isHidden() || VrnLookup->isHidden() || !VrnLookup->isEnabled() || !DataIO)
    return;
  if (DataIO->AgentVrn(DataIO->AgentGUID(AgentComboIndex())).isEmpty())
    return;
  VrnPOCR->setText(ProofOfCheckReference(true));
}

void TEntityDialog::EnrolledITClick() {
  // The two boxes act like radio buttons, except that clicking the checked box leaves both
  // unchecked, which CanSave then refuses.
  if (EnrolledIT->isChecked())
    EnrolledVAT->setChecked(false);
}

void TEntityDialog::EnrolledVATClick() {
  if (EnrolledVAT->isChecked())
    EnrolledIT->setChecked(false);
}

void TEntityDialog::ButtonOKClick() {
  // Save's own modal result is mrNone, so this is the only place where it closes the dialog.
  if (CanSave())
    SetModalResult(mrOk);
}

// Checks run in the form's order and stop at the first failure; the failing check shows its own
// message.
bool TEntityDialog::CanSave() {
  if (!VrnPanel->isHidden()) {
    // An agent may be saved without a VAT number, but any number an agent does have must be valid.
    // A business always needs one.
    const bool optional = FEntity == TDataIO_Type::diotAgent && VrnEdit->text().trimmed().isEmpty();
    if (!optional) {
      if (!RequireEditText(VrnEdit, QStringLiteral("Missing VAT Registration Number"),
                           QStringLiteral("Please specify a valid VAT Registration Number.")))
        return false;
      if (!MTD_ValidVrnEdit(VrnEdit, false))
        return false;
    }
  }
  if (!NinPanel->isHidden()) {
    if (!RequireEditText(NinEdit, QStringLiteral("Missing National Insurance Number"),
                         QStringLiteral("Please specify a valid National Insurance Number.")))
      return false;
    if (!MTD_ValidNinEdit(NinEdit, false))
      return false;
  }
  // The message names the kind in lower case, for example "Please specify a Name for the
  // business."
  if (!RequireEditText(NameEdit, QStringLiteral("Missing Name"),
                       QStringLiteral("Please specify a Name for the %1.").arg(DataIOTypeName(FEntity).toLower())))
    return false;
  // The enrolled service is shown, and so required, only for an agent.
  if (!EnrolledPanel->isHidden() && !EnrolledIT->isChecked() && !EnrolledVAT->isChecked()) {
    ShowMessageBox(this, QStringLiteral("Please specify the Enrolled HMRC Service."),
                   TGenericInformationDialog_Type::gidtInformation, {mbOK}, {}, mbOK, mbOK,
                   QStringLiteral("Missing Enrolled HMRC Service"));
    EnrolledIT->setFocus();
    return false;
  }
  return true;
}

void TEntityDialog::Dialog1LabelTitleHelpClick() {
  const bool add = FIO == TEntityDialog_IO::edioAdd;
  switch (FEntity) {
  case TDataIO_Type::diotAgent:
    OpenWebLink(this, add ? KLinkAddAgent : KLinkAmendAgent);
    break;
  case TDataIO_Type::diotBusiness:
    OpenWebLink(this, add ? KLinkAddBusiness : KLinkAmendBusiness);
    break;
  case TDataIO_Type::diotTaxPayer:
    // A taxpayer has no help page, so the help image opens nothing.
    break;
  }
}

void TEntityDialog::ButtonCreateClick() {
  QString number, name, line1, line2, line3, postcode, userId, password;
  if (FEntity == TDataIO_Type::diotBusiness) {
    if (!MTD_VAT_CreateTestUser(number, name, line1, line2, line3, postcode, userId, password))
      return;
    VrnEdit->setText(number);
    VrnPOCR->clear();
    NameEdit->setText(name);
    // Address lines are added after any existing text, not in its place, and empty lines are
    // skipped because AForce is false.
    for (const QString &line : {line1, line2, line3, postcode})
      MemoAppend(line, false, AddressMemo);
  } else if (FEntity == TDataIO_Type::diotTaxPayer) {
    if (!MTD_IT_CreateTestUser(number, name, line1, line2, postcode, userId, password))
      return;
    NinEdit->setText(number);
    NameEdit->setText(name);
    for (const QString &line : {line1, line2, postcode})
      MemoAppend(line, false, AddressMemo);
  } else {
    return;
  }
  // The test user's sign-in details are kept in the notes field.
  MemoAppend(QStringLiteral("UserId: ") + userId, false, NotesMemo);
  MemoAppend(QStringLiteral("Password: ") + password, false, NotesMemo);
}
