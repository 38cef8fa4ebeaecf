/*
 * Runs the Submit VAT Return window. The user picks a figures file and, for a workbook, sets each
 * box's sheet and cell. The nine figures are then read and checked into the VAT100 frame through
 * VAT_ReadFigures, and Submit is enabled only when no box is in error. Sheet, cell and nil-return
 * changes all lead to RefreshFigures, which clears and rereads everything. FSettingSheets is
 * raised while the code itself changes sheet texts, so that those changes start no rereads.
 * Closing with OK runs FormCloseQuery, which asks for the declaration, sends the return to HMRC
 * and, on acceptance, stores the workbook settings with the business; FSubmitted and FAnswerLost
 * then keep the return from being sent again.
 */
#include "vat/CVAT_ReturnSubmitForm.h"

#include "framework/CApplication.h"
#include "framework/CCombo.h"
#include "framework/CGenericInformationDialog.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CShared_Window.h"
#include "framework/CWebLinks.h"
#include "online/CMTD_VAT.h"
#include "online/CRESTClient.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CJson_Business.h"
#include "records/CObscuredStrings.h"
#include "records/CProgramState.h"
#include "vat/CFiguresIO.h"
#include "vat/CFrame_FiguresIO_Indicators.h"
#include "vat/CFrame_FiguresIO_Information.h"
#include "vat/CFrame_VAT100.h"
#include "vat/CVAT_ReturnBoxes.h"
#include "vat/CVAT_ReturnFigures.h"
#include "vat/CVAT_ReturnSubmitDeclarationDialog.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <optional>

namespace {
// In the box table, boxes 2, 8 and 9 are the optional boxes and boxes 3 and 5 the calculated ones,
// which is why blank settings give zero or a calculation there.
const QString KXLSInstructions = QStringLiteral(
    "Leave the Sheet Name and Cell settings blank to apply zero to box 2, 8 and 9, and calculate box 3 and 5.");

QString GetHint(const char *AKey) { return ObscuredStrings->GetHint(QString::fromLatin1(AKey)); }

// The stored settings of box ABox (1 to 9).
const QString &ExcelSetting(const TJson_Business_Excel &AExcel, int ABox) {
  // Any number outside 1 to 8 falls to box 9's setting; the callers shown here pass only 1 to 9.
  switch (ABox) {
  case 1: return AExcel.Excel1();
  case 2: return AExcel.Excel2();
  case 3: return AExcel.Excel3();
  case 4: return AExcel.Excel4();
  case 5: return AExcel.Excel5();
  case 6: return AExcel.Excel6();
  case 7: return AExcel.Excel7();
  case 8: return AExcel.Excel8();
  default: return AExcel.Excel9();
  }
}

void SetExcelSetting(TJson_Business_Excel &AExcel, int ABox, const QString &AValue) {
  // As in ExcelSetting, any number outside 1 to 8 writes box 9's setting.
  switch (ABox) {
  case 1: AExcel.SetExcel1(AValue); break;
  case 2: AExcel.SetExcel2(AValue); break;
  case 3: AExcel.SetExcel3(AValue); break;
  case 4: AExcel.SetExcel4(AValue); break;
  case 5: AExcel.SetExcel5(AValue); break;
  case 6: AExcel.SetExcel6(AValue); break;
  case 7: AExcel.SetExcel7(AValue); break;
  case 8: AExcel.SetExcel8(AValue); break;
  default: AExcel.SetExcel9(AValue); break;
  }
}
} // namespace

