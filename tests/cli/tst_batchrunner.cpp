#include "batchrunner.h"
#include "buttonrenderer.h"
#include "filesink.h"

#include <QMutex>
#include <QSemaphore>
#include <QtTest>

#include <functional>

using namespace corvane::cli;

namespace {

// Takes the runner's files in memory, in the order their writes end, and lets a test hold a
// write back until something else has happened.
class RecordingSink : public FileSink {
public:
    struct Write {
        QString name;
        QByteArray bytes;
    };

    // Called in the writer's thread before the write of `bytes` is recorded.
    std::function<void(const QByteArray &bytes)> beforeWrite;

    bool write(const QString &name, QByteArrayView bytes, QString *) override
    {
        const QByteArray copy = bytes.toByteArray();
        if (beforeWrite)
            beforeWrite(copy);
        const QMutexLocker lock(&m_mutex);
        m_writes.push_back({name, copy});
        return true;
    }

    QList<Write> writes() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_writes;
    }
    // What `name` holds after the writes so far.
    QByteArray file(const QString &name) const
    {
        QByteArray held;
        for (const Write &write : writes()) {
            if (write.name == name)
                held = write.bytes;
        }
        return held;
    }

private:
    mutable QMutex m_mutex;
    QList<Write> m_writes;
};

BatchEntry entry(qint64 line, int index, const QString &text, const QString &name)
{
    BatchEntry e;
    e.lineNumber = line;
    e.templateIndex = index;
    e.text = text;
    e.name = name;
    return e;
}

QByteArray button(int index, const QString &text)
{
    return ButtonRenderer().render(index, text);
}

// Long enough for a writer thread to take up a write handed to it on a busy machine.
constexpr int kHoldMs = 3000;

} // namespace

// Of several lines naming one file, the last is what the file holds, however the writer
// threads happen to run.
class BatchRunnerTest : public QObject {
    Q_OBJECT
private slots:
    void laterLineWinsOverAWriteUnderWay();
    void laterLineTakesThePlaceOfAWaitingWrite();
    void oneNameRepeatedIsWrittenSeldom();
};

void BatchRunnerTest::laterLineWinsOverAWriteUnderWay()
{
    // The first line's write ends only after the second's has, if the runner lets that
    // happen at all: a runner that does not wait for it leaves the first line's button.
    RecordingSink sink;
    const QByteArray first = button(1, QStringLiteral("ONE")),
                     second = button(2, QStringLiteral("TWO"));
    QSemaphore firstStarted, secondWritten;
    sink.beforeWrite = [&](const QByteArray &bytes) {
        if (bytes == first) {
            firstStarted.release();
            secondWritten.tryAcquire(1, kHoldMs);
        } else if (bytes == second) {
            secondWritten.release();
        }
    };
    QStringList reports;
    BatchRunner runner({}, false, sink, [&](qint64 line, const QString &message) {
        reports << QStringLiteral("%1: %2").arg(line).arg(message);
    });
    runner.add(entry(1, 1, QStringLiteral("ONE"), QStringLiteral("x.bmp")));
    runner.handOver();
    // Under way, so that it can no longer be dropped.
    QVERIFY(firstStarted.tryAcquire(1, 30000));
    runner.add(entry(2, 2, QStringLiteral("TWO"), QStringLiteral("x.bmp")));
    runner.finish();
    QCOMPARE(reports, QStringList());
    QCOMPARE(sink.writes().size(), 2);
    QVERIFY(sink.file(QStringLiteral("x.bmp")) == second);
    QCOMPARE(runner.lastSettledLine(), 2);
}

void BatchRunnerTest::laterLineTakesThePlaceOfAWaitingWrite()
{
    // Both writer threads held on other files, so that the first x.bmp is still waiting
    // when the second comes. A runner that waits for it instead stalls until they go on.
    RecordingSink sink;
    const QByteArray first = button(1, QStringLiteral("ONE")),
                     second = button(2, QStringLiteral("TWO"));
    QSemaphore held, release;
    sink.beforeWrite = [&](const QByteArray &bytes) {
        if (bytes != first && bytes != second) {
            held.release();
            release.tryAcquire(1, kHoldMs);
        }
    };
    BatchRunner runner({}, false, sink, [](qint64, const QString &) {});
    for (int i = 0; i < 2; ++i) {
        runner.add(
            entry(i + 1, 3, QStringLiteral("HOLD%1").arg(i), QStringLiteral("hold%1").arg(i)));
        runner.handOver();
    }
    QVERIFY(held.tryAcquire(2, 30000));
    runner.add(entry(3, 1, QStringLiteral("ONE"), QStringLiteral("x.bmp")));
    runner.handOver();
    runner.add(entry(4, 2, QStringLiteral("TWO"), QStringLiteral("x.bmp")));
    runner.handOver();
    release.release(2);
    runner.finish();
    // x.bmp written once, with the later line's button.
    QStringList names;
    for (const RecordingSink::Write &write : sink.writes())
        names << write.name;
    names.sort();
    QCOMPARE(names, QStringList({"hold0", "hold1", "x.bmp"}));
    QVERIFY(sink.file(QStringLiteral("x.bmp")) == second);
    QCOMPARE(runner.failures(), 0);
    QCOMPARE(runner.entries(), 4);
}

void BatchRunnerTest::oneNameRepeatedIsWrittenSeldom()
{
    // Each line drops the write before it that has not started, rather than waiting for it.
    constexpr int kLines = 5000;
    RecordingSink sink;
    BatchRunner runner({}, false, sink, [](qint64, const QString &) {});
    for (int i = 1; i <= kLines; ++i) {
        runner.add(entry(i, i % 12, QString::number(i % 100000), QStringLiteral("same.bmp")));
        // As a list read in pieces hands its buttons over.
        if (i % 100 == 0)
            runner.handOver();
    }
    runner.finish();
    QCOMPARE(runner.failures(), 0);
    QCOMPARE(runner.entries(), kLines);
    QCOMPARE(runner.lastSettledLine(), kLines);
    QVERIFY(sink.file(QStringLiteral("same.bmp")) == button(kLines % 12, QString::number(kLines)));
    // At most the last of each run of buttons handed over is written.
    const qsizetype written = sink.writes().size();
    QVERIFY2(written <= kLines / 10, qPrintable(QString::number(written)));
}

QTEST_MAIN(BatchRunnerTest)
#include "tst_batchrunner.moc"
