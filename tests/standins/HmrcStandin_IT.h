#pragma once
// HMRC's Income Tax endpoints and its sandbox test-user service, put on an HmrcStandin: the
// business list, the final-declaration and quarterly obligations, the tax calculations, and the
// creation of individual and organisation test users. The answers have HMRC's shapes; a test
// replaces them with its own data through the setters. As HMRC does, the endpoints check the
// bearer (the stand-in's current access token; an application token for the test users), the
// Accept version of each API and the National Insurance number, filter the obligations by the
// query, and answer 404 NOT_FOUND when nothing matches.

#include "standins/HmrcStandin.h"

#include <QByteArray>
#include <memory>

class HmrcIncomeTax {
public:
  // Installs the routes on AServer. The routes keep the data alive, so this object may go before
  // the server does.
  explicit HmrcIncomeTax(HmrcStandin &AServer);

  // The Accept values the three Income Tax APIs take.
  static QString businessDetailsAccept() { return QStringLiteral("application/vnd.hmrc.2.0+json"); }
  static QString obligationsAccept() { return QStringLiteral("application/vnd.hmrc.3.0+json"); }
  static QString calculationsAccept() { return QStringLiteral("application/vnd.hmrc.8.0+json"); }

  // The answers before filtering, as HMRC would hold them: {"listOfBusinesses":[...]},
  // {"obligations":[...]} (final declarations, filtered by "status" and "taxYear"),
  // {"obligations":[{business with obligationDetails}]} (filtered by "businessId",
  // "typeOfBusiness" and "status"), and {"calculations":[...]} of any tax year.
  void setBusinesses(const QByteArray &AJson);
  void setFinalDeclarations(const QByteArray &AJson);
  void setQuarterlyObligations(const QByteArray &AJson);
  void setCalculations(const QByteArray &AJson);

  static QByteArray defaultBusinesses();
  static QByteArray defaultFinalDeclarations();
  static QByteArray defaultQuarterlyObligations();
  static QByteArray defaultCalculations();
  // The test users the service creates.
  static QByteArray individualTestUser();
  static QByteArray organisationTestUser();

private:
  struct Data;
  std::shared_ptr<Data> d;
};
