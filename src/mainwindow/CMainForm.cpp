#include "mainwindow/CMainForm.h"
#include "framework/CApplication.h"
#include "framework/CImage.h"
#include "framework/CFormPlacement.h"
#include "framework/CShared_Window.h"
#include "framework/CGenericInformationDialog.h"
#include "framework/CWebLinks.h"
#include "online/CMTD.h"
#include "online/CProxyDialog.h"
#include "online/CWWW_Vornalk.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CImport_VornalkVAT.h"
#include "records/CObscuredStrings.h"
#include "records/CPreferences.h"
#include "framework/CPreferencesDialog.h"
#include "framework/CProgramEnd.h"
#include "records/CShared_Files.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "mainwindow/CDataFolderDialog.h"
#include "mainwindow/CMainForm_Support.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableWidget>
#include <QWindow>
#include <cmath>
#include <functional>

namespace {
// Whether a click on the menu entry AMenuId would open its page: the entry exists, and neither it
// nor its group's header is disabled.
bool MenuEntryOpens(int AMenuId) {
  const TMenuItemPanel *panel = MainForm_Menu->ItemPanel(AMenuId);
  if (!panel || TMainForm_Menu::GetTagByte(panel->Tag, mtbDisabled))
    return false;
  for (const TMenuGroupPanel *group : MainForm_Menu->Groups())
    if (group->Items().contains(const_cast<TMenuItemPanel *>(panel)))
      if (const auto *header = dynamic_cast<const TMenuItemPanel *>(group->Items().value(0)))
        return !TMainForm_Menu::GetTagByte(header->Tag, mtbDisabled);
  return true;
}

// Link labels whose click opens a page: the label and the menu id it clicks.
const std::pair<const char *, int> MenuLinks[] = {
    {"MCW_IT", 1},
    {"MCW_ITObligations", 2},
    {"MCW_ITBusinessFigures", 3},
    {"MCW_ITIndividualFigures", 4},
    {"MCW_ITCalculation", 5},
    {"MCW_ITAccountInformation", 6},
    {"MCW_ITTaxPayers", 7},
    {"MCW_VAT", 9},
    {"MCW_VATObligations", 10},
    {"MCW_VATAccountInformation", 11},
    {"MCW_VATBusiness", 12},
    {"MCW_Options", 14},
    {"MCW_OptionsAgents", 15},
    {"MCW_Support", 23},
    {"MCW_SupportSAndG", 23},
    {"MCW_QuickActionsAddTaxpayer", 7},
    {"MCW_QuickActionsAddBusiness", 12},
    {"MCIT_TaxPayer", 7},
    {"MCIT_TaxYear", 2},
    {"MCIT_Obligations", 2},
    {"MCIT_BusinessFigures", 3},
    {"MCIT_IndividualFigures", 4},
    {"MCIT_Calculation", 5},
    {"MCIT_AccountInfo", 6},
    {"MCIT_TaxPayers", 7},
    {"MCIT_ServiceAvailability", 8},
    {"MCVAT_Business", 12},
    {"MCVAT_Obligations", 10},
    {"MCVAT_AccountInformation", 11},
    {"MCVAT_Businesses", 12},
    {"MCVAT_ServiceAvailability", 13},
    {"MCVAT_QuickActionsAddBusiness", 12},
    {"MCVAT_AILP_AILP_Left", 11},
    {"MCVAT_AIP_AIP_Left", 11},
    {"MCO_Agents", 15},
    {"MCO_DataFolder", 17},
    {"MCO_Backup", 18},
    {"MCO_Proxy", 19},
    {"MCO_Update", 20},
    {"MCO_Preferences", 22},
    {"MCS_Help", 24},
    {"MCS_Guides", 25},
    {"MCS_KBase", 26},
};

// Labels and images whose click opens a web link: the control and the link id.
const std::pair<const char *, int> WebLinks[] = {
    {"MCW_ITServiceAvailability", 5},
    {"MCW_VATServiceAvailability", 6},
    {"MCW_SupportHelp", 8},
    {"MCW_SupportGuides", 9},
    {"MCW_SupportKBase", 10},
    {"MCW_NotificationViewAll", 11},
    {"MCVAT_QuickActionsLearn", 9},
    {"MCVAT_CO_ObligationsGuidance", 12},
    {"MCVAT_CO_ObligationsHelp", 13},
    {"MCVAT_AI_AIGuidance", 18},
    {"MCVAT_AI_AIHelp", 19},
    {"MCVAT_AILP_AILPGuidance", 20},
    {"MCVAT_AILP_AILPHelp", 21},
    {"MCVAT_AIP_AIPGuidance", 22},
    {"MCVAT_AIP_AIPHelp", 23},
    {"MCVAT_CB_BusinessesGuidance", 30},
    {"MCVAT_CB_BusinessesHelp", 31},
    {"MCO_CA_AgentsGuidance", 34},
    {"MCO_CA_AgentsHelp", 35},
    {"MCS_SAndG_MTDITInfo", 42},
    {"MCS_SAndG_MTDITSignUp", 43},
    {"MCS_SAndG_MTDIT_ServiceAvailability", 5},
    {"MCS_SAndG_MTDITEnquiries", 44},
    {"MCS_SAndG_MTDIT_MakePayment", 45},
    {"MCS_SAndG_MTDVAT_Info", 46},
    {"MCS_SAndG_MTDVAT_ServiceAvailability", 6},
    {"MCS_SAndG_MTDVAT_CorrectErrors", 47},
    {"MCS_SAndG_MTDVAT_Enquiries", 48},
    {"MCS_SAndG_MTDVAT_MakePayment", 49},
    {"MCS_SAndG_HMRCSignIn", 50},
};

// Guidance and help images of the sub-pages; the Income Tax ones have no click handler.
const char *const GuidanceImages[] = {"MCIT_CO_ObligationsGuidance", "MCIT_CBF_BFGuidance",
                                      "MCIT_CIF_IFGuidance",         "MCIT_CC_CalculationGuidance",
                                      "MCIT_AI_AIGuidance",          "MCIT_CTP_TaxPayersGuidance",
                                      "MCVAT_CO_ObligationsGuidance", "MCVAT_AI_AIGuidance",
                                      "MCVAT_AILP_AILPGuidance",     "MCVAT_AIP_AIPGuidance",
                                      "MCVAT_CB_BusinessesGuidance", "MCO_CA_AgentsGuidance"};
const char *const HelpImages[] = {"MCIT_CO_ObligationsHelp", "MCIT_CBF_BFHelp",         "MCIT_CIF_IFHelp",
                                  "MCIT_CC_CalculationHelp", "MCIT_AI_AIHelp",          "MCIT_CTP_TaxPayersHelp",
                                  "MCVAT_CO_ObligationsHelp", "MCVAT_AI_AIHelp",        "MCVAT_AILP_AILPHelp",
                                  "MCVAT_AIP_AIPHelp",       "MCVAT_CB_BusinessesHelp", "MCO_CA_AgentsHelp"};

// Control hints: the control and its key in the obscured store.
const std::pair<const char *, const char *> HintKeys[] = {
    {"MCW_IT", "Welcome_TextLink_IncomeTax"},
    {"MCW_ITObligations", "Welcome_TextLink_ObligationsIncomeTax"},
    {"MCW_ITBusinessFigures", "Welcome_TextLink_BusinessFigures"},
    {"MCW_ITIndividualFigures", "Welcome_TextLink_IndividualFigures"},
    {"MCW_ITCalculation", "Welcome_TextLink_Calculation"},
    {"MCW_ITAccountInformation", "Welcome_TextLink_AccountInformationIncomeTax"},
    {"MCW_ITTaxPayers", "Welcome_TextLink_Taxpayers"},
    {"MCW_ITServiceAvailability", "Welcome_TextLink_ServiceAvailabilityIncomeTax"},
    {"MCW_VAT", "Welcome_TextLink_ValueAddedTax"},
    {"MCW_VATObligations", "Welcome_TextLink_ObligationsValueAddedTax"},
    {"MCW_VATAccountInformation", "Welcome_TextLink_AccountInformationValueAddedTax"},
    {"MCW_VATBusiness", "Welcome_TextLink_Businesses"},
    {"MCW_VATServiceAvailability", "Welcome_TextLink_ServiceAvailabilityValueAddedTax"},
    {"MCW_Options", "Welcome_TextLink_Options"},
    {"MCW_OptionsAgents", "Welcome_TextLink_Agents"},
    {"MCW_OptionsDataFolder", "Welcome_TextLink_DataFolder"},
    {"MCW_OptionsBackup", "Welcome_TextLink_Backup"},
    {"MCW_OptionsProxy", "Welcome_TextLink_Proxy"},
    {"MCW_OptionsUpdate", "Welcome_TextLink_Update"},
    {"MCW_OptionsPreferences", "Welcome_TextLink_Preferences"},
    {"MCW_Support", "Welcome_TextLink_Support"},
    {"MCW_SupportHelp", "Welcome_TextLink_Help"},
    {"MCW_SupportGuides", "Welcome_TextLink_Guides"},
    {"MCW_SupportKBase", "Welcome_TextLink_KnowledgeBase"},
    {"MCW_SupportSAndG", "Welcome_TextLink_HMRCServicesGuidance"},
    {"MCW_NotificationViewAll", "Welcome_TextLink_NotificationViewAll"},
    {"MCW_NotificationInformation", "Welcome_Panel_Notification"},
    {"MCW_QuickActionsAddTaxpayer", "Welcome_TextLink_Taxpayers"},
    {"MCW_QuickActionsAddBusiness", "BusinessesPage_Button_Add"},
    {"MCIT_TaxPayer", "IncomeTax_TextLink_Taxpayer"},
    {"MCIT_TaxPayerCombo", "IncomeTax_ListBox_Taxpayer"},
    {"MCIT_TaxYear", "IncomeTax_TextLink_TaxYear"},
    {"MCIT_TaxYearCombo", "IncomeTax_ListBox_TaxYear"},
    {"MCIT_TaxReturnProgressBar", "IncomeTax_ProgressBar_Progress"},
    {"MCIT_TaxReturnProgressDueDays", "IncomeTax_Label_DueIn"},
    {"MCIT_TaxReturnProgressNextTask", "IncomeTax_Label_NextTask"},
    {"MCIT_TaxDueDisclaimer", "IncomeTax_Label_Disclaimer"},
    {"MCIT_TailorTaxReturn", "IncomeTax_TextLink_TailorTaxReturn"},
    {"MCIT_Obligations", "IncomeTax_TextLink_Obligations"},
    {"MCIT_BusinessFigures", "IncomeTax_TextLink_BusinessFigures"},
    {"MCIT_IndividualFigures", "IncomeTax_TextLink_IndividualFigures"},
    {"MCIT_Calculation", "IncomeTax_TextLink_Calculation"},
    {"MCIT_AccountInfo", "IncomeTax_TextLink_AccountInformation"},
    {"MCIT_TaxPayers", "IncomeTax_TextLink_Taxpayers"},
    {"MCIT_ServiceAvailability", "IncomeTax_TextLink_ServiceAvailability"},
    {"MCIT_CTP_TaxPayersAdd", "TaxpayersPage_Button_Add"},
    {"MCVAT_Business", "ValueAddedTax_TextLink_Business"},
    {"MCVAT_BusinessCombo", "ValueAddedTax_ListBox_Business"},
    {"MCVAT_PeriodYearToDate", "ValueAddedTax_EditBox_YearTo"},
    {"MCVAT_PeriodYearToReset", "ValueAddedTax_Button_Reset"},
    {"MCVAT_PeriodNextDue", "ValueAddedTax_Label_NextVATReturnDue"},
    {"MCVAT_Obligations", "ValueAddedTax_TextLink_Obligations"},
    {"MCVAT_QuickActionsAddBusiness", "BusinessesPage_Button_Add"},
    {"MCVAT_QuickActionsLearn", "Support_TextLink_Guides"},
    {"MCVAT_AccountInformation", "ValueAddedTax_TextLink_AccountInformation"},
    {"MCVAT_Businesses", "ValueAddedTax_TextLink_Businesses"},
    {"MCVAT_ServiceAvailability", "ValueAddedTax_TextLink_ServiceAvailability"},
    {"MCVAT_CO_OpenPanel", "ObligationsPage_Panel_OpenValueAddedTax"},
    {"MCVAT_CO_FulfilledPanel", "ObligationsPage_Panel_FulfilledValueAddedTax"},
    {"MCVAT_AI_AILP", "AccountInformationValueAddedTax_TextLink_LiabilitiesPayments"},
    {"MCVAT_AI_AIP", "AccountInformationValueAddedTax_TextLink_Penalties"},
    {"MCVAT_AILP_AILP_Left", "LiabilitiesPaymentsPageValueAddedTax_TextLink_AccountInformation"},
    {"MCVAT_AILP_LiabilitiesPanel", "LiabilitiesPaymentsPageValueAddedTax_Panel_Liabilities"},
    {"MCVAT_AILP_PaymentsPanel", "LiabilitiesPaymentsPageValueAddedTax_Panel_Payments"},
    {"MCVAT_AIP_AIP_Left", "PenaltiesPageValueAddedTax_TextLink_AccountInformation"},
    {"MCVAT_AIP_AIP_PSPanel", "PenaltiesPageValueAddedTax_Panel_PenaltySummary"},
    {"MCVAT_AIP_AIP_LSPPanel", "PenaltiesPageValueAddedTax_Panel_LateSubmission"},
    {"MCVAT_AIP_AIP_LPPPanel", "PenaltiesPageValueAddedTax_Panel_LatePayment"},
    {"MCVAT_CB_BusinessesAdd", "BusinessesPage_Button_Add"},
    {"MCO_Agents", "Options_TextLink_Agents"},
    {"MCO_DataFolder", "Options_TextLink_DataFolder"},
    {"MCO_Backup", "Options_TextLink_Backup"},
    {"MCO_Proxy", "Options_TextLink_Proxy"},
    {"MCO_Update", "Options_TextLink_Update"},
    {"MCO_Preferences", "Options_TextLink_Preferences"},
    {"MCO_CA_AgentsAdd", "AgentsPage_Button_Add"},
    {"MCS_Help", "Support_TextLink_Help"},
    {"MCS_Guides", "Support_TextLink_Guides"},
    {"MCS_KBase", "Support_TextLink_KnowledgeBase"},
};

// How long a hint stays up, in milliseconds.
constexpr int HintHidePause = 6000;

// Names that end the two fixed image hints.
const QString GuidanceSiteName = QStringLiteral("GOV.UK");
const QString VendorSiteName = QStringLiteral("the Vornalk website");

// p % of a size, rounded to the nearest whole pixel with halves to even.
int Percent(int ASize, double APercent) { return int(std::nearbyint(double(ASize) / 100.0 * APercent)); }

QPixmap RenderPicture(const QString &AName, const QSize &ABox, qreal ARatio) {
  return CachedSvgPixmap(MenuPicturePath(AName), ABox, ARatio);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Link label and clickable image

TLinkLabel::TLinkLabel(const QString &AText, QWidget *AParent) : QLabel(AText, AParent) {
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent *AEvent) {
  QLabel::mouseReleaseEvent(AEvent);
  // Only the left button follows a link; the others do nothing here.
  if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()))
    emit clicked();
}

