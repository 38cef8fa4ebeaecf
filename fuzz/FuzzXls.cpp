// Feeds arbitrary bytes to the workbook reader as a compound file and reads every cell of every
// sheet. Any exception other than EVornalkError, and any memory fault, is a finding.
#include "WorkbookRead.h"

#include <cstdint>
#include <cstring>

// libgsf itself loses a few bytes on some malformed compound-file directories (inside
// gsf_infile_msole_new, before any of our code runs); that is not a finding of ours. GLib is built
// without frame pointers, so the full (slow) unwinder is needed for the suppression to see that
// frame.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:gsf_infile_msole_new\n";
}
extern "C" const char *__asan_default_options() {
  return "fast_unwind_on_malloc=0";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize) {
  static const char Signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  QByteArray Bytes(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  if (ASize < 8 || std::memcmp(AData, Signature, 8) != 0)
    Bytes.prepend(QByteArray(Signature, 8));
  ReadWholeWorkbook(Bytes, QStringLiteral("fuzz.xls"));
  return 0;
}
