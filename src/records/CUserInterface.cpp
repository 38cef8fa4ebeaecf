/*
 * Keeps one process-wide pointer to the installed interface and sends every free helper through
 * it, doing nothing when it is null. The busy guard pairs BeginBusy in its constructor with
 * EndBusy in its destructor, each checking the pointer installed at that moment. The REST error
 * helper masks its texts with MaskSecrets before passing them on.
 */
#include "records/CUserInterface.h"

#include "records/CGlobal.h"

#include <QRegularExpression>

namespace {
// Not owned here: SetUserInterface hands back the previous pointer so a caller (a test, say) can
// put it back when done.
IUserInterface *GUserInterface = nullptr;
}

void IUserInterface::ShowLockedData(const QString &AUserName) {
  ShowMessageDialog(TGenericInformationDialog_Type::gidtWarning, LockedDataText(AUserName));
}

IUserInterface *UserInterface() { return GUserInterface; }

IUserInterface *SetUserInterface(IUserInterface *AInterface) {
  IUserInterface *old = GUserInterface;
  GUserInterface = AInterface;
  return old;
}

TBusyCursor::TBusyCursor() {
  if (GUserInterface)
    GUserInterface->BeginBusy();
}

TBusyCursor::~TBusyCursor() {
  if (GUserInterface)
    GUserInterface->EndBusy();
}

void ShowMessageDialog(TGenericInformationDialog_Type AType, const QString &AText) {
  if (GUserInterface)
    GUserInterface->ShowMessageDialog(AType, AText);
}

void ShowMessageDialog(TGenericInformationDialog_Type AType, const QString &AText, const QString &ACaption) {
  if (GUserInterface)
    GUserInterface->ShowCaptionedMessageDialog(AType, ACaption, AText);
}

QString MaskSecrets(const QString &AText) {
  static const QString Mask = QStringLiteral("********");
  // A quoted value, also inside a JSON text held in a JSON string: "access_token":"..." or
  // \"access_token\":\"...\".
  static const QRegularExpression quoted(
      QStringLiteral(
          R"RE((\\?"?\b(?:access_token|refresh_token|client_secret|authorization)\b\\?"?\s*[:=]\s*\\?")((?:[^"\\]|\\[^"])*))RE"),
      QRegularExpression::CaseInsensitiveOption);
  // A bare value: a form or query field (access_token=...&) or a header line (Authorization:
  // Bearer ...), up to the next separator or the end of the line.
  static const QRegularExpression bare(
      QStringLiteral(
          R"RE((\b(?:access_token|refresh_token|client_secret|authorization)\b\\?"?\s*[:=]\s*)(?![\s"\\])([^&,;"\r\n}\]]+))RE"),
      QRegularExpression::CaseInsensitiveOption);
  // The quoted pattern must run first: it turns "access_token":"abc" into
  // "access_token":"********", and the bare pattern's lookahead then refuses a value starting with
  // a quote, so that value is not masked twice.
  QString text = AText;
  text.replace(quoted, QStringLiteral("\\1") + Mask);
  // Catches what the quoted pass left: access_token=abc&x=1 becomes access_token=********&x=1, and
  // a header line keeps its name while its value, up to the line end or a separator, is masked.
  text.replace(bare, QStringLiteral("\\1") + Mask);
  return text;
}

void ShowActiveWindowMessage(TGenericInformationDialog_Type AType, const QString &AText, const QString &ACaption) {
  if (GUserInterface)
    GUserInterface->ShowActiveWindowMessage(AType, ACaption, AText);
}

void ShowUnhandledRESTError(int AStatusCode, const QString &AStatusText, const QString &AContent,
                            const QString &AOrigin) {
  // All three texts are masked, since a secret may sit in the status line or origin as well as the
  // body.
  if (GUserInterface)
    GUserInterface->ShowUnhandledRESTError(AStatusCode, MaskSecrets(AStatusText), MaskSecrets(AContent),
                                           MaskSecrets(AOrigin));
}
