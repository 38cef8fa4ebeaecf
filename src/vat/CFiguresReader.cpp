#include "vat/CFiguresReader.h"

#include "records/CGlobal.h"
#include "records/CShared_CSV.h"
#include "records/CShared_Files.h"
#include "records/CShared_Global.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The platform's Trim: every character up to and including the blank goes from both ends.
QString TrimControl(const QString &AText) {
  qsizetype Begin = 0, End = AText.size();
  while (Begin < End && AText[Begin].unicode() <= 0x20)
    ++Begin;
  while (End > Begin && AText[End - 1].unicode() <= 0x20)
    --End;
  return AText.mid(Begin, End - Begin);
}

// A decimal number as its digits: value = 0.Digits x 10^Point (no leading or trailing zeros in
// Digits; empty Digits is zero). Figures are rounded on these digits, never through binary
// floating point, so 2.675 rounds to 2.68 and 1.005 to 1.01.
struct TDecimal {
  bool Neg = false;
  QString Digits;
  int Point = 0;
  int Decimals = 0; // the digits the text wrote after its point, zeros included ("1.50": 2)
};

void Normalise(TDecimal &D) {
  qsizetype Lead = 0;
  while (Lead < D.Digits.size() && D.Digits[Lead] == QLatin1Char('0'))
    ++Lead;
  D.Digits.remove(0, Lead);
  D.Point -= int(Lead);
  while (!D.Digits.isEmpty() && D.Digits.back() == QLatin1Char('0'))
    D.Digits.chop(1);
  if (D.Digits.isEmpty()) {
    D.Point = 0;
    D.Neg = false; // never a negative zero
  }
}

// A plain decimal text: an optional sign, digits with at most one point, at least one digit.
bool ParseDecimal(const QString &AText, TDecimal &D) {
  D = TDecimal();
  qsizetype i = 0;
  if (i < AText.size() && (AText[i] == QLatin1Char('-') || AText[i] == QLatin1Char('+')))
    D.Neg = AText[i++] == QLatin1Char('-');
  bool Point = false, Digit = false;
  int IntDigits = 0;
  for (; i < AText.size(); ++i) {
    QChar C = AText[i];
    if (C >= QLatin1Char('0') && C <= QLatin1Char('9')) {
      D.Digits += C;
      Digit = true;
      if (!Point)
        ++IntDigits;
      else
        ++D.Decimals;
    } else if (C == QLatin1Char('.') && !Point) {
      Point = true;
    } else {
      return false;
    }
  }
  if (!Digit || AText.size() > 1000)
    return false;
  D.Point = IntDigits;
  Normalise(D);
  return true;
}

// Keeps AKeep digits, the rest rounded half away from zero.
void RoundDigits(TDecimal &D, long AKeep) {
  if (AKeep >= D.Digits.size())
    return;
  if (AKeep < 0) {
    D.Digits.clear();
    Normalise(D);
    return;
  }
  bool Up = D.Digits[AKeep] >= QLatin1Char('5');
  D.Digits.truncate(AKeep);
  if (Up) {
    long i = AKeep - 1;
    while (i >= 0 && D.Digits[i] == QLatin1Char('9')) {
      D.Digits[i] = QLatin1Char('0');
      --i;
    }
    if (i < 0) {
      D.Digits.prepend(QLatin1Char('1'));
      ++D.Point;
    } else {
      D.Digits[i] = QChar(D.Digits[i].unicode() + 1);
    }
  }
  Normalise(D);
}

// The rule every figure read from a workbook cell passes: the amount its shown text reads as is
// taken only when it is the cell's own value AOwn rounded, half away from zero, to the decimals the
// text shows. A format may write digits of its own; they are taken where they say what the cell
// holds (a zero section written "0.00", whole pounds followed by ".00") and never where they make
// the text read as another amount ("Box 6" at 5, "0.00" at 1234, 1.5 shown as "1.502", 1234 scaled
// to "1"). A text with fewer decimals than the value is the value as shown: 1234.4 shown as "1234".
bool ReadsAs(const TDecimal &AShown, TDecimal AOwn) {
  RoundDigits(AOwn, long(AOwn.Point) + AShown.Decimals);
  return AShown.Neg == AOwn.Neg && AShown.Point == AOwn.Point && AShown.Digits == AOwn.Digits;
}

