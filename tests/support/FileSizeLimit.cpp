/*
 * Ignores SIGXFSZ, then lowers the soft RLIMIT_FSIZE; the destructor restores both, and only when
 * both steps succeeded.
 */
#include "support/FileSizeLimit.h"

FileSizeLimit::FileSizeLimit(rlim_t ABytes) {
  if (getrlimit(RLIMIT_FSIZE, &FOld) != 0)
    return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (sigaction(SIGXFSZ, &ignore, &FOldAction) != 0)
    return;
  rlimit limit = FOld;
  limit.rlim_cur = ABytes; // only the soft limit: it can be raised again without privileges
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
    // The signal's old action is put back so that a failed constructor leaves nothing changed.
    sigaction(SIGXFSZ, &FOldAction, nullptr);
    return;
  }
  FActive = true;
}

FileSizeLimit::~FileSizeLimit() {
  if (!FActive)
    return;
  setrlimit(RLIMIT_FSIZE, &FOld);
  sigaction(SIGXFSZ, &FOldAction, nullptr);
}
