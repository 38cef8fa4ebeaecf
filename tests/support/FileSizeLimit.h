#pragma once
// A full disk, without root: while a FileSizeLimit lives, no file of this process can grow beyond
// ABytes. A write past the limit fails as it would on a full disk (EFBIG instead of ENOSPC), and
// the signal the kernel sends for it (SIGXFSZ) is ignored so that the process goes on. Reading and
// the files already there are not touched; the limit is lifted again when the object goes.

#include <sys/resource.h>
#include <signal.h>

class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t ABytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;

  // False when the limit could not be set (then nothing was changed).
  bool active() const { return FActive; }

private:
  rlimit FOld{};
  struct sigaction FOldAction {};
  bool FActive = false;
};
