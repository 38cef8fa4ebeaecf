#include "records/CImport_VornalkVAT.h"

#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "records/CJson_Fields.h"
#include "records/CShared_Files.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "records/CShared_Types.h"
#include "records/CUserInterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Every line of one file as a record. Empty lines and lines of null hold nothing and are passed
// over; lines that are not a JSON object are named in ABadLines.
template <class T>
bool ReadRecords(const QString &AFolder, const QString &AName, std::vector<std::unique_ptr<T>> &ARecords,
                 QStringList &ABadLines, QString &AError) {
  QStringList lines;
  if (!ReadLines(AFolder + AName, lines, AError))
    return false;
  for (int i = 0; i < lines.size(); ++i) {
    try {
      if (std::unique_ptr<T> record = T::FromJsonString(lines[i]))
        ARecords.push_back(std::move(record));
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

QString NewEntityFileName(const QString &AFolder, const QString &AExtension) {
  QString guid = NewGUIDString();
  guid.remove(u'{').remove(u'}').remove(u'-');
  return AFolder + guid + AExtension;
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

bool TImport_VornalkVAT::TargetHasData() const {
  const QDir dir(FWriteFolder);
  for (const char *pattern : {"*.agent", "*.business", "*.taxpayer"})
    if (!dir.entryList({QString::fromLatin1(pattern)}, QDir::Files | QDir::Hidden).isEmpty())
      return true;
  return false;
}

bool TImport_VornalkVAT::ImportVornalkVAT() {
  // 1. Read and check everything before anything is written.
  std::vector<std::unique_ptr<TImport_VornalkVAT_Agent>> agents;
  std::vector<std::unique_ptr<TImport_VornalkVAT_Client>> clients;
  QStringList badLines;
  QString error;
  if (!TargetHasData()) {
    if (!ReadRecords(FReadFolder, QStringLiteral("Agents.dat"), agents, badLines, error) ||
        !ReadRecords(FReadFolder, QStringLiteral("Clients.dat"), clients, badLines, error)) {
      ShowMessage(TGenericInformationDialog_Type::gidtError,
                  QStringLiteral("The earlier VAT data could not be imported. %1").arg(error));
      return false;
    }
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
  // The two settings the import changes, as they were: a key that was not there is removed again,
  // never left behind empty (an empty "Data" would name no folder).
  struct TOldSetting {
    QString Key;
    bool Existed;
    QString Value;
  };
  std::vector<TOldSetting> oldSettings;
  for (const QString &key : {QStringLiteral("Data"), QStringLiteral("SelectedBusiness")})
    oldSettings.push_back({key, IniValueExists(AppIniFile, Application, key),
                           IniReadString(AppIniFile, Application, key, QString(), false)});

  QStringList written;
  auto undo = [&](const QString &AError) {
    for (const QString &f : written)
      QFile::remove(f);
    for (const TOldSetting &setting : oldSettings) {
      if (setting.Existed)
        IniWriteString(AppIniFile, Application, setting.Key, setting.Value, false);
      else
        IniDeleteKey(AppIniFile, Application, setting.Key, false);
    }
    if (switching) {
      DataFolder = newFolder;
      DeleteDataLock();
      DataFolder = oldFolder;
    }
    if (!AError.isEmpty())
      ShowMessage(TGenericInformationDialog_Type::gidtError,
                  QStringLiteral("The earlier VAT data could not be imported. %1").arg(AError));
    return false;
  };

  // 3. The entity files.
  FAgentsReferenceGUID.clear();
  try {
    for (const auto &old : agents) {
      TJson_Agent agent;
      agent.SetActive(true);
      agent.SetAddress(old->FAddress);
      agent.SetEnrolledIT(false);
      agent.SetEnrolledVAT(true);
      agent.SetGUID(old->FGUID);
      agent.SetName(old->FReference);
      agent.SetNotes(old->FAdditionalInfo);
      agent.SetVrn(old->FVrn);
      const QString file = NewEntityFileName(FWriteFolder, QStringLiteral(".agent"));
      WriteEntityFile(file, agent.ToJsonString());
      written << file;
      FAgentsReferenceGUID.emplace_back(old->FReference, old->FGUID);
    }
    for (const auto &old : clients) {
      if (old->FDeleted)
        continue;
      TJson_Business business;
      business.SetActive(true);
      business.SetAddress(old->FAddress);
      for (const auto &[reference, guid] : FAgentsReferenceGUID)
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
      const QString file = NewEntityFileName(FWriteFolder, QStringLiteral(".business"));
      WriteEntityFile(file, business.ToJsonString());
      written << file;
    }
  } catch (const EVornalkError &e) {
    return undo(e.message());
  }

  // 4. The settings: the data folder and the selected business.
  IniWriteString(AppIniFile, Application, QStringLiteral("Data"), FWriteFolder, true);
  if (IniError)
    return undo(QString());
  IniWriteString(AppIniFile, Application, QStringLiteral("SelectedBusiness"), selectedClient, true);
  if (IniError)
    return undo(QString());

  // 5. Switch over, release the old folder's own lock, and mark the import done.
  if (switching) {
    DeleteDataLock();
    DataFolder = newFolder;
  }
  if (!badLines.isEmpty())
    ShowMessage(TGenericInformationDialog_Type::gidtWarning,
                QStringLiteral("These lines of the earlier VAT data hold no record and were not imported:\n%1")
                    .arg(badLines.join(u'\n')));
  IniWriteBool(AppIniFile, Application, DoneKey, true, true);
  return !IniError;
}
