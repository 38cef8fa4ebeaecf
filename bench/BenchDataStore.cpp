// The data store over a large data folder (2,000 businesses, 200 agents): listing it, saving one
// business, and resolving a business's tokens through its agent. Each time is printed beside the
// time it takes just to read the same files without parsing them (the floor) and the ratio.
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int Businesses = 2000;
constexpr int Agents = 200;
constexpr int Runs = 7;

// The fastest of a few runs, in milliseconds.
double Time(const std::function<void()> &AWork) {
  double best = 1e300;
  for (int i = 0; i < Runs; ++i) {
    QElapsedTimer t;
    t.start();
    AWork();
    best = std::min(best, t.nsecsElapsed() / 1e6);
  }
  return best;
}

qint64 ReadAll(const QStringList &AFiles) {
  qint64 total = 0;
  for (const QString &f : AFiles) {
    QFile file(f);
    if (file.open(QIODevice::ReadOnly))
      total += file.readAll().size();
  }
  return total;
}

void Report(const char *AWhat, double AMs, double AFloorMs) {
  std::printf("%-44s %9.2f ms   floor %9.2f ms   ratio %5.2f\n", AWhat, AMs, AFloorMs, AMs / AFloorMs);
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  TestEnv env;
  DataFolder = env.path(QStringLiteral("data"));
  QDir().mkpath(DataFolder);

  // The folder, written once through the store's own file writer.
  QStringList agentFiles, businessFiles, agentGuids;
  for (int i = 0; i < Agents; ++i) {
    TJson_Agent agent;
    agent.SetName(QStringLiteral("Agent %1").arg(i, 4, 10, QLatin1Char('0')));
    agent.SetAddress(QStringLiteral("\"%1 Station Road\",Leeds,\"LS1 1AA\"").arg(i));
    agent.SetAccessToken(QString(32, u'a'));
    agent.SetRefreshToken(QString(32, u'r'));
    agent.SetEnrolledVAT(true);
    agent.SetVrn(QStringLiteral("123456789"));
    const QString f = DataFolder + QStringLiteral("/A%1.agent").arg(i, 31, 10, QLatin1Char('0'));
    WriteEntityFile(f, agent.ToJsonString());
    agentFiles << f;
    agentGuids << agent.GUID();
  }
  for (int i = 0; i < Businesses; ++i) {
    TJson_Business business;
    // Names in no particular order, some equal, so that sorting does real work.
    business.SetName(QStringLiteral("Business %1 Ltd").arg((i * 7919) % 1500));
    business.SetAddress(QStringLiteral("\"Unit %1\",\"Caf\u00e9 Street\",Bradford,\"BD1 2AB\"").arg(i));
    business.SetNotes(QStringLiteral("Quarterly returns, \"spreadsheet\" kept by the office"));
    business.SetVrn(QStringLiteral("%1").arg(100000000 + i));
    business.SetAgentGUID(i % 3 == 0 ? QString() : agentGuids[(i * 31) % Agents]);
    business.Excel().SetExcel1(QStringLiteral("VAT Return|C5"));
    business.Excel().SetExcel6(QStringLiteral("VAT Return|C10"));
    for (int r = 0; r < 8; ++r)
      business.AddSubmissionReceipt(QStringLiteral("XQ%1").arg(r), QStringLiteral("0925%1").arg(r),
                                    QStringLiteral("BANK"), QStringLiteral("2%1A%2").arg(r / 4).arg(r % 4 + 1),
                                    QStringLiteral("2024-05-07T10:12:34.000Z"), QStringLiteral("r-%1").arg(r),
                                    QStringLiteral("2024-05-07T10:12:34.567Z"));
    const QString f = DataFolder + QStringLiteral("/B%1.business").arg(i, 31, 10, QLatin1Char('0'));
    WriteEntityFile(f, business.ToJsonString());
    businessFiles << f;
  }
  std::printf("data folder: %d businesses, %d agents\n", Businesses, Agents);

  // Listing.
  std::unique_ptr<TDataIO> store;
  const double list = Time([&] { store = std::make_unique<TDataIO>(); });
  const double listFloor = Time([&] { ReadAll(agentFiles + businessFiles); });
  Report("list the data folder", list, listFloor);

  // Saving the selected business: write it, list the businesses again, select it again.
  store->SetBusinessIndex(Businesses / 2);
  const QString selected = store->GetFileName(TDataIO_Type::diotBusiness, Businesses / 2);
  const double save = Time([&] { store->BusinessSave(); });
  if (store->GetFileName(TDataIO_Type::diotBusiness, store->BusinessIndex()) != selected)
    std::printf("  (the selection was lost)\n");
  const QByteArray bytes = EntityFileBytes(store->Business()->ToJsonString());
  const double saveFloor = Time([&] {
    QFile out(DataFolder + QStringLiteral("/floor.tmp"));
    if (out.open(QIODevice::WriteOnly)) {
      out.write(bytes);
      out.close();
    }
    ReadAll(businessFiles);
    ReadAll({selected});
  });
  QFile::remove(DataFolder + QStringLiteral("/floor.tmp"));
  Report("save one business (rebuild, select again)", save, saveFloor);

  // Token resolution: a business whose agent is the last one in the agent list.
  const QString lastGuid = store->AgentGUID(Agents - 1);
  TJson_Business *business = nullptr;
  for (size_t i = 0; i < store->BusinessList().size(); ++i) {
    store->SetBusinessIndex(int(i));
    if (store->Business()->AgentGUID() == lastGuid) {
      business = store->Business();
      break;
    }
  }
  if (!business) {
    std::printf("no business found for the last agent\n");
    return 1;
  }
  QStringList agentsInOrder;
  for (const TDataIO_Entry &e : store->AgentList())
    agentsInOrder << e.FileName;
  const double token = Time([&] {
    store->OAuthToken(TMTD_Type::mtdVAT, TDataIO_Token::diotAccess);
    store->OAuthToken(TMTD_Type::mtdVAT, TDataIO_Token::diotRefresh);
  });
  const double tokenFloor = Time([&] {
    for (int k = 0; k < 2; ++k) {
      ReadAll(agentsInOrder);
      ReadAll({agentsInOrder.last()});
    }
  });
  Report("both tokens through the last agent", token, tokenFloor);
  return 0;
}
