#include "records/CDataIO.h"

#include "records/CCommaText.h"
#include "records/CGlobal.h"
#include "records/CShared_Files.h"
#include "records/CShared_Global.h"
#include "records/CShared_Json.h"
#include "records/CUserInterface.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <utility>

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
  QByteArray bytes;
  QString reason;
  switch (ReadRegularFile(AFileName, MaxEntityFileSize, bytes, reason)) {
  case TFileRead::frRead:
    return bytes;
  case TFileRead::frTooLarge:
    throw EVornalkError(QStringLiteral("The data file %1 is too large.").arg(AFileName));
  case TFileRead::frCannotRead:
    throw EVornalkError(QStringLiteral("Cannot read file \"%1\". %2").arg(AFileName, reason));
  case TFileRead::frMissing:
  case TFileRead::frCannotOpen:
    break;
  }
  throw EVornalkError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, reason));
}

// Some members of a record file's bytes, read as the record would read them, without building it.
// The program's own files are UTF-8 and are parsed as they are, without decoding them first. No
// value for bytes that hold no record.
std::optional<std::vector<TJsonMemberValue>> EntityMembers(const QByteArray &ABytes, const char *const *ANames,
                                                           int ACount) {
  return ABytes.startsWith("\xEF\xBB\xBF") ? JsonObjectMembers(QByteArrayView(ABytes).sliced(3), ANames, ACount)
                                           : JsonObjectMembers(EntityFileText(ABytes), ANames, ACount);
}

// Those members of a record file: one read of the file.
std::vector<TJsonMemberValue> ReadEntityMembers(const QString &AFileName, const char *const *ANames, int ACount) {
  std::optional<std::vector<TJsonMemberValue>> values = EntityMembers(ReadEntityFileBytes(AFileName), ANames, ACount);
  if (!values)
    RaiseNoRecord(AFileName);
  return std::move(*values);
}

} // namespace

QString ReadEntityFile(const QString &AFileName) { return EntityFileText(ReadEntityFileBytes(AFileName)); }

void WriteEntityFile(const QString &AFileName, const QString &AJson) {
  // The records hold OAuth tokens: owner-only, also when an older file was readable by others.
  QString error;
  if (!WriteFileAtomically(AFileName, EntityFileBytes(AJson), true, error))
    throw EVornalkError(QStringLiteral("Cannot write file \"%1\". %2").arg(AFileName, error));
}

namespace {

// The entity files of a data folder that a store reads: for each kind, the full paths of the
// folder's entries with the kind's extension that are (or lead to) regular files, in the order the
// folder gives them.
struct TDataIO_Files {
  QStringList Agents;
  QStringList Businesses;
  QStringList TaxPayers;
};

// Reads the names of AFolder once. A missing folder raises EVornalkError.
TDataIO_Files DataIOFiles(const QString &AFolder) {
  if (AFolder.isEmpty() || !QFileInfo(AFolder).isDir())
    throw EVornalkError(QStringLiteral("The system cannot find the path specified: %1").arg(AFolder));
  static const TDataIO_Type Kinds[] = {TDataIO_Type::diotAgent, TDataIO_Type::diotBusiness, TDataIO_Type::diotTaxPayer};
  QString extensions[3];
  QByteArray asciiExtensions[3];
  for (int k = 0; k < 3; ++k) {
    extensions[k] = Extension(Kinds[k]);
    asciiExtensions[k] = extensions[k].toLatin1();
  }
  TDataIO_Files files;
  QStringList *lists[3] = {&files.Agents, &files.Businesses, &files.TaxPayers};
  // The folder is read as it stands, without asking for each file's details: only a name the
  // folder does not type (a link, or a file system that does not say) is looked up. Links that
  // lead nowhere are entity files that cannot be read and must be named; folders, pipes and
  // devices of that name are nobody's record.
  const QByteArray encodedFolder = QFile::encodeName(AFolder);
  DIR *dir = ::opendir(encodedFolder.constData());
  if (!dir)
    throw EVornalkError(QStringLiteral("The system cannot find the path specified: %1").arg(AFolder));
  const QString prefix = AFolder.endsWith(u'/') ? AFolder : AFolder + u'/';
  while (const dirent *d = ::readdir(dir)) {
    // Most names in the folder end in one of the extensions: a name all in ASCII is judged on its
    // bytes, without decoding it; any other name is decoded and compared as text.
    const QByteArrayView raw(d->d_name);
    int kind = -1;
    QString name;
    if (QtPrivate::isAscii(QLatin1StringView(raw.data(), raw.size()))) {
      for (int k = 0; k < 3 && kind < 0; ++k)
        if (raw.size() >= asciiExtensions[k].size() &&
            raw.sliced(raw.size() - asciiExtensions[k].size()).compare(asciiExtensions[k], Qt::CaseInsensitive) == 0)
          kind = k;
      if (kind < 0)
        continue;
      name = QFile::decodeName(d->d_name);
    } else {
      name = QFile::decodeName(d->d_name);
      for (int k = 0; k < 3 && kind < 0; ++k)
        if (name.endsWith(extensions[k], Qt::CaseInsensitive))
          kind = k;
      if (kind < 0)
        continue;
    }
    if (d->d_type != DT_REG) {
      if (d->d_type != DT_LNK && d->d_type != DT_UNKNOWN)
        continue;
      struct stat st {};
      const QByteArray path = encodedFolder + '/' + d->d_name;
      if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        continue;
    }
    // The path is kept in the entry for as long as the list lives: it is built at its exact size
    // (a string grown by appending keeps spare room).
    QString path;
    path.reserve(prefix.size() + name.size());
    path += prefix;
    path += name;
    *lists[kind] << path;
  }
  ::closedir(dir);
  return files;
}

} // namespace

