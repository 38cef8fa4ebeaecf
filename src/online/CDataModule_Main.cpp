/*
 * Collects facts about the running machine: its non-loopback IP and MAC addresses, the kernel name
 * and release from uname, and the pretty name from os-release. A TDataModule_Main gathers them
 * when it is constructed; EnsureDataModule_Main creates one on first call, keeps it in a
 * function-local owner and publishes it through DataModule_Main. A separate IDisplayFacts pointer
 * can be swapped in and out, and MonitorUsable checks one monitor's facts.
 */
#include "online/CDataModule_Main.h"

#include <QFile>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <sys/utsname.h>

#include <memory>

// Set by EnsureDataModule_Main; while it is non-null, that function creates nothing new.
TDataModule_Main *DataModule_Main = nullptr;

namespace {

IDisplayFacts *GDisplayFacts = nullptr;

std::unique_ptr<TDataModule_Main> &OwnedModule() {
  static std::unique_ptr<TDataModule_Main> module;
  return module;
}

// The first file that opens and has a PRETTY_NAME line wins; a surrounding pair of matching quotes
// is removed, so PRETTY_NAME="Example OS 1" gives Example OS 1. If neither file has the line, the
// result is "Linux".
QString PrettyName() {
  for (const QString &path : {QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")}) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
      continue;
    while (!f.atEnd()) {
      const QString line = QString::fromUtf8(f.readLine()).trimmed();
      if (!line.startsWith(QLatin1String("PRETTY_NAME=")))
        continue;
      // 12 is the length of "PRETTY_NAME=".
      QString value = line.mid(12).trimmed();
      if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) &&
          value.endsWith(value.front()))
        value = value.mid(1, value.size() - 2);
      return value;
    }
  }
  return QStringLiteral("Linux");
}

} // namespace

void NetworkAddressesFrom(const ifaddrs *AList, QStringList &AIPs, QStringList &AMACs) {
  AIPs.clear();
  AMACs.clear();
  for (const ifaddrs *a = AList; a; a = a->ifa_next) {
    if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK))
      continue;
    const int family = a->ifa_addr->sa_family;
    if (family == AF_INET || family == AF_INET6) {
      char text[INET6_ADDRSTRLEN] = {0};
      const void *raw =
          family == AF_INET
              ? static_cast<const void *>(&reinterpret_cast<const sockaddr_in *>(a->ifa_addr)->sin_addr)
              : static_cast<const void *>(&reinterpret_cast<const sockaddr_in6 *>(a->ifa_addr)->sin6_addr);
      if (inet_ntop(family, raw, text, sizeof text))
        AIPs << QString::fromLatin1(text);
    } else if (family == AF_PACKET) {
      const auto *ll = reinterpret_cast<const sockaddr_ll *>(a->ifa_addr);
      // Only 6-byte hardware addresses count, and all-zero ones are dropped after the loop. Each
      // byte prints as two lower-case hex digits, so 10 becomes "0a".
      if (ll->sll_halen != 6 || ll->sll_hatype == ARPHRD_LOOPBACK)
        continue;
      bool allZero = true;
      QStringList bytes;
      for (int i = 0; i < 6; ++i) {
        allZero = allZero && ll->sll_addr[i] == 0;
        bytes << QStringLiteral("%1").arg(ll->sll_addr[i], 2, 16, QLatin1Char('0'));
      }
      if (!allZero)
        AMACs << bytes.join(QLatin1Char(':'));
    }
  }
}

void GatherNetworkAddresses(QStringList &AIPs, QStringList &AMACs) {
  ifaddrs *list = nullptr;
  // On failure both lists are emptied so no stale addresses remain.
  if (getifaddrs(&list) != 0) {
    AIPs.clear();
    AMACs.clear();
    return;
  }
  NetworkAddressesFrom(list, AIPs, AMACs);
  freeifaddrs(list);
}

TDataModule_Main::TDataModule_Main() { DataModuleCreate(); }

void TDataModule_Main::DataModuleCreate() {
  GatherNetworkAddresses(IPAddresses, MACAddresses);
  utsname u{};
  const bool haveUname = uname(&u) == 0;
  OSName = haveUname ? QString::fromLatin1(u.sysname) : QStringLiteral("Linux");
  OSEdition = PrettyName();
  TrueWindowsName = OSEdition;
  TrueWindowsVersion = haveUname ? QString::fromLatin1(u.release) : QString();
  // Takes the number before the first dot of the release, so "6.8.0" gives 6; text that does not
  // read as a number gives 0.
  MajorVersion = TrueWindowsVersion.section(QLatin1Char('.'), 0, 0).toInt();
}

TDataModule_Main &EnsureDataModule_Main() {
  if (!DataModule_Main) {
    OwnedModule() = std::make_unique<TDataModule_Main>();
    DataModule_Main = OwnedModule().get();
  }
  return *DataModule_Main;
}

IDisplayFacts *DisplayFacts() { return GDisplayFacts; }

// Returns the earlier pointer so a caller can put it back.
IDisplayFacts *SetDisplayFacts(IDisplayFacts *AFacts) {
  IDisplayFacts *old = GDisplayFacts;
  GDisplayFacts = AFacts;
  return old;
}

bool MonitorUsable(const TMonitorFacts &AMonitor) {
  if (AMonitor.Width < 1 || AMonitor.Height < 1)
    return false;
  bool ok = false;
  const double scaling = AMonitor.Scaling.toDouble(&ok);
  // !(scaling > 0) also rejects NaN, which a plain scaling <= 0 test would let through.
  if (!ok || !(scaling > 0))
    return false;
  return AMonitor.ColourDepth > 0;
}
