#include "records/CImport_VornalkVAT.h"

#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CJson_Fields.h"
#include "records/CProgramState.h"
#include "records/CShared_Files.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "records/CShared_Types.h"
#include "records/CUserInterface.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace {

const QString Application = QStringLiteral("Application");
const QString DoneKey = QStringLiteral("ImportedVornalkVAT");
// Says that a run of the import began in the folder that holds it and has not completed. Other
// versions look for it by this name.
const QString RunMarkName = QStringLiteral("ImportVornalkVAT.run");

struct TStringField {
  const char16_t *Name;
  QString *Field;
};
struct TBoolField {
  const char16_t *Name;
  bool *Field;
};

void ReadFields(const TJsonValue &AObject, std::initializer_list<TStringField> AStrings,
                std::initializer_list<TBoolField> ABools = {}) {
  for (const TJsonMember &m : AObject.Members()) {
    for (const TStringField &f : AStrings)
      if (JsonSameName(m.Name, f.Name))
        JsonReadField(m.Value, *f.Field);
    for (const TBoolField &f : ABools)
      if (JsonSameName(m.Name, f.Name))
        JsonReadField(m.Value, *f.Field);
  }
}

QString WithDelimiter(const QString &AFolder) { return AFolder.endsWith(u'/') ? AFolder : AFolder + u'/'; }

QString WithoutDelimiter(QString AFolder) {
  while (AFolder.size() > 1 && AFolder.endsWith(u'/'))
    AFolder.chop(1);
  return AFolder;
}

// The lines of a text file as the earlier product wrote them (byte-order mark, else Windows-1252);
// a final line break adds no line. False when the file exists but cannot be read.
bool ReadLines(const QString &AFileName, QStringList &ALines, QString &AError) {
  ALines.clear();
  QFile file(AFileName);
  if (!file.exists())
    return true;
  QString reason;
  if (!OpenRegularFile(file, reason)) {
    AError = QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, reason);
    return false;
  }
  const QString text = EntityFileText(file.readAll());
  if (file.error() != QFileDevice::NoError) {
    AError = QStringLiteral("Cannot read file \"%1\". %2").arg(AFileName, file.errorString());
    return false;
  }
  ALines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  if (!ALines.isEmpty() && ALines.last().isEmpty())
    ALines.removeLast();
  return true;
}

// One earlier record and the name of the file it becomes.
template <class T> struct TLine {
  std::unique_ptr<T> Record;
  QString Name;
};

// What an earlier record is known by, whatever else its line says: the earlier product rewrites a
// line when it changes the record (an address, a receipt added), and the import must still know
// the record it wrote before. An agent is known by its GUID (one without any by its reference), a
// client by its VRN with its name.
QStringList Identity(const TImport_VornalkVAT_Agent &AAgent) {
  if (AAgent.FGUID.isEmpty())
    return {QStringLiteral("agent reference"), AAgent.FReference};
  return {QStringLiteral("agent"), AAgent.FGUID.toUpper()};
}
QStringList Identity(const TImport_VornalkVAT_Client &AClient) {
  return {QStringLiteral("client"), AClient.FVrn, AClient.FSearchRef};
}

// The file name of the record with AIdentity that has ABefore records of that identity before it
// in its file (two clients of one VRN and name are two records): each run finds the same name for
// the same record. 32 upper-case hexadecimal digits, as the program's own record names.
QString RecordName(const QStringList &AIdentity, int ABefore) {
  QByteArray id;
  for (const QString &part : AIdentity) {
    const QByteArray bytes = part.toUtf8();
    id += QByteArray::number(bytes.size()) + ':' + bytes;
  }
  id += QByteArray::number(ABefore);
  return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).left(16).toHex().toUpper());
}

// Every line of one file as a record. Empty lines and lines of null hold nothing and are passed
// over; lines that are not a JSON object are named in ABadLines.
template <class T>
bool ReadRecords(const QString &AFolder, const QString &AName, std::vector<TLine<T>> &ARecords, QStringList &ABadLines,
                 QString &AError) {
  QStringList lines;
  if (!ReadLines(AFolder + AName, lines, AError))
    return false;
  QHash<QStringList, int> seen;
  for (int i = 0; i < lines.size(); ++i) {
    try {
      if (std::unique_ptr<T> record = T::FromJsonString(lines[i])) {
        const QStringList identity = Identity(*record);
        const QString name = RecordName(identity, seen[identity]++);
        ARecords.push_back({std::move(record), name});
      }
    } catch (const EConvertError &) {
      ABadLines << QStringLiteral("%1, line %2").arg(AName).arg(i + 1);
    }
  }
  return true;
}