TVAT_ReturnSubmitForm::TVAT_ReturnSubmitForm(QWidget *AOwner, const QString &APeriodFrom, const QString &APeriodTo,
                                             const QString &APeriodKey)
    : TFormStyle_Form2(AOwner, true, true, 0), FPeriodFrom(APeriodFrom), FPeriodKey(APeriodKey),
      FPeriodTo(APeriodTo) {
  setObjectName(QStringLiteral("VAT_ReturnSubmitForm"));

  // The item stores the box number, not the zero-based index, which matches the 1 to 9 range that
  // XLSPreviewMenuClick accepts.
  for (int box = 1; box <= KVATBoxCount; ++box) {
    MenuBox[box - 1] = XLSPreviewPopupMenu->addAction(QStringLiteral("Box %1").arg(box));
    MenuBox[box - 1]->setObjectName(QStringLiteral("MenuBox%1").arg(box));
    MenuBox[box - 1]->setData(box);
  }

  TPanel *content = Form1ContentDetailsPanel;
  NilVATReturnPanel = new TPanel(content, QStringLiteral("NilVATReturnPanel"));
  NilVATReturnPanel->setFixedHeight(17);
  NilVATReturn = new QCheckBox(QStringLiteral(" Nil VAT return "), NilVATReturnPanel);
  NilVATReturn->setObjectName(QStringLiteral("NilVATReturn"));
  const QColor grey(128, 128, 128);
  SheetNameLabel = NewLabel(NilVATReturnPanel, QStringLiteral("SheetNameLabel"), 0, grey, QStringLiteral("Sheet Name"));
  SheetNameLabel->setFixedWidth(160);
  SheetCellLabel = NewLabel(NilVATReturnPanel, QStringLiteral("SheetCellLabel"), 0, grey, QStringLiteral("Cell"));
  SheetCellLabel->setFixedWidth(80);
  // The headings stand over the sheet and cell columns of the box rows below.
  NilVATReturnPanel->Dock()->Add(SheetCellLabel, TAlign::alRight, QMargins(4, 0, 5, 0));
  NilVATReturnPanel->Dock()->Add(SheetNameLabel, TAlign::alRight, QMargins(8, 0, 0, 0));
  NilVATReturnPanel->Dock()->Add(NilVATReturn, TAlign::alLeft);

  Frame_VAT100 = new TFrame_VAT100(content, QStringLiteral("Frame_VAT100"));
  QPalette pal = Frame_VAT100->palette();
  pal.setColor(QPalette::Window, TColorToQColor(0xE6E6C8));
  Frame_VAT100->setPalette(pal);

  DuplicateSheetNamesPanel = new TPanel(content, QStringLiteral("DuplicateSheetNamesPanel"));
  DuplicateSheetNamesPanel->setFixedHeight(44);
  Frame_FiguresIO_Indicators =
      new TFrame_FiguresIO_Indicators(DuplicateSheetNamesPanel, QStringLiteral("Frame_FiguresIO_Indicators"));
  DuplicateSheetNames = new QCheckBox(QStringLiteral(" Duplicate "), DuplicateSheetNamesPanel);
  DuplicateSheetNames->setObjectName(QStringLiteral("DuplicateSheetNames"));
  DuplicateSheetNames->setFixedWidth(256);
  DuplicateSheetNamesPanel->Dock()->Add(DuplicateSheetNames, TAlign::alRight, QMargins(0, 0, 16, 20));
  DuplicateSheetNamesPanel->Dock()->Add(Frame_FiguresIO_Indicators, TAlign::alClient, QMargins(16, 0, 0, 0));

  content->Dock()->Add(NilVATReturnPanel, TAlign::alTop, QMargins(16, 16, 16, 0));
  content->Dock()->Add(Frame_VAT100, TAlign::alTop);
  content->Dock()->Add(DuplicateSheetNamesPanel, TAlign::alBottom);

  Frame_FiguresIO_Information =
      new TFrame_FiguresIO_Information(Form1ButtonPanel, QStringLiteral("Frame_FiguresIO_Information"));
  Form1ButtonPanel->Dock()->Add(Frame_FiguresIO_Information, TAlign::alClient, QMargins(0, 0, 16, 0));

  Form1LabelTitleLeft->setText(QStringLiteral("Submit VAT Return"));
  Form1ContentDetailsLabelLeft->setText(QStringLiteral("VAT Return"));
  Form1ContentDetailsLabelRight->setText(QStringLiteral("VAT100"));
  Form1ButtonOk->setText(QStringLiteral("Submit"));
  SetClientSize(984, 704, false);
  // The content is the nine boxes with their headings and legend: it fits the window's designed
  // size without scrolling.
  Form1ContentScrollBox->widget()->setMinimumHeight(496);
  // The window may shrink from its designed height of 704 down to 561; the scroll box then scrolls
  // the content, which is 496 high.
  setMinimumSize(984, 561);

  connect(NilVATReturn, &QCheckBox::clicked, this, Guarded([this] { NilVATReturnClick(); }));
  for (int box = 1; box <= KVATBoxCount; ++box) {
    const TFrame_VAT100_Box &b = Frame_VAT100->Box(box);
    // editTextChanged also fires for the code's own setEditText calls. FSettingSheets drops those,
    // so that filling or copying sheet names does not reread the figures once for every box.
    connect(b.Sheet, &QComboBox::editTextChanged, this, [this, box] {
      if (!FSettingSheets)
        RunGuarded([this, box] { SheetChange(box); });
    });
    // Each keystroke in a cell rereads and rechecks all nine boxes.
    connect(b.Cell, &QLineEdit::textChanged, this, Guarded([this] { RefreshFigures(); }));
  }
  connect(Form1LabelTitleGuidance, &TImage::clicked, this, Guarded([this] { OpenWebLink(this, 14); }));
  connect(Form1LabelTitleHelp, &TImage::clicked, this, Guarded([this] { OpenWebLink(this, 15); }));
}