// The fraction cut off, toward zero.
void Truncate(TDecimal &D) {
  if (D.Point < D.Digits.size())
    D.Digits.truncate(std::max(D.Point, 0));
  Normalise(D);
}

// The plain text: "-1234.5", "0.25", "12".
QString PlainText(const TDecimal &D) {
  if (D.Digits.isEmpty())
    return QStringLiteral("0");
  QString Int, Frac;
  if (D.Point <= 0) {
    Int = QStringLiteral("0");
    Frac = QString(-D.Point, QLatin1Char('0')) + D.Digits;
  } else if (D.Point >= D.Digits.size()) {
    Int = D.Digits + QString(D.Point - D.Digits.size(), QLatin1Char('0'));
  } else {
    Int = D.Digits.left(D.Point);
    Frac = D.Digits.mid(D.Point);
  }
  QString Text = Int;
  if (!Frac.isEmpty())
    Text += QLatin1Char('.') + Frac;
  return D.Neg ? QLatin1Char('-') + Text : Text;
}

// The general form of a number: at most 15 significant digits, no trailing zeros.
QString GeneralText(TDecimal D) {
  RoundDigits(D, 15);
  return PlainText(D);
}

bool IsAsciiDigit(QChar C) { return C >= QLatin1Char('0') && C <= QLatin1Char('9'); }

// The first AAscii.size() characters of AText spell AAscii (upper-case ASCII), letter case aside. A
// character stands for a letter when its own upper or lower case is that letter: a text that shows
// as an error value ("#D\u0131V/0!" with a dotless i, "#\u017FPILL!" with a long s) is one to the
// user, whereas the platform's case folding takes the long s and not the dotless i.
bool StartsAsAscii(QStringView AText, QLatin1String AAscii) {
  if (AText.size() < AAscii.size())
    return false;
  for (qsizetype i = 0; i < AAscii.size(); ++i) {
    const char16_t Want = char16_t(AAscii[i].unicode()), Got = AText[i].unicode();
    if (Got == Want)
      continue;
    if (Want < u'A' || Want > u'Z')
      return false;
    if (AText[i].toUpper().unicode() != Want && AText[i].toLower().unicode() != Want + (u'a' - u'A'))
      return false;
  }
  return true;
}

// Texts a spreadsheet shows for an error value, the whole text and never its start ("#N/A 5" is no
// error value): read through NumericChars they would become a number ("#DIV/0!" gives 0), so they
// are refused as money.
bool IsErrorValueText(const QString &AText) {
  static const char *const Errors[] = {"#NULL!",    "#DIV/0!",       "#VALUE!", "#REF!",    "#NAME?", "#NUM!",
                                       "#N/A",      "#GETTING_DATA", "#FMT",    "#SPILL!",  "#CALC!", "#FIELD!",
                                       "#BLOCKED!", "#CONNECT!",     "#BUSY!",  "#UNKNOWN!"};
  for (const char *E : Errors) {
    const QLatin1String Error(E);
    if (AText.size() == Error.size() && StartsAsAscii(AText, Error))
      return true;
  }
  // An error code: "Err:" and its number ("Err:502").
  const QLatin1String Code("ERR:");
  if (AText.size() > Code.size() && StartsAsAscii(AText, Code) &&
      std::all_of(AText.cbegin() + Code.size(), AText.cend(), IsAsciiDigit))
    return true;
  // A column too narrow for its number shows only "#" marks.
  return !AText.isEmpty() && AText.count(QLatin1Char('#')) == AText.size();
}

// ---- Money text ----------------------------------------------------------------------------------
//
// A figure is read from the text the user sees. The rule is strict, because a figure read wrongly is
// sent to HMRC without a word: after the blanks, the thousands commas, enclosing brackets and one
// currency sign or code are taken away, one plain decimal number must remain, with an optional
// minus before it. Dates, times, fractions, exponents and digit groups split by blanks or letters
// ("01/06/2022", "1.23E+22", "Box 6 5000") hold several numbers and are refused, never joined.
//
// The text is scanned once, token by token, and refused at the first token that cannot belong to
// an amount: a figures file is outside input, and a file of 16 MB of one character must cost no
// more than reading it.