void TLinkLabel::enterEvent(QEnterEvent *AEvent) {
  QLabel::enterEvent(AEvent);
  emit hovered(true);
}

void TLinkLabel::leaveEvent(QEvent *AEvent) {
  QLabel::leaveEvent(AEvent);
  emit hovered(false);
}

TClickImage::TClickImage(const QString &APicture, QWidget *AParent) : QLabel(AParent), FPicture(APicture) {
  setAlignment(Qt::AlignCenter);
}

void TClickImage::setPicture(const QString &APicture) {
  FPicture = APicture;
  render();
}

void TClickImage::mouseReleaseEvent(QMouseEvent *AEvent) {
  QLabel::mouseReleaseEvent(AEvent);
  if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()))
    emit clicked();
}

void TClickImage::resizeEvent(QResizeEvent *AEvent) {
  QLabel::resizeEvent(AEvent);
  render();
}

void TClickImage::render() { setPixmap(RenderPicture(FPicture, size(), devicePixelRatioF())); }

// ---------------------------------------------------------------------------------------------
// Construction and the window's events

TMainForm::TMainForm(QWidget *AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("MainForm"));
  BuildDesign();
  resize(1084, 711);
  setMinimumSize(1084, 711);
  FApplicationStartup = true;
  FRunning = false;
  // A new window after a close starts a new run; a close that a signal asked for before the window
  // stood is still carried out.
  if (CloseBegun())
    NewRun();
  FormCreate();
}

