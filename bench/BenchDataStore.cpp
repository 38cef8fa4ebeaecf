// The data store over data folders of the shapes an agency has (businesses and agents, two-thirds
// of the businesses linked to an agent): listing the folder, saving one business, and reading a
// business's tokens through its agent. Each time is printed beside its floor, the time it takes
// just to read (or write) the files that any implementation must touch, unparsed:
//   listing: the folder and every entity file in it read once;
//   saving:  the one file written, flushed to the disk and renamed into place;
//   tokens:  one business file and one agent file read.
// Prints figures; it is not a test.
//
//   BenchDataStore [--businesses N --agents M]
// Without a size it runs 200/20, 2,000/200 and 20,000/2,000; the last line then holds the largest
// ratio of each operation over the sizes:
//   list_ratio=… save_ratio=… tokens_ratio=…
#include "BenchDataFolder.h"
#include "records/CDataIO.h"
#include "records/CGlobal.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <dirent.h>
#include <unistd.h>

namespace {

// The fastest of a few runs of AWork (each repeated ARepeat times), in milliseconds per repeat.
double Time(const std::function<void()> &AWork, int ARepeat = 1) {
  double best = 1e300;
  for (int i = 0; i < 7; ++i) {
    QElapsedTimer t;
    t.start();
    for (int r = 0; r < ARepeat; ++r)
      AWork();
    best = std::min(best, t.nsecsElapsed() / 1e6 / ARepeat);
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
  std::printf("  %-40s %9.3f ms   floor %9.3f ms   ratio %5.2f\n", AWhat, AMs, AFloorMs, AMs / AFloorMs);
}

struct TRatios {
  double List = 0, Save = 0, Tokens = 0;
};

TRatios Run(int ABusinesses, int AAgents) {
  TestEnv env;
  DataFolder = env.path(QStringLiteral("data"));
  QDir().mkpath(DataFolder);

  // The folder, written once through the store's own file writer, in files named as the store
  // names them.
  QStringList agentFiles, businessFiles;
  WriteBenchFolder(
      ABusinesses, AAgents,
      [](TJson_Agent &AAgent, int) {
        AAgent.SetAccessToken(QString(32, u'a'));
        AAgent.SetRefreshToken(QString(32, u'r'));
        AAgent.SetVrn(QStringLiteral("123456789"));
      },
      [](TJson_Business &ABusiness, int i) {
        ABusiness.SetAddress(QStringLiteral("\"Unit %1\",\"Caf\u00e9 Street\",Bradford,\"BD1 2AB\"").arg(i));
        ABusiness.SetNotes(QStringLiteral("Quarterly returns, \"spreadsheet\" kept by the office"));
        ABusiness.Excel().SetExcel1(QStringLiteral("VAT Return|C5"));
        ABusiness.Excel().SetExcel6(QStringLiteral("VAT Return|C10"));
        for (int r = 0; r < 8; ++r)
          AddBenchReceipt(ABusiness, r, QStringLiteral("2%1A%2").arg(r / 4).arg(r % 4 + 1));
      },
      [&](TDataIO_Type AKind, const QString &AJson) {
        // Numbered names, in the order written.
        QStringList &files = AKind == TDataIO_Type::diotAgent ? agentFiles : businessFiles;
        const QString f = DataFolder + (AKind == TDataIO_Type::diotAgent ? QStringLiteral("/A%1.agent")
                                                                         : QStringLiteral("/B%1.business"))
                                           .arg(files.size(), 31, 10, QLatin1Char('0'));
        WriteEntityFile(f, AJson);
        files << f;
      });
  std::printf("data folder: %d businesses, %d agents (two-thirds of the businesses linked)\n", ABusinesses, AAgents);
  TRatios ratios;

  // Listing: the store made anew, every file read.
  std::unique_ptr<TDataIO> store;
  const double list = Time([&] { store = std::make_unique<TDataIO>(); });
  const double listFloor = Time([&] {
    // The folder itself must be read to find the files.
    if (DIR *dir = ::opendir(QFile::encodeName(DataFolder).constData())) {
      while (::readdir(dir))
        ;
      ::closedir(dir);
    }
    ReadAll(agentFiles + businessFiles);
  });
  Report("list the data folder", list, listFloor);
  ratios.List = list / listFloor;

  // Saving the selected business, which keeps its place and stays selected.
  const int middle = ABusinesses / 2;
  store->SetBusinessIndex(middle);
  const QString selected = store->GetFileName(TDataIO_Type::diotBusiness, middle);
  const int repeat = 20;
  const double save = Time([&] { store->BusinessSave(); }, repeat);
  if (store->GetFileName(TDataIO_Type::diotBusiness, store->BusinessIndex()) != selected)
    std::printf("  (the selection was lost)\n");
  const QByteArray bytes = EntityFileBytes(store->Business()->ToJsonString());
  const QByteArray target = QFile::encodeName(selected);
  const QByteArray temporary = QFile::encodeName(DataFolder + QStringLiteral("/floor.tmp"));
  const double saveFloor = Time(
      [&] {
        QFile out(QString::fromUtf8(temporary));
        if (out.open(QIODevice::WriteOnly)) {
          out.write(bytes);
          out.flush();
          ::fdatasync(out.handle());
          out.close();
          ::rename(temporary.constData(), target.constData());
        }
      },
      repeat);
  Report("save one business", save, saveFloor);
  ratios.Save = save / saveFloor;

  // Tokens: a business selected (its file read) and both of its tokens read through its agent.
  int linked = -1;
  for (size_t i = 0; i < store->BusinessList().size() && linked < 0; ++i)
    if (!store->BusinessList()[i].AgentGUID.isEmpty())
      linked = int(i);
  if (linked < 0) {
    std::printf("  (no business is linked to an agent)\n");
    return ratios;
  }
  int agentIndex = -1;
  store->AgentState(store->BusinessList()[size_t(linked)].AgentGUID, agentIndex);
  const QString agentFile = store->GetFileName(TDataIO_Type::diotAgent, agentIndex);
  const QString businessFile = store->GetFileName(TDataIO_Type::diotBusiness, linked);
  const double tokens = Time(
      [&] {
        store->SetBusinessIndex(linked);
        store->OAuthTokens(TMTD_Type::mtdVAT);
      },
      repeat);
  const double tokensFloor = Time([&] { ReadAll({businessFile, agentFile}); }, repeat);
  Report("select a business, both tokens via agent", tokens, tokensFloor);
  ratios.Tokens = tokens / tokensFloor;
  store.reset();
  DataFolder.clear();
  return ratios;
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  int businesses = -1, agents = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--businesses") == 0)
      businesses = std::max(0, atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--agents") == 0)
      agents = std::max(0, atoi(argv[i + 1]));
  }
  QList<std::pair<int, int>> sizes;
  if (businesses >= 0 || agents >= 0)
    sizes << std::pair{std::max(businesses, 0), std::max(agents, 0)};
  else
    sizes << std::pair{200, 20} << std::pair{2000, 200} << std::pair{20000, 2000};
  TRatios worst;
  for (const auto &[b, a] : sizes) {
    const TRatios r = Run(b, a);
    worst.List = std::max(worst.List, r.List);
    worst.Save = std::max(worst.Save, r.Save);
    worst.Tokens = std::max(worst.Tokens, r.Tokens);
  }
  std::printf("list_ratio=%.2f save_ratio=%.2f tokens_ratio=%.2f\n", worst.List, worst.Save, worst.Tokens);
  return 0;
}
