#include "records/CShared_INI.h"

#include "records/CShared_CSV.h"
#include "records/CShared_Files.h"
#include "records/CShared_Global.h"
#include "records/CUserInterface.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <QHash>

#include <cerrno>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool IniError = false;

namespace {

// Files larger than this are not settings files; reading one would only waste memory.
constexpr qint64 KMaxIniFileSize = 16 * 1024 * 1024;
// The longest string value a read gives back.
constexpr int KMaxValueLength = 2047;

struct IniFailure {
  QString message;
};

enum class TIniEncoding { ieUtf8, ieUtf8Bom, ieUtf16LE, ieUtf16BE };

// The folder part of a settings file's name; a name without one names no settings file.
QString FolderOf(const QString &AFileName) {
  const qsizetype slash = AFileName.lastIndexOf(QLatin1Char('/'));
  if (slash < 0)
    throw IniFailure{QStringLiteral("Unable to create directory")};
  return slash == 0 ? QStringLiteral("/") : AFileName.left(slash);
}

// Before a write: the file's folder must exist.
void EnsureFolder(const QString &AFileName) {
  QString error;
  if (!ForceOwnerOnlyFolders(FolderOf(AFileName), error))
    throw IniFailure{QStringLiteral("Unable to create directory")};
}

// The file's lines, each without its LF (a CR before the LF stays). For files in a byte encoding
// (UTF-8, with or without its mark) each line also keeps the bytes it was read from, so that a write
// gives back every line it does not change exactly as it was.
struct IniText {
  TIniEncoding encoding = TIniEncoding::ieUtf8;
  QStringList lines;
  std::vector<std::optional<QByteArray>> raw; // parallel to lines for byte encodings; empty: a new line
};

// A line as UTF-8 where it is valid, otherwise as the old Windows code page: one odd byte does not
// turn the other lines of the file into something else.
QString DecodeLine(const QByteArray &ALine) {
  // Checked whole: a decoder would keep a lead byte at the very end waiting for more input.
  if (ALine.isValidUtf8())
    return QString::fromUtf8(ALine);
  return Windows1252ToString(ALine);
}

// The file's bytes. false: there is no such file (as QFile::exists sees it). A file that exists but
// cannot be read, is not a regular file or is far too large raises with AMessage, followed by the
// reason when AWithReason.
bool ReadBytes(const QString &AFileName, const QString &AMessage, bool AWithReason, QByteArray &ABytes) {
  QString reason;
  switch (ReadRegularFile(AFileName, KMaxIniFileSize, ABytes, reason)) {
  case TFileRead::frRead:
    return true;
  case TFileRead::frMissing:
    return false;
  case TFileRead::frTooLarge:
    reason = SystemErrorText(EFBIG);
    break;
  case TFileRead::frCannotOpen:
  case TFileRead::frCannotRead:
    break;
  }
  throw IniFailure{AWithReason ? AMessage + QStringLiteral(". ") + reason : AMessage};
}

// The file's lines from its bytes.
IniText DecodeText(QByteArray bytes) {
  IniText result;
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    const bool little = bytes.startsWith("\xFF\xFE");
    result.encoding = little ? TIniEncoding::ieUtf16LE : TIniEncoding::ieUtf16BE;
    QStringDecoder decoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    const QString text = decoder(QByteArrayView(bytes).sliced(2));
    if (!text.isEmpty()) {
      result.lines = text.split(QLatin1Char('\n'));
      if (result.lines.last().isEmpty())
        result.lines.removeLast();
    }
    return result;
  }
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    result.encoding = TIniEncoding::ieUtf8Bom;
    bytes.remove(0, 3);
  }
  if (bytes.isEmpty())
    return result;
  QList<QByteArray> raw = bytes.split('\n');
  if (raw.last().isEmpty())
    raw.removeLast();
  for (const QByteArray &line : raw) {
    result.lines << DecodeLine(line);
    result.raw.emplace_back(line);
  }
  return result;
}

// The lines last decoded for each file, with the bytes they came from. The file is read whole every
// time, by whoever changed it, and only bytes that are exactly the same reuse their lines, so this
// never gives back anything but what the file holds now: it only saves decoding the same text again.
struct DecodedFile {
  QByteArray bytes;
  IniText text;
};
std::mutex DecodedMutex;
QHash<QString, DecodedFile> Decoded;