TDataIO::TDataIO() {
  const TDataIO_Files files = DataIOFiles(DataFolder);
  // Letter case is folded before collating: the collator of the C locale ignores its case
  // setting in sort keys.
  FCollator.setCaseSensitivity(Qt::CaseInsensitive);
  BuildList(TDataIO_Type::diotAgent, files.Agents);
  BuildList(TDataIO_Type::diotBusiness, files.Businesses);
  BuildList(TDataIO_Type::diotTaxPayer, files.TaxPayers);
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

TDataIO_List &TDataIO::MutableList(TDataIO_Type ADataType) {
  return const_cast<TDataIO_List &>(std::as_const(*this).List(ADataType));
}

TDataIO::TListIndex &TDataIO::Index(TDataIO_Type ADataType) const {
  switch (ADataType) {
  case TDataIO_Type::diotAgent:
    break;
  case TDataIO_Type::diotBusiness:
    return FBusinessListIndex;
  case TDataIO_Type::diotTaxPayer:
    return FTaxPayerListIndex;
  }
  return FAgentIndex;
}

int &TDataIO::SelectedIndex(TDataIO_Type ADataType) {
  // Agents are never selected; their slot stays -1.
  static int none;
  none = -1;
  switch (ADataType) {
  case TDataIO_Type::diotAgent:
    return none;
  case TDataIO_Type::diotBusiness:
    return FBusinessIndex;
  case TDataIO_Type::diotTaxPayer:
    break;
  }
  return FTaxPayerIndex;
}

namespace {

// Paths are looked up as they are compared: the letters A to Z in any case.
QString PathKey(const QString &AFileName) {
  QString key = AFileName;
  for (QChar &c : key)
    if (c.unicode() >= u'a' && c.unicode() <= u'z')
      c = QChar(char16_t(c.unicode() - 32));
  return key;
}

QString EntryText(const TDataIO_Entry &AEntry) { return AEntry.Name + u'=' + AEntry.FileName; }

} // namespace

TDataIO_Entry EntityEntryOf(const TJson_Agent &AAgent) {
  TDataIO_Entry e;
  e.Name = AAgent.Name();
  e.TaxNumber = AAgent.Vrn();
  e.GUID = AAgent.GUID();
  e.HasGUID = true;
  e.Active = AAgent.Active();
  e.EnrolledIT = AAgent.EnrolledIT();
  e.EnrolledVAT = AAgent.EnrolledVAT();
  return e;
}

TDataIO_Entry EntityEntryOf(const TJson_Business &ABusiness) {
  TDataIO_Entry e;
  e.Name = ABusiness.Name();
  e.TaxNumber = ABusiness.Vrn();
  e.AgentGUID = ABusiness.AgentGUID();
  e.Active = ABusiness.Active();
  return e;
}

TDataIO_Entry EntityEntryOf(const TJson_TaxPayer &ATaxPayer) {
  TDataIO_Entry e;
  e.Name = ATaxPayer.Name();
  e.TaxNumber = ATaxPayer.Nin();
  e.AgentGUID = ATaxPayer.AgentGUID();
  e.Active = ATaxPayer.Active();
  return e;
}

QCollatorSortKey TDataIO::SortKey(const TDataIO_Entry &AEntry) const {
  return FCollator.sortKey(EntryText(AEntry).toCaseFolded());
}

namespace {

// The members a list entry shows, per kind, in the order EntryFromMembers takes them.
const char *const KAgentMembers[] = {"name", "vrn", "active", "enrolledIT", "enrolledVAT", "gUID"};
const char *const KBusinessMembers[] = {"name", "vrn", "active", "agentGUID"};
const char *const KTaxPayerMembers[] = {"name", "nin", "active", "agentGUID"};

// What the record of that kind shows when none of its members is in the file: taken from a new
// record, so that the lists can never show another default than the record reads.
const TDataIO_Entry &DefaultEntry(TDataIO_Type ADataType) {
  static const TDataIO_Entry agent = [] {
    TDataIO_Entry e = EntityEntryOf(TJson_Agent());
    // A new agent's GUID is made for it; a file without one reads with a new one each time.
    e.GUID.clear();
    e.HasGUID = false;
    return e;
  }();
  static const TDataIO_Entry business = EntityEntryOf(TJson_Business());
  static const TDataIO_Entry taxPayer = EntityEntryOf(TJson_TaxPayer());
  switch (ADataType) {
  case TDataIO_Type::diotAgent:
    break;
  case TDataIO_Type::diotBusiness:
    return business;
  case TDataIO_Type::diotTaxPayer:
    return taxPayer;
  }
  return agent;
}

// A member sets what the record's field would take from it; a missing one (or one of another
// kind) leaves the record's default.
void TakeText(const TJsonMemberValue &AValue, QString &AField) {
  if (AValue.HasText)
    AField = AValue.Text;
}
void TakeBoolean(const TJsonMemberValue &AValue, bool &AField) {
  if (AValue.HasBoolean)
    AField = AValue.Boolean;
}

} // namespace

std::optional<TDataIO_Entry> EntityEntry(TDataIO_Type ADataType, const QByteArray &ABytes) {
  const bool agent = ADataType == TDataIO_Type::diotAgent;
  const char *const *names = agent                                     ? KAgentMembers
                             : ADataType == TDataIO_Type::diotBusiness ? KBusinessMembers
                                                                       : KTaxPayerMembers;
  const int count = agent ? 6 : 4;
  const std::optional<std::vector<TJsonMemberValue>> values = EntityMembers(ABytes, names, count);
  if (!values)
    return std::nullopt;
  const std::vector<TJsonMemberValue> &v = *values;
  TDataIO_Entry e = DefaultEntry(ADataType);
  TakeText(v[0], e.Name);
  TakeText(v[1], e.TaxNumber);
  TakeBoolean(v[2], e.Active);
  if (agent) {
    TakeBoolean(v[3], e.EnrolledIT);
    TakeBoolean(v[4], e.EnrolledVAT);
    TakeText(v[5], e.GUID);
    e.HasGUID = v[5].HasText;
  } else {
    TakeText(v[3], e.AgentGUID);
  }
  return e;
}

bool TDataIO::ReadEntry(TDataIO_Type ADataType, const QString &AFileName, TDataIO_Entry &AEntry) {
  try {
    // The one read of the file: the members the lists show.
    std::optional<TDataIO_Entry> entry = EntityEntry(ADataType, ReadEntityFileBytes(AFileName));
    if (!entry)
      RaiseNoRecord(AFileName);
    AEntry = std::move(*entry);
    AEntry.FileName = AFileName;
    FReported.remove(AFileName);
    return true;
  } catch (const EVornalkError &) {
    if (!FReported.contains(AFileName)) {
      FReported.insert(AFileName);
      FBadFiles << AFileName;
    }
    return false;
  }
}

void TDataIO::BuildList(TDataIO_Type ADataType, const QStringList &AFiles) {
  TDataIO_List found;
  found.reserve(size_t(AFiles.size()));
  for (const QString &file : AFiles) {
    TDataIO_Entry entry;
    if (ReadEntry(ADataType, file, entry))
      found.push_back(std::move(entry));
  }

  std::vector<QCollatorSortKey> keys;
  keys.reserve(found.size());
  for (const TDataIO_Entry &e : found)
    keys.push_back(SortKey(e));
  std::vector<size_t> order(found.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const int c = keys[a].compare(keys[b]);
    // Entries the collation cannot tell apart keep a fixed order.
    return c != 0 ? c < 0 : EntryText(found[a]) < EntryText(found[b]);
  });
  // The keys go before the sorted list is made: at 20,000 entries they take more memory than it.
  std::vector<QCollatorSortKey>().swap(keys);
  TDataIO_List &list = MutableList(ADataType);
  TListIndex &index = Index(ADataType);
  list.clear();
  list.reserve(found.size());
  for (size_t i : order)
    list.push_back(std::move(found[i]));
  index.PathsValid = false;
  if (ADataType == TDataIO_Type::diotAgent)
    FAgentGUIDsValid = false;
}

