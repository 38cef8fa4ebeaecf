// test-option: serial
// The program as separate processes: one copy per machine, and the ways the start-up ends the
// program without writing anything. The copies hold the machine-wide single-instance name, so
// these tests never run beside each other, nor beside another build's run of them on the same
// machine (a lock file in the temporary folder keeps them apart).
#include "main/CMain.h"
#include "standins/HmrcStandin.h"
#include "standins/VendorStandin.h"
#include "support/TestCertificates.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <mutex>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

// A virtual X display of its own for one test, ended with the test.
struct TDisplay {
  QProcess Server;
  QString Name; // ":<number>", empty when none could be started
  TDisplay() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
      return;
    Server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    Server.start(xvfb,
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                  QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24")});
    if (!Server.waitForStarted())
      return;
    for (int i = 0; i < 200 && !Server.canReadLine(); ++i)
      Server.waitForReadyRead(100);
    const QString number = QString::fromLatin1(Server.readLine()).trimmed();
    if (!number.isEmpty())
      Name = QLatin1Char(':') + number;
  }
  ~TDisplay() {
    Server.kill();
    Server.waitForFinished();
  }
};

// Asks the shown top-level windows of process APid to close, as a window manager's close button
// does (WM_DELETE_WINDOW); false when it has none shown yet.
bool CloseWindowsOf(const QString &ADisplay, qint64 APid) {
  xcb_connection_t *x = xcb_connect(ADisplay.toLatin1().constData(), nullptr);
  const auto disconnect = qScopeGuard([x] { xcb_disconnect(x); });
  if (xcb_connection_has_error(x))
    return false;
  const auto atom = [x](const char *AName) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(AName)), AName), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
  };
  const xcb_atom_t protocols = atom("WM_PROTOCOLS"), deleteWindow = atom("WM_DELETE_WINDOW"), pid = atom("_NET_WM_PID");
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
  xcb_query_tree_reply_t *tree = xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr);
  if (!tree)
    return false;
  int closed = 0;
  const xcb_window_t *windows = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, windows[i]), nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    xcb_get_property_reply_t *owner =
        xcb_get_property_reply(x, xcb_get_property(x, 0, windows[i], pid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    const bool ours = owner && xcb_get_property_value_length(owner) == 4 &&
                      *static_cast<const uint32_t *>(xcb_get_property_value(owner)) == uint32_t(APid);
    std::free(owner);
    if (!shown || !ours)
      continue;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = windows[i];
    message.type = protocols;
    message.data.data32[0] = deleteWindow;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x, 0, windows[i], XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    ++closed;
  }
  std::free(tree);
  xcb_flush(x);
  return closed > 0;
}

// A folder of its own for one run of the program: its data home, runtime folder and settings.
struct TProgramHome {
  QTemporaryDir Dir;
  QString DataHome() const { return Dir.path() + QStringLiteral("/data"); }
  QString AppData() const { return DataHome() + QStringLiteral("/Vornalk"); }
  QString Ini() const { return AppData() + QStringLiteral("/App.ini"); }
  QString Lock() const { return AppData() + QStringLiteral("/Lock.dat"); }
  void WriteIni(const QByteArray &AText) const { QVERIFY(writeFileBytes(Ini(), AText)); }
};

// Starts the program (or the host) so that it dies with the test: a copy left running after a
// crashed or killed test would hold the machine-wide name and refuse every later copy.
void StartProgram(QProcess &AProcess, const char *AProgram, const QProcessEnvironment &AEnvironment) {
  AProcess.setProcessEnvironment(AEnvironment);
  AProcess.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  AProcess.start(QString::fromUtf8(AProgram), {});
}

QProcessEnvironment ProgramEnvironment(const QString &ADataHome, const QString &AAnswers = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_DATA_HOME"), ADataHome);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("VORNALK_HOST_ANSWERS"), AAnswers);
  return env;
}

// Reads the host's report lines until one starts with AStart (or the process ends).
QString WaitForLine(QProcess &AProcess, const QString &AStart, QStringList &ALines, int ATimeoutMs = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ATimeoutMs) {
    while (AProcess.canReadLine()) {
      const QString line = QString::fromUtf8(AProcess.readLine()).trimmed();
      ALines << line;
      if (line.startsWith(AStart))
        return line;
    }
    if (AProcess.state() == QProcess::NotRunning && !AProcess.canReadLine())
      return {};
    AProcess.waitForReadyRead(100);
  }
  return {};
}

QByteArray ConnectionSection(const QString &AVendor, const QString &ACaFile) {
  return QStringLiteral("[Connection]\nVendorBaseURL=%1\nCACertificates=%2\n").arg(AVendor, ACaFile).toUtf8();
}

// A user id drawn at random from a range that systems leave unused (above the ranges handed to
// containers, below the ids that tools read as negative). Whatever the test cannot see (a process
// in another pid namespace, another run of these tests) is as good as sure not to run as it, so its
// process count, which RLIMIT_NPROC limits, is the program's alone.
uint UnusedUserId() { return 0x70000000u + QRandomGenerator::system()->bounded(0x0ffe0000u); }

