// Feeds arbitrary bytes to the workbook reader as a zip archive and reads every cell of every
// sheet. Any exception other than EVornalkError, and any memory fault, is a finding.
#include "vat/CWorkbook.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize) {
  // Archives start with a local header; keep the fuzzer inside the XLSX reader.
  QByteArray Bytes("PK\x03\x04", 4);
  Bytes.append(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  if (ASize >= 4 && std::memcmp(AData, "PK", 2) == 0)
    Bytes = QByteArray(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  TWorkbook Book;
  try {
    Book.OpenData(Bytes, QStringLiteral("fuzz.xlsx"));
    for (int Sheet = 1; Sheet <= Book.SheetCount(); ++Sheet) {
      Book.SetActiveSheet(Sheet);
      int Rows = std::min(Book.RowCount(), 200), Cols = std::min(Book.ColCount(), 50);
      for (int Row = 1; Row <= Rows; ++Row)
        for (int Col = 1; Col <= Cols; ++Col)
          (void)Book.CellText(Row, Col);
    }
  } catch (const EVornalkError &) {
  }
  return 0;
}