// The bytes read in the open read scopes of this thread (see TIniReadScope), by file.
struct ReadScopeState {
  int depth = 0;
  QHash<QString, QByteArray> bytes;
};
thread_local ReadScopeState ReadScope;

// Reads the file. A missing file has no lines; a file that exists but cannot be read (or is not a
// regular file, or is far too large) raises with AMessage (and the reason, when AWithReason). Only
// reads (AInScope) take bytes already read in this thread's read scope; a write always starts from
// the file as it is now.
IniText LoadText(const QString &AFileName, const QString &AMessage, bool AInScope = false, bool AWithReason = false) {
  QByteArray bytes;
  const bool scoped = AInScope && ReadScope.depth > 0;
  const auto kept = scoped ? ReadScope.bytes.constFind(AFileName) : ReadScope.bytes.cend();
  if (scoped && kept != ReadScope.bytes.cend()) {
    bytes = *kept;
  } else {
    if (!ReadBytes(AFileName, AMessage, AWithReason, bytes))
      return IniText();
    if (scoped)
      ReadScope.bytes.insert(AFileName, bytes);
  }
  {
    const std::lock_guard<std::mutex> lock(DecodedMutex);
    const auto known = Decoded.constFind(AFileName);
    if (known != Decoded.cend() && known->bytes == bytes)
      return known->text;
  }
  IniText text = DecodeText(bytes);
  const std::lock_guard<std::mutex> lock(DecodedMutex);
  if (Decoded.size() >= 8 && !Decoded.contains(AFileName))
    Decoded.clear(); // a handful of settings files at most; never grows without bound
  Decoded.insert(AFileName, DecodedFile{bytes, text});
  return text;
}

QByteArray EncodeText(const IniText &AText) {
  switch (AText.encoding) {
  case TIniEncoding::ieUtf16LE:
  case TIniEncoding::ieUtf16BE: {
    const bool little = AText.encoding == TIniEncoding::ieUtf16LE;
    QStringEncoder encoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    const QString text = AText.lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return QByteArray(little ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(encoder(text));
  }
  case TIniEncoding::ieUtf8:
  case TIniEncoding::ieUtf8Bom:
    break;
  }
  QByteArray bytes = AText.encoding == TIniEncoding::ieUtf8Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
  for (qsizetype i = 0; i < AText.lines.size(); ++i) {
    const bool kept = size_t(i) < AText.raw.size() && AText.raw[size_t(i)];
    bytes += kept ? *AText.raw[size_t(i)] : AText.lines.at(i).toUtf8();
    bytes += '\n';
  }
  return bytes;
}

// One line of the file, without its line break.
struct IniLine {
  enum Kind { ilOther, ilSection, ilKey } kind = ilOther;
  QString name;
  QString value;
};

IniLine ParseLine(QStringView ALine) {
  IniLine result;
  const QStringView text = ALine.trimmed();
  if (text.startsWith(QLatin1Char('['))) {
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    result.kind = IniLine::ilSection;
    result.name = (close < 0 ? text.mid(1) : text.mid(1, close - 1)).trimmed().toString();
    return result;
  }
  const qsizetype equals = text.indexOf(QLatin1Char('='));
  if (equals < 0)
    return result;
  result.kind = IniLine::ilKey;
  result.name = text.left(equals).trimmed().toString();
  QStringView value = text.mid(equals + 1).trimmed();
  if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
      value.back() == value.front())
    value = value.mid(1, value.size() - 2);
  result.value = value.toString();
  return result;
}

