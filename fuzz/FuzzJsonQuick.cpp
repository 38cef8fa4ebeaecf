// Holds the quick JSON reader to the full parser over arbitrary bytes: wherever the quick one
// answers, from the bytes or from their text, it must give exactly what the full parser gives for
// the same bytes or for the text's UTF-8 (the value tree, and the members a record takes). It may
// leave anything to the full parser.
#include "records/CShared_Json.h"
#include "records/CShared_JsonQuick.h"

#include <QByteArray>
#include <cstdlib>

namespace {

const char *const Names[] = {"name", "vrn", "gUID", "active", "a"};
constexpr int NameCount = 5;

bool Same(const std::vector<TJsonMemberValue> &A, const std::vector<TJsonMemberValue> &B) {
  if (A.size() != B.size())
    return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i].HasText != B[i].HasText || A[i].Text != B[i].Text || A[i].HasBoolean != B[i].HasBoolean ||
        A[i].Boolean != B[i].Boolean)
      return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize) {
  const QByteArray bytes(reinterpret_cast<const char *>(AData), qsizetype(ASize));
  // Text is read as its UTF-8 (decoding drops a byte-order mark, which the full parser would skip).
  const QString text = QString::fromUtf8(bytes);
  for (bool fromText : {false, true}) {
    const QByteArray source = fromText ? text.toUtf8() : bytes;
    const std::optional<TJsonValue> full = JsonParseFull(source);
    const std::optional<std::vector<TJsonMemberValue>> fullMembers = JsonObjectMembersFull(source, Names, NameCount);
    TJsonValue tree;
    if (fromText ? JsonQuickParse(QStringView(text), tree) : JsonQuickParse(QByteArrayView(bytes), tree))
      if (!full || tree.ToJsonString() != full->ToJsonString()) // the writer's text is one to one with the tree
        abort();
    std::vector<TJsonMemberValue> values;
    if (fromText ? JsonQuickMembers(QStringView(text), Names, NameCount, values)
                 : JsonQuickMembers(QByteArrayView(bytes), Names, NameCount, values))
      if (!fullMembers || !Same(values, *fullMembers))
        abort();
  }
  return 0;
}
