// What an HMRC request costs the program over the floor that libcurl itself sets: a VAT
// open-obligations request followed by a return submission, through MTD_Execute (a fresh request
// module per call, the fraud-prevention headers, the settings read at their point of use) against
// the HMRC stand-in, beside bare libcurl sending the same two requests, with the same headers, on
// one easy handle that it keeps (so its connection and TLS session are reused: the real floor). Both run in the same
// process, interleaved, at loopback and behind a delay proxy that adds 20 ms and 50 ms to every
// round trip. The program sends a request that changes something (the submission) on a connection
// of its own, used once, so that libcurl never sends it twice: the floor under that rule is the
// kept handle with the submission on a fresh connection closed after it ("kept, POST fresh"), and
// the ratio is taken against it. For reference it also times libcurl with a fresh handle per request and nothing
// shared, which pays the TCP and TLS handshakes on every request.
//
//   BenchRequests [pairs at loopback, default 200] [pairs behind the delay proxy, default 15]

#include "online/CDataModule_Main.h"
#include "online/CMTD.h"
#include "online/CMTD_VAT.h"
#include "records/CGlobal.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "standins/DelayProxy.h"
#include "standins/HmrcStandin.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QString Vrn = QStringLiteral("123456789");
const QByteArray ReturnBody =
    R"({"periodKey": "18A1","vatDueSales": 100.00,"vatDueAcquisitions": 0.00,"totalVatDue": 100.00,)"
    R"("vatReclaimedCurrPeriod": 0.00,"netVatDue": 100.00,"totalValueSalesExVAT": 500,)"
    R"("totalValuePurchasesExVAT": 0,"totalValueGoodsSuppliedExVAT": 0,"totalAcquisitionsExVAT": 0,"finalised": true})";

size_t Keep(char *AData, size_t ASize, size_t ACount, void *AUser) {
  static_cast<QByteArray *>(AUser)->append(AData, qsizetype(ASize * ACount));
  return ASize * ACount;
}

// The two requests with nothing but libcurl: the address, TLS verified against the test CA, the
// Accept and Authorization headers, the fraud-prevention headers as built once (and the JSON body
// of the submission), so that the stand-in has the same work for both clients.
class TBareClient {
public:
  TBareClient(const QByteArray &ABase, const QByteArray &ACaFile, const QByteArray &AToken,
              const QList<QByteArray> &AHeaders, bool AKeepHandle, bool AFreshPost = false)
      : FBase(ABase), FCaFile(ACaFile), FToken(AToken), FHeaders(AHeaders), FKeep(AKeepHandle), FFreshPost(AFreshPost) {
  }
  ~TBareClient() {
    if (FHandle)
      curl_easy_cleanup(FHandle);
  }

  bool Pair() {
    return Send(FBase + "/organisations/vat/123456789/obligations?from=2024-01-01&to=2024-12-31&status=O", {}) == 200 &&
           Send(FBase + "/organisations/vat/123456789/returns", ReturnBody) == 201;
  }

private:
  long Send(const QByteArray &AUrl, const QByteArray &ABody) {
    if (!FHandle)
      FHandle = curl_easy_init();
    CURL *h = FHandle;
    curl_easy_reset(h);
    curl_slist *headers = curl_slist_append(nullptr, "Accept: application/vnd.hmrc.1.0+json");
    headers = curl_slist_append(headers, ("Authorization: Bearer " + FToken).constData());
    for (const QByteArray &line : FHeaders)
      headers = curl_slist_append(headers, line.constData());
    if (!ABody.isEmpty())
      headers = curl_slist_append(headers, "Content-Type: application/json");
    QByteArray answer;
    curl_easy_setopt(h, CURLOPT_URL, AUrl.constData());
    curl_easy_setopt(h, CURLOPT_CAINFO, FCaFile.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Keep);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    if (!ABody.isEmpty()) {
      if (FFreshPost) {
        curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
      }
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(ABody.size()));
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, ABody.constData());
    }
    long code = 0;
    if (curl_easy_perform(h) == CURLE_OK)
      curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    curl_slist_free_all(headers);
    if (!FKeep) {
      curl_easy_cleanup(h);
      FHandle = nullptr;
    }
    return code;
  }

  QByteArray FBase, FCaFile, FToken;
  QList<QByteArray> FHeaders;
  bool FKeep;
  bool FFreshPost;
  CURL *FHandle = nullptr;
};

