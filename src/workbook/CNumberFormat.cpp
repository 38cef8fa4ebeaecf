#include "workbook/CNumberFormat.h"

#include <QDate>
#include <QHash>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A number as decimal digits: value = 0.Digits x 10^Point. Digits holds no leading or trailing
// zeros; an empty Digits is zero.
struct TDecimal {
  bool Neg = false;
  std::string Digits;
  int Point = 0;
  bool IsZero() const { return Digits.empty(); }
};

void StripTrailingZeros(TDecimal &D) {
  while (!D.Digits.empty() && D.Digits.back() == '0')
    D.Digits.pop_back();
}

// The value to 15 significant digits, which is all a spreadsheet keeps of it. std::to_chars is
// exact and locale-free, so 2.675 (stored as 2.67499999999999982...) becomes "2.67500000000000".
TDecimal ToDecimal(double AValue) {
  TDecimal D;
  if (AValue == 0 || !std::isfinite(AValue))
    return D;
  D.Neg = AValue < 0;
  char Buffer[64];
  auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, std::fabs(AValue), std::chars_format::scientific, 14);
  std::string Text(Buffer, Result.ptr);
  std::size_t E = Text.find('e');
  int Exponent = 0;
  std::from_chars(Text.data() + E + 2, Text.data() + Text.size(), Exponent);
  if (Text[E + 1] == '-')
    Exponent = -Exponent;
  for (std::size_t i = 0; i < E; ++i)
    if (Text[i] != '.')
      D.Digits += Text[i];
  D.Point = Exponent + 1;
  StripTrailingZeros(D);
  return D;
}

// Rounds to ADecimals places after the point, halves away from zero, on the digits themselves.
void RoundTo(TDecimal &D, int ADecimals) {
  long Keep = long(D.Point) + ADecimals;
  if (Keep >= long(D.Digits.size()))
    return;
  if (Keep < 0) {
    D.Digits.clear();
    return;
  }
  bool Up = D.Digits[std::size_t(Keep)] >= '5';
  D.Digits.resize(std::size_t(Keep));
  if (Up) {
    long i = Keep - 1;
    while (i >= 0 && D.Digits[std::size_t(i)] == '9') {
      D.Digits[std::size_t(i)] = '0';
      --i;
    }
    if (i < 0) {
      D.Digits.insert(D.Digits.begin(), '1');
      ++D.Point;
    } else {
      ++D.Digits[std::size_t(i)];
    }
  }
  StripTrailingZeros(D);
}

QString IntegerDigits(const TDecimal &D) {
  if (D.Point <= 0 || D.IsZero())
    return QString();
  QString S;
  S.reserve(D.Point);
  for (int i = 0; i < D.Point; ++i)
    S += QLatin1Char(std::size_t(i) < D.Digits.size() ? D.Digits[std::size_t(i)] : '0');
  return S;
}

QString FractionDigits(const TDecimal &D, int ACount) {
  QString S;
  S.reserve(ACount);
  for (int i = 0; i < ACount; ++i) {
    long Index = long(D.Point) + i;
    S += QLatin1Char(Index >= 0 && Index < long(D.Digits.size()) ? D.Digits[std::size_t(Index)] : '0');
  }
  return S;
}

// ---- Format codes -------------------------------------------------------------------------------

enum class TTok { Literal, Digit, Point, Comma, Percent, Exp, Date, Text, General, Slash };

struct TToken {
  TTok Kind;
  QString Text; // literal text, date code (lower case), digit placeholder, exponent sign
};

struct TSection {
  std::vector<TToken> Tokens;
  bool HasCondition = false;
  QString ConditionOp;
  double ConditionValue = 0;
  bool IsDate = false;
  bool IsElapsed = false;
  bool HasAmPm = false;
  bool HasText = false;
  bool HasNumber = false; // digit placeholders or General
  bool IsFraction = false;
};

struct TFormat {
  std::vector<TSection> Sections;
};

bool IsDateLetter(QChar C) {
  switch (C.toLower().unicode()) {
  case 'y':
  case 'm':
  case 'd':
  case 'h':
  case 's':
    return true;
  default:
    return false;
  }
}

QStringList SplitSections(const QString &AFormat) {
  QStringList Sections;
  QString Current;
  bool InQuote = false;
  int Bracket = 0;
  for (qsizetype i = 0; i < AFormat.size(); ++i) {
    QChar C = AFormat[i];
    if (InQuote) {
      if (C == QLatin1Char('"'))
        InQuote = false;
    } else if (C == QLatin1Char('"')) {
      InQuote = true;
    } else if (C == QLatin1Char('\\') || C == QLatin1Char('_') || C == QLatin1Char('*')) {
      Current += C;
      if (i + 1 < AFormat.size())
        Current += AFormat[++i];
      continue;
    } else if (C == QLatin1Char('[')) {
      ++Bracket;
    } else if (C == QLatin1Char(']')) {
      if (Bracket > 0)
        --Bracket;
    } else if (C == QLatin1Char(';') && Bracket == 0) {
      Sections << Current;
      Current.clear();
      continue;
    }
    Current += C;
  }
  Sections << Current;
  return Sections;
}

void AddLiteral(TSection &S, const QString &AText) {
  if (AText.isEmpty())
    return;
  if (!S.Tokens.empty() && S.Tokens.back().Kind == TTok::Literal)
    S.Tokens.back().Text += AText;
  else
    S.Tokens.push_back({TTok::Literal, AText});
}

