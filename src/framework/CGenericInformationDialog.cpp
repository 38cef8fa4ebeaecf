/*
 * Builds a fixed-size message dialog with an icon for its type at the left, a word-wrapped text,
 * and a bottom row. Buttons are added to that row from right to left, and an optional check box
 * goes at its left end. The constructor measures the text to fix the dialog's size and the row
 * width that AddButton relies on. Buttons must therefore be added after construction, and
 * ReverseTabOrder called after the last one. ShowMessageBox maps button kinds onto this dialog.
 * Each fixed message below builds one dialog, runs it modally, and then acts on the result or on
 * its check box.
 */
#include "framework/CGenericInformationDialog.h"

#include "framework/CApplication.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CWebLinks.h"
#include "records/CGlobal.h"
#include "records/CObscuredStrings.h"
#include "records/CPreferences.h"
#include "records/CShared_Json.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <memory>

namespace {
// Both tables are indexed by the dialog type's integer value, so their entries must follow the
// order of that enumeration.
const char *const KIconNames[] = {"Error_Red", "Info_Green", "Help_Green", "Warning_Orange"};
const char *const KDefaultCaptions[] = {"Error", "Information", "Confirmation", "Warning"};

// Sizes of the layout, in pixels as designed.
constexpr int KImageWidth = 40;
constexpr int KButtonHeight = 25;
constexpr int KDefaultButtonWidth = 75;
// Room around the label: image margin 16 + image 40 + margin 16 at the left, 16 at the right;
// 16 above and below the label, the button row 25 high with 16 below it.
constexpr int KExtraWidth = 16 + KImageWidth + 16 + 16;
// From these numbers the dialog is 88 pixels wider and 73 pixels taller than its text, before the
// constructor adds another 8 mm of height.
constexpr int KExtraHeight = 16 + 16 + KButtonHeight + 16;

// AText with a zero-width space after every character of each word wider than AWidth, where line
// wrapping may break it; the text looks the same.
QString BreakableWords(const QString &AText, const QFontMetrics &AMetrics, int AWidth) {
  // A word is any run of non-whitespace characters; the static expression is built only once.
  static const QRegularExpression KWord(QStringLiteral("[^\\s]+"));
  QString result;
  // done marks how much of AText has already been copied into result.
  qsizetype done = 0;
  for (const QRegularExpressionMatch &word : KWord.globalMatch(AText)) {
    // Words that fit are not copied here; they travel with the text between long words.
    if (AMetrics.horizontalAdvance(word.captured()) <= AWidth)
      continue;
    // Copies the untouched text since the previous long word, including short words and spaces,
    // ahead of the long word itself.
    result += QStringView(AText).mid(done, word.capturedStart() - done);
    const QString part = word.captured();
    for (qsizetype i = 0; i < part.size(); ++i) {
      result += part.at(i);
      // No break goes after the high half of a surrogate pair, which would split one character,
      // and none goes after the last character. Example: a 4-character word becomes 7 characters,
      // with 3 zero-width spaces.
      if (!part.at(i).isHighSurrogate() && i + 1 < part.size())
        result += QChar(0x200B);
    }
    done = word.capturedEnd();
  }
  // If no word was too wide, done is still 0 and AText is returned unchanged. Otherwise the tail
  // after the last long word is appended.
  return done == 0 ? AText : result + AText.mid(done);
}
} // namespace

