/*
 * Turns a link id into a page in the default browser. WebLinkKey maps the id through a fixed table
 * to a key. OpenWebLink reads that key's address from the ServerUrls JSON and passes it to
 * OpenWebPage. OpenWebPage first lets IsOpenableWebAddress reject anything but an absolute http or
 * https address with a host. Only after that, and unless forced, does it ask the question that the
 * WebPageConfirm preference switches on.
 */
#include "framework/CWebLinks.h"

#include "framework/CGenericInformationDialog.h"
#include "records/CGlobal.h"
#include "records/CPreferences.h"
#include "records/CShared_Json.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
// Link ids 0 to 50; the ids 7 and 38 have no page.
const char *const KLinkKeys[] = {
    "connecting_with_hmrc",   "manage_permissions",      "connecting",
    "submit_vat_return_hmrc", "figures",                 "income_tax_availability",
    "vat_availability",       nullptr,                   "vornalk_help",
    "vornalk_guides",         "knowledge_base",          "notification_history",
    "vat_information",        "vat_obligations",         "submit_vat_return_hmrc",
    "submit_vat_return",      "submit_vat_return_hmrc",  "view_vat_return",
    "vat_information",        "vat_account_information", "vat_payment",
    "vat_account_information", "vat_penalties",          "vat_account_information",
    "vat_late_submission_penalties", "vat_account_information", "vat_late_payment_penalties",
    "vat_account_information", "vat_late_payment_penalties", "vat_account_information",
    "vat_information",        "businesses",              "add_business",
    "amend_business",         "agent_guidance",          "agents",
    "add_agent",              "amend_agent",             nullptr,
    "data_files",             "proxy",                   "preferences",
    "income_tax_information", "income_tax_signup",       "income_tax_enquiries",
    "income_tax_payment",     "vat_information",         "vat_adjustments",
    "vat_enquiries",          "vat_payment",             "hmrc_online_services"};
// The table must hold exactly 51 entries so that ids 0 to 50 index it directly; adding or dropping
// a key without keeping that count fails the build.
static_assert(std::size(KLinkKeys) == 51);
} // namespace

QString WebLinkKey(int ALinkId) {
  // Negative ids, ids past the end and the null entries all give an empty key: id 7, id 38, id -1
  // and id 51 each yield an empty string.
  if (ALinkId < 0 || ALinkId >= int(std::size(KLinkKeys)) || !KLinkKeys[ALinkId])
    return {};
  return QString::fromLatin1(KLinkKeys[ALinkId]);
}

bool IsOpenableWebAddress(const QString &AUrl) {
  const QUrl url(AUrl.trimmed(), QUrl::StrictMode);
  // The scheme is lower-cased, so "HTTPS" or "Http" passes the comparison just as "https" does.
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.isRelative() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
         !url.host().isEmpty();
}

bool OpenWebPage(QWidget *AForm, const QString &AUrl, bool AForce) {
  // Addresses come from the vendor's link table, i.e. from outside: anything but a web address
  // (a file, a program, a custom scheme) is never handed on, and then there is nothing to ask.
  if (!IsOpenableWebAddress(AUrl))
    return false;
  // The address check comes first, so an address that would be refused never raises the
  // confirmation question.
  if (!AForce && Preferences.WebPageConfirm && !ConfirmOpenWebPage(AForm))
    return false;
  // The address is parsed again exactly as the check parsed it, trimmed and in strict mode, so the
  // browser receives the address that passed.
  return QDesktopServices::openUrl(QUrl(AUrl.trimmed(), QUrl::StrictMode));
}

void OpenWebLink(QWidget *AForm, int ALinkId) {
  const QString key = WebLinkKey(ALinkId);
  if (key.isEmpty())
    return;
  // A key missing from ServerUrls, or one whose value is empty, opens nothing and asks nothing.
  const QString address = JsonValueText(ServerUrls, key);
  if (!address.isEmpty())
    OpenWebPage(AForm, address, false);
}