void ParseBracket(TSection &S, const QString &AContent) {
  if (AContent.startsWith(QLatin1Char('$'))) {
    // Currency and locale: [$£-809] shows "£", [$-809] nothing.
    qsizetype Dash = AContent.indexOf(QLatin1Char('-'), 1);
    AddLiteral(S, AContent.mid(1, Dash < 0 ? -1 : Dash - 1));
    return;
  }
  if (!AContent.isEmpty() && (AContent[0] == QLatin1Char('<') || AContent[0] == QLatin1Char('>') ||
                              AContent[0] == QLatin1Char('='))) {
    qsizetype OpLength = 1;
    if (AContent.size() > 1 && (AContent[1] == QLatin1Char('=') || AContent[1] == QLatin1Char('>')))
      OpLength = 2;
    std::string Number = AContent.mid(OpLength).trimmed().toStdString();
    double Value = 0;
    auto Result = std::from_chars(Number.data(), Number.data() + Number.size(), Value);
    if (Result.ec == std::errc() && Result.ptr == Number.data() + Number.size()) {
      S.HasCondition = true;
      S.ConditionOp = AContent.left(OpLength);
      S.ConditionValue = Value;
    }
    return;
  }
  QString Lower = AContent.toLower();
  if (!Lower.isEmpty() && (Lower.count(Lower[0]) == Lower.size()) &&
      (Lower[0] == QLatin1Char('h') || Lower[0] == QLatin1Char('m') || Lower[0] == QLatin1Char('s'))) {
    S.Tokens.push_back({TTok::Date, QLatin1Char('[') + Lower + QLatin1Char(']')});
    S.IsDate = S.IsElapsed = true;
  }
  // Colours, [DBNum1] and the like change nothing in the text.
}

TSection ParseSection(const QString &ACode) {
  // The system long date and the system time: the code after them is only the form of the
  // workbook's author; the user sees the form of their own system, here the United Kingdom's.
  if (ACode.contains(QLatin1String("[$-F800]"), Qt::CaseInsensitive))
    return ParseSection(QStringLiteral("dd mmmm yyyy"));
  if (ACode.contains(QLatin1String("[$-F400]"), Qt::CaseInsensitive))
    return ParseSection(QStringLiteral("hh:mm:ss"));
  TSection S;
  for (qsizetype i = 0; i < ACode.size(); ++i) {
    QChar C = ACode[i];
    char16_t U = C.unicode();
    if (U == '"') {
      qsizetype End = ACode.indexOf(QLatin1Char('"'), i + 1);
      if (End < 0)
        End = ACode.size();
      AddLiteral(S, ACode.mid(i + 1, End - i - 1));
      i = End;
    } else if (U == '\\') {
      if (i + 1 < ACode.size())
        AddLiteral(S, QString(ACode[++i]));
    } else if (U == '_') {
      // Room for the next character: one blank in text.
      ++i;
      AddLiteral(S, QStringLiteral(" "));
    } else if (U == '*') {
      // Fill to the column width: nothing in text.
      ++i;
    } else if (U == '[') {
      qsizetype End = ACode.indexOf(QLatin1Char(']'), i + 1);
      if (End < 0)
        End = ACode.size();
      ParseBracket(S, ACode.mid(i + 1, End - i - 1));
      i = End;
    } else if (U == '0' || U == '#' || U == '?') {
      S.Tokens.push_back({TTok::Digit, QString(C)});
      S.HasNumber = true;
    } else if (U == '.') {
      S.Tokens.push_back({TTok::Point, QString()});
    } else if (U == ',') {
      S.Tokens.push_back({TTok::Comma, QString()});
    } else if (U == '%') {
      S.Tokens.push_back({TTok::Percent, QString()});
    } else if ((U == 'E' || U == 'e') && i + 1 < ACode.size() &&
               (ACode[i + 1] == QLatin1Char('+') || ACode[i + 1] == QLatin1Char('-'))) {
      S.Tokens.push_back({TTok::Exp, QString(ACode[++i])});
    } else if (U == '@') {
      S.Tokens.push_back({TTok::Text, QString()});
      S.HasText = true;
    } else if (ACode.mid(i, 7).compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
      S.Tokens.push_back({TTok::General, QString()});
      S.HasNumber = true;
      i += 6;
    } else if (ACode.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
      S.Tokens.push_back({TTok::Date, ACode.mid(i, 5)});
      S.HasAmPm = S.IsDate = true;
      i += 4;
    } else if (ACode.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
      S.Tokens.push_back({TTok::Date, ACode.mid(i, 3)});
      S.HasAmPm = S.IsDate = true;
      i += 2;
    } else if (IsDateLetter(C)) {
      qsizetype j = i;
      while (j < ACode.size() && ACode[j].toLower() == C.toLower())
        ++j;
      S.Tokens.push_back({TTok::Date, ACode.mid(i, j - i).toLower()});
      S.IsDate = true;
      i = j - 1;
    } else if (U == '/') {
      S.Tokens.push_back({TTok::Slash, QString()});
    } else {
      AddLiteral(S, QString(C));
    }
  }
  if (S.IsDate) {
    // In dates, a slash is a separator and a point only starts fractions of a second.
    for (auto &T : S.Tokens)
      if (T.Kind == TTok::Slash)
        T = {TTok::Literal, QStringLiteral("/")};
    S.HasNumber = false;
  } else {
    for (const auto &T : S.Tokens)
      if (T.Kind == TTok::Slash)
        S.IsFraction = S.HasNumber;
  }
  return S;
}

