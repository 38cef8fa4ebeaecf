#pragma once
// Help, guidance and service links: a link id names a key of the web-link table that the vendor
// web service delivers; its address is opened in the default browser.

#include <QString>

class QWidget;

// Opens AUrl in the default browser, after the "Open Web Page in Browser" question when the
// WebPageConfirm preference is set (unless AForce). Only absolute http and https addresses with
// a host are ever opened; anything else opens nothing and asks nothing. True when the address was
// handed to the browser.
bool OpenWebPage(QWidget *AForm, const QString &AUrl, bool AForce);
// Opens the page of link id ALinkId (0 to 50); an id without a key or an address does nothing.
void OpenWebLink(QWidget *AForm, int ALinkId);
// The web-link table key of a link id, empty for an id without one.
QString WebLinkKey(int ALinkId);
// Whether AUrl is an address the program may hand to the browser.
bool IsOpenableWebAddress(const QString &AUrl);