bool SameName(const QString &A, const QString &B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

QStringView WithoutCR(const QString &ALine) {
  QStringView view(ALine);
  return view.endsWith(QLatin1Char('\r')) ? view.chopped(1) : view;
}

// Index of the first section line named ASection, or -1.
qsizetype FindSection(const QStringList &ALines, const QString &ASection) {
  for (qsizetype i = 0; i < ALines.size(); ++i) {
    const IniLine line = ParseLine(WithoutCR(ALines.at(i)));
    if (line.kind == IniLine::ilSection && SameName(line.name, ASection))
      return i;
  }
  return -1;
}

bool ReadValue(const IniText &AText, const QString &ASection, const QString &AIdent, QString &AValue) {
  const QStringList &lines = AText.lines;
  const qsizetype section = FindSection(lines, ASection);
  if (section < 0)
    return false;
  for (qsizetype i = section + 1; i < lines.size(); ++i) {
    const IniLine line = ParseLine(WithoutCR(lines.at(i)));
    if (line.kind == IniLine::ilSection)
      break;
    if (line.kind == IniLine::ilKey && SameName(line.name, AIdent)) {
      AValue = line.value.left(KMaxValueLength);
      return true;
    }
  }
  return false;
}

// Changes the line of AIdent in ASection, or adds one (and the section when it is missing). Only
// that line is new; every other line keeps its bytes.
void WriteValue(IniText &AText, const QString &ASection, const QString &AIdent, const QString &AValue) {
  QStringList &lines = AText.lines;
  const bool bytes = AText.encoding == TIniEncoding::ieUtf8 || AText.encoding == TIniEncoding::ieUtf8Bom;
  bool crlf = false;
  for (const QString &line : lines)
    crlf = crlf || line.endsWith(QLatin1Char('\r'));
  const QString cr = crlf ? QStringLiteral("\r") : QString();
  const QString newLine = AIdent + QLatin1Char('=') + AValue + cr;
  auto insert = [&](qsizetype AIndex, const QString &ALine) {
    lines.insert(AIndex, ALine);
    if (bytes)
      AText.raw.insert(AText.raw.begin() + AIndex, std::nullopt);
  };
  const qsizetype section = FindSection(lines, ASection);
  if (section < 0) {
    insert(lines.size(), QLatin1Char('[') + ASection + QLatin1Char(']') + cr);
    insert(lines.size(), newLine);
    return;
  }
  qsizetype last = section; // the section's last line that is not blank
  for (qsizetype i = section + 1; i < lines.size(); ++i) {
    const IniLine line = ParseLine(WithoutCR(lines.at(i)));
    if (line.kind == IniLine::ilSection)
      break;
    if (line.kind == IniLine::ilKey && SameName(line.name, AIdent)) {
      lines[i] = newLine;
      if (bytes)
        AText.raw[size_t(i)].reset();
      return;
    }
    if (!WithoutCR(lines.at(i)).trimmed().isEmpty())
      last = i;
  }
  insert(last + 1, newLine);
}

// A name the file format cannot hold would write a line that reads back as something else.
bool ValidNames(const QString &ASection, const QString &AIdent) {
  auto hasBreak = [](const QString &AText) {
    return AText.contains(QLatin1Char('\r')) || AText.contains(QLatin1Char('\n')) || AText.contains(QChar(0));
  };
  const QString ident = AIdent.trimmed();
  return !hasBreak(ASection) && !hasBreak(AIdent) && !ASection.contains(QLatin1Char(']')) && !ident.isEmpty() &&
         !ident.contains(QLatin1Char('=')) && !ident.startsWith(QLatin1Char('['));
}

QString ValueText(const QVariant &AValue, TIniOperation AOperation) {
  switch (AOperation) {
  case TIniOperation::ioBool:
    return AValue.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  case TIniOperation::ioInteger:
    return QString::number(AValue.toInt());
  case TIniOperation::ioString:
    break;
  }
  // One value, one line: whatever follows a line break is not written.
  QString text = AValue.toString();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0)) {
      text.truncate(i);
      break;
    }
  }
  return text;
}

QVariant ReadResult(const QString &AText, const QVariant &ADefault, TIniOperation AOperation) {
  if (AOperation == TIniOperation::ioString)
    return AText;
  int number = 0;
  if (!TryStrToInt(AText, number))
    return ADefault;
  if (AOperation == TIniOperation::ioBool)
    return number != 0;
  return number;
}

QString UnableToWrite(const QString &AFileName, const QString &AReason) {
  const QString message = QStringLiteral("Unable to write to %1").arg(AFileName);
  return AReason.isEmpty() ? message : message + QStringLiteral(". ") + AReason;
}

// Every change of the file goes this way: its folder is made, a file the user made read-only is
// refused (even for a process that could replace it), AChange changes the lines (false: nothing to
// change) and the file is replaced whole. Raises IniFailure with the system's reason.
template <typename TChange> void ChangeFile(const QString &AFileName, TChange AChange) {
  // Whatever this does to the file, the reads after it read the file again.
  ReadScope.bytes.remove(AFileName);
  EnsureFolder(AFileName);
  const QFileInfo info(AFileName);
  if (info.exists() && info.isDir())
    throw IniFailure{UnableToWrite(AFileName, SystemErrorText(EISDIR))};
  if (info.exists() && info.isFile()) {
    // The system's own answer names the reason: a read-only mount is "Read-only file system", not
    // a permission the user could change.
    if (::access(QFile::encodeName(AFileName).constData(), W_OK) != 0)
      throw IniFailure{UnableToWrite(AFileName, SystemErrorText(errno))};
    if (!(info.permissions() & QFileDevice::WriteOwner))
      throw IniFailure{UnableToWrite(AFileName, SystemErrorText(EACCES))};
  }
  // Anything else that is not a regular file is refused by the reading, with its reason.
  IniText text = LoadText(AFileName, UnableToWrite(AFileName, QString()), false, true);
  if (!AChange(text))
    return;
  QString error;
  if (!WriteFileAtomically(AFileName, EncodeText(text), true, error))
    throw IniFailure{UnableToWrite(AFileName, error)};
}

} // namespace