const TFormat &ParsedFormat(const QString &ACode) {
  // Formats repeat across the cells of a sheet: parse each code once. Bounded, so a hostile file
  // with endless distinct codes cannot grow it without limit.
  thread_local QHash<QString, TFormat> Cache;
  auto It = Cache.constFind(ACode);
  if (It != Cache.constEnd())
    return *It;
  if (Cache.size() > 4096)
    Cache.clear();
  TFormat F;
  for (const QString &Code : SplitSections(ACode))
    F.Sections.push_back(ParseSection(Code));
  return *Cache.insert(ACode, std::move(F));
}

// ---- Numbers -----------------------------------------------------------------------------------

QString FixedText(const TDecimal &D) {
  QString Int = IntegerDigits(D);
  if (Int.isEmpty())
    Int = QStringLiteral("0");
  int Decimals = int(D.Digits.size()) - D.Point;
  QString Text = Int;
  if (Decimals > 0)
    Text += QLatin1Char('.') + FractionDigits(D, Decimals);
  return Text;
}

QString GroupThousands(const QString &ADigits) {
  QString Out;
  int Seen = 0;
  for (qsizetype i = ADigits.size() - 1; i >= 0; --i) {
    QChar C = ADigits[i];
    if (C.isDigit()) {
      if (Seen > 0 && Seen % 3 == 0)
        Out.prepend(QLatin1Char(','));
      ++Seen;
    }
    Out.prepend(C);
  }
  return Out;
}

bool ConditionHolds(const TSection &S, double AValue) {
  const QString &Op = S.ConditionOp;
  double V = S.ConditionValue;
  if (Op == QLatin1String("<"))
    return AValue < V;
  if (Op == QLatin1String("<="))
    return AValue <= V;
  if (Op == QLatin1String(">"))
    return AValue > V;
  if (Op == QLatin1String(">="))
    return AValue >= V;
  if (Op == QLatin1String("<>"))
    return AValue != V;
  return AValue == V;
}