void ShowMessage(TGenericInformationDialog_Type AType, const QString &AText) {
  if (IUserInterface *ui = UserInterface())
    ui->ShowMessageDialog(AType, AText);
}

// Writes the file of each record that has none in AFolder yet. A file that is there stays as it is:
// an earlier run wrote it (whole: record files are replaced atomically), or the user has changed
// the record since. Raises EVornalkError when a file cannot be written.
void WriteRecords(const QString &AFolder, const std::vector<TLine<TImport_VornalkVAT_Agent>> &AAgents,
                  const std::vector<TLine<TImport_VornalkVAT_Client>> &AClients) {
  // reference=GUID of each agent, in file order: a client links to the first agent of its reference.
  std::vector<std::pair<QString, QString>> agentsReferenceGUID;
  for (const auto &[old, name] : AAgents) {
    agentsReferenceGUID.emplace_back(old->FReference, old->FGUID);
    const QString file = AFolder + name + QStringLiteral(".agent");
    if (QFileInfo::exists(file))
      continue;
    TJson_Agent agent;
    agent.SetActive(true);
    agent.SetAddress(old->FAddress);
    agent.SetEnrolledIT(false);
    agent.SetEnrolledVAT(true);
    agent.SetGUID(old->FGUID);
    agent.SetName(old->FReference);
    agent.SetNotes(old->FAdditionalInfo);
    agent.SetVrn(old->FVrn);
    WriteEntityFile(file, agent.ToJsonString());
  }
  for (const auto &[old, name] : AClients) {
    const QString file = AFolder + name + QStringLiteral(".business");
    if (old->FDeleted || QFileInfo::exists(file))
      continue;
    TJson_Business business;
    business.SetActive(true);
    business.SetAddress(old->FAddress);
    for (const auto &[reference, guid] : agentsReferenceGUID)
      if (reference.compare(old->FAgentRef, Qt::CaseInsensitive) == 0) {
        business.SetAgentGUID(guid);
        break;
      }
    business.SetConsultationNumber(old->FConsultationNumber);
    TJson_Business_Excel &excel = business.Excel();
    excel.SetDuplicateSheetNames(old->FExcelDuplicateNames);
    excel.SetExcel1(old->FExcel1);
    excel.SetExcel2(old->FExcel2);
    excel.SetExcel3(old->FExcel3);
    excel.SetExcel4(old->FExcel4);
    excel.SetExcel5(old->FExcel5);
    excel.SetExcel6(old->FExcel6);
    excel.SetExcel7(old->FExcel7);
    excel.SetExcel8(old->FExcel8);
    excel.SetExcel9(old->FExcel9);
    business.SetName(old->FSearchRef);
    business.SetNotes(old->FAdditionalInfo);
    for (const auto &r : old->FSubmissionReceipts)
      business.AddSubmissionReceipt(r.FChargeRefNumber, r.FFormBundleNumber, r.FPaymentIndicator, r.FPeriodKey,
                                    r.FProcessingDate, r.FReceiptID, r.FReceiptTimeStamp);
    business.SetVrn(old->FVrn);
    WriteEntityFile(file, business.ToJsonString());
  }
}

// How many of the records have their file in AFolder, and how many there are to import.
std::pair<int, int> RecordsImported(const QString &AFolder, const std::vector<TLine<TImport_VornalkVAT_Agent>> &AAgents,
                                    const std::vector<TLine<TImport_VornalkVAT_Client>> &AClients) {
  int imported = 0, total = 0;
  for (const auto &[old, name] : AAgents) {
    ++total;
    imported += QFileInfo::exists(AFolder + name + QStringLiteral(".agent")) ? 1 : 0;
  }
  for (const auto &[old, name] : AClients)
    if (!old->FDeleted) {
      ++total;
      imported += QFileInfo::exists(AFolder + name + QStringLiteral(".business")) ? 1 : 0;
    }
  return {imported, total};
}

// Whether AFolder holds records of any kind.
bool HoldsRecords(const QString &AFolder) {
  const QDir dir(AFolder);
  for (const char *pattern : {"*.agent", "*.business", "*.taxpayer"})
    if (!dir.entryList({QString::fromLatin1(pattern)}, QDir::Files | QDir::Hidden | QDir::System).isEmpty())
      return true;
  return false;
}

} // namespace