void IniAccess(const QString &AFileName, const QString &ASection, const QString &AIdent, const QVariant &AValue,
               bool ARead, TIniOperation AOperation, QVariant &AResult, bool AShowErrors) {
  if (!ARead) {
    IniWriteValues(AFileName, {{ASection, AIdent, ValueText(AValue, AOperation)}}, AShowErrors);
    return;
  }
  IniError = false;
  AResult = AValue;
  try {
    // Looking creates nothing: a missing file or folder reads as the defaults. A name without a
    // folder part still names no file at all.
    FolderOf(AFileName);
    const IniText text = LoadText(AFileName, QStringLiteral("Unable to read %1").arg(AFileName), true);
    QString stored;
    // Names in the file are compared without their surrounding blanks; so are the names asked for.
    if (ReadValue(text, ASection.trimmed(), AIdent.trimmed(), stored))
      AResult = ReadResult(stored, AValue, AOperation);
  } catch (const IniFailure &failure) {
    if (AShowErrors)
      ShowMessageDialog(TGenericInformationDialog_Type::gidtError, failure.message);
    IniError = true;
  } catch (...) {
    // Out of memory or the like: the settings routines still never raise.
    if (AShowErrors)
      ShowMessageDialog(TGenericInformationDialog_Type::gidtError, QStringLiteral("Unable to read %1").arg(AFileName));
    IniError = true;
  }
}

void IniWriteValues(const QString &AFileName, const QList<TIniValue> &AValues, bool AShowErrors) {
  IniError = false;
  QString failure;
  try {
    ChangeFile(AFileName, [&](IniText &AText) {
      for (const TIniValue &value : AValues) {
        // Names in the file are compared without their surrounding blanks; so are the names given.
        const QString section = value.Section.trimmed(), ident = value.Ident.trimmed();
        if (!ValidNames(section, ident))
          throw IniFailure{UnableToWrite(AFileName, QString())};
        WriteValue(AText, section, ident, ValueText(value.Value, TIniOperation::ioString));
      }
      return !AValues.isEmpty();
    });
  } catch (const IniFailure &e) {
    failure = e.message;
  } catch (...) {
    // Out of memory or the like: the settings routines still never raise.
    failure = QStringLiteral("Unable to write to %1").arg(AFileName);
  }
  if (failure.isEmpty())
    return;
  IniError = true;
  if (AShowErrors)
    ShowMessageDialog(TGenericInformationDialog_Type::gidtError, failure);
}

bool IniValueExists(const QString &AFileName, const QString &ASection, const QString &AIdent) {
  IniError = false;
  try {
    QString unused;
    return ReadValue(LoadText(AFileName, QString()), ASection.trimmed(), AIdent.trimmed(), unused);
  } catch (...) {
    IniError = true;
    return false;
  }
}

void IniDeleteKey(const QString &AFileName, const QString &ASection, const QString &AIdent, bool AShowErrors) {
  IniError = false;
  try {
    ChangeFile(AFileName, [&](IniText &AText) {
      const qsizetype first = FindSection(AText.lines, ASection.trimmed());
      if (first < 0)
        return false;
      for (qsizetype i = first + 1; i < AText.lines.size(); ++i) {
        const IniLine line = ParseLine(WithoutCR(AText.lines.at(i)));
        if (line.kind == IniLine::ilSection)
          return false;
        if (line.kind == IniLine::ilKey && SameName(line.name, AIdent.trimmed())) {
          AText.lines.removeAt(i);
          if (size_t(i) < AText.raw.size())
            AText.raw.erase(AText.raw.begin() + i);
          return true;
        }
      }
      return false;
    });
  } catch (const IniFailure &failure) {
    if (AShowErrors)
      ShowMessageDialog(TGenericInformationDialog_Type::gidtError, failure.message);
    IniError = true;
  } catch (...) {
    if (AShowErrors)
      ShowMessageDialog(TGenericInformationDialog_Type::gidtError, UnableToWrite(AFileName, QString()));
    IniError = true;
  }
}