QString RenderNumber(const TSection &S, double AValue, bool AAutoMinus) {
  // Where each digit placeholder belongs: integer part, decimals, or exponent.
  int IntCount = 0, FracCount = 0, ExpCount = 0, Percent = 0, Scale = 0;
  bool Grouping = false, HasPoint = false, HasExp = false, IntHasHash = false;
  int LastIntDigit = -1;
  for (int i = 0; i < int(S.Tokens.size()); ++i) {
    const TToken &T = S.Tokens[std::size_t(i)];
    if (T.Kind == TTok::Digit) {
      if (HasExp)
        ++ExpCount;
      else if (HasPoint)
        ++FracCount;
      else {
        ++IntCount;
        LastIntDigit = i;
        IntHasHash = IntHasHash || T.Text == QLatin1String("#");
      }
    } else if (T.Kind == TTok::Point && !HasPoint && !HasExp) {
      HasPoint = true;
    } else if (T.Kind == TTok::Exp) {
      HasExp = true;
    } else if (T.Kind == TTok::Percent) {
      ++Percent;
    }
  }
  // Commas between integer placeholders group thousands; commas right after the last integer
  // placeholder (or the last decimal one) divide by a thousand each.
  {
    bool SeenDigit = false, AfterPoint = false;
    for (int i = 0; i < int(S.Tokens.size()); ++i) {
      const TToken &T = S.Tokens[std::size_t(i)];
      if (T.Kind == TTok::Digit)
        SeenDigit = true;
      else if (T.Kind == TTok::Point || T.Kind == TTok::Exp)
        AfterPoint = true;
      else if (T.Kind == TTok::Comma && SeenDigit) {
        bool DigitFollows = false;
        for (int j = i + 1; j < int(S.Tokens.size()); ++j) {
          TTok K = S.Tokens[std::size_t(j)].Kind;
          if (K == TTok::Digit) {
            DigitFollows = true;
            break;
          }
          if (K != TTok::Comma)
            break;
        }
        if (DigitFollows && !AfterPoint && i < LastIntDigit)
          Grouping = true;
        else if (!DigitFollows)
          ++Scale;
      }
    }
  }

  TDecimal D = ToDecimal(AValue);
  D.Point += 2 * Percent - 3 * Scale;
  int Exponent = 0;
  if (HasExp) {
    int N = std::max(IntCount, 1);
    auto Place = [&](TDecimal &X, int AFirst) {
      Exponent = AFirst;
      if (IntHasHash && N > 1) {
        Exponent = AFirst >= 0 ? AFirst / N * N : -((-AFirst + N - 1) / N) * N;
      } else {
        Exponent = AFirst - (N - 1);
      }
      X.Point -= Exponent;
      RoundTo(X, FracCount);
    };
    if (!D.IsZero()) {
      TDecimal Saved = D;
      int First = D.Point - 1;
      Place(D, First);
      if (IntegerDigits(D).size() > N) {
        D = Saved;
        Place(D, First + 1);
      }
    }
  } else {
    RoundTo(D, FracCount);
  }
  bool Minus = AAutoMinus && AValue < 0 && !D.IsZero();

  QString IntText = IntegerDigits(D);
  std::vector<QString> IntOut(static_cast<std::size_t>(IntCount));
  {
    qsizetype Pos = IntText.size();
    int Index = 0;
    std::vector<QString> Placeholders;
    for (const auto &T : S.Tokens) {
      if (T.Kind == TTok::Point || T.Kind == TTok::Exp)
        break;
      if (T.Kind == TTok::Digit)
        Placeholders.push_back(T.Text);
    }
    for (int j = IntCount - 1; j >= 0; --j) {
      QString Out;
      if (j == 0) {
        Out = IntText.left(Pos);
        Pos = 0;
      } else if (Pos > 0) {
        Out = IntText.mid(Pos - 1, 1);
        --Pos;
      }
      if (Out.isEmpty()) {
        if (Placeholders[std::size_t(j)] == QLatin1String("0"))
          Out = QStringLiteral("0");
        else if (Placeholders[std::size_t(j)] == QLatin1String("?"))
          Out = QStringLiteral(" ");
      }
      IntOut[std::size_t(j)] = Out;
      ++Index;
    }
  }
  if (Grouping && IntCount > 0) {
    QString Joined;
    for (auto &Part : IntOut) {
      Joined += Part;
      Part.clear();
    }
    IntOut[0] = GroupThousands(Joined);
  }

  QString FracText = FractionDigits(D, FracCount);
  std::vector<QString> FracOut(static_cast<std::size_t>(FracCount));
  {
    std::vector<QString> Placeholders;
    bool After = false;
    for (const auto &T : S.Tokens) {
      if (T.Kind == TTok::Exp)
        break;
      if (T.Kind == TTok::Point)
        After = true;
      else if (After && T.Kind == TTok::Digit)
        Placeholders.push_back(T.Text);
    }
    bool Trimming = true;
    for (int i = FracCount - 1; i >= 0; --i) {
      QChar Digit = FracText[i];
      const QString &P = Placeholders[std::size_t(i)];
      if (Trimming && Digit == QLatin1Char('0') && P != QLatin1String("0")) {
        FracOut[std::size_t(i)] = P == QLatin1String("?") ? QStringLiteral(" ") : QString();
      } else {
        Trimming = false;
        FracOut[std::size_t(i)] = QString(Digit);
      }
    }
  }
  bool ShowPoint = false;
  for (const auto &F : FracOut)
    ShowPoint = ShowPoint || !F.isEmpty();

  QString Out;
  int IntIndex = 0, FracIndex = 0;
  bool InFrac = false, InExp = false, PointDone = false;
  for (const auto &T : S.Tokens) {
    switch (T.Kind) {
    case TTok::Literal:
      Out += T.Text;
      break;
    case TTok::Digit:
      if (InExp) {
        if (ExpCount > 0) {
          QString E = QString::number(std::abs(Exponent));
          while (E.size() < ExpCount)
            E.prepend(QLatin1Char('0'));
          Out += E;
          ExpCount = 0; // the whole exponent is written at its first placeholder
        }
      } else if (InFrac) {
        Out += FracOut[std::size_t(FracIndex++)];
      } else {
        Out += IntOut[std::size_t(IntIndex++)];
      }
      break;
    case TTok::Point:
      if (!PointDone && !InExp) {
        if (IntCount == 0)
          Out += IntText;
        if (ShowPoint)
          Out += QLatin1Char('.');
        PointDone = InFrac = true;
      }
      break;
    case TTok::Percent:
      Out += QLatin1Char('%');
      break;
    case TTok::Exp:
      Out += QLatin1Char('E');
      if (Exponent < 0)
        Out += QLatin1Char('-');
      else if (T.Text == QLatin1String("+"))
        Out += QLatin1Char('+');
      InExp = true;
      InFrac = false;
      break;
    case TTok::General:
      Out += GeneralNumberText(std::fabs(AValue));
      if (AAutoMinus && AValue < 0)
        Minus = true;
      break;
    case TTok::Slash:
      Out += QLatin1Char('/');
      break;
    case TTok::Comma:
    case TTok::Date:
    case TTok::Text:
      break;
    }
  }
  return Minus ? QLatin1Char('-') + Out : Out;
}

