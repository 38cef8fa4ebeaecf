#include "records/CProgramState.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
std::atomic<int> GState{int(TProgramEnd::peRunning)};
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> GWorkToFinish{0};

// The noted locks. The handler reads them only while GLocksReady is set; the main thread clears it
// while it rewrites them.
constexpr int KMaxOwnLocks = 4;
char GLockPaths[KMaxOwnLocks][PATH_MAX];
int GLockCount = 0;
char GLockText[1100];
int GLockTextSize = 0;
std::atomic<bool> GLocksReady{false};
} // namespace

TProgramEnd ProgramEnd() { return TProgramEnd(GState.load()); }

void SetProgramEnd(TProgramEnd AState) {
  GState.store(int(AState));
  // A new run has no close under way, nor its deadline.
  if (AState == TProgramEnd::peRunning)
    ::alarm(0);
}

bool SignalClose() {
  int expected = int(TProgramEnd::peRunning);
  return GState.compare_exchange_strong(expected, int(TProgramEnd::peSignalled));
}

bool CloseBegun() {
  const TProgramEnd state = ProgramEnd();
  return state != TProgramEnd::peRunning && state != TProgramEnd::peSignalled;
}

bool CloseAsked() { return GState.load() != int(TProgramEnd::peRunning); }

TWorkToFinish::TWorkToFinish() { ++GWorkToFinish; }
TWorkToFinish::~TWorkToFinish() { --GWorkToFinish; }
bool WorkToFinishUnderway() { return GWorkToFinish.load() > 0; }

void NoteOwnLocks(const QStringList &APaths, const QByteArray &AText) {
  GLocksReady.store(false);
  GLockCount = 0;
  for (const QString &path : APaths) {
    const QByteArray name = QFile::encodeName(path);
    if (GLockCount == KMaxOwnLocks || name.size() >= PATH_MAX)
      continue;
    std::memcpy(GLockPaths[GLockCount], name.constData(), size_t(name.size()) + 1);
    ++GLockCount;
  }
  GLockTextSize = int(qMin<qsizetype>(AText.size(), sizeof GLockText));
  std::memcpy(GLockText, AText.constData(), size_t(GLockTextSize));
  GLocksReady.store(GLockCount > 0 && GLockTextSize == AText.size());
}

void RemoveOwnLocksNow() {
  if (!GLocksReady.load())
    return;
  const int savedErrno = errno;
  for (int i = 0; i < GLockCount; ++i) {
    // Never a lock that another program has taken since: only one that still holds our text.
    const int fd = ::open(GLockPaths[i], O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
      continue;
    char buffer[sizeof GLockText + 1];
    ssize_t size = 0;
    for (ssize_t n; size < ssize_t(sizeof buffer) && (n = ::read(fd, buffer + size, sizeof buffer - size)) > 0;)
      size += n;
    ::close(fd);
    if (size == GLockTextSize && std::memcmp(buffer, GLockText, size_t(size)) == 0)
      ::unlink(GLockPaths[i]);
  }
  errno = savedErrno;
}
