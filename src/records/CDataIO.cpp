#include "records/CDataIO.h"

#include "records/CCommaText.h"
#include "records/CGlobal.h"
#include "records/CShared_Files.h"
#include "records/CShared_Global.h"
#include "records/CShared_Json.h"
#include "records/CUserInterface.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>

TDataIO *DataIO = nullptr;

namespace {

const QString ScopeVAT = QStringLiteral("read:vat write:vat");
const QString ScopeIT = QStringLiteral("read:self-assessment write:self-assessment");

// Entity files are small; anything larger is not one of ours and is not read into memory.
constexpr qint64 MaxEntityFileSize = 32 * 1024 * 1024;

QString Extension(TDataIO_Type ADataType) {
  switch (ADataType) {
  case TDataIO_Type::diotAgent:
    return QStringLiteral(".agent");
  case TDataIO_Type::diotBusiness:
    return QStringLiteral(".business");
  case TDataIO_Type::diotTaxPayer:
    return QStringLiteral(".taxpayer");
  }
  return QString();
}

// Paths are compared as the original platform compared them: the letters A to Z in any case.
bool SameTextAZ(QStringView A, QStringView B) {
  if (A.size() != B.size())
    return false;
  for (qsizetype i = 0; i < A.size(); ++i) {
    char16_t a = A[i].unicode(), b = B[i].unicode();
    if (a >= u'a' && a <= u'z')
      a = char16_t(a - 32);
    if (b >= u'a' && b <= u'z')
      b = char16_t(b - 32);
    if (a != b)
      return false;
  }
  return true;
}

int FindPath(const TDataIO_List &AList, const QString &AFileName) {
  if (AFileName.isEmpty())
    return -1;
  for (size_t i = 0; i < AList.size(); ++i)
    if (SameTextAZ(AList[i].FileName, AFileName))
      return int(i);
  return -1;
}

[[noreturn]] void RaiseNoRecord(const QString &AFileName) {
  throw EVornalkError(QStringLiteral("The data file %1 holds no record.").arg(AFileName));
}

template <typename T> std::unique_ptr<T> LoadRecord(const QString &AFileName) {
  return T::FromJsonString(ReadEntityFile(AFileName));
}

// For the store's own reads, where a file without a record cannot be used.
template <typename T> std::unique_ptr<T> RequireRecord(const QString &AFileName) {
  std::unique_ptr<T> record = LoadRecord<T>(AFileName);
  if (!record)
    RaiseNoRecord(AFileName);
  return record;
}

} // namespace

QByteArray EntityFileBytes(const QString &AJson) {
  QByteArray bytes("\xEF\xBB\xBF");
  bytes += AJson.toUtf8();
  return bytes;
}

QString EntityFileText(const QByteArray &ABytes) {
  if (ABytes.startsWith("\xEF\xBB\xBF"))
    return QString::fromUtf8(ABytes.constData() + 3, ABytes.size() - 3);
  if (ABytes.startsWith("\xFF\xFE") || ABytes.startsWith("\xFE\xFF")) {
    QStringDecoder decoder(ABytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return decoder(QByteArrayView(ABytes).sliced(2));
  }
  return Windows1252ToString(ABytes);
}

namespace {

QByteArray ReadEntityFileBytes(const QString &AFileName) {
  QFile file(AFileName);
  QString error;
  if (!OpenRegularFile(file, error))
    throw EVornalkError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, error));
  if (file.size() > MaxEntityFileSize)
    throw EVornalkError(QStringLiteral("The data file %1 is too large.").arg(AFileName));
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw EVornalkError(QStringLiteral("Cannot read file \"%1\". %2").arg(AFileName, file.errorString()));
  if (bytes.size() > MaxEntityFileSize)
    throw EVornalkError(QStringLiteral("The data file %1 is too large.").arg(AFileName));
  return bytes;
}

