#pragma once
// What the tests of the data-folder lock share (TestDataLock, TestDataLock_Races): a data folder of
// their own, a user interface that records what it is asked to show, and hooks into the system
// calls a take makes. Included by one file of each test program only: it defines those calls.
#include "records/CDataLock.h"
#include "records/CGlobal.h"
#include "records/CProgramState.h"
#include "records/CShared_Global.h"
#include "records/CUserInterface.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

#include <dlfcn.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

// Runs once, on this thread, right before its next file lock (flock) is asked for.
inline thread_local std::function<void(int)> TBeforeHold;
// Runs once, on this thread, right before its next sync of a file (fsync).
inline thread_local std::function<void(int)> TBeforeSync;
// How many of this thread's next reads at an offset (pread) fail with EIO, as a FUSE driver of FAT
// refuses a read while another program creates the file.
inline thread_local int TFailingReads = 0;
// The bytes this thread's reads at an offset (pread) have read.
inline thread_local qint64 TBytesRead = 0;

// Every flock, fsync and pread of the process passes here, so that a test can act at the moment a
// take makes the call.
extern "C" int flock(int AFd, int AOperation) noexcept {
  static const auto real = reinterpret_cast<int (*)(int, int)>(::dlsym(RTLD_NEXT, "flock"));
  if (TBeforeHold)
    std::exchange(TBeforeHold, nullptr)(AFd);
  return real(AFd, AOperation);
}
extern "C" int fsync(int AFd) {
  static const auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  if (TBeforeSync)
    std::exchange(TBeforeSync, nullptr)(AFd);
  return real(AFd);
}
extern "C" ssize_t pread(int AFd, void *ABuffer, size_t ACount, off_t AOffset) {
  static const auto real = reinterpret_cast<ssize_t (*)(int, void *, size_t, off_t)>(::dlsym(RTLD_NEXT, "pread"));
  if (TFailingReads > 0) {
    --TFailingReads;
    errno = EIO;
    return -1;
  }
  const ssize_t got = real(AFd, ABuffer, ACount, AOffset);
  if (got > 0)
    TBytesRead += got;
  return got;
}

class RecordingUI : public IUserInterface {
public:
  QStringList messages;
  QStringList lockedBy;
  void ShowMessageDialog(TGenericInformationDialog_Type, const QString &AText) override { messages << AText; }
  void BeginBusy() override {}
  void EndBusy() override {}
  void ShowLockedData(const QString &AUserName) override { lockedBy << AUserName; }
};

// A temporary machine with a data folder (DataFolder) and RecordingUI installed; what a test
// changes of the program's state is put back when it goes.
struct TLockFixture {
  std::unique_ptr<TestEnv> Env;
  RecordingUI UI;
  IUserInterface *OldUI = nullptr;
  void SetUp() {
    Env = std::make_unique<TestEnv>();
    OldUI = SetUserInterface(&UI);
    UI.messages.clear();
    UI.lockedBy.clear();
    QVERIFY(InitAppPaths(QString(), QStringLiteral("/Vornalk")));
    DataFolder = Env->path(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(DataFolder));
  }
  void TearDown() {
    NewRun();
    TBeforeHold = nullptr;
    TBeforeSync = nullptr;
    TFailingReads = 0;
    SetUserInterface(OldUI);
    DataFolder.clear();
    Env.reset();
    // The locks taken in the folders just removed are forgotten.
    DeleteDataLocks();
  }
};

inline QString Lock() { return DataFolder + QStringLiteral("/Lock.dat"); }

// How long a take watches an empty lock, and the deadline of a whole take; a take that answers is
// given this much more on a busy machine.
constexpr qint64 KGraceMs = 5000;
constexpr qint64 KDeadlineMs = 8000;
constexpr qint64 KLeewayMs = 3000;

// Every name in the data folder, hidden ones included.
inline QStringList FilesInData() {
  return QDir(DataFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Moves a file's modification time ASeconds from now (into the past when negative).
inline bool SetFileAge(const QString &APath, int ASeconds) {
  const timeval when[2] = {{time(nullptr) + ASeconds, 0}, {time(nullptr) + ASeconds, 0}};
  return ::utimes(QFile::encodeName(APath).constData(), when) == 0;
}

// A lock file as a crash leaves it, a minute ago.
inline bool WriteLockLeftByCrash(const QByteArray &AContent = QByteArray()) {
  return writeFileBytes(Lock(), AContent) && SetFileAge(Lock(), -60);
}

// A program that holds AFile's file lock (flock) without taking the lock itself.
struct THeldFile {
  int Fd;
  explicit THeldFile(const QString &AFile) : Fd(::open(QFile::encodeName(AFile).constData(), O_RDWR | O_CLOEXEC)) {}
  ~THeldFile() { ::close(Fd); }
  bool held() const { return Fd >= 0 && ::flock(Fd, LOCK_EX | LOCK_NB) == 0; }
};

// Runs ALater on a thread after AMilliseconds, while the caller goes on; joined when it goes.
struct TLater {
  std::thread Thread;
  TLater(int AMilliseconds, std::function<void()> ALater)
      : Thread([AMilliseconds, ALater = std::move(ALater)] {
          std::this_thread::sleep_for(std::chrono::milliseconds(AMilliseconds));
          ALater();
        }) {}
  ~TLater() { Thread.join(); }
};
