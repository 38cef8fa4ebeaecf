#pragma once
// The store of agents, businesses and taxpayers over the data folder: one entity file per record,
// sorted lists of names and paths, the selected business and taxpayer, and the routing of their
// OAuth tokens and scopes to the agent acting for them.

#include "records/CJson_Agent.h"
#include "records/CJson_Business.h"
#include "records/CJson_TaxPayer.h"
#include "records/CShared_Types.h"

#include <QByteArray>
#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One entity file: the record's name as the lists show it, the file's full path, which is the
// record's identity, and what the pages show of the record, kept from the one read of the file
// when the folder was listed (or from the record when the store saved it).
struct TDataIO_Entry {
  QString Name;
  QString FileName;
  QString TaxNumber;    // Vrn of an agent or a business, Nin of a taxpayer
  QString AgentGUID;    // the agent link of a business or taxpayer
  QString GUID;         // an agent's own GUID, when its file holds one
  bool HasGUID = false; // an agent file without one reads with a new GUID each time
  bool Active = false;
  bool EnrolledIT = false;
  bool EnrolledVAT = false;
};
using TDataIO_List = std::vector<TDataIO_Entry>;

// The bytes of an entity file: the UTF-8 byte-order mark and the JSON text (ASCII), no line break.
QByteArray EntityFileBytes(const QString &AJson);
// The text of an entity file's bytes: a byte-order mark selects UTF-8 or UTF-16 (either byte
// order); without one the bytes are Windows-1252.
QString EntityFileText(const QByteArray &ABytes);
// Reads an entity file's text; raises EVornalkError when the file cannot be read.
QString ReadEntityFile(const QString &AFileName);
// Writes an entity file atomically (a temporary file in the same folder, flushed, then renamed
// over the old one), owner-only. Raises EVornalkError on failure; the old file is then untouched.
void WriteEntityFile(const QString &AFileName, const QString &AJson);

// What a list entry shows of a record (FileName empty).
TDataIO_Entry EntityEntryOf(const TJson_Agent &AAgent);
TDataIO_Entry EntityEntryOf(const TJson_Business &ABusiness);
TDataIO_Entry EntityEntryOf(const TJson_TaxPayer &ATaxPayer);
// What a list entry shows of an entity file's bytes, read without building the record: always what
// EntityEntryOf gives for the record read from the same bytes, except that an agent file without a
// "gUID" has HasGUID false (its record gets a new GUID at every read). No value for bytes that hold
// no record; raises EConvertError for bytes that hold no JSON object, as the record read does.
std::optional<TDataIO_Entry> EntityEntry(TDataIO_Type ADataType, const QByteArray &ABytes);

class TDataIO {
public:
  // Lists the agents, businesses and taxpayers of DataFolder; nothing is selected. A missing data
  // folder raises EVornalkError. Entity files that cannot be read or hold no record are left out
  // of the lists and named in one warning.
  TDataIO();
  ~TDataIO();
  TDataIO(const TDataIO &) = delete;
  TDataIO &operator=(const TDataIO &) = delete;

  // Sorted by name, letter case ignored, in the user's locale; equal names by path.
  const TDataIO_List &AgentList() const { return FAgentList; }
  const TDataIO_List &BusinessList() const { return FBusinessList; }
  const TDataIO_List &TaxPayerList() const { return FTaxPayerList; }
  const TDataIO_List &List(TDataIO_Type ADataType) const;

  // The selected business and taxpayer, read from their files when selected (nullptr for none).
  // A save or delete of their kind replaces the object: keep no reference across one.
  TJson_Business *Business() const { return FBusiness.get(); }
  int BusinessIndex() const { return FBusinessIndex; }
  // Selects entry AIndex (-1 for none) and reads its record. When the file cannot be read the
  // selection becomes -1 and the error is raised.
  void SetBusinessIndex(int AIndex);
  TJson_TaxPayer *TaxPayer() const { return FTaxPayer.get(); }
  int TaxPayerIndex() const { return FTaxPayerIndex; }
  void SetTaxPayerIndex(int AIndex);

  // The path of entry AIndex of that list; empty for -1.
  QString GetFileName(TDataIO_Type ADataType, int AIndex) const;
  // A new entity file name in the data folder: 32 upper-case hexadecimal digits and AExtension.
  QString GetFileName(const QString &AExtension) const;
  // The first entry whose path equals AFileName (letters A to Z in any case); -1 for none.
  int EntityIndex(TDataIO_Type ADataType, const QString &AFileName) const;
  // The names of that list, in list order.
  QStringList EntityNames(TDataIO_Type ADataType) const;

  // Agents. The load operations return a new record (nullptr for a file holding only null or
  // nothing) and raise when the file cannot be read or is no JSON object.
  void AgentAdd(bool AActive, bool AEnrolledIT, bool AEnrolledVAT, const QString &AAddress, const QString &AName,
                const QString &ANotes, const QString &AVrn, QString &AFileName);
  void AgentDelete(const QString &AFileName);
  QString AgentGUID(int AAgentIndex);
  std::unique_ptr<TJson_Agent> AgentLoad(const QString &AFileName);
  void AgentSave(const TJson_Agent &AAgent, const QString &AFileName);
  // Income Tax scope when the agent is enrolled for Income Tax, otherwise the VAT scope.
  QString AgentScope(const QString &AFileName);
  // The list name of the agent with that GUID; "None" for an empty or unknown GUID.
  QString AgentScreenName(const QString &AAgentGUID);
  // 0 for an empty GUID; 1 with AAgentIndex set when an agent has exactly that GUID (letter case
  // counts); -1 otherwise. AAgentIndex is -1 unless the result is 1.
  int AgentState(const QString &AAgentGUID, int &AAgentIndex);
  QString AgentVrn(const QString &AAgentGUID);