// One member's text as the record would read it (see JsonObjectMemberText). The program's own
// files are UTF-8 and are parsed as they are, without decoding them first.
std::optional<QString> EntityMemberText(const QString &AFileName, QStringView AName) {
  const QByteArray bytes = ReadEntityFileBytes(AFileName);
  if (bytes.startsWith("\xEF\xBB\xBF"))
    return JsonObjectMemberText(QByteArrayView(bytes).sliced(3), AName);
  return JsonObjectMemberText(EntityFileText(bytes), AName);
}

} // namespace

QString ReadEntityFile(const QString &AFileName) { return EntityFileText(ReadEntityFileBytes(AFileName)); }

void WriteEntityFile(const QString &AFileName, const QString &AJson) {
  // The records hold OAuth tokens: owner-only, also when an older file was readable by others.
  QString error;
  if (!WriteFileAtomically(AFileName, EntityFileBytes(AJson), true, error))
    throw EVornalkError(QStringLiteral("Cannot write file \"%1\". %2").arg(AFileName, error));
}

TDataIO::TDataIO() {
  FAgentList = BuildList(TDataIO_Type::diotAgent);
  FBusinessList = BuildList(TDataIO_Type::diotBusiness);
  FTaxPayerList = BuildList(TDataIO_Type::diotTaxPayer);
  ReportBadFiles();
}

TDataIO::~TDataIO() = default;

const TDataIO_List &TDataIO::List(TDataIO_Type ADataType) const {
  switch (ADataType) {
  case TDataIO_Type::diotAgent:
    break;
  case TDataIO_Type::diotBusiness:
    return FBusinessList;
  case TDataIO_Type::diotTaxPayer:
    return FTaxPayerList;
  }
  return FAgentList;
}

TDataIO_List TDataIO::BuildList(TDataIO_Type ADataType) {
  const QString folder = DataFolder;
  if (folder.isEmpty() || !QFileInfo(folder).isDir())
    throw EVornalkError(QStringLiteral("The system cannot find the path specified: %1").arg(folder));
  const QString extension = Extension(ADataType);

  struct TKeyed {
    TDataIO_Entry Entry;
    QString Text;
  };
  std::vector<TKeyed> found;
  // System takes in dangling links, which are entity files that cannot be read and must be named.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info = it.fileInfo();
    if (!info.fileName().endsWith(extension, Qt::CaseInsensitive))
      continue;
    if (info.exists() && !info.isFile())
      continue; // a pipe or device of that name is nobody's record
    try {
      // Only the name is needed: the record is read as it would be, without building it.
      const std::optional<QString> name = EntityMemberText(path, u"name");
      if (!name)
        RaiseNoRecord(path);
      found.push_back(TKeyed{TDataIO_Entry{*name, path}, *name + u'=' + path});
      FReported.remove(path);
    } catch (const EVornalkError &) {
      if (!FReported.contains(path)) {
        FReported.insert(path);
        FBadFiles << path;
      }
    }
  }

  // Letter case is folded before collating: the collator of the C locale ignores its case
  // setting in sort keys.
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::vector<QCollatorSortKey> keys;
  keys.reserve(found.size());
  for (const TKeyed &k : found)
    keys.push_back(collator.sortKey(k.Text.toCaseFolded()));
  std::vector<size_t> order(found.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const int c = keys[a].compare(keys[b]);
    // Entries the collation cannot tell apart keep a fixed order.
    return c != 0 ? c < 0 : found[a].Text < found[b].Text;
  });
  TDataIO_List list;
  list.reserve(found.size());
  for (size_t i : order)
    list.push_back(std::move(found[i].Entry));
  return list;
}

void TDataIO::ReportBadFiles() {
  if (FBadFiles.isEmpty())
    return;
  const QString text = QStringLiteral("These data files could not be read and are left out of the lists:\n\n") +
                       FBadFiles.join(QStringLiteral("\n"));
  FBadFiles.clear();
  ShowMessageDialog(TGenericInformationDialog_Type::gidtWarning, text);
}

