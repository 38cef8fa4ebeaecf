#include "vat/CFiguresIO.h"

#include "framework/CShared_Window.h"
#include "records/CGlobal.h"
#include "records/CShared_CSV.h"
#include "records/CShared_Files.h"
#include "records/CShared_Global.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStringDecoder>

#include <cmath>
#include <limits>

namespace {

const unsigned ErrorColor = 0x1500D7;   // red 215, green 0, blue 21
const unsigned WarningColor = 0x3A6CFF; // red 255, green 108, blue 58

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

void RoundToDecimals(TDecimal &D, int ADecimals) {
  RoundDigits(D, long(D.Point) + ADecimals);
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

// The money text: the number rounded to ADigits decimals on its digits, then written with the
// United Kingdom currency format.
QString MoneyText(TDecimal D, int ADigits) {
  RoundToDecimals(D, ADigits);
  TMoney Value = 0;
  if (!TryTextToMoney(PlainText(D), Value))
    Value = 0;
  return CurrencyText(Value, ADigits);
}

// Texts a spreadsheet shows for an error value: read through NumericChars they would become a
// number ("#DIV/0!" gives 0), so they are refused as money.
bool IsErrorValueText(const QString &AText) {
  static const char *const Errors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A",
                                       "#GETTING_DATA", "#FMT", "#SPILL!", "#CALC!", "#FIELD!", "#BLOCKED!",
                                       "#CONNECT!", "#BUSY!", "#UNKNOWN!"};
  QString Upper = AText.toUpper();
  for (const char *E : Errors)
    if (Upper == QLatin1String(E))
      return true;
  if (Upper.startsWith(QLatin1String("ERR:")))
    return true;
  // A column too narrow for its number shows only "#" marks.
  return !AText.isEmpty() && AText.count(QLatin1Char('#')) == AText.size();
}

// The figure's text made ready for NumericChars: a figure in brackets, "(1,234.50)", and one with
// the typographic minus U+2212 are negative.
QString SignedText(const QString &AText) {
  QString Text = AText;
  Text.replace(QChar(0x2212), QLatin1Char('-'));
  if (Text.size() >= 2 && Text.startsWith(QLatin1Char('(')) && Text.endsWith(QLatin1Char(')')))
    Text = QLatin1Char('-') + Text.mid(1, Text.size() - 2);
  return Text;
}

bool HasExtension(const QString &AFileName, std::initializer_list<const char *> AExtensions) {
  QFileInfo Info(AFileName);
  QString Name = Info.fileName();
  qsizetype Dot = Name.lastIndexOf(QLatin1Char('.'));
  if (Dot < 0)
    return false;
  QString Extension = Name.mid(Dot);
  bool Match = false;
  for (const char *E : AExtensions)
    Match = Match || Extension.compare(QLatin1String(E), Qt::CaseInsensitive) == 0;
  return Match && Info.isFile();
}

} // namespace

QStringList LoadTextLines(const QString &AFileName) {
  QFile File(AFileName);
  QString Error;
  if (!OpenRegularFile(File, Error))
    throw EVornalkError(QStringLiteral("The file \"%1\" cannot be opened: %2").arg(AFileName, Error));
  if (File.size() > TFiguresIO::MaxTextFileSize)
    throw EVornalkError(QStringLiteral("The file \"%1\" is too large to be a figures file.").arg(AFileName));
  QByteArray Bytes = File.read(TFiguresIO::MaxTextFileSize + 1);
  if (File.error() != QFileDevice::NoError)
    throw EVornalkError(QStringLiteral("The file \"%1\" cannot be read: %2").arg(AFileName, File.errorString()));
  QString Text;
  if (Bytes.startsWith("\xEF\xBB\xBF")) {
    Text = QString::fromUtf8(Bytes.mid(3));
  } else if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
    QStringDecoder Decoder(Bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    Text = Decoder(Bytes.mid(2));
  } else {
    QStringDecoder Utf8(QStringConverter::Utf8);
    Text = Utf8(Bytes);
    if (Utf8.hasError())
      Text = Windows1252ToString(Bytes);
  }
  QStringList Lines;
  QString Line;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    QChar C = Text[i];
    if (C == QLatin1Char('\r') || C == QLatin1Char('\n')) {
      Lines << Line;
      Line.clear();
      if (C == QLatin1Char('\r') && i + 1 < Text.size() && Text[i + 1] == QLatin1Char('\n'))
        ++i;
    } else {
      Line += C;
    }
  }
  // A last line without a line break is a line; a final line break adds none.
  if (!Line.isEmpty())
    Lines << Line;
  return Lines;
}

TFiguresIO::TFiguresIO(int ADataCount) : FData(std::size_t(std::max(ADataCount, 0))) {}

TFiguresIO::~TFiguresIO() = default;

