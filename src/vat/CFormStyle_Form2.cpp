/*
 * Adds a figures-file strip (path edit box, reload image, Find and Select Figures buttons) above
 * the content of a TFormStyle_Form1 window and feeds the named file to a TFiguresIO that the
 * window owns. Every change of the edit box's text, whether typed, chosen with Find or dropped,
 * goes through FiguresFileChange, which reloads the file and then calls RefreshFigures. An
 * application-wide event filter, installed by the constructor and removed by the destructor,
 * refuses the "|" key, takes file drags anywhere in the window, and tracks the control under the
 * mouse. That tracking lets the information line show the control's tooltip, in red for an
 * "[ERROR]" prefix and orange for a "[WARNING]" prefix.
 */
#include "vat/CFormStyle_Form2.h"

#include "framework/CApplication.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CProgramEnd.h"
#include "framework/CShared_Window.h"
#include "records/CObscuredStrings.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "vat/CFiguresIO.h"
#include "vat/CFrame_FiguresIO_Information.h"
#include "vat/CXLS_PreviewForm.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

// Shown in green on the information line while the file name ends in ".csv" or ".txt".
const QString KFiguresInstructionsCSV =
    QStringLiteral("Figures must appear on the same line separated by a comma, or on separate lines without commas.");

namespace {
// INI key, under the window's object name, for the folder of the last file chosen with Find; it is
// stored ending in "/".
const QString KIniFiguresFolder = QStringLiteral("FiguresFolder");
#ifdef Q_OS_WIN
// Decides in FiguresFileFindClick whether the chosen file is the one already named, so the file is
// reloaded rather than renamed.
constexpr Qt::CaseSensitivity KFileNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity KFileNameCase = Qt::CaseSensitive;
#endif

// The first local file of a drag, or empty when it carries none.
QString FirstDroppedFile(const QMimeData *AMime) {
  // Only the first URL is looked at: a drag whose first item is not a local file yields nothing,
  // even if later items are local files.
  if (!AMime || !AMime->hasUrls())
    return {};
  const QList<QUrl> urls = AMime->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile())
    return {};
  return urls.first().toLocalFile();
}
} // namespace