// Sizes everything from AInformation before any button exists: the label width, the dialog's fixed
// size and FButtonPanelWidth, which AddButton uses to place buttons.
TGenericInformationDialog::TGenericInformationDialog(QWidget *AOwner, const QString &ACaption,
                                                     const QString &AInformation, TGenericInformationDialog_Type AType,
                                                     int AWidest)
    : TForm(AOwner) {
  setObjectName(QStringLiteral("GenericInformationDialog"));
  setWindowTitle(QLatin1Char(' ') + ACaption);

  auto *dock = new TDockLayout(this);
  FInformationImage = new TImage(this, QStringLiteral("InformationImage"));
  FInformationImage->setFixedWidth(KImageWidth);
  FInformationImage->SetCentre(false);
  FButtonPanel = new TPanel(this, QStringLiteral("ButtonPanel"));
  FButtonPanel->setFixedHeight(KButtonHeight);
  FInformationLabel = NewLabel(this, QStringLiteral("InformationLabel"), 0);
  FInformationLabel->setWordWrap(true);
  FInformationLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The image's left margin, width and right margin plus the label's right margin make up
  // KExtraWidth. The label's top and bottom margins plus the button row make up KExtraHeight.
  dock->Add(FInformationImage, TAlign::alLeft, QMargins(16, 16, 16, 0));
  dock->Add(FButtonPanel, TAlign::alBottom, QMargins(16, 0, 16, 16));
  dock->Add(FInformationLabel, TAlign::alClient, QMargins(0, 16, 16, 16));

  // One line break per CR, LF or CR LF.
  QString text = AInformation;
  // Example: the fixed messages below separate paragraphs with two CRs, which become two line
  // breaks and so one blank line.
  text.replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")), QStringLiteral("\n"));

  const QFontMetrics fm(font());
  int w;
  // Example with -1: if the widest line measures 300 pixels and a millimetre is 4 pixels, w =
  // max(300 + 16, 320) = 320, so the 80 mm floor wins.
  if (AWidest == -1) {
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
      widest = std::max(widest, fm.horizontalAdvance(line));
    w = std::max(widest + MMToPixels(this, 4), MMToPixels(this, 80));
  } else {
    // A width given in millimetres is used whatever the line lengths, and is only clamped to the
    // screen below.
    w = MMToPixels(this, AWidest);
  }
  // The box never grows past its screen: a longer line wraps, and a word wider than the box (a long
  // user name) may wrap anywhere.
  const QScreen *screen = AOwner && AOwner->screen() ? AOwner->screen() : QGuiApplication::primaryScreen();
  if (screen)
    w = std::max(std::min(w, screen->availableGeometry().width() - KExtraWidth - 16), MMToPixels(this, 40));
  // Break points are added only once the width is final, because which words count as too wide
  // depends on it.
  text = BreakableWords(text, fm, w);
  // The text is measured wrapped at exactly the label width, so the label can show every line; the
  // starting rectangle is one line high, but the result grows with the wrapped text.
  const int h = fm.boundingRect(QRect(0, 0, w, fm.height()), Qt::TextWordWrap, text).height();
  setFixedSize(w + KExtraWidth, h + MMToPixels(this, 8) + KExtraHeight);
  // 32 is the button panel's 16-pixel left and right margins. The panel is resized now so its
  // width is set before any button is placed in it.
  FButtonPanelWidth = width() - 32;
  FButtonPanel->resize(FButtonPanelWidth, KButtonHeight);

  SetImage(AType);
  FInformationLabel->setText(text);
}

// Each button sits left of the control added before it. The first goes 1 mm in from the row's
// right end, and each later one 3 mm left of the previous control. Example with a 400-pixel row, 4
// pixels per millimetre and 75-pixel buttons: the first is at x 321, the second at 321 - 12 - 75 =
// 234.
QPushButton *TGenericInformationDialog::AddButton(bool ACancel, const QString &ACaption, const QString &AHint,
                                                  int AModalResult, std::function<void()> AOnClick) {
  auto *button = new QPushButton(ACaption, FButtonPanel);
  // The default width is only a minimum; FitButtonWidth widens the button for a longer caption.
  button->resize(KDefaultButtonWidth, KButtonHeight);
  button->setToolTip(AHint);
  if (ACancel)
    SetCancelButton(button);
  FitButtonWidth(button, ACaption);
  const int right =
      FRowControls.isEmpty() ? FButtonPanelWidth - MMToPixels(this, 1) : FRowControls.last()->x() - MMToPixels(this, 3);
  button->move(right - button->width(), 0);
  FRowControls.append(button);
  SetButtonModalResult(button, AModalResult);
  // Without AOnClick, a click acts only through the modal result.
  if (AOnClick)
    connect(button, &QPushButton::clicked, this, Guarded(std::move(AOnClick)));
  return button;
}

