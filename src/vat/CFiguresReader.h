#pragma once
// The figures reader: a fixed number of money figures read from one figures file, a text file
// (".csv" or ".txt": one figure per line, or side by side on the first line) or a workbook (".xls",
// ".xlsm", ".xlsx": a sheet and a cell per figure), each checked and written as money text.
//
// It knows nothing of VAT: the callers say which figure may be missing, how many decimals it has,
// and where the figure's message goes (TFiguresHint: the windows show it on a panel and a label,
// see CFiguresIO). Core only: it links no Widgets.

#include "records/CShared_Types.h"
#include "workbook/CWorkbook.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// One figure.
struct TFiguresIO_Data {
  QString FIn;           // the text found, trimmed; empty when nothing was found
  bool FIn_Null = false; // the figure could be missing, was missing, and was taken as zero
  QString FOut;          // the money text, or the word that names what went wrong
};

// What a workbook cell holds beside its shown text. The figure is read from the shown text, and
// only where that reads as the cell's own value; a number cell's figure takes its sign from it.
struct TFiguresIO_Cell {
  TCellKind Kind = TCellKind::ckEmpty;
  QString Value;         // the cell's own value (TWorkbook::CellValue)
  bool DateTime = false; // a number its format shows as a date or a time
};

// Where a figure's message goes: its text (without the "[ERROR]"/"[WARNING]" prefix) and whether it
// is an error. May be empty: the message is then only recorded in the sets.
using TFiguresHint = std::function<void(const QString &AHint, bool AIsError)>;

// Figure indices 0 to 255.
using TFiguresIO_Set = QSet<quint8>;

class TFiguresReader {
public:
  explicit TFiguresReader(int ADataCount);
  virtual ~TFiguresReader();
  TFiguresReader(const TFiguresReader &) = delete;
  TFiguresReader &operator=(const TFiguresReader &) = delete;

  const TFiguresIO_Set &Errors() const { return FErrors; }
  const TFiguresIO_Set &Warnings() const { return FWarnings; }

  // Every figure empty, no errors, no warnings; the file read stays.
  void Clear();
  bool DataIn_Null(int AIndex) const;
  // The output as a number: the money text's value, NaN for the words of a failure.
  TMoney DataOutAsFloat(int AIndex) const;
  QString DataOutAsString(int AIndex) const;

  // File types by extension (letter case ignored) of an existing file.
  static bool IsCSV(const QString &AFileName);
  static bool IsTXT(const QString &AFileName);
  static bool IsXLS(const QString &AFileName);
  // True when AText begins with "[ERROR]" / "[WARNING]" (exact case), which is then removed.
  static bool PrefixedError(QString &AText);
  static bool PrefixedWarning(QString &AText);

  // Reads and checks figure AIndex of the current text file.
  void ReadCSVFigure(int AIndex, int ADigits, bool ACanBeNull, const QString &ANullHint, const TFiguresHint &AShow);
  // Reads and checks figure AIndex of the current workbook from sheet ASheet, cell ACell.
  void ReadXLSFigure(int AIndex, int ADigits, bool ACanBeNull, const QString &ANullHint, const TFiguresHint &AShow,
                     const QString &ASheet, const QString &ACell);
  // Records an error or a warning for a figure and passes it to AShow.
  void SetDataHint(int AIndex, const QString &AHint, const TFiguresHint &AShow, bool IsError);
  // FOut := the money text of the number written in AFloat with ADigits decimals, rounded half away
  // from zero. Raises EConvertError for a text that is no number.
  void SetDataOutAsFloat(int AIndex, const QString &AFloat, int ADigits);
  // Forgets the figures and the file read before, then loads the new file when it is a figures file.
  // A file that cannot be read raises EVornalkError and leaves nothing loaded.
  void SetInputFile(const QString &AFileName);
  static bool ValidFile(const QString &AFileName);

  // A stored workbook setting is the sheet, "|" and the cell.
  static QString XLS_Cell(const QString &ACSV);
  static QString XLS_Sheet(const QString &ACSV);
  static QString XLS_CSV(const QString &ASheet, const QString &ACell);
  // The current workbook's sheet names, in the workbook's order.
  QStringList XLS_SheetNames() const;

  // The text files' size limit: they are outside input.
  static constexpr qint64 MaxTextFileSize = 16 * 1024 * 1024;

private:
  bool CheckBlank(int AIndex, const TFiguresHint &AShow);
  // The figure's text as money (AValue: its plain decimal text). ACell is given for a workbook cell.
  bool CheckMonetary(int AIndex, const TFiguresHint &AShow, QString &AValue, const TFiguresIO_Cell *ACell = nullptr);
  void CheckDigits(int AIndex, int ADigits, const QString &AValue, const TFiguresHint &AShow);
  void SetNull(int AIndex, int ADigits, const QString &ANullHint, const TFiguresHint &AShow);
  void CheckFigure(int AIndex, int ADigits, bool ACanBeNull, const QString &ANullHint, const TFiguresHint &AShow);
  TFiguresIO_Data &Data(int AIndex);
  const TFiguresIO_Data &Data(int AIndex) const;

  std::vector<TFiguresIO_Data> FData;
  QStringList FDataInTXT;
  TWorkbook FDataInXLS;
  TFiguresIO_Set FErrors;
  TFiguresIO_Set FWarnings;
};

// The lines of a text file: line breaks CR LF, LF or CR; a UTF-8 or UTF-16 byte-order mark is
// honoured; without one, UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252. With
// AMaxLines at 0 or above, only the first AMaxLines lines are kept.
QStringList LoadTextLines(const QString &AFileName, qsizetype AMaxLines = -1);
