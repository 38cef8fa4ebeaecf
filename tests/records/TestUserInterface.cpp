// The core's window on the user: the hourglass guard and the low-level message, as the gui and
// tests install them.
#include "records/CUserInterface.h"

#include <QTest>

namespace {
// Keeps every message text. busy is the current nesting of busy calls and maxBusy the deepest it
// reached, so a test sees both how many guards were active at once and that all of them ended.
class RecordingUI : public IUserInterface {
public:
  QStringList messages;
  int busy = 0, maxBusy = 0;
  void ShowMessageDialog(TGenericInformationDialog_Type, const QString &AText) override { messages << AText; }
  void BeginBusy() override { maxBusy = std::max(maxBusy, ++busy); }
  void EndBusy() override { --busy; }
};
} // namespace

class TestUserInterface : public QObject {
  Q_OBJECT
private slots:
  void busyCursorIsRestoredWhenAnExceptionLeavesTheScope() {
    RecordingUI ui;
    // SetUserInterface returns the interface it replaces; it is put back at the end so other tests
    // keep theirs.
    IUserInterface *old = SetUserInterface(&ui);
    try {
      TBusyCursor outer;
      TBusyCursor inner;
      throw std::runtime_error("abandoned");
    } catch (const std::runtime_error &) {
    }
    QCOMPARE(ui.busy, 0);
    // Two guards were open together, and unwinding closed both.
    QCOMPARE(ui.maxBusy, 2);
    ShowMessageDialog(TGenericInformationDialog_Type::gidtError, QStringLiteral("Unable to write"));
    QCOMPARE(ui.messages, QStringList{QStringLiteral("Unable to write")});
    SetUserInterface(old);
  }

  void nothingIsShownWithoutAnInterface() {
    // With no interface, the guard and the message must simply do nothing harmful; the test passes
    // by returning.
    IUserInterface *old = SetUserInterface(nullptr);
    { TBusyCursor guard; }
    ShowMessageDialog(TGenericInformationDialog_Type::gidtError, QStringLiteral("ignored"));
    SetUserInterface(old);
  }
};

QTEST_GUILESS_MAIN(TestUserInterface)
#include "TestUserInterface.moc"
