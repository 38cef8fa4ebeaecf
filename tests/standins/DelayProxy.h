#pragma once
// A TCP forwarder on 127.0.0.1 that makes a near server look far away: every connection made to
// its port is carried to a target port on 127.0.0.1, and every chunk of bytes is held for half the
// round trip in each direction, so each round trip (TCP and TLS handshakes included) takes
// ARoundTripMs longer. It does not look inside the bytes: TLS passes through untouched, so the
// client talks to the target's certificate as before. For the benchmark programs.
//
//   CDelayProxy far(hmrc.port(), 20);
//   far.start();
//   ... requests to far.baseUrl() ...

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CDelayProxy {
public:
  CDelayProxy(int ATargetPort, int ARoundTripMs);
  ~CDelayProxy();
  CDelayProxy(const CDelayProxy &) = delete;
  CDelayProxy &operator=(const CDelayProxy &) = delete;

  // Listens on a free port; throws when it cannot.
  void start();
  int port() const { return FPort; }
  // "https://127.0.0.1:<port>"
  QString baseUrl() const;
  // Connections accepted so far.
  int connections() const { return FConnections; }

private:
  void Serve();
  void Carry(int AFrom, int ATo, int AFirstExtraMs);

  int FTargetPort;
  int FOneWayMs;
  int FListener = -1;
  int FPort = 0;
  std::atomic<int> FConnections{0};
  std::atomic<bool> FStopping{false};
  std::thread FThread;
  std::mutex FMutex;
  std::vector<std::thread> FWorkers;
  std::vector<int> FSockets;
};