// A fraction such as "# ?/?" or "?/8": the best fraction with the denominator's digits.
QString RenderFraction(const TSection &S, double AValue, bool AAutoMinus) {
  int DenDigits = 0, NumDigits = 0, IntDigits = 0;
  int FixedDen = 0;
  bool AfterSlash = false;
  QString DenFixed;
  std::vector<int> Groups; // placeholder counts of each run before the slash
  int Run = 0;
  for (const auto &T : S.Tokens) {
    if (T.Kind == TTok::Slash) {
      AfterSlash = true;
      if (Run > 0)
        Groups.push_back(Run);
      Run = 0;
    } else if (T.Kind == TTok::Digit) {
      if (AfterSlash)
        ++DenDigits;
      else
        ++Run;
    } else if (AfterSlash && T.Kind == TTok::Literal && DenDigits == 0) {
      for (QChar C : T.Text) {
        if (C.isDigit())
          DenFixed += C;
        else
          break;
      }
    } else if (!AfterSlash && Run > 0) {
      Groups.push_back(Run);
      Run = 0;
    }
  }
  if (!DenFixed.isEmpty())
    FixedDen = std::min(DenFixed.toInt(), 100000);
  if (Groups.size() >= 2) {
    IntDigits = Groups[0];
    NumDigits = Groups.back();
  } else if (!Groups.empty()) {
    NumDigits = Groups[0];
  }
  double A = std::fabs(AValue);
  double Whole = IntDigits > 0 ? std::floor(A) : 0;
  double Frac = A - Whole;
  long Num = 0, Den = 1;
  if (FixedDen > 0) {
    Den = FixedDen;
    Num = std::lround(Frac * Den);
  } else {
    long MaxDen = 1;
    for (int i = 0; i < std::min(DenDigits, 5); ++i)
      MaxDen *= 10;
    MaxDen = std::max(1L, MaxDen - 1);
    double Best = 2;
    for (long d = 1; d <= MaxDen; ++d) {
      long n = std::lround(Frac * d);
      double Err = std::fabs(Frac - double(n) / double(d));
      if (Err < Best - 1e-12) {
        Best = Err;
        Num = n;
        Den = d;
      }
    }
  }
  if (IntDigits > 0 && Num == Den) {
    Whole += 1;
    Num = 0;
  }
  // A whole number shows blanks where the fraction would stand ("1    " under "# ?/?"), so the
  // column's fractions stay aligned; without an integer part the fraction is always written.
  bool Blank = IntDigits > 0 && Num == 0;
  auto Padded = [](const QString &ADigits, const QString &APlaceholder, int AWidth, bool ALeft) {
    QChar Pad = APlaceholder == QLatin1String("0") ? QLatin1Char('0') : QLatin1Char(' ');
    if (APlaceholder == QLatin1String("#") || ADigits.size() >= AWidth)
      return ADigits;
    return ALeft ? ADigits.leftJustified(AWidth, Pad) : ADigits.rightJustified(AWidth, Pad);
  };
  QString Text;
  int Group = 0; // 0 integer, 1 numerator, 2 denominator
  bool InRun = false, Slash = false;
  std::vector<const TToken *> Tokens;
  for (const auto &T : S.Tokens)
    Tokens.push_back(&T);
  for (std::size_t i = 0; i < Tokens.size(); ++i) {
    const TToken &T = *Tokens[i];
    if (T.Kind == TTok::Digit) {
      if (InRun)
        continue;
      InRun = true;
      int Current = Slash ? 2 : (IntDigits > 0 && Group == 0 ? 0 : 1);
      Group = Current;
      if (Current == 0) {
        if (Whole != 0 || Num == 0)
          Text += QString::number(Whole, 'f', 0);
        else if (T.Text == QLatin1String("0"))
          Text += QLatin1Char('0');
        else if (T.Text == QLatin1String("?"))
          Text += QLatin1Char(' ');
      } else if (Current == 1) {
        Text += Blank ? QString(NumDigits, QLatin1Char(' ')) : Padded(QString::number(Num), T.Text, NumDigits, false);
      } else {
        Text += Blank ? QString(DenDigits, QLatin1Char(' ')) : Padded(QString::number(Den), T.Text, DenDigits, true);
      }
      continue;
    }
    if (InRun && Group == 0)
      Group = 1;
    InRun = false;
    if (T.Kind == TTok::Slash) {
      Slash = true;
      Text += Blank ? QLatin1Char(' ') : QLatin1Char('/');
    } else if (T.Kind == TTok::Literal) {
      QString L = T.Text;
      if (Slash && DenDigits == 0 && Blank)
        for (qsizetype c = 0; c < L.size() && L[c].isDigit(); ++c)
          L[c] = QLatin1Char(' ');
      Text += L;
    }
  }
  bool Negative = AAutoMinus && AValue < 0 && (Whole != 0 || Num != 0);
  return Negative ? QLatin1Char('-') + Text : Text;
}

// ---- Dates and times ------------------------------------------------------------------------------

const char *const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char *const DayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

QString Pad2(long long AValue) {
  return QString::number(AValue).rightJustified(2, QLatin1Char('0'));
}

