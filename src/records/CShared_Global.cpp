#include "records/CShared_Global.h"

#include "records/CShared_CSV.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString CommonAppDataPath;
QString AppDataPath;
QString AppIniFile;

namespace {
// A folder named by the environment that can be used: absolute (the XDG rules ignore a relative
// one, which would follow the working folder) and a name this program can write back unchanged
// (one not valid UTF-8 would become a sibling folder with U+FFFD in its name).
bool UsableEnvironmentFolder(const QByteArray &AFolder) {
  return AFolder.startsWith('/') && QFile::encodeName(QFile::decodeName(AFolder)) == AFolder;
}

// The per-user data folder: $XDG_DATA_HOME, else ~/.local/share; empty when neither is usable.
QString GenericDataFolder() {
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  if (UsableEnvironmentFolder(dataHome))
    return QFile::decodeName(dataHome);
  const QByteArray home = qgetenv("HOME");
  return UsableEnvironmentFolder(home) ? QFile::decodeName(home) + QStringLiteral("/.local/share") : QString();
}
} // namespace

bool InitAppPaths(const QString &ASubFolder1, const QString &ASubFolder2) {
  QString folder = GenericDataFolder();
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
    folder.chop(1);
  CommonAppDataPath = folder;
  if (folder.isEmpty()) {
    AppDataPath.clear();
    AppIniFile.clear();
    return false;
  }
  AppDataPath = CommonAppDataPath + ASubFolder1 + ASubFolder2;
  AppIniFile = AppDataPath + QStringLiteral("/App.ini");
  return true;
}

bool IsUsableFolder(const QString &AFolder) {
  return !AFolder.isEmpty() && QDir::isAbsolutePath(AFolder) && QFileInfo(AFolder).isDir();
}

void GetAppVersion(int &AMajor, int &AMinor, int &ARelease, int &ABuild, QString &AText) {
  AMajor = VORNALK_VERSION_MAJOR;
  AMinor = VORNALK_VERSION_MINOR;
  ARelease = VORNALK_VERSION_RELEASE + 0; // the project may leave the last two parts out
  ABuild = VORNALK_VERSION_BUILD + 0;
  AText = QStringLiteral("%1.%2").arg(AMajor).arg(AMinor);
}

int CompareWithAppVersion(const QString &AVersion) {
  if (AVersion.isEmpty())
    return 0;
  int numbers[4];
  QString text;
  GetAppVersion(numbers[0], numbers[1], numbers[2], numbers[3], text);
  const int count = CSVFieldCount(AVersion, QLatin1Char('.'));
  for (int i = 0; i < count; ++i) {
    const int field = StrToInt(CSVVariable(i, AVersion, QLatin1Char('.')));
    const int own = i < 4 ? numbers[i] : 0;
    if (field > own)
      return 1;
    if (field < own)
      return -1;
  }
  return 0;
}

QString NewGUIDString() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

namespace {
QString LookUpUserName() {
  QString name;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size < 1024)
    size = 16384;
  std::vector<char> buffer(static_cast<size_t>(size));
  passwd entry{};
  passwd *found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
    name = QString::fromLocal8Bit(found->pw_name);
  if (name.isEmpty())
    name = qEnvironmentVariable("USER");
  if (name.isEmpty())
    return QStringLiteral("Unknown");
  return name.left(256);
}
} // namespace

// The process's user does not change while it runs: looked up once (the look-up reads the user
// database, and every HMRC request names the user).
QString GetWindowsUserName() {
  static const QString name = LookUpUserName();
  return name;
}

namespace {
QString ReadDmiValue(const QString &AName) {
  QFile file(QStringLiteral("/sys/class/dmi/id/") + AName);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.read(4096)).trimmed();
}
} // namespace

// The machine's maker and model are read once per process: the hardware does not change while the
// program runs, and every HMRC request names them.
void GetComputerManufacturerModel(QString &AManufacturer, QString &AModel) {
  static const QString manufacturer = ReadDmiValue(QStringLiteral("sys_vendor"));
  static const QString model = ReadDmiValue(QStringLiteral("product_name"));
  AManufacturer = manufacturer;
  AModel = model;
}

bool DeleteToRecycleBin(const QString &AFileName) { return QFile::moveToTrash(AFileName); }

QString Windows1252ToString(const QByteArray &ABytes) {
  // 0x80 to 0x9F hold typographic characters; the five unassigned codes map to themselves.
  static const char16_t KHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Written in place: one unit per byte, so a large file costs one pass.
  QString result(ABytes.size(), Qt::Uninitialized);
  char16_t *out = reinterpret_cast<char16_t *>(result.data());
  for (const char c : ABytes) {
    const auto b = static_cast<unsigned char>(c);
    *out++ = b >= 0x80 && b <= 0x9F ? KHigh[b - 0x80] : char16_t(b);
  }
  return result;
}
