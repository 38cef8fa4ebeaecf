/*
 * Forwards each TCP connection accepted on a loopback port to a target loopback port, and holds
 * every chunk of bytes for a set delay before passing it on. start opens the listener and runs
 * Serve on its own thread. For each client, Serve connects a socket to the target and starts two
 * Carry threads, one for each direction. The destructor sets FStopping and joins the accept
 * thread. It then shuts down every recorded socket under FMutex so that blocked workers wake,
 * joins the workers, and only then closes the sockets and the listener.
 */
#include "standins/DelayProxy.h"
#include "standins/LoopbackSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <stdexcept>

namespace {

using TClock = std::chrono::steady_clock;

struct TChunk {
  TClock::time_point Due;
  std::vector<char> Bytes;
};

// Turns off Nagle's algorithm so that a small chunk leaves as soon as it is due, rather than being
// held back to merge with later bytes and so delayed beyond the set amount.
void NoDelay(int AFd) {
  const int on = 1;
  ::setsockopt(AFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

// Integer division, so an odd round trip loses a millisecond: 25 ms gives 12 ms each way.
CDelayProxy::CDelayProxy(int ATargetPort, int ARoundTripMs) : FTargetPort(ATargetPort), FOneWayMs(ARoundTripMs / 2) {}

CDelayProxy::~CDelayProxy() {
  FStopping = true;
  if (FThread.joinable())
    FThread.join();
  {
    std::lock_guard lock(FMutex);
    for (int fd : FSockets)
      ::shutdown(fd, SHUT_RDWR);
  }
  for (std::thread &worker : FWorkers)
    worker.join();
  for (int fd : FSockets)
    ::close(fd);
  if (FListener >= 0)
    ::close(FListener);
}

QString CDelayProxy::baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(FPort); }

void CDelayProxy::start() {
  FListener = ListenOnLoopback(64, FPort, "the delay proxy cannot listen");
  FThread = std::thread([this] { Serve(); });
}

void CDelayProxy::Serve() {
  pollfd fd{FListener, POLLIN, 0};
  while (!FStopping) {
    // The 20 ms poll timeout caps how long the loop takes to notice FStopping.
    if (::poll(&fd, 1, 20) <= 0 || !(fd.revents & POLLIN))
      continue;
    const int client = ::accept(FListener, nullptr, nullptr);
    if (client < 0)
      continue;
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(quint16(FTargetPort));
    // The kernel has completed the client's TCP handshake already; its round trip is added to the
    // client's first bytes instead, which a far client could only have sent one round trip later.
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr *>(&target), sizeof target) != 0) {
      ::close(client);
      if (server >= 0)
        ::close(server);
      continue;
    }
    NoDelay(client);
    NoDelay(server);
    ++FConnections;
    std::lock_guard lock(FMutex);
    FSockets.push_back(client);
    FSockets.push_back(server);
    // The client-to-server direction adds one extra round trip (two one-way delays) to its first
    // chunk, in place of the handshake round trip. The reply direction adds none.
    FWorkers.emplace_back([this, client, server] { Carry(client, server, 2 * FOneWayMs); });
    FWorkers.emplace_back([this, client, server] { Carry(server, client, 0); });
  }
}

// Reads from AFrom and writes each chunk to ATo once it has waited one way's delay (the first one
// AFirstExtraMs longer). When AFrom
// ends, what is queued is still delivered, then ATo's sending side is closed.
void CDelayProxy::Carry(int AFrom, int ATo, int AFirstExtraMs) {
  std::deque<TChunk> queue;
  auto extra = std::chrono::milliseconds(AFirstExtraMs);
  const auto oneWay = std::chrono::milliseconds(FOneWayMs);
  bool open = true;
  char buffer[65536];
  while (!FStopping && (open || !queue.empty())) {
    int waitMs = 20;
    if (!queue.empty()) {
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(queue.front().Due - TClock::now());
      // Rounds the wait up to whole milliseconds so poll does not wake just before the head chunk
      // is due: 1500 µs left gives 2 ms. The cap below keeps FStopping checked every 20 ms.
      waitMs = left.count() <= 0 ? 0 : int((left.count() + 999) / 1000);
      if (waitMs > 20)
        waitMs = 20;
    }
    // Once the source has closed, an empty event mask makes poll a plain sleep until the next
    // chunk is due.
    pollfd fd{AFrom, short(open ? POLLIN : 0), 0};
    const int ready = ::poll(&fd, 1, waitMs);
    if (ready > 0 && open && (fd.revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = ::recv(AFrom, buffer, sizeof buffer, 0);
      if (n <= 0)
        open = false;
      else {
        queue.push_back({TClock::now() + oneWay + extra, std::vector<char>(buffer, buffer + n)});
        extra = std::chrono::milliseconds(0);
      }
    }
    // Sends every chunk that is now due, in order. A failed send ends this direction at once,
    // without the shutdown below.
    while (!queue.empty() && queue.front().Due <= TClock::now()) {
      if (!SendAll(ATo, queue.front().Bytes.data(), queue.front().Bytes.size()))
        return;
      queue.pop_front();
    }
  }
  ::shutdown(ATo, SHUT_WR);
}