// The box is sized from its own size hint and then widened if its caption needs more. It is
// appended to FRowControls, so ReverseTabOrder includes it.
QCheckBox *TGenericInformationDialog::AddCheckBox(const QString &ACaption, const QString &AHint) {
  auto *box = new QCheckBox(ACaption, FButtonPanel);
  box->setToolTip(AHint);
  box->resize(box->sizeHint().width(), KButtonHeight);
  FitButtonWidth(box, ACaption);
  box->move(0, 0);
  FRowControls.append(box);
  return box;
}

void TGenericInformationDialog::FitButtonWidth(QWidget *AControl, const QString &ACaption) {
  // The needed width is the caption's width in the dialog's font plus 6 mm; a control that is
  // already wide enough keeps its width.
  const int needed = QFontMetrics(font()).horizontalAdvance(ACaption) + MMToPixels(this, 6);
  if (AControl->width() < needed)
    AControl->resize(needed, AControl->height());
}

void TGenericInformationDialog::SetImage(TGenericInformationDialog_Type AType) {
  LoadImageResource(FInformationImage, QString::fromLatin1(KIconNames[int(AType)]));
}

void TGenericInformationDialog::ReverseTabOrder() {
  // Each control is set to follow the one added after it, so tab runs from the last added, the
  // leftmost, to the first, the rightmost. With fewer than two controls nothing changes.
  for (int i = int(FRowControls.size()) - 1; i > 0; --i)
    QWidget::setTabOrder(FRowControls[i], FRowControls[i - 1]);
}

void TGenericInformationDialog::Click_HMRC_ConnectFailed() {
  // The address is looked up by its key in the web-link JSON held in ServerUrls.
  OpenWebPage(this, JsonValueText(ServerUrls, QStringLiteral("connection_with_hmrc_failed")), false);
}

void TGenericInformationDialog::Click_LockedData() {
  OpenWebPage(this, JsonValueText(ServerUrls, QStringLiteral("locked_data")), false);
}

void TGenericInformationDialog::showEvent(QShowEvent *AEvent) {
  TForm::showEvent(AEvent);
  // Spontaneous shows come from the window system. Only shows the program triggers, such as exec,
  // recentre the dialog on the owner's top-level window and move the focus to the chosen control.
  if (!AEvent->spontaneous()) {
    CentreForm(this, parentWidget() ? parentWidget()->window() : nullptr);
    if (FActiveControl)
      FActiveControl->setFocus();
  }
}

int ShowMessageBox(QWidget *AOwner, const QString &AText, TGenericInformationDialog_Type AType, TMsgDlgButtons AButtons,
                   const QStringList &AHints, TMsgDlgBtn ACancelButton, TMsgDlgBtn ADefaultButton,
                   const QString &ACaption) {
  // Rows are indexed by button kind, so they must follow the kind enumeration's order from mbYes
  // to mbClose; Help carries mrNone.
  static const struct {
    const char *FCaption;
    int FResult;
  } buttons[] = {{"Yes", mrYes},           {"No", mrNo},           {"OK", mrOk},       {"Cancel", mrCancel},
                 {"Abort", mrAbort},       {"Retry", mrRetry},     {"Ignore", mrIgnore}, {"All", mrAll},
                 {"NoToAll", mrNoToAll},   {"YesToAll", mrYesToAll}, {"Help", mrNone}, {"Close", mrClose}};
  const QString caption = ACaption.isEmpty() ? QString::fromLatin1(KDefaultCaptions[int(AType)]) : ACaption;
  TGenericInformationDialog dialog(AOwner, caption, AText, AType, -1);
  // Kinds are visited from highest to lowest, and each button lands left of the previous one, so
  // the lowest kind ends up leftmost. Example: Yes and No give No at the right and Yes to its
  // left.
  for (int kind = mbClose; kind >= mbYes; --kind) {
    if (!AButtons.Contains(TMsgDlgBtn(kind)))
      continue;
    QPushButton *b = dialog.AddButton(kind == ACancelButton, QString::fromLatin1(buttons[kind].FCaption), QString(),
                                      buttons[kind].FResult);
    // Hints are taken by kind, so a kind at or beyond the list's length gets no tooltip.
    if (kind < AHints.size())
      b->setToolTip(AHints[kind]);
    if (kind == ADefaultButton)
      dialog.SetActiveControl(b);
  }
  dialog.ReverseTabOrder();
  // Returns the value exec gives when the dialog closes.
  return dialog.exec();
}

