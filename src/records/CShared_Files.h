#pragma once
// Reading and replacing whole files safely. Every file the program keeps (record files, App.ini,
// the obscured store the build makes) is replaced through WriteFileAtomically, and every file it
// reads from outside (settings, records, figures files, the lock file) is opened through
// OpenRegularFile.

#include <QByteArray>
#include <QFile>
#include <QString>

// The system's text for an error number, as the reports show it ("Permission denied").
QString SystemErrorText(int AErrno);

// Whether AErrno is a file system's refusal of something it cannot do at all, as against a
// failure of the disk or the folder: FAT32, exFAT and NTFS keep no file modes (their mount decides
// who may read) and FAT32 and exFAT have no hard links; their drivers refuse a mode change or a
// link with EPERM, ENOSYS, EOPNOTSUPP or ENOTSUP. Asked only of a file this program has just made,
// which is its own, so that EPERM cannot mean a file of somebody else.
bool RefusedByTheFileSystem(int AErrno);

// Writes all of ABytes to the open file AHandle and syncs it to the disk. False with the system's
// reason in AError.
bool WriteAndSync(int AHandle, const QByteArray &ABytes, QString &AError);

// Replaces AFileName with ABytes as a whole, one way on every disk: the bytes go to a new
// temporary file beside it (created only where no file has its name), which is synced and renamed
// over the old file; the folder is synced then, so that the new file outlasts a power cut (a disk
// that cannot sync a folder is left as it is). On any failure before the rename (a full disk, a
// file size limit, a folder that cannot be written) the old file is left as it was, the temporary
// file is removed and the result is False with the system's reason in AError; a folder that fails
// to sync gives False as well, with the new file in place. The temporary file is held (flock) while
// it is written, and what a killed save leaves is cleared away by RemoveLeftTemporaryFiles.
// AOwnerOnly makes the new file readable and writable by its owner only (0600) from its creation on,
// where the disk keeps file modes; where it keeps none (RefusedByTheFileSystem) the file is written
// with the modes the disk gives it. Otherwise the new file keeps the mode of the one it replaces. A
// symbolic link stays and the file it leads to is replaced; a file that may not be written is not
// replaced.
bool WriteFileAtomically(const QString &AFileName, const QByteArray &ABytes, bool AOwnerOnly, QString &AError);

// Syncs AFolder, so that a rename or a removal in it lasts through a power cut. A disk that cannot
// sync a folder (or a folder that may be written but not read) is left as it is. False with errno.
bool SyncFolder(const QByteArray &AFolder);

// Whether AName, a file's name in a folder, is that of a temporary file a save leaves when it is
// killed: ".<name>.vornalk-save-" and six letters or digits; or, from earlier builds, "Lock.dat."
// and any six letters or digits (a lock being made), or a record
// file's name ("*.agent", "*.business", "*.taxpayer", any case) or, with AProgramFolder (the folder
// of the settings file), "App.ini", then "." and six letters or digits that look drawn at random,
// not typed by a person (a word and a number, either or both: "backup", "Backup", "old123" are a
// person's copies, "q8Zk2W" is not).
bool IsLeftTemporaryFileName(const char *AName, bool AProgramFolder);

// Opens AFile (by its fileName()) for reading, but only when it is a regular file: a pipe, a
// socket, a device or a folder is refused with "Not a regular file" in AError instead of blocking
// or reading without end. False with the system's reason in AError when it cannot be opened;
// ANoSuchFile (when given) then tells whether nothing had the name when it was opened.
bool OpenRegularFile(QFile &AFile, QString &AError, bool *ANoSuchFile = nullptr);

// How reading a whole file ended.
enum class TFileRead { frRead, frMissing, frCannotOpen, frTooLarge, frCannotRead };

// Reads the whole of AFileName into ABytes when it is a regular file of at most AMaxSize bytes,
// with as few calls to the system as it takes (the data store reads every record file of a folder,
// the settings file is read for every request). Opened without waiting, as OpenRegularFile is.
// frMissing: there is no such file (as QFile::exists sees it); otherwise the system's reason, or
// "Not a regular file", is in AReason.
TFileRead ReadRegularFile(const QString &AFileName, qint64 AMaxSize, QByteArray &ABytes, QString &AReason);

// Creates AFolder and every missing parent, each readable by its owner only (0700); True when
// AFolder is a folder afterwards, else False with the system's reason in AError (a file in the way
// is "Not a directory"). Only for writing: nothing that merely looks for a file may create its
// folder.
bool ForceOwnerOnlyFolders(const QString &AFolder, QString &AError);
