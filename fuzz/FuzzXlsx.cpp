// Feeds arbitrary bytes to the workbook reader as a zip archive and reads every cell of every
// sheet. Any exception other than EVornalkError, and any memory fault, is a finding.
#include "WorkbookRead.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize) {
  // Archives start with a local header; keep the fuzzer inside the XLSX reader.
  QByteArray Bytes("PK\x03\x04", 4);
  Bytes.append(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  if (ASize >= 4 && std::memcmp(AData, "PK", 2) == 0)
    Bytes = QByteArray(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  ReadWholeWorkbook(Bytes, QStringLiteral("fuzz.xlsx"));
  return 0;
}
