// The README's commands as a user meets them, run for real with stand-ins for the system's
// programs (dpkg-query, id, sudo, apt-get, cmake, ctest) first on a PATH that holds nothing else
// but the few tools the scripts use: what is installed, who the user is and what sudo answers are
// the stand-ins' to say, and every call they get is written to a log.
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// The stand-ins, as shell scripts. STANDIN_LOG names the log; STANDIN_INSTALLED=all makes every
// package asked about installed; STANDIN_SUDO says what sudo does: "allows", "refuses" (the user
// is not in the sudoers file), "asksPassword" (the password typed at the prompt is accepted) or
// "wrongPassword" (the password typed at the prompt is refused three times). The messages are sudo's
// own, and so is the environment it runs a command with: only PATH (and the stand-ins' log) is
// passed on. apt-get writes down the DEBIAN_FRONTEND it was given.
const char *const KStandins[][2] = {
    {"dpkg-query", R"sh(echo "dpkg-query $*" >>"$STANDIN_LOG"
[ "${STANDIN_INSTALLED:-}" = all ] || exit 0
for p in "$@"; do case "$p" in -*) ;; *) echo "$p ii " ;; esac; done
)sh"},
    {"id", R"sh(case "$*" in -u) echo 1000 ;; -un) echo alice ;; *) echo "uid=1000(alice)" ;; esac
)sh"},
    {"sudo", R"sh(echo "sudo $*" >>"$STANDIN_LOG"
case "$STANDIN_SUDO" in
allows)
  [ "$1" = -n ] && shift
  case "$1" in -v | true) exit 0 ;; esac
  exec env -i PATH="$PATH" STANDIN_LOG="$STANDIN_LOG" "$@" ;;
refuses)
  [ "$1" = -n ] && { echo "sudo: a password is required" >&2; exit 1; }
  echo "Sorry, user alice may not run sudo on host." >&2; exit 1 ;;
asksPassword)
  [ "$1" = -n ] && { echo "sudo: a password is required" >&2; exit 1; }
  [ "$1" = -v ] && exit 0
  exec env -i PATH="$PATH" STANDIN_LOG="$STANDIN_LOG" "$@" ;;
wrongPassword)
  [ "$1" = -n ] && { echo "sudo: a password is required" >&2; exit 1; }
  printf 'Sorry, try again.\nSorry, try again.\nsudo: 3 incorrect password attempts\n' >&2; exit 1 ;;
esac
exit 1
)sh"},
    {"apt-get", R"sh(echo "apt-get $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-})" >>"$STANDIN_LOG"
)sh"},
    {"cmake", R"sh(echo "cmake $*" >>"$STANDIN_LOG"
)sh"},
    {"ctest", R"sh(echo "ctest $*" >>"$STANDIN_LOG"
)sh"},
};

// The real tools the scripts use besides the stand-ins.
const char *const KTools[] = {"bash", "env", "dirname", "cat", "awk", "grep", "nproc"};

// The script's standard input: nothing; a terminal of its own, the way a user types the command; or
// that terminal without its being the controlling one, as under su - user -c typed at a terminal (su
// gives the command a session of its own, which has none).
enum class TInput { none, terminal, terminalNotControlling };

struct TRun {
  int ExitCode = -1;
  QString Output; // standard output and error together
  QStringList Calls;
};

class TScriptEnv {
public:
  TScriptEnv() {
    QDir().mkpath(Bin());
    for (const auto &standin : KStandins) {
      const QString path = Bin() + QLatin1Char('/') + QLatin1String(standin[0]);
      writeFileBytes(path, QByteArray("#!") + Bash().toUtf8() + "\n" + standin[1]);
      QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    }
    for (const char *tool : KTools)
      QFile::link(QStandardPaths::findExecutable(QLatin1String(tool)), Bin() + QLatin1Char('/') + QLatin1String(tool));
  }
  QString Bin() const { return FEnv.path(QStringLiteral("bin")); }
  QString Log() const { return FEnv.path(QStringLiteral("calls.log")); }
  QString Path(const QString &ARelative) const { return FEnv.path(ARelative); }
  static QString Bash() { return QStandardPaths::findExecutable(QStringLiteral("bash")); }