// FFigures is made with ADataCount figure slots before any control exists, so the textChanged
// handler always has a reader to load into.
TFormStyle_Form2::TFormStyle_Form2(QWidget *AOwner, bool ASavePosition, bool ASaveSize, int ADataCount)
    : TFormStyle_Form1(AOwner, ASavePosition, ASaveSize), FFigures(std::make_unique<TFiguresIO>(ADataCount)) {
  FiguresFilePanel = new TPanel(this, QStringLiteral("FiguresFilePanel"));
  FiguresFilePanel->setFixedHeight(41);
  FiguresFilePanel->SetFlatBorder(true);
  FiguresFilePanel->SetColor(TColorToQColor(0xF0F0F0));
  FiguresFileLabel = NewLabel(FiguresFilePanel, QStringLiteral("FiguresFileLabel"), 16, {}, QStringLiteral("Figures File:"));
  FiguresFileLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FiguresFile = new QLineEdit(FiguresFilePanel);
  FiguresFile->setObjectName(QStringLiteral("FiguresFile"));
  FiguresFile->setPlaceholderText(QStringLiteral("Drop an XLSX, XLS, XLSM, TXT or CSV file here or click the Find button"));
  FiguresFileReload = new TImage(FiguresFilePanel, QStringLiteral("FiguresFileReload"));
  FiguresFileReload->setFixedSize(28, 25);
  FiguresFileReload->setCursor(Qt::PointingHandCursor);
  LoadImageResource(FiguresFileReload, QStringLiteral("Reset_Green"));
  FiguresFileFind = new QPushButton(QStringLiteral("Find"), FiguresFilePanel);
  FiguresFileFind->setObjectName(QStringLiteral("FiguresFileFind"));
  FiguresFileFind->setFixedSize(50, 25);
  FiguresFileFind->setAutoDefault(false);
  FiguresFileSelectValues = new QPushButton(QStringLiteral("Select Figures"), FiguresFilePanel);
  FiguresFileSelectValues->setObjectName(QStringLiteral("FiguresFileSelectValues"));
  FiguresFileSelectValues->setFixedSize(106, 25);
  FiguresFileSelectValues->setAutoDefault(false);
  TDockLayout *strip = FiguresFilePanel->Dock();
  strip->Add(FiguresFileSelectValues, TAlign::alRight, QMargins(4, 8, 8, 8));
  strip->Add(FiguresFileFind, TAlign::alRight, QMargins(4, 8, 0, 8));
  strip->Add(FiguresFileReload, TAlign::alRight, QMargins(4, 8, 0, 8));
  strip->Add(FiguresFileLabel, TAlign::alLeft, QMargins(8, 0, 8, 0));
  strip->Add(FiguresFile, TAlign::alClient, QMargins(0, 8, 0, 8));
  // Between the information line and the content: the tops are placed in the order added.
  static_cast<TDockLayout *>(layout())->Add(FiguresFilePanel, TAlign::alTop, QMargins(16, 8, 16, 0));

  XLSPreviewPopupMenu = new QMenu(this);
  XLSPreviewPopupMenu->setObjectName(QStringLiteral("XLSPreviewPopupMenu"));

  // The connection fires on every setText, so Find and dropped files reload through the same
  // FiguresFileChange path as typing.
  connect(FiguresFile, &QLineEdit::textChanged, this, Guarded([this] { FiguresFileChange(); }));
  connect(FiguresFileReload, &TImage::clicked, this, Guarded([this] { FiguresFileReloadClick(); }));
  connect(FiguresFileFind, &QPushButton::clicked, this, Guarded([this] { FiguresFileFindClick(); }));
  connect(FiguresFileSelectValues, &QPushButton::clicked, this, Guarded([this] { FiguresFileSelectValuesClick(); }));

  // Every key typed in the window, every drag over it and every move of the mouse between its
  // controls passes here first.
  qApp->installEventFilter(this);

  SetClientSize(755, height(), false);
}

// The filter is application-wide, so it must be removed here or Qt would keep passing events to a
// destroyed window.
TFormStyle_Form2::~TFormStyle_Form2() { qApp->removeEventFilter(this); }

TFiguresIO *TFormStyle_Form2::GetFigures() { return FFigures.get(); }

QString TFormStyle_Form2::FiguresInstructionsCSV() { return KFiguresInstructionsCSV; }

// Empty, so for a workbook UpdateInformation clears the information line unless the hovered
// control has a prefixed hint.
QString TFormStyle_Form2::FiguresInstructionsXLS() { return {}; }

// Ignores the preview menu choice; all four arguments are unused here.
void TFormStyle_Form2::XLSPreviewMenuClick(QObject *ASender, int AMenuId, const QString &ASheetName,
                                           const QString &ACellAddress) {
  Q_UNUSED(ASender);
  Q_UNUSED(AMenuId);
  Q_UNUSED(ASheetName);
  Q_UNUSED(ACellAddress);
}

void TFormStyle_Form2::FormCreate() {
  TFormStyle_Form1::FormCreate();
  UpdateReloadButton();
  LoadFiguresSettings();
  EnableXLSControls();
}

void TFormStyle_Form2::SetHints() {
  TFormStyle_Form1::SetHints();
  FiguresFile->setToolTip(ObscuredStrings->GetHint(QStringLiteral("FiguresFilePanel_EditBox_PathFileName")));
  FiguresFileReload->setToolTip(ObscuredStrings->GetHint(QStringLiteral("FiguresFilePanel_Button_Reload")));
  FiguresFileFind->setToolTip(ObscuredStrings->GetHint(QStringLiteral("FiguresFilePanel_Button_Find")));
  FiguresFileSelectValues->setToolTip(ObscuredStrings->GetHint(QStringLiteral("FiguresFilePanel_Button_SelectFigures")));
}

