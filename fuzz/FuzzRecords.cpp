// Feeds arbitrary bytes to the entity file reader and the three record readers, and checks the
// name the lists read against the record's. Whatever reads
// as a record must write out as ASCII and read back to the same text; its address lines must
// survive a round trip through comma text.
#include "records/CCommaText.h"
#include "records/CDataIO.h"
#include "records/CJson_Agent.h"
#include "records/CJson_Business.h"
#include "records/CJson_TaxPayer.h"
#include "records/CShared_Json.h"

#include <cstdlib>

namespace {

template <typename T> void Check(const QString &AText) {
  std::unique_ptr<T> record;
  try {
    record = T::FromJsonString(AText);
  } catch (const EConvertError &) {
    return;
  }
  if (!record)
    return;
  const QString written = record->ToJsonString();
  for (QChar c : written)
    if (c.unicode() > 0x7F)
      abort();
  std::unique_ptr<T> again = T::FromJsonString(written);
  if (!again || again->ToJsonString() != written)
    abort();
  const QString address = record->Address();
  if (!address.contains(QChar(0))) {
    const QStringList lines = CommaTextToLines(address);
    if (CommaTextToLines(CommaTextFromLines(lines)) != lines)
      abort();
  }
}

} // namespace

// The lists read only the name, without building the record, from the text or straight from
// UTF-8 bytes: every way must agree with the record.
void CheckName(const QString &AText, const QByteArray *AUtf8) {
  std::optional<QString> name;
  bool scanRaised = false, recordRaised = false;
  try {
    name = AUtf8 ? JsonObjectMemberText(QByteArrayView(*AUtf8), u"name") : JsonObjectMemberText(AText, u"name");
  } catch (const EConvertError &) {
    scanRaised = true;
  }
  std::unique_ptr<TJson_TaxPayer> record;
  try {
    record = TJson_TaxPayer::FromJsonString(AText);
  } catch (const EConvertError &) {
    recordRaised = true;
  }
  if (scanRaised != recordRaised || name.has_value() != bool(record) || (record && *name != record->Name()))
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  const QByteArray bytes(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  const QString text = EntityFileText(bytes);
  CheckName(text, nullptr);
  CheckName(QString::fromUtf8(bytes), &bytes);
  Check<TJson_Agent>(text);
  Check<TJson_Business>(text);
  Check<TJson_TaxPayer>(text);
  return 0;
}