// More digits than this is no amount anybody keeps.
constexpr int MaxFigureDigits = 400;
// The longest number text that can hold them: the digits, a comma every three, a point.
constexpr qsizetype MaxNumberText = MaxFigureDigits + MaxFigureDigits / 3 + 1;

struct TMoneyToken {
  enum TKind { mtNumber, mtMinus, mtOpen, mtClose, mtCurrency, mtPercent, mtWord, mtOther } Kind = mtOther;
  QStringView Text; // the token as it stands in the text
};

bool IsBlank(QChar C) { return C.isSpace() || C.unicode() == 0x00A0 || C.unicode() == 0x202F || C.unicode() == 0x2007; }

// The percent signs a spreadsheet or a user may write: percent, per mille, the full-width and the
// Arabic percent.
bool IsPercent(QChar C) {
  return C == QLatin1Char('%') || C.unicode() == 0x2030 || C.unicode() == 0xFF05 || C.unicode() == 0x066A;
}

// A currency code counts only for the currencies whose signs are taken ("£", "$", "€"): any other
// letters beside a number ("BOX 6", "VAT 1000", "1,234.50 CR") say it is no plain amount.
bool IsCurrencyCode(QStringView AWord) { return AWord == u"GBP" || AWord == u"EUR" || AWord == u"USD"; }

// Cuts a text into numbers (runs of digits, commas and points that hold a digit), signs, brackets,
// currency signs or codes, percent signs and words, one at a time. Blanks only separate.
class TMoneyScanner {
public:
  explicit TMoneyScanner(QStringView AText) : FText(AText) {}

  // The next token; false at the end of the text.
  bool Next(TMoneyToken &AToken) {
    while (FPos < FText.size() && IsBlank(FText[FPos]))
      ++FPos;
    if (FPos >= FText.size())
      return false;
    const qsizetype Start = FPos;
    const QChar C = FText[FPos++];
    TMoneyToken::TKind Kind = TMoneyToken::mtOther;
    if (IsAsciiDigit(C) || C == QLatin1Char('.') || C == QLatin1Char(',')) {
      bool Digit = IsAsciiDigit(C);
      while (FPos < FText.size() &&
             (IsAsciiDigit(FText[FPos]) || FText[FPos] == QLatin1Char('.') || FText[FPos] == QLatin1Char(','))) {
        Digit = Digit || IsAsciiDigit(FText[FPos]);
        ++FPos;
      }
      Kind = Digit ? TMoneyToken::mtNumber : TMoneyToken::mtOther;
    } else if (C == QLatin1Char('-') || C.unicode() == 0x2212) {
      Kind = TMoneyToken::mtMinus;
    } else if (C == QLatin1Char('(')) {
      Kind = TMoneyToken::mtOpen;
    } else if (C == QLatin1Char(')')) {
      Kind = TMoneyToken::mtClose;
    } else if (C.unicode() == 0x00A3 || C == QLatin1Char('$') || C.unicode() == 0x20AC) {
      Kind = TMoneyToken::mtCurrency;
    } else if (IsPercent(C)) {
      Kind = TMoneyToken::mtPercent;
    } else if (C.isLetter()) {
      while (FPos < FText.size() && FText[FPos].isLetter())
        ++FPos;
      Kind = IsCurrencyCode(FText.mid(Start, FPos - Start)) ? TMoneyToken::mtCurrency : TMoneyToken::mtWord;
    }
    AToken.Kind = Kind;
    AToken.Text = FText.mid(Start, FPos - Start);
    return true;
  }

private:
  QStringView FText;
  qsizetype FPos = 0;
};