TMainForm::~TMainForm() {
  // Once this destructor has run, the widgets below still live until QWidget's own destructor
  // deletes them, and hiding them moves the focus: the date edit then reports its edit finished.
  // None of their signals may reach this window's handlers any more.
  for (QObject *child : findChildren<QObject *>())
    QObject::disconnect(child, nullptr, this, nullptr);
  FormDestroy();
}

QObject *TMainForm::Named(const char *AName) const {
  const QByteArray name(AName);
  auto it = FNamed.find(name);
  if (it == FNamed.end() || !*it)
    it = FNamed.insert(name, findChild<QObject *>(QString::fromLatin1(name)));
  return it->data();
}

bool TMainForm::event(QEvent *AEvent) {
  // What was posted to the window before it closed is not done after.
  if (CloseBegun() &&
      (AEvent->type() == QEvent::Type(WM_AFTER_SHOW) || AEvent->type() == QEvent::Type(WM_MAIN_FORM_ACTION)))
    return true;
  // A failure in a posted handler is reported and abandons that handler only.
  if (AEvent->type() == QEvent::Type(WM_AFTER_SHOW)) {
    RunGuarded([this] {
      AbandonIfEnding();
      WMAfterShow();
    });
    return true;
  }
  if (AEvent->type() == QEvent::Type(WM_MAIN_FORM_ACTION)) {
    auto *message = static_cast<TPostedMessage *>(AEvent);
    RunGuarded([this, message] {
      AbandonIfEnding();
      WMMainFormAction(message->WParam, message->LParam);
    });
    return true;
  }
  return QWidget::event(AEvent);
}

void TMainForm::showEvent(QShowEvent *AEvent) {
  QWidget::showEvent(AEvent);
  // The window system repeats the first show spontaneously; the start-up is posted once.
  if (!AEvent->spontaneous())
    FormShow();
}

void TMainForm::closeEvent(QCloseEvent *AEvent) {
  AEvent->accept();
  // The close runs once, however many ways it is asked for (the application told to quit after
  // the window has closed); a program that ends itself writes nothing and keeps its lock.
  if (CloseBegun())
    return;
  BeginClose();
  // A modal window still open (a close that did not come from the close button, which a modal
  // window blocks) closes first, as its close box would, so that nothing waits in it for a user
  // who has gone. The handler that opened it is abandoned once its loop returns.
  CloseModalWindows();
  RunGuarded([this] { FormClose(); });
  EndClose();
}

bool TMainForm::Terminated() const { return EndsItself(); }

void TMainForm::resizeEvent(QResizeEvent *AEvent) {
  QWidget::resizeEvent(AEvent);
  AlignChildren(this);
  LayoutPanels();
}