namespace {
// Opens the address of web-link key AKey (an empty or unusable address opens nothing).
void OpenKey(QWidget *AOwner, const char *AKey) {
  OpenWebPage(AOwner, JsonValueText(ServerUrls, QString::fromLatin1(AKey)), false);
}

QString Hint(const char *AKey) { return ObscuredStrings->GetHint(QString::fromLatin1(AKey)); }

const QString KDoNotShowAgain = QStringLiteral(" Do not show again ");
} // namespace

void ShowNotConnectedWithHMRC(QWidget *AOwner, TMTD_Type AMTDType, const QString &AName) {
  // The kind word is used twice in the text, so it fills both %1 and %3, with the name as %2.
  const QString kind = AMTDType == TMTD_Type::mtdIT ? QStringLiteral("taxpayer") : QStringLiteral("business");
  const QString text =
      QStringLiteral("Connection has expired or you have not connected Vornalk with HMRC for the %1, %2, or the agent it "
                     "might be associated with.\r\rVornalk must be connected with HMRC to retrieve business and "
                     "taxpayer account information, and to submit VAT and Income Tax figures.\r\rWhen signing in to "
                     "HMRC, ensure you are using credentials associated with the mentioned %3, or the agent it might "
                     "be associated with.\r\rWould you like to connect with HMRC now?")
          .arg(kind, AName, kind);
  TGenericInformationDialog dialog(AOwner, QStringLiteral("Not Connected with HMRC"), text,
                                   TGenericInformationDialog_Type::gidtQuery, 140);
  // Added right to left: No at the right end, then Yes, then Learn More leftmost; Yes gets the
  // focus.
  dialog.AddButton(true, QStringLiteral("No"), Hint("NotConnectedWithHMRC_Button_No"), mrNo);
  dialog.SetActiveControl(dialog.AddButton(false, QStringLiteral("Yes"), Hint("NotConnectedWithHMRC_Button_Yes"), mrYes));
  dialog.AddButton(false, QStringLiteral("Learn More"), Hint("NotConnectedWithHMRC_Button_LearnMore"), mrHelp);
  dialog.ReverseTabOrder();
  const int result = dialog.exec();
  // Yes does not connect here. It posts a message carrying 1 and the tax type to the main form,
  // which handles it after this dialog has gone.
  if (result == mrYes)
    PostMessageTo(ApplicationMainForm(), WM_MAIN_FORM_ACTION, 1, qintptr(AMTDType));
  else if (result == mrHelp)
    OpenKey(AOwner, "connecting_with_hmrc");
}

bool ShowBusinessNotFound(QWidget *AOwner) {
  TGenericInformationDialog dialog(AOwner, QStringLiteral("Business Not Found"),
                                   QStringLiteral("You have not yet added a business to Vornalk.\r\rWould you like to "
                                                  "do this now?"),
                                   TGenericInformationDialog_Type::gidtQuery, -1);
  dialog.AddButton(true, QStringLiteral("No"), QString(), mrNo);
  dialog.SetActiveControl(dialog.AddButton(false, QStringLiteral("Yes"), QString(), mrYes));
  QCheckBox *box = dialog.AddCheckBox(KDoNotShowAgain, QString());
  dialog.ReverseTabOrder();
  const int result = dialog.exec();
  // The box is read after exec whichever button closed the dialog, so ticking it turns the
  // preference off even when the answer is Yes.
  if (box->isChecked())
    SetBusinessNotFoundPreference(false);
  return result == mrYes;
}