TFiguresIO_Data &TFiguresIO::Data(int AIndex) {
  if (AIndex < 0 || std::size_t(AIndex) >= FData.size())
    throw EVornalkError(QStringLiteral("Figure index %1 is out of range.").arg(AIndex));
  return FData[std::size_t(AIndex)];
}

const TFiguresIO_Data &TFiguresIO::Data(int AIndex) const {
  return const_cast<TFiguresIO *>(this)->Data(AIndex);
}

void TFiguresIO::Clear() {
  for (auto &D : FData)
    D = TFiguresIO_Data();
  FErrors.clear();
  FWarnings.clear();
}

bool TFiguresIO::DataIn_Null(int AIndex) const {
  return Data(AIndex).FIn_Null;
}

TMoney TFiguresIO::DataOutAsFloat(int AIndex) const {
  TMoney Value = 0;
  if (!TryTextToMoney(NumericChars(Data(AIndex).FOut), Value))
    return std::numeric_limits<TMoney>::quiet_NaN();
  return Value;
}

QString TFiguresIO::DataOutAsString(int AIndex) const {
  return Data(AIndex).FOut;
}

bool TFiguresIO::IsCSV(const QString &AFileName) {
  return HasExtension(AFileName, {".csv"});
}

bool TFiguresIO::IsTXT(const QString &AFileName) {
  return HasExtension(AFileName, {".txt"});
}

bool TFiguresIO::IsXLS(const QString &AFileName) {
  return HasExtension(AFileName, {".xls", ".xlsm", ".xlsx"});
}

bool TFiguresIO::ValidFile(const QString &AFileName) {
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

bool TFiguresIO::PrefixedError(QString &AText) {
  return RemovePrefix(QStringLiteral("[ERROR]"), AText);
}

bool TFiguresIO::PrefixedWarning(QString &AText) {
  return RemovePrefix(QStringLiteral("[WARNING]"), AText);
}

void TFiguresIO::SetDataHint(int AIndex, const QString &AHint, QWidget *AHintPanel, QLabel *AIndicator,
                             bool IsError) {
  if (IsError) {
    if (AIndex >= 0 && AIndex <= 255) {
      FErrors.insert(quint8(AIndex));
      FWarnings.remove(quint8(AIndex));
    }
  } else if (AIndex >= 0 && AIndex <= 255) {
    FWarnings.insert(quint8(AIndex));
  }
  if (AHintPanel)
    AHintPanel->setToolTip((IsError ? QStringLiteral("[ERROR]") : QStringLiteral("[WARNING]")) + AHint);
  if (AIndicator) {
    QPalette Palette = AIndicator->palette();
    Palette.setColor(QPalette::Window, TColorToQColor(IsError ? ErrorColor : WarningColor));
    AIndicator->setAutoFillBackground(true);
    AIndicator->setPalette(Palette);
  }
}

void TFiguresIO::SetDataOutAsFloat(int AIndex, const QString &AFloat, int ADigits) {
  TDecimal D;
  if (!ParseDecimal(AFloat.trimmed(), D))
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(AFloat));
  Data(AIndex).FOut = MoneyText(D, std::clamp(ADigits, 0, 18));
}

void TFiguresIO::SetNull(int AIndex, int ADigits, const QString &ANullHint, QWidget *AHintPanel,
                         QLabel *AIndicator) {
  Data(AIndex).FIn_Null = true;
  SetDataOutAsFloat(AIndex, QStringLiteral("0"), ADigits);
  SetDataHint(AIndex, ANullHint, AHintPanel, AIndicator, false);
}

bool TFiguresIO::CheckBlank(int AIndex, QWidget *AHintPanel, QLabel *AIndicator) {
  if (!Data(AIndex).FIn.isEmpty())
    return true;
  Data(AIndex).FOut = QStringLiteral("Blank value");
  SetDataHint(AIndex, QStringLiteral("The specified figure does not contain anything."), AHintPanel, AIndicator, true);
  return false;
}

bool TFiguresIO::CheckMonetary(int AIndex, QWidget *AHintPanel, QLabel *AIndicator, QString &AValue) {
  TFiguresIO_Data &D = Data(AIndex);
  AValue = NumericChars(SignedText(D.FIn));
  TDecimal Parsed;
  if (!IsErrorValueText(D.FIn) && ParseDecimal(AValue, Parsed))
    return true;
  D.FOut = D.FIn;
  SetDataHint(AIndex, QStringLiteral("The specified figure is not a monetary value."), AHintPanel, AIndicator, true);
  return false;
}

void TFiguresIO::CheckDigits(int AIndex, int ADigits, const QString &AValue, QWidget *AHintPanel,
                             QLabel *AIndicator) {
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
                  AHintPanel, AIndicator, false);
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
                AHintPanel, AIndicator, false);
}

