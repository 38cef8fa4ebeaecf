#pragma once
// Inside the workbook layer: what the XLSX and XLS readers fill in. Not for other units.

#include "workbook/CWorkbook.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

struct TCell {
  double Number = 0;        // ckNumber; ckBoolean 0 or 1
  std::uint32_t Row = 0;    // from 1
  std::uint32_t Xf = 0;     // style index
  std::uint32_t String = 0; // ckText, ckError: index into TWorkbook::TData::Strings
  std::uint16_t Col = 0;    // from 1
  TCellKind Kind = TCellKind::ckEmpty;
};

struct TSheet {
  QString Name;
  bool Loaded = false;
  std::vector<TCell> Cells; // sorted by row, then column
  int MaxRow = 0, MaxCol = 0;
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
  QByteArray Bytes;      // XLSX: the archive; XLS: the workbook stream
  std::vector<TSheet> Sheets;
  int Active = 0;        // index into Sheets
  bool Date1904 = false;
  std::vector<QString> Strings; // shared strings first, then the other texts of loaded sheets
  std::size_t SharedCount = 0;  // how many of Strings are the file's shared strings
  std::vector<TStyle> Styles;
  QHash<int, QString> Formats;  // the file's own format codes by id

  QString FormatCode(std::uint32_t AXf) const;
  void LoadSheet(TSheet &ASheet);
  void FinishSheet(TSheet &ASheet);
  [[noreturn]] void Damaged() const;
  [[noreturn]] void TooLarge() const;
  std::uint32_t AddString(const QString &AText);
};

// The XLSX reader (CWorkbook.cpp) and the XLS reader (CWorkbookBiff.cpp).
void XlsxOpen(TWorkbook::TData &AData);
void XlsxLoadSheet(TWorkbook::TData &AData, TSheet &ASheet);
void XlsOpen(TWorkbook::TData &AData, const QByteArray &AFile);
void XlsLoadSheet(TWorkbook::TData &AData, TSheet &ASheet);

// Error texts of the error codes, shared by both readers.
QString ErrorCodeText(int ACode);