void TVAT_ReturnSubmitForm::FormCreate() {
  TFormStyle_Form2::FormCreate();
  const QString name = DataIO && DataIO->Business() ? DataIO->Business()->Name() : QString();
  setWindowTitle(QStringLiteral("Submit VAT Return for ") + name);
  Form1LabelTitleRight->setText(QString());
  Form1LabelInformationLeft->setText(DataIO ? DataIO->BusinessNameVrn() : QString());
  Form1LabelInformationRight->setText(PeriodText(FPeriodFrom, FPeriodTo, true, 1));
  // Starts with an empty legend and Submit disabled. Only a RefreshFigures without errors, or a
  // ticked nil return, enables Submit.
  Frame_FiguresIO_Indicators->SetIndicators(false, false);
  Frame_FiguresIO_Information->Clear();
  Form1ButtonOk->setEnabled(false);
  Form1ButtonClose->setText(QStringLiteral("Cancel"));
}

void TVAT_ReturnSubmitForm::showEvent(QShowEvent *AEvent) {
  TFormStyle_Form2::showEvent(AEvent);
  // The user's first step is usually to find the figures file.
  FiguresFileFind->setFocus();
}

void TVAT_ReturnSubmitForm::SetHints() {
  TFormStyle_Form2::SetHints();
  NilVATReturn->setToolTip(GetHint("SubmitVATReturn_CheckBox_NilVATReturn"));
  for (int box = 1; box <= KVATBoxCount; ++box) {
    Frame_VAT100->Box(box).Sheet->setToolTip(GetHint("SpreadsheetSettings_ListBox_SheetName"));
    Frame_VAT100->Box(box).Cell->setToolTip(GetHint("SpreadsheetSettings_EditBox_Cell"));
  }
  DuplicateSheetNames->setToolTip(GetHint("SpreadsheetSettings_CheckBox_DuplicateSheetNames"));
  Form1ButtonOk->setToolTip(GetHint("SubmitVATReturn_Button_Submit"));
  Form1ButtonClose->setToolTip(GetHint("SubmitVATReturn_Button_Cancel"));
}

bool TVAT_ReturnSubmitForm::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (!Frame_VAT100)
    return TFormStyle_Form2::eventFilter(AWatched, AEvent);
  // The boxes' messages are read in the information line, never as pop-ups over the boxes.
  if (AEvent->type() == QEvent::ToolTip) {
    // Walks up from the watched widget, so the tooltip of any control inside the VAT100 frame is
    // dropped.
    for (auto *w = qobject_cast<QWidget *>(AWatched); w; w = w->parentWidget())
      if (w == Frame_VAT100)
        return true;
  }
  // A sheet list is about to drop down when its popup shows.
  if (AEvent->type() == QEvent::Show && AWatched->isWidgetType() && static_cast<QWidget *>(AWatched)->isWindow())
    for (int box = 1; box <= KVATBoxCount; ++box)
      if (AWatched == Frame_VAT100->Box(box).Sheet->view()->window())
        SheetDropDown(box);
  // Every other event goes on to the base class filter, after any sheet list that drops down has
  // been widened.
  return TFormStyle_Form2::eventFilter(AWatched, AEvent);
}

TFiguresIO *TVAT_ReturnSubmitForm::GetFigures() { return Frame_VAT100->FBoxFigures.get(); }

QString TVAT_ReturnSubmitForm::FiguresInstructionsXLS() { return KXLSInstructions; }

// Keeps the typed sheet name of each box while its list of sheets is emptied. FSettingSheets keeps
// the clear and the restore from rereading the figures.
void TVAT_ReturnSubmitForm::XLSClearSheetNames() {
  FSettingSheets = true;
  for (int box = 1; box <= KVATBoxCount; ++box) {
    TCombo *sheet = Frame_VAT100->Box(box).Sheet;
    // Clearing an editable combo box also empties its text, which stays.
    const QString text = sheet->currentText();
    sheet->clear();
    sheet->setEditText(text);
  }
  FSettingSheets = false;
}

