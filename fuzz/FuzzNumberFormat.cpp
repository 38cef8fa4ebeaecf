// Arbitrary format codes (and the value's bytes) through the number-format renderer.
#include "workbook/CNumberFormat.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize) {
  // Needs eight bytes for the double and one for the 1904 flag. The format code is whatever
  // follows and may be empty.
  if (ASize < 9)
    return 0;
  double Value;
  // memcpy copies the bytes as they are, so any bit pattern can reach the renderer, including NaN
  // and infinities.
  std::memcpy(&Value, AData, sizeof Value);
  bool Date1904 = AData[8] & 1;
  QString Format = QString::fromUtf8(reinterpret_cast<const char *>(AData + 9), qsizetype(ASize - 9));
  (void)FormatNumberText(Value, Format, Date1904);
  (void)FormatTextText(QStringLiteral("text"), Format);
  (void)GeneralNumberText(Value);
  return 0;
}
