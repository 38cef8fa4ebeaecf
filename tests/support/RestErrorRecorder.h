#pragma once
// A user interface for core tests of online requests: it records every "Unhandled REST Error"
// report and every low-level message instead of showing them. Installed for its lifetime.

#include "records/CUserInterface.h"

#include <QList>
#include <QString>

struct RecordedRestError {
  int statusCode = 0;
  QString statusText;
  QString content;
  QString origin;
};

class RestErrorRecorder : public IUserInterface {
public:
  RestErrorRecorder();
  ~RestErrorRecorder() override;

  QList<RecordedRestError> errors;
  QStringList messages; // "caption: text", or the text alone without a caption
  int busy = 0;

  void ShowMessageDialog(TGenericInformationDialog_Type AType, const QString &AText) override;
  void ShowCaptionedMessageDialog(TGenericInformationDialog_Type AType, const QString &ACaption,
                                  const QString &AText) override;
  void BeginBusy() override { ++busy; }
  void EndBusy() override { --busy; }
  void ShowUnhandledRESTError(int AStatusCode, const QString &AStatusText, const QString &AContent,
                              const QString &AOrigin) override;

private:
  IUserInterface *FPrevious;
};
