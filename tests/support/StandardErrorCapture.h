#pragma once
// What the process writes to standard error while one of these lives, kept in a temporary file
// (the descriptor itself is redirected, so what C and Qt write there is caught alike).

#include <QByteArray>
#include <QTemporaryFile>

class StandardErrorCapture {
public:
  StandardErrorCapture();
  ~StandardErrorCapture();
  StandardErrorCapture(const StandardErrorCapture &) = delete;
  StandardErrorCapture &operator=(const StandardErrorCapture &) = delete;

  // Everything written so far.
  QByteArray Text();

private:
  QTemporaryFile FFile;
  int FSaved = -1;
};