TIniReadScope::TIniReadScope() { ++ReadScope.depth; }

TIniReadScope::~TIniReadScope() {
  if (--ReadScope.depth == 0)
    ReadScope.bytes.clear();
}

bool IniReadBool(const QString &AFileName, const QString &ASection, const QString &AIdent, bool ADefault,
                 bool AShowErrors) {
  QVariant result;
  IniAccess(AFileName, ASection, AIdent, ADefault, true, TIniOperation::ioBool, result, AShowErrors);
  return result.toBool();
}

int IniReadInteger(const QString &AFileName, const QString &ASection, const QString &AIdent, int ADefault,
                   bool AShowErrors) {
  QVariant result;
  IniAccess(AFileName, ASection, AIdent, ADefault, true, TIniOperation::ioInteger, result, AShowErrors);
  return result.toInt();
}

QString IniReadString(const QString &AFileName, const QString &ASection, const QString &AIdent, const QString &ADefault,
                      bool AShowErrors) {
  QVariant result;
  IniAccess(AFileName, ASection, AIdent, ADefault, true, TIniOperation::ioString, result, AShowErrors);
  return result.toString();
}

void IniWriteBool(const QString &AFileName, const QString &ASection, const QString &AIdent, bool AValue,
                  bool AShowErrors) {
  QVariant unused;
  IniAccess(AFileName, ASection, AIdent, AValue, false, TIniOperation::ioBool, unused, AShowErrors);
}

void IniWriteInteger(const QString &AFileName, const QString &ASection, const QString &AIdent, int AValue,
                     bool AShowErrors) {
  QVariant unused;
  IniAccess(AFileName, ASection, AIdent, AValue, false, TIniOperation::ioInteger, unused, AShowErrors);
}

void IniWriteString(const QString &AFileName, const QString &ASection, const QString &AIdent, const QString &AValue,
                    bool AShowErrors) {
  QVariant unused;
  IniAccess(AFileName, ASection, AIdent, AValue, false, TIniOperation::ioString, unused, AShowErrors);
}

namespace {
// Two whole numbers joined by "|"; anything else (a hand-edited value) counts as nothing stored.
bool ReadPair(const QString &ASection, const QString &AIdent, int &AFirst, int &ASecond) {
  const QString text = IniReadString(AppIniFile, ASection, AIdent, QString(), false);
  if (text.isEmpty() || CSVFieldCount(text, QLatin1Char('|')) != 2)
    return false;
  return TryStrToInt(CSVVariable(0, text, QLatin1Char('|')), AFirst) &&
         TryStrToInt(CSVVariable(1, text, QLatin1Char('|')), ASecond);
}

QString PairText(int AFirst, int ASecond) { return QStringLiteral("%1|%2").arg(AFirst).arg(ASecond); }

void WriteSetting(const TIniValue &AValue) {
  IniWriteString(AppIniFile, AValue.Section, AValue.Ident, AValue.Value, true);
}
} // namespace

bool RestoreFormPosition(const QString &ASection, QPoint &APosition) {
  int left = 0, top = 0;
  if (!ReadPair(ASection, QStringLiteral("LeftTop"), left, top))
    return false;
  APosition = QPoint(left, top);
  return true;
}

bool RestoreFormSize(const QString &ASection, QSize &ASize) {
  int width = 0, height = 0;
  if (!ReadPair(ASection, QStringLiteral("WidthHeight"), width, height))
    return false;
  ASize = QSize(width, height);
  return true;
}

TIniValue FormPositionValue(const QString &ASection, const QPoint &APosition) {
  return {ASection, QStringLiteral("LeftTop"), PairText(APosition.x(), APosition.y())};
}

TIniValue FormSizeValue(const QString &ASection, const QSize &ASize) {
  return {ASection, QStringLiteral("WidthHeight"), PairText(ASize.width(), ASize.height())};
}

void SaveFormPosition(const QString &ASection, const QPoint &APosition) {
  WriteSetting(FormPositionValue(ASection, APosition));
}

void SaveFormSize(const QString &ASection, const QSize &ASize) { WriteSetting(FormSizeValue(ASection, ASize)); }