void TDataIO::Rebuild(TDataIO_Type ADataType) {
  switch (ADataType) {
  case TDataIO_Type::diotAgent:
    FAgentList = BuildList(ADataType);
    ReportBadFiles();
    return;
  case TDataIO_Type::diotBusiness: {
    const QString selected = GetFileName(ADataType, FBusinessIndex);
    FBusinessList = BuildList(ADataType);
    ReportBadFiles();
    SetBusinessIndex(FindPath(FBusinessList, selected));
    return;
  }
  case TDataIO_Type::diotTaxPayer: {
    const QString selected = GetFileName(ADataType, FTaxPayerIndex);
    FTaxPayerList = BuildList(ADataType);
    ReportBadFiles();
    SetTaxPayerIndex(FindPath(FTaxPayerList, selected));
    return;
  }
  }
}

void TDataIO::MoveToTrash(const QString &AFileName) {
  if (!QFile::moveToTrash(AFileName))
    ShowMessageDialog(TGenericInformationDialog_Type::gidtError,
                      QStringLiteral("Unable to move %1 to the Trash.").arg(AFileName));
}

void TDataIO::SetBusinessIndex(int AIndex) {
  FBusiness.reset();
  FBusinessIndex = -1;
  if (AIndex == -1)
    return;
  if (AIndex < 0 || size_t(AIndex) >= FBusinessList.size())
    throw EVornalkError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
  FBusiness = RequireRecord<TJson_Business>(FBusinessList[size_t(AIndex)].FileName);
  FBusinessIndex = AIndex;
}

void TDataIO::SetTaxPayerIndex(int AIndex) {
  FTaxPayer.reset();
  FTaxPayerIndex = -1;
  if (AIndex == -1)
    return;
  if (AIndex < 0 || size_t(AIndex) >= FTaxPayerList.size())
    throw EVornalkError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
  FTaxPayer = RequireRecord<TJson_TaxPayer>(FTaxPayerList[size_t(AIndex)].FileName);
  FTaxPayerIndex = AIndex;
}

QString TDataIO::GetFileName(TDataIO_Type ADataType, int AIndex) const {
  const TDataIO_List &list = List(ADataType);
  if (AIndex < 0 || size_t(AIndex) >= list.size())
    return QString();
  return list[size_t(AIndex)].FileName;
}

QString TDataIO::GetFileName(const QString &AExtension) const {
  QString guid = NewGUIDString();
  guid.remove(u'{').remove(u'}').remove(u'-');
  const QString folder = DataFolder.endsWith(u'/') ? DataFolder : DataFolder + u'/';
  return folder + guid + AExtension;
}

int TDataIO::EntityIndex(TDataIO_Type ADataType, const QString &AFileName) const {
  return FindPath(List(ADataType), AFileName);
}

QStringList TDataIO::EntityNames(TDataIO_Type ADataType) const {
  QStringList names;
  for (const TDataIO_Entry &e : List(ADataType))
    names << e.Name;
  return names;
}

// Agents

void TDataIO::AgentAdd(bool AActive, bool AEnrolledIT, bool AEnrolledVAT, const QString &AAddress,
                       const QString &AName, const QString &ANotes, const QString &AVrn, QString &AFileName) {
  TJson_Agent agent;
  agent.SetActive(AActive);
  agent.SetEnrolledIT(AEnrolledIT);
  agent.SetEnrolledVAT(AEnrolledVAT);
  agent.SetAddress(AAddress);
  agent.SetName(AName);
  agent.SetNotes(ANotes);
  agent.SetVrn(AVrn);
  AFileName = GetFileName(Extension(TDataIO_Type::diotAgent));
  AgentSave(agent, AFileName);
}

void TDataIO::AgentDelete(const QString &AFileName) {
  MoveToTrash(AFileName);
  Rebuild(TDataIO_Type::diotAgent);
}

QString TDataIO::AgentGUID(int AAgentIndex) {
  const QString path = GetFileName(TDataIO_Type::diotAgent, AAgentIndex);
  if (path.isEmpty())
    return QString();
  return RequireRecord<TJson_Agent>(path)->GUID();
}

