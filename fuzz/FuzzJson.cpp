// Feeds arbitrary bytes to the JSON reader. The first line is taken as a lookup path, the rest as
// the JSON text. Whatever parses must write out as ASCII and read back to the same text.
#include "records/CShared_Json.h"
#include "records/CShared_Types.h"

#include <QByteArray>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  const QByteArray bytes(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  const qsizetype cut = bytes.indexOf('\n');
  const QString path = cut < 0 ? QString() : QString::fromUtf8(bytes.left(cut));
  const QByteArray body = cut < 0 ? bytes : bytes.mid(cut + 1);

  std::optional<TJsonValue> raw = JsonParseUtf8(body);
  const QString text = QString::fromUtf8(body);
  std::optional<TJsonValue> root = JsonParse(text);
  if (root) {
    const QString written = root->ToJsonString();
    for (QChar c : written)
      if (c.unicode() > 0x7F)
        abort();
    std::optional<TJsonValue> again = JsonParse(written);
    if (!again || again->ToJsonString() != written)
      abort();
    JsonFindValue(&*root, path);
  }
  if (raw && !root)
    abort(); // valid UTF-8 that parsed must parse again as text
  IsEmptyJson(text);
  try {
    JsonValueText(text, path);
  } catch (const EConvertError &) {
  }
  try {
    JsonObjectFromString(text);
  } catch (const EConvertError &) {
  }
  return 0;
}
