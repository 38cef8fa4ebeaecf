#include "records/CShared_Json.h"

#include "records/CShared_JsonQuick.h"
#include "records/CShared_Types.h"

#include <nlohmann/json.hpp>

#include <iterator>
#include <string>

namespace {

// Deeper nesting is refused: the tree is freed and copied recursively.
constexpr int MaxJsonDepth = 512;

} // namespace

namespace {

// True for the JSON number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsJsonNumberText(QStringView T) {
  qsizetype i = 0, n = T.size();
  auto digit = [&](qsizetype k) { return k < n && T[k] >= u'0' && T[k] <= u'9'; };
  if (i < n && T[i] == u'-')
    ++i;
  if (!digit(i))
    return false;
  if (T[i] == u'0')
    ++i;
  else
    while (digit(i))
      ++i;
  if (i < n && T[i] == u'.') {
    ++i;
    if (!digit(i))
      return false;
    while (digit(i))
      ++i;
  }
  if (i < n && (T[i] == u'e' || T[i] == u'E')) {
    ++i;
    if (i < n && (T[i] == u'+' || T[i] == u'-'))
      ++i;
    if (!digit(i))
      return false;
    while (digit(i))
      ++i;
  }
  return i == n;
}

const char HexDigits[] = "0123456789ABCDEF";

void AppendQuoted(QString &AOut, QStringView AText) {
  AOut += u'"';
  for (QChar c : AText) {
    const char16_t u = c.unicode();
    switch (u) {
    case u'"':
      AOut += QLatin1String("\\\"");
      break;
    case u'\\':
      AOut += QLatin1String("\\\\");
      break;
    case u'/':
      AOut += QLatin1String("\\/");
      break;
    case u'\b':
      AOut += QLatin1String("\\b");
      break;
    case u'\t':
      AOut += QLatin1String("\\t");
      break;
    case u'\n':
      AOut += QLatin1String("\\n");
      break;
    case u'\f':
      AOut += QLatin1String("\\f");
      break;
    case u'\r':
      AOut += QLatin1String("\\r");
      break;
    default:
      if (u < 0x20 || u > 0x7F) {
        const char esc[6] = {'\\', 'u', HexDigits[(u >> 12) & 0xF], HexDigits[(u >> 8) & 0xF],
                             HexDigits[(u >> 4) & 0xF], HexDigits[u & 0xF]};
        AOut += QLatin1String(esc, 6);
      } else {
        AOut += c;
      }
    }
  }
  AOut += u'"';
}

// An input iterator over bytes that publishes how far the parser has read. The integer callback
// carries no text, and only the source can tell "-0" from "0".
struct TTrackingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char *;
  using reference = const char &;

  const char *FPos = nullptr;
  const char **FRead = nullptr;

  reference operator*() const { return *FPos; }
  TTrackingIterator &operator++() {
    ++FPos;
    *FRead = FPos;
    return *this;
  }
  TTrackingIterator operator++(int) {
    TTrackingIterator old = *this;
    ++*this;
    return old;
  }
  bool operator==(const TTrackingIterator &AOther) const { return FPos == AOther.FPos; }
  bool operator!=(const TTrackingIterator &AOther) const { return FPos != AOther.FPos; }
};

} // namespace

// What every event handler needs: the numbers' texts as written.
class TJsonSaxBase {
public:
  using json = nlohmann::json;

  bool binary(json::binary_t &) { return false; }
  bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

protected:
  QString IntegerText(json::number_integer_t AValue) const {
    if (AValue == 0 && FRead && NegativeZero())
      return QStringLiteral("-0");
    return QString::number(AValue);
  }
  static QString UnsignedText(json::number_unsigned_t AValue) { return QString::number(AValue); }
  static QString FloatText(const std::string &AText) {
    // The lexer puts the C library's decimal point into the token it hands over (a "," under a
    // German locale); the text as written always had ".".
    QString text = QString::fromLatin1(AText.data(), qsizetype(AText.size()));
    for (QChar &c : text)
      if (!c.isDigit() && c != u'-' && c != u'+' && c != u'e' && c != u'E')
        c = u'.';
    return text;
  }

private:
  // The parser has read one character past an integer (or reached the end): the integer's
  // last digit is the last character read unless that is the look-ahead.
  bool NegativeZero() const {
    const char *end = *FRead;
    if (end > FBegin && end[-1] != '0')
      --end;
    return end - FBegin >= 2 && end[-2] == '-';
  }

public:
  // Set by RunJsonParser: the source, and how far the parser has read when it may hold "-0".
  const char *FBegin = nullptr;
  const char *const *FRead = nullptr;
};

