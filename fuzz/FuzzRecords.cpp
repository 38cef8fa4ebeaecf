// Feeds arbitrary bytes to the entity file reader and the three record readers, and checks what
// the lists read against the record's. Whatever reads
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

// The lists read only the members they show, without building the record: they must show what the
// record read from the same bytes shows, and refuse what it refuses.
template <typename T> void CheckEntry(TDataIO_Type AType, const QByteArray &ABytes) {
  std::optional<TDataIO_Entry> entry;
  std::unique_ptr<T> record;
  bool entryRaised = false, recordRaised = false;
  try {
    entry = EntityEntry(AType, ABytes);
  } catch (const EConvertError &) {
    entryRaised = true;
  }
  try {
    record = T::FromJsonString(EntityFileText(ABytes));
  } catch (const EConvertError &) {
    recordRaised = true;
  }
  if (entryRaised != recordRaised || entry.has_value() != bool(record))
    abort();
  if (!record)
    return;
  TDataIO_Entry expected = EntityEntryOf(*record);
  if (!entry->HasGUID) {
    // An agent without a GUID reads with a new one each time.
    expected.GUID.clear();
    expected.HasGUID = false;
  }
  if (entry->Name != expected.Name || entry->TaxNumber != expected.TaxNumber ||
      entry->AgentGUID != expected.AgentGUID || entry->GUID != expected.GUID || entry->HasGUID != expected.HasGUID ||
      entry->Active != expected.Active || entry->EnrolledIT != expected.EnrolledIT ||
      entry->EnrolledVAT != expected.EnrolledVAT)
    abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  const QByteArray bytes(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  const QString text = EntityFileText(bytes);
  CheckEntry<TJson_Agent>(TDataIO_Type::diotAgent, bytes);
  CheckEntry<TJson_Business>(TDataIO_Type::diotBusiness, bytes);
  CheckEntry<TJson_TaxPayer>(TDataIO_Type::diotTaxPayer, bytes);
  Check<TJson_Agent>(text);
  Check<TJson_Business>(text);
  Check<TJson_TaxPayer>(text);
  return 0;
}