void TVAT_ReturnSubmitForm::XLSLoadSheetNames() {
  // Raised before filling, because each addItems or setEditText would otherwise reach SheetChange
  // and, with Duplicate ticked, copy texts across the boxes.
  FSettingSheets = true;
  try {
    TCombo *first = Frame_VAT100->Box(1).Sheet;
    const QString firstText = first->currentText();
    // Only box 1's list is filled from the workbook. The other boxes copy its items, so the sheet
    // names are read from the workbook once.
    Figures()->XLS_GetSheetNames(first);
    // Filling the list may change the edit text, so the name the user typed is put back.
    first->setEditText(firstText);
    QStringList names;
    for (int i = 0; i < first->count(); ++i)
      names << first->itemText(i);
    for (int box = 2; box <= KVATBoxCount; ++box) {
      TCombo *sheet = Frame_VAT100->Box(box).Sheet;
      const QString text = sheet->currentText();
      sheet->addItems(names);
      sheet->setEditText(text);
    }
  } catch (...) {
    // The flag is cleared first, so the handlers work again. The error is shown against the file
    // box, and the lists stay as far as they were filled.
    FSettingSheets = false;
    QString message;
    try {
      // Rethrowing inside a nested try sorts the caught exception by type; a type that is neither
      // of these two leaves the handler.
      throw;
    } catch (const EVornalkError &e) {
      message = e.message();
    } catch (const std::exception &e) {
      message = QString::fromUtf8(e.what());
    }
    ShowEditMessage(message, TGenericInformationDialog_Type::gidtError, FiguresFile, QString());
    return;
  }
  FSettingSheets = false;
}

void TVAT_ReturnSubmitForm::SetBoxSettings(int ABox, const QString &ASheet, const QString &ACell) {
  const TFrame_VAT100_Box &b = Frame_VAT100->Box(ABox);
  // Only the sheet change is hidden from SheetChange. The cell's textChanged still refreshes the
  // figures when the cell text changes.
  FSettingSheets = true;
  b.Sheet->setEditText(ASheet);
  FSettingSheets = false;
  b.Cell->setText(ACell);
}

void TVAT_ReturnSubmitForm::LoadFiguresSettings() {
  // Without a selected business, the boxes keep whatever they already show.
  if (!DataIO || !DataIO->Business())
    return;
  const TJson_Business_Excel &excel = DataIO->Business()->Excel();
  for (int box = 1; box <= KVATBoxCount; ++box) {
    const QString setting = ExcelSetting(excel, box);
    // One stored setting holds the sheet and the cell together. XLS_Sheet and XLS_Cell split it
    // here, and SaveFiguresSettings joins the two again with XLS_CSV.
    SetBoxSettings(box, TFiguresIO::XLS_Sheet(setting), TFiguresIO::XLS_Cell(setting));
  }
  // Setting the check box copies no sheet names; only SheetChange does that.
  DuplicateSheetNames->setChecked(excel.DuplicateSheetNames());
}

void TVAT_ReturnSubmitForm::SaveFiguresSettings() {
  // Writes only into the business record held by DataIO. FormCloseQuery calls BusinessSave after
  // HMRC has accepted the return.
  TJson_Business_Excel &excel = DataIO->Business()->Excel();
  excel.SetDuplicateSheetNames(DuplicateSheetNames->isChecked());
  for (int box = 1; box <= KVATBoxCount; ++box) {
    const TFrame_VAT100_Box &b = Frame_VAT100->Box(box);
    SetExcelSetting(excel, box, TFiguresIO::XLS_CSV(b.Sheet->currentText(), b.Cell->text()));
  }
}

void TVAT_ReturnSubmitForm::EnableXLSControls() {
  // The sheet and cell controls apply only to a workbook, and never while a nil return is ticked.
  const bool enabled = !NilVATReturn->isChecked() && TFiguresIO::IsXLS(FiguresFile->text());
  FiguresFileSelectValues->setEnabled(enabled);
  for (int box = 1; box <= KVATBoxCount; ++box) {
    Frame_VAT100->Box(box).Sheet->setEnabled(enabled);
    Frame_VAT100->Box(box).Cell->setEnabled(enabled);
  }
  DuplicateSheetNames->setEnabled(enabled);
}

bool TVAT_ReturnSubmitForm::ReadFigures() {
  return VAT_ReadFigures(*Frame_VAT100, *Frame_FiguresIO_Indicators, FiguresFile->text());
}

