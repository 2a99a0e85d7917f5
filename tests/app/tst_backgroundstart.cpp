#include "backgroundstart.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <clocale>
#include <langinfo.h>
#include <thread>

using namespace corvane;

namespace {

// What the part saw: the thread it ran on and its locale's character set.
std::thread::id partThread;
QByteArray partCodeset;

void recordPart()
{
    partThread = std::this_thread::get_id();
    partCodeset = nl_langinfo(CODESET);
}

std::atomic<bool> slowPartDone{false};

void slowPart()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    slowPartDone = true;
}

QByteArray callerCodeset()
{
    return nl_langinfo(CODESET);
}

} // namespace

class tst_BackgroundStart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void runsPartInTheCLocale_data();
    void runsPartInTheCLocale();
    void endWaitsForThePart();
};

void tst_BackgroundStart::initTestCase()
{
    // The locale that Qt's start gives the program, unlike the C locale it starts in.
    if (!std::setlocale(LC_ALL, "C.UTF-8"))
        QSKIP("no C.UTF-8 locale on this system");
}

void tst_BackgroundStart::cleanupTestCase()
{
    std::setlocale(LC_ALL, "C");
    qunsetenv("DESKTOP_STARTUP_ID");
}

void tst_BackgroundStart::runsPartInTheCLocale_data()
{
    QTest::addColumn<QByteArray>("startupId");
    QTest::addColumn<bool>("onItsOwnThread");
    QTest::newRow("no startup id") << QByteArray() << true;
    // Qt's start takes the id out of the environment while the part could be reading it.
    QTest::newRow("launcher's startup id") << QByteArray("corvane-1_TIME0") << false;
}

void tst_BackgroundStart::runsPartInTheCLocale()
{
    QFETCH(QByteArray, startupId);
    QFETCH(bool, onItsOwnThread);
    if (startupId.isNull())
        qunsetenv("DESKTOP_STARTUP_ID");
    else
        qputenv("DESKTOP_STARTUP_ID", startupId);
    partThread = {};
    partCodeset.clear();

    BackgroundStart start(recordPart);
    if (!onItsOwnThread)
        QVERIFY2(partThread == std::this_thread::get_id(), "the part did not run at once");
    start.join();

    QVERIFY2(partThread != std::thread::id(), "the part did not run");
    QCOMPARE(partThread != std::this_thread::get_id(), onItsOwnThread);
    QCOMPARE(partCodeset, QByteArray("ANSI_X3.4-1968"));
    QCOMPARE(callerCodeset(), QByteArray("UTF-8"));
}

void tst_BackgroundStart::endWaitsForThePart()
{
    qunsetenv("DESKTOP_STARTUP_ID");
    slowPartDone = false;
    {
        BackgroundStart start(slowPart);
    }
    QVERIFY(slowPartDone);
}

QTEST_APPLESS_MAIN(tst_BackgroundStart)
#include "tst_backgroundstart.moc"
