#pragma once
// The program's paths, its version, new GUIDs and the facts about the computer and its user that
// several subsystems need. Stateless apart from the three path globals.

#include <QByteArray>
#include <QString>

// The folder the desktop keeps per-user application data in (no trailing "/"), the program's
// folder below it, and the settings file in that folder. Empty until InitAppPaths succeeds.
extern QString CommonAppDataPath;
extern QString AppDataPath;
extern QString AppIniFile;

// Finds the three paths. The program passes "" and "/Vornalk". False (and the paths stay empty)
// when the desktop gives no usable application-data folder ($XDG_DATA_HOME, else ~/.local/share;
// one that is relative or not valid UTF-8 is passed over). Creates nothing: the first settings
// access creates the folder.
bool InitAppPaths(const QString &ASubFolder1, const QString &ASubFolder2);

// A stored folder setting that can be used as it stands: an absolute path of an existing folder.
// An empty or relative path would name the working folder or the file system's root.
bool IsUsableFolder(const QString &AFolder);

// The program's version numbers and its short text "major.minor".
void GetAppVersion(int &AMajor, int &AMinor, int &ARelease, int &ABuild, QString &AText);

// Compares a "."-separated version text with the program's version: 1 when AVersion is newer, -1
// when older, 0 when equal or empty. A field that is not a whole number raises EConvertError.
int CompareWithAppVersion(const QString &AVersion);

// A new GUID in registry form: braces and upper-case hexadecimal digits, 38 characters.
QString NewGUIDString();

// The logged-on user's name (at most 256 characters), "Unknown" when the system gives none.
QString GetWindowsUserName();

// The computer's manufacturer and model, trimmed; empty when they cannot be read.
void GetComputerManufacturerModel(QString &AManufacturer, QString &AModel);

// Moves a file to the desktop's trash, from where the user can restore it. True on success.
bool DeleteToRecycleBin(const QString &AFileName);

// Text in the Windows-1252 code page, the one older files of the program's users were written in.
QString Windows1252ToString(const QByteArray &ABytes);