void TDataIO::ReportBadFiles() {
  if (FBadFiles.isEmpty())
    return;
  const QString text = QStringLiteral("These data files could not be read and are left out of the lists:\n\n") +
                       FBadFiles.join(QStringLiteral("\n"));
  FBadFiles.clear();
  ShowMessageDialog(TGenericInformationDialog_Type::gidtWarning, text);
}

int TDataIO::FindPath(TDataIO_Type ADataType, const QString &AFileName) const {
  if (AFileName.isEmpty())
    return -1;
  const TDataIO_List &list = List(ADataType);
  TListIndex &index = Index(ADataType);
  if (!index.PathsValid) {
    index.Paths.clear();
    index.Paths.reserve(qsizetype(list.size()));
    // The first entry of a path wins, as a search in list order would find it.
    for (size_t i = list.size(); i-- > 0;)
      index.Paths.insert(PathKey(list[i].FileName), int(i));
    index.PathsValid = true;
  }
  return index.Paths.value(PathKey(AFileName), -1);
}

int TDataIO::AgentByGUID(const QString &AAgentGUID) const {
  if (!FAgentGUIDsValid) {
    FAgentGUIDs.clear();
    FAgentGUIDs.reserve(qsizetype(FAgentList.size()));
    // The first agent in list order with a GUID wins. An agent file without one reads with a new
    // GUID each time, which matches nothing; an empty one matches no GUID that is asked for.
    for (size_t i = FAgentList.size(); i-- > 0;)
      if (FAgentList[i].HasGUID && !FAgentList[i].GUID.isEmpty())
        FAgentGUIDs.insert(FAgentList[i].GUID, int(i));
    FAgentGUIDsValid = true;
  }
  return FAgentGUIDs.value(AAgentGUID, -1);
}