// acceptDrops is false only until the first show, so this runs once; DragEvent ignores file drags
// until both flags are set.
void TFormStyle_Form2::showEvent(QShowEvent *AEvent) {
  TFormStyle_Form1::showEvent(AEvent);
  // The window takes dropped files from its first show on.
  if (!acceptDrops()) {
    setAcceptDrops(true);
    FAcceptDroppedFiles = true;
  }
}

void TFormStyle_Form2::UpdateReloadButton() {
  const QString name = FiguresFile->text();
  // QFileInfo follows links; a folder is no file.
  FiguresFileReload->setEnabled(!name.isEmpty() && QFileInfo(name).isFile());
}

// FFiguresFileLoaded is cleared before loading and set again only after SetInputFile returns, so a
// file that fails to load leaves it false.
void TFormStyle_Form2::FiguresFileChange() {
  UpdateReloadButton();
  XLSClearSheetNames();
  EnableXLSControls();
  FFiguresFileLoaded = false;
  try {
    // SetInputFile forgets the previous file's figures before loading, so an exception leaves the
    // reader empty.
    Figures()->SetInputFile(FiguresFile->text());
  } catch (...) {
    // The figures of the file before must not stay on show (or be sent) as if they were this
    // file's: the descendant shows its empty state, then the error is reported.
    RefreshFigures();
    throw;
  }
  FFiguresFileLoaded = true;
  // Sheet names are reloaded only for ".xls", ".xlsm" or ".xlsx"; for a text file they stay
  // cleared.
  if (TFiguresIO::IsXLS(FiguresFile->text()))
    XLSLoadSheetNames();
  RefreshFigures();
}

void TFormStyle_Form2::FiguresFileReloadClick() { FiguresFileChange(); }