QString RenderDate(const TSection &S, double AValue, bool ADate1904) {
  // Elapsed time is a length of time, the same in either date system; only dates move.
  double Serial = ADate1904 && !S.IsElapsed ? AValue + 1462 : AValue;
  // Out of the calendar's range: the same mark the spreadsheet shows. Times of day need no date.
  // A month ("m" away from hours and seconds, or "mmm" and longer) needs the calendar as much as a
  // day or a year does: "mmm" alone with a huge serial must not look up a month that is not there.
  bool HasDate = false, HasClock = false;
  for (const TToken &T : S.Tokens)
    if (T.Kind == TTok::Date && (T.Text.startsWith(QLatin1Char('h')) || T.Text.startsWith(QLatin1Char('s'))))
      HasClock = true;
  for (const TToken &T : S.Tokens) {
    if (T.Kind != TTok::Date)
      continue;
    if (T.Text.startsWith(QLatin1Char('y')) || T.Text.startsWith(QLatin1Char('d')) ||
        (T.Text.startsWith(QLatin1Char('m')) && (T.Text.size() >= 3 || !HasClock)))
      HasDate = true;
  }
  bool OutOfRange = S.IsElapsed ? std::fabs(Serial) * 86400.0 >= 4294967296.0
                                : HasDate && (Serial < -693593 || Serial >= 11000000);
  if (OutOfRange)
    return QStringLiteral("#FMT");
  // Fractions of a second shown, if any: the digits after a point that follows the seconds.
  int SecondDecimals = 0;
  for (std::size_t i = 0; i + 1 < S.Tokens.size(); ++i) {
    if (S.Tokens[i].Kind == TTok::Point && i > 0 && S.Tokens[i - 1].Kind == TTok::Date &&
        S.Tokens[i - 1].Text.contains(QLatin1Char('s'))) {
      for (std::size_t j = i + 1; j < S.Tokens.size() && S.Tokens[j].Kind == TTok::Digit; ++j)
        ++SecondDecimals;
      SecondDecimals = std::min(SecondDecimals, 3);
    }
  }
  long long Scale = 1;
  for (int i = 0; i < SecondDecimals; ++i)
    Scale *= 10;
  bool Negative = false;
  long long Days = 0, Ticks = 0; // Ticks: time of day (or elapsed time) in 1/Scale seconds
  if (S.IsElapsed) {
    Negative = Serial < 0;
    double Seconds = std::fabs(Serial) * 86400.0 * double(Scale);
    Ticks = (long long)(SecondDecimals > 0 ? std::llround(Seconds) : std::floor(Seconds + 1e-6));
  } else {
    double Whole = std::floor(Serial);
    double Seconds = (Serial - Whole) * 86400.0 * double(Scale);
    // A time of day of a serial beyond any calendar: only its fraction matters.
    Days = std::fabs(Whole) < 1e12 ? (long long)Whole : 0;
    Ticks = (long long)(SecondDecimals > 0 ? std::llround(Seconds) : std::floor(Seconds + 1e-6));
    if (Ticks >= 86400 * Scale) {
      Ticks -= 86400 * Scale;
      ++Days;
    }
  }
  long long TotalSeconds = Ticks / Scale;
  long long Sub = Ticks % Scale;
  QDate Date = QDate(1899, 12, 30).addDays(Days);
  if (!Date.isValid())
    Date = QDate(1899, 12, 30); // only a time of day is shown: the date is never used
  long long Hour = TotalSeconds / 3600 % (S.IsElapsed ? (1LL << 62) : 24);
  long long Minute = TotalSeconds / 60 % 60;
  long long Second = TotalSeconds % 60;

  QString Out;
  const auto &Tokens = S.Tokens;
  for (std::size_t i = 0; i < Tokens.size(); ++i) {
    const TToken &T = Tokens[i];
    if (T.Kind == TTok::Literal) {
      Out += T.Text;
      continue;
    }
    if (T.Kind == TTok::Point) {
      if (i > 0 && Tokens[i - 1].Kind == TTok::Date && Tokens[i - 1].Text.contains(QLatin1Char('s')) &&
          SecondDecimals > 0) {
        Out += QLatin1Char('.') + QString::number(Sub).rightJustified(SecondDecimals, QLatin1Char('0'));
        while (i + 1 < Tokens.size() && Tokens[i + 1].Kind == TTok::Digit)
          ++i;
      } else {
        Out += QLatin1Char('.');
      }
      continue;
    }
    if (T.Kind == TTok::Digit || T.Kind == TTok::Comma || T.Kind == TTok::Percent) {
      // A placeholder outside the fractions of a second shows itself, as the format's own text.
      const QString Shown =
          T.Kind == TTok::Digit ? T.Text : (T.Kind == TTok::Comma ? QStringLiteral(",") : QStringLiteral("%"));
      Out += Shown;
      continue;
    }
    if (T.Kind != TTok::Date)
      continue;
    const QString &C = T.Text;
    int N = int(C.size());
    if (C.startsWith(QLatin1Char('['))) {
      QChar Unit = C[1];
      int Width = int(C.size()) - 2;
      long long V = Unit == QLatin1Char('h') ? TotalSeconds / 3600
                                             : (Unit == QLatin1Char('m') ? TotalSeconds / 60 : TotalSeconds);
      if (Unit == QLatin1Char('h'))
        Hour = V;
      Out += QString::number(V).rightJustified(Width, QLatin1Char('0'));
      continue;
    }
    if (C.compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
      bool Pm = (TotalSeconds / 3600 % 24) >= 12;
      QString Word = Pm ? QStringLiteral("PM") : QStringLiteral("AM");
      Out += C[0].isLower() ? Word.toLower() : Word;
      continue;
    }
    if (C.compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
      bool Pm = (TotalSeconds / 3600 % 24) >= 12;
      QString Word = Pm ? QStringLiteral("P") : QStringLiteral("A");
      Out += C[0].isLower() ? Word.toLower() : Word;
      continue;
    }
    switch (C[0].unicode()) {
    case 'y':
      Out += N <= 2 ? Pad2(Date.year() % 100) : QString::number(Date.year()).rightJustified(4, QLatin1Char('0'));
      break;
    case 'd':
      if (N == 1)
        Out += QString::number(Date.day());
      else if (N == 2)
        Out += Pad2(Date.day());
      else if (N == 3)
        Out += QString::fromLatin1(DayNames[Date.dayOfWeek() - 1]).left(3);
      else
        Out += QString::fromLatin1(DayNames[Date.dayOfWeek() - 1]);
      break;
    case 'h': {
      long long H = Hour;
      if (S.HasAmPm && !S.IsElapsed) {
        H = H % 12;
        if (H == 0)
          H = 12;
      }
      Out += N == 1 ? QString::number(H) : Pad2(H);
      break;
    }
    case 's':
      Out += N == 1 ? QString::number(Second) : Pad2(Second);
      break;
    case 'm': {
      // Minutes when it follows an hour or comes before a second; a month otherwise.
      bool IsMinute = false;
      for (std::size_t j = i; j-- > 0;) {
        if (Tokens[j].Kind == TTok::Date) {
          IsMinute = Tokens[j].Text.contains(QLatin1Char('h'));
          break;
        }
      }
      for (std::size_t j = i + 1; !IsMinute && j < Tokens.size(); ++j) {
        if (Tokens[j].Kind == TTok::Date) {
          IsMinute = Tokens[j].Text.contains(QLatin1Char('s'));
          break;
        }
      }
      if (IsMinute && N <= 2) {
        Out += N == 1 ? QString::number(Minute) : Pad2(Minute);
      } else if (N == 1) {
        Out += QString::number(Date.month());
      } else if (N == 2) {
        Out += Pad2(Date.month());
      } else if (N == 3) {
        Out += QString::fromLatin1(MonthNames[Date.month() - 1]).left(3);
      } else if (N == 5) {
        Out += QString::fromLatin1(MonthNames[Date.month() - 1]).left(1);
      } else {
        Out += QString::fromLatin1(MonthNames[Date.month() - 1]);
      }
      break;
    }
    default:
      break;
    }
  }
  if (Negative && S.IsElapsed && Ticks != 0)
    Out.prepend(QLatin1Char('-'));
  return Out;
}

} // namespace