void TDataIO::Saved(TDataIO_Type ADataType, const QString &AFileName, TDataIO_Entry AEntry, const QString &AJson,
                    int AOld) {
  TDataIO_List &list = MutableList(ADataType);
  TListIndex &index = Index(ADataType);
  int &selected = SelectedIndex(ADataType);
  const int old = AOld >= 0 ? AOld : FindPath(ADataType, AFileName);
  if (old < 0) {
    // A new file is listed when the listing would find it: directly in the data folder, with
    // the kind's extension.
    const QFileInfo info(AFileName);
    const QString folder = DataFolder.endsWith(u'/') ? DataFolder.chopped(1) : DataFolder;
    if (!info.fileName().endsWith(Extension(ADataType), Qt::CaseInsensitive) ||
        QFileInfo(info.path()).absoluteFilePath() != QFileInfo(folder).absoluteFilePath())
      return;
  }
  AEntry.FileName = old >= 0 ? list[size_t(old)].FileName : AFileName;
  const QCollatorSortKey key = SortKey(AEntry);
  const QString text = EntryText(AEntry);
  // The place of the entry among the others: the first entry that sorts after it. The keys of
  // the few entries a search looks at are made as it goes; keeping one for every entry would
  // cost more memory than the entries themselves.
  auto before = [&](size_t i) {
    const int c = SortKey(list[i]).compare(key);
    return c != 0 ? c < 0 : EntryText(list[i]) < text;
  };
  // Searched among the other entries: the entry's own old place says nothing about its new one.
  auto other = [&](size_t i) { return old >= 0 && i >= size_t(old) ? i + 1 : i; };
  size_t lo = 0, hi = list.size() - (old >= 0 ? 1 : 0);
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (before(other(mid)))
      lo = mid + 1;
    else
      hi = mid;
  }
  const int target = int(lo);
  if (old < 0) {
    list.insert(list.begin() + lo, std::move(AEntry));
    if (selected >= target)
      ++selected;
    index.PathsValid = false;
  } else {
    if (target < old) {
      std::rotate(list.begin() + target, list.begin() + old, list.begin() + old + 1);
    } else if (target > old) {
      std::rotate(list.begin() + old, list.begin() + old + 1, list.begin() + target + 1);
    }
    list[size_t(target)] = std::move(AEntry);
    if (target != old) {
      index.PathsValid = false;
      if (selected == old)
        selected = target;
      else if (old < selected && selected <= target)
        --selected;
      else if (target <= selected && selected < old)
        ++selected;
    }
  }
  if (ADataType == TDataIO_Type::diotAgent) {
    FAgentGUIDsValid = false;
    return;
  }
  // The selection is read again: the saved record from the text just written to its file, any
  // other from its own file.
  if (selected == target && old >= 0) {
    if (ADataType == TDataIO_Type::diotBusiness) {
      std::unique_ptr<TJson_Business> record = TJson_Business::FromJsonString(AJson);
      FBusiness = std::move(record);
    } else {
      std::unique_ptr<TJson_TaxPayer> record = TJson_TaxPayer::FromJsonString(AJson);
      FTaxPayer = std::move(record);
    }
    return;
  }
  if (ADataType == TDataIO_Type::diotBusiness)
    SetBusinessIndex(selected);
  else
    SetTaxPayerIndex(selected);
}