// Starts the host under limits (prlimit's options), as the user AUser when not 0. It runs from a
// copy in a folder that user can reach; its settings (the vendor's address and the authorities),
// data home and runtime folder are that user's. AEnvironment is added to the program's.
void StartLimited(QProcess &AProcess, TProgramHome &AHome, const QString &AVendor, const QString &ACaFile,
                  const QStringList &ALimits, uint AUser, const QProcessEnvironment &AEnvironment) {
  const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
  const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
  QVERIFY2(!prlimit.isEmpty() && !setpriv.isEmpty(), "prlimit and setpriv (util-linux) are needed");
  const QString program = AHome.Dir.path() + QStringLiteral("/vornalk_host");
  const QString ca = AHome.Dir.path() + QStringLiteral("/ca.pem");
  const QString runtime = AHome.Dir.path() + QStringLiteral("/runtime");
  QVERIFY(QFile::copy(QStringLiteral(VORNALK_HOST_PROGRAM), program));
  QVERIFY(QFile::copy(ACaFile, ca));
  AHome.WriteIni(ConnectionSection(AVendor, ca));
  QVERIFY(QDir().mkpath(runtime));
  QVERIFY(::chmod(QFile::encodeName(AHome.Dir.path()).constData(), 0755) == 0);
  QVERIFY(::chmod(QFile::encodeName(program).constData(), 0755) == 0);
  QVERIFY(::chmod(QFile::encodeName(ca).constData(), 0644) == 0);
  QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
  if (AUser != 0)
    for (const QString &path : {AHome.DataHome(), AHome.AppData(), AHome.Ini(), runtime})
      QVERIFY(::chown(QFile::encodeName(path).constData(), AUser, AUser) == 0);

  QProcessEnvironment env = ProgramEnvironment(AHome.DataHome());
  // The leak check at the end of a sanitizer build stops the program with a thread of its own,
  // which the limit refuses; the other tests check this program for leaks.
  const QString sanitizer = env.value(QStringLiteral("ASAN_OPTIONS"));
  env.insert(QStringLiteral("ASAN_OPTIONS"),
             sanitizer + (sanitizer.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("detect_leaks=0"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  env.insert(QStringLiteral("HOME"), AHome.Dir.path());
  env.insert(AEnvironment);
  QStringList arguments = ALimits;
  if (AUser != 0)
    arguments << setpriv << QStringLiteral("--reuid=%1").arg(AUser) << QStringLiteral("--regid=%1").arg(AUser)
              << QStringLiteral("--clear-groups");
  arguments << program;
  AProcess.setProcessEnvironment(env);
  AProcess.setWorkingDirectory(AHome.Dir.path());
  AProcess.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  AProcess.start(prlimit, arguments);
}

// The signals of one of the signal lines of the process's status ("SigCgt:", "ShdPnd:", ...), as
// a mask (signal n is bit n - 1); none when the process is gone.
quint64 SignalMask(qint64 APid, const QByteArray &AField) {
  QFile status(QStringLiteral("/proc/%1/status").arg(APid));
  if (!status.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(AField))
      return line.mid(AField.size()).trimmed().toULongLong(nullptr, 16);
  return 0;
}

quint64 SignalBit(int ASignal) { return quint64(1) << (ASignal - 1); }

// Whether no thread of the process APid waits for a FUSE server, now and a moment later.
bool IdleOnFuse(qint64 APid) {
  for (int look = 0; look < 3; ++look) {
    if (look > 0)
      QThread::msleep(100);
    for (const QFileInfo &task :
         QDir(QStringLiteral("/proc/%1/task").arg(APid)).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
      if (const QByteArray where = readFileBytes(task.filePath() + QStringLiteral("/wchan"));
          where.contains("fuse") || where == "request_wait_answer")
        return false;
  }
  return true;
}

// Whether the signal ASignal sent to the process APid has reached it: no longer pending (its
// handler has started), or the process is gone.
bool SignalTaken(qint64 APid, int ASignal) {
  return !((SignalMask(APid, "SigPnd:") | SignalMask(APid, "ShdPnd:")) & SignalBit(ASignal));
}

// Lets a stand-in's answer wait until the test releases it; released at the latest when it goes,
// so that the stand-in can stop.
struct THeldAnswer {
  std::mutex Mutex;
  std::condition_variable Changed;
  bool Released = false;
  std::atomic<bool> Waiting{false};
  void Wait() {
    Waiting = true;
    std::unique_lock lock(Mutex);
    Changed.wait(lock, [this] { return Released; });
  }
  void Release() {
    {
      const std::lock_guard lock(Mutex);
      Released = true;
    }
    Changed.notify_all();
  }
  ~THeldAnswer() { Release(); }
};

} // namespace

class TestMain : public QObject {
  Q_OBJECT

  TestCertificates FCertificates;
  QLockFile FMachineLock{QDir::tempPath() + QStringLiteral("/vornalk-program-tests.lock")};

private slots:
  void initTestCase() {
    FMachineLock.setStaleLockTime(0); // a crashed run's lock is recognised by its process id
    QVERIFY2(FMachineLock.tryLock(180000), "another run of these tests holds the machine");
  }

  // A second copy says so and ends, also when the session ends (a signal) while it says so.
  void secondCopyIsRefusedAndTheFirstIsUntouched_data() {
    QTest::addColumn<bool>("signalled");
    QTest::newRow("answered") << false;
    QTest::newRow("closed by SIGTERM at its message") << true;
  }
  void secondCopyIsRefusedAndTheFirstIsUntouched() {
    QFETCH(bool, signalled);
    TProgramHome first, second;
    QProcess program;
    StartProgram(program, VORNALK_PROGRAM, ProgramEnvironment(first.DataHome()));
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(first.Lock()), 20000);
    // The first start takes over the earlier product's data just after the lock; wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(readFileBytes(first.Ini()).contains("ImportedVornalkVAT=1"), 20000);
    const QByteArray lock = readFileBytes(first.Lock());
    const QByteArray ini = readFileBytes(first.Ini());

    QProcess copy;
    StartProgram(copy, VORNALK_HOST_PROGRAM,
                 ProgramEnvironment(second.DataHome(), signalled ? QStringLiteral("hold") : QString()));
    QStringList lines;
    const QString modal = WaitForLine(copy, QStringLiteral("MODAL"), lines);
    QVERIFY2(modal.endsWith(QStringLiteral("|Vornalk is already running.")), qPrintable(lines.join('\n')));
    if (signalled)
      ::kill(pid_t(copy.processId()), SIGTERM);
    QVERIFY(copy.waitForFinished(20000));
    // A quiet end: nothing raised out of the start.
    const QByteArray errors = copy.readAllStandardError();
    QCOMPARE(copy.exitStatus(), QProcess::NormalExit);
    QVERIFY2(!errors.contains("terminate called"), errors.constData());
    QCOMPARE(copy.exitCode(), 0);
    QVERIFY(!QDir(second.DataHome() + QStringLiteral("/Vornalk")).exists()); // nothing created, read or written

    QCOMPARE(program.state(), QProcess::Running);
    QCOMPARE(readFileBytes(first.Lock()), lock);
    QCOMPARE(readFileBytes(first.Ini()), ini);
    program.kill();
    program.waitForFinished();

    // A copy that ended abnormally leaves nothing behind that keeps the next one away.
    QProcess next;
    StartProgram(next, VORNALK_HOST_PROGRAM, ProgramEnvironment(first.DataHome()));
    QVERIFY2(!WaitForLine(next, QStringLiteral("RUNNING"), lines).isEmpty(), qPrintable(lines.join('\n')));
    next.write("close\n");
    QVERIFY(next.waitForFinished(20000));
  }

  // A first start makes the program's own folder in the data home and nothing beside it: looking
  // for the earlier product's settings, in a folder of its own, must not create that folder.
  void firstStartCreatesOnlyTheProgramsFolder() {
    TProgramHome home;
    QVERIFY(QDir().mkpath(home.DataHome()));
    QProcess program;
    StartProgram(program, VORNALK_HOST_PROGRAM, ProgramEnvironment(home.DataHome()));
    QStringList lines;
    QVERIFY2(!WaitForLine(program, QStringLiteral("RUNNING"), lines).isEmpty(), qPrintable(lines.join('\n')));
    program.write("close\n");
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(QDir(home.DataHome()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Vornalk")});
    QVERIFY(readFileBytes(home.Ini()).contains("ImportedVornalkVAT=1"));
  }

  void startUpEndsTheProgramWritingNothing_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("expected");
    QTest::newRow("critical update") << "critical"
                                     << "Critical Update Required";
    QTest::newRow("version below the minimum") << "minimum"
                                               << "Critical Update Required";
    // A link table answered with an error does not keep the notice from being asked.
    QTest::newRow("critical update after a failed link table") << "linksfailed"
                                                               << "Critical Update Required";
    // The program's own message, with its title, not a plain box.
    QTest::newRow("another user's lock") << "locked"
                                         << "Locked Data|The Vornalk data is locked and in use by \"someone-else\".";
    QTest::newRow("lock cannot be written") << "unwritable"
                                            << "Unable to create the data lock file.";
    // A lock that cannot be read ends the start after its message; so does one that is nothing.
    QTest::newRow("lock cannot be read") << "unreadable"
                                         << "Cannot open file";
    QTest::newRow("lock a dangling link") << "dangling"
                                          << "The lock file is a symbolic link to \"gone\"";
    // Said at once, with the reason: the folder cannot be made.
    QTest::newRow("no usable application-data folder") << "nodata"
                                                       << "Unable to create the data folder.";
  }

  void startUpEndsTheProgramWritingNothing() {
    QFETCH(QString, situation);
    QFETCH(QString, expected);
    TProgramHome home;
    VendorStandin vendor(FCertificates);
    vendor.start();
    QString dataHome = home.DataHome();
    QByteArray ini = ConnectionSection(vendor.baseUrl(), FCertificates.caFile());
    QByteArray lock;
    if (situation == QLatin1String("linksfailed"))
      vendor.answerOnce("GET", QRegularExpression::escape(VendorStandin::serverUrlsResource()),
                        StandinResponse::json(500, R"({"code":"SERVER_ERROR"})"));
    if (situation == QLatin1String("critical") || situation == QLatin1String("linksfailed"))
      vendor.setNotifications(R"({"version":"1.3","minimumversion":"1.0","forceupdate":"1","notification":""})");
    else if (situation == QLatin1String("minimum"))
      vendor.setNotifications(R"({"version":"99.1","minimumversion":"99.0","forceupdate":"0","notification":""})");
    else
      vendor.setNotifications(R"({"version":"1.3","minimumversion":"1.0","forceupdate":"0","notification":""})");
    if (situation == QLatin1String("locked")) {
      lock = "someone-else";
      QVERIFY(writeFileBytes(home.Lock(), lock));
    }
    if (situation == QLatin1String("unreadable") || situation == QLatin1String("dangling"))
      QVERIFY(QDir().mkpath(home.AppData()));
    if (situation == QLatin1String("unreadable"))
      QCOMPARE(::mkfifo(QFile::encodeName(home.Lock()).constData(), 0644), 0);
    if (situation == QLatin1String("dangling"))
      QVERIFY(QFile::link(QStringLiteral("gone"), home.Lock()));
    if (situation == QLatin1String("unwritable"))
      ini += "[Application]\nData=/proc\n"; // a folder in which no one, not even root, may create a file
    if (situation == QLatin1String("nodata"))
      dataHome = QStringLiteral("/proc/vornalk-no-such-folder");
    if (situation != QLatin1String("nodata"))
      home.WriteIni(ini);
    const QStringList before = QDir(home.AppData()).entryList(QDir::Files);

    QProcess program;
    StartProgram(program, VORNALK_HOST_PROGRAM, ProgramEnvironment(dataHome));
    QStringList lines;
    QVERIFY(program.waitForFinished(30000));
    while (program.canReadLine())
      lines << QString::fromUtf8(program.readLine()).trimmed();
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(!lines.filter(QStringLiteral("MODAL")).filter(expected).isEmpty(), qPrintable(lines.join('\n')));
    QVERIFY2(lines.filter(QStringLiteral("RUNNING")).isEmpty(), qPrintable(lines.join('\n')));

    // Nothing written: the settings as they were, no lock made, another user's lock kept.
    if (situation != QLatin1String("nodata"))
      QCOMPARE(readFileBytes(home.Ini()), ini);
    QCOMPARE(QDir(home.AppData()).entryList(QDir::Files), before);
    if (situation != QLatin1String("unreadable")) // a pipe would not answer
      QCOMPARE(readFileBytes(home.Lock()), lock);
    QVERIFY(!QFile::exists(QStringLiteral("/proc/Lock.dat")));

    // The service was asked what the start-up asks before it ended: no date after a forced update,
    // no second date when the lock is not taken, nothing without settings.
    const qsizetype count = situation == QLatin1String("nodata") ? 0 : expected.startsWith("Critical") ? 2 : 3;
    QCOMPARE(vendor.asked(), VendorStandin::startUpAsked().mid(0, count));
  }

  // A critical update found by the Update option ends the running program the same way: nothing
  // is written, and the lock stays.
  void updateOptionEndsTheProgramOnACriticalUpdate() {
    TProgramHome home;
    VendorStandin vendor(FCertificates);
    vendor.start();
    vendor.setNotifications(R"({"version":"1.3","minimumversion":"1.0","forceupdate":"0","notification":""})");
    home.WriteIni(ConnectionSection(vendor.baseUrl(), FCertificates.caFile()) +
                  "[Application]\nImportedVornalkVAT=1\n");
    QProcess program;
    StartProgram(program, VORNALK_HOST_PROGRAM, ProgramEnvironment(home.DataHome(), QStringLiteral("Exit")));
    QStringList lines;
    QVERIFY2(!WaitForLine(program, QStringLiteral("RUNNING"), lines).isEmpty(), qPrintable(lines.join('\n')));
    const QByteArray ini = readFileBytes(home.Ini());
    const QByteArray lock = readFileBytes(home.Lock());
    QVERIFY(!lock.isEmpty());

    vendor.setNotifications(R"({"version":"99.1","minimumversion":"99.0","forceupdate":"0","notification":""})");
    program.write("menu 20\n");
    QVERIFY(program.waitForFinished(30000));
    while (program.canReadLine())
      lines << QString::fromUtf8(program.readLine()).trimmed();
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(!lines.filter(QStringLiteral("MODAL")).filter(QStringLiteral("Critical Update Required")).isEmpty(),
             qPrintable(lines.join('\n')));
    QCOMPARE(readFileBytes(home.Ini()), ini);
    QCOMPARE(readFileBytes(home.Lock()), lock);
  }

  void sandboxSwitchMarksTheCaption_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("caption");
    QTest::newRow("normal") << QStringList() << "Vornalk";
    QTest::newRow("sandbox") << QStringList{QStringLiteral("-sandbox")} << "Vornalk.";
  }

  void sandboxSwitchMarksTheCaption() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, caption);
    TProgramHome home;
    QProcess program;
    program.setProcessEnvironment(ProgramEnvironment(home.DataHome()));
    program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    program.start(QStringLiteral(VORNALK_HOST_PROGRAM), arguments);
    QStringList lines;
    QVERIFY2(!WaitForLine(program, QStringLiteral("RUNNING"), lines).isEmpty(), qPrintable(lines.join('\n')));
    program.write("title\n");
    QCOMPARE(WaitForLine(program, QStringLiteral("TITLE"), lines), QStringLiteral("TITLE ") + caption);
    program.write("close\n");
    QVERIFY(program.waitForFinished(20000));
  }

  // The system's requests to end (log-out, shut-down, kill, Ctrl+C) close the program as its close
  // button does, wherever they find it: running, in a modal window, or in the start-up while it
  // waits for the vendor's answer or shows its error. The lock goes and the window's settings are
  // written; a start-up under way stops where it stands: no lock taken, nothing sent to HMRC.
  // Nothing a request brought is lost: a pair of tokens HMRC granted is stored whether the close
  // comes during the grant or while "Connected with HMRC" is shown. A close never waits for a
  // click nor for a disk that refuses the settings (their error goes to standard error), and ends
  // the program within seconds; a second signal ends it at once. Its lock goes in every case.
  void closeSignalsCloseAsTheCloseButton_data() {
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<QString>("moment");
    // As soon as the program catches the signal: before its window is shown, or early in the
    // start-up.
    QTest::newRow("SIGTERM as the program starts") << QList<int>{SIGTERM} << "start";
    QTest::newRow("SIGTERM while running") << QList<int>{SIGTERM} << "running";
    QTest::newRow("SIGHUP while running") << QList<int>{SIGHUP} << "running";
    QTest::newRow("SIGINT while running") << QList<int>{SIGINT} << "running";
    // A log-out sends SIGTERM and at once SIGHUP: one request, closed as the close button does.
    QTest::newRow("SIGTERM and SIGHUP together while running") << QList<int>{SIGTERM, SIGHUP} << "running";
    // The close is stalled: a signal a second and more after the first ends the program at once, its
    // lock removed.
    QTest::newRow("a second SIGTERM while the close is stalled") << QList<int>{SIGTERM, SIGTERM} << "second";
    QTest::newRow("SIGTERM in a modal window") << QList<int>{SIGTERM} << "modal";
    // The obligations page's reference date fails: the page asks HMRC nothing after the close.
    QTest::newRow("SIGTERM in a page's error dialog") << QList<int>{SIGTERM} << "page";
    QTest::newRow("SIGTERM while the vendor holds its answer") << QList<int>{SIGTERM} << "held";
    // The reference date is a question, though a POST: given up as a GET is.
    QTest::newRow("SIGTERM while the vendor holds the reference date") << QList<int>{SIGTERM} << "helddate";
    QTest::newRow("SIGTERM in the start-up's error dialog") << QList<int>{SIGTERM} << "dialog";
    // The user sends the start-up's error as a report, and the vendor holds it: no answer of a
    // report is stored, so the close gives it up.
    QTest::newRow("SIGTERM while the vendor holds an error report") << QList<int>{SIGTERM} << "report";
    QTest::newRow("SIGHUP in the start-up's error dialog") << QList<int>{SIGHUP} << "dialog";
    QTest::newRow("SIGTERM in \"Connected with HMRC\"") << QList<int>{SIGTERM} << "connected";
    // The grant's and the refresh's stand-ins send a log-out's pair, SIGTERM and SIGHUP, and hold
    // their answers past it.
    QTest::newRow("SIGTERM and SIGHUP during the token grant") << QList<int>{SIGTERM} << "granting";
    QTest::newRow("SIGTERM and SIGHUP during a token refresh") << QList<int>{SIGTERM} << "refreshing";
    // HMRC answers after the close's deadline would have passed: the close waits for the pair.
    QTest::newRow("SIGTERM during a token grant answered late") << QList<int>{SIGTERM} << "late";
    // Standard error is a pipe whose reader has gone (`vornalk 2>&1 | tee log` at a log-out), and
    // the close has something to say there.
    QTest::newRow("SIGTERM with settings that cannot be written, standard error a broken pipe")
        << QList<int>{SIGTERM} << "brokenpipe";
    QTest::newRow("SIGTERM with settings that cannot be written") << QList<int>{SIGTERM} << "readonly";
    QTest::newRow("SIGTERM under a file size limit") << QList<int>{SIGTERM} << "sizelimit";
    QTest::newRow("SIGTERM in a window that will not close") << QList<int>{SIGTERM} << "stubborn";
    QTest::newRow("SIGTERM while the main thread is busy") << QList<int>{SIGTERM} << "stall";
    // Another program's lock now stands where ours was: the end leaves it.
    QTest::newRow("SIGTERM while the main thread is busy, the lock taken over") << QList<int>{SIGTERM} << "rewritten";
    // Started with SIGHUP ignored (nohup): SIGHUP changes nothing, SIGTERM still closes it.
    QTest::newRow("SIGHUP ignored from the start") << QList<int>{SIGHUP, SIGTERM} << "nohup";
  }

  void closeSignalsCloseAsTheCloseButton() {
    QFETCH(QList<int>, sent);
    QFETCH(QString, moment);
    TProgramHome home;
    VendorStandin vendor(FCertificates);
    HmrcStandin hmrc(FCertificates);
    THeldAnswer held;
    const auto is = [&moment](const char *AMoment) { return moment == QLatin1String(AMoment); };
    vendor.setNotifications(R"({"version":"0.1","minimumversion":"0.1","forceupdate":"0","notification":""})");
    const QString links = QRegularExpression::escape(VendorStandin::serverUrlsResource());
    const bool heldAnswer = is("held") || is("helddate") || is("report");
    if (is("held"))
      vendor.on(QStringLiteral("GET"), links, [&held](const StandinRequest &) {
        held.Wait();
        return StandinResponse::json(200, VendorStandin::serverUrlsAnswer());
      });
    if (is("helddate"))
      vendor.on(QStringLiteral("POST"), QRegularExpression::escape(VendorStandin::serverDateResource()),
                [&held](const StandinRequest &) {
                  held.Wait();
                  return StandinResponse::json(200, R"({"serverDate":"08/08/2017"})");
                });
    if (is("report"))
      vendor.on(QStringLiteral("POST"), QRegularExpression::escape(VendorStandin::errorReportResource()),
                [&held](const StandinRequest &) {
                  held.Wait();
                  return StandinResponse::json(200, "{}");
                });
    if (is("dialog") || is("report"))
      vendor.on(QStringLiteral("GET"), links,
                [](const StandinRequest &) { return StandinResponse::json(503, R"({"code":"DOWN"})"); });
    std::atomic<int> dates{0};
    if (is("page"))
      vendor.on(QStringLiteral("POST"), QRegularExpression::escape(VendorStandin::serverDateResource()),
                [&dates](const StandinRequest &) {
                  // The start-up asks twice; the page's refresh asks the third time.
                  return ++dates < 3 ? StandinResponse::json(200, R"({"serverDate":"17/05/2024"})")
                                     : StandinResponse::json(500, R"({"code":"SERVER_ERROR"})");
                });
    // The signal comes while the program waits for HMRC's grant of the pasted code.
    std::atomic<qint64> granting{0};
    const bool late = is("late"), refreshing = is("refreshing");
    if (is("granting") || late || refreshing)
      hmrc.on(QStringLiteral("POST"), QStringLiteral("/oauth/token"),
              [&granting, late, refreshing](const StandinRequest &ARequest) {
                if (!ARequest.body.contains(refreshing ? "grant_type=refresh_token" : "grant_type=authorization_code"))
                  return StandinResponse::json(400, R"({"error":"invalid_grant"})");
                ::kill(pid_t(granting.load()), SIGTERM);
                if (!late)
                  ::kill(pid_t(granting.load()), SIGHUP);
                QThread::msleep(late ? 7000 : 1500);
                return StandinResponse::json(200,
                                             R"({"access_token":"granted-access","refresh_token":"granted-refresh",)"
                                             R"("token_type":"bearer","expires_in":14400})");
              });
    vendor.start();
    hmrc.start();
    // A business connected with HMRC whose obligations page was open when the program last ended:
    // a start-up that runs on asks HMRC for them. To be connected again, its pair is one HMRC no
    // longer honours: the page then asks whether to connect it, and the answers connect it.
    hmrc.writeConnectedBusiness(home.AppData(), QStringLiteral("Acme Trading Ltd"), QStringLiteral("123456789"));
    const bool connecting = is("connected") || is("granting") || late || refreshing;
    const bool stalling = is("stall") || is("second") || is("rewritten");
    if (connecting)
      hmrc.setTokens(QStringLiteral("honoured-access"), QStringLiteral("honoured-refresh"));
    home.WriteIni(ConnectionSection(vendor.baseUrl(), FCertificates.caFile()) +
                  QStringLiteral("ApiBaseURL=%1\nClientId=%2\nClientSecret=%3\n[Application]\nImportedVornalkVAT=1\n"
                                 "BusinessNotFound=0\nSelectedBusiness=Acme Trading Ltd\nSelectedMenuItem=10\n"
                                 "DeviceId=0123456789abcdef0123456789abcdef\n")
                      .arg(hmrc.baseUrl(), HmrcStandin::clientId(), HmrcStandin::clientSecret())
                      .toUtf8());
    if (is("readonly") || is("brokenpipe"))
      QVERIFY(QFile::setPermissions(home.Ini(), QFileDevice::ReadOwner));

    QProcess program;
    const bool startUp = heldAnswer || is("dialog");
    const bool holdModal =
        !is("running") && !heldAnswer && !stalling && !is("nohup") && !is("sizelimit") && !is("brokenpipe");
    QString answers = holdModal ? QStringLiteral("hold") : QString();
    if (is("report"))
      answers = QStringLiteral("Send Error Report+hold");
    if (connecting && !refreshing)
      answers = QStringLiteral("Yes,Paste Code+Connect,hold");
    QProcessEnvironment env = ProgramEnvironment(home.DataHome(), answers);
    env.insert(QStringLiteral("VORNALK_HOST_CLIPBOARD"), HmrcStandin::authorisationCode());
    program.setProcessEnvironment(env);
    const bool nohup = is("nohup"), sizeLimit = is("sizelimit");
    // Standard error goes to a pipe whose reading end the test closes at once.
    int brokenPipe[2] = {-1, -1};
    if (is("brokenpipe"))
      QVERIFY(::pipe2(brokenPipe, O_CLOEXEC) == 0);
    const int brokenWrite = brokenPipe[1];
    program.setChildProcessModifier([nohup, sizeLimit, brokenWrite] {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (brokenWrite >= 0)
        ::dup2(brokenWrite, STDERR_FILENO);
      if (nohup)
        ::signal(SIGHUP, SIG_IGN);
      // Room for the lock and the records, not for the settings file written whole at the close.
      const rlimit limit{200, 200};
      if (sizeLimit)
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    program.start(QStringLiteral(VORNALK_HOST_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    if (brokenWrite >= 0) {
      ::close(brokenPipe[0]);
      ::close(brokenPipe[1]);
    }
    granting = program.processId();
    QStringList lines;
    const auto said = [&lines] { return lines.join('\n').toUtf8(); };
    const bool running = !startUp && !is("start") && !is("dialog") && !is("page") && !connecting;
    if (running) {
      QVERIFY2(!WaitForLine(program, QStringLiteral("RUNNING"), lines).isEmpty(), said().constData());
      QTRY_VERIFY_WITH_TIMEOUT(hmrc.requestCount() > 0, 20000); // the page asked for its obligations
      QVERIFY(QFile::exists(home.Lock()));
    }
    if (is("modal")) {
      program.write("menu 22\n");
      QVERIFY2(!WaitForLine(program, QStringLiteral("MODAL PreferencesDialog"), lines).isEmpty(), said().constData());
    }
    if (is("stubborn")) {
      program.write("stubborn\n");
      QVERIFY2(!WaitForLine(program, QStringLiteral("MODAL StubbornBox"), lines).isEmpty(), said().constData());
    }
    if (stalling) {
      program.write("stall\n");
      QVERIFY2(!WaitForLine(program, QStringLiteral("STALLING"), lines).isEmpty(), said().constData());
    }
    // As soon as the program catches the signal itself, before the application or its window exist.
    if (is("start"))
      QTRY_VERIFY_WITH_TIMEOUT(SignalMask(program.processId(), "SigCgt:") & SignalBit(SIGTERM), 20000);
    if (heldAnswer)
      QTRY_VERIFY_WITH_TIMEOUT(held.Waiting, 20000);
    if (is("dialog") || is("page"))
      QVERIFY2(!WaitForLine(program, QStringLiteral("MODAL UnhandledRESTErrorDialog"), lines).isEmpty(),
               said().constData());
    if (is("connected"))
      QVERIFY2(
          !WaitForLine(program, QStringLiteral("MODAL GenericInformationDialog| Connected with HMRC"), lines).isEmpty(),
          said().constData());

    const qint64 pid = program.processId();
    QVERIFY(pid > 0);
    QElapsedTimer sinceSignal;
    for (const int &signal : sent) {
      if (is("granting") || late || refreshing)
        break; // the grant or the refresh sends it
      // A second signal goes only to a program still there (its process id may be anyone's once
      // it has gone).
      if (program.state() != QProcess::Running)
        break;
      ::kill(pid_t(pid), signal);
      sinceSignal.start();
      QTRY_VERIFY_WITH_TIMEOUT(SignalTaken(pid, signal), 10000);
      if (is("second") && &signal == &sent.first())
        QTest::qWait(1500); // the first close has begun, and stalls
      if (is("rewritten")) {
        QTest::qWait(500);
        QVERIFY(writeFileBytes(home.Lock(), "someone-else"));
      }
      if (nohup && signal == SIGHUP) {
        QTest::qWait(500);
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY(QFile::exists(home.Lock()));
      }
    }
    if (is("granting") || late || refreshing)
      sinceSignal.start();
    // The answer the start-up waits for never comes while the program runs: it gives the GET up.
    QVERIFY2(program.state() == QProcess::NotRunning || program.waitForFinished(30000), said().constData());
    const qint64 took = sinceSignal.elapsed();
    while (program.canReadLine())
      lines << QString::fromUtf8(program.readLine()).trimmed();
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    if (is("rewritten")) {
      // Not ours any more: left as the other program wrote it.
      QCOMPARE(readFileBytes(home.Lock()), QByteArray("someone-else"));
      QCOMPARE(program.exitStatus(), QProcess::CrashExit);
      QCOMPARE(program.exitCode(), SIGTERM);
      return;
    }
    // No lock, whatever else the close could do.
    QCOMPARE(QDir(home.AppData()).entryList({QStringLiteral("Lock.dat*")}, QDir::Files | QDir::Hidden), QStringList());
    // A program that cannot finish its close is ended by its deadline (five seconds, and at most a
    // second for the lock), or at once by the second signal: as the signal would have ended it.
    if (is("stall") || is("second")) {
      QVERIFY2(took < (is("second") ? 1000 : 7000), QByteArray::number(took).constData());
      QCOMPARE(program.exitStatus(), QProcess::CrashExit);
      QCOMPARE(program.exitCode(), SIGTERM);
      return;
    }
    // A window that will not close does not hold the close.
    if (is("stubborn")) {
      QVERIFY2(took < 2000, QByteArray::number(took).constData());
      QCOMPARE(program.exitStatus(), QProcess::NormalExit);
      return; // the close may have written its settings or not
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // A question under way is given up within a second.
    if (heldAnswer)
      QVERIFY2(took < 3000, QByteArray::number(took).constData());
    // The settings that could not be written are reported where a log-out's close can be read, at
    // once, and only there.
    if (is("brokenpipe"))
      return; // what it said went nowhere
    if (is("readonly") || is("sizelimit")) {
      QVERIFY2(took < 5000, QByteArray::number(took).constData());
      QVERIFY2(errors.contains(QStringLiteral("Unable to write to ") + home.Ini()), qPrintable(errors));
      QVERIFY2(lines.filter(QStringLiteral("MODAL")).isEmpty(), said().constData());
      return;
    }
    if (connecting) {
      // The pair HMRC granted is the business's, and nothing was asked after the close.
      const QString granted = refreshing               ? QStringLiteral("granted-refresh")
                              : is("granting") || late ? QStringLiteral("granted-access")
                                                       : hmrc.accessToken();
      QByteArray records;
      for (const QFileInfo &file : QDir(home.AppData()).entryInfoList(QDir::Files))
        records += readFileBytes(file.filePath());
      QVERIFY2(records.contains(granted.toUtf8()), said() + "\n" + records);
      QCOMPARE(hmrc.lastRequest().path,
               QString::fromLatin1(is("granting") || late || refreshing ? "/oauth/token"
                                                                        : "/organisations/vat/123456789/obligations"));
    }

    // As the close button leaves it: the window's placement written.
    const QByteArray ini = readFileBytes(home.Ini());
    QVERIFY2(ini.contains("LeftTop=") && ini.contains("WidthHeight="), ini.constData());
    // The page remembered: the obligations page, or Options, whose Preferences entry was opened.
    QVERIFY(ini.contains(is("modal") ? "SelectedMenuItem=14" : "SelectedMenuItem=10"));
    // A start-up that was under way sent HMRC nothing and asked the vendor nothing more of its own
    // (the reference date is the first thing it asks itself; the two questions before it are asked
    // ahead on a thread). Nor did the page whose error was on show.
    if (is("page"))
      QCOMPARE(hmrc.requestCount(), 0);
    if (startUp) {
      QVERIFY2(lines.filter(QStringLiteral("RUNNING")).isEmpty(), said().constData());
      QCOMPARE(hmrc.requestCount(), 0);
      // Only the reference date held open was asked of its own, and nothing after it.
      QStringList asked;
      for (const StandinRequest &r : vendor.requests())
        if (r.method != QLatin1String("GET"))
          asked << r.path;
      QCOMPARE(asked, is("helddate") ? QStringList{VendorStandin::serverDateResource()}
                      : is("report") ? QStringList{VendorStandin::errorReportResource()}
                                     : QStringList());
    }
  }

  // Under a limit on processes or threads (RLIMIT_NPROC, a container's pids limit) or on the
  // address space, Qt cannot make the threads it needs and would wait for them for ever. The
  // program finds that out before anything else, says which limit refused them and ends: no lock,
  // no window, nothing sent, whether the vendor's service answers or cannot be reached. Root is not
  // bound by the process limit, so the program runs as a user of its own, limited to its own
  // process and no thread, or to one thread fewer than it needs at once (one for each processor,
  // four more). The address space is limited to a gigabyte with each thread's stack as large as
  // that (none fits) or a quarter of it (a few fit beside the program), so that the rows do not
  // depend on the program's own size.
  void startUpUnderAThreadLimitEndsAtOnce_data() {
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("limit");  // processes and threads; 0: the address space is limited
    QTest::addColumn<int>("stacks"); // stacks the address-space limit would hold
    QTest::addColumn<QByteArray>("made");
    QTest::addColumn<QByteArray>("reason");
    const QByteArray processes =
        "A limit on processes or threads (ulimit -u, a container's pids limit) is set too low.";
    const QByteArray addressSpace = "The address-space limit (ulimit -v) is set too low.";
    const int needed = QThread::idealThreadCount() + 3;
    QTest::newRow("no thread, vendor service answering") << true << 1 << 0 << QByteArray("0 ") << processes;
    QTest::newRow("no thread, vendor service unreachable") << false << 1 << 0 << QByteArray("0 ") << processes;
    QTest::newRow("one thread short, vendor service answering")
        << true << needed << 0 << QByteArray::number(needed - 1) + ' ' << processes;
    // Told while the threads made hold their stacks: freed, they would leave room and point at the
    // process limit.
    QTest::newRow("address space for no thread") << true << 0 << 1 << QByteArray("0 ") << addressSpace;
    QTest::newRow("address space for a few threads") << true << 0 << 4 << QByteArray() << addressSpace;
  }

  void startUpUnderAThreadLimitEndsAtOnce() {
    QFETCH(bool, reachable);
    QFETCH(int, limit);
    QFETCH(int, stacks);
    QFETCH(QByteArray, made);
    QFETCH(QByteArray, reason);
    QStringList limits;
    uint user = 0;
    if (limit > 0) {
      if (::geteuid() != 0)
        QSKIP("running the program as another user needs root");
      user = UnusedUserId();
      limits << QStringLiteral("--nproc=%1").arg(limit);
    } else {
#ifdef __SANITIZE_ADDRESS__
      QSKIP("AddressSanitizer reserves terabytes of address space: no address-space limit lets the program load");
#endif
      const qint64 gigabyte = qint64(1) << 30;
      limits << QStringLiteral("--as=%1").arg(gigabyte) << QStringLiteral("--stack=%1").arg(gigabyte / stacks);
    }
    TProgramHome home;
    VendorStandin vendor(FCertificates);
    vendor.start();
    QProcess limited;
    StartLimited(limited, home, reachable ? vendor.baseUrl() : QStringLiteral("https://127.0.0.1:9"),
                 FCertificates.caFile(), limits, user, {});
    if (QTest::currentTestFailed())
      return;
    const bool ended = limited.waitForFinished(20000);
    const QByteArray said = limited.readAllStandardOutput() + limited.readAllStandardError();
    if (!ended)
      limited.kill();
    QVERIFY2(ended, said.constData());
    QCOMPARE(limited.exitStatus(), QProcess::NormalExit);
    QCOMPARE(limited.exitCode(), 1);
    QVERIFY2(said.contains("Vornalk cannot start: it could make only " + made) &&
                 said.contains(" threads it needs. " + reason),
             said.constData());
    QVERIFY2(!said.contains("MODAL") && !said.contains("RUNNING"), said.constData());
    QVERIFY(!QFile::exists(home.Lock()));
    QCOMPARE(vendor.requestCount(), 0);
  }

  // The data home on a FUSE disk whose server stops answering (stopped with SIGSTOP), as a network
  // disk whose server has gone: the close blocks in a file call on the main thread. The deadline,
  // or a second signal, still ends the program as the signal would (the lock stays there, as after
  // a crash); and a token grant answered just before the deadline is stored, however long the disk
  // takes.
  void closeOnADiskThatStopsAnswering_data() {
    QTest::addColumn<QString>("moment");
    QTest::newRow("SIGTERM") << "deadline";
    QTest::newRow("a second SIGTERM") << "second";
    QTest::newRow("a grant answered just before the deadline, stored slowly") << "slowstore";
  }

  void closeOnADiskThatStopsAnswering() {
    QFETCH(QString, moment);
    if (::geteuid() != 0)
      QSKIP("mounting a FUSE disk needs root");
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    if (bindfs.isEmpty() || !QFile::exists(QStringLiteral("/dev/fuse")))
      QSKIP("bindfs and /dev/fuse are needed");
    QTemporaryDir dir;
    const QString source = dir.path() + QStringLiteral("/source"), disk = dir.path() + QStringLiteral("/disk");
    QVERIFY(QDir().mkpath(source) && QDir().mkpath(disk));
    QProcess server;
    server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    server.start(bindfs, {QStringLiteral("-f"), source, disk});
    QVERIFY(server.waitForStarted());
    const auto mounted = [&disk] {
      return readFileBytes(QStringLiteral("/proc/self/mountinfo")).contains(" " + QFile::encodeName(disk) + " ");
    };
    QTRY_VERIFY_WITH_TIMEOUT(mounted() || server.state() == QProcess::NotRunning, 10000);
    // A machine that refuses FUSE mounts (a container without the right) cannot show this.
    if (!mounted())
      QSKIP(qPrintable(QStringLiteral("bindfs could not mount: ") +
                       QString::fromLocal8Bit(server.readAllStandardError())));
    const pid_t serverPid = pid_t(server.processId());
    const auto unmount = qScopeGuard([&] {
      ::kill(serverPid, SIGCONT);
      QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), disk});
      server.waitForFinished(5000);
    });

    const QString dataHome = disk + QStringLiteral("/data"), appData = dataHome + QStringLiteral("/Vornalk");
    HmrcStandin hmrc(FCertificates);
    VendorStandin vendor(FCertificates);
    std::atomic<qint64> pid{0};
    std::thread resume;
    const bool slowStore = moment == QLatin1String("slowstore");
    if (slowStore)
      hmrc.on(QStringLiteral("POST"), QStringLiteral("/oauth/token"), [&](const StandinRequest &ARequest) {
        if (!ARequest.body.contains("grant_type=authorization_code"))
          return StandinResponse::json(400, R"({"error":"invalid_grant"})");
        ::kill(pid_t(pid.load()), SIGTERM);
        QThread::msleep(4500);
        // The disk stops as the answer goes out, and answers again after the deadline.
        ::kill(serverPid, SIGSTOP);
        resume = std::thread([serverPid] {
          QThread::msleep(2000);
          ::kill(serverPid, SIGCONT);
        });
        return StandinResponse::json(200, R"({"access_token":"granted-access","refresh_token":"granted-refresh",)"
                                          R"("token_type":"bearer","expires_in":14400})");
      });
    vendor.setNotifications(R"({"version":"0.1","minimumversion":"0.1","forceupdate":"0","notification":""})");
    hmrc.start();
    vendor.start();
    hmrc.writeConnectedBusiness(appData, QStringLiteral("Acme Trading Ltd"), QStringLiteral("123456789"));
    if (slowStore)
      hmrc.setTokens(QStringLiteral("honoured-access"), QStringLiteral("honoured-refresh"));
    QVERIFY(writeFileBytes(appData + QStringLiteral("/App.ini"),
                           ConnectionSection(vendor.baseUrl(), FCertificates.caFile()) +
                               QStringLiteral("ApiBaseURL=%1\nClientId=%2\nClientSecret=%3\n[Application]\n"
                                              "ImportedVornalkVAT=1\nBusinessNotFound=0\nSelectedBusiness=Acme "
                                              "Trading Ltd\nSelectedMenuItem=10\n")
                                   .arg(hmrc.baseUrl(), HmrcStandin::clientId(), HmrcStandin::clientSecret())
                                   .toUtf8()));

    QProcess program;
    QProcessEnvironment env =
        ProgramEnvironment(dataHome, slowStore ? QStringLiteral("Yes,Paste Code+Connect,hold") : QString());
    env.insert(QStringLiteral("VORNALK_HOST_CLIPBOARD"), HmrcStandin::authorisationCode());
    StartProgram(program, VORNALK_HOST_PROGRAM, env);
    QVERIFY(program.waitForStarted());
    pid = program.processId();
    const auto killed = qScopeGuard([&] {
      program.kill();
      program.waitForFinished(5000);
      if (resume.joinable())
        resume.join();
    });
    QStringList lines;
    QElapsedTimer sinceSignal;
    if (slowStore) {
      const QString asked = WaitForLine(program, QStringLiteral("MODAL MTD_OAuthDialog"), lines);
      QVERIFY2(!asked.isEmpty(), qPrintable(lines.join('\n') + program.readAllStandardError()));
      sinceSignal.start();
    } else {
      QVERIFY2(!WaitForLine(program, QStringLiteral("RUNNING"), lines).isEmpty(), qPrintable(lines.join('\n')));
      QVERIFY(QFile::exists(appData + QStringLiteral("/Lock.dat")));
      // The disk stops between two of the program's calls: a call the server has already taken in
      // holds the program in the kernel until the server answers, and no end could reach it there.
      QTRY_VERIFY_WITH_TIMEOUT(IdleOnFuse(pid.load()), 10000);
      ::kill(serverPid, SIGSTOP);
      ::kill(pid_t(pid.load()), SIGTERM);
      sinceSignal.start();
      if (moment == QLatin1String("second")) {
        QTest::qWait(1500); // a second request, not the first's pair
        ::kill(pid_t(pid.load()), SIGTERM);
        sinceSignal.start();
      }
    }
    const bool ended = program.waitForFinished(15000);
    const qint64 took = sinceSignal.elapsed();
    QVERIFY2(ended, "the program did not end");
    ::kill(serverPid, SIGCONT);
    if (slowStore) {
      // The pair HMRC granted is in the record, and the close then ran as the close button's.
      QCOMPARE(program.exitStatus(), QProcess::NormalExit);
      QByteArray records;
      for (const QFileInfo &file : QDir(appData).entryInfoList(QDir::Files))
        records += readFileBytes(file.filePath());
      QVERIFY2(records.contains("granted-access"), records.constData());
      QVERIFY(!QFile::exists(appData + QStringLiteral("/Lock.dat")));
      return;
    }
    // Five seconds for the close, at most one for the lock; the second signal at once, at most one
    // for the lock.
    QVERIFY2(took < (moment == QLatin1String("second") ? 2000 : 7500), QByteArray::number(took).constData());
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    QCOMPARE(program.exitCode(), SIGTERM);
  }

  // The window's close button during a wait of the start-up (the vendor's first answer held, an
  // empty lock watched for its grace) ends the start-up at once, as a signal's close does: nothing
  // is asked or taken after it. The close comes from the X server, as a window manager sends it.
  void closeButtonDuringAStartUpWait_data() {
    QTest::addColumn<bool>("emptyLock");
    QTest::newRow("the vendor's first answer held") << false;
    QTest::newRow("an empty lock watched") << true;
  }

  void closeButtonDuringAStartUpWait() {
    QFETCH(bool, emptyLock);
    TDisplay display;
    if (display.Name.isEmpty())
      QSKIP("Xvfb is needed");
    TProgramHome home;
    VendorStandin vendor(FCertificates);
    THeldAnswer held;
    std::atomic<int> dates{0};
    vendor.setNotifications(R"({"version":"0.1","minimumversion":"0.1","forceupdate":"0","notification":""})");
    if (!emptyLock)
      vendor.on(QStringLiteral("GET"), QRegularExpression::escape(VendorStandin::serverUrlsResource()),
                [&held](const StandinRequest &) {
                  held.Wait();
                  return StandinResponse::json(200, VendorStandin::serverUrlsAnswer());
                });
    vendor.on(QStringLiteral("POST"), QRegularExpression::escape(VendorStandin::serverDateResource()),
              [&dates](const StandinRequest &) {
                ++dates;
                return StandinResponse::json(200, R"({"serverDate":"17/05/2024"})");
              });
    vendor.start();
    const auto release = qScopeGuard([&held] { held.Release(); });
    home.WriteIni(ConnectionSection(vendor.baseUrl(), FCertificates.caFile()) +
                  "[Application]\nImportedVornalkVAT=1\n");
    if (emptyLock) {
      QVERIFY(QDir().mkpath(home.AppData()));
      QVERIFY(writeFileBytes(home.Lock(), QByteArray()));
    }
    QProcessEnvironment env = ProgramEnvironment(home.DataHome());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.Name);
    QProcess program;
    StartProgram(program, VORNALK_HOST_PROGRAM, env);
    QStringList lines;
    QCOMPARE(WaitForLine(program, QStringLiteral("PAINTED"), lines, 30000), QStringLiteral("PAINTED"));
    // The start-up waits: for the held answer, or past its first reference date, for the lock.
    if (emptyLock)
      QTRY_VERIFY_WITH_TIMEOUT(dates.load() == 1, 20000);
    else
      QTRY_VERIFY_WITH_TIMEOUT(held.Waiting, 20000);
    QVERIFY(CloseWindowsOf(display.Name, program.processId()));
    const auto said = [&] { return lines.join('\n') + program.readAllStandardError(); };
    QVERIFY2(program.waitForFinished(30000), qPrintable(said()));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(lines.filter(QStringLiteral("RUNNING")).isEmpty(), qPrintable(said()));
    // Nothing asked after the close; the empty lock was not taken, and stays as another program
    // left it.
    QCOMPARE(dates.load(), emptyLock ? 1 : 0);
    if (emptyLock)
      QCOMPARE(readFileBytes(home.Lock()), QByteArray());
    else
      QVERIFY(!QFile::exists(home.Lock()));
  }

  // A program the program starts (the browser that the sign-in page opens in, through xdg-open)
  // begins with ordinary signals: none blocked, none ignored, whatever the program catches itself.
  void startedProgramsGetOrdinarySignals() {
    TDisplay display;
    if (display.Name.isEmpty())
      QSKIP("Xvfb is needed");
    TProgramHome home;
    HmrcStandin hmrc(FCertificates);
    hmrc.start();
    hmrc.writeConnectedBusiness(home.AppData(), QStringLiteral("Acme Trading Ltd"), QStringLiteral("123456789"));
    hmrc.setTokens(QStringLiteral("honoured-access"), QStringLiteral("honoured-refresh"));
    home.WriteIni(QStringLiteral("[Connection]\nCACertificates=%1\nApiBaseURL=%2\nClientId=%3\nClientSecret=%4\n"
                                 "[Application]\nImportedVornalkVAT=1\nBusinessNotFound=0\n"
                                 "SelectedBusiness=Acme Trading Ltd\nSelectedMenuItem=10\n")
                      .arg(FCertificates.caFile(), hmrc.baseUrl(), HmrcStandin::clientId(), HmrcStandin::clientSecret())
                      .toUtf8());
    // The browser's stand-in writes down its own signal state.
    const QString bin = home.Dir.filePath(QStringLiteral("bin")), status = home.Dir.filePath(QStringLiteral("status"));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(writeFileBytes(bin + QStringLiteral("/xdg-open"), "#!/bin/sh\ncat /proc/$$/status > '" + status.toUtf8() +
                                                                  ".part'\nmv '" + status.toUtf8() + ".part' '" +
                                                                  status.toUtf8() + "'\n"));
    QVERIFY(QFile::setPermissions(bin + QStringLiteral("/xdg-open"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QProcessEnvironment env = ProgramEnvironment(home.DataHome(), QStringLiteral("Yes,hold"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.Name);
    env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    QProcess program;
    StartProgram(program, VORNALK_HOST_PROGRAM, env);
    QStringList lines;
    const auto said = [&] { return lines.join('\n') + program.readAllStandardError(); };
    QVERIFY2(!WaitForLine(program, QStringLiteral("MODAL MTD_OAuthDialog"), lines, 30000).isEmpty(),
             qPrintable(said()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(status), 20000);
    program.write("close\n");
    QVERIFY2(program.waitForFinished(20000), qPrintable(said()));
    const QByteArray found = readFileBytes(status);
    QVERIFY2(found.contains("\nSigBlk:\t0000000000000000\n"), found.constData());
    QVERIFY2(found.contains("\nSigIgn:\t0000000000000000\n"), found.constData());
  }

  // The X server goes away under the program (a log-out whose display ends first): Qt ends the
  // program with exit(1), without its close; the lock goes all the same.
  void theDisplayEndingLeavesNoLock() {
    TDisplay display;
    if (display.Name.isEmpty())
      QSKIP("Xvfb is needed");
    TProgramHome home;
    QProcessEnvironment env = ProgramEnvironment(home.DataHome());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display.Name);
    QProcess program;
    StartProgram(program, VORNALK_HOST_PROGRAM, env);
    QStringList lines;
    QVERIFY2(!WaitForLine(program, QStringLiteral("RUNNING"), lines).isEmpty(),
             qPrintable(lines.join('\n') + program.readAllStandardError()));
    QVERIFY(QFile::exists(home.Lock()));
    display.Server.kill();
    QVERIFY(program.waitForFinished(20000));
    QVERIFY(!QFile::exists(home.Lock()));
  }

  // Other processes of the same user may take every place under the limit once the start has made
  // its check; no window waits for a thread after that. Qt's pool, with which painting fills large
  // areas, would lose its share of the "Unhandled REST Error" box's painting and wait for it for
  // ever; the thread that asks the vendor's service ahead gives way to the start-up, which asks
  // itself. The program runs as a user of its own with just the places the check needs, stops once
  // the check has passed, and goes on when processes of that user hold every place.
  void threadsTakenAfterTheStartHangNoWindow() {
    if (::geteuid() != 0)
      QSKIP("running the program as another user needs root");
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QVERIFY(!sleep.isEmpty());
    const uint user = UnusedUserId();
    // The check's threads (the pool's, three more, the one for the close signals) beside the program's own.
    const int limit = QThread::idealThreadCount() + 5;
    TProgramHome home;
    QProcess limited;
    QProcessEnvironment env;
    env.insert(QStringLiteral("VORNALK_HOST_PAUSE"), QStringLiteral("1"));
    StartLimited(limited, home, QStringLiteral("https://127.0.0.1:9"), FCertificates.caFile(),
                 {QStringLiteral("--nproc=%1").arg(limit)}, user, env);
    if (QTest::currentTestFailed())
      return;
    QStringList lines;
    QVERIFY2(!WaitForLine(limited, QStringLiteral("PAUSED"), lines).isEmpty(),
             qPrintable(lines.join('\n') + limited.readAllStandardError()));

    std::vector<std::unique_ptr<QProcess>> takers;
    for (int i = 0; i < limit; ++i) {
      auto &taker = takers.emplace_back(std::make_unique<QProcess>());
      taker->setChildProcessModifier([user] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)
          ::_exit(127);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // after the change of user, which clears it
      });
      taker->start(sleep, {QStringLiteral("600")});
      QVERIFY(taker->waitForStarted());
    }
    limited.write("go\n");
    const QString running = WaitForLine(limited, QStringLiteral("RUNNING"), lines);
    const auto said = [&] { return lines.join('\n') + limited.readAllStandardError(); };
    QVERIFY2(!running.isEmpty(), qPrintable(said()));
    QCOMPARE(lines.filter(QStringLiteral("MODAL UnhandledRESTErrorDialog")).size(), 1);
    limited.write("close\n");
    QVERIFY2(limited.waitForFinished(20000), qPrintable(said()));
    QCOMPARE(limited.exitStatus(), QProcess::NormalExit);
    QCOMPARE(limited.exitCode(), 0);
    QVERIFY(!QFile::exists(home.Lock()));
    for (const std::unique_ptr<QProcess> &taker : takers) {
      taker->kill();
      taker->waitForFinished();
    }
  }

  // The main window is painted before the start-up asks anything that can wait, so that a vendor's
  // service slow to answer never leaves it black: a question sent ahead on a thread (the web-link
  // table) or one the start-up sends itself (the reference date).
  void windowIsPaintedBeforeTheStartUpsQuestions_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("web-link table, sent ahead")
        << "GET" << VendorStandin::serverUrlsResource() << VendorStandin::serverUrlsAnswer();
    QTest::newRow("reference date, sent by the start-up")
        << "POST" << VendorStandin::serverDateResource() << QByteArray(R"({"serverDate":"08/08/2017"})");
  }

  void windowIsPaintedBeforeTheStartUpsQuestions() {
    QFETCH(QString, method);
    QFETCH(QString, resource);
    QFETCH(QByteArray, answer);
    TProgramHome home;
    VendorStandin vendor(FCertificates);
    THeldAnswer held;
    vendor.setNotifications(R"({"version":"0.1","minimumversion":"0.1","forceupdate":"0","notification":""})");
    vendor.on(method, QRegularExpression::escape(resource), [&held, answer](const StandinRequest &) {
      held.Wait();
      return StandinResponse::json(200, answer);
    });
    vendor.start();
    home.WriteIni(ConnectionSection(vendor.baseUrl(), FCertificates.caFile()) +
                  "[Application]\nImportedVornalkVAT=1\n");
    QProcess program;
    StartProgram(program, VORNALK_HOST_PROGRAM, ProgramEnvironment(home.DataHome()));
    QTRY_VERIFY_WITH_TIMEOUT(held.Waiting, 20000);
    // Painted while the answer is held: before the start-up gives the question up and reports it.
    QStringList lines;
    QCOMPARE(WaitForLine(program, QString(), lines, 30000), QStringLiteral("PAINTED"));
    held.Release();
    QVERIFY2(!WaitForLine(program, QStringLiteral("RUNNING"), lines).isEmpty(), qPrintable(lines.join('\n')));
    QVERIFY2(lines.filter(QStringLiteral("MODAL")).isEmpty(), qPrintable(lines.join('\n')));
    program.write("close\n");
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitCode(), 0);
  }

  void vendorServiceFailingStillReachesTheData_data() {
    QTest::addColumn<bool>("reachable");
    QTest::newRow("unreachable") << false;
    QTest::newRow("refusing") << true;
  }

  void vendorServiceFailingStillReachesTheData() {
    QFETCH(bool, reachable);
    TProgramHome home;
    VendorStandin vendor(FCertificates);
    vendor.start();
    vendor.on("GET", QRegularExpression::escape(VendorStandin::serverUrlsResource()),
              [](const StandinRequest &) { return StandinResponse::json(503, R"({"code":"DOWN"})"); });
    home.WriteIni(ConnectionSection(reachable ? vendor.baseUrl() : QStringLiteral("https://127.0.0.1:9"),
                                    FCertificates.caFile()));
    QProcess program;
    StartProgram(program, VORNALK_HOST_PROGRAM, ProgramEnvironment(home.DataHome()));
    QStringList lines;
    QVERIFY2(!WaitForLine(program, QStringLiteral("RUNNING"), lines).isEmpty(), qPrintable(lines.join('\n')));
    // The failed request is reported once. A service that answers, even with an error, is asked the
    // rest of the start-up's questions; one that cannot be reached is not tried again.
    QCOMPARE(lines.filter(QStringLiteral("MODAL UnhandledRESTErrorDialog")).size(), 1);
    QCOMPARE(vendor.requestCount(), reachable ? 4 : 0);
    QVERIFY(QFile::exists(home.Lock()));
    program.write("close\n");
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!QFile::exists(home.Lock()));
    QVERIFY(readFileBytes(home.Ini()).contains("SelectedMenuItem=0"));
  }
};

QTEST_GUILESS_MAIN(TestMain)
#include "TestMain.moc"
