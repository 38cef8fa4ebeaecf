#pragma once
// A service that has gone silent: it accepts connections on 127.0.0.1 and never answers, neither
// the TLS handshake nor a request. It counts the connections made to it.

#include <QString>

#include <atomic>
#include <thread>
#include <vector>

class SilentStandin {
public:
  // Listens on a free port; throws std::runtime_error when it cannot.
  SilentStandin();
  ~SilentStandin();
  SilentStandin(const SilentStandin &) = delete;
  SilentStandin &operator=(const SilentStandin &) = delete;

  // "https://127.0.0.1:<port>"
  QString baseUrl() const;
  int connections() const { return FConnections; }

private:
  void Run();

  int FListener = -1;
  int FPort = 0;
  int FWake[2] = {-1, -1};
  std::atomic<int> FConnections{0};
  std::vector<int> FHeld; // accepted and kept open, unanswered, until the stand-in goes
  std::thread FThread;
};