void ShowHMRCConnectFailed(QWidget *AOwner) {
  TGenericInformationDialog dialog(
      AOwner, QStringLiteral("Connection With HMRC Failed"),
      QStringLiteral("It is likely the connection with HMRC failed because the VAT registration number, National "
                     "Insurance number, or HMRC sign-in credentials didn\u2019t match the business, taxpayer, or agent "
                     "you're trying to connect. Check the details and repeat the connection process using the correct "
                     "information.\r\rIf the connection continues to fail, click the Learn More button to discover "
                     "more ways to resolve this."),
      TGenericInformationDialog_Type::gidtError, 120);
  dialog.SetActiveControl(dialog.AddButton(true, QStringLiteral("Ok"), QString(), mrOk));
  // The lambda keeps a plain pointer to the stack dialog. The connection uses the dialog as its
  // context, so it ends when the dialog is destroyed at the end of this function.
  TGenericInformationDialog *d = &dialog;
  // Learn More only runs its click action; Ok holds the cancel role and the focus.
  dialog.AddButton(false, QStringLiteral("Learn More"), QString(), mrNone, [d] { d->Click_HMRC_ConnectFailed(); });
  dialog.ReverseTabOrder();
  dialog.exec();
}

void ShowLockedData(QWidget *AOwner, const QString &AUserName) {
  TGenericInformationDialog dialog(AOwner, QStringLiteral("Locked Data"), LockedDataText(AUserName),
                                   TGenericInformationDialog_Type::gidtWarning, -1);
  // Exit closes with mrClose, and the result is not used here.
  dialog.SetActiveControl(dialog.AddButton(true, QStringLiteral("Exit"), Hint("LockedData_Button_Exit"), mrClose));
  TGenericInformationDialog *d = &dialog;
  dialog.AddButton(false, QStringLiteral("Learn More"), Hint("LockedData_Button_LearnMore"), mrNone,
                   [d] { d->Click_LockedData(); });
  dialog.ReverseTabOrder();
  dialog.exec();
}

void ShowPeriodNotEnded(QWidget *AOwner) {
  TGenericInformationDialog dialog(AOwner, QStringLiteral("Period Not Ended"),
                                   QStringLiteral("The period for the open obligation has not yet ended\rso the "
                                                  "associated VAT return cannot be submitted."),
                                   TGenericInformationDialog_Type::gidtInformation, -1);
  dialog.SetActiveControl(dialog.AddButton(true, QStringLiteral("Ok"), QString(), mrOk));
  dialog.exec();
}

void ShowUpdateAvailable(QWidget *AOwner, const QString &AVersion, bool AShowDontShowAgain) {
  TGenericInformationDialog dialog(AOwner, QStringLiteral("Update Available"),
                                   QStringLiteral("Vornalk version %1 is available.").arg(AVersion),
                                   TGenericInformationDialog_Type::gidtInformation, 120);
  dialog.AddButton(true, QStringLiteral("Ok"), Hint("UpdateAvailableLaunch_Button_OK"), mrOk);
  dialog.SetActiveControl(
      dialog.AddButton(false, QStringLiteral("Download"), Hint("UpdateAvailableLaunch_Button_Download"), mrContinue));
  dialog.AddButton(false, QStringLiteral("Release Notes"), Hint("UpdateAvailableLaunch_Button_ReleaseNotes"), mrHelp);
  // The box exists only when the caller asks for it, so it is null-checked after exec.
  QCheckBox *box = nullptr;
  if (AShowDontShowAgain)
    box = dialog.AddCheckBox(KDoNotShowAgain, Hint("UpdateAvailableLaunch_CheckBox_ShowAgain"));
  dialog.ReverseTabOrder();
  const int result = dialog.exec();
  // Release Notes and Download each open their web-link key after the dialog closes; Ok opens
  // nothing.
  if (result == mrHelp)
    OpenKey(AOwner, "release_notes");
  else if (result == mrContinue)
    OpenKey(AOwner, "download");
  if (box && box->isChecked())
    SetShowUpdatesPreference(false);
}