  // Businesses. The new business is not selected.
  void BusinessAdd(bool AActive, const QString &AAddress, const QString &AAgentGUID, const QString &AConsultationNumber,
                   const QString &AName, const QString &ANotes, const QString &AVrn, QString &AFileName);
  // The selected business's address lines, trimmed, empty ones dropped, joined by ", ".
  QString BusinessAddress() const;
  void BusinessDelete(const QString &AFileName);
  std::unique_ptr<TJson_Business> BusinessLoad(const QString &AFileName);
  // The selected business's name, " | ", its VAT registration number.
  QString BusinessNameVrn() const;
  void BusinessSave(const TJson_Business &ABusiness, const QString &AFileName);
  // Saves the selected business to its own file and reads it back.
  void BusinessSave();
  // The first receipt of the selected business for APeriodKey (A to Z in any case) fills the
  // outputs and gives true; otherwise false with the outputs unchanged.
  bool BusinessSubmissionReceipt(const QString &APeriodKey, QString &AChargeRefNumber, QString &AFormBundleNumber,
                                 QString &APaymentIndicator, QString &AProcessingDate, QString &AReceiptID,
                                 QString &AReceiptTimeStamp) const;

  // Taxpayers, as the business twins.
  void TaxPayerAdd(bool AActive, const QString &AAddress, const QString &AAgentGUID, const QString &AName,
                   const QString &ANin, const QString &ANotes, QString &AFileName);
  void TaxPayerDelete(const QString &AFileName);
  std::unique_ptr<TJson_TaxPayer> TaxPayerLoad(const QString &AFileName);
  void TaxPayerSave(const TJson_TaxPayer &ATaxPayer, const QString &AFileName);
  void TaxPayerSave();

  // Tokens and scopes. A business or taxpayer whose AgentGUID names an existing agent uses that
  // agent's tokens and scope; otherwise its own tokens and its service's scope.
  QString GetAgentGUID(TMTD_Type AMTDType, const QString &AFileName);
  QString OAuthScope(const QString &AAgentGUID, const QString &ADefault);
  // For the selected record of that kind, which must exist.
  QString OAuthScope(TMTD_Type AMTDType);
  QString OAuthScope(TDataIO_Type ADataType, const QString &AFileName);
  // Empty when no record of that kind is selected.
  QString OAuthToken(TMTD_Type AMTDType, TDataIO_Token AToken);
  // Both tokens (access, refresh) of the selected record, read together: one read of the agent's file
  // where the record goes through an agent. Empty when no record of that kind is selected.
  std::pair<QString, QString> OAuthTokens(TMTD_Type AMTDType);
  // Stores a new pair where the tokens of the selected record (which must exist) are read from.
  void OAuthTokensUpdate(TMTD_Type AMTDType, const QString &AAccessToken, const QString &ARefreshToken);
  void OAuthTokensUpdate(TDataIO_Type ADataType, const QString &AAccessToken, const QString &ARefreshToken,
                         const QString &AFileName);

private:
  // Names in one warning the entity files found unreadable that no warning has named yet.
  void ReportBadFiles();
  // What the store keeps beside each list: an index of the entries by path, made again when it is
  // next needed after the order changed.
  struct TListIndex {
    QHash<QString, int> Paths;
    bool PathsValid = false;
  };
  TDataIO_List &MutableList(TDataIO_Type ADataType);
  TListIndex &Index(TDataIO_Type ADataType) const;
  int &SelectedIndex(TDataIO_Type ADataType);
  int FindPath(TDataIO_Type ADataType, const QString &AFileName) const;
  QCollatorSortKey SortKey(const TDataIO_Entry &AEntry) const;
  void BuildList(TDataIO_Type ADataType, const QStringList &AFiles);
  // A record file was written: its entry takes the record's new values and moves to its place in
  // the sorted order, and the selection of that kind is read again (the saved record itself from
  // the text just written). Nothing else in the folder is read.
  void Saved(TDataIO_Type ADataType, const QString &AFileName, TDataIO_Entry AEntry, const QString &AJson, int AOld);
  // A record file was moved away: its entry goes, unless the file is still there.
  void Removed(TDataIO_Type ADataType, const QString &AFileName);
  // Reads one entity file as the listing does; false (and the file kept to be named) when it
  // cannot be read or holds no record.
  bool ReadEntry(TDataIO_Type ADataType, const QString &AFileName, TDataIO_Entry &AEntry);
  void MoveToTrash(const QString &AFileName);
  // The first agent entry with that GUID (letter case counts); -1 for none.
  int AgentByGUID(const QString &AAgentGUID) const;

  // Declared in this order; destroyed in the reverse one.
  TDataIO_List FAgentList;
  std::unique_ptr<TJson_Business> FBusiness;
  int FBusinessIndex = -1;
  TDataIO_List FBusinessList;
  std::unique_ptr<TJson_TaxPayer> FTaxPayer;
  int FTaxPayerIndex = -1;
  TDataIO_List FTaxPayerList;

  mutable TListIndex FAgentIndex, FBusinessListIndex, FTaxPayerListIndex;
  // Agents by GUID, made again when it is next needed after the agent list changed.
  mutable QHash<QString, int> FAgentGUIDs;
  mutable bool FAgentGUIDsValid = false;
  QCollator FCollator;

  // Files already named in a warning, and those found since the last one.
  QSet<QString> FReported;
  QStringList FBadFiles;
};

// The one store, owned by the main window (nullptr while there is none).
extern TDataIO *DataIO;
