/*
 * Runs the CONNECT proxy on a background thread. start opens the listener and a wake pipe. Serve
 * accepts clients and gives each its own worker thread. Handle reads the request head, checks the
 * credentials and the target, then relays bytes until either side closes. The destructor sets
 * FStopping and writes to the pipe so that Serve's poll returns; Serve then joins the workers,
 * whose relays check FStopping after each poll, at least every 200 ms.
 */
#include "standins/ProxyStandin.h"
#include "standins/LoopbackSockets.h"

#include <QByteArray>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace {
bool SendText(int AFd, const QByteArray &AText) { return SendAll(AFd, AText.constData(), size_t(AText.size())); }

// Copies bytes both ways until either side closes.
void Relay(int AOne, int ATwo, const std::atomic<bool> &AStopping) {
  char buffer[16384];
  // A hang-up or an error also counts as readable, so recv then returns 0 or -1 and the relay
  // ends.
  pollfd fds[2] = {{AOne, POLLIN, 0}, {ATwo, POLLIN, 0}};
  while (!AStopping) {
    if (::poll(fds, 2, 200) < 0)
      return;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
        // Bytes read from one side go to the other: i is 0 or 1, so 1 - i is the peer.
        if (n <= 0 || !SendAll(fds[1 - i].fd, buffer, size_t(n)))
          return;
      }
    }
  }
}
} // namespace

ProxyStandin::ProxyStandin(const QString &AUserName, const QString &APassword)
    : FUserName(AUserName), FPassword(APassword) {}

ProxyStandin::~ProxyStandin() {
  FStopping = true;
  // Wakes Serve, which waits in poll with no timeout; the write's result is discarded.
  if (FWakeWrite >= 0)
    (void)!::write(FWakeWrite, "x", 1);
  if (FThread.joinable())
    FThread.join();
  // Closed only after the join, so Serve never polls a closed descriptor.
  for (int fd : {FListener, FWakeRead, FWakeWrite})
    if (fd >= 0)
      ::close(fd);
}

void ProxyStandin::start() {
  FListener = ListenOnLoopback(16, FPort, "the proxy stand-in cannot listen");
  int pipeFds[2];
  if (::pipe(pipeFds) != 0)
    throw std::runtime_error("the proxy stand-in cannot listen");
  FWakeRead = pipeFds[0];
  FWakeWrite = pipeFds[1];
  FThread = std::thread([this] { Serve(); });
}

void ProxyStandin::Serve() {
  std::vector<std::thread> workers;
  pollfd fds[2] = {{FListener, POLLIN, 0}, {FWakeRead, POLLIN, 0}};
  while (!FStopping) {
    // Any byte on the pipe ends the loop, and so does a poll error.
    if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
      break;
    if (fds[0].revents & POLLIN) {
      const int client = ::accept(FListener, nullptr, nullptr);
      if (client >= 0)
        workers.emplace_back([this, client] {
          Handle(client);
          ::close(client);
        });
    }
  }
  // Workers are joined only after the loop, so the destructor waits for every open tunnel before
  // it closes the listener.
  for (std::thread &worker : workers)
    worker.join();
}

void ProxyStandin::Handle(int AClient) {
  // The request head, up to the blank line.
  QByteArray head;
  char c;
  // Read one byte at a time, so nothing past the blank line is consumed and any bytes the client
  // sends after the CONNECT head stay for the tunnel. A head over 16384 bytes closes the
  // connection without an answer.
  while (!head.endsWith("\r\n\r\n")) {
    if (head.size() > 16384 || ::recv(AClient, &c, 1, 0) != 1)
      return;
    head.append(c);
  }
  // The drop comes after the whole head is read and before any check, so a client with wrong
  // credentials is counted as a drop too.
  if (FDropConnects) {
    ++FDrops;
    return;
  }
  const QList<QByteArray> lines = head.split('\n');
  const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
  QByteArray credentials;
  for (const QByteArray &line : lines) {
    const int colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().toLower() == "proxy-authorization")
      credentials = line.mid(colon + 1).trimmed();
  }
  // E.g. user "u" with password "p" is expected to send "Basic dTpw".
  const QByteArray expected = "Basic " + (FUserName + QLatin1Char(':') + FPassword).toUtf8().toBase64();
  if (credentials != expected) {
    ++FRefusals;
    SendText(AClient, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"standin\"\r\n"
                      "Content-Length: 0\r\n\r\n");
    return;
  }
  // The target is checked only after the credentials pass, so a wrong password gets 407 even for a
  // disallowed host.
  if (requestLine.size() < 2 || requestLine[0] != "CONNECT" || !requestLine[1].startsWith("127.0.0.1:")) {
    SendText(AClient, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  const int port = requestLine[1].mid(10).toInt();
  const int target = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(quint16(port));
  if (target < 0 || ::connect(target, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    if (target >= 0)
      ::close(target);
    SendText(AClient, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
    return;
  }
  // Counted once the target accepted the connection, before the 200 is sent.
  ++FTunnels;
  if (SendText(AClient, "HTTP/1.1 200 Connection established\r\n\r\n"))
    Relay(AClient, target, FStopping);
  ::close(target);
}
