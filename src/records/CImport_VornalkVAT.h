#pragma once
// The one-off take-over of the data kept by the earlier VAT product: its agents and clients (one
// JSON object per line in "Agents.dat" and "Clients.dat") become agent and business files, the
// folder the user had moved that data to becomes the data folder, and its selected client becomes
// the selected business.
//
// Nothing is written until both files have been read and checked: lines that hold no record are
// skipped and named in one warning, a file that cannot be read stops the import before anything
// changes. "ImportedVornalkVAT" alone says whether the import is still to be done; it is written in
// one save with the data folder and the selected business, after every record file.
//
// Records are written only into a folder that holds none, or to finish a run this import began
// there: a mark file in that folder ("ImportVornalkVAT.run"), written and synced before the first
// record and removed once the done-marker is saved, says so. A folder that holds records without
// the mark already has them (the earlier data folder is often shared by a second machine or another
// user, and an import from there, or one of an earlier build, filled it): only the settings are
// taken over, and records deleted since stay deleted.
//
// An import that stopped part way (a kill, a power cut, a failed write) is run again at the next
// start. Each earlier record has a file name made from its identity (an agent's GUID, a client's
// VRN and name, and how many records of that identity came before it in its file), so the stopped
// run's files are found even where the earlier product changed the line since (a receipt added, an
// address changed); a file already there is passed over, whatever it holds, and only the missing
// ones are written. Nothing the import wrote is ever removed.

#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class TImport_VornalkVAT_Agent {
public:
  // As the record classes read themselves: empty text or null gives no record, any other text
  // that is not a JSON object raises EConvertError.
  static std::unique_ptr<TImport_VornalkVAT_Agent> FromJsonString(const QString &AJsonString);

  QString FAccessToken, FAdditionalInfo, FAddress, FGUID, FReference, FRefreshToken, FVrn;
};

class TImport_VornalkVAT_ClientSubmissionReceipt {
public:
  QString FChargeRefNumber, FFormBundleNumber, FPaymentIndicator, FPeriodKey, FProcessingDate, FReceiptID,
      FReceiptTimeStamp;
};

class TImport_VornalkVAT_Client {
public:
  static std::unique_ptr<TImport_VornalkVAT_Client> FromJsonString(const QString &AJsonString);

  QString FAccessToken, FAdditionalInfo, FAddress, FAgentRef, FConsultationNumber;
  bool FDeleted = false;
  QString FExcel1, FExcel2, FExcel3, FExcel4, FExcel5, FExcel6, FExcel7, FExcel8, FExcel9;
  // Read so that old files parse in full; this program works the boxes out for itself.
  bool FExcel2NotUsed = false, FExcel3Calculated = false, FExcel5Calculated = false, FExcel8NotUsed = false,
       FExcel9NotUsed = false;
  bool FExcelDuplicateNames = false;
  QString FRefreshToken, FSearchRef;
  std::vector<TImport_VornalkVAT_ClientSubmissionReceipt> FSubmissionReceipts;
  QString FVrn;
};

class TImport_VornalkVAT {
public:
  // Finds the folders: the earlier product's data folder (its own setting, else its default
  // folder) is read; it is also written to when the user had moved it, otherwise the current
  // DataFolder is. Needs the program's paths (InitAppPaths).
  TImport_VornalkVAT();

  // True until "ImportedVornalkVAT" has been written.
  bool ImportRequired() const;
  // Runs the import. True when it completed (the done-marker is written); false after a message
  // when it stopped, with the data folder, the lock and the settings as they were before, and the
  // record files written so far kept for the next run (the message then says how many there are).
  bool ImportVornalkVAT();

  // The earlier product's default folder, with a trailing "/".
  static QString OldDefaultFolder();
  const QString &ReadFolder() const { return FReadFolder; }
  const QString &WriteFolder() const { return FWriteFolder; }

private:
  QString FReadFolder;
  QString FWriteFolder;
};