std::unique_ptr<TImport_VornalkVAT_Agent> TImport_VornalkVAT_Agent::FromJsonString(const QString &AJsonString) {
  std::optional<TJsonValue> root = JsonObjectFromString(AJsonString);
  if (!root)
    return nullptr;
  auto a = std::make_unique<TImport_VornalkVAT_Agent>();
  ReadFields(*root, {{u"accessToken", &a->FAccessToken},
                     {u"additionalInfo", &a->FAdditionalInfo},
                     {u"address", &a->FAddress},
                     {u"gUID", &a->FGUID},
                     {u"reference", &a->FReference},
                     {u"refreshToken", &a->FRefreshToken},
                     {u"vrn", &a->FVrn}});
  return a;
}

std::unique_ptr<TImport_VornalkVAT_Client> TImport_VornalkVAT_Client::FromJsonString(const QString &AJsonString) {
  std::optional<TJsonValue> root = JsonObjectFromString(AJsonString);
  if (!root)
    return nullptr;
  auto c = std::make_unique<TImport_VornalkVAT_Client>();
  ReadFields(*root,
             {{u"accessToken", &c->FAccessToken},
              {u"additionalInfo", &c->FAdditionalInfo},
              {u"address", &c->FAddress},
              {u"agentRef", &c->FAgentRef},
              {u"consultationNumber", &c->FConsultationNumber},
              {u"excel1", &c->FExcel1},
              {u"excel2", &c->FExcel2},
              {u"excel3", &c->FExcel3},
              {u"excel4", &c->FExcel4},
              {u"excel5", &c->FExcel5},
              {u"excel6", &c->FExcel6},
              {u"excel7", &c->FExcel7},
              {u"excel8", &c->FExcel8},
              {u"excel9", &c->FExcel9},
              {u"refreshToken", &c->FRefreshToken},
              {u"searchRef", &c->FSearchRef},
              {u"vrn", &c->FVrn}},
             {{u"deleted", &c->FDeleted},
              {u"excel2NotUsed", &c->FExcel2NotUsed},
              {u"excel3Calculated", &c->FExcel3Calculated},
              {u"excel5Calculated", &c->FExcel5Calculated},
              {u"excel8NotUsed", &c->FExcel8NotUsed},
              {u"excel9NotUsed", &c->FExcel9NotUsed},
              {u"excelDuplicateNames", &c->FExcelDuplicateNames}});
  for (const TJsonMember &m : root->Members()) {
    if (!JsonSameName(m.Name, u"submissionReceipts") || !m.Value.IsArray())
      continue;
    c->FSubmissionReceipts.clear();
    for (const TJsonValue &item : m.Value.Items()) {
      if (!item.IsObject())
        continue;
      TImport_VornalkVAT_ClientSubmissionReceipt r;
      ReadFields(item, {{u"chargeRefNumber", &r.FChargeRefNumber},
                        {u"formBundleNumber", &r.FFormBundleNumber},
                        {u"paymentIndicator", &r.FPaymentIndicator},
                        {u"periodKey", &r.FPeriodKey},
                        {u"processingDate", &r.FProcessingDate},
                        {u"receiptID", &r.FReceiptID},
                        {u"receiptTimeStamp", &r.FReceiptTimeStamp}});
      c->FSubmissionReceipts.push_back(std::move(r));
    }
  }
  return c;
}

QString TImport_VornalkVAT::OldDefaultFolder() { return CommonAppDataPath + QStringLiteral("/Vornalk VAT/"); }

TImport_VornalkVAT::TImport_VornalkVAT() {
  const QString oldDefault = OldDefaultFolder();
  // An empty or relative setting names no folder of the earlier product's (and "/" is no data folder).
  const QString stored =
      IniReadString(oldDefault + QStringLiteral("App.ini"), Application, QStringLiteral("Data"), oldDefault, false);
  FReadFolder = IsUsableFolder(stored) ? WithDelimiter(stored) : oldDefault;
  FWriteFolder = WithDelimiter(DataFolder);
  // The user had moved the earlier product's data: that folder stays where the data lives.
  if (QDir::cleanPath(FReadFolder) != QDir::cleanPath(oldDefault))
    FWriteFolder = FReadFolder;
}

bool TImport_VornalkVAT::ImportRequired() const { return !IniReadBool(AppIniFile, Application, DoneKey, false, false); }