void TMainForm::FormCreate() {
  // Centre on the work area.
  if (QScreen *screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
  }
  setWindowTitle(QStringLiteral("Vornalk%1").arg(SandboxMode ? QStringLiteral(".") : QString()));
  SetHints();
  MainForm_Menu->Build(MainMenu, [this](TMainForm_Menu_Item AMenuId, bool ACanSelect, bool AExpanding) {
    MenuItemClicked(AMenuId, ACanSelect, AExpanding);
  });
  MainAboutLabel2->setText(
      QStringLiteral("Copyright © %1 Vornalk Software").arg(QDate::currentDate().year(), 4, 10, QLatin1Char('0')));
  UpdateEnabledStates();
  AssignTags();
  ConnectLinks();
  SetUpEntities();
  SetUpIT();
  SetVATOpenColumns();
  SetVATFulfilledColumns();
  ClearVAT();
  SetupVATAccount();
  SetControlsEnabled(Find<QWidget>("MCW_OptionsBackupPanel"), false, true, {});
  SetControlsEnabled(Find<QWidget>("MCO_BackupPanel"), false, true, {});
  AlignChildren(this);
  LayoutPanels();
  FInitialised = InitAppPaths(QString(), QStringLiteral("/Vornalk"));
  FSelectedMenuItem = miWelcome;
  if (!FInitialised)
    return;
  QString folder = IniReadString(AppIniFile, QStringLiteral("Application"), QStringLiteral("Data"), AppDataPath, false);
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
    folder.chop(1);
  // A stored folder that is empty, relative or gone counts as none: the lock and the records never
  // go to the working folder or the root.
  DataFolder = IsUsableFolder(folder) ? folder : AppDataPath;
  RestoreFormPosition(this);
  RestoreFormSize(this);
  LoadPreferences();
  ApplyPreferences();
  FSelectedMenuItem = std::uint8_t(IniReadInteger(AppIniFile, QStringLiteral("Application"),
                                                  QStringLiteral("SelectedMenuItem"), FSelectedMenuItem, false));
}

void TMainForm::FormShow() {
  if (!FApplicationStartup)
    return;
  // The start-up's questions to the vendor's service may each wait up to its time-out on the main
  // thread: the window is painted first, so that it never stands black meanwhile. The window
  // system exposes it after the show; the start-up is posted then, and runs once the window has
  // been drawn as the exposure is handled.
  QWindow *shown = window()->windowHandle();
  if (!shown || shown->isExposed())
    PostMessageTo(this, WM_AFTER_SHOW);
  else
    shown->installEventFilter(this);
}

bool TMainForm::eventFilter(QObject *AWatched, QEvent *AEvent) {
  if (AEvent->type() == QEvent::Expose && AWatched->isWindowType() && static_cast<QWindow *>(AWatched)->isExposed()) {
    AWatched->removeEventFilter(this);
    PostMessageTo(this, WM_AFTER_SHOW);
  }
  return QWidget::eventFilter(AWatched, AEvent);
}

void TMainForm::WMAfterShow() {
  if (!FApplicationStartup)
    return;
  FApplicationStartup = false;
  int major = 0, minor = 0, release = 0, build = 0;
  QString version;
  GetAppVersion(major, minor, release, build, version);
  MainAboutVersion->setText(QStringLiteral("Version ") + version);
  repaint();
  // A service that fails once is not asked again during the start-up.
  TVendorStartup vendorStartup;

  // The steps in order; one that answers false ends the program (Terminate). Each step begins
  // where a close stops the start-up: the window closed while a message of the step before was
  // open, or a signal came while it waited for an answer. No lock is taken, no record listed and
  // nothing sent after the window has closed.
  const std::function<bool()> steps[] = {
      [this] {
        LoadServerUrls();
        return true;
      },
      [this] { return !CheckForUpdate(true, true, false); },
      [this] {
        SetVATYearTo(GetServerDate());
        return true;
      },
      [this] {
        if (!FInitialised)
          ShowMessageBox(
              this, QStringLiteral("Initialisation: \"Common Application Data\" folder not found! Unable to continue."),
              TGenericInformationDialog_Type::gidtError, {mbOK}, {}, mbOK, mbOK);
        return FInitialised;
      },
      [] {
        // The program's own folder is made here, and only here: it holds the settings and is the
        // default data folder, which the lock needs. Reading settings creates nothing. One that
        // cannot be made ends the start at once, with the reason.
        QString error;
        if (ForceOwnerOnlyFolders(AppDataPath, error))
          return true;
        ShowMessageDialog(TGenericInformationDialog_Type::gidtError,
                          QStringLiteral("Unable to create the data folder.\r%1\r\r%2").arg(AppDataPath, error));
        return false;
      },
      [] {
        // A lock that cannot be read ends the start as another user's lock does, after its message:
        // no window is left open without data.
        try {
          return !DataLocked();
        } catch (const EVornalkError &e) {
          ReportError(e.message());
          return false;
        }
      },
      [] { return CreateDataLock(); },
      [this] {
        FServerDate = GetServerDate();
        return true;
      },
      [this] {
        ImportPreviousData();
        return true;
      },
      [this] {
        CreateDataStore();
        FillEntityLists();
        return true;
      },
      [this] {
        RestoreSelections();
        return true;
      },
  };
  for (const std::function<bool()> &step : steps) {
    AbandonIfEnding();
    if (!step()) {
      Terminate();
      return;
    }
  }
  AbandonIfEnding();
  // A remembered page that cannot open now (no entry has its id, or its section is switched off)
  // falls back to Welcome, whose click also marks Welcome as the selected entry of the menu.
  if (!MenuEntryOpens(FSelectedMenuItem))
    FSelectedMenuItem = miWelcome;
  MainForm_Menu->Click(FSelectedMenuItem);
  FRunning = true;
}

void TMainForm::LoadServerUrls() {
  QString urls;
  if (GetServerUrls(urls) == 200)
    ServerUrls = urls;
}

bool TMainForm::CheckForUpdate(bool AAtStartup, bool AShowDontShowAgain, bool AReportNone) {
  QString latest, minimum, force, notice;
  if (GetServerNotifications(latest, minimum, force, notice) != 200)
    return false;
  MCW_NotificationInformation->setPlainText(notice);
  repaint();
  // A version the service writes in a form we cannot read says nothing newer: the start-up must
  // still reach the user's data.
  auto newer = [](const QString &AVersion) {
    try {
      return CompareWithAppVersion(AVersion) == 1;
    } catch (const EConvertError &) {
      return false;
    }
  };
  if (UpdateRequired(minimum, force)) {
    ShowCriticalUpdateRequired(this, latest);
    return true;
  }
  if (AAtStartup && !Preferences.ShowUpdates)
    return false;
  if (newer(latest))
    ShowUpdateAvailable(this, latest, AShowDontShowAgain);
  else if (AReportNone)
    ShowUpdateUnavailable(this, latest);
  return false;
}

