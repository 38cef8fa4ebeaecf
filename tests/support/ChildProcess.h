#pragma once
// Work that must run in a process of its own: as another user (root drops its rights for good),
// or in a mount namespace of its own. The child reports through a pipe.

#include <QByteArray>

#include <functional>
#include <optional>
#include <sys/types.h>

// Runs AWork in a child process (fork) and returns what it reported; nothing when it did not end
// by ATimeoutMs (it is then ended) or ended without a report. The child runs only this thread.
std::optional<QByteArray> RunInChild(const std::function<QByteArray()> &AWork, int ATimeoutMs);

// A user and group id far above any real user's, apart for each test process.
uid_t AnotherUserId();

// In a child: becomes the user and group AnotherUserId() of its parent names (AId), with no other
// groups. False when it cannot (not root).
bool BecomeUser(uid_t AId);
