#pragma once
// Configuration values that the program does not keep in plain text (switch names, the client
// credentials' place, Accept values, the vendor service's resources) and the hint of every control,
// held obscured in one store that is compiled into the program. Values are revealed by index,
// hints by key.
//
// Obscured form of a text: each character's low eight bits exclusive-or the low eight bits of the
// key character at (index modulo key length), in standard Base64, broken into lines of 76
// characters joined by CR LF. This hides the texts from a casual look at the program file; it is
// not encryption.

#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>

// The obscured form of AText under AKey (the built-in key when AKey is empty); empty for empty.
QString ObscureText(const QString &AText, const QString &AKey = QString());
// The clear text of an obscured text: characters outside the Base64 alphabet (line breaks) are
// skipped; each byte becomes one character U+0000 to U+00FF. Empty for empty.
QString RevealText(const QString &AText, const QString &AKey = QString());

class TObscuredStrings {
public:
  // Loads the store compiled into the program under AResourceName. Raises EVornalkError when the
  // program holds no such resource.
  void LoadObscuredFromResource(const QString &AResourceName);
  // Loads the store from a file. Raises EVornalkError when it cannot be read.
  void LoadObscuredFromFile(const QString &AObscuredFileName);
  // Reads the whole stream (UTF-16 little-endian text, each obscured entry followed by U+0000) and
  // replaces the entries with it.
  void LoadObscuredFromStream(QIODevice &AStream);

  // The number of entries.
  int Count() const { return static_cast<int>(FStrings.size()); }
  // The clear text of entry AIndex under the built-in key. Raises EVornalkError for an index
  // outside 0 to Count() - 1.
  QString Reveal(int AIndex) const;
  // The text after the first "=" of the last entry whose text before it equals AName (letters A
  // to Z in any case); empty when no entry matches.
  QString GetHint(const QString &AName) const;

  // Builds a store file from a text file of clear entries, one per line (UTF-8): each line is
  // written obscured under the built-in key, in UTF-16 little-endian, followed by U+0000. A text
  // file without lines writes nothing. Raises EVornalkError when a file cannot be read or written.
  static void ObscureFile(const QString &ATextFileName, const QString &AObscuredFileName);

private:
  QStringList FStrings;           // the entries in their obscured form, in store order
  QHash<QString, QString> FHints; // hint key (A to Z lower-cased) to its text, the last entry winning
};

// The program's one store, loaded from the resource "DATA" before main() runs.
extern TObscuredStrings *ObscuredStrings;

// A connection setting of the settings file (section "Connection" of AppIniFile: "ClientId",
// "SandboxClientSecret", "VendorBaseURL", ...), which a deployment uses to supply what the program
// cannot ship. When it is not set: store entry AStoreIndex when that is given, else empty.
QString ConnectionSetting(const QString &AIdent, int AStoreIndex = -1);