std::unique_ptr<TJson_Agent> TDataIO::AgentLoad(const QString &AFileName) { return LoadRecord<TJson_Agent>(AFileName); }

void TDataIO::AgentSave(const TJson_Agent &AAgent, const QString &AFileName) {
  WriteEntityFile(AFileName, AAgent.ToJsonString());
  Rebuild(TDataIO_Type::diotAgent);
}

QString TDataIO::AgentScope(const QString &AFileName) {
  return RequireRecord<TJson_Agent>(AFileName)->EnrolledIT() ? ScopeIT : ScopeVAT;
}

QString TDataIO::AgentScreenName(const QString &AAgentGUID) {
  int index = -1;
  if (AgentState(AAgentGUID, index) == 1)
    return FAgentList[size_t(index)].Name;
  return QStringLiteral("None");
}

int TDataIO::AgentState(const QString &AAgentGUID, int &AAgentIndex) {
  AAgentIndex = -1;
  if (AAgentGUID.isEmpty())
    return 0;
  for (size_t i = 0; i < FAgentList.size(); ++i) {
    // An agent file without "gUID" reads with a new GUID each time, which matches nothing; an
    // empty one never equals the non-empty GUID asked for.
    const std::optional<QString> guid = EntityMemberText(FAgentList[i].FileName, u"gUID");
    if (guid && *guid == AAgentGUID) {
      AAgentIndex = int(i);
      return 1;
    }
  }
  return -1;
}

QString TDataIO::AgentVrn(const QString &AAgentGUID) {
  int index = -1;
  if (AgentState(AAgentGUID, index) != 1)
    return QString();
  return RequireRecord<TJson_Agent>(FAgentList[size_t(index)].FileName)->Vrn();
}

// Businesses

void TDataIO::BusinessAdd(bool AActive, const QString &AAddress, const QString &AAgentGUID,
                          const QString &AConsultationNumber, const QString &AName, const QString &ANotes,
                          const QString &AVrn, QString &AFileName) {
  TJson_Business business;
  business.SetActive(AActive);
  business.SetAddress(AAddress);
  business.SetAgentGUID(AAgentGUID);
  business.SetConsultationNumber(AConsultationNumber);
  business.SetName(AName);
  business.SetNotes(ANotes);
  business.SetVrn(AVrn);
  AFileName = GetFileName(Extension(TDataIO_Type::diotBusiness));
  BusinessSave(business, AFileName);
}

QString TDataIO::BusinessAddress() const {
  if (!FBusiness)
    return QString();
  QStringList parts;
  for (const QString &line : CommaTextToLines(FBusiness->Address())) {
    qsizetype b = 0, e = line.size();
    while (b < e && line[b].unicode() <= 0x20)
      ++b;
    while (e > b && line[e - 1].unicode() <= 0x20)
      --e;
    if (e > b)
      parts << line.mid(b, e - b);
  }
  return parts.join(QStringLiteral(", "));
}

void TDataIO::BusinessDelete(const QString &AFileName) {
  MoveToTrash(AFileName);
  Rebuild(TDataIO_Type::diotBusiness);
}

std::unique_ptr<TJson_Business> TDataIO::BusinessLoad(const QString &AFileName) {
  return LoadRecord<TJson_Business>(AFileName);
}

QString TDataIO::BusinessNameVrn() const {
  if (!FBusiness)
    return QString();
  return FBusiness->Name() + QStringLiteral(" | ") + FBusiness->Vrn();
}

void TDataIO::BusinessSave(const TJson_Business &ABusiness, const QString &AFileName) {
  WriteEntityFile(AFileName, ABusiness.ToJsonString());
  Rebuild(TDataIO_Type::diotBusiness);
}