void ShowCriticalUpdateRequired(QWidget *AOwner, const QString &AVersion) {
  TGenericInformationDialog dialog(AOwner, QStringLiteral("Critical Update Required"),
                                   QStringLiteral("To continue using Vornalk it must be updated to version %1").arg(AVersion),
                                   TGenericInformationDialog_Type::gidtWarning, -1);
  dialog.AddButton(true, QStringLiteral("Exit"), Hint("CriticalUpdateRequired_Button_Exit"), mrClose);
  dialog.SetActiveControl(
      dialog.AddButton(false, QStringLiteral("Download"), Hint("CriticalUpdateRequired_Button_Update"), mrContinue));
  dialog.AddButton(false, QStringLiteral("Release Notes"), Hint("CriticalUpdateRequired_Button_ReleaseNotes"), mrHelp);
  dialog.ReverseTabOrder();
  // Exit opens nothing, and no result reaches the caller.
  const int result = dialog.exec();
  if (result == mrHelp)
    OpenKey(AOwner, "release_notes");
  else if (result == mrContinue)
    OpenKey(AOwner, "download");
}

void ShowUpdateUnavailable(QWidget *AOwner, const QString &AVersion) {
  TGenericInformationDialog dialog(
      AOwner, QStringLiteral("Update Unavailable"),
      QStringLiteral("A Vornalk update is unavailable at this time.\r\rThe current Vornalk version is %1.")
          .arg(AVersion),
      TGenericInformationDialog_Type::gidtInformation, -1);
  dialog.SetActiveControl(dialog.AddButton(true, QStringLiteral("Ok"), Hint("UpdateUnavailable_Button_OK"), mrOk));
  dialog.exec();
}

void ShowVrnNotFound(QWidget *AOwner) {
  TGenericInformationDialog dialog(AOwner, QStringLiteral("Not Found"),
                                   QStringLiteral("The VAT registration number does not match\rany UK-VAT registered "
                                                  "business."),
                                   TGenericInformationDialog_Type::gidtWarning, -1);
  dialog.SetActiveControl(dialog.AddButton(true, QStringLiteral("Ok"), QString(), mrOk));
  dialog.exec();
}

// True only for Yes; No or the cancel key gives false.
bool ConfirmOpenWebPage(QWidget *AOwner) {
  TGenericInformationDialog dialog(AOwner, QStringLiteral("Open Web Page in Browser"),
                                   QStringLiteral("Are you sure you want to open the web page in the default browser?"),
                                   TGenericInformationDialog_Type::gidtQuery, -1);
  dialog.AddButton(true, QStringLiteral("No"), Hint("OpenWebPageInBrowser_Button_No"), mrNo);
  dialog.SetActiveControl(dialog.AddButton(false, QStringLiteral("Yes"), Hint("OpenWebPageInBrowser_Button_Yes"), mrYes));
  dialog.ReverseTabOrder();
  return dialog.exec() == mrYes;
}

void ShowSelectFiguresInstructions(QWidget *AOwner) {
  TGenericInformationDialog dialog(
      AOwner, QStringLiteral("Select Figures Instructions"),
      QStringLiteral("Right-click a figure in the spreadsheet then select the corresponding box number or description "
                     "from the pop-up menu to update the associated Sheet Name, Cell and figure.\r\rRepeat this for "
                     "all applicable figures then click the Close button."),
      TGenericInformationDialog_Type::gidtInformation, 140);
  dialog.SetActiveControl(dialog.AddButton(true, QStringLiteral("Ok"), Hint("SelectFiguresInstructions_Button_OK"), mrOk));
  QCheckBox *box = dialog.AddCheckBox(KDoNotShowAgain, Hint("SelectFiguresInstructions_CheckBox_ShowAgain"));
  dialog.ReverseTabOrder();
  dialog.exec();
  // The box is read after exec, whichever button closed the dialog.
  if (box->isChecked())
    SetShowSFInstructionPreference(false);
}