void TFiguresIO::CheckFigure(int AIndex, int ADigits, bool ACanBeNull, const QString &ANullHint, QWidget *AHintPanel,
                             QLabel *AIndicator) {
  if (ACanBeNull && Data(AIndex).FIn.isEmpty()) {
    SetNull(AIndex, ADigits, ANullHint, AHintPanel, AIndicator);
    return;
  }
  QString Value;
  if (CheckBlank(AIndex, AHintPanel, AIndicator) && CheckMonetary(AIndex, AHintPanel, AIndicator, Value))
    CheckDigits(AIndex, ADigits, Value, AHintPanel, AIndicator);
}

void TFiguresIO::ReadCSVFigure(int AIndex, int ADigits, bool ACanBeNull, const QString &ANullHint,
                               QWidget *AHintPanel, QLabel *AIndicator) {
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
  CheckFigure(AIndex, ADigits, ACanBeNull, ANullHint, AHintPanel, AIndicator);
}

void TFiguresIO::ReadXLSFigure(int AIndex, int ADigits, bool ACanBeNull, const QString &ANullHint,
                               QWidget *AHintPanel, QLabel *AIndicator, const QString &ASheet, const QString &ACell) {
  TFiguresIO_Data &D = Data(AIndex);
  D = TFiguresIO_Data();
  if (ACanBeNull && ASheet.isEmpty() && ACell.isEmpty()) {
    SetNull(AIndex, ADigits, ANullHint, AHintPanel, AIndicator);
    return;
  }
  if (ASheet.isEmpty()) {
    D.FOut = QStringLiteral("Missing Sheet Name");
    SetDataHint(AIndex,
                QStringLiteral("Sheet Name is not selected.\rSelect the Sheet Name where the figure is located in the "
                               "spreadsheet."),
                AHintPanel, AIndicator, true);
    return;
  }
  if (FDataInXLS.SheetIndex(ASheet) < 0) {
    D.FOut = QStringLiteral("Sheet not found");
    SetDataHint(AIndex,
                QStringLiteral("The Sheet Name cannot be found.\rSelect the Sheet Name where the figure is located in "
                               "the spreadsheet."),
                AHintPanel, AIndicator, true);
    return;
  }
  if (ACell.isEmpty()) {
    D.FOut = QStringLiteral("Missing Cell");
    SetDataHint(AIndex,
                QStringLiteral("Cell is not specified.\rSpecify the Cell where the figure is located in the "
                               "spreadsheet."),
                AHintPanel, AIndicator, true);
    return;
  }
  FDataInXLS.SetActiveSheetByName(ASheet);
  try {
    int Row = 0, Col = 0;
    TWorkbook::CellReference(ACell, Row, Col);
    D.FIn = TrimControl(FDataInXLS.CellText(Row, Col));
  } catch (const EVornalkError &) {
    D.FOut = QStringLiteral("Cell not found");
    SetDataHint(AIndex,
                QStringLiteral("The Cell cannot be found.\rSpecify the Cell where the figure is located in the "
                               "spreadsheet."),
                AHintPanel, AIndicator, true);
    return;
  }
  QString Value;
  if (CheckBlank(AIndex, AHintPanel, AIndicator) && CheckMonetary(AIndex, AHintPanel, AIndicator, Value))
    CheckDigits(AIndex, ADigits, Value, AHintPanel, AIndicator);
}

void TFiguresIO::SetInputFile(const QString &AFileName) {
  Clear();
  // The file before goes first: whatever happens to the new one (not there, no figures file,
  // unreadable), no line or cell of the old file may be read as if it were the new file's.
  FDataInTXT.clear();
  FDataInXLS.Close();
  if (IsCSV(AFileName) || IsTXT(AFileName)) {
    FDataInTXT = LoadTextLines(AFileName);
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
  }
}

QString TFiguresIO::XLS_CSV(const QString &ASheet, const QString &ACell) {
  return ASheet + QLatin1Char('|') + ACell;
}

// The cell never holds "|" (the windows refuse it) but a sheet name may: the setting is split at
// its last "|". A setting without "|" is a sheet with no cell.
QString TFiguresIO::XLS_Sheet(const QString &ACSV) {
  qsizetype Bar = ACSV.lastIndexOf(QLatin1Char('|'));
  return Bar < 0 ? ACSV : ACSV.left(Bar);
}

QString TFiguresIO::XLS_Cell(const QString &ACSV) {
  qsizetype Bar = ACSV.lastIndexOf(QLatin1Char('|'));
  return Bar < 0 ? QString() : ACSV.mid(Bar + 1);
}

void TFiguresIO::XLS_GetSheetNames(QComboBox *ASheetCombo) const {
  if (!ASheetCombo)
    return;
  for (int Sheet = 1; Sheet <= FDataInXLS.SheetCount(); ++Sheet)
    ASheetCombo->addItem(FDataInXLS.SheetName(Sheet));
}
