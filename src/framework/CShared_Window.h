#pragma once
// Window routines shared by every dialog and window: millimetre sizes, centring, the plain
// message dialog for low-level failures, small control tweaks and the picture resources.

#include "records/CUserInterface.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>
#include <initializer_list>

class QAbstractScrollArea;
class QComboBox;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPrinter;
class QWidget;
class TImage;

// Modal results, numbered as the platform numbers them (0: the button does not close its window).
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrClose = 8;
constexpr int mrHelp = 9;
constexpr int mrTryAgain = 10;
constexpr int mrContinue = 11;
constexpr int mrAll = 12;
constexpr int mrNoToAll = 13;
constexpr int mrYesToAll = 14;

// The standard buttons of a message, in their fixed order.
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };

// A set of standard buttons: ShowMessageBox(..., {mbYes, mbNo}, ...).
class TMsgDlgButtons {
public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> AButtons) {
    for (TMsgDlgBtn b : AButtons)
      FBits |= 1u << b;
  }
  constexpr bool Contains(TMsgDlgBtn AButton) const { return (FBits >> AButton) & 1u; }
  constexpr bool IsEmpty() const { return FBits == 0; }

private:
  unsigned FBits = 0;
};

// The icon of the plain message dialog.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Millimetres to pixels with the horizontal logical resolution of AWnd's screen (the primary
// screen for nullptr, 96 pixels per inch without one), rounded half to even.
int MMToPixels(const QWidget *AWnd, double AMillimetres);

// The left and top that centre AForm on AControl (its geometry in its parent's coordinates, screen
// coordinates for a window), or on the primary screen's work area for nullptr.
QPoint CentreRect(const QWidget *AForm, const QWidget *AControl);
void CentreForm(QWidget *AForm, const QWidget *AControl);
// Centres a window on its owner window; raises when it has none.
void CentreOnOwner(QWidget *AForm);

// The plain message dialog for low-level failures (settings file, lock file, second copy): icon of
// ADlgType, the buttons given, centred on AControl (the work area for nullptr); ACaption replaces
// the type's caption when not empty. Returns the modal result.
int ShowMessageDialog(const QString &AMessage, TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
                      TMsgDlgBtn ADefaultButton, QWidget *AControl, const QString &ACaption);

// A one-button message over the active window, then the focus goes to AEdit (when given).
void ShowEditMessage(const QString &AText, TGenericInformationDialog_Type AType, QWidget *AEdit,
                     const QString &ACaption);
// Trims AEdit's text; when that leaves it empty, says AMessage and returns false.
bool RequireEditText(QLineEdit *AEdit, const QString &ACaption, const QString &AMessage);

// Width of the drop-down list: AWidth pixels (-1: the widest item), plus AExtra and a scroll bar
// when the list scrolls.
void SetComboDropDownWidth(QComboBox *ACombo, int AWidth, int AExtra);
// Enables or disables every control inside AParent, leaving AExceptions (and what they hold) alone.
void SetControlsEnabled(QWidget *AParent, bool AEnabled, bool AIncludeParent, const QList<QWidget *> &AExceptions);
// Adds AText as a new line (the first line of an empty memo); an empty text only when forced.
void MemoAppend(const QString &AText, bool AForce, QPlainTextEdit *AMemo);
bool HasVerticalScrollBar(const QAbstractScrollArea *AControl);

// The bytes of a picture resource by name (letter case ignored); raises when there is none.
QByteArray ImageResourceData(const QString &AName);
void LoadImageResource(TImage *AImage, const QString &AName);

// A folder picker titled "Select Folder"; true with AFolder set when one was chosen.
bool SelectFolder(const QString &ALabel, QString &AFolder);

// Millimetres to printer pixels at APrinter's resolution (rounded half to even); with
// ASubtractOffset, less the distance from the paper's edge to the printable area, so the result
// measures from the paper's edge in the painter's coordinates.
int MMToPrinterX(const QPrinter *APrinter, bool ASubtractOffset, double AMillimetres);
int MMToPrinterY(const QPrinter *APrinter, bool ASubtractOffset, double AMillimetres);
// Stretches AImage's picture over the whole A4 sheet, from the paper's corner. The caller starts
// and ends the print job.
void PrintImageA4(const TImage *AImage, QPainter *ACanvas, const QPrinter *APrinter);

// A colour written as $BBGGRR (blue, green, red), as the designs give them.
QColor TColorToQColor(unsigned ABgr);