bool TImport_VornalkVAT::ImportVornalkVAT() {
  const QString oldIni = OldDefaultFolder() + QStringLiteral("App.ini");
  const QString selectedClient = IniReadString(oldIni, Application, QStringLiteral("Client"), QString(), false);

  // 1. The new data folder is locked before anything is looked at or written in it; the old one
  // stays locked until the import has completed, so a failure can go back to it.
  const QString oldFolder = DataFolder;
  const QString newFolder = WithoutDelimiter(FWriteFolder);
  const bool switching = QDir::cleanPath(newFolder) != QDir::cleanPath(oldFolder);
  if (switching && !LockDataFolder(newFolder))
    return false;
  // The lock let go of is the one of the folder the program does not go on with: the old folder's
  // own after the import, the new folder's after a failure.
  auto switchOver = [&](bool ACompleted) {
    if (!switching)
      return;
    DataFolder = ACompleted ? oldFolder : newFolder;
    DeleteDataLock();
    DataFolder = ACompleted ? newFolder : oldFolder;
  };

  // 2. Records are written only into a folder that holds none, or to finish a run that this import
  // began there. Any other folder that holds records has them already (an import from another home
  // sharing the folder, or one of an earlier build, or one that completed here before and whose
  // records the user may have deleted since): only the settings are taken over.
  const QString runMark = FWriteFolder + RunMarkName;
  const bool resuming = QFileInfo(runMark).isFile();
  const bool importRecords = resuming || !HoldsRecords(FWriteFolder);

  // 3. Read and check everything before anything is written.
  std::vector<TLine<TImport_VornalkVAT_Agent>> agents;
  std::vector<TLine<TImport_VornalkVAT_Client>> clients;
  QStringList badLines;
  QString error;
  if (importRecords && (!ReadRecords(FReadFolder, QStringLiteral("Agents.dat"), agents, badLines, error) ||
                        !ReadRecords(FReadFolder, QStringLiteral("Clients.dat"), clients, badLines, error))) {
    switchOver(false);
    ShowMessage(TGenericInformationDialog_Type::gidtError,
                QStringLiteral("The earlier VAT data could not be imported. %1").arg(error));
    return false;
  }

  // 4. The run's mark before the first record, the record files, then the settings with the
  // done-marker in one save, and last the mark goes. A close waits for this. Whatever still stops
  // it (a kill, a power cut, a full disk) leaves the files written so far, the mark and the
  // settings as they were; the next start finds the mark and writes only the records whose files
  // are missing.
  bool marked = resuming;
  bool completed = false;
  error.clear();
  {
    TWorkToFinish work;
    try {
      if (importRecords && !marked) {
        if (!WriteFileAtomically(runMark, "An import of the earlier VAT data is under way.\n", true, error))
          throw EVornalkError(QStringLiteral("Cannot write file \"%1\". %2").arg(runMark, error));
        marked = true;
      }
      WriteRecords(FWriteFolder, agents, clients);
      IniWriteValues(AppIniFile,
                     {{Application, QStringLiteral("Data"), FWriteFolder},
                      {Application, QStringLiteral("SelectedBusiness"), selectedClient},
                      {Application, DoneKey, QStringLiteral("1")}},
                     true);
      completed = !IniError;
    } catch (const EVornalkError &e) {
      error = e.message();
    }
    // Gone with the done-marker saved: a later first start against this folder (another home,
    // settings lost) then finds records and no run to finish, and brings none back. A mark that
    // cannot go only makes such a start write the records missing from the folder.
    if (completed && QFile::remove(runMark))
      SyncFolder(QFile::encodeName(FWriteFolder));
    switchOver(completed);
  }
  if (!completed) {
    if (error.isEmpty())
      return false; // the settings file said why
    // With the mark in place the next start goes on from here.
    QString text = QStringLiteral("The earlier VAT data could not be imported. %1").arg(error);
    if (marked) {
      const auto [imported, total] = RecordsImported(FWriteFolder, agents, clients);
      text = QStringLiteral("The earlier VAT data could not be imported in full. %1\n%2 of its %3 records were "
                            "imported; the rest will be imported at the next start.")
                 .arg(error, QString::number(imported), QString::number(total)); // a path may hold "%2"
    }
    ShowMessage(TGenericInformationDialog_Type::gidtError, text);
    return false;
  }
  if (!badLines.isEmpty())
    ShowMessage(TGenericInformationDialog_Type::gidtWarning,
                QStringLiteral("These lines of the earlier VAT data hold no record and were not imported:\n%1")
                    .arg(badLines.join(u'\n')));
  return true;
}
