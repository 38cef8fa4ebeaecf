#include "records/CShared_JsonQuick.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <type_traits>

namespace {

// The full parser refuses deeper nesting; so does this reader, by giving up.
constexpr int MaxQuickDepth = 512;

// Characters that stand for themselves inside a string: printable ASCII but the quote and the
// backslash. Everything else inside a string is an escape, the end, or a reason to give up.
constexpr std::array<bool, 128> MakePlainTable() {
  std::array<bool, 128> t{};
  for (int c = 0x20; c < 0x80; ++c)
    t[size_t(c)] = c != '"' && c != '\\';
  return t;
}
constexpr std::array<bool, 128> PlainTable = MakePlainTable();

int HexValue(unsigned AChar) {
  if (AChar >= '0' && AChar <= '9')
    return int(AChar - '0');
  if (AChar >= 'a' && AChar <= 'f')
    return int(AChar - 'a' + 10);
  if (AChar >= 'A' && AChar <= 'F')
    return int(AChar - 'A' + 10);
  return -1;
}

bool AsciiNames(const char *const *ANames, int ACount) {
  for (int i = 0; i < ACount; ++i)
    for (const char *c = ANames[i]; *c; ++c)
      if (static_cast<unsigned char>(*c) >= 0x80)
        return false;
  return true;
}

} // namespace

