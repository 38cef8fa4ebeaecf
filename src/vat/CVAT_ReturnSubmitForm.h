#pragma once
// The window in which the user submits the VAT return of one open obligation period of the
// current business. The nine boxes are read from a figures file (a text file, or a workbook with a
// sheet and a cell per box, kept per business) and checked on every change; or "Nil VAT return"
// makes every box zero. Submit is enabled only while no box is in error; it asks for the
// declaration, sends the return to HMRC and, once HMRC has accepted it, stores the receipt and the
// workbook settings with the business and closes with OK.
//
// Once HMRC has accepted the return the window never sends it again: it closes with OK even when
// the receipt cannot be saved, after telling the user that the return was accepted and showing the
// receipt. A figures file that fails to load leaves the boxes empty and Submit disabled.

#include "vat/CFormStyle_Form2.h"

class QAction;
class QCheckBox;
class TFrame_FiguresIO_Indicators;
class TFrame_FiguresIO_Information;
class TFrame_VAT100;

class TVAT_ReturnSubmitForm : public TFormStyle_Form2 {
  Q_OBJECT
public:
  // APeriodFrom and APeriodTo as the obligations list shows them; APeriodKey is HMRC's key of the
  // period. Shown modally: the result is mrOk when the return was submitted, and mrAbort when it
  // went out but its answer was lost (HMRC may hold it; the user has been told to check).
  TVAT_ReturnSubmitForm(QWidget *AOwner, const QString &APeriodFrom, const QString &APeriodTo,
                        const QString &APeriodKey);

  void done(int AResult) override;

  // Handlers, also run by tests as the user's actions would.
  void NilVATReturnClick();
  void SheetChange(int ABox);
  void SheetDropDown(int ABox);
  void XLSPreviewMenuClick(QObject *ASender, int AMenuId, const QString &ASheetName,
                           const QString &ACellAddress) override;

  // Null until the constructor has made them: the window sees the application's events (its
  // event filter) from the base's constructor on.
  QAction *MenuBox[9] = {};
  TPanel *NilVATReturnPanel = nullptr;
  QCheckBox *NilVATReturn = nullptr;
  QLabel *SheetNameLabel = nullptr;
  QLabel *SheetCellLabel = nullptr;
  TFrame_VAT100 *Frame_VAT100 = nullptr;
  TPanel *DuplicateSheetNamesPanel = nullptr;
  TFrame_FiguresIO_Indicators *Frame_FiguresIO_Indicators = nullptr;
  QCheckBox *DuplicateSheetNames = nullptr;
  TFrame_FiguresIO_Information *Frame_FiguresIO_Information = nullptr;

protected:
  void FormCreate() override;
  void SetHints() override;
  void showEvent(QShowEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

  TFiguresIO *GetFigures() override;
  QString FiguresInstructionsXLS() override;
  void XLSClearSheetNames() override;
  void XLSLoadSheetNames() override;
  void SaveFiguresSettings() override;
  void LoadFiguresSettings() override;
  void EnableXLSControls() override;
  void RefreshFigures() override;
  void ApplicationEventsHint() override;

private:
  // Whether the window may close with AResult; a Submit sends the return here.
  bool FormCloseQuery(int AResult);
  bool ConfirmDeclaration();
  bool ReadFigures();
  // Sets the texts of the workbook controls without running their change handlers' reading.
  void SetBoxSettings(int ABox, const QString &ASheet, const QString &ACell);

  QString FPeriodFrom;
  QString FPeriodKey;
  QString FPeriodTo;
  // HMRC has accepted this window's return: it is never sent again.
  bool FSubmitted = false;
  // The return went out and its answer was lost: the window closes rather than send it again.
  bool FAnswerLost = false;
  // Texts set by the program do not count as the user's sheet changes.
  bool FSettingSheets = false;
};
