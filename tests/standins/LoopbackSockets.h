#pragma once
// The plain sockets the hand-made stand-ins (proxies, a silent server, a raw TLS server) share.

#include <cstddef>

// A socket listening on 127.0.0.1 at a free port, which goes to APort (close-on-exec). Throws
// std::runtime_error with AWhat when none can be had.
int ListenOnLoopback(int ABacklog, int &APort, const char *AWhat);

// Sends all of AData, however many calls it takes; false when the peer has gone.
bool SendAll(int AFd, const char *AData, std::size_t ASize);