void TMainForm::MCW_OptionsDataFolderClick(QObject *ASender) {
  Q_UNUSED(ASender);
  // Without a store the start-up has not locked a folder of ours: there is nothing to switch from.
  if (!DataIO)
    return;
  const QString oldFolder = DataFolder;
  if (!ShowDataFolderDialog(this))
    return;
  const QString newFolder = DataFolder;
  // The new store stands before anything of the old one goes: a failure keeps the old folder, its
  // lock and its store.
  std::unique_ptr<TDataIO> store;
  try {
    store = std::make_unique<TDataIO>();
  } catch (...) {
    DeleteDataLock();
    DataFolder = oldFolder;
    IniWriteString(AppIniFile, QStringLiteral("Application"), QStringLiteral("Data"), oldFolder, false);
    throw;
  }
  // The old folder is free for others again.
  DataFolder = oldFolder;
  DeleteDataLock();
  DataFolder = newFolder;
  // No page keeps a record of the old folder.
  MCIT_TaxPayerCombo->setCurrentIndex(-1);
  MCIT_TaxPayerComboChange(this);
  MCVAT_BusinessCombo->setCurrentIndex(-1);
  MCVAT_BusinessComboChange(this);
  FreeDataStore();
  DataIO = store.release();
  FillEntityLists();
}

// Backup has no behaviour yet: its entry and links stay disabled.
void TMainForm::MCW_OptionsBackupClick(QObject *ASender) { Q_UNUSED(ASender); }

// The dialog tests and stores the setting itself.
void TMainForm::MCW_OptionsProxyClick(QObject *ASender) {
  Q_UNUSED(ASender);
  ShowProxyDialog(this);
}

void TMainForm::MCW_OptionsUpdateClick(QObject *ASender) {
  Q_UNUSED(ASender);
  if (CheckForUpdate(false, false, true))
    Terminate();
}

void TMainForm::MCW_OptionsPreferencesClick(QObject *ASender) {
  Q_UNUSED(ASender);
  if (ShowPreferencesDialog(this))
    ApplyPreferences();
}

void TMainForm::SetVATYearTo(TDateTime ADate) {
  FPopulating = true;
  try {
    MCVAT_PeriodYearToDate->setDate(DateTimeToQDate(ADate));
    FVATYearToAsked = MCVAT_PeriodYearToDate->date();
  } catch (...) {
    FPopulating = false;
    throw;
  }
  FPopulating = false;
}

void TMainForm::RestoreSelections() {
  const QString section = QStringLiteral("Application");
  const std::pair<QComboBox *, const char *> combos[] = {{MCIT_TaxPayerCombo, "SelectedTaxpayer"},
                                                          {MCVAT_BusinessCombo, "SelectedBusiness"}};
  for (const auto &[combo, key] : combos) {
    const QString name = IniReadString(AppIniFile, section, QString::fromLatin1(key), QString(), false);
    const int index = combo->findText(name, Qt::MatchFixedString);
    combo->setCurrentIndex(index);
    if (index < 0)
      continue;
    if (combo == MCIT_TaxPayerCombo)
      MCIT_TaxPayerComboChange(this);
    else
      MCVAT_BusinessComboChange(this);
  }
}

void TMainForm::WMMainFormAction(qintptr AWParam, qintptr ALParam) {
  if (AWParam == 1)
    ConnectCurrentEntity(ALParam == qintptr(TMTD_Type::mtdIT) ? TMTD_Type::mtdIT : TMTD_Type::mtdVAT);
  else if (AWParam == 3)
    RefreshCurrentScreen();
}

void TMainForm::FormClose() {
  if (!FInitialised)
    return;
  // One save for all of it: a slow disk pays one synced write, and a disk that refuses it says so
  // once.
  const QString section = QStringLiteral("Application");
  QList<TIniValue> values;
  AddFormPlacement(this, values);
  values << TIniValue{section, QStringLiteral("SelectedMenuItem"), QString::number(FSelectedMenuItem)};
  // A start-up that did not finish never filled the lists: their empty texts are not the user's
  // choice and must not replace the stored selections.
  if (FRunning)
    values << TIniValue{section, QStringLiteral("SelectedTaxpayer"), MCIT_TaxPayerCombo->currentText()}
           << TIniValue{section, QStringLiteral("SelectedTaxpayerTaxYear"), MCIT_TaxYearCombo->currentText()}
           << TIniValue{section, QStringLiteral("SelectedBusiness"), MCVAT_BusinessCombo->currentText()};
  IniWriteValues(AppIniFile, values, true);
  // Every lock of ours goes, also one a folder change or an import took before the close came.
  DeleteDataLocks();
}

void TMainForm::FormDestroy() { FreeDataStore(); }

void TMainForm::Terminate() {
  EndItself();
  QCoreApplication::exit(0);
}

// Takes over the earlier VAT product's data once; the data folder may move with it.
void TMainForm::ImportPreviousData() {
  TImport_VornalkVAT import;
  if (import.ImportRequired())
    import.ImportVornalkVAT();
}

// The folder is listed here, once its lock is taken and any import is done: the lists show the
// folder as it is now.
void TMainForm::CreateDataStore() { DataIO = new TDataIO(); }

void TMainForm::FreeDataStore() {
  TDataIO *store = DataIO;
  DataIO = nullptr;
  delete store;
}

void TMainForm::ApplyPreferences() {
  DisableITControls(Preferences.DisableIncomeTax);
  DisableVATControls(Preferences.DisableValueAddedTax);
  SetShowHints(Preferences.ShowHints);
}

// ---------------------------------------------------------------------------------------------
// Navigation

