// What the gui tells the fraud-prevention headers about the display: Qt's screens and the main
// window's outer size, on the offscreen platform.
#include "online/CGuiDisplayFacts.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

class TestGuiDisplayFacts : public QObject {
  Q_OBJECT

private slots:
  void screensAndMainWindow() {
    TGuiDisplayFacts facts;
    const QList<TMonitorFacts> monitors = facts.Monitors();
    QCOMPARE(monitors.size(), QGuiApplication::screens().size());
    QVERIFY(!monitors.isEmpty());
    const QScreen *primary = QGuiApplication::primaryScreen();
    QCOMPARE(monitors[0].Width, qRound(primary->geometry().width() * primary->devicePixelRatio()));
    QCOMPARE(monitors[0].ColourDepth, primary->depth());
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d\\d$")).match(monitors[0].Scaling).hasMatch());
    QVERIFY(MonitorUsable(monitors[0]));

    QCOMPARE(facts.MainWindowSize(), QSize(0, 0));
    QWidget window;
    window.resize(640, 480);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    facts.SetMainWindow(&window);
    QCOMPARE(facts.MainWindowSize(), window.frameGeometry().size());
    window.showMinimized();
    QVERIFY(facts.MainWindowSize().width() > 0);
  }

  void usableMonitors_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("scaling");
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("usable");
    QTest::newRow("ordinary") << 1920 << 1080 << "1.25" << 24 << true;
    QTest::newRow("no colour depth") << 1920 << 1080 << "1.00" << 0 << false;
    QTest::newRow("no width") << 0 << 1080 << "1.00" << 24 << false;
    QTest::newRow("no scaling") << 1920 << 1080 << "0.00" << 24 << false;
    QTest::newRow("scaling not a number") << 1920 << 1080 << "1,25" << 24 << false;
  }

  void usableMonitors() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, scaling);
    QFETCH(int, depth);
    QFETCH(bool, usable);
    QCOMPARE(MonitorUsable({width, height, scaling, depth}), usable);
  }
};

QTEST_MAIN(TestGuiDisplayFacts)
#include "TestGuiDisplayFacts.moc"