void TVAT_ReturnSubmitForm::RefreshFigures() {
  // Everything is cleared first, so a reread never mixes its hints or legend marks with those of
  // the last read.
  Frame_VAT100->ResetBoxes();
  Frame_FiguresIO_Indicators->SetIndicators(false, false);
  Frame_FiguresIO_Information->Clear();
  bool ok = false;
  // A file that failed to load is not read: the reader holds nothing then, and the boxes stay
  // empty instead of each showing a failure of its own.
  if (TFiguresIO::ValidFile(FiguresFile->text()) && FiguresFileLoaded())
    ok = ReadFigures();
  // Once HMRC has the return, FSubmitted keeps Submit disabled, whatever later rereads find.
  Form1ButtonOk->setEnabled(ok && !FSubmitted);
  UpdateInformation(Frame_FiguresIO_Information);
}

void TVAT_ReturnSubmitForm::ApplicationEventsHint() {
  TFormStyle_Form2::ApplicationEventsHint();
  UpdateInformation(Frame_FiguresIO_Information);
}

void TVAT_ReturnSubmitForm::NilVATReturnClick() {
  const bool nil = NilVATReturn->isChecked();
  // A nil return takes no file, so dropped files, the file box and its buttons are all turned off.
  SetAcceptDroppedFiles(!nil);
  FiguresFileLabel->setEnabled(!nil);
  FiguresFile->setEnabled(!nil);
  FiguresFileReload->setEnabled(!nil);
  FiguresFileFind->setEnabled(!nil);
  EnableXLSControls();
  Frame_VAT100->SetNilReturn(nil);
  // A nil return lights the warning mark and no error mark.
  Frame_FiguresIO_Indicators->SetIndicators(false, nil);
  Frame_FiguresIO_Information->Clear();
  // A nil return needs no figures, so Submit is enabled at once unless the return was already
  // sent. Unticking rereads the file's figures instead.
  if (nil)
    Form1ButtonOk->setEnabled(!FSubmitted);
  else
    RefreshFigures();
}

void TVAT_ReturnSubmitForm::SheetChange(int ABox) {
  // With Duplicate ticked, the sheet typed in one box is copied to the other eight under
  // FSettingSheets. The copies therefore start no further SheetChange calls, and the figures are
  // reread once below.
  if (DuplicateSheetNames->isChecked()) {
    const QString text = Frame_VAT100->Box(ABox).Sheet->currentText();
    FSettingSheets = true;
    for (int box = 1; box <= KVATBoxCount; ++box)
      if (box != ABox)
        Frame_VAT100->Box(box).Sheet->setEditText(text);
    FSettingSheets = false;
  }
  RefreshFigures();
}

void TVAT_ReturnSubmitForm::SheetDropDown(int ABox) {
  TCombo *sheet = Frame_VAT100->Box(ABox).Sheet;
  SetComboDropDownWidth(sheet, -1, 5);
}

void TVAT_ReturnSubmitForm::XLSPreviewMenuClick(QObject *ASender, int AMenuId, const QString &ASheetName,
                                                const QString &ACellAddress) {
  Q_UNUSED(ASender);
  // Only menu ids 1 to 9 name a box; any other id is ignored.
  if (AMenuId < 1 || AMenuId > KVATBoxCount)
    return;
  SetBoxSettings(AMenuId, ASheetName, ACellAddress);
  RefreshFigures();
}

bool TVAT_ReturnSubmitForm::ConfirmDeclaration() {
  // AWarnings comes from the warnings of the last read. With a nil return the dialog only rewords
  // its warning, and it still shows that warning only when warnings exist.
  TVAT_ReturnSubmitDeclarationDialog dialog(this, !Figures()->Warnings().isEmpty(), NilVATReturn->isChecked());
  // Submit in the dialog is disabled until the declaration is ticked, so mrOk means the user both
  // ticked it and pressed Submit.
  return dialog.exec() == mrOk;
}

void TVAT_ReturnSubmitForm::done(int AResult) {
  bool canClose = false;
  // canClose stays false unless FormCloseQuery returns true.
  RunGuarded([&] { canClose = FormCloseQuery(AResult); });
  if (canClose)
    TFormStyle_Form2::done(FAnswerLost ? mrAbort : AResult);
  else
    SetModalResult(mrNone);
}