bool OursPair(const QString &AToken) {
  QString access = AToken, refresh, response;
  int status = 0;
  if (!MTD_VAT_OpenObligations(access, refresh, Vrn, EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31), response, status,
                               true))
    return false;
  QString receiptId, receiptTimestamp, processingDate, indicator, bundle, chargeRef;
  return MTD_VAT_SubmitReturn(access, refresh, Vrn, QStringLiteral("18A1"), QStringLiteral("100.00"),
                              QStringLiteral("0.00"), QStringLiteral("100.00"), QStringLiteral("0.00"),
                              QStringLiteral("100.00"), QStringLiteral("500"), QStringLiteral("0"), QStringLiteral("0"),
                              QStringLiteral("0"), receiptId, receiptTimestamp, processingDate, indicator, bundle,
                              chargeRef);
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int nearPairs = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
  const int farPairs = argc > 2 ? std::max(1, atoi(argv[2])) : 15;

  TestEnv env;
  TestCertificates certs;
  HmrcStandin hmrc(certs);
  hmrc.start();
  InitAppPaths(QString(), QStringLiteral("/Vornalk"));
  hmrc.writeConnectionSettings(certs.caFile());
  EnsureDataModule_Main(); // gathered once at start-up, as in the program
  const QString token = hmrc.accessToken();
  QList<QByteArray> fraudHeaders;
  {
    const TMTD probe;
    for (const TRESTRequestParameter &p : probe.RESTRequest.Params())
      if (p.Kind == TRESTRequestParameterKind::pkHTTPHEADER)
        fraudHeaders << (p.Value.isEmpty() ? p.Name.toUtf8() + ';' : p.Name.toUtf8() + ": " + p.Value.toUtf8());
  }

  std::printf("%-10s %6s %14s %14s %20s %8s %16s\n", "latency", "pairs", "MTD_Execute", "libcurl kept",
              "kept, POST fresh", "ratio", "libcurl fresh");
  for (const int roundTripMs : {0, 20, 50}) {
    std::unique_ptr<CDelayProxy> far;
    QString base = hmrc.baseUrl();
    if (roundTripMs > 0) {
      far = std::make_unique<CDelayProxy>(hmrc.port(), roundTripMs);
      far->start();
      base = far->baseUrl();
    }
    IniWriteString(AppIniFile, QStringLiteral("Connection"), QStringLiteral("ApiBaseURL"), base, false);
    RESTCloseConnections();
    TBareClient kept(base.toUtf8(), certs.caFile().toUtf8(), token.toUtf8(), fraudHeaders, true);
    TBareClient fresh(base.toUtf8(), certs.caFile().toUtf8(), token.toUtf8(), fraudHeaders, false);
    TBareClient keptFreshPost(base.toUtf8(), certs.caFile().toUtf8(), token.toUtf8(), fraudHeaders, true, true);

    // Warm up: first handshakes, the device id written to the settings file.
    for (int i = 0; i < 2; ++i)
      if (!OursPair(token) || !kept.Pair() || !fresh.Pair() || !keptFreshPost.Pair()) {
        std::fprintf(stderr, "the stand-in did not answer as expected\n");
        return 1;
      }

    // Interleaved, so that all four see the same machine load.
    const int pairs = roundTripMs > 0 ? farPairs : nearPairs;
    qint64 oursNs = 0, keptNs = 0, freshNs = 0, keptFreshPostNs = 0;
    QElapsedTimer t;
    for (int i = 0; i < pairs; ++i) {
      t.start();
      OursPair(token);
      oursNs += t.nsecsElapsed();
      t.start();
      kept.Pair();
      keptNs += t.nsecsElapsed();
      t.start();
      fresh.Pair();
      freshNs += t.nsecsElapsed();
      t.start();
      keptFreshPost.Pair();
      keptFreshPostNs += t.nsecsElapsed();
    }
    const double oursMs = double(oursNs) / pairs / 1e6, keptMs = double(keptNs) / pairs / 1e6,
                 freshMs = double(freshNs) / pairs / 1e6, keptFreshPostMs = double(keptFreshPostNs) / pairs / 1e6;
    std::printf("%7d ms %6d %11.3f ms %11.3f ms %17.3f ms %7.2fx %13.3f ms\n", roundTripMs, pairs, oursMs, keptMs,
                keptFreshPostMs, oursMs / keptFreshPostMs, freshMs);
  }
  std::printf("(times per obligations + submit pair; ratio = MTD_Execute / libcurl with its handle kept and the\n"
              " submission on a fresh connection, as the program sends it)\n");
  return 0;
}