void TMainForm::MenuItemClicked(TMainForm_Menu_Item AMenuId, bool ACanSelect, bool AExpanding) {
  // A click posted before the window closed opens no page after, nor one posted before a close
  // that a signal has asked for.
  if (CloseBegun())
    return;
  AbandonIfEnding();
  static const int NotRemembered[] = {8, 13, 17, 18, 19, 20, 22, 24, 25, 26};
  if (ACanSelect && !FApplicationStartup && std::find(std::begin(NotRemembered), std::end(NotRemembered), int(AMenuId)) == std::end(NotRemembered))
    FSelectedMenuItem = AMenuId;

  auto showIT = [this](const char *ACard) { MCIT_CardPanel->setCurrentWidget(Find<QWidget>(ACard)); };
  auto showVAT = [this](const char *ACard) { MCVAT_CardPanel->setCurrentWidget(Find<QWidget>(ACard)); };
  switch (AMenuId) {
  case miWelcome:
    ShowMainCard(Find<QWidget>("MainCardWelcome"), QStringLiteral("Welcome_Green"), QStringLiteral("Welcome to Vornalk"));
    break;
  case miIT:
    ShowMainCard(Find<QWidget>("MainCardIT"), QStringLiteral("Income_Tax_Green"), QStringLiteral("Income Tax"));
    showIT("MCIT_CardIT");
    break;
  case miITObligations:
    showIT("MCIT_CardObligations");
    RefreshITObligations();
    MCIT_TaxYearComboChange(nullptr);
    break;
  case miITBusinessFigures:
    showIT("MCIT_CardBusinessFigures");
    RefreshITBusinessFigures();
    break;
  case miITIndividualFigures:
    showIT("MCIT_CardIndividualFigures");
    break;
  case miITCalculation:
    showIT("MCIT_CardCalculation");
    break;
  case miITAccountInformation:
    showIT("MCIT_Card_AI");
    break;
  case miITTaxPayers:
    showIT("MCIT_CardTaxPayers");
    break;
  case miITServiceAvailability:
    MCS_SAndG_MTDITInfoClick(Find<QWidget>("MCW_ITServiceAvailability"));
    break;
  case miVAT:
    ShowMainCard(Find<QWidget>("MainCardVAT"), QStringLiteral("Value_Added_Tax_Green"),
                 QStringLiteral("Value Added Tax"));
    showVAT("MCVAT_CardVAT");
    break;
  case miVATObligations:
    showVAT("MCVAT_CardObligations");
    RefreshVATObligations();
    break;
  case miVATAccountInformation:
    showVAT("MCVAT_Card_AI");
    break;
  case miVATBusinesses:
    showVAT("MCVAT_CardBusinesses");
    break;
  case miVATServiceAvailability:
    MCS_SAndG_MTDITInfoClick(Find<QWidget>("MCW_VATServiceAvailability"));
    break;
  case miOptions:
    ShowMainCard(Find<QWidget>("MainCardOptions"), QStringLiteral("Options_Green"), QStringLiteral("Options"));
    break;
  case miOptionsAgents:
    ShowMainCard(Find<QWidget>("MainCardOptionsAgents"), QStringLiteral("Options_Green"), QStringLiteral("Options"));
    break;
  case miOptionsDataFolder:
    MCW_OptionsDataFolderClick(this);
    break;
  case miOptionsBackup:
    MCW_OptionsBackupClick(this);
    break;
  case miOptionsProxy:
    MCW_OptionsProxyClick(this);
    break;
  case miOptionsUpdate:
    MCW_OptionsUpdateClick(this);
    break;
  case miOptionsPreferences:
    MCW_OptionsPreferencesClick(this);
    break;
  case miSupport:
    ShowMainCard(Find<QWidget>("MainCardSupport"), QStringLiteral("Support_Green"), QStringLiteral("Support"));
    break;
  case miSupportHelp:
    MCS_SAndG_MTDITInfoClick(Find<QWidget>("MCW_SupportHelp"));
    break;
  case miSupportGuides:
    MCS_SAndG_MTDITInfoClick(Find<QWidget>("MCW_SupportGuides"));
    break;
  case miSupportKnowledgeBase:
    MCS_SAndG_MTDITInfoClick(Find<QWidget>("MCW_SupportKBase"));
    break;
  }

  // Pages that need a business offer to add one when there is none (the page is already shown).
  if (!AExpanding && AMenuId >= miVAT && AMenuId <= miVATBusinesses && (!DataIO || DataIO->BusinessList().empty()) &&
      !FAddingBusiness &&
      Preferences.BusinessNotFound && ShowBusinessNotFound(this))
    Find<QPushButton>("MCVAT_CB_BusinessesAdd")->click();
}

void TMainForm::ShowMainCard(QWidget *ACard, const QString &AIconName, const QString &ATitle) {
  MainImage->setPicture(AIconName);
  MainLabel->setText(ATitle);
  MainCardPanel->setCurrentWidget(ACard);
}

void TMainForm::RefreshCurrentScreen() {
  if (FSelectedMenuItem == miITObligations)
    RefreshITObligations();
  else if (FSelectedMenuItem == miITBusinessFigures)
    RefreshITBusinessFigures();
  else if (FSelectedMenuItem == miVATObligations)
    RefreshVATObligations();
  else if (MCVAT_CardPanel->currentWidget() == Find<QWidget>("MCVAT_Card_AILP") &&
           MainCardPanel->currentWidget() == Find<QWidget>("MainCardVAT"))
    MCVAT_AI_AILPClick(nullptr);
  else if (MCVAT_CardPanel->currentWidget() == Find<QWidget>("MCVAT_Card_AIP") &&
           MainCardPanel->currentWidget() == Find<QWidget>("MainCardVAT"))
    MCVAT_AI_AIPClick(nullptr);
}

void TMainForm::LinkLabelClick(QWidget *ASender) {
  MainForm_Menu->Click(ASender->property("Tag").toInt() & 0xFF);
  if (ASender->objectName() == QLatin1String("MCW_QuickActionsAddTaxpayer"))
    Find<QPushButton>("MCIT_CTP_TaxPayersAdd")->click();
  else if (ASender->objectName() == QLatin1String("MCW_QuickActionsAddBusiness") ||
           ASender->objectName() == QLatin1String("MCVAT_QuickActionsAddBusiness"))
    Find<QPushButton>("MCVAT_CB_BusinessesAdd")->click();
}

// Hover colours the enabled link only: the disabled colour group is left alone, so a disabled
// link keeps its greyed text under the mouse and after it.
void TMainForm::LinkLabelMouseEnter(QWidget *ASender) {
  QPalette pal = ASender->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    pal.setColor(group, QPalette::WindowText, QColor(0x01, 0x92, 0x8C));
  ASender->setPalette(pal);
}

void TMainForm::LinkLabelMouseLeave(QWidget *ASender) {
  QPalette pal = ASender->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    pal.setColor(group, QPalette::WindowText, Qt::black);
  ASender->setPalette(pal);
}

void TMainForm::MCS_SAndG_MTDITInfoClick(QWidget *ASender) {
  if (ASender)
    OpenWebLink(this, ASender->property("Tag").toInt() & 0xFF);
}

