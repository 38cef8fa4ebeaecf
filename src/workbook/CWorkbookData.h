#pragma once
// Inside the workbook layer: what the XLSX and XLS readers fill in. Not for other units.

#include "workbook/CWorkbook.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct zip;

struct TCell {
  double Number = 0;        // ckNumber; ckBoolean 0 or 1
  std::uint32_t Row = 0;    // from 1
  std::uint32_t Xf = 0;     // style index
  std::uint32_t String = 0; // ckText, ckError: index into TWorkbook::TData::Strings
  std::uint16_t Col = 0;    // from 1
  TCellKind Kind = TCellKind::ckEmpty;
};

// The cells of one sheet, packed: a sheet of a million rows costs little more than its values.
// Each cell is a tag byte (kind, value form, style width), the column, the style and the value
// in as few bytes as give it back exactly: most figures are whole numbers of pence, stored as a
// 32-bit integer and a power of ten. Rows are found by a binary search in the row index, cells by
// a walk along their row. The bytes live in blocks of a bounded size, so growing never holds two
// copies of them.
class TCellStore {
public:
  // Adds a cell while the sheet is read. Cells normally come in order; any that do not (and all
  // after them) are kept aside and sorted in by Finish, a later cell of an address replacing an
  // earlier one.
  void Add(const TCell &ACell);
  void Finish();
  void Clear();
  // The cell at that address; false when the sheet holds none there.
  bool Find(std::uint32_t ARow, std::uint32_t ACol, TCell &ACell) const;
  void ForEach(const std::function<void(const TCell &)> &AVisit) const;
  int MaxRow() const { return FMaxRow; }
  int MaxCol() const { return FMaxCol; }

private:
  static constexpr std::uint32_t BlockBits = 20, BlockSize = 1u << BlockBits, MaxCellBytes = 16;
  struct TRowStart {
    std::uint32_t Row;
    std::uint32_t Offset;
  };
  void Encode(const TCell &ACell);
  // Decodes the cell at AOffset (past any block jump) and moves AOffset past it.
  void Decode(std::uint32_t &AOffset, std::uint32_t ARow, TCell &ACell) const;
  std::uint32_t RowEnd(std::size_t ARowIndex) const;

  // Each block holds up to BlockSize bytes; it grows as it fills, so a small sheet stays small.
  std::vector<std::vector<std::uint8_t>> FBlocks;
  std::vector<TRowStart> FRows;
  std::uint32_t FEnd = 0; // offset of the next byte to write
  std::vector<TCell> FLoose;
  std::uint32_t FLastRow = 0, FLastCol = 0;
  int FMaxRow = 0, FMaxCol = 0;
  // Where the last search ended, so reading a row cell by cell walks it once.
  mutable std::size_t FHintRow = 0;
  mutable std::uint32_t FHintOffset = 0, FHintCol = 0;
  mutable bool FHint = false;
};

struct TColumnWidth {
  std::uint16_t First = 0, Last = 0; // columns from 1
  double Width = 0;                  // as TWorkbook::ColumnWidth
};

struct TSheet {
  QString Name;
  bool Hidden = false;
  bool Loaded = false;
  TCellStore Cells;
  std::vector<TColumnWidth> Widths; // in the file's order; a later entry wins
  double DefaultWidth = 0;          // 0: the file gives none

  // Adds a column width read from the file, ignoring nonsense. The ends come as read (an XLSX
  // gives any number there) and must lie within the sheet's columns before they become whole
  // numbers: converting a value beyond the type's range is undefined.
  void AddWidth(double AFirst, double ALast, double AWidth) {
    if (!(AFirst >= 1 && AFirst <= ALast && ALast <= 16384) || !SaneWidth(AWidth) || Widths.size() >= 16384)
      return;
    Widths.push_back({std::uint16_t(AFirst), std::uint16_t(ALast), AWidth});
  }
  // Sets the width of columns the file gives none; false when the width is not one a column can
  // have (0 would read as "none given").
  bool SetDefaultWidth(double AWidth) {
    if (!(AWidth > 0 && SaneWidth(AWidth)))
      return false;
    DefaultWidth = AWidth;
    return true;
  }
  // The same from a count of digits, which leaves out the cell's margins of 5 pixels on either
  // side (5/7 of a digit).
  bool SetDefaultDigits(double ADigits) {
    return SaneWidth(ADigits) && SetDefaultWidth(std::min(255.0, ADigits + 5.0 / 7));
  }
  static bool SaneWidth(double AWidth) { return AWidth >= 0 && AWidth <= 255; }
  QString Part;          // XLSX: the sheet's part in the archive
  std::uint32_t Offset = 0; // XLS: the stream offset of the sheet's first record
};

struct TStyle {
  int FormatId = 0;
  TCellAlignment Alignment;
};

struct TWorkbook::TData {
  enum class TKind { wkXlsx, wkXls } Kind = TKind::wkXlsx;
  QString Name;          // for messages
  QByteArray Bytes;      // XLSX: the archive when read from memory; XLS: the workbook stream
  QString FileName;      // XLSX: the archive's file when read from a file
  std::shared_ptr<struct zip> Zip; // XLSX: the open archive, from Bytes or FileName, until all sheets are loaded
  std::vector<TSheet> Sheets;
  int Active = 0;        // index into Sheets
  bool Date1904 = false;
  std::vector<QString> Strings; // shared strings first, then the other texts of loaded sheets
  std::size_t SharedCount = 0;  // how many of Strings are the file's shared strings
  std::vector<TStyle> Styles;
  QHash<int, QString> Formats;  // the file's own format codes by id
  qint64 Unpacked = 0;          // bytes unpacked from the archive so far, all parts together
  qint64 CellsLoaded = 0;       // cells of all loaded sheets together

  // Counts a cell against the whole workbook's limit.
  void CountCell() {
    if (++CellsLoaded > TWorkbook::MaxCells)
      TooLarge();
  }

  QString FormatCode(std::uint32_t AXf) const;
  void LoadSheet(TSheet &ASheet);
  void FinishSheet(TSheet &ASheet);
  // An XLSX's archive is closed once every sheet is loaded: nothing more is read from it.
  void CloseArchiveWhenLoaded();
  [[noreturn]] void Damaged() const;
  [[noreturn]] void TooLarge() const;
  std::uint32_t AddString(const QString &AText);
};

// The XLSX reader (CWorkbook.cpp) and the XLS reader (CWorkbookBiff.cpp).
void XlsxOpen(TWorkbook::TData &AData);
void XlsxLoadSheet(TWorkbook::TData &AData, TSheet &ASheet);
void XlsOpen(TWorkbook::TData &AData, const QByteArray &AFile);
void XlsLoadSheet(TWorkbook::TData &AData, TSheet &ASheet);
// A BIFF2-4 file, which has no container: only recognised, to say it is in an old format.
bool IsOldBiff(const QByteArray &AFile);
[[noreturn]] void XlsOldFormat(TWorkbook::TData &AData);

// Error texts of the error codes, shared by both readers.
QString ErrorCodeText(int ACode);
