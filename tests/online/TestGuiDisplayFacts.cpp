// What the gui tells the fraud-prevention headers about the display: Qt's screens and the main
// window's outer size, on the offscreen platform at a scaling factor of 2, where logical and
// device pixels differ.
#include "online/CGuiDisplayFacts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

// QTest::qExec runs the private slots in declaration order, and runs each data-driven slot once
// per row of its _data function.
class TestGuiDisplayFacts : public QObject {
  Q_OBJECT

private slots:
  void screensAndMainWindow() {
    TGuiDisplayFacts facts;
    const QList<TMonitorFacts> monitors = facts.Monitors();
    QCOMPARE(monitors.size(), QGuiApplication::screens().size());
    QVERIFY(!monitors.isEmpty());
    const QScreen *primary = QGuiApplication::primaryScreen();
    // Monitor widths are in device pixels: the screen's logical width times its device pixel
    // ratio, rounded, so a logical width of 800 at ratio 2 gives 1600.
    QCOMPARE(monitors[0].Width, qRound(primary->geometry().width() * primary->devicePixelRatio()));
    QCOMPARE(monitors[0].ColourDepth, primary->depth());
    // Scaling is text with digits, a dot and exactly two decimals, such as "1.25"; a comma or a
    // third decimal fails the match.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d\\d$")).match(monitors[0].Scaling).hasMatch());
    // The primary screen's facts must pass the same MonitorUsable check that the rows of
    // usableMonitors exercise.
    QVERIFY(MonitorUsable(monitors[0]));

    // Until SetMainWindow is called there is no window to measure, so the size is zero by zero.
    QCOMPARE(facts.MainWindowSize(), QSize(0, 0));
    QWidget window;
    window.resize(640, 480);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    facts.SetMainWindow(&window);
    // The ratio comes from QT_SCALE_FACTOR, which main sets; without it the doubled size below
    // would not hold.
    QCOMPARE(primary->devicePixelRatio(), 2.0);
    // frameGeometry includes the window frame and is in logical pixels, so at ratio 2 a 700 by 520
    // frame reads as 1400 by 1040.
    QCOMPARE(facts.MainWindowSize(), window.frameGeometry().size() * 2);

    // A window that covers its screen is as large as the screen in the same pixels.
    const QSize frame = window.frameGeometry().size() - window.size();
    // Taking the frame margins off the screen size makes the outer frame, not the client area,
    // fill the screen exactly.
    window.setGeometry(QRect(primary->geometry().topLeft(), primary->geometry().size() - frame));
    QCOMPARE(window.frameGeometry().size(), primary->geometry().size());
    QCOMPARE(facts.MainWindowSize(), QSize(monitors[0].Width, monitors[0].Height));
    // A minimised window still reports a size above zero.
    window.showMinimized();
    QVERIFY(facts.MainWindowSize().width() > 0);
  }

  // Each row is a monitor's width, height, scaling text and colour depth, with whether
  // MonitorUsable accepts it; each rejected row spoils exactly one field.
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
    // The braces build a TMonitorFacts from the row in the order width, height, scaling, depth.
    QCOMPARE(MonitorUsable({width, height, scaling, depth}), usable);
  }
};

int main(int argc, char **argv) {
  // Qt reads the scale factor when the application starts, so it must be in the environment before
  // QApplication is constructed.
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  TestGuiDisplayFacts test;
  return QTest::qExec(&test, argc, argv);
}
#include "TestGuiDisplayFacts.moc"