void TMainForm::AssignTags() {
  for (const auto &[name, id] : MenuLinks)
    Find<QWidget>(name)->setProperty("Tag", id);
  for (const auto &[name, id] : WebLinks)
    Find<QWidget>(name)->setProperty("Tag", id);
  for (const char *name : GuidanceImages) {
    Find<QWidget>(name)->setToolTip(QStringLiteral("View the associated HMRC guidance on ") + GuidanceSiteName);
    Find<QWidget>(name)->setToolTipDuration(HintHidePause);
  }
  for (const char *name : HelpImages) {
    Find<QWidget>(name)->setToolTip(QStringLiteral("View the associated Vornalk help topic on ") + VendorSiteName);
    Find<QWidget>(name)->setToolTipDuration(HintHidePause);
  }
}

void TMainForm::ConnectLinks() {
  // The combos answer the user's choices only; code that selects calls the handler itself.
  // Every handler that can reach the network runs inside the application's guard, so an error
  // is reported and goes no further than the handler. Choosing the record that is already current
  // changes nothing: its pages are not cleared and fetched again.
  connect(MCIT_TaxPayerCombo, &QComboBox::activated, this, [this](int AIndex) {
    RunGuarded([&] {
      if (!DataIO || !DataIO->TaxPayer() || AIndex != DataIO->TaxPayerIndex())
        MCIT_TaxPayerComboChange(MCIT_TaxPayerCombo);
    });
  });
  // The year-to date asks for one refresh per change: when its edit is finished (Enter, or the
  // focus leaves it) or a day is picked in its calendar, never for every digit typed.
  connect(MCVAT_PeriodYearToDate, &QDateEdit::editingFinished, this,
          Guarded([this] { MCVAT_PeriodYearToDateChange(); }));
  for (auto picked : {&QCalendarWidget::clicked, &QCalendarWidget::activated})
    connect(MCVAT_PeriodYearToDate->calendarWidget(), picked, this,
            Guarded([this] { MCVAT_PeriodYearToDateChange(); }));
  connect(Find<TClickImage>("MCVAT_PeriodYearToReset"), &TClickImage::clicked, this,
          Guarded([this] { MCVAT_PeriodYearToResetClick(); }));
  connect(MCVAT_BusinessCombo, &QComboBox::activated, this, [this](int AIndex) {
    RunGuarded([&] {
      if (!DataIO || !DataIO->Business() || AIndex != DataIO->BusinessIndex())
        MCVAT_BusinessComboChange(MCVAT_BusinessCombo);
    });
  });
  // Every link label reacts to the mouse by its colour.
  for (TLinkLabel *link : findChildren<TLinkLabel *>()) {
    connect(link, &TLinkLabel::hovered, this, [this, link](bool AInside) {
      RunGuarded([&] { AInside ? LinkLabelMouseEnter(link) : LinkLabelMouseLeave(link); });
    });
  }
  for (const auto &[name, id] : MenuLinks) {
    Q_UNUSED(id);
    auto *link = Find<TLinkLabel>(name);
    connect(link, &TLinkLabel::clicked, this, Guarded([this, link] { LinkLabelClick(link); }));
  }
  // The welcome page's option links run their actions themselves.
  const std::pair<const char *, void (TMainForm::*)(QObject *)> optionLinks[] = {
      {"MCW_OptionsDataFolder", &TMainForm::MCW_OptionsDataFolderClick},
      {"MCW_OptionsBackup", &TMainForm::MCW_OptionsBackupClick},
      {"MCW_OptionsProxy", &TMainForm::MCW_OptionsProxyClick},
      {"MCW_OptionsUpdate", &TMainForm::MCW_OptionsUpdateClick},
      {"MCW_OptionsPreferences", &TMainForm::MCW_OptionsPreferencesClick}};
  for (const auto &[name, handler] : optionLinks) {
    auto *link = Find<TLinkLabel>(name);
    connect(link, &TLinkLabel::clicked, this, Guarded([this, link, handler = handler] { (this->*handler)(link); }));
  }
  for (const auto &[name, id] : WebLinks) {
    Q_UNUSED(id);
    QWidget *control = Find<QWidget>(name);
    if (auto *link = qobject_cast<TLinkLabel *>(control))
      connect(link, &TLinkLabel::clicked, this, Guarded([this, link] { MCS_SAndG_MTDITInfoClick(link); }));
    else if (auto *image = qobject_cast<TClickImage *>(control)) {
      image->setCursor(Qt::PointingHandCursor);
      connect(image, &TClickImage::clicked, this, Guarded([this, image] { MCS_SAndG_MTDITInfoClick(image); }));
    }
  }
}

void TMainForm::SetHints() {
  for (const auto &[name, key] : HintKeys) {
    QWidget *control = Find<QWidget>(name);
    control->setToolTip(MainFormHint(QString::fromLatin1(key)));
    control->setToolTipDuration(HintHidePause);
  }
}

void TMainForm::DisableITControls(bool ADisabled) {
  Q_UNUSED(ADisabled);
  // The Income Tax section is not offered yet, whatever the preference says.
  const QList<TMenuGroupPanel *> groups = MainForm_Menu->Groups();
  if (groups.size() > 1)
    MainForm_Menu->Disable(groups.at(1)->Items().value(0), true);
  SetControlsEnabled(Find<QWidget>("MCW_ITPanel"), false, true, {});
  SetControlsEnabled(Find<QWidget>("MCW_QuickActionsAddTaxpayerPanel"), false, true, {});
}

void TMainForm::DisableVATControls(bool ADisabled) {
  const QList<TMenuGroupPanel *> groups = MainForm_Menu->Groups();
  if (groups.size() > 2)
    MainForm_Menu->Disable(groups.at(2)->Items().value(0), ADisabled);
  SetControlsEnabled(Find<QWidget>("MCW_VATPanel"), !ADisabled, true, {});
  SetControlsEnabled(Find<QWidget>("MCW_QuickActionsAddBusinessPanel"), !ADisabled, true, {});
}

