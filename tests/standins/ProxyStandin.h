#pragma once
// A stand-in forward proxy on 127.0.0.1: it tunnels HTTPS with CONNECT, only to 127.0.0.1, and only
// for a client that sends the expected Basic proxy credentials; any other client is answered
// 407 Proxy Authentication Required. It counts the tunnels it opened, so a test can tell that a
// request really went through it. Told to, it drops every CONNECT instead, as a proxy that fails.

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class ProxyStandin {
public:
  ProxyStandin(const QString &AUserName, const QString &APassword);
  ~ProxyStandin();
  ProxyStandin(const ProxyStandin &) = delete;
  ProxyStandin &operator=(const ProxyStandin &) = delete;

  // Listens on a free port; throws when it cannot.
  void start();
  int port() const { return FPort; }

  // Tunnels opened for a client with the right credentials.
  int tunnels() const { return FTunnels; }
  // Requests refused with 407.
  int refusals() const { return FRefusals; }
  // From now on each CONNECT is read whole and its connection closed without an answer.
  void dropConnects() { FDropConnects = true; }
  // CONNECTs read and dropped.
  int drops() const { return FDrops; }

private:
  void Serve();
  void Handle(int AClient);

  QString FUserName, FPassword;
  int FListener = -1;
  int FPort = 0;
  int FWakeRead = -1, FWakeWrite = -1;
  std::atomic<int> FTunnels{0}, FRefusals{0}, FDrops{0};
  std::atomic<bool> FStopping{false}, FDropConnects{false};
  std::thread FThread;
};
