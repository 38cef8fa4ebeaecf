#include "records/CPreparedDataIO.h"

#include "records/CGlobal.h"

#include <QFile>

#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// A file changed this shortly before it was looked at could change again within the same tick of
// the kernel's file clock (a few milliseconds) without its times changing: it is not trusted.
constexpr qint64 KSettledNs = 50 * 1000000LL;
// Times without a fraction of a second may come from a file system that keeps whole seconds.
constexpr qint64 KSettledWholeSecondsNs = 2 * 1000000000LL;

// Local file systems that set a file's times from the kernel's clock, to the nanosecond or the
// second. A file server's or a FUSE driver's times are not compared with ours.
bool LocalTimes(const QString &AFolder) {
  struct statfs info {};
  if (::statfs(QFile::encodeName(AFolder).constData(), &info) != 0)
    return false;
  switch (static_cast<unsigned long>(info.f_type)) {
  case EXT4_SUPER_MAGIC: // also ext2 and ext3
  case XFS_SUPER_MAGIC:
  case BTRFS_SUPER_MAGIC:
  case TMPFS_MAGIC:
  case F2FS_SUPER_MAGIC:
  case OVERLAYFS_SUPER_MAGIC:
    return true;
  default:
    return false;
  }
}

// What a file is as far as the store can tell without reading it. A name that cannot be looked up
// (a link leading nowhere) keeps the reason; it is read as a file that cannot be read.
struct TStamp {
  int Error = 0;
  dev_t Device = 0;
  ino_t Inode = 0;
  mode_t Mode = 0;
  off_t Size = 0;
  qint64 ModifiedNs = 0;
  qint64 ChangedNs = 0;
  bool operator==(const TStamp &) const = default;
};

qint64 Nanoseconds(const timespec &ATime) { return qint64(ATime.tv_sec) * 1000000000 + ATime.tv_nsec; }

TStamp StampFrom(int AResult, const struct stat &AInfo) {
  TStamp stamp;
  if (AResult != 0) {
    stamp.Error = errno;
    return stamp;
  }
  stamp.Device = AInfo.st_dev;
  stamp.Inode = AInfo.st_ino;
  stamp.Mode = AInfo.st_mode;
  stamp.Size = AInfo.st_size;
  stamp.ModifiedNs = Nanoseconds(AInfo.st_mtim);
  stamp.ChangedNs = Nanoseconds(AInfo.st_ctim);
  return stamp;
}

TStamp StampOf(const QString &APath) {
  struct stat info {};
  const int result = ::stat(QFile::encodeName(APath).constData(), &info);
  return StampFrom(result, info);
}

// The files of AFiles in their order, each looked up by its name in the folder AFolder stamps (one
// step of the path instead of all of them, for thousands of files). Links are followed, as the read
// of a file does. Nothing when the folder is no longer that one.
std::optional<std::vector<TStamp>> StampsOf(const TDataIO_Files &AFiles, const TStamp &AFolder) {
  const int dir = ::open(QFile::encodeName(AFiles.Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0)
    return std::nullopt;
  struct TCloser {
    int Fd;
    ~TCloser() { ::close(Fd); }
  } closer{dir};
  struct stat info {};
  if (::fstat(dir, &info) != 0 || info.st_dev != AFolder.Device || info.st_ino != AFolder.Inode)
    return std::nullopt;
  // Every path is the folder's, a "/" and the name (see DataIOFiles).
  const qsizetype skip = AFiles.Folder.endsWith(u'/') ? AFiles.Folder.size() : AFiles.Folder.size() + 1;
  std::vector<TStamp> stamps;
  stamps.reserve(size_t(AFiles.Agents.size() + AFiles.Businesses.size() + AFiles.TaxPayers.size()));
  for (const QStringList *list : {&AFiles.Agents, &AFiles.Businesses, &AFiles.TaxPayers})
    for (const QString &path : *list) {
      const int result = ::fstatat(dir, QFile::encodeName(path.sliced(skip)).constData(), &info, 0);
      stamps.push_back(StampFrom(result, info));
    }
  return stamps;
}

bool SameNames(const TDataIO_Files &A, const TDataIO_Files &B) {
  return A.Folder == B.Folder && A.Agents == B.Agents && A.Businesses == B.Businesses && A.TaxPayers == B.TaxPayers;
}

} // namespace

