// The obscuring routines and the store class. The store tool compiles this file on its own, so it
// depends on nothing but QtCore, the shared types and the file routines.
#include "records/CObscuredStrings.h"

#include "records/CShared_Files.h"
#include "records/CShared_Types.h"

#include <QFile>

#ifndef VORNALK_OBSCURE_KEY
#error "VORNALK_OBSCURE_KEY must be defined by the build"
#endif
// sizeof includes the terminating NUL of the string literal, so a size above 1 means the key has
// at least one character. This ensures the modulo by key.size() in the routines below can never
// divide by zero.
static_assert(sizeof(VORNALK_OBSCURE_KEY) > 1, "the obscuring key must not be empty");

namespace {
// Made on first use: the program's store is loaded while static data is still being set up.
const QString &BuiltInKey() {
  static const QString key = QString::fromLatin1(VORNALK_OBSCURE_KEY);
  return key;
}
// These are the 64 symbols of the standard base64 alphabet, in order, so a symbol's position is
// its 6-bit value.
const char KAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// ObscureText starts a new line, with "\r\n", before the 77th character and before every 76 after
// it; no break follows the last character.
constexpr int KLineLength = 76;

// An empty key passed by a caller means "use the built-in key", so the same default applies to
// obscuring and revealing.
const QString &KeyOrBuiltIn(const QString &AKey) { return AKey.isEmpty() ? BuiltInKey() : AKey; }

// This is the inverse of KAlphabet. It returns -1 for anything else, which lets RevealText skip
// line breaks and "=" padding.
int AlphabetIndex(char16_t AChar) {
  if (AChar >= u'A' && AChar <= u'Z')
    return AChar - u'A';
  if (AChar >= u'a' && AChar <= u'z')
    return AChar - u'a' + 26;
  if (AChar >= u'0' && AChar <= u'9')
    return AChar - u'0' + 52;
  if (AChar == u'+')
    return 62;
  if (AChar == u'/')
    return 63;
  return -1;
}

// Hint keys ignore the case of the letters A to Z only.
QString HintKey(QStringView AName) {
  // Only 'A' to 'Z' are lowered, by adding 32. 'N' becomes 'n', while a non-ASCII capital stays as
  // it is.
  QString key = AName.toString();
  for (QChar &c : key)
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
      c = QChar(c.unicode() + 32);
  return key;
}
} // namespace

// Empty text gives empty output. Otherwise each character is XORed with the key character at the
// same position, cycling through the key, and the resulting bytes are base64-encoded.
QString ObscureText(const QString &AText, const QString &AKey) {
  if (AText.isEmpty())
    return {};
  const QString &key = KeyOrBuiltIn(AKey);
  // One byte per character: only the low 8 bits of the XOR are kept.
  QByteArray bytes(AText.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < AText.size(); ++i)
    bytes[i] = static_cast<char>((AText.at(i).unicode() ^ key.at(i % key.size()).unicode()) & 0xFF);
  QString result;
  int column = 0;
  // The column counter lives across calls, so line breaks fall every 76 output characters
  // regardless of the 3-byte group boundaries.
  auto put = [&](char AChar) {
    if (column == KLineLength) {
      result += QLatin1String("\r\n");
      column = 0;
    }
    result += QLatin1Char(AChar);
    ++column;
  };
  // Each group of 3 bytes gives 4 symbols. A last group of 1 byte gives 2 symbols plus "==", and
  // one of 2 bytes gives 3 symbols plus "=". For example, 4 bytes encode to 8 characters ending in
  // "==".
  for (qsizetype i = 0; i < bytes.size(); i += 3) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
    const auto b2 = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0u;
    put(KAlphabet[b0 >> 2]);
    put(KAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)]);
    put(i + 1 < bytes.size() ? KAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=');
    put(i + 2 < bytes.size() ? KAlphabet[b2 & 0x3F] : '=');
  }
  return result;
}

// This reverses ObscureText. Symbols are gathered 6 bits at a time, every complete byte is XORed
// with the key, and each byte becomes one character from 0 to 255.
QString RevealText(const QString &AText, const QString &AKey) {
  if (AText.isEmpty())
    return {};
  const QString &key = KeyOrBuiltIn(AKey);
  QString result;
  quint32 buffer = 0;
  int bits = 0;
  for (const QChar c : AText) {
    const int value = AlphabetIndex(c.unicode());
    if (value < 0)
      continue;
    // Only the lowest bits still pending are read out with the mask. Older bits shifted past the
    // top of the unsigned buffer are no longer needed.
    buffer = (buffer << 6) | static_cast<quint32>(value);
    bits += 6;
    // Four symbols give 24 bits and so 3 bytes. With "==" padding, 2 symbols give 12 bits: one
    // byte is emitted and the 4 spare bits are dropped.
    if (bits >= 8) {
      bits -= 8;
      const auto byte = static_cast<char16_t>((buffer >> bits) & 0xFF);
      // result.size() equals the byte's position, so the key index matches the i % key.size() used
      // when obscuring.
      const auto k = static_cast<char16_t>(key.at(result.size() % key.size()).unicode() & 0xFF);
      result += QChar(static_cast<char16_t>(byte ^ k));
    }
  }
  return result;
}

