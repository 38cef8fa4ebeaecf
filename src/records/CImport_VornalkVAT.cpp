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

// One earlier record and the name of the file it becomes. The name comes from the file and the
// line the record was read from, and from how many equal lines came before it (two equal lines are
// two records): each run finds the same name for the same record, so an import that is run again
// finds what it wrote before and writes only what is missing. 32 upper-case hexadecimal digits, as
// the program's own record names.
template <class T> struct TLine {
  std::unique_ptr<T> Record;
  QString Name;
};

// Every line of one file as a record. Empty lines and lines of null hold nothing and are passed
// over; lines that are not a JSON object are named in ABadLines.
template <class T>
bool ReadRecords(const QString &AFolder, const QString &AName, std::vector<TLine<T>> &ARecords, QStringList &ABadLines,
                 QString &AError) {
  QStringList lines;
  if (!ReadLines(AFolder + AName, lines, AError))
    return false;
  QHash<QString, int> seen;
  for (int i = 0; i < lines.size(); ++i) {
    const int equalBefore = seen[lines[i]]++;
    try {
      if (std::unique_ptr<T> record = T::FromJsonString(lines[i])) {
        const QByteArray id = (AName + u'\n' + QString::number(equalBefore) + u'\n' + lines[i]).toUtf8();
        ARecords.push_back(
            {std::move(record),
             QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).left(16).toHex().toUpper())});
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
  // 1. Read and check everything before anything is written.
  std::vector<TLine<TImport_VornalkVAT_Agent>> agents;
  std::vector<TLine<TImport_VornalkVAT_Client>> clients;
  QStringList badLines;
  QString error;
  if (!ReadRecords(FReadFolder, QStringLiteral("Agents.dat"), agents, badLines, error) ||
      !ReadRecords(FReadFolder, QStringLiteral("Clients.dat"), clients, badLines, error)) {
    ShowMessage(TGenericInformationDialog_Type::gidtError,
                QStringLiteral("The earlier VAT data could not be imported. %1").arg(error));
    return false;
  }
  const QString oldIni = OldDefaultFolder() + QStringLiteral("App.ini");
  const QString selectedClient = IniReadString(oldIni, Application, QStringLiteral("Client"), QString(), false);

  // 2. The new data folder is locked before anything is written to it; the old one stays locked
  // until the import has completed, so a failure can go back to it.
  const QString oldFolder = DataFolder;
  const QString newFolder = WithoutDelimiter(FWriteFolder);
  const bool switching = QDir::cleanPath(newFolder) != QDir::cleanPath(oldFolder);
  if (switching && !LockDataFolder(newFolder))
    return false;

  // 3. The record files, then the settings with the done-marker in one save. A close waits for
  // this. Whatever still stops it (a kill, a power cut, a full disk) leaves the files written so
  // far and the settings as they were; the next start runs the import again and writes only the
  // records whose files are missing.
  bool completed = false;
  error.clear();
  {
    TWorkToFinish work;
    try {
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
    // 4. Switch over. The lock let go of is the one of the folder the program does not go on with:
    // the old folder's own after the import, the new folder's after a failure.
    if (switching) {
      DataFolder = completed ? oldFolder : newFolder;
      DeleteDataLock();
      DataFolder = completed ? newFolder : oldFolder;
    }
  }
  if (!completed) {
    if (!error.isEmpty())
      ShowMessage(TGenericInformationDialog_Type::gidtError,
                  QStringLiteral("The earlier VAT data could not be imported. %1").arg(error));
    return false;
  }
  if (!badLines.isEmpty())
    ShowMessage(TGenericInformationDialog_Type::gidtWarning,
                QStringLiteral("These lines of the earlier VAT data hold no record and were not imported:\n%1")
                    .arg(badLines.join(u'\n')));
  return true;
}