// Builds the tree from the parser's events. Containers under construction are kept on a stack of
// pointers; only the innermost one ever grows, so the outer pointers stay valid.
class TJsonTreeBuilder : public TJsonSaxBase {
public:
  TJsonValue FRoot;
  bool FHasRoot = false;

  bool null() { return Put(TJsonValue()); }
  bool boolean(bool AValue) { return Put(TJsonValue::Boolean(AValue)); }
  bool number_integer(json::number_integer_t AValue) { return PutNumber(IntegerText(AValue)); }
  bool number_unsigned(json::number_unsigned_t AValue) { return PutNumber(UnsignedText(AValue)); }
  bool number_float(json::number_float_t, const std::string &AText) { return PutNumber(FloatText(AText)); }
  bool string(std::string &AValue) {
    TJsonValue v;
    v.FKind = TJsonKind::jkString;
    v.FText = QString::fromUtf8(AValue.data(), qsizetype(AValue.size()));
    return Put(std::move(v));
  }
  bool start_object(std::size_t) { return Open(TJsonKind::jkObject); }
  bool key(std::string &AName) {
    FKey = QString::fromUtf8(AName.data(), qsizetype(AName.size()));
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(TJsonKind::jkArray); }
  bool end_array() { return Close(); }

private:
  bool PutNumber(QString AText) {
    TJsonValue v;
    v.FKind = TJsonKind::jkNumber;
    v.FText = std::move(AText);
    return Put(std::move(v));
  }

  TJsonValue *Put(TJsonValue AValue) {
    if (FStack.empty()) {
      FRoot = std::move(AValue);
      FHasRoot = true;
      return &FRoot;
    }
    TJsonValue *top = FStack.back();
    if (top->FKind == TJsonKind::jkObject) {
      top->FMembers.push_back(TJsonMember{std::move(FKey), std::move(AValue)});
      FKey.clear();
      return &top->FMembers.back().Value;
    }
    top->FItems.push_back(std::move(AValue));
    return &top->FItems.back();
  }

  bool Open(TJsonKind AKind) {
    if (int(FStack.size()) >= MaxJsonDepth)
      return false;
    TJsonValue v;
    v.FKind = AKind;
    FStack.push_back(Put(std::move(v)));
    return true;
  }

  bool Close() {
    FStack.pop_back();
    return true;
  }

  std::vector<TJsonValue *> FStack;
  QString FKey;
};

// Follows the events without building anything, keeping what a record would take from some
// members of the root object: for each name, the text of the last member of that name whose value
// is a string, a number or a Boolean, and the last Boolean.
class TJsonMemberScanner : public TJsonSaxBase {
public:
  TJsonMemberScanner(const char *const *ANames, int ACount) : FValues(size_t(ACount)), FNames(ANames) {}

  bool FRootIsObject = false;
  bool FRootIsNull = false;
  std::vector<TJsonMemberValue> FValues;

  bool null() {
    if (FDepth == 0)
      FRootIsNull = true;
    FWanted = -1;
    return true;
  }
  bool boolean(bool AValue) {
    if (FWanted >= 0) {
      FValues[size_t(FWanted)].HasBoolean = true;
      FValues[size_t(FWanted)].Boolean = AValue;
    }
    return Scalar(AValue ? QStringLiteral("true") : QStringLiteral("false"));
  }
  bool number_integer(json::number_integer_t AValue) { return FWanted >= 0 ? Scalar(IntegerText(AValue)) : true; }
  bool number_unsigned(json::number_unsigned_t AValue) { return FWanted >= 0 ? Scalar(UnsignedText(AValue)) : true; }
  bool number_float(json::number_float_t, const std::string &AText) {
    return FWanted >= 0 ? Scalar(FloatText(AText)) : true;
  }
  bool string(std::string &AValue) {
    return FWanted >= 0 ? Scalar(QString::fromUtf8(AValue.data(), qsizetype(AValue.size()))) : true;
  }
  bool start_object(std::size_t) {
    if (FDepth == 0)
      FRootIsObject = true;
    return Open();
  }
  bool key(std::string &AName) {
    if (FDepth == 1) {
      // The wanted names are ASCII: a name with other characters never equals one, so the bytes
      // are compared as they are, the letters A to Z in any case.
      FWanted = -1;
      for (size_t i = 0; i < FValues.size() && FWanted < 0; ++i)
        if (SameAsciiName(AName.data(), qsizetype(AName.size()), FNames[i]))
          FWanted = int(i);
    }
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(); }
  bool end_array() { return Close(); }

private:
  bool Scalar(const QString &AText) {
    if (FWanted >= 0) {
      FValues[size_t(FWanted)].HasText = true;
      FValues[size_t(FWanted)].Text = AText;
    }
    FWanted = -1;
    return true;
  }
  bool Open() {
    FWanted = -1;
    return ++FDepth <= MaxJsonDepth;
  }
  bool Close() {
    --FDepth;
    return true;
  }