void TDataIO::Removed(TDataIO_Type ADataType, const QString &AFileName) {
  const int at = FindPath(ADataType, AFileName);
  if (at < 0)
    return;
  TDataIO_List &list = MutableList(ADataType);
  TListIndex &index = Index(ADataType);
  int &selected = SelectedIndex(ADataType);
  const QString path = list[size_t(at)].FileName;
  // A file the Trash did not take is still listed, as the folder still holds it.
  if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
    TDataIO_Entry entry;
    if (ReadEntry(ADataType, path, entry)) {
      ReportBadFiles();
      if (ADataType != TDataIO_Type::diotAgent)
        ADataType == TDataIO_Type::diotBusiness ? SetBusinessIndex(selected) : SetTaxPayerIndex(selected);
      return;
    }
    ReportBadFiles();
  }
  list.erase(list.begin() + at);
  index.PathsValid = false;
  if (ADataType == TDataIO_Type::diotAgent) {
    FAgentGUIDsValid = false;
    return;
  }
  const int keep = selected == at ? -1 : selected > at ? selected - 1 : selected;
  if (ADataType == TDataIO_Type::diotBusiness)
    SetBusinessIndex(keep);
  else
    SetTaxPayerIndex(keep);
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
  return FindPath(ADataType, AFileName);
}

QStringList TDataIO::EntityNames(TDataIO_Type ADataType) const {
  QStringList names;
  names.reserve(qsizetype(List(ADataType).size()));
  for (const TDataIO_Entry &e : List(ADataType))
    names << e.Name;
  return names;
}

// Agents

void TDataIO::AgentAdd(bool AActive, bool AEnrolledIT, bool AEnrolledVAT, const QString &AAddress, const QString &AName,
                       const QString &ANotes, const QString &AVrn, QString &AFileName) {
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
  Removed(TDataIO_Type::diotAgent, AFileName);
}

QString TDataIO::AgentGUID(int AAgentIndex) {
  const QString path = GetFileName(TDataIO_Type::diotAgent, AAgentIndex);
  if (path.isEmpty())
    return QString();
  const TDataIO_Entry &entry = FAgentList[size_t(AAgentIndex)];
  // A file without a GUID reads with a new one each time.
  return entry.HasGUID ? entry.GUID : NewGUIDString();
}

std::unique_ptr<TJson_Agent> TDataIO::AgentLoad(const QString &AFileName) { return LoadRecord<TJson_Agent>(AFileName); }

void TDataIO::AgentSave(const TJson_Agent &AAgent, const QString &AFileName) {
  const QString json = AAgent.ToJsonString();
  WriteEntityFile(AFileName, json);
  Saved(TDataIO_Type::diotAgent, AFileName, EntityEntryOf(AAgent), json, -1);
}

QString TDataIO::AgentScope(const QString &AFileName) {
  const int index = FindPath(TDataIO_Type::diotAgent, AFileName);
  const bool enrolledIT =
      index >= 0 ? FAgentList[size_t(index)].EnrolledIT : RequireRecord<TJson_Agent>(AFileName)->EnrolledIT();
  return enrolledIT ? ScopeIT : ScopeVAT;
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
  AAgentIndex = AgentByGUID(AAgentGUID);
  return AAgentIndex >= 0 ? 1 : -1;
}

