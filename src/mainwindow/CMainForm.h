#pragma once
// The program's main window: the page area with its cards, the side menu, the about panel, and
// the two-stage start-up (what can be done while the window is created, and what needs a visible
// window: the vendor service, the data-folder lock, the records, which waits for WM_AFTER_SHOW).

#include "framework/CApplication.h"
#include "mainwindow/CMainForm_Menu.h"
#include "online/CMTD_OAuthDialog.h"
#include "records/CShared_Types.h"

#include <QColor>
#include <QDate>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QLabel>
#include <QWidget>
#include <cstdint>

class QComboBox;
class QDateEdit;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class TGrid;
class TMenuIcon;

// A label that acts as a link: underlined, hand cursor, coloured while hovered.
class TLinkLabel : public QLabel {
  Q_OBJECT
public:
  TLinkLabel(const QString &AText, QWidget *AParent);
signals:
  void clicked();
  void hovered(bool AInside);

protected:
  void mouseReleaseEvent(QMouseEvent *AEvent) override;
  void enterEvent(QEnterEvent *AEvent) override;
  void leaveEvent(QEvent *AEvent) override;
};

// A picture that can be clicked (help and guidance images, the year-to reset).
class TClickImage : public QLabel {
  Q_OBJECT
public:
  TClickImage(const QString &APicture, QWidget *AParent);
  void setPicture(const QString &APicture);
  QString picture() const { return FPicture; }
signals:
  void clicked();

protected:
  void mouseReleaseEvent(QMouseEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;

private:
  void render();
  QString FPicture;
};

class TMainForm : public QWidget {
  Q_OBJECT
public:
  explicit TMainForm(QWidget *AParent = nullptr);
  ~TMainForm() override;

  // The side menu's callback.
  void MenuItemClicked(TMainForm_Menu_Item AMenuId, bool ACanSelect, bool AExpanding);
  void RefreshCurrentScreen();
  void ShowMainCard(QWidget *ACard, const QString &AIconName, const QString &ATitle);
  void LayoutPanels();
  void UpdateEnabledStates();
  void SetHints();
  void DisableITControls(bool ADisabled);
  void DisableVATControls(bool ADisabled);
  void ApplyPreferences();

  // Link handlers (the sender is the clicked label or image).
  void LinkLabelClick(QWidget *ASender);
  void LinkLabelMouseEnter(QWidget *ASender);
  void LinkLabelMouseLeave(QWidget *ASender);
  void MCS_SAndG_MTDITInfoClick(QWidget *ASender);
  // The Options entries and links.
  void MCW_OptionsDataFolderClick(QObject *ASender);
  void MCW_OptionsBackupClick(QObject *ASender);
  void MCW_OptionsProxyClick(QObject *ASender);
  void MCW_OptionsUpdateClick(QObject *ASender);
  void MCW_OptionsPreferencesClick(QObject *ASender);

  // The VAT account pages (liabilities and payments, penalties).
  void MCVAT_AI_AILPClick(QObject *ASender);
  void MCVAT_AI_AIPClick(QObject *ASender);
  void ClearVATLiabilitiesPayments();
  void ClearVATPenalties();
  bool RequestVATLiabilities(TDateTime AFrom);
  bool RequestVATPayments(TDateTime AFrom);
  void FillVATLiabilities(const QString &AContent);
  void FillVATPayments(const QString &AContent);
  void FillVATPenaltyTotals(const QString &AContent);
  void FillVATLateSubmissionPenalties(const QString &AContent);
  void FillVATLatePaymentPenalties(const QString &AContent);
  void SetVATPenaltySummary(int AActive, int AInactive, const QString &AExpires, int AThreshold, TMoney AAmount);
  void ViewLateSubmissionPenalty(TGrid *ASender, int AAction, int ARow);
  void ViewLatePaymentPenalty(TGrid *ASender, int AAction, int ARow);

  // State the start-up and navigation keep.
  bool ApplicationStartup() const { return FApplicationStartup; }
  bool Initialised() const { return FInitialised; }
  bool Running() const { return FRunning; }
  bool Terminated() const;
  int SelectedMenuItem() const { return FSelectedMenuItem; }
  TDateTime ServerDate() const { return FServerDate; }