  const char *const *FNames;
  int FDepth = 0;
  int FWanted = -1;
};

// Whether the bytes may hold the number -0: a "-0" where a value can start (after ":", ",", "[" or
// blanks, or at the start). A "-0" inside a date such as "2024-05-07" cannot be that number,
// and the parser then reads straight from memory.
bool MayHoldNegativeZero(QByteArrayView AUtf8) {
  for (qsizetype at = AUtf8.indexOf(QByteArrayView("-0")); at >= 0;
       at = AUtf8.indexOf(QByteArrayView("-0"), at + 1)) {
    if (at == 0)
      return true;
    const char before = AUtf8[at - 1];
    if (before == ':' || before == ',' || before == '[' || before == ' ' || before == '\t' || before == '\n' ||
        before == '\r')
      return true;
  }
  return false;
}

// Runs the parser over UTF-8 bytes. The integer event carries no text, and only the source can
// tell "-0" from "0": when the bytes hold "-0" the parser reads through an iterator that tells
// how far it has read; otherwise straight from memory.
template <typename THandler> bool RunJsonParser(QByteArrayView AUtf8, THandler &AHandler) {
  const char *begin = AUtf8.constData();
  const char *end = begin + AUtf8.size();
  AHandler.FBegin = begin;
  AHandler.FRead = nullptr;
  try {
    if (!MayHoldNegativeZero(AUtf8))
      return nlohmann::json::sax_parse(begin, end, &AHandler, nlohmann::json::input_format_t::json, true, false);
    const char *read = begin;
    AHandler.FRead = &read;
    TTrackingIterator first{begin, &read}, last{end, &read};
    const bool ok =
        nlohmann::json::sax_parse(first, last, &AHandler, nlohmann::json::input_format_t::json, true, false);
    AHandler.FRead = nullptr;
    return ok;
  } catch (const nlohmann::json::exception &) {
    AHandler.FRead = nullptr;
    return false;
  }
}

TJsonValue::TJsonValue(const TJsonValue &) = default;
TJsonValue &TJsonValue::operator=(const TJsonValue &) = default;

TJsonValue TJsonValue::Null() { return TJsonValue(); }

TJsonValue TJsonValue::Boolean(bool AValue) {
  TJsonValue v;
  v.FKind = TJsonKind::jkBoolean;
  v.FBoolean = AValue;
  return v;
}

TJsonValue TJsonValue::Number(const QString &AText) {
  if (!IsJsonNumberText(AText))
    throw EConvertError(QStringLiteral("'%1' is not a valid number").arg(AText));
  TJsonValue v;
  v.FKind = TJsonKind::jkNumber;
  v.FText = AText;
  return v;
}

TJsonValue TJsonValue::String(const QString &AValue) {
  TJsonValue v;
  v.FKind = TJsonKind::jkString;
  v.FText = AValue;
  return v;
}

TJsonValue TJsonValue::Array() {
  TJsonValue v;
  v.FKind = TJsonKind::jkArray;
  return v;
}

TJsonValue TJsonValue::Object() {
  TJsonValue v;
  v.FKind = TJsonKind::jkObject;
  return v;
}

double TJsonValue::ToDouble(bool *AOk) const {
  if (FKind != TJsonKind::jkNumber) {
    if (AOk)
      *AOk = false;
    return 0;
  }
  return FText.toDouble(AOk); // QString::toDouble always reads the C format
}