QString TDataIO::AgentVrn(const QString &AAgentGUID) {
  int index = -1;
  if (AgentState(AAgentGUID, index) != 1)
    return QString();
  return FAgentList[size_t(index)].TaxNumber;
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
  Removed(TDataIO_Type::diotBusiness, AFileName);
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
  const QString json = ABusiness.ToJsonString();
  WriteEntityFile(AFileName, json);
  Saved(TDataIO_Type::diotBusiness, AFileName, EntityEntryOf(ABusiness), json, -1);
}

void TDataIO::BusinessSave() {
  if (!FBusiness)
    throw EVornalkError(QStringLiteral("No business is selected."));
  const QString fileName = GetFileName(TDataIO_Type::diotBusiness, FBusinessIndex);
  const QString json = FBusiness->ToJsonString();
  WriteEntityFile(fileName, json);
  Saved(TDataIO_Type::diotBusiness, fileName, EntityEntryOf(*FBusiness), json, FBusinessIndex);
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
  Removed(TDataIO_Type::diotTaxPayer, AFileName);
}

std::unique_ptr<TJson_TaxPayer> TDataIO::TaxPayerLoad(const QString &AFileName) {
  return LoadRecord<TJson_TaxPayer>(AFileName);
}

void TDataIO::TaxPayerSave(const TJson_TaxPayer &ATaxPayer, const QString &AFileName) {
  const QString json = ATaxPayer.ToJsonString();
  WriteEntityFile(AFileName, json);
  Saved(TDataIO_Type::diotTaxPayer, AFileName, EntityEntryOf(ATaxPayer), json, -1);
}

void TDataIO::TaxPayerSave() {
  if (!FTaxPayer)
    throw EVornalkError(QStringLiteral("No taxpayer is selected."));
  const QString fileName = GetFileName(TDataIO_Type::diotTaxPayer, FTaxPayerIndex);
  const QString json = FTaxPayer->ToJsonString();
  WriteEntityFile(fileName, json);
  Saved(TDataIO_Type::diotTaxPayer, fileName, EntityEntryOf(*FTaxPayer), json, FTaxPayerIndex);
}

// Tokens and scopes

QString TDataIO::GetAgentGUID(TMTD_Type AMTDType, const QString &AFileName) {
  const TDataIO_Type type = AMTDType == TMTD_Type::mtdVAT ? TDataIO_Type::diotBusiness : TDataIO_Type::diotTaxPayer;
  if (const int index = FindPath(type, AFileName); index >= 0)
    return List(type)[size_t(index)].AgentGUID;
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
    return OAuthScope(GetAgentGUID(TMTD_Type::mtdVAT, AFileName), ScopeVAT);
  case TDataIO_Type::diotTaxPayer:
    break;
  }
  return OAuthScope(GetAgentGUID(TMTD_Type::mtdIT, AFileName), ScopeIT);
}

QString TDataIO::OAuthToken(TMTD_Type AMTDType, TDataIO_Token AToken) {
  const std::pair<QString, QString> tokens = OAuthTokens(AMTDType);
  return AToken == TDataIO_Token::diotAccess ? tokens.first : tokens.second;
}

std::pair<QString, QString> TDataIO::OAuthTokens(TMTD_Type AMTDType) {
  QString agentGUID, access, refresh;
  if (AMTDType == TMTD_Type::mtdVAT) {
    if (!FBusiness)
      return {};
    agentGUID = FBusiness->AgentGUID();
    access = FBusiness->AccessToken();
    refresh = FBusiness->RefreshToken();
  } else {
    if (!FTaxPayer)
      return {};
    agentGUID = FTaxPayer->AgentGUID();
    access = FTaxPayer->AccessToken();
    refresh = FTaxPayer->RefreshToken();
  }
  int index = -1;
  if (AgentState(agentGUID, index) == 1) {
    // The agent's tokens are read from its file at each call, as the record would read them.
    static const char *const Names[] = {"accessToken", "refreshToken"};
    std::vector<TJsonMemberValue> values = ReadEntityMembers(FAgentList[size_t(index)].FileName, Names, 2);
    return {std::move(values[0].Text), std::move(values[1].Text)};
  }
  return {access, refresh};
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