// What the thread found before it read the files (the folder, the names and each file's stamp) is
// final once Stamped is set, under the mutex; the store only once the thread is joined.
struct TPreparedDataIO::TState {
  QString Folder;
  TStamp FolderStamp;
  TDataIO_Files Files;
  std::vector<TStamp> Stamps;
  std::unique_ptr<TDataIO> Store;

  std::mutex Mutex;
  std::condition_variable Changed;
  bool Stamped = false; // the names and stamps are final
  bool Usable = false;  // and the files are being read
  bool Taken = false;   // main thread only
  std::thread Thread;

  void Run();
  void Publish(bool AUsable);
  // Whether AFolder is the folder listed and still holds exactly the files listed, each unchanged.
  bool StillSame(const QString &AFolder);
};

void TPreparedDataIO::TState::Publish(bool AUsable) {
  {
    const std::lock_guard lock(Mutex);
    if (Stamped)
      return;
    Stamped = true;
    Usable = AUsable;
  }
  Changed.notify_all();
}

void TPreparedDataIO::TState::Run() {
  try {
    const auto usable = [&]() -> bool {
      if (!LocalTimes(Folder))
        return false;
      timespec clock{};
      ::clock_gettime(CLOCK_REALTIME, &clock);
      const qint64 now = Nanoseconds(clock);
      FolderStamp = StampOf(Folder);
      if (FolderStamp.Error != 0)
        return false;
      TDataIO_Files files = DataIOFiles(Folder);
      // Each file as it is before it is read: if it is still so later, what was read is what it
      // holds.
      std::optional<std::vector<TStamp>> stamps = StampsOf(files, FolderStamp);
      if (!stamps)
        return false;
      for (const TStamp &stamp : *stamps) {
        if (stamp.Error != 0)
          continue;
        // A file on another file system (through a link) is not judged by this one's clock.
        if (stamp.Device != FolderStamp.Device)
          return false;
        const bool wholeSeconds = stamp.ModifiedNs % 1000000000 == 0 && stamp.ChangedNs % 1000000000 == 0;
        const qint64 settled = now - (wholeSeconds ? KSettledWholeSecondsNs : KSettledNs);
        if (stamp.ModifiedNs > settled || stamp.ChangedNs > settled)
          return false;
      }
      Files = std::move(files);
      Stamps = std::move(*stamps);
      return true;
    }();
    Publish(usable);
    if (usable)
      Store = std::make_unique<TDataIO>(std::as_const(Files));
  } catch (...) {
    // Nothing prepared: the start-up lists the folder itself and meets the failure there.
    Store.reset();
  }
  Publish(false);
}

TPreparedDataIO::TPreparedDataIO(const QString &AFolder) : FState(std::make_unique<TState>()) {
  FState->Folder = AFolder;
  FState->Thread = std::thread([state = FState.get()] { state->Run(); });
}

TPreparedDataIO::~TPreparedDataIO() { WaitListed(); }

void TPreparedDataIO::WaitListed() {
  if (FState->Thread.joinable())
    FState->Thread.join();
}

bool TPreparedDataIO::TState::StillSame(const QString &AFolder) {
  {
    std::unique_lock lock(Mutex);
    Changed.wait(lock, [&] { return Stamped; });
    if (!Usable)
      return false;
  }
  // The folder is compared with what the thread found before it read anything, while the thread
  // may still be reading: a file that changes after this comparison is read as it is then, as a
  // listing made now would read it.
  if (AFolder != Folder)
    return false;
  const TStamp folder = StampOf(Folder);
  if (folder.Error != 0 || folder.Device != FolderStamp.Device || folder.Inode != FolderStamp.Inode)
    return false;
  TDataIO_Files now;
  try {
    now = DataIOFiles(Folder);
  } catch (const EVornalkError &) {
    return false;
  }
  return SameNames(now, Files) && StampsOf(now, folder) == Stamps;
}

std::unique_ptr<TDataIO> TPreparedDataIO::Take() {
  if (FState->Taken)
    return nullptr;
  FState->Taken = true;
  // Compared now, on the caller's thread, when the store is taken: a change made at any time
  // before this moment is seen.
  if (!FState->StillSame(DataFolder))
    return nullptr;
  WaitListed();
  std::unique_ptr<TDataIO> store = std::move(FState->Store);
  if (store)
    store->ReportBadFiles();
  return store;
}