QString TJsonValue::Text() const {
  switch (FKind) {
  case TJsonKind::jkNull:
    return QStringLiteral("null");
  case TJsonKind::jkBoolean:
    return FBoolean ? QStringLiteral("true") : QStringLiteral("false");
  case TJsonKind::jkNumber:
  case TJsonKind::jkString:
    return FText;
  case TJsonKind::jkArray:
  case TJsonKind::jkObject:
    break;
  }
  return QString();
}

int TJsonValue::Count() const {
  if (FKind == TJsonKind::jkArray)
    return int(FItems.size());
  if (FKind == TJsonKind::jkObject)
    return int(FMembers.size());
  return 0;
}

TJsonValue &TJsonValue::Append(TJsonValue AValue) {
  Q_ASSERT(FKind == TJsonKind::jkArray);
  FItems.push_back(std::move(AValue));
  return FItems.back();
}

const TJsonValue *TJsonValue::Find(QStringView AName) const {
  for (const TJsonMember &m : FMembers)
    if (JsonSameName(m.Name, AName))
      return &m.Value;
  return nullptr;
}

TJsonValue &TJsonValue::Add(const QString &AName, TJsonValue AValue) {
  Q_ASSERT(FKind == TJsonKind::jkObject);
  FMembers.push_back(TJsonMember{AName, std::move(AValue)});
  return FMembers.back().Value;
}

void TJsonValue::WriteTo(QString &AOut) const {
  switch (FKind) {
  case TJsonKind::jkNull:
    AOut += QLatin1String("null");
    break;
  case TJsonKind::jkBoolean:
    AOut += FBoolean ? QLatin1String("true") : QLatin1String("false");
    break;
  case TJsonKind::jkNumber:
    AOut += FText;
    break;
  case TJsonKind::jkString:
    AppendQuoted(AOut, FText);
    break;
  case TJsonKind::jkArray: {
    AOut += u'[';
    bool first = true;
    for (const TJsonValue &item : FItems) {
      if (!first)
        AOut += u',';
      first = false;
      item.WriteTo(AOut);
    }
    AOut += u']';
    break;
  }
  case TJsonKind::jkObject: {
    AOut += u'{';
    bool first = true;
    for (const TJsonMember &m : FMembers) {
      if (!first)
        AOut += u',';
      first = false;
      AppendQuoted(AOut, m.Name);
      AOut += u':';
      m.Value.WriteTo(AOut);
    }
    AOut += u'}';
    break;
  }
  }
}

QString TJsonValue::ToJsonString() const {
  QString out;
  WriteTo(out);
  return out;
}

std::optional<TJsonValue> JsonParseFull(QByteArrayView AUtf8) {
  TJsonTreeBuilder builder;
  if (!RunJsonParser(AUtf8, builder) || !builder.FHasRoot)
    return std::nullopt;
  return std::move(builder.FRoot);
}

std::optional<TJsonValue> JsonParseUtf8(const QByteArray &AUtf8) {
  if (TJsonValue root; JsonQuickParse(QByteArrayView(AUtf8), root))
    return root;
  return JsonParseFull(AUtf8);
}

std::optional<TJsonValue> JsonParse(QStringView AText) {
  if (TJsonValue root; JsonQuickParse(AText, root))
    return root;
  return JsonParseFull(AText.toUtf8());
}

namespace {

// Text that holds no object: empty once blanks and control characters are trimmed, or null.
// Anything else that is no object is refused.
void CheckNoObject(const QString &AText, bool ARootIsNull) {
  qsizetype b = 0, e = AText.size();
  while (b < e && AText[b].unicode() <= 0x20)
    ++b;
  while (e > b && AText[e - 1].unicode() <= 0x20)
    --e;
  if (b == e || ARootIsNull)
    return;
  throw EConvertError(QStringLiteral("The input value is not a valid Object"));
}

} // namespace

std::optional<TJsonValue> JsonObjectFromString(const QString &AText) {
  std::optional<TJsonValue> root = JsonParse(AText);
  if (root && root->IsObject())
    return root;
  CheckNoObject(AText, root && root->IsNull());
  return std::nullopt;
}