QString GeneralNumberText(double AValue) {
  if (std::isnan(AValue))
    return QStringLiteral("#NUM!");
  if (std::isinf(AValue))
    return QStringLiteral("#NUM!");
  TDecimal D = ToDecimal(AValue);
  if (D.IsZero())
    return QStringLiteral("0");
  int First = D.Point - 1;
  int Decimals = int(D.Digits.size()) - D.Point;
  QString Text;
  if (First >= 16 || (First < -4 && Decimals > 9)) {
    Text = QString(QLatin1Char(D.Digits[0]));
    if (D.Digits.size() > 1)
      Text += QLatin1Char('.') + QString::fromLatin1(D.Digits.substr(1));
    Text += QString(QLatin1Char('E')) + QLatin1Char(First < 0 ? '-' : '+') + Pad2(std::abs(First));
  } else {
    Text = FixedText(D);
  }
  return D.Neg ? QLatin1Char('-') + Text : Text;
}

QString PlainNumberText(double AValue) {
  if (!std::isfinite(AValue))
    return QString();
  const TDecimal D = ToDecimal(AValue);
  if (D.IsZero())
    return QStringLiteral("0");
  return D.Neg ? QLatin1Char('-') + FixedText(D) : FixedText(D);
}

namespace {

// The section a number is shown with. AValue becomes the value that section shows (the negative
// section shows the magnitude) and AAutoMinus says whether the section must add the minus itself.
const TSection *ChooseSection(const TFormat &F, double &AValue, bool &AAutoMinus) {
  // Sections for numbers: a fourth section is for text, and so is a last one holding "@"
  // ("#,##0.00;@", "m/d/yy;@"): a number is never shown by a text section, so a negative amount
  // under "#,##0.00;@" keeps its minus.
  std::vector<const TSection *> Numeric;
  std::size_t Count = std::min<std::size_t>(F.Sections.size(), 3);
  if (Count > 0 && Count < 4 && Count == F.Sections.size() && F.Sections[Count - 1].HasText)
    --Count;
  for (std::size_t i = 0; i < Count; ++i)
    Numeric.push_back(&F.Sections[i]);
  AAutoMinus = true;
  if (Numeric.empty())
    return nullptr;
  const TSection *Chosen = Numeric[0];
  bool Conditional = false;
  for (const auto *S : Numeric)
    Conditional = Conditional || S->HasCondition;
  if (Conditional) {
    const TSection *Fallback = nullptr;
    Chosen = nullptr;
    for (std::size_t i = 0; i < Numeric.size(); ++i) {
      const TSection *S = Numeric[i];
      if (S->HasCondition) {
        if (ConditionHolds(*S, AValue)) {
          Chosen = S;
          break;
        }
      } else if (!Fallback) {
        Fallback = S;
      }
    }
    if (!Chosen)
      Chosen = Fallback ? Fallback : Numeric.back();
    // As the spreadsheet program that writes these files does: the first two sections of a
    // conditional format show a negative number without a minus of their own (the format says
    // how it looks, "[<0]-0.00" or "[<0](0.00)"); only a third, catch-all section adds one.
    bool CatchAll = Numeric.size() > 2 && Chosen == Numeric[2];
    if (!CatchAll && AValue < 0) {
      AValue = -AValue;
      AAutoMinus = false;
    }
  } else if (Numeric.size() >= 2 && AValue < 0) {
    Chosen = Numeric[1];
    AValue = -AValue;
    AAutoMinus = false;
  } else if (Numeric.size() >= 3 && AValue == 0) {
    Chosen = Numeric[2];
  }
  return Chosen;
}

} // namespace

bool FormatShowsDateTime(double AValue, const QString &AFormat) {
  if (!std::isfinite(AValue))
    return false;
  bool AutoMinus = true;
  const TSection *S = ChooseSection(ParsedFormat(AFormat), AValue, AutoMinus);
  return S && S->IsDate;
}

