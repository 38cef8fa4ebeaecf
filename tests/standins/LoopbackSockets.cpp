#include "standins/LoopbackSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

int ListenOnLoopback(int ABacklog, int &APort, const char *AWhat) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed port asks the kernel to choose one; getsockname then reads back the port it chose.
  socklen_t size = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
      ::listen(listener, ABacklog) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
    if (listener >= 0)
      ::close(listener);
    throw std::runtime_error(AWhat);
  }
  APort = ntohs(address.sin_port);
  return listener;
}

bool SendAll(int AFd, const char *AData, std::size_t ASize) {
  while (ASize > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE; a short
    // write loops on the rest.
    const ssize_t n = ::send(AFd, AData, ASize, MSG_NOSIGNAL);
    if (n <= 0)
      return false;
    AData += n;
    ASize -= std::size_t(n);
  }
  return true;
}