// One number: digits with commas only between thousands ("1,234,567.5"), at most one point, no
// comma after it. "1,2" is refused: in much of Europe it is one and a fifth.
bool ParseGroupedNumber(QStringView AText, TDecimal &D) {
  D = TDecimal();
  if (AText.size() > MaxNumberText)
    return false;
  const qsizetype Point = AText.indexOf(QLatin1Char('.'));
  const QStringView Int = Point < 0 ? AText : AText.left(Point);
  const QStringView Frac = Point < 0 ? QStringView() : AText.mid(Point + 1);
  if (Frac.contains(QLatin1Char('.')) || Frac.contains(QLatin1Char(',')))
    return false;
  QString Digits;
  // Groups are counted from the first comma on: the first group has one to three digits, every
  // later one exactly three.
  qsizetype Group = 0;
  bool Grouped = false;
  for (QChar C : Int) {
    if (C == QLatin1Char(',')) {
      if (Group == 0 || Group > 3 || (Grouped && Group != 3))
        return false;
      Grouped = true;
      Group = 0;
    } else {
      Digits += C;
      ++Group;
    }
  }
  if (Grouped && Group != 3)
    return false;
  const int IntDigits = int(Digits.size());
  Digits += Frac;
  if (Digits.size() > MaxFigureDigits || Digits.isEmpty())
    return false;
  D.Digits = Digits;
  D.Point = IntDigits;
  D.Decimals = int(Frac.size());
  Normalise(D);
  return true;
}

// A text cell or a line of a text file: one number, a minus before it or brackets around it (not
// both), and at most one currency sign or code (GBP, EUR, USD) at either end. Any other word or
// sign makes it no money: "Box 1,1000.50" is not £1.00, "20%" is not £20.00.
bool MoneyFromText(const QString &AText, TDecimal &D) {
  if (IsErrorValueText(AText))
    return false;
  TMoneyScanner Scanner(AText);
  TMoneyToken Token, Number;
  bool HasNumber = false;
  int Minus = 0, Open = 0, Close = 0, Currency = 0;
  while (Scanner.Next(Token)) {
    switch (Token.Kind) {
    case TMoneyToken::mtNumber:
      if (HasNumber)
        return false;
      HasNumber = true;
      Number = Token;
      break;
    case TMoneyToken::mtMinus:
      if (HasNumber || ++Minus > 1)
        return false;
      break;
    case TMoneyToken::mtOpen:
      if (HasNumber || ++Open > 1)
        return false;
      break;
    case TMoneyToken::mtClose:
      if (!HasNumber || ++Close > 1)
        return false;
      break;
    case TMoneyToken::mtCurrency:
      if (++Currency > 1)
        return false;
      break;
    case TMoneyToken::mtPercent:
    case TMoneyToken::mtWord:
    case TMoneyToken::mtOther:
      return false;
    }
  }
  if (!HasNumber || Open != Close || (Open && Minus))
    return false;
  if (!ParseGroupedNumber(Number.Text, D))
    return false;
  D.Neg = Minus || Open;
  Normalise(D);
  return true;
}

// A number cell holding AValue: the amount as shown, its sign from the stored value (ReadsAs then
// says whether it is the value). The words of the format ("Dr", "Cr", "GBP", "Total: ") may stand
// around it, and a zero shown without digits (the accounting formats' "-", an empty zero section)
// is zero; any other value shown without digits ("Credit", "see note") is not, and a number sign of
// another script (a full-width six, a half) is one that cannot be read. A date or a time is no amount,
// even when it shows one number ("Mar-24"), and neither is a percentage (0.2 shown as "20.00%").
bool MoneyFromNumberCell(const QString &AText, const TDecimal &AValue, bool ADateTime, TDecimal &D) {
  D = TDecimal();
  if (ADateTime || IsErrorValueText(AText))
    return false;
  TMoneyScanner Scanner(AText);
  TMoneyToken Token, Number;
  bool HasNumber = false;
  while (Scanner.Next(Token)) {
    if (Token.Kind == TMoneyToken::mtPercent)
      return false;
    if (Token.Kind == TMoneyToken::mtOther &&
        std::any_of(Token.Text.cbegin(), Token.Text.cend(), [](QChar C) { return C.isNumber(); }))
      return false;
    if (Token.Kind != TMoneyToken::mtNumber)
      continue;
    if (HasNumber)
      return false;
    HasNumber = true;
    Number = Token;
  }
  if (!HasNumber)
    return AValue.Digits.isEmpty();
  if (!ParseGroupedNumber(Number.Text, D))
    return false;
  D.Neg = AValue.Neg;
  Normalise(D);
  return true;
}

