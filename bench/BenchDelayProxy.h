/*
 * Binding to a loopback port chosen by the system, the constructor starts one accepting thread,
 * and each accepted client gets a relay thread of its own that connects to the target port and
 * moves bytes both ways through two queues of timed chunks. Every thread waits at most 50 ms in
 * poll and then checks the shared stop flag. The destructor therefore sets that flag, joins the
 * accepter, and then joins every relay thread under the mutex that guards the thread list.
 */
#pragma once
// A TCP relay on 127.0.0.1 that puts a network's round trip between the program and a stand-in
// server: every chunk of bytes reaches the other side half a round trip after it was sent, and a
// new connection's first bytes wait one round trip more (the TCP handshake the loopback does not
// have). TLS passes through untouched. For benchmarks only.

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class BenchDelayProxy {
public:
  BenchDelayProxy(int ATargetPort, int ARoundTripMs) : FTargetPort(ATargetPort), FRoundTrip(ARoundTripMs) {
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(FListen, 64);
    // The zeroed address leaves port 0, so bind picks a free port and getsockname reads back which
    // one.
    socklen_t len = sizeof a;
    ::getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len);
    FPort = ntohs(a.sin_port);
    FAccepter = std::thread([this] { Accept(); });
  }
  ~BenchDelayProxy() {
    FStop = true;
    // The accepter is joined before the list is walked, so no relay thread can be added while they
    // are joined.
    FAccepter.join();
    std::lock_guard<std::mutex> lock(FMutex);
    for (std::thread &t : FConnections)
      t.join();
    ::close(FListen);
  }
  BenchDelayProxy(const BenchDelayProxy &) = delete;
  BenchDelayProxy &operator=(const BenchDelayProxy &) = delete;

  int port() const { return FPort; }
  // Connections the program opened through the relay.
  int connections() const { return FConnectionCount; }

private:
  using Clock = std::chrono::steady_clock;
  struct TChunk {
    Clock::time_point Due;
    std::vector<char> Bytes;
  };

  void Accept() {
    while (!FStop) {
      pollfd p{FListen, POLLIN, 0};
      // The 50 ms limit bounds how long the loop takes to see FStop.
      if (::poll(&p, 1, 50) <= 0)
        continue;
      const int client = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0)
        continue;
      // Counted on accept, before the relay reaches the target, so a refused target connection
      // still counts.
      ++FConnectionCount;
      std::lock_guard<std::mutex> lock(FMutex);
      FConnections.emplace_back([this, client] { Relay(client); });
    }
  }

  void Relay(int AClient) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(FTargetPort));
    // If the target refuses, both sockets are closed and the thread ends.
    if (::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
      ::close(AClient);
      ::close(server);
      return;
    }
    // Nagle's algorithm is turned off on both sockets so that a chunk leaves when it falls due
    // rather than being held back.
    for (int fd : {AClient, server}) {
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    // Half a round trip in microseconds: a 20 ms round trip gives 10,000 µs.
    const auto half = std::chrono::microseconds(FRoundTrip * 500);
    // [0]: client to server, [1]: server to client.
    std::deque<TChunk> queue[2];
    bool open[2] = {true, true};
    bool first = true;
    while (!FStop && (open[0] || open[1] || !queue[0].empty() || !queue[1].empty())) {
      const Clock::time_point now = Clock::now();
      // Deliver what is due.
      for (int d = 0; d < 2; ++d)
        while (!queue[d].empty() && queue[d].front().Due <= now) {
          const std::vector<char> &b = queue[d].front().Bytes;
          const int to = d == 0 ? server : AClient;
          size_t sent = 0;
          // A send may take only part of a chunk, so it loops until every byte is out or send
          // fails.
          while (sent < b.size()) {
            const ssize_t n = ::send(to, b.data() + sent, b.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
              break;
            sent += size_t(n);
          }
          queue[d].pop_front();
        }
      // Half-closed sides pass their end on once their bytes are delivered.
      if (!open[0] && queue[0].empty())
        ::shutdown(server, SHUT_WR);
      if (!open[1] && queue[1].empty())
        ::shutdown(AClient, SHUT_WR);
      if (!open[0] && !open[1] && queue[0].empty() && queue[1].empty())
        break;
      // The wait is cut to just past the earliest due chunk. A chunk due in 7.4 ms truncates to 7
      // and waits 8, and a late chunk's negative wait is clamped to 0 at the poll.
      int timeout = 50;
      for (int d = 0; d < 2; ++d)
        if (!queue[d].empty())
          timeout = std::min<int>(
              timeout, int(std::chrono::duration_cast<std::chrono::milliseconds>(queue[d].front().Due - now).count()) +
                           1);
      // A side that has ended is no longer asked for input.
      pollfd p[2] = {{AClient, short(open[0] ? POLLIN : 0), 0}, {server, short(open[1] ? POLLIN : 0), 0}};
      if (::poll(p, 2, std::max(timeout, 0)) <= 0)
        continue;
      for (int d = 0; d < 2; ++d) {
        if (!(p[d].revents & (POLLIN | POLLHUP | POLLERR)))
          continue;
        char buffer[64 * 1024];
        const ssize_t n = ::recv(p[d].fd, buffer, sizeof buffer, 0);
        // A zero or failed recv ends that direction, but its queued chunks are still delivered
        // before its end is passed on.
        if (n <= 0) {
          open[d] = false;
          continue;
        }
        Clock::time_point due = Clock::now() + half;
        // Only the client's first chunk waits the two extra halves. With a 50 ms round trip that
        // is 25 + 50 = 75 ms.
        if (d == 0 && first) {
          due += 2 * half;
          first = false;
        }
        queue[d].push_back(TChunk{due, std::vector<char>(buffer, buffer + n)});
      }
    }
    ::close(AClient);
    ::close(server);
  }

  int FTargetPort;
  int FRoundTrip;
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::atomic<int> FConnectionCount{0};
  std::thread FAccepter;
  std::mutex FMutex;
  // Relay threads, guarded by FMutex.
  std::vector<std::thread> FConnections;
};
