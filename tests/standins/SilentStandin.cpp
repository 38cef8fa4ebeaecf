/*
 * Accepts TCP connections on a loopback port from a background thread and keeps every accepted
 * socket open without reading or writing, so a client stalls inside its TLS handshake. The
 * destructor wakes the thread through the pipe and joins it before closing the held sockets, so
 * FHeld is only touched by one thread at a time.
 */
#include "standins/SilentStandin.h"
#include "standins/LoopbackSockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

SilentStandin::SilentStandin() {
  FListener = ListenOnLoopback(16, FPort, "the silent stand-in cannot listen");
  if (::pipe2(FWake, O_CLOEXEC) != 0) {
    ::close(FListener);
    throw std::runtime_error("the silent stand-in cannot listen");
  }
  FThread = std::thread([this] { Run(); });
}

SilentStandin::~SilentStandin() {
  const char stop = 's';
  (void)!::write(FWake[1], &stop, 1);
  FThread.join();
  for (int socket : FHeld)
    ::close(socket);
  ::close(FListener);
  ::close(FWake[0]);
  ::close(FWake[1]);
}

QString SilentStandin::baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(FPort); }

void SilentStandin::Run() {
  for (;;) {
    pollfd watched[2] = {{FListener, POLLIN, 0}, {FWake[0], POLLIN, 0}};
    // A failed poll, such as one broken by a signal, is simply retried.
    if (::poll(watched, 2, -1) < 0)
      continue;
    // The wake pipe is checked before the listener, so a stop request wins even when a connection
    // is also waiting.
    if (watched[1].revents)
      return;
    const int socket = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket >= 0) {
      FHeld.push_back(socket);
      ++FConnections;
    }
  }
}
