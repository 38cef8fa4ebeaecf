// What the request routine costs over libcurl itself: MTD_Execute of an open-obligations request
// against the HMRC stand-in, beside a bare libcurl request of the same address with the same
// Accept and bearer, in the same run. Both make a fresh connection per request, as the program
// does. Prints the mean time of each and their ratio.
//
//   BenchRequests [requests per kind, default 200]

#include "online/CDataModule_Main.h"
#include "online/CMTD.h"
#include "records/CShared_Global.h"
#include "records/CShared_INI.h"
#include "standins/HmrcStandin.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <curl/curl.h>

#include <cstdio>

namespace {

const QString Resource =
    QStringLiteral("/organisations/vat/123456789/obligations?from=2024-01-01&to=2024-12-31&status=O");

size_t Discard(char *, size_t ASize, size_t ACount, void *AUser) {
  static_cast<QByteArray *>(AUser)->append(QByteArray(int(ASize * ACount), 0));
  return ASize * ACount;
}

// The same request with nothing but libcurl: the address, TLS verified against the test CA, the
// Accept and Authorization headers.
long BareRequest(const QByteArray &AUrl, const QByteArray &ACaFile, const QByteArray &AToken) {
  CURL *h = curl_easy_init();
  curl_slist *headers = curl_slist_append(nullptr, "Accept: application/vnd.hmrc.1.0+json");
  headers = curl_slist_append(headers, ("Authorization: Bearer " + AToken).constData());
  QByteArray body;
  curl_easy_setopt(h, CURLOPT_URL, AUrl.constData());
  curl_easy_setopt(h, CURLOPT_CAINFO, ACaFile.constData());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  long code = 0;
  if (curl_easy_perform(h) == CURLE_OK)
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
  curl_slist_free_all(headers);
  curl_easy_cleanup(h);
  return code;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 200;

  TestEnv env;
  TestCertificates certs;
  HmrcStandin hmrc(certs);
  hmrc.start();
  InitAppPaths(QString(), QStringLiteral("/Vornalk"));
  IniWriteString(AppIniFile, QStringLiteral("Connection"), QStringLiteral("ApiBaseURL"), hmrc.baseUrl(), false);
  IniWriteString(AppIniFile, QStringLiteral("Connection"), QStringLiteral("CACertificates"), certs.caFile(), false);
  EnsureDataModule_Main(); // gathered once at start-up, as in the program

  const QByteArray url = (hmrc.baseUrl() + Resource).toUtf8();
  const QByteArray caFile = certs.caFile().toUtf8();
  const QByteArray token = hmrc.accessToken().toUtf8();

  const auto ours = [&] {
    QString access = hmrc.accessToken(), refresh, response, headers;
    int status = 0;
    return MTD_Execute(TMTD_Type::mtdVAT, TMTD_RequestKind::mtdrkVATOpenObligations,
                       {QStringLiteral("/organisations/vat/%s/obligations?from=%s&to=%s&status=%s"),
                        QStringLiteral("200"), QStringLiteral("VAT Open Obligations"), QStringLiteral("123456789"),
                        QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"), QStringLiteral("O")},
                       access, refresh, response, headers, status, true, true, false);
  };

  // Warm up both paths (first handshakes, the device id written to the settings file).
  for (int i = 0; i < 5; ++i)
    if (!ours() || BareRequest(url, caFile, token) != 200) {
      std::fprintf(stderr, "the stand-in did not answer as expected\n");
      return 1;
    }

  // Interleaved, so that both see the same machine load.
  qint64 oursNs = 0, bareNs = 0;
  QElapsedTimer t;
  for (int i = 0; i < count; ++i) {
    t.start();
    ours();
    oursNs += t.nsecsElapsed();
    t.start();
    BareRequest(url, caFile, token);
    bareNs += t.nsecsElapsed();
  }
  const double oursMs = double(oursNs) / count / 1e6, bareMs = double(bareNs) / count / 1e6;
  std::printf("requests per kind:          %d\n", count);
  std::printf("MTD_Execute (obligations):  %.3f ms per request\n", oursMs);
  std::printf("bare libcurl, same address: %.3f ms per request\n", bareMs);
  std::printf("ratio:                      %.2fx\n", oursMs / bareMs);
  return 0;
}
