#pragma once
// The workbook layer: reads XLSX, XLSM and XLS (BIFF8) files and gives what the figures reader and
// the workbook preview need of them: the sheets, the active sheet, cell references, and the text of
// a cell as the spreadsheet shows it (the value under its number format).
//
// Workbooks are outside input: every reader here checks bounds and sizes, and any file it cannot
// read (damaged, truncated, password-protected, no workbook at all) raises EVornalkError with a
// message that says so. The format is taken from the file's content, never from its extension, so
// an XLS file saved under a .xlsx name still opens.

#include "records/CShared_Types.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// What a cell holds.
enum class TCellKind : unsigned char { ckEmpty, ckNumber, ckText, ckBoolean, ckError };

// A cell's own alignment; the "general" ones leave it to the value's kind.
enum class THorizontalAlignment { haGeneral, haLeft, haCenter, haRight };
enum class TVerticalAlignment { vaBottom, vaCenter, vaTop };

struct TCellAlignment {
  THorizontalAlignment Horizontal = THorizontalAlignment::haGeneral;
  TVerticalAlignment Vertical = TVerticalAlignment::vaBottom;
  bool Wrap = false;
};

class TWorkbook {
public:
  TWorkbook();
  ~TWorkbook();
  TWorkbook(const TWorkbook &) = delete;
  TWorkbook &operator=(const TWorkbook &) = delete;

  // Opens a workbook file, replacing the one open before. When this raises, no workbook is open:
  // the one before is gone too, so it can never answer for a file that could not be read. An
  // XLSX stays open as a file until each of its sheets has been read (a sheet is read when first
  // made active); an XLS is read whole.
  void Open(const QString &AFileName);
  // Opens a workbook held in memory, as Open does; AName only names it in messages.
  void OpenData(const QByteArray &AData, const QString &AName);
  // Forgets the workbook: no sheets.
  void Close();

  // Sheets are numbered from 1.
  int SheetCount() const;
  QString SheetName(int ASheet) const;
  // Whether the spreadsheet program hides the sheet (its cells can still be read).
  bool SheetHidden(int ASheet) const;
  // The number of the sheet of that name (letter case ignored), -1 when there is none.
  int SheetIndex(const QString &AName) const;
  // The active sheet: the one the file was saved with, until it is changed.
  int ActiveSheet() const;
  void SetActiveSheet(int ASheet);
  // Makes the named sheet active; false (nothing changed) when there is no such sheet.
  bool SetActiveSheetByName(const QString &AName);

  // "B7" or "$B$7" (letters in either case) to a row and a column, both from 1. Raises
  // EVornalkError for a text that is no cell reference or lies outside a sheet.
  static void CellReference(const QString &AReference, int &ARow, int &ACol);
  // Row and column (from 1) to "B7".
  static QString CellAddress(int ARow, int ACol);
  // Column 1 = "A", 27 = "AA".
  static QString ColumnLetters(int ACol);

  // Cells of the active sheet, row and column from 1. The text is empty for an empty cell.
  QString CellText(int ARow, int ACol) const;
  // The cell's own value as text, before its number format: a number as PlainNumberText writes it
  // ("1234.5", never an exponent), a text as it stands, a Boolean or an error as shown.
  QString CellValue(int ARow, int ACol) const;
  TCellKind CellKind(int ARow, int ACol) const;
  // Whether a number cell's format shows its value as a date or a time rather than as an amount.
  bool CellShowsDateTime(int ARow, int ACol) const;
  TCellAlignment CellAlignment(int ARow, int ACol) const;
  // The width of a column (from 1) of the active sheet as the file gives it, for the column or as
  // the sheet's default: in characters of the sheet's standard digit, with the cell's margins.
  // 0 when the file gives none.
  double ColumnWidth(int ACol) const;
  // The last row and column of the active sheet that hold a cell (0 for an empty sheet).
  int RowCount() const;
  int ColCount() const;
  // Visits each cell the active sheet holds, by row, then column; the empty ones between are
  // skipped, so a sheet with one far-away cell costs one visit, not a whole rectangle.
  void ForEachCell(const std::function<void(int ARow, int ACol)> &AVisit) const;

  // Limits for outside input. The unpacked size and the cells are counted over the whole
  // workbook (every part read, every sheet loaded), so many sheets cannot multiply them.
  static constexpr qint64 MaxFileSize = 256LL * 1024 * 1024;
  static constexpr qint64 MaxUnpackedSize = 1024LL * 1024 * 1024;
  static constexpr qint64 MaxCells = 32LL * 1024 * 1024;

  struct TData;

private:
  // Loads the active sheet of a workbook just read and makes it the open one.
  void Adopt(std::unique_ptr<TData> AData);
  std::unique_ptr<TData> FData;
};
