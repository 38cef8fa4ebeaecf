#pragma once
// A JSON value tree that keeps what the text said: members in their written order, duplicate
// members, and every number exactly as written. The record files and the HMRC answers are read
// into it, and the record files are written from it with their own escapes (plain ASCII, "\/",
// upper-case \u escapes).

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

struct TJsonMember;

enum class TJsonKind { jkNull, jkBoolean, jkNumber, jkString, jkArray, jkObject };

class TJsonValue {
public:
  TJsonValue(); // null
  ~TJsonValue();
  TJsonValue(const TJsonValue &);
  TJsonValue(TJsonValue &&) noexcept;
  TJsonValue &operator=(const TJsonValue &);
  TJsonValue &operator=(TJsonValue &&) noexcept;

  static TJsonValue Null();
  static TJsonValue Boolean(bool AValue);
  // A number from its JSON text ("12", "-0.5", "1E3"); raises EConvertError for anything else.
  static TJsonValue Number(const QString &AText);
  static TJsonValue String(const QString &AValue);
  static TJsonValue Array();
  static TJsonValue Object();

  TJsonKind Kind() const { return FKind; }
  bool IsNull() const { return FKind == TJsonKind::jkNull; }
  bool IsBoolean() const { return FKind == TJsonKind::jkBoolean; }
  bool IsNumber() const { return FKind == TJsonKind::jkNumber; }
  bool IsString() const { return FKind == TJsonKind::jkString; }
  bool IsArray() const { return FKind == TJsonKind::jkArray; }
  bool IsObject() const { return FKind == TJsonKind::jkObject; }

  // The Boolean's value; false for every other kind.
  bool AsBoolean() const { return FKind == TJsonKind::jkBoolean && FBoolean; }
  // A string's value (unescaped); empty for every other kind.
  QString AsString() const { return FKind == TJsonKind::jkString ? FText : QString(); }
  // A number's text exactly as written; empty for every other kind.
  QString NumberText() const { return FKind == TJsonKind::jkNumber ? FText : QString(); }
  // A number's value (read without the process locale); 0 with *AOk false for other kinds.
  double ToDouble(bool *AOk = nullptr) const;
  // The value as text: a string's value, a number as written, "true"/"false", "null", and an
  // empty text for an object or an array.
  QString Text() const;

  // Elements of an array or members of an object; 0 for the other kinds.
  int Count() const;

  // Array elements, in order. Empty for the other kinds.
  const std::vector<TJsonValue> &Items() const { return FItems; }
  // Appends to an array (the value must be one) and returns the stored element.
  TJsonValue &Append(TJsonValue AValue);

  // Object members, in written order, duplicates included. Empty for the other kinds.
  const std::vector<TJsonMember> &Members() const { return FMembers; }
  // The first member whose name equals AName, the letters A to Z compared without regard to
  // case; nullptr when there is none or this is no object.
  const TJsonValue *Find(QStringView AName) const;
  // Appends a member to an object (the value must be one) and returns the stored value.
  TJsonValue &Add(const QString &AName, TJsonValue AValue);

  // Compact JSON text (no white space between tokens), ASCII only.
  QString ToJsonString() const;

private:
  void WriteTo(QString &AOut) const;
  friend class TJsonTreeBuilder;
  template <typename TChar> friend class TJsonQuickReader;

  TJsonKind FKind = TJsonKind::jkNull;
  bool FBoolean = false;
  QString FText; // a string's value or a number's text
  std::vector<TJsonValue> FItems;
  std::vector<TJsonMember> FMembers;
};

struct TJsonMember {
  QString Name;
  TJsonValue Value;
};

// Inline, now that a member is complete: trees are built and freed value by value.
inline TJsonValue::TJsonValue() = default;
inline TJsonValue::~TJsonValue() = default;
inline TJsonValue::TJsonValue(TJsonValue &&) noexcept = default;
inline TJsonValue &TJsonValue::operator=(TJsonValue &&) noexcept = default;

// Parses JSON text; no value when the text is not JSON (syntax error, trailing text, nesting
// deeper than 512 levels, a number out of range).
std::optional<TJsonValue> JsonParse(QStringView AText);
// The same for UTF-8 bytes (invalid UTF-8 is not JSON).
std::optional<TJsonValue> JsonParseUtf8(const QByteArray &AUtf8);

// The root object of a text that should hold one: no value for a text that is empty once blanks
// and control characters are trimmed, or that is the literal null; raises EConvertError
// "The input value is not a valid Object" for any other text that is not a JSON object.
std::optional<TJsonValue> JsonObjectFromString(const QString &AText);

// Member names are equal when they differ at most in the case of the letters A to Z. Inline: the
// records compare every member's name with each of theirs.
inline bool JsonSameName(QStringView A, QStringView B) {
  if (A.size() != B.size())
    return false;
  for (qsizetype i = 0; i < A.size(); ++i) {
    char16_t a = A[i].unicode(), b = B[i].unicode();
    if (a == b)
      continue;
    if (a >= u'A' && a <= u'Z')
      a = char16_t(a + 32);
    if (b >= u'A' && b <= u'Z')
      b = char16_t(b + 32);
    if (a != b)
      return false;
  }
  return true;
}

// What a record takes from one member name of an object (see JsonObjectMembers).
struct TJsonMemberValue {
  bool HasText = false; // a member of that name held a string, a number or a Boolean
  QString Text;         // the last such member's text
  bool HasBoolean = false;
  bool Boolean = false; // the last member of that name holding a Boolean
};
// Several members of the object a text holds, read in one pass without building the tree, as a
// record reading the text would set its fields from them. ANames are ASCII names, compared as
// JsonSameName does; the result holds one value per name, in that order. No value and the error
// as for JsonObjectFromString when the text holds no object.
std::optional<std::vector<TJsonMemberValue>> JsonObjectMembers(const QString &AText, const char *const *ANames,
                                                               int ACount);
// The same for UTF-8 bytes, which spares decoding them first; the result is that of the decoded text.
std::optional<std::vector<TJsonMemberValue>> JsonObjectMembers(QByteArrayView AUtf8, const char *const *ANames,
                                                               int ACount);

// The full parser alone, without the quick reader (CShared_JsonQuick.h) that the functions above try
// first: what JsonParseUtf8 gives, and what JsonObjectMembers gives for bytes that hold an object (no
// value for any other bytes). For holding the two readers to each other.
std::optional<TJsonValue> JsonParseFull(QByteArrayView AUtf8);
std::optional<std::vector<TJsonMemberValue>> JsonObjectMembersFull(QByteArrayView AUtf8, const char *const *ANames,
                                                                   int ACount);

// AText as a JSON string literal, quotes included, with the escapes of the writer.
QString JsonQuote(QStringView AText);

// The text of the value at APath in AJson (see TJsonValue::Text); empty when the text does not
// parse or nothing is at the path. Raises EConvertError "Invalid class typecast" when the parsed
// root is not an object.
QString JsonValueText(const QString &AJson, const QString &APath);
// The value at APath below ARoot: names separated by ".", element indexes as [n], names also as
// ['name']; member names compared without regard to the case of A to Z. An empty path gives the
// root; nullptr for no root, a missing member, a wrong kind, an index out of range or a bad path.
const TJsonValue *JsonFindValue(const TJsonValue *ARoot, QStringView APath);
// True when AJson does not parse or is an empty object, an empty array or an empty string.
bool IsEmptyJson(const QString &AJson);