bool TVAT_ReturnSubmitForm::FormCloseQuery(int AResult) {
  // Cancel, Escape and the close box always close, and send nothing.
  if (AResult != mrOk || FSubmitted)
    return true;
  // A disabled Submit means that the figures failed their checks. A declined declaration also
  // keeps the window open.
  if (!Form1ButtonOk->isEnabled() || !ConfirmDeclaration())
    return false;
  if (!DataIO || !DataIO->Business())
    throw EVornalkError(QStringLiteral("No business is selected."));
  // The amounts are sent as the frame's amount texts show them, in box order 1 to 9.
  QString amounts[KVATBoxCount];
  for (int box = 1; box <= KVATBoxCount; ++box)
    amounts[box - 1] = Frame_VAT100->Box(box).Amount->text();
  QString receiptId, receiptTimestamp, processingDate, paymentIndicator, formBundleNumber, chargeRefNumber;
  // The stored OAuth token pair for VAT.
  const auto [accessToken, refreshToken] = DataIO->OAuthTokens(TMTD_Type::mtdVAT);
  bool accepted = false;
  // From the return's sending through to its receipt on the disk, a close waits: HMRC's answer is
  // the one thing the user cannot ask for again.
  std::optional<TWorkToFinish> work(std::in_place);
  try {
    accepted = MTD_VAT_SubmitReturn(accessToken, refreshToken, DataIO->Business()->Vrn(), FPeriodKey, amounts[0],
                                    amounts[1], amounts[2], amounts[3], amounts[4], amounts[5], amounts[6], amounts[7],
                                    amounts[8], receiptId, receiptTimestamp, processingDate, paymentIndicator,
                                    formBundleNumber, chargeRefNumber);
  } catch (const ERESTClientError &e) {
    // A failure before the request left the program is thrown on, and the return can be sent
    // again.
    if (!e.Sent())
      throw;
    // HMRC may have received the return and would refuse a second one as a duplicate: the window
    // does not offer it again, and the obligations page asks HMRC again, so that a return HMRC holds
    // shows as fulfilled.
    FAnswerLost = true;
    // The wait ends before the message box, since nothing is left to write.
    work.reset();
    ShowMessageBox(this,
                   QStringLiteral("The VAT return was sent, but no answer came back from HMRC:\r%1\r\r"
                                  "HMRC may have received the return. The obligations are asked for again now: "
                                  "check them before you send this return again.")
                       .arg(e.message()),
                   TGenericInformationDialog_Type::gidtWarning, {mbOK}, {}, mbOK, mbOK,
                   QStringLiteral("VAT Return Answer Lost"));
    // Returning true closes the window, and done turns the result into mrAbort because FAnswerLost
    // is set.
    return true;
  }
  // A return that HMRC did not accept leaves the window open, with Submit still enabled.
  if (!accepted)
    return false;
  // HMRC has the return now: whatever happens below, it is never sent again from here.
  FSubmitted = true;
  Form1ButtonOk->setEnabled(false);
  try {
    // The settings are stored only after acceptance, so a refused or unsent return leaves the
    // stored workbook cells unchanged.
    SaveFiguresSettings();
    DataIO->BusinessSave();
    work.reset();
  } catch (...) {
    // The wait also ends before this message box.
    work.reset();
    QString reason;
    try {
      // The exception is sorted by type as in XLSLoadSheetNames, with a fixed text for any other
      // type.
      throw;
    } catch (const EVornalkError &e) {
      reason = e.message();
    } catch (const std::exception &e) {
      reason = QString::fromUtf8(e.what());
    } catch (...) {
      reason = QStringLiteral("An unexpected error occurred.");
    }
    // The receipt is shown in full because it was not stored, and HMRC's answer cannot be asked
    // for again.
    ShowMessageBox(this,
                   QStringLiteral("HMRC accepted the VAT return, but its receipt could not be saved with the "
                                  "business:\r%1\r\rKeep a note of the receipt:\rPeriod Key: %2\rReceipt ID: %3\r"
                                  "Receipt Timestamp: %4\rProcessing Date: %5\rForm Bundle Number: %6\r"
                                  "Charge Reference: %7\rPayment Indicator: %8")
                       .arg(reason, FPeriodKey, receiptId, receiptTimestamp, processingDate, formBundleNumber,
                            chargeRefNumber, paymentIndicator),
                   TGenericInformationDialog_Type::gidtWarning, {mbOK}, {}, mbOK, mbOK,
                   QStringLiteral("VAT Return Receipt Not Saved"));
  }
  // The window closes once HMRC has accepted the return, whether or not the save succeeded.
  return true;
}
