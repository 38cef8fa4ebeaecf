#pragma once
// What the workbook fuzz targets do with their input: open it and read every cell of every sheet
// (at most 200 rows and 50 columns a sheet, to keep each run short). Any exception other than
// EVornalkError, and any memory fault, is a finding.

#include "workbook/CWorkbook.h"

#include <algorithm>

inline void ReadWholeWorkbook(const QByteArray &ABytes, const QString &AFileName) {
  TWorkbook Book;
  try {
    Book.OpenData(ABytes, AFileName);
    for (int Sheet = 1; Sheet <= Book.SheetCount(); ++Sheet) {
      Book.SetActiveSheet(Sheet);
      const int Rows = std::min(Book.RowCount(), 200), Cols = std::min(Book.ColCount(), 50);
      for (int Row = 1; Row <= Rows; ++Row)
        for (int Col = 1; Col <= Cols; ++Col)
          (void)Book.CellText(Row, Col);
    }
  } catch (const EVornalkError &) {
  }
}