void TDataIO::BusinessSave() {
  if (!FBusiness)
    throw EVornalkError(QStringLiteral("No business is selected."));
  BusinessSave(*FBusiness, GetFileName(TDataIO_Type::diotBusiness, FBusinessIndex));
}

bool TDataIO::BusinessSubmissionReceipt(const QString &APeriodKey, QString &AChargeRefNumber,
                                        QString &AFormBundleNumber, QString &APaymentIndicator,
                                        QString &AProcessingDate, QString &AReceiptID,
                                        QString &AReceiptTimeStamp) const {
  if (!FBusiness)
    return false;
  for (const TJson_Business_SubmissionReceipt &r : FBusiness->SubmissionReceipts()) {
    if (!SameTextAZ(r.PeriodKey(), APeriodKey))
      continue;
    AChargeRefNumber = r.ChargeRefNumber();
    AFormBundleNumber = r.FormBundleNumber();
    APaymentIndicator = r.PaymentIndicator();
    AProcessingDate = r.ProcessingDate();
    AReceiptID = r.ReceiptID();
    AReceiptTimeStamp = r.ReceiptTimeStamp();
    return true;
  }
  return false;
}

// Taxpayers

void TDataIO::TaxPayerAdd(bool AActive, const QString &AAddress, const QString &AAgentGUID, const QString &AName,
                          const QString &ANin, const QString &ANotes, QString &AFileName) {
  TJson_TaxPayer taxPayer;
  taxPayer.SetActive(AActive);
  taxPayer.SetAddress(AAddress);
  taxPayer.SetAgentGUID(AAgentGUID);
  taxPayer.SetName(AName);
  taxPayer.SetNin(ANin);
  taxPayer.SetNotes(ANotes);
  AFileName = GetFileName(Extension(TDataIO_Type::diotTaxPayer));
  TaxPayerSave(taxPayer, AFileName);
}

void TDataIO::TaxPayerDelete(const QString &AFileName) {
  MoveToTrash(AFileName);
  Rebuild(TDataIO_Type::diotTaxPayer);
}

std::unique_ptr<TJson_TaxPayer> TDataIO::TaxPayerLoad(const QString &AFileName) {
  return LoadRecord<TJson_TaxPayer>(AFileName);
}

void TDataIO::TaxPayerSave(const TJson_TaxPayer &ATaxPayer, const QString &AFileName) {
  WriteEntityFile(AFileName, ATaxPayer.ToJsonString());
  Rebuild(TDataIO_Type::diotTaxPayer);
}

void TDataIO::TaxPayerSave() {
  if (!FTaxPayer)
    throw EVornalkError(QStringLiteral("No taxpayer is selected."));
  TaxPayerSave(*FTaxPayer, GetFileName(TDataIO_Type::diotTaxPayer, FTaxPayerIndex));
}

// Tokens and scopes

QString TDataIO::GetAgentGUID(TMTD_Type AMTDType, const QString &AFileName) {
  if (AMTDType == TMTD_Type::mtdVAT)
    return RequireRecord<TJson_Business>(AFileName)->AgentGUID();
  return RequireRecord<TJson_TaxPayer>(AFileName)->AgentGUID();
}

QString TDataIO::OAuthScope(const QString &AAgentGUID, const QString &ADefault) {
  int index = -1;
  if (AgentState(AAgentGUID, index) == 1)
    return AgentScope(FAgentList[size_t(index)].FileName);
  return ADefault;
}

QString TDataIO::OAuthScope(TMTD_Type AMTDType) {
  if (AMTDType == TMTD_Type::mtdVAT) {
    if (!FBusiness)
      throw EVornalkError(QStringLiteral("No business is selected."));
    return OAuthScope(FBusiness->AgentGUID(), ScopeVAT);
  }
  if (!FTaxPayer)
    throw EVornalkError(QStringLiteral("No taxpayer is selected."));
  return OAuthScope(FTaxPayer->AgentGUID(), ScopeIT);
}

