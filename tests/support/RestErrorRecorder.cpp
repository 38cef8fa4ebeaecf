/*
 * Installs itself through SetUserInterface on construction, keeps what that call returned, and
 * hands it back on destruction; reports and messages are appended to public lists for the test to
 * inspect.
 */
#include "support/RestErrorRecorder.h"

RestErrorRecorder::RestErrorRecorder() : FPrevious(SetUserInterface(this)) {}

RestErrorRecorder::~RestErrorRecorder() { SetUserInterface(FPrevious); }

void RestErrorRecorder::ShowMessageDialog(TGenericInformationDialog_Type, const QString &AText) { messages << AText; }

void RestErrorRecorder::ShowCaptionedMessageDialog(TGenericInformationDialog_Type, const QString &ACaption,
                                                   const QString &AText) {
  // A captioned message becomes one entry, the caption and text joined by a colon and a space.
  messages << ACaption + QStringLiteral(": ") + AText;
}

void RestErrorRecorder::ShowUnhandledRESTError(int AStatusCode, const QString &AStatusText, const QString &AContent,
                                               const QString &AOrigin) {
  errors << RecordedRestError{AStatusCode, AStatusText, AContent, AOrigin};
}
