#pragma once
// The base window of the windows that take their figures from a figures file the user names: a
// text file (".csv", ".txt") or a workbook (".xls", ".xlsm", ".xlsx"). Above the content it has
// the figures-file strip (file name, reload, Find, Select Figures); a file may also be dropped on
// the window. What the file holds and what the figures mean belong to the descendant: the base
// calls its hooks at fixed moments and does nothing in most of them itself.
//
// "|" is refused in every control of the window (it separates the sheet and the cell of a stored
// workbook setting). The "application hint" is the hint of the control under the mouse, or of the
// nearest parent that has one; a box's message travels that way into the information line.

#include "framework/CFormStyle_Form1.h"

#include <QPointer>
#include <QString>

#include <memory>

class QLineEdit;
class QMenu;
class QPushButton;
class QLabel;
class TFiguresIO;
class TFrame_FiguresIO_Information;
class TImage;
class TPanel;

class TFormStyle_Form2 : public TFormStyle_Form1 {
  Q_OBJECT
public:
  // ADataCount: how many figures the window's own reader holds (a descendant that reads through
  // another reader passes 0).
  TFormStyle_Form2(QWidget *AOwner, bool ASavePosition, bool ASaveSize, int ADataCount);
  ~TFormStyle_Form2() override;

  TFiguresIO *Figures() { return GetFigures(); }

  // The hint of the control under the mouse (or of its nearest parent with one); empty for none.
  QString ApplicationHint() const;

  // The handlers of the strip, also run by tests as a click would.
  void FiguresFileChange();
  void FiguresFileReloadClick();
  void FiguresFileFindClick();
  void FiguresFileSelectValuesClick();

  TPanel *FiguresFilePanel;
  QLabel *FiguresFileLabel;
  QLineEdit *FiguresFile;
  QPushButton *FiguresFileFind;
  QPushButton *FiguresFileSelectValues;
  QMenu *XLSPreviewPopupMenu;
  TImage *FiguresFileReload;

protected:
  void FormCreate() override;
  void SetHints() override;
  void showEvent(QShowEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

  virtual TFiguresIO *GetFigures();
  virtual QString FiguresInstructionsCSV();
  virtual QString FiguresInstructionsXLS();
  // Fills AInformation: the instructions of the file type in green, or the message of the box
  // under the mouse in red or orange.
  virtual void UpdateInformation(TFrame_FiguresIO_Information *AInformation);
  virtual void XLSPreviewMenuClick(QObject *ASender, int AMenuId, const QString &ASheetName,
                                   const QString &ACellAddress);
  virtual void XLSClearSheetNames() {}
  virtual void XLSLoadSheetNames() {}
  virtual void SaveFiguresSettings() {}
  virtual void LoadFiguresSettings() {}
  virtual void EnableXLSControls() {}
  virtual void RefreshFigures() {}
  // Runs whenever the application hint changes.
  virtual void ApplicationEventsHint() {}

  // Whether a dropped file is taken (the window is a drop target from its first show).
  void SetAcceptDroppedFiles(bool AAccept) { FAcceptDroppedFiles = AAccept; }
  // False from the moment a file starts loading until it has loaded: a file that failed to load
  // is never read (the reader may still hold the file before it).
  bool FiguresFileLoaded() const { return FFiguresFileLoaded; }

private:
  void UpdateReloadButton();
  void SetHintWidget(QWidget *AWidget);
  bool DragEvent(QEvent *AEvent);
  bool InThisWindow(QObject *AObject) const;

  std::unique_ptr<TFiguresIO> FFigures;
  QPointer<QWidget> FHintWidget;
  QString FApplicationHint;
  bool FAcceptDroppedFiles = false;
  bool FFiguresFileLoaded = false;
};

// The strip's texts, for the windows that test them.
extern const QString KFiguresInstructionsCSV;
