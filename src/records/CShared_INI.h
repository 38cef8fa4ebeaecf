#pragma once
// The settings file. Every value is read at its point of use and written at once: each access
// opens the file, performs one operation and is done with it. No access ever raises; a failure is
// shown (through ShowMessageDialog) only when the caller asks for it.
//
// File rules, as users of such files expect them: section and key names ignore letter case, the
// first matching section and key win, blanks around names and values are ignored, a value in
// matching quotes is read without them, a string reads back at most 2047 characters. A write
// changes only its own line (or adds one) and replaces the file atomically; a value is written on
// one line, cut at its first line break. New files are owner-only (0600) and so are the folders
// the access creates (0700): the file holds the proxy password.

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariant>

// False at the start of every access, True when that access failed.
extern bool IniError;

enum class TIniOperation { ioBool, ioInteger, ioString };

// The one routine under the six below. AValue is the value to write or the default to read; a
// read leaves its value in AResult (the default when the access failed).
void IniAccess(const QString &AFileName, const QString &ASection, const QString &AIdent, const QVariant &AValue,
               bool ARead, TIniOperation AOperation, QVariant &AResult, bool AShowErrors);

bool IniReadBool(const QString &AFileName, const QString &ASection, const QString &AIdent, bool ADefault,
                 bool AShowErrors);
int IniReadInteger(const QString &AFileName, const QString &ASection, const QString &AIdent, int ADefault,
                   bool AShowErrors);
QString IniReadString(const QString &AFileName, const QString &ASection, const QString &AIdent, const QString &ADefault,
                      bool AShowErrors);
void IniWriteBool(const QString &AFileName, const QString &ASection, const QString &AIdent, bool AValue,
                  bool AShowErrors);
void IniWriteInteger(const QString &AFileName, const QString &ASection, const QString &AIdent, int AValue,
                     bool AShowErrors);
void IniWriteString(const QString &AFileName, const QString &ASection, const QString &AIdent, const QString &AValue,
                    bool AShowErrors);

// Several values written in one save of the file, as the string writes above write each: all of
// them or, when the save fails, none (IniError set, the failure shown when AShowErrors is set).
struct TIniValue {
  QString Section, Ident, Value;
};
void IniWriteValues(const QString &AFileName, const QList<TIniValue> &AValues, bool AShowErrors);

// Whether [ASection] AIdent is in the file at all (a read cannot tell a missing key from its
// default). False when the file cannot be read.
bool IniValueExists(const QString &AFileName, const QString &ASection, const QString &AIdent);
// Removes the line of [ASection] AIdent, if there is one; the other lines stay as they are.
void IniDeleteKey(const QString &AFileName, const QString &ASection, const QString &AIdent, bool AShowErrors);

// One moment's settings for work that reads several values together (such as building one HMRC
// request): while a scope lives on a thread, the reads on that thread take each file's bytes as the
// first read in the scope found them, instead of opening the file again for every value. A write
// or delete through these routines reads the file afresh and is seen by the reads after it. The
// next scope, or any read outside one, reads the file again.
class TIniReadScope {
public:
  TIniReadScope();
  ~TIniReadScope();
  TIniReadScope(const TIniReadScope &) = delete;
  TIniReadScope &operator=(const TIniReadScope &) = delete;
};

// A window's remembered placement in the settings file (AppIniFile), in the section named after
// the window. The restore routines give True and the stored value only when the section holds two
// whole numbers joined by "|"; anything else counts as nothing stored. The save routines write
// "left|top" or "width|height" with errors shown. Whether the window is in its normal state is
// the caller's test: a maximised or minimised window saves nothing.
bool RestoreFormPosition(const QString &ASection, QPoint &APosition);
bool RestoreFormSize(const QString &ASection, QSize &ASize);
void SaveFormPosition(const QString &ASection, const QPoint &APosition);
void SaveFormSize(const QString &ASection, const QSize &ASize);
// The values the save routines write, for a save of several settings together (IniWriteValues).
TIniValue FormPositionValue(const QString &ASection, const QPoint &APosition);
TIniValue FormSizeValue(const QString &ASection, const QSize &ASize);