  // The VAT obligations page (CMainForm_VATObligations.cpp).
  void RefreshVATObligations();
  void ClearVAT();
  void ClearVATObligations();
  bool CheckVATRequest(TDateTime &AFrom);
  TDateTime VATPeriodFromDate();
  void SetVATOpenColumns();
  void SetVATFulfilledColumns();
  bool RequestVATOpen(TDateTime AFrom);
  void FillVATOpen(const QString &AContent);
  bool RequestVATFulfilled(TDateTime AFrom);
  void FillVATFulfilled(const QString &AContent);
  QColor VATOpenRowColor(TGrid *ASender, int ACol, int ARow);
  QColor VATFulfilledRowColor(TGrid *ASender, int ACol, int ARow);
  void SubmitVATReturn(TGrid *ASender, int AAction, int ARow);
  void ViewVATReturn(TGrid *ASender, int AAction, int ARow);
  void MCVAT_PeriodYearToDateChange();
  void MCVAT_PeriodYearToResetClick();
  // ---- agents, businesses and taxpayers (CMainForm_Entities.cpp) ----
  void SetUpEntities();
  void SetAgentsColumns();
  void SetBusinessesColumns();
  void SetTaxPayersColumns();
  void FillAgentsGrid(const QString &AFileName);
  void FillBusinesses(const QString &AFileName);
  void FillTaxPayers(const QString &AFileName);
  void AgentsGridAction(TGrid *ASender, int AAction, int ARow);
  void BusinessesGridAction(TGrid *ASender, int AAction, int ARow);
  void TaxPayersGridAction(TGrid *ASender, int AAction, int ARow);
  void MCO_CA_AgentsAddClick(QObject *ASender);
  void MCVAT_CB_BusinessesAddClick(QObject *ASender);
  void MCIT_CTP_TaxPayersAddClick(QObject *ASender);
  void MCVAT_CB_BusinessesGridSelectCell(QObject *ASender, int ACol, int ARow, bool &CanSelect);
  void MCIT_CTP_TaxPayersGridSelectCell(QObject *ASender, int ACol, int ARow, bool &CanSelect);
  // ATaxNumber: the VAT registration number or National Insurance number of the record being
  // connected, with which the connection is tested (none for an agent). AStore keeps the new pair;
  // it has run before "Connected with HMRC" is shown.
  bool ConnectWithHMRC(TDataIO_Type ADataType, const QString &AAgentGUID, const QString &AName, const QString &AScope,
                       const TOAuthStore &AStore, const QString &ATaxNumber = {});
  bool ConfirmDelete(TDataIO_Type ADataType, const QString &AName);
  bool CheckConnected(TMTD_Type AMTDType, bool AAsk);
  // WM_MAIN_FORM_ACTION 1: connects the current business (mtdVAT) or taxpayer (mtdIT).
  void ConnectCurrentEntity(TMTD_Type AMTDType);
  // ---- the Income Tax section (CMainForm_IncomeTax.cpp) ----
  // Grid set-ups, handlers and the section's reset, done once while the window is created.
  void SetUpIT();
  void SetITOpenColumns();
  void SetITFulfilledColumns();
  void SetITCalculationHistoryColumns();
  void SetITQuarterlyUpdatesColumns();
  void SetITAccountingAdjsColumns();
  void ClearIT();
  void ClearITObligations();
  void FillTaxYears();
  void RefreshITTaxDue();
  void RefreshITObligations();
  bool RequestITOpen();
  bool RequestITFulfilled();
  void FillITOpen(const QString &AJson);
  void FillITFulfilled(const QString &AJson);
  void ClearITBusinessFigures();
  void RefreshITBusinessFigures();
  bool RequestITBusinesses();
  bool RequestITQuarterlyUpdates();
  void FillITBusinesses(const QString &AJson);
  void FillITQuarterlyUpdates(const QString &AJson);
  void UpdateITQuarterlyUpdatesComplete();
  QColor ITQuarterlyUpdatesRowColor(TGrid *Sender, int ACol, int ARow);
  // Handlers (Sender: the control that raised the change, nullptr when called from code).
  void MCIT_TaxPayerComboChange(QObject *Sender);
  void MCIT_TaxPayerComboDropDown(QObject *Sender);
  void MCIT_TaxYearComboChange(QObject *Sender);
  void MCIT_CO_OpenGridSelectCell(QObject *Sender, int ACol, int ARow, bool &CanSelect);
  void MCIT_CBF_BusinessComboChange(QObject *Sender);
  void ComboBox1Change(QObject *Sender);

protected:
  bool event(QEvent *AEvent) override;
  void showEvent(QShowEvent *AEvent) override;
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
  void closeEvent(QCloseEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;

private:
  void FormCreate();
  void FormShow();
  void FormClose();
  void FormDestroy();
  void WMAfterShow();
  void WMMainFormAction(qintptr AWParam, qintptr ALParam);
  void LoadServerUrls();
  void ImportPreviousData();
  void RestoreSelections();
  bool CheckForUpdate(bool AAtStartup, bool AShowDontShowAgain, bool AReportNone);
  void SetVATYearTo(TDateTime ADate);
  void SetupVATAccount();
  void SetVATLiabilitiesColumns();
  void SetVATPaymentsColumns();
  void SetVATLateSubmissionColumns();
  void SetVATLatePaymentColumns();
  TDateTime VATAccountQueryEnd() const;
  TGrid *VATOpenGrid() const;
  TGrid *VATFulfilledGrid() const;
  void CreateDataStore();
  void FreeDataStore();
  void FillEntityLists();
  void MCVAT_BusinessComboChange(QObject *ASender);
  // Ends the program without the close event: nothing is saved and the lock stays.
  void Terminate();

  // The window's design: every panel, page and control, named as the program's parts know them.
  void BuildDesign();
  void BuildWelcomeCard();
  void BuildITCard();
  void BuildVATCard();
  void BuildOptionsCards();
  void BuildSupportCard();
  void AssignTags();
  void ConnectLinks();
  // A control of the design by its name. The design's controls live as long as the window, so
  // each name is looked up in the tree once and kept.
  template <class T = QWidget> T *Find(const char *AName) const {
    if (T *found = qobject_cast<T *>(Named(AName)))
      return found;
    return findChild<T *>(QString::fromLatin1(AName));
  }
  QObject *Named(const char *AName) const;
  mutable QHash<QByteArray, QPointer<QObject>> FNamed;
  void SetWidth(const char *AName, int AWidth);
  void SetHeight(const char *AName, int AHeight);

  // Entity pages' helpers.
  TGrid *EntityGrid(TDataIO_Type AType) const;
  void StoreEntityTokens(TDataIO_Type ADataType, const QString &AAgentGUID, const QString &AAccessToken,
                         const QString &ARefreshToken, const QString &AFileName);
  bool FAddingBusiness = false;
  // Income Tax section helpers.
  TGrid *ITGrid(const char *AName) const;
  QComboBox *ITCombo(const char *AName) const;
  QLabel *ITLabel(const char *AName) const;
  void SetITImage(const char *AName, const QString &APicture);
  bool AddITTaxYears(const QString &AStatus);
  void FillITObligationsGrid(const char *AGridName, const QString &AJson, const QString &AStatus);

  bool FApplicationStartup = true;
  bool FInitialised = false;
  QString FIT_ListAllBusinesses;
  bool FPopulating = false;
  bool FRunning = false;
  std::uint8_t FSelectedMenuItem = miWelcome;
  TDateTime FServerDate = 0;
  // The year-to date the pages were last asked for (or set by the program): a finished edit of
  // the picker that leaves it as it was asks for no refresh.
  QDate FVATYearToAsked;
  QString FVAT_Penalties_Content;

  QWidget *MainPanelTop = nullptr;
  TClickImage *MainImage = nullptr;
  QLabel *MainLabel = nullptr;
  QStackedWidget *MainCardPanel = nullptr;
  QWidget *MainMenu = nullptr;
  QLabel *MainAboutVersion = nullptr;
  QLabel *MainAboutLabel2 = nullptr;
  QStackedWidget *MCIT_CardPanel = nullptr;
  QStackedWidget *MCVAT_CardPanel = nullptr;
  QPlainTextEdit *MCW_NotificationInformation = nullptr;
  QComboBox *MCIT_TaxPayerCombo = nullptr;
  QComboBox *MCIT_TaxYearCombo = nullptr;
  QComboBox *MCVAT_BusinessCombo = nullptr;
  QDateEdit *MCVAT_PeriodYearToDate = nullptr;
};