std::optional<std::vector<TJsonMemberValue>> JsonObjectMembers(const QString &AText, const char *const *ANames,
                                                               int ACount) {
  if (std::vector<TJsonMemberValue> values; JsonQuickMembers(QStringView(AText), ANames, ACount, values))
    return values;
  TJsonMemberScanner scanner(ANames, ACount);
  const bool ok = RunJsonParser(AText.toUtf8(), scanner);
  if (ok && scanner.FRootIsObject)
    return std::move(scanner.FValues);
  CheckNoObject(AText, ok && scanner.FRootIsNull);
  return std::nullopt;
}

std::optional<std::vector<TJsonMemberValue>> JsonObjectMembersFull(QByteArrayView AUtf8, const char *const *ANames,
                                                                   int ACount) {
  TJsonMemberScanner scanner(ANames, ACount);
  if (RunJsonParser(AUtf8, scanner) && scanner.FRootIsObject)
    return std::move(scanner.FValues);
  return std::nullopt;
}

std::optional<std::vector<TJsonMemberValue>> JsonObjectMembers(QByteArrayView AUtf8, const char *const *ANames,
                                                               int ACount) {
  if (std::vector<TJsonMemberValue> values; JsonQuickMembers(AUtf8, ANames, ACount, values))
    return values;
  if (std::optional<std::vector<TJsonMemberValue>> values = JsonObjectMembersFull(AUtf8, ANames, ACount))
    return values;
  // No object, or bytes that are not valid UTF-8: decided on the decoded text, as a record would.
  return JsonObjectMembers(QString::fromUtf8(AUtf8), ANames, ACount);
}

QString JsonQuote(QStringView AText) {
  QString out;
  out.reserve(AText.size() + 2);
  AppendQuoted(out, AText);
  return out;
}

const TJsonValue *JsonFindValue(const TJsonValue *ARoot, QStringView APath) {
  const TJsonValue *current = ARoot;
  qsizetype i = 0;
  const qsizetype n = APath.size();
  bool first = true;
  while (current && i < n) {
    QString name;
    bool isIndex = false;
    qsizetype index = 0;
    if (APath[i] == u'[') {
      ++i;
      if (i < n && (APath[i] == u'\'' || APath[i] == u'"')) {
        const QChar quote = APath[i++];
        const qsizetype start = i;
        while (i < n && APath[i] != quote)
          ++i;
        if (i >= n)
          return nullptr;
        name = APath.mid(start, i - start).toString();
        ++i;
      } else {
        const qsizetype start = i;
        while (i < n && APath[i] >= u'0' && APath[i] <= u'9') {
          // Anything longer than any array is simply out of range.
          if (index < (qsizetype(1) << 40))
            index = index * 10 + (APath[i].unicode() - u'0');
          ++i;
        }
        if (i == start)
          return nullptr;
        isIndex = true;
      }
      if (i >= n || APath[i] != u']')
        return nullptr;
      ++i;
    } else {
      if (!first) {
        if (APath[i] != u'.')
          return nullptr;
        ++i;
      }
      const qsizetype start = i;
      while (i < n && APath[i] != u'.' && APath[i] != u'[')
        ++i;
      if (i == start)
        return nullptr;
      name = APath.mid(start, i - start).toString();
    }
    first = false;
    if (isIndex) {
      if (!current->IsArray() || index >= qsizetype(current->Items().size()))
        return nullptr;
      current = &current->Items()[size_t(index)];
    } else {
      if (!current->IsObject())
        return nullptr;
      current = current->Find(name);
    }
  }
  return current;
}

QString JsonValueText(const QString &AJson, const QString &APath) {
  std::optional<TJsonValue> root = JsonParse(AJson);
  if (!root)
    return QString();
  if (!root->IsObject())
    throw EConvertError(QStringLiteral("Invalid class typecast"));
  const TJsonValue *value = JsonFindValue(&*root, APath);
  return value ? value->Text() : QString();
}

bool IsEmptyJson(const QString &AJson) {
  std::optional<TJsonValue> root = JsonParse(AJson);
  if (!root)
    return true;
  switch (root->Kind()) {
  case TJsonKind::jkObject:
  case TJsonKind::jkArray:
    return root->Count() == 0;
  case TJsonKind::jkString:
    return root->AsString().isEmpty();
  default:
    return false;
  }
}