  // Runs AScript of the source tree with AEnvironment added ("NAME=value") and AInput as its input.
  TRun Run(const QString &AScript, const QStringList &AEnvironment, TInput AInput = TInput::none,
           const QStringList &AArguments = {}) const {
    QFile::remove(Log());
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), Bin());
    environment.insert(QStringLiteral("HOME"), FEnv.home());
    environment.insert(QStringLiteral("STANDIN_LOG"), Log());
    for (const QString &entry : AEnvironment)
      environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    const QString script = QStringLiteral(VORNALK_SOURCE_DIR "/") + AScript;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (AInput != TInput::none) {
      QString command = Bash() + QLatin1Char(' ') + script;
      if (AInput == TInput::terminalNotControlling)
        command = QStandardPaths::findExecutable(QStringLiteral("setsid")) + QStringLiteral(" -w ") + command;
      for (const QString &argument : AArguments)
        command += QLatin1Char(' ') + argument;
      process.start(QStandardPaths::findExecutable(QStringLiteral("script")),
                    {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    } else {
      process.start(Bash(), QStringList{script} + AArguments);
    }
    TRun run;
    if (!process.waitForFinished(60000))
      return run;
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Output = QString::fromUtf8(process.readAll()).remove(QLatin1Char('\r'));
    run.Calls = QString::fromUtf8(readFileBytes(Log())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
  }

private:
  TestEnv FEnv;
};

const QString KGuidance = QStringLiteral("run scripts/setup once as root (for example: su -c scripts/setup)");

} // namespace