QString FormatNumberText(double AValue, const QString &AFormat, bool ADate1904) {
  if (!std::isfinite(AValue))
    return QStringLiteral("#NUM!");
  const TFormat &F = ParsedFormat(AFormat);
  double Value = AValue;
  bool AutoMinus = true;
  const TSection *Chosen = ChooseSection(F, Value, AutoMinus);
  if (!Chosen)
    return GeneralNumberText(AValue);
  const TSection &S = *Chosen;
  if (S.IsDate)
    return RenderDate(S, Value, ADate1904);
  if (S.HasText && !S.HasNumber) {
    // A text section given a number shows the number in its general form.
    QString Out;
    for (const auto &T : S.Tokens) {
      if (T.Kind == TTok::Literal)
        Out += T.Text;
      else if (T.Kind == TTok::Text)
        Out += GeneralNumberText(Value);
    }
    return Out;
  }
  if (S.IsFraction)
    return RenderFraction(S, Value, AutoMinus);
  if (S.Tokens.empty() && F.Sections.size() == 1)
    return GeneralNumberText(Value);
  return RenderNumber(S, Value, AutoMinus);
}

QString FormatTextText(const QString &AText, const QString &AFormat) {
  const TFormat &F = ParsedFormat(AFormat);
  const TSection *S = nullptr;
  if (F.Sections.size() >= 4)
    S = &F.Sections[3];
  else if (!F.Sections.empty() && F.Sections.back().HasText)
    S = &F.Sections.back();
  if (!S)
    return AText;
  QString Out;
  for (const auto &T : S->Tokens) {
    if (T.Kind == TTok::Literal)
      Out += T.Text;
    else if (T.Kind == TTok::Text)
      Out += AText;
  }
  return Out;
}

QString BuiltInNumberFormat(int AId) {
  // The Thai ids 59 to 81 are forms of other ids written with Thai digits and the Thai year: they
  // are shown as those ids are. 63 to 66 have no form.
  static const int Thai[] = {1, 2, 3, 4, -1, -1, -1, -1, 9, 10, 12, 13, 14, 15, 16, 17, 20, 21, 22, 45, 46, 47, 14};
  if (AId >= 59 && AId <= 81)
    return Thai[AId - 59] < 0 ? QString() : BuiltInNumberFormat(Thai[AId - 59]);
  switch (AId) {
  case 0: return QStringLiteral("General");
  case 1: return QStringLiteral("0");
  case 2: return QStringLiteral("0.00");
  case 3: return QStringLiteral("#,##0");
  case 4: return QStringLiteral("#,##0.00");
  case 5: return QStringLiteral("£#,##0;-£#,##0");
  case 6: return QStringLiteral("£#,##0;[Red]-£#,##0");
  case 7: return QStringLiteral("£#,##0.00;-£#,##0.00");
  case 8: return QStringLiteral("£#,##0.00;[Red]-£#,##0.00");
  case 9: return QStringLiteral("0%");
  case 10: return QStringLiteral("0.00%");
  case 11: return QStringLiteral("0.00E+00");
  case 12: return QStringLiteral("# ?/?");
  case 13: return QStringLiteral("# ?\?/?\?");
  case 14: return QStringLiteral("dd/mm/yyyy");
  case 15: return QStringLiteral("d-mmm-yy");
  case 16: return QStringLiteral("d-mmm");
  case 17: return QStringLiteral("mmm-yy");
  case 18: return QStringLiteral("h:mm AM/PM");
  case 19: return QStringLiteral("h:mm:ss AM/PM");
  case 20: return QStringLiteral("h:mm");
  case 21: return QStringLiteral("h:mm:ss");
  case 22: return QStringLiteral("dd/mm/yyyy hh:mm");
  case 37: return QStringLiteral("#,##0 ;(#,##0)");
  case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
  case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
  case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
  case 41: return QStringLiteral("_-* #,##0_-;\\-* #,##0_-;_-* \"-\"_-;_-@_-");
  case 42: return QStringLiteral("_-£* #,##0_-;\\-£* #,##0_-;_-£* \"-\"_-;_-@_-");
  case 43: return QStringLiteral("_-* #,##0.00_-;\\-* #,##0.00_-;_-* \"-\"?\?_-;_-@_-");
  case 44: return QStringLiteral("_-£* #,##0.00_-;\\-£* #,##0.00_-;_-£* \"-\"?\?_-;_-@_-");
  case 45: return QStringLiteral("mm:ss");
  case 46: return QStringLiteral("[h]:mm:ss");
  case 47: return QStringLiteral("mm:ss.0");
  case 48: return QStringLiteral("##0.0E+0");
  case 49: return QStringLiteral("@");
  // The East-Asian ids are dates and times in every locale that defines them, each locale with its
  // own form (era dates, year and month, month and day, times in hours and minutes); the file does
  // not say which locale wrote it, so they are given the United Kingdom form of their kind.
  case 27:
  case 28:
  case 29:
  case 31:
  case 36:
  case 50:
  case 51:
  case 54:
  case 57:
  case 58:
    return QStringLiteral("dd/mm/yyyy");
  case 30:
    return QStringLiteral("dd/mm/yy");
  case 32:
    return QStringLiteral("h:mm");
  case 33:
    return QStringLiteral("h:mm:ss");
  case 34:
  case 52:
  case 55:
    return QStringLiteral("mm/yyyy");
  case 35:
  case 53:
  case 56:
    return QStringLiteral("dd/mm");
  // 23 to 26 and 63 to 66 are reserved without a form in any locale, and every id above 81 up to
  // the first one a file defines itself (164) is unused: they are left unknown.
  default: return QString();
  }
}