QString TDataIO::OAuthScope(TDataIO_Type ADataType, const QString &AFileName) {
  switch (ADataType) {
  case TDataIO_Type::diotAgent:
    return AgentScope(AFileName);
  case TDataIO_Type::diotBusiness:
    return OAuthScope(RequireRecord<TJson_Business>(AFileName)->AgentGUID(), ScopeVAT);
  case TDataIO_Type::diotTaxPayer:
    break;
  }
  return OAuthScope(RequireRecord<TJson_TaxPayer>(AFileName)->AgentGUID(), ScopeIT);
}

QString TDataIO::OAuthToken(TMTD_Type AMTDType, TDataIO_Token AToken) {
  QString agentGUID, access, refresh;
  if (AMTDType == TMTD_Type::mtdVAT) {
    if (!FBusiness)
      return QString();
    agentGUID = FBusiness->AgentGUID();
    access = FBusiness->AccessToken();
    refresh = FBusiness->RefreshToken();
  } else {
    if (!FTaxPayer)
      return QString();
    agentGUID = FTaxPayer->AgentGUID();
    access = FTaxPayer->AccessToken();
    refresh = FTaxPayer->RefreshToken();
  }
  int index = -1;
  if (AgentState(agentGUID, index) == 1) {
    std::unique_ptr<TJson_Agent> agent = RequireRecord<TJson_Agent>(FAgentList[size_t(index)].FileName);
    return AToken == TDataIO_Token::diotAccess ? agent->AccessToken() : agent->RefreshToken();
  }
  return AToken == TDataIO_Token::diotAccess ? access : refresh;
}

void TDataIO::OAuthTokensUpdate(TMTD_Type AMTDType, const QString &AAccessToken, const QString &ARefreshToken) {
  if (AMTDType == TMTD_Type::mtdVAT ? !FBusiness : !FTaxPayer)
    throw EVornalkError(AMTDType == TMTD_Type::mtdVAT ? QStringLiteral("No business is selected.")
                                                      : QStringLiteral("No taxpayer is selected."));
  const QString agentGUID = AMTDType == TMTD_Type::mtdVAT ? FBusiness->AgentGUID() : FTaxPayer->AgentGUID();
  int index = -1;
  if (AgentState(agentGUID, index) == 1) {
    OAuthTokensUpdate(TDataIO_Type::diotAgent, AAccessToken, ARefreshToken, FAgentList[size_t(index)].FileName);
    return;
  }
  if (AMTDType == TMTD_Type::mtdVAT) {
    FBusiness->SetAccessToken(AAccessToken);
    FBusiness->SetRefreshToken(ARefreshToken);
    BusinessSave();
  } else {
    FTaxPayer->SetAccessToken(AAccessToken);
    FTaxPayer->SetRefreshToken(ARefreshToken);
    TaxPayerSave();
  }
}

void TDataIO::OAuthTokensUpdate(TDataIO_Type ADataType, const QString &AAccessToken, const QString &ARefreshToken,
                                const QString &AFileName) {
  switch (ADataType) {
  case TDataIO_Type::diotAgent: {
    std::unique_ptr<TJson_Agent> agent = RequireRecord<TJson_Agent>(AFileName);
    agent->SetAccessToken(AAccessToken);
    agent->SetRefreshToken(ARefreshToken);
    AgentSave(*agent, AFileName);
    return;
  }
  case TDataIO_Type::diotBusiness: {
    std::unique_ptr<TJson_Business> business = RequireRecord<TJson_Business>(AFileName);
    business->SetAccessToken(AAccessToken);
    business->SetRefreshToken(ARefreshToken);
    BusinessSave(*business, AFileName);
    return;
  }
  case TDataIO_Type::diotTaxPayer: {
    std::unique_ptr<TJson_TaxPayer> taxPayer = RequireRecord<TJson_TaxPayer>(AFileName);
    taxPayer->SetAccessToken(AAccessToken);
    taxPayer->SetRefreshToken(ARefreshToken);
    TaxPayerSave(*taxPayer, AFileName);
    return;
  }
  }
}