class TestScripts : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    for (const char *tool : KTools)
      QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
    for (const char *tool : {"script", "setsid"})
      if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
        QSKIP("script and setsid (util-linux) are needed to give the scripts a terminal");
  }

  // scripts/setup as a user who is not root, with every package missing: it installs through sudo
  // only when sudo allows it; otherwise it says why not and what to do, and fails, so that neither
  // README command goes on to a build that cannot work.
  void setupWithoutRoot_data() {
    QTest::addColumn<QString>("sudo"); // the stand-in's answer; empty: no sudo installed
    QTest::addColumn<TInput>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    const TInput terminal = TInput::terminal;
    QTest::newRow("no sudo") << "" << terminal << 1 << "Installing them needs root, and sudo is not installed.";
    // Without a controlling terminal (ssh host cmd, cron; su - alice -c scripts/setup even when typed
    // at one, its input then a terminal) sudo has nowhere to ask.
    const QString nowhereToAsk = QStringLiteral("Installing them needs root, and sudo needs the password of alice, but "
                                                "there is no terminal here to ask for it.");
    QTest::newRow("sudo asks, no terminal") << "refuses" << TInput::none << 1 << nowhereToAsk;
    QTest::newRow("sudo asks, input a terminal but none controlling")
        << "refuses" << TInput::terminalNotControlling << 1 << nowhereToAsk;
    QTest::newRow("sudo refuses at a terminal")
        << "refuses" << terminal << 1 << "Installing them needs root, and sudo does not allow alice to install them.";
    QTest::newRow("password refused at a terminal")
        << "wrongPassword" << terminal << 1
        << "sudo: 3 incorrect password attempts\nThese Debian packages are missing: build-essential";
    QTest::newRow("password refused, said so")
        << "wrongPassword" << terminal << 1
        << "Installing them needs root, and sudo refused the password typed for alice.";
    QTest::newRow("sudo allows") << "allows" << terminal << 0 << "Installing: build-essential cmake";
  }
  void setupWithoutRoot() {
    QFETCH(QString, sudo);
    QFETCH(TInput, input);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    TScriptEnv env;
    if (sudo.isEmpty())
      QVERIFY(QFile::remove(env.Bin() + QStringLiteral("/sudo")));
    const TRun run = env.Run(QStringLiteral("scripts/setup"), {QStringLiteral("STANDIN_SUDO=") + sudo}, input);
    QVERIFY2(run.Output.contains(said), qPrintable(run.Output));
    QCOMPARE(run.ExitCode, exitCode);
    const QStringList installs = run.Calls.filter(QRegularExpression(QStringLiteral("^apt-get install")));
    if (exitCode == 0) {
      QCOMPARE(installs.size(), 1);
      // apt-get asks no questions, also through sudo, which passes no environment on.
      QVERIFY2(installs.first().endsWith(QLatin1String("(DEBIAN_FRONTEND=noninteractive)")),
               qPrintable(installs.first()));
      QVERIFY(run.Calls.contains(QStringLiteral("sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq")));
    } else {
      QVERIFY2(run.Output.contains(KGuidance), qPrintable(run.Output));
      QVERIFY2(installs.isEmpty(), qPrintable(run.Calls.join(QLatin1Char('\n'))));
    }
  }

  // At a terminal, with standard error sent elsewhere: to a log it is appended to, or to a socket
  // (which, like another user's terminal after su, cannot be opened again by name). sudo's messages
  // still reach it, the log keeps its earlier lines, and sudo's own answer decides.
  void setupLeavesStandardErrorAsItIs_data() {
    QTest::addColumn<QString>("sudo");
    QTest::addColumn<bool>("toLog"); // otherwise to a socket
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // on standard error
    QTest::newRow("password accepted, to a log") << "asksPassword" << true << 0 << "";
    QTest::newRow("password accepted, to a socket") << "asksPassword" << false << 0 << "";
    QTest::newRow("password refused, to a log")
        << "wrongPassword" << true << 1
        << "sudo: 3 incorrect password attempts\nThese Debian packages are missing: build-essential";
    QTest::newRow("password refused, to a socket")
        << "wrongPassword" << false << 1
        << "sudo: 3 incorrect password attempts\nThese Debian packages are missing: build-essential";
  }
  void setupLeavesStandardErrorAsItIs() {
    QFETCH(QString, sudo);
    QFETCH(bool, toLog);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    TScriptEnv env;
    const QString log = env.Path(QStringLiteral("build.log"));
    const QByteArray earlier = "earlier line\n";
    QTcpServer server;
    QString redirection;
    if (toLog) {
      QVERIFY(writeFileBytes(log, earlier));
      redirection = QStringLiteral("2>>") + log;
    } else {
      // Connected through bash's own /dev/tcp; the kernel takes the connection before it is accepted.
      QVERIFY(server.listen(QHostAddress::LocalHost));
      redirection = QStringLiteral("2>/dev/tcp/127.0.0.1/%1").arg(server.serverPort());
    }
    const TRun run = env.Run(QStringLiteral("scripts/setup"),
                             {QStringLiteral("STANDIN_SUDO=") + sudo, QStringLiteral("SHELL=") + TScriptEnv::Bash()},
                             TInput::terminal, {redirection});
    QByteArray errors;
    if (toLog) {
      errors = readFileBytes(log);
      QVERIFY2(errors.startsWith(earlier), errors.constData());
    } else {
      QVERIFY(server.waitForNewConnection(10000));
      QTcpSocket *socket = server.nextPendingConnection();
      while (socket->waitForReadyRead(5000))
        errors += socket->readAll();
      errors += socket->readAll();
    }
    QVERIFY2(QString::fromUtf8(errors).contains(said), errors.constData());
    QCOMPARE(run.ExitCode, exitCode);
    const QStringList installs = run.Calls.filter(
        QRegularExpression(QStringLiteral("^sudo env DEBIAN_FRONTEND=noninteractive apt-get install")));
    QCOMPARE(installs.size(), exitCode == 0 ? 1 : 0);
    if (exitCode != 0)
      QVERIFY2(QString::fromUtf8(errors).contains(
                   QLatin1String("Installing them needs root, and sudo refused the password typed for alice.")),
               errors.constData());
  }

  // With every package there, nobody is asked for anything.
  void setupWithEverythingInstalled() {
    TScriptEnv env;
    const TRun run = env.Run(QStringLiteral("scripts/setup"),
                             {QStringLiteral("STANDIN_INSTALLED=all"), QStringLiteral("STANDIN_SUDO=refuses")});
    QCOMPARE(run.ExitCode, 0);
    QCOMPARE(run.Output, QString());
    QCOMPARE(run.Calls.size(), 1);
    QVERIFY(run.Calls[0].startsWith(QLatin1String("dpkg-query ")));
  }

  // Without a display scripts/run says so before it installs or builds anything, and its advice
  // works as typed on a fresh machine: the virtual display comes with scripts/setup.
  void runWithoutADisplayStopsFirst() {
    TScriptEnv env;
    const TRun run = env.Run(QStringLiteral("scripts/run"), {QStringLiteral("STANDIN_INSTALLED=all")});
    QCOMPARE(run.ExitCode, 1);
    QVERIFY2(run.Output.contains(QLatin1String("no display was found")), qPrintable(run.Output));
    QVERIFY2(run.Output.contains(QLatin1String("\n    scripts/setup && xvfb-run -a scripts/run\n")),
             qPrintable(run.Output));
    QCOMPARE(run.Calls, QStringList());
  }

  // CMAKE_BUILD_PARALLEL_LEVEL bounds every job the commands start: the compiler's, Qt's code
  // generators' (one at a time within each build job) and the tests run at once. Without it they
  // use every core, the generators as Qt sets them.
  void jobsFollowTheBuildLevel_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QStringList>("calls"); // beginnings of the cmake and ctest calls, in order
    QProcess nproc;
    nproc.start(QStringLiteral("nproc"), QStringList());
    QVERIFY(nproc.waitForFinished());
    const QString cores = QString::fromLatin1(nproc.readAllStandardOutput()).trimmed();
    QTest::newRow("test, 3 jobs") << "scripts/test"
                                  << "3"
                                  << QStringList{"cmake -S . -B BUILD -G Ninja -DVORNALK_WERROR=OFF "
                                                 "-DVORNALK_SANITIZE=OFF -DCMAKE_AUTOGEN_PARALLEL=1",
                                                 "cmake --build BUILD --parallel 3",
                                                 "ctest --output-on-failure --parallel 3 -L records"};
    QTest::newRow("test, every core") << "scripts/test"
                                      << ""
                                      << QStringList{"cmake -S . -B BUILD -G Ninja -DVORNALK_WERROR=OFF "
                                                     "-DVORNALK_SANITIZE=OFF -DCMAKE_AUTOGEN_PARALLEL=AUTO",
                                                     "cmake --build BUILD --parallel " + cores,
                                                     "ctest --output-on-failure --parallel " + cores + " -L records"};
    QTest::newRow("run, 3 jobs") << "scripts/run"
                                 << "3"
                                 << QStringList{"cmake -S . -B BUILD -G Ninja -DCMAKE_AUTOGEN_PARALLEL=1",
                                                "cmake --build BUILD --parallel 3 --target vornalk",
                                                "vornalk -L records"};
  }
  void jobsFollowTheBuildLevel() {
    QFETCH(QString, script);
    QFETCH(QString, level);
    QFETCH(QStringList, calls);
    TScriptEnv env;
    const QString build = env.Path(QStringLiteral("build"));
    // The program scripts/run starts at the end.
    QVERIFY(writeFileBytes(build + QStringLiteral("/src/vornalk"),
                           "#!" + TScriptEnv::Bash().toUtf8() + "\necho \"vornalk $*\" >>\"$STANDIN_LOG\"\n"));
    QVERIFY(QFile::setPermissions(build + QStringLiteral("/src/vornalk"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QStringList environment = {QStringLiteral("STANDIN_INSTALLED=all"), QStringLiteral("BUILD_DIR=") + build,
                               QStringLiteral("QT_QPA_PLATFORM=offscreen")};
    if (!level.isEmpty())
      environment << QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL=") + level;
    const TRun run = env.Run(script, environment, TInput::none, {QStringLiteral("-L"), QStringLiteral("records")});
    QVERIFY2(run.ExitCode == 0, qPrintable(run.Output));
    QStringList got = run.Calls.filter(QRegularExpression(QStringLiteral("^(cmake|ctest|vornalk) ")));
    got.replaceInStrings(build, QStringLiteral("BUILD"));
    QCOMPARE(got.size(), calls.size());
    for (qsizetype i = 0; i < calls.size(); ++i)
      QVERIFY2(got[i].startsWith(calls[i]), qPrintable(got[i]));
  }
};

QTEST_GUILESS_MAIN(TestScripts)
#include "TestScripts.moc"
