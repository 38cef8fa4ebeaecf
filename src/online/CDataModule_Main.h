#pragma once
// Facts about the computer that HMRC's fraud-prevention headers and the error report carry.
//
// The operating-system texts are gathered once, when the module is made at start-up. The network
// addresses are gathered again for every request (GatherNetworkAddresses takes microseconds), so
// the headers carry the addresses of the moment they were sent. The screens and the main
// window belong to the gui library, which the core does not link: the gui installs an
// IDisplayFacts that the headers ask on every request.

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class TDataModule_Main {
public:
  // Gathers the facts (network first, then the operating system).
  TDataModule_Main();

  // The machine's addresses at start-up, as GatherNetworkAddresses gives them.
  QStringList IPAddresses;
  QStringList MACAddresses; // "aa:bb:cc:dd:ee:ff"

  QString OSName;             // the family: "Linux"
  QString OSEdition;          // the distribution's PRETTY_NAME ("Debian GNU/Linux 12 (bookworm)")
  QString TrueWindowsName;    // the same name, shown in the error report
  QString TrueWindowsVersion; // the kernel's release ("6.1.0-18-amd64")
  int MajorVersion = 0;       // the kernel's major version

  // Reads the facts again; the constructor's work.
  void DataModuleCreate();
};

// The machine's addresses now, in the kernel's interface order: the IP addresses of every
// interface but loopback (IPv6 without a zone suffix), and the 6-byte hardware addresses of every
// interface but loopback, not all zero. Tunnels and links with hardware addresses of any other
// length (none, 4, 16, 20 bytes) have no MAC address in HMRC's sense.
void GatherNetworkAddresses(QStringList &AIPs, QStringList &AMACs);
// The same, over a list made by getifaddrs.
struct ifaddrs;
void NetworkAddressesFrom(const ifaddrs *AList, QStringList &AIPs, QStringList &AMACs);

// The program's one module, made by the start-up before the main window (nullptr before that).
extern TDataModule_Main *DataModule_Main;
// Makes DataModule_Main when it does not exist yet and returns it; it lives until the program
// ends. The start-up calls it once; the headers call it too, so a request never goes without.
TDataModule_Main &EnsureDataModule_Main();

// One monitor as the headers describe it.
struct TMonitorFacts {
  int Width = 0; // in device pixels
  int Height = 0;
  QString Scaling; // "1.25"
  int ColourDepth = 0;
};

// What the gui knows: the monitors in the system's order and the main window's outer size.
class IDisplayFacts {
public:
  virtual ~IDisplayFacts() = default;
  virtual QList<TMonitorFacts> Monitors() const = 0;
  virtual QSize MainWindowSize() const = 0;
};

// The installed facts (not owned), or nullptr: then there are no monitors and the window is 0 by 0.
IDisplayFacts *DisplayFacts();
IDisplayFacts *SetDisplayFacts(IDisplayFacts *AFacts);

// True when a monitor's width and height are at least 1, its scaling is a number above 0 and its
// colour depth is above 0, tested in that order.
bool MonitorUsable(const TMonitorFacts &AMonitor);