// The dialog opens in the saved folder, or wherever QFileDialog starts when no folder is stored
// yet.
void TFormStyle_Form2::FiguresFileFindClick() {
  const QString folder = IniReadString(AppIniFile, objectName(), KIniFiguresFolder, QString(), true);
  QFileDialog dialog(this, QStringLiteral(" Figures File"), folder,
                     QStringLiteral("Figures files (*.csv *.txt *.xls *.xlsm *.xlsx)"));
  dialog.setObjectName(QStringLiteral("FileOpenDialog"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  const QString name = dialog.selectedFiles().first();
  // The same file when the names match as this file system matches them: case matters here.
  if (name.compare(FiguresFile->text(), KFileNameCase) == 0) {
    // The text would not change, so the same file is read again this way.
    FiguresFileChange();
    return;
  }
  // A file of another type is dropped without a message, and the folder is not saved.
  if (!TFiguresIO::ValidFile(name))
    return;
  // For example "/data/q1.xlsx" stores "/data/"; the "/" is added only when absolutePath lacks it.
  QString chosenFolder = QFileInfo(name).absolutePath();
  if (!chosenFolder.endsWith(QLatin1Char('/')))
    chosenFolder += QLatin1Char('/');
  IniWriteString(AppIniFile, objectName(), KIniFiguresFolder, chosenFolder, true);
  // Setting the text fires textChanged, which loads the new file.
  FiguresFile->setText(name);
}

void TFormStyle_Form2::FiguresFileSelectValuesClick() {
  XLS_PreviewShow(this, XLSPreviewPopupMenu, FiguresFile->text(),
                  [this](QObject *ASender, int AMenuId, const QString &ASheetName, const QString &ACellAddress) {
                    RunGuarded([&] { XLSPreviewMenuClick(ASender, AMenuId, ASheetName, ACellAddress); });
                  });
}

// Green instructions are the default; the hint of the control under the mouse replaces them only
// when it carries a prefix.
void TFormStyle_Form2::UpdateInformation(TFrame_FiguresIO_Information *AInformation) {
  QString text;
  TFrame_FiguresIO_Information_Color colour = fficGreen;
  const QString name = FiguresFile->text();
  if (FFigures->IsCSV(name) || FFigures->IsTXT(name))
    text = FiguresInstructionsCSV();
  else if (FFigures->IsXLS(name))
    text = FiguresInstructionsXLS();
  // For example a tooltip "[ERROR]Cell is empty" shows "Cell is empty" in red, because
  // PrefixedError strips the prefix.
  QString hint = ApplicationHint();
  if (TFiguresIO::PrefixedError(hint)) {
    text = hint;
    colour = fficRed;
  } else if (TFiguresIO::PrefixedWarning(hint)) {
    text = hint;
    colour = fficOrange;
  }
  if (text.isEmpty())
    AInformation->Clear();
  else
    AInformation->SetInformation(text, colour);
}

QString TFormStyle_Form2::ApplicationHint() const {
  // Climbs from the hovered control through its parents and returns the first non-empty tooltip,
  // stopping at this window so tooltips of widgets outside it are never used.
  for (const QWidget *w = FHintWidget; w; w = w->parentWidget()) {
    if (!w->toolTip().isEmpty())
      return w->toolTip();
    if (w == this)
      break;
  }
  return {};
}

void TFormStyle_Form2::SetHintWidget(QWidget *AWidget) {
  FHintWidget = AWidget;
  const QString hint = ApplicationHint();
  // ApplicationEventsHint runs only when the hint text actually changes, not on every enter or
  // leave between controls.
  if (hint == FApplicationHint)
    return;
  FApplicationHint = hint;
  RunGuarded([this] { ApplicationEventsHint(); });
}

// True for any widget whose top-level window is this one, including the controls inside the
// figures panel.
bool TFormStyle_Form2::InThisWindow(QObject *AObject) const {
  auto *w = qobject_cast<QWidget *>(AObject);
  return w && w->window() == this;
}

bool TFormStyle_Form2::DragEvent(QEvent *AEvent) {
  // DragEnter, DragMove and Drop events all derive from QDropEvent in Qt, so one cast serves all
  // three.
  auto *drop = static_cast<QDropEvent *>(AEvent);
  const QString name = FirstDroppedFile(drop->mimeData());
  if (name.isEmpty())
    return false;
  // A drag of files is the window's, wherever it is over it: the file name edit would otherwise
  // take the file's address as text.
  if (!FAcceptDroppedFiles || !acceptDrops()) {
    drop->ignore();
    return true;
  }
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  // Further files of the same drop are ignored, and so is a file of another type.
  if (AEvent->type() == QEvent::Drop && TFiguresIO::ValidFile(name))
    FiguresFile->setText(name);
  return true;
}

// Returning true stops the event; everything else goes on to TFormStyle_Form1's filter.
bool TFormStyle_Form2::eventFilter(QObject *AWatched, QEvent *AEvent) {
  switch (AEvent->type()) {
  case QEvent::KeyPress:
    // A "|" typed anywhere in this window is refused with a beep; "|" separates sheet and cell in
    // a stored workbook setting (XLS_CSV).
    if (InThisWindow(AWatched) && static_cast<QKeyEvent *>(AEvent)->text() == QLatin1String("|")) {
      QApplication::beep();
      return true;
    }
    break;
  case QEvent::DragEnter:
  case QEvent::DragMove:
  case QEvent::Drop:
    // A drag without a local file returns false from DragEvent and goes on to the controls.
    if (InThisWindow(AWatched) && DragEvent(AEvent))
      return true;
    break;
  case QEvent::Enter:
    // Enter reaches each control as the mouse crosses into it, so the hint widget follows the
    // innermost control entered.
    if (InThisWindow(AWatched))
      SetHintWidget(static_cast<QWidget *>(AWatched));
    break;
  case QEvent::Leave:
    // Leaving a control for its parent brings no Enter to the parent.
    if (AWatched == this)
      SetHintWidget(nullptr);
    else if (InThisWindow(AWatched))
      SetHintWidget(static_cast<QWidget *>(AWatched)->parentWidget());
    break;
  default:
    break;
  }
  return TFormStyle_Form1::eventFilter(AWatched, AEvent);
}