void TObscuredStrings::LoadObscuredFromResource(const QString &AResourceName) {
  // The ":/" prefix makes QFile look in the Qt resource system rather than on disk.
  QFile resource(QStringLiteral(":/") + AResourceName);
  if (!resource.open(QIODevice::ReadOnly))
    throw EVornalkError(QStringLiteral("Resource %1 not found").arg(AResourceName));
  LoadObscuredFromStream(resource);
}

void TObscuredStrings::LoadObscuredFromFile(const QString &AObscuredFileName) {
  QFile file(AObscuredFileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EVornalkError(QStringLiteral("Cannot open file \"%1\". %2").arg(AObscuredFileName, file.errorString()));
  LoadObscuredFromStream(file);
}

// The store is read as UTF-16 little-endian, two bytes per character. An odd last byte is ignored,
// and NUL characters separate the obscured entries.
void TObscuredStrings::LoadObscuredFromStream(QIODevice &AStream) {
  const QByteArray bytes = AStream.readAll();
  QString text(bytes.size() / 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i)
    text[i] = QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                          (static_cast<unsigned char>(bytes[2 * i + 1]) << 8)));
  QStringList entries = text.split(QChar(0));
  // Every entry ends with the separator, so the piece after the last one is no entry.
  if (!entries.isEmpty() && entries.last().isEmpty())
    entries.removeLast();
  FStrings = entries;
  // The store never changes after loading, so the hints are revealed once here.
  FHints.clear();
  // Each entry whose revealed text contains "=" becomes a hint. The part before the first "=" is
  // the name, keyed through HintKey, and the rest is the value, so "Port=8080" is keyed "port"
  // with value "8080".
  for (const QString &entry : std::as_const(FStrings)) {
    const QString clear = RevealText(entry);
    const qsizetype equals = clear.indexOf(QLatin1Char('='));
    if (equals >= 0)
      FHints.insert(HintKey(QStringView(clear).left(equals)), clear.mid(equals + 1));
  }
}

// An index outside 0 to count - 1 raises EVornalkError. Each call reveals the entry again, because
// only the obscured form is kept.
QString TObscuredStrings::Reveal(int AIndex) const {
  if (AIndex < 0 || AIndex >= FStrings.size())
    throw EVornalkError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
  return RevealText(FStrings.at(AIndex));
}

// The name goes through the same HintKey as the stored names, so the lookup ignores A-Z case. An
// unknown name gives an empty string.
QString TObscuredStrings::GetHint(const QString &AName) const { return FHints.value(HintKey(AName)); }

void TObscuredStrings::ObscureFile(const QString &ATextFileName, const QString &AObscuredFileName) {
  QFile input(ATextFileName);
  if (!input.open(QIODevice::ReadOnly))
    throw EVornalkError(QStringLiteral("Cannot open file \"%1\". %2").arg(ATextFileName, input.errorString()));
  // A UTF-8 byte order mark is removed, line endings are unified to "\n", and one final newline is
  // dropped, so that each remaining line becomes exactly one entry.
  QByteArray bytes = input.readAll();
  if (bytes.startsWith("\xEF\xBB\xBF"))
    bytes.remove(0, 3);
  QString text = QString::fromUtf8(bytes);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (text.endsWith(QLatin1Char('\n')))
    text.chop(1);
  // This checks the bytes left after removing the mark, so an empty file or one holding only the
  // mark writes no store at all.
  if (bytes.isEmpty())
    return;
  QByteArray store;
  for (const QString &line : text.split(QLatin1Char('\n'))) {
    // Each line is obscured, ended with a NUL, and stored as UTF-16 little-endian. This is the
    // layout LoadObscuredFromStream splits apart again.
    const QString obscured = ObscureText(line) + QChar(0);
    for (const QChar c : obscured) {
      store.append(static_cast<char>(c.unicode() & 0xFF));
      store.append(static_cast<char>(c.unicode() >> 8));
    }
  }
  QString error;
  // The whole store is handed to WriteFileAtomically in one call, and a failure raises
  // EVornalkError with the reason that call returned.
  if (!WriteFileAtomically(AObscuredFileName, store, false, error))
    throw EVornalkError(QStringLiteral("Cannot create file \"%1\". %2").arg(AObscuredFileName, error));
}