// One pass over the text, over bytes (char) or UTF-16 units (char16_t). Every routine returns
// false to give up; the position is then of no further use.
template <typename TChar> class TJsonQuickReader {
public:
  TJsonQuickReader(const TChar *ABegin, const TChar *AEnd) : P(ABegin), E(AEnd) {}

  bool Document(TJsonValue &ARoot) {
    SkipBlanks();
    if (!Value(ARoot, 0))
      return false;
    SkipBlanks();
    return P == E;
  }

  // A record's members, as the full parser's member scanner takes them: for each name the last
  // member at the top level whose value is a string, a number or a Boolean. null and containers
  // leave what an earlier member gave.
  bool Members(const char *const *ANames, int ACount, std::vector<TJsonMemberValue> &AValues) {
    if (!AsciiNames(ANames, ACount))
      return false;
    AValues.assign(size_t(ACount), TJsonMemberValue());
    SkipBlanks();
    if (P == E || *P != '{')
      return false;
    ++P;
    SkipBlanks();
    if (P < E && *P == '}')
      ++P;
    else
      for (;;) {
        if (P == E || *P != '"')
          return false;
        ++P;
        int wanted = -1;
        if (!Key(ANames, ACount, wanted) || !NameSeparator() || P == E)
          return false;
        TJsonMemberValue *v = wanted >= 0 ? &AValues[size_t(wanted)] : nullptr;
        switch (*P) {
        case '"':
          ++P;
          if (!v) {
            if (!String(nullptr))
              return false;
            break;
          }
          if (!String(&v->Text))
            return false;
          v->HasText = true;
          break;
        case 't':
        case 'f': {
          const bool value = *P == 't';
          if (!(value ? Literal("true", 4) : Literal("false", 5)))
            return false;
          if (v) {
            static const QString True = QStringLiteral("true"), False = QStringLiteral("false");
            v->HasText = true;
            v->Text = value ? True : False;
            v->HasBoolean = true;
            v->Boolean = value;
          }
          break;
        }
        case 'n':
          if (!Literal("null", 4))
            return false;
          break;
        case '{':
        case '[':
          if (!Skip(2))
            return false;
          break;
        default: {
          const TChar *start = P;
          if (!Number())
            return false;
          if (v) {
            v->HasText = true;
            v->Text = Text(start, P);
          }
        }
        }
        SkipBlanks();
        if (P == E)
          return false;
        if (*P == ',') {
          ++P;
          SkipBlanks();
          continue;
        }
        if (*P != '}')
          return false;
        ++P;
        break;
      }
    SkipBlanks();
    return P == E;
  }

private:
  static unsigned Unit(TChar AChar) { return static_cast<std::make_unsigned_t<TChar>>(AChar); }
  static bool IsPlain(TChar AChar) { return Unit(AChar) < 0x80 && PlainTable[Unit(AChar)]; }
  static bool IsDigit(TChar AChar) { return AChar >= '0' && AChar <= '9'; }

  // The input is ASCII wherever this is called.
  static QString Text(const TChar *ABegin, const TChar *AEnd) {
    if constexpr (std::is_same_v<TChar, char>)
      return QString::fromLatin1(ABegin, AEnd - ABegin);
    else
      return QString(reinterpret_cast<const QChar *>(ABegin), AEnd - ABegin);
  }

  void SkipBlanks() {
    while (P < E && (*P == ' ' || *P == '\n' || *P == '\r' || *P == '\t'))
      ++P;
  }

  // After a member's name: the colon, and the blanks around it.
  bool NameSeparator() {
    SkipBlanks();
    if (P == E || *P != ':')
      return false;
    ++P;
    SkipBlanks();
    return true;
  }

  bool Literal(const char *AText, int ALength) {
    if (E - P < ALength)
      return false;
    for (int i = 0; i < ALength; ++i)
      if (P[i] != TChar(AText[i]))
        return false;
    P += ALength;
    return true;
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, whose text is kept as written. The full parser
  // refuses a number that overflows a double; below 10^300 none can, and anything else is left to it.
  bool Number() {
    if (*P == '-')
      ++P;
    if (P == E || !IsDigit(*P))
      return false;
    const TChar *digits = P;
    if (*P == '0')
      ++P;
    else
      while (P < E && IsDigit(*P))
        ++P;
    const qsizetype integerDigits = P - digits;
    if (P < E && *P == '.') {
      ++P;
      if (P == E || !IsDigit(*P))
        return false;
      while (P < E && IsDigit(*P))
        ++P;
    }
    qsizetype exponent = 0;
    if (P < E && (*P == 'e' || *P == 'E')) {
      ++P;
      bool negative = false;
      if (P < E && (*P == '+' || *P == '-')) {
        negative = *P == '-';
        ++P;
      }
      if (P == E || !IsDigit(*P))
        return false;
      // Capped: a smaller negative exponent only makes the test below stricter.
      for (; P < E && IsDigit(*P); ++P)
        if (exponent < 100000)
          exponent = exponent * 10 + (*P - '0');
      if (negative)
        exponent = -exponent;
    }
    return integerDigits + exponent <= 300;
  }

  int Hex4() {
    if (E - P < 4)
      return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = HexValue(Unit(P[i]));
      if (digit < 0)
        return -1;
      value = value * 16 + digit;
    }
    P += 4;
    return value;
  }

  // A string after its opening quote, unescaped into *AOut when one is given.
  bool String(QString *AOut) {
    const TChar *start = P;
    while (P < E && IsPlain(*P))
      ++P;
    if (P == E)
      return false;
    if (*P == '"') {
      if (AOut)
        *AOut = Text(start, P);
      ++P;
      return true;
    }
    if (*P != '\\')
      return false;
    QString out;
    if (AOut) {
      out.reserve((P - start) + 16);
      out = Text(start, P);
    }
    while (P < E) {
      if (IsPlain(*P)) {
        if (AOut)
          out += QChar(char16_t(Unit(*P)));
        ++P;
        continue;
      }
      if (*P == '"') {
        ++P;
        if (AOut)
          *AOut = std::move(out);
        return true;
      }
      if (*P != '\\' || ++P == E)
        return false;
      char16_t unit = 0;
      switch (Unit(*P++)) {
      case '"':
        unit = u'"';
        break;
      case '\\':
        unit = u'\\';
        break;
      case '/':
        unit = u'/';
        break;
      case 'b':
        unit = u'\b';
        break;
      case 'f':
        unit = u'\f';
        break;
      case 'n':
        unit = u'\n';
        break;
      case 'r':
        unit = u'\r';
        break;
      case 't':
        unit = u'\t';
        break;
      case 'u': {
        const int code = Hex4();
        if (code < 0 || (code >= 0xDC00 && code <= 0xDFFF))
          return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
          // A high surrogate counts only with its low one; the pair is the character's UTF-16.
          if (E - P < 2 || P[0] != '\\' || P[1] != 'u')
            return false;
          P += 2;
          const int low = Hex4();
          if (low < 0xDC00 || low > 0xDFFF)
            return false;
          if (AOut) {
            out += QChar(char16_t(code));
            out += QChar(char16_t(low));
          }
          continue;
        }
        unit = char16_t(code);
        break;
      }
      default:
        return false;
      }
      if (AOut)
        out += QChar(unit);
    }
    return false;
  }

  static int Match(const char *const *ANames, int ACount, const auto *AName, qsizetype ALength) {
    for (int i = 0; i < ACount; ++i)
      if (SameAsciiName(AName, ALength, ANames[i]))
        return i;
    return -1;
  }

  // A member's name after its opening quote: which of ANames it is (-1 for none).
  bool Key(const char *const *ANames, int ACount, int &AWanted) {
    const TChar *start = P;
    while (P < E && IsPlain(*P))
      ++P;
    if (P < E && *P == '"') {
      AWanted = Match(ANames, ACount, start, P - start);
      ++P;
      return true;
    }
    P = start;
    QString name;
    if (!String(&name))
      return false;
    AWanted = Match(ANames, ACount, name.utf16(), name.size());
    return true;
  }

  bool Value(TJsonValue &AOut, int ADepth) {
    if (P == E)
      return false;
    switch (*P) {
    case '"':
      ++P;
      AOut.FKind = TJsonKind::jkString;
      return String(&AOut.FText);
    case '{':
      return Object(AOut, ADepth + 1);
    case '[':
      return Array(AOut, ADepth + 1);
    case 't':
    case 'f':
      AOut.FKind = TJsonKind::jkBoolean;
      AOut.FBoolean = *P == 't';
      return AOut.FBoolean ? Literal("true", 4) : Literal("false", 5);
    case 'n':
      return Literal("null", 4);
    default: {
      const TChar *start = P;
      if (!Number())
        return false;
      AOut.FKind = TJsonKind::jkNumber;
      AOut.FText = Text(start, P);
      return true;
    }
    }
  }

  // A member's name after its opening quote. A plain name seen before in this text is shared.
  bool Name(QString &AName) {
    const TChar *start = P;
    while (P < E && IsPlain(*P))
      ++P;
    if (P == E || *P != '"') {
      P = start;
      return String(&AName);
    }
    const qsizetype length = P - start;
    ++P;
    if (length == 0) {
      AName = QString();
      return true;
    }
    QString &seen = FNames[size_t(length * 7 + Unit(start[0]) * 3 + Unit(start[length - 1])) % FNames.size()];
    bool same = seen.size() == length;
    for (qsizetype i = 0; same && i < length; ++i)
      same = seen.at(i).unicode() == Unit(start[i]);
    if (!same)
      seen = Text(start, start + length);
    AName = seen;
    return true;
  }

  bool Object(TJsonValue &AOut, int ADepth) {
    if (ADepth > MaxQuickDepth)
      return false;
    AOut.FKind = TJsonKind::jkObject;
    ++P;
    SkipBlanks();
    if (P < E && *P == '}') {
      ++P;
      return true;
    }
    const size_t base = FMembers.size();
    for (;;) {
      if (P == E || *P != '"')
        return false;
      ++P;
      QString name;
      if (!Name(name) || !NameSeparator())
        return false;
      TJsonValue value;
      if (!Value(value, ADepth))
        return false;
      FMembers.push_back(TJsonMember{std::move(name), std::move(value)});
      SkipBlanks();
      if (P == E)
        return false;
      if (*P == ',') {
        ++P;
        SkipBlanks();
        continue;
      }
      if (*P != '}')
        return false;
      ++P;
      Take(FMembers, base, AOut.FMembers);
      return true;
    }
  }

  bool Array(TJsonValue &AOut, int ADepth) {
    if (ADepth > MaxQuickDepth)
      return false;
    AOut.FKind = TJsonKind::jkArray;
    ++P;
    SkipBlanks();
    if (P < E && *P == ']') {
      ++P;
      return true;
    }
    const size_t base = FItems.size();
    for (;;) {
      // Read aside: the elements of a nested container go on the same stack.
      TJsonValue value;
      if (!Value(value, ADepth))
        return false;
      FItems.push_back(std::move(value));
      SkipBlanks();
      if (P == E)
        return false;
      if (*P == ',') {
        ++P;
        SkipBlanks();
        continue;
      }
      if (*P != ']')
        return false;
      ++P;
      Take(FItems, base, AOut.FItems);
      return true;
    }
  }

  // The members or elements of a container that has closed, from AStack[ABase] on.
  template <typename T> static void Take(std::vector<T> &AStack, size_t ABase, std::vector<T> &AOut) {
    AOut.reserve(AStack.size() - ABase);
    std::move(AStack.begin() + qsizetype(ABase), AStack.end(), std::back_inserter(AOut));
    AStack.erase(AStack.begin() + qsizetype(ABase), AStack.end());
  }

  // Checks the container at P, at nesting level ADepth, without keeping anything of it.
  bool Skip(int ADepth) {
    if (ADepth > MaxQuickDepth)
      return false;
    const bool object = *P == '{';
    const char close = object ? '}' : ']';
    ++P;
    SkipBlanks();
    if (P < E && *P == close) {
      ++P;
      return true;
    }
    for (;;) {
      if (object) {
        if (P == E || *P != '"')
          return false;
        ++P;
        if (!String(nullptr) || !NameSeparator())
          return false;
      }
      if (P == E)
        return false;
      switch (*P) {
      case '"':
        ++P;
        if (!String(nullptr))
          return false;
        break;
      case '{':
      case '[':
        if (!Skip(ADepth + 1))
          return false;
        break;
      case 't':
        if (!Literal("true", 4))
          return false;
        break;
      case 'f':
        if (!Literal("false", 5))
          return false;
        break;
      case 'n':
        if (!Literal("null", 4))
          return false;
        break;
      default:
        if (!Number())
          return false;
      }
      SkipBlanks();
      if (P == E)
        return false;
      if (*P == ',') {
        ++P;
        SkipBlanks();
        continue;
      }
      if (*P != close)
        return false;
      ++P;
      return true;
    }
  }

  const TChar *P;
  const TChar *const E;
  // The members and elements of the containers being read, innermost last: each container takes
  // its own in one allocation when it closes, instead of growing its vector one by one.
  std::vector<TJsonMember> FMembers;
  std::vector<TJsonValue> FItems;
  // Plain member names met so far, by length and first and last character: a record's receipts
  // and the like repeat a few names many times, and the repeats share one string.
  std::array<QString, 64> FNames;
};

bool JsonQuickParse(QByteArrayView AUtf8, TJsonValue &ARoot) {
  return TJsonQuickReader<char>(AUtf8.data(), AUtf8.data() + AUtf8.size()).Document(ARoot);
}

bool JsonQuickParse(QStringView AText, TJsonValue &ARoot) {
  return TJsonQuickReader<char16_t>(AText.utf16(), AText.utf16() + AText.size()).Document(ARoot);
}

bool JsonQuickMembers(QByteArrayView AUtf8, const char *const *ANames, int ACount,
                      std::vector<TJsonMemberValue> &AValues) {
  return TJsonQuickReader<char>(AUtf8.data(), AUtf8.data() + AUtf8.size()).Members(ANames, ACount, AValues);
}

bool JsonQuickMembers(QStringView AText, const char *const *ANames, int ACount,
                      std::vector<TJsonMemberValue> &AValues) {
  return TJsonQuickReader<char16_t>(AText.utf16(), AText.utf16() + AText.size()).Members(ANames, ACount, AValues);
}
