#pragma once
// The quick JSON reader. The record files and most answers are plain ASCII JSON, and the full
// parser spends most of its time on what they never hold; this reader takes them in one pass over
// the bytes (or the UTF-16 text), straight into the value tree or the members a record takes.
//
// It reads only what it is sure of and gives up (false, the outputs then undefined) on anything
// else, which the full parser then reads as it always has: any character outside ASCII (a
// byte-order mark among them), a control character or a NUL anywhere, any syntax error, a lone
// surrogate escape, a number that might not fit a double, nesting deeper than 512 levels. Where it
// answers, the answer is the full parser's: so it may be wrong only by giving up too often.

#include "records/CShared_Json.h"

#include <QByteArrayView>
#include <QStringView>
#include <type_traits>
#include <vector>

// The value the text holds.
bool JsonQuickParse(QByteArrayView AUtf8, TJsonValue &ARoot);
bool JsonQuickParse(QStringView AText, TJsonValue &ARoot);

// What JsonObjectMembers gives for a text whose root is an object; gives up on any other root.
// ANames must be ASCII (it gives up otherwise); AValues gets one value per name.
bool JsonQuickMembers(QByteArrayView AUtf8, const char *const *ANames, int ACount,
                      std::vector<TJsonMemberValue> &AValues);
bool JsonQuickMembers(QStringView AText, const char *const *ANames, int ACount, std::vector<TJsonMemberValue> &AValues);

// Whether the ALength units at AName spell the ASCII name AWanted, the letters A to Z in any case
// (how both readers match a record's member names). A unit outside ASCII never matches.
template <typename TUnit> bool SameAsciiName(const TUnit *AName, qsizetype ALength, const char *AWanted) {
  qsizetype k = 0;
  for (; k < ALength && AWanted[k]; ++k) {
    unsigned a = static_cast<std::make_unsigned_t<TUnit>>(AName[k]), b = static_cast<unsigned char>(AWanted[k]);
    if (a >= 'a' && a <= 'z')
      a -= 32;
    if (b >= 'a' && b <= 'z')
      b -= 32;
    if (a != b)
      return false;
  }
  return k == ALength && !AWanted[k];
}