void TMainForm::UpdateEnabledStates() {
  const int taxPayers = DataIO ? int(DataIO->TaxPayerList().size()) : 0;
  const bool t = DataIO && DataIO->TaxPayer();
  Find<QWidget>("MCIT_TaxPayerCombo")->setEnabled(taxPayers > 0);
  Find<QWidget>("MCIT_CTP_TaxPayersGrid")->setEnabled(taxPayers > 0);
  Find<QWidget>("MCIT_CTP_TaxPayersGrid")->update();
  Find<QWidget>("MCIT_TaxPayerNin")->setEnabled(t);
  for (const char *name : {"MCIT_TaxYearPanel", "MCIT_TaxReturnProgressPanel", "MCIT_TaxDuePanel",
                           "MCIT_TailorTaxReturnPanel", "MCIT_TasksRemainPanel", "MCIT_ObligationsPanel",
                           "MCIT_BusinessFiguresPanel", "MCIT_IndividualFiguresPanel", "MCIT_CalculationPanel",
                           "MCIT_AccountInfoPanel", "MCIT_CO_OpenPanel", "MCIT_CO_FulfilledPanel", "MCIT_CO_InfoPanel"})
    SetControlsEnabled(Find<QWidget>(name), t, true, {});
  QList<QWidget *> alwaysOff;
  for (const char *name :
       {"MCIT_CBF_Business_QuarterlyTypeChange", "MCIT_CBF_Business_LADRChange", "MCIT_CBF_Business_ManagePOA"}) {
    Find<QWidget>(name)->setEnabled(false);
    alwaysOff.append(Find<QWidget>(name));
  }
  for (const char *name : {"MCIT_CBF_PanelLeft", "MCIT_CBF_PanelRight", "MCIT_CIF_PanelLeft", "MCIT_CIF_PanelMiddle",
                           "MCIT_CIF_PanelRight", "MCIT_CC_PanelTop", "MCIT_CC_PanelBottom"})
    SetControlsEnabled(Find<QWidget>(name), t, false, alwaysOff);

  const int businesses = DataIO ? int(DataIO->BusinessList().size()) : 0;
  const bool b = DataIO && DataIO->Business();
  Find<QWidget>("MCVAT_BusinessCombo")->setEnabled(businesses > 0);
  Find<QWidget>("MCVAT_CB_BusinessesGrid")->setEnabled(businesses > 0);
  Find<QWidget>("MCVAT_CB_BusinessesGrid")->update();
  Find<QWidget>("MCVAT_BusinessVrnLabel")->setEnabled(b);
  for (const char *name : {"MCVAT_PeriodPanel", "MCVAT_CO_OpenPanel", "MCVAT_CO_FulfilledPanel",
                           "MCVAT_AILP_LiabilitiesPanel", "MCVAT_AILP_PaymentsPanel", "MCVAT_AIP_AIP_PSPanel",
                           "MCVAT_AIP_AIP_LSPPanel", "MCVAT_AIP_AIP_LPPPanel"})
    SetControlsEnabled(Find<QWidget>(name), b, true, {});

  Find<QWidget>("MCO_CA_AgentsGrid")->setEnabled(DataIO && !DataIO->AgentList().empty());
  Find<QWidget>("MCO_CA_AgentsGrid")->update();
}

// ---------------------------------------------------------------------------------------------
// Layout

void TMainForm::SetWidth(const char *AName, int AWidth) {
  QWidget *w = Find<QWidget>(AName);
  w->resize(qMax(0, AWidth), w->height());
  AlignChildren(w->parentWidget());
}

void TMainForm::SetHeight(const char *AName, int AHeight) {
  QWidget *w = Find<QWidget>(AName);
  w->resize(w->width(), qMax(0, AHeight));
  AlignChildren(w->parentWidget());
}

void TMainForm::LayoutPanels() {
  auto W = [this](const char *AName) { return Find<QWidget>(AName)->width(); };
  auto H = [this](const char *AName) { return Find<QWidget>(AName)->height(); };

  SetWidth("MCW_PanelLeft", W("MainCardWelcome") / 2 - 8);
  SetHeight("MCW_ITPanel", Percent(H("MCW_PanelLeft"), 38.9));
  SetWidth("MCW_ITPanelLeft", W("MCW_ITPanel") / 2 - 32);
  SetHeight("MCW_VATPanel", H("MCW_ITPanel"));
  SetWidth("MCW_VATPanelLeft", W("MCW_ITPanelLeft"));
  SetHeight("MCW_OptionsPanel", Percent(H("MCW_PanelLeft"), 32.7));
  SetWidth("MCW_OptionsPanelLeft", W("MCW_ITPanelLeft"));
  SetHeight("MCW_SupportPanel", H("MCW_OptionsPanel"));
  SetWidth("MCW_SupportPanelLeft", W("MCW_ITPanelLeft"));
  SetWidth("MCIT_PanelLeft", W("MCIT_CardIT") / 3 - 12);
  SetWidth("MCIT_PanelRight", W("MCIT_CardIT") / 3 - 12);
  SetHeight("MCIT_CO_OpenPanel", Percent(H("MCIT_CardObligations"), 43));
  SetWidth("MCIT_CIF_PanelLeft", W("MCIT_CardIndividualFigures") / 3 - 12);
  SetWidth("MCIT_CIF_PanelRight", W("MCIT_CardIndividualFigures") / 3 - 12);
  SetWidth("MCIT_CIF_IncomePanelLeft", Percent(W("MCIT_CIF_IncomePanelLeft") + W("MCIT_CIF_IncomePanelRight"), 40));
  SetWidth("MCIT_CIF_TaxReliefsPanelLeft",
           Percent(W("MCIT_CIF_TaxReliefsPanelLeft") + W("MCIT_CIF_TaxReliefsPanelRight"), 60));
  SetHeight("MCIT_CC_PanelTop", (H("MCIT_CC_PanelTop") + H("MCIT_CC_PanelBottom")) / 2);
  SetWidth("MCIT_CC_HMRCAssistPanel", (W("MCIT_CC_HMRCAssistPanel") + W("MCIT_CC_HMRCNoticesPanel")) / 2);
  const int vatThird = W("MCVAT_CardVATPanelBottom") / 3 - 12;
  SetWidth("MCVAT_ObligationsPanel", vatThird);
  SetWidth("MCVAT_AccountInformationPanel", vatThird);
  SetWidth("MCVAT_ServiceAvailabilityPanel", vatThird);
  SetHeight("MCVAT_CO_OpenPanel", Percent(H("MCVAT_CardObligations"), 45));
  SetHeight("MCVAT_AILP_LiabilitiesPanel", Percent(H("MCVAT_Card_AILP"), 45));
  SetHeight("MCVAT_AIP_AIP_LSPPanel", Percent(H("MCVAT_Card_AIP") - H("MCVAT_AIP_AIP_PSPanel"), 43.5));
  SetWidth("MCO_PanelLeft", W("MainCardOptions") / 3 - 12);
  SetWidth("MCO_PanelRight", W("MainCardOptions") / 3 - 12);
  SetWidth("MCS_HelpPanel", W("MainCardSupport") / 3 - 12);
  SetWidth("MCS_KBasePanel", W("MainCardSupport") / 3 - 12);
  SetWidth("MCS_SAndGLinksPanelLeft", W("MCS_SAndGLinksPanel") / 2);
}