// The extension of the name part, from its last ".", is one of AExtensions (letter case ignored).
bool NameHasExtension(const QString &AFileName, std::initializer_list<const char *> AExtensions) {
  const QString Name = QFileInfo(AFileName).fileName();
  const qsizetype Dot = Name.lastIndexOf(QLatin1Char('.'));
  if (Dot < 0)
    return false;
  const QStringView Extension = QStringView(Name).mid(Dot);
  for (const char *E : AExtensions)
    if (Extension.compare(QLatin1String(E), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// A regular file (links followed) named with one of AExtensions.
bool HasExtension(const QString &AFileName, std::initializer_list<const char *> AExtensions) {
  return NameHasExtension(AFileName, AExtensions) && QFileInfo(AFileName).isFile();
}

const std::initializer_list<const char *> FiguresExtensions = {".csv", ".txt", ".xls", ".xlsm", ".xlsx"};

[[noreturn]] void CannotOpen(const QString &AFileName, const QString &AReason) {
  throw EVornalkError(QStringLiteral("The file \"%1\" cannot be opened: %2").arg(AFileName, AReason));
}

} // namespace

QStringList LoadTextLines(const QString &AFileName, qsizetype AMaxLines) {
  // The buffer is the file's size, not the limit's: most figures files are a few bytes.
  QByteArray Bytes;
  QString Error;
  switch (ReadRegularFile(AFileName, TFiguresReader::MaxTextFileSize, Bytes, Error)) {
  case TFileRead::frRead:
    break;
  case TFileRead::frTooLarge:
    throw EVornalkError(QStringLiteral("The file \"%1\" is too large to be a figures file.").arg(AFileName));
  case TFileRead::frCannotRead:
    throw EVornalkError(QStringLiteral("The file \"%1\" cannot be read: %2").arg(AFileName, Error));
  case TFileRead::frMissing:
  case TFileRead::frCannotOpen:
    CannotOpen(AFileName, Error);
  }
  QString Text;
  if (Bytes.startsWith("\xEF\xBB\xBF")) {
    Text = QString::fromUtf8(QByteArrayView(Bytes).sliced(3));
  } else if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
    QStringDecoder Decoder(Bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    Text = Decoder(QByteArrayView(Bytes).sliced(2));
  } else {
    QStringDecoder Utf8(QStringConverter::Utf8);
    Text = Utf8(Bytes);
    if (Utf8.hasError()) {
      Text = QString(); // not held twice while the other reading is made
      Text = Windows1252ToString(Bytes);
    }
  }
  Bytes = QByteArray();
  QStringList Lines;
  const QStringView View(Text);
  qsizetype Start = 0;
  while (Start < View.size() && (AMaxLines < 0 || Lines.size() < AMaxLines)) {
    qsizetype End = Start;
    while (End < View.size() && View[End] != QLatin1Char('\r') && View[End] != QLatin1Char('\n'))
      ++End;
    // A last line without a line break is a line; a final line break adds none.
    Lines << (Start == 0 && End == View.size() ? Text : View.sliced(Start, End - Start).toString());
    if (End < View.size() && View[End] == QLatin1Char('\r') && End + 1 < View.size() &&
        View[End + 1] == QLatin1Char('\n'))
      ++End;
    Start = End + 1;
  }
  return Lines;
}

TFiguresReader::TFiguresReader(int ADataCount) : FData(std::size_t(std::max(ADataCount, 0))) {}

TFiguresReader::~TFiguresReader() = default;

TFiguresIO_Data &TFiguresReader::Data(int AIndex) {
  if (AIndex < 0 || std::size_t(AIndex) >= FData.size())
    throw EVornalkError(QStringLiteral("Figure index %1 is out of range.").arg(AIndex));
  return FData[std::size_t(AIndex)];
}

const TFiguresIO_Data &TFiguresReader::Data(int AIndex) const {
  return const_cast<TFiguresReader *>(this)->Data(AIndex);
}

void TFiguresReader::Clear() {
  for (auto &D : FData)
    D = TFiguresIO_Data();
  FErrors.clear();
  FWarnings.clear();
}

bool TFiguresReader::DataIn_Null(int AIndex) const { return Data(AIndex).FIn_Null; }

TMoney TFiguresReader::DataOutAsFloat(int AIndex) const {
  TMoney Value = 0;
  if (!TryTextToMoney(NumericChars(Data(AIndex).FOut), Value))
    return std::numeric_limits<TMoney>::quiet_NaN();
  return Value;
}

QString TFiguresReader::DataOutAsString(int AIndex) const { return Data(AIndex).FOut; }

bool TFiguresReader::IsCSV(const QString &AFileName) { return HasExtension(AFileName, {".csv"}); }

bool TFiguresReader::IsTXT(const QString &AFileName) { return HasExtension(AFileName, {".txt"}); }

bool TFiguresReader::IsXLS(const QString &AFileName) { return HasExtension(AFileName, {".xls", ".xlsm", ".xlsx"}); }

bool TFiguresReader::ValidFile(const QString &AFileName) {
  return IsCSV(AFileName) || IsTXT(AFileName) || IsXLS(AFileName);
}

namespace {
bool RemovePrefix(const QString &APrefix, QString &AText) {
  if (!AText.startsWith(APrefix, Qt::CaseSensitive))
    return false;
  AText.remove(0, APrefix.size());
  return true;
}
} // namespace

bool TFiguresReader::PrefixedError(QString &AText) { return RemovePrefix(QStringLiteral("[ERROR]"), AText); }

bool TFiguresReader::PrefixedWarning(QString &AText) { return RemovePrefix(QStringLiteral("[WARNING]"), AText); }

void TFiguresReader::SetDataHint(int AIndex, const QString &AHint, const TFiguresHint &AShow, bool IsError) {
  if (IsError) {
    if (AIndex >= 0 && AIndex <= 255) {
      FErrors.insert(quint8(AIndex));
      FWarnings.remove(quint8(AIndex));
    }
  } else if (AIndex >= 0 && AIndex <= 255) {
    FWarnings.insert(quint8(AIndex));
  }
  if (AShow)
    AShow(AHint, IsError);
}

void TFiguresReader::SetDataOutAsFloat(int AIndex, const QString &AFloat, int ADigits) {
  TDecimal D;
  if (!ParseDecimal(AFloat.trimmed(), D))
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(AFloat));
  Data(AIndex).FOut = DecimalCurrencyText(PlainText(D), ADigits);
}

void TFiguresReader::SetNull(int AIndex, int ADigits, const QString &ANullHint, const TFiguresHint &AShow) {
  Data(AIndex).FIn_Null = true;
  SetDataOutAsFloat(AIndex, QStringLiteral("0"), ADigits);
  SetDataHint(AIndex, ANullHint, AShow, false);
}

bool TFiguresReader::CheckBlank(int AIndex, const TFiguresHint &AShow) {
  if (!Data(AIndex).FIn.isEmpty())
    return true;
  Data(AIndex).FOut = QStringLiteral("Blank value");
  SetDataHint(AIndex, QStringLiteral("The specified figure does not contain anything."), AShow, true);
  return false;
}

bool TFiguresReader::CheckMonetary(int AIndex, const TFiguresHint &AShow, QString &AValue,
                                   const TFiguresIO_Cell *ACell) {
  TFiguresIO_Data &D = Data(AIndex);
  TDecimal Parsed, Own;
  bool Money = false;
  if (!ACell)
    Money = MoneyFromText(D.FIn, Parsed);
  else if (ACell->Kind == TCellKind::ckNumber)
    Money = ParseDecimal(ACell->Value, Own) && MoneyFromNumberCell(D.FIn, Own, ACell->DateTime, Parsed) &&
            ReadsAs(Parsed, Own);
  else
    Money = MoneyFromText(D.FIn, Parsed) && MoneyFromText(ACell->Value, Own) && ReadsAs(Parsed, Own);
  if (Money) {
    AValue = PlainText(Parsed);
    return true;
  }
  D.FOut = D.FIn;
  SetDataHint(AIndex, QStringLiteral("The specified figure is not a monetary value."), AShow, true);
  return false;
}

void TFiguresReader::CheckDigits(int AIndex, int ADigits, const QString &AValue, const TFiguresHint &AShow) {
  TDecimal Value;
  ParseDecimal(AValue, Value);
  QString General = GeneralText(Value);
  qsizetype P = General.indexOf(QLatin1Char('.')) + 1; // 0 when there is none
  qsizetype L = General.size();
  TFiguresIO_Data &D = Data(AIndex);
  if (ADigits != 0) {
    SetDataOutAsFloat(AIndex, General, ADigits);
    if (P != 0 && L - P > ADigits)
      SetDataHint(AIndex,
                  QStringLiteral("The figure can only have 2 decimal places.\r%1 has been rounded to %2. Confirm this "
                                 "is correct.")
                      .arg(D.FIn, D.FOut),
                  AShow, false);
    return;
  }
  TDecimal Whole;
  ParseDecimal(General, Whole);
  if (P != 0)
    Truncate(Whole);
  SetDataOutAsFloat(AIndex, PlainText(Whole), 0);
  if (P != 0)
    SetDataHint(AIndex,
                QStringLiteral("The figure must be a whole number (0 decimal places).\r%1 has been rounded down to %2. "
                               "Confirm this is correct.")
                    .arg(D.FIn, D.FOut),
                AShow, false);
}

void TFiguresReader::CheckFigure(int AIndex, int ADigits, bool ACanBeNull, const QString &ANullHint,
                                 const TFiguresHint &AShow) {
  if (ACanBeNull && Data(AIndex).FIn.isEmpty()) {
    SetNull(AIndex, ADigits, ANullHint, AShow);
    return;
  }
  QString Value;
  if (CheckBlank(AIndex, AShow) && CheckMonetary(AIndex, AShow, Value))
    CheckDigits(AIndex, ADigits, Value, AShow);
}

void TFiguresReader::ReadCSVFigure(int AIndex, int ADigits, bool ACanBeNull, const QString &ANullHint,
                                   const TFiguresHint &AShow) {
  TFiguresIO_Data &D = Data(AIndex);
  D = TFiguresIO_Data();
  if (!FDataInTXT.isEmpty()) {
    const QString &First = FDataInTXT.first();
    if (CSVFieldCount(First, QLatin1Char(',')) < 2) {
      if (AIndex < FDataInTXT.size())
        D.FIn = TrimControl(FDataInTXT[AIndex]);
    } else if (AIndex < CSVFieldCount(First, QLatin1Char(','))) {
      D.FIn = TrimControl(CSVVariable(AIndex, First, QLatin1Char(',')));
    }
  }
  CheckFigure(AIndex, ADigits, ACanBeNull, ANullHint, AShow);
}

void TFiguresReader::ReadXLSFigure(int AIndex, int ADigits, bool ACanBeNull, const QString &ANullHint,
                                   const TFiguresHint &AShow, const QString &ASheet, const QString &ACell) {
  TFiguresIO_Data &D = Data(AIndex);
  D = TFiguresIO_Data();
  if (ACanBeNull && ASheet.isEmpty() && ACell.isEmpty()) {
    SetNull(AIndex, ADigits, ANullHint, AShow);
    return;
  }
  if (ASheet.isEmpty()) {
    D.FOut = QStringLiteral("Missing Sheet Name");
    SetDataHint(AIndex,
                QStringLiteral("Sheet Name is not selected.\rSelect the Sheet Name where the figure is located in the "
                               "spreadsheet."),
                AShow, true);
    return;
  }
  if (FDataInXLS.SheetIndex(ASheet) < 0) {
    D.FOut = QStringLiteral("Sheet not found");
    SetDataHint(AIndex,
                QStringLiteral("The Sheet Name cannot be found.\rSelect the Sheet Name where the figure is located in "
                               "the spreadsheet."),
                AShow, true);
    return;
  }
  if (ACell.isEmpty()) {
    D.FOut = QStringLiteral("Missing Cell");
    SetDataHint(AIndex,
                QStringLiteral("Cell is not specified.\rSpecify the Cell where the figure is located in the "
                               "spreadsheet."),
                AShow, true);
    return;
  }
  FDataInXLS.SetActiveSheetByName(ASheet);
  TFiguresIO_Cell Cell;
  try {
    int Row = 0, Col = 0;
    TWorkbook::CellReference(ACell, Row, Col);
    D.FIn = TrimControl(FDataInXLS.CellText(Row, Col));
    Cell.Kind = FDataInXLS.CellKind(Row, Col);
    // Trimmed as the shown text is: a text's invisible ends are no part of what it holds either.
    Cell.Value = TrimControl(FDataInXLS.CellValue(Row, Col));
    Cell.DateTime = FDataInXLS.CellShowsDateTime(Row, Col);
  } catch (const EVornalkError &) {
    D.FOut = QStringLiteral("Cell not found");
    SetDataHint(AIndex,
                QStringLiteral("The Cell cannot be found.\rSpecify the Cell where the figure is located in the "
                               "spreadsheet."),
                AShow, true);
    return;
  }
  // A number cell whose zero is shown as nothing (an empty zero section) is zero, not blank.
  bool ShownZero = Cell.Kind == TCellKind::ckNumber && Cell.Value == QLatin1String("0");
  QString Value;
  if ((ShownZero || CheckBlank(AIndex, AShow)) && CheckMonetary(AIndex, AShow, Value, &Cell))
    CheckDigits(AIndex, ADigits, Value, AShow);
}

void TFiguresReader::SetInputFile(const QString &AFileName) {
  Clear();
  // The file before goes first: whatever happens to the new one (not there, no figures file,
  // unreadable), no line or cell of the old file may be read as if it were the new file's.
  FDataInTXT.clear();
  FDataInXLS.Close();
  if (IsCSV(AFileName) || IsTXT(AFileName)) {
    // Only the lines a figure can come from are kept: the first, which may hold them all side by
    // side, and one per figure.
    FDataInTXT = LoadTextLines(AFileName, qsizetype(std::max<std::size_t>(FData.size(), 1)));
  } else if (IsXLS(AFileName)) {
    try {
      FDataInXLS.Open(AFileName);
      // Every sheet is read now, so a damaged sheet is reported here, with the file, and not later
      // as one figure's failure.
      int Active = FDataInXLS.ActiveSheet();
      for (int Sheet = 1; Sheet <= FDataInXLS.SheetCount(); ++Sheet)
        FDataInXLS.SetActiveSheet(Sheet);
      if (Active > 0)
        FDataInXLS.SetActiveSheet(Active);
    } catch (...) {
      // A workbook with a damaged sheet is not kept half read.
      FDataInXLS.Close();
      throw;
    }
  } else if (NameHasExtension(AFileName, FiguresExtensions) && QFileInfo::exists(AFileName)) {
    // Named as a figures file, but no regular file: a pipe, a folder, a device. The type tests
    // pass it over, so it would otherwise show nothing at all; it is refused here with the reason,
    // without being read or waited on.
    QFile File(AFileName);
    QString Error;
    if (!OpenRegularFile(File, Error))
      CannotOpen(AFileName, Error);
  }
}

QString TFiguresReader::XLS_CSV(const QString &ASheet, const QString &ACell) {
  return ASheet + QLatin1Char('|') + ACell;
}

// The cell never holds "|" (the windows refuse it) but a sheet name may: the setting is split at
// its last "|". A setting without "|" is a sheet with no cell.
QString TFiguresReader::XLS_Sheet(const QString &ACSV) {
  qsizetype Bar = ACSV.lastIndexOf(QLatin1Char('|'));
  return Bar < 0 ? ACSV : ACSV.left(Bar);
}

QString TFiguresReader::XLS_Cell(const QString &ACSV) {
  qsizetype Bar = ACSV.lastIndexOf(QLatin1Char('|'));
  return Bar < 0 ? QString() : ACSV.mid(Bar + 1);
}

QStringList TFiguresReader::XLS_SheetNames() const {
  QStringList Names;
  for (int Sheet = 1; Sheet <= FDataInXLS.SheetCount(); ++Sheet)
    Names << FDataInXLS.SheetName(Sheet);
  return Names;
}
