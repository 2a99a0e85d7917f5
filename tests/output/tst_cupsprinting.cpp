#include "composer.h"
#include "pdfcheck.h"
#include "printing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <cups/cups.h>

#include <pwd.h>
#include <unistd.h>

using corvane::PrintFailure;
using corvane::PrintProblem;

// Printing through the real print service: the test run's own cupsd, as scripts/test.sh starts
// it, whose queues write each job's PDF into the file their device names. That PDF is the
// sheet that would have come out.
class CupsPrintingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void eachCallPrintsOnePage_data();
    void eachCallPrintsOnePage();
    void unusablePrinterFails_data();
    void unusablePrinterFails();

public:
    enum class Queue {
        SharedDefault,
        LetterByDefault,
        Stopped,
        MissingDefault,
        Rejecting,
        UserDenied
    };
    Q_ENUM(Queue)

private:
    QString useQueue(Queue queue);
    QString addQueue(const QString &ppdPath, bool enabled);

    QTemporaryDir m_work;
    QStringList m_ownQueues;
};

namespace {

// The tests' own printer: PDF passed through, A4 by default, margins on every paper.
const QString kTestPrinterPpd = QStringLiteral(CORVANE_TEST_PRINTER_PPD);

QString run(const QString &program, const QStringList &args, bool *ok = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool finished = process.waitForFinished(30000);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromLocal8Bit(process.readAll());
}

QString token()
{
    return QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffffULL, 16)
        .rightJustified(12, u'0');
}

// Where the queue's default paper has its printable area, read from the queue's own PPD
// rather than from Qt, which is what is under test.
struct Paper {
    QSizeF sizePt;
    QPointF originPt; // top-left of the printable area, from the sheet's top-left
};

bool readPaper(const QString &queue, const QString &workDir, Paper *paper, QString *error)
{
    QFile ppd(workDir + QStringLiteral("/%1.ppd").arg(queue));
    const QByteArray resource = QStringLiteral("/printers/%1.ppd").arg(queue).toLocal8Bit();
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                30000, nullptr);
    const http_status_t status = http && ppd.open(QIODevice::WriteOnly)
                                     ? cupsGetFd(http, resource.constData(), ppd.handle())
                                     : HTTP_STATUS_ERROR;
    httpClose(http);
    ppd.close();
    if (status != HTTP_STATUS_OK || !ppd.open(QIODevice::ReadOnly)) {
        *error =
            QStringLiteral("cupsd gave no PPD for %1: HTTP status %2").arg(queue).arg(int(status));
        return false;
    }
    const QString text = QString::fromLatin1(ppd.readAll());
    const auto option = [&](const QString &keyword, const QString &choice) {
        return QRegularExpression(QStringLiteral("^\\*%1 %2(/[^:]*)?:\\s*\"([^\"]*)\"")
                                      .arg(keyword, QRegularExpression::escape(choice)),
                                  QRegularExpression::MultilineOption)
            .match(text)
            .captured(2)
            .split(u' ', Qt::SkipEmptyParts);
    };
    const QString name = QRegularExpression(QStringLiteral("^\\*DefaultPageSize:\\s*(\\S+)"),
                                            QRegularExpression::MultilineOption)
                             .match(text)
                             .captured(1);
    const QStringList dimension = option(QStringLiteral("PaperDimension"), name);
    const QStringList area = option(QStringLiteral("ImageableArea"), name);
    if (name.isEmpty() || dimension.size() != 2 || area.size() != 4) {
        *error = QStringLiteral("%1: no default paper size with dimensions and area")
                     .arg(ppd.fileName());
        return false;
    }
    // PostScript measures from the bottom-left corner.
    paper->sizePt = QSizeF(dimension[0].toDouble(), dimension[1].toDouble());
    paper->originPt = QPointF(area[0].toDouble(), paper->sizePt.height() - area[3].toDouble());
    return true;
}

// The ids of the server's jobs in state `which` ("completed", "not-completed" or "all") on
// `queue`, or on every queue when it is empty; nullopt when lpstat fails.
std::optional<QStringList> jobs(const QString &which, const QString &queue = {})
{
    QStringList args{QStringLiteral("-W"), which, QStringLiteral("-o")};
    if (!queue.isEmpty())
        args << queue;
    bool ok = false;
    const QString out = run(QStringLiteral("lpstat"), args, &ok);
    if (!ok)
        return std::nullopt;
    QStringList ids;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts))
        ids << line.section(u' ', 0, 0);
    return ids;
}

// The jobs on `queue` that completed since `before`, once there is one and the queue has
// nothing left to do; empty after 60 s.
QStringList waitForJobs(const QString &queue, const QStringList &before)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        const auto done = jobs(QStringLiteral("completed"), queue);
        const auto pending = jobs(QStringLiteral("not-completed"), queue);
        if (done && pending && pending->isEmpty()) {
            QStringList finished;
            for (const QString &id : *done)
                if (!before.contains(id))
                    finished << id;
            if (!finished.isEmpty())
                return finished;
        }
        QTest::qWait(100);
    }
    return {};
}

// The file that `queue` writes its jobs into, from its device URI (file:///...).
QString deviceFile(const QString &queue)
{
    const QString out = run(QStringLiteral("lpstat"), {QStringLiteral("-v"), queue});
    return QRegularExpression(QStringLiteral("^device for \\S+: (?:file:)?/*(/\\S+)$"),
                              QRegularExpression::MultilineOption)
        .match(out)
        .captured(1);
}

} // namespace

void CupsPrintingTest::initTestCase()
{
    QVERIFY(m_work.isValid());
    // This test adds and removes queues: never on the machine's own print service.
    QVERIFY2(qEnvironmentVariableIsSet("CUPS_SERVER"),
             "CUPS_SERVER is not set. This test prints through a cupsd of its own: run "
             "scripts/test.sh, which starts one with the queue \"PDF\" (see scripts/services.sh).");
    const QString scheduler = run(QStringLiteral("lpstat"), {QStringLiteral("-r")});
    QVERIFY2(
        scheduler.contains(QLatin1String("scheduler is running")),
        qPrintable(QStringLiteral("no cupsd answers at ") + qEnvironmentVariable("CUPS_SERVER")));
    const QStringList missing = pdfcheck::missingTools();
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("poppler-utils missing: ") + missing.join(u' ')));
}

void CupsPrintingTest::cleanupTestCase()
{
    for (const QString &queue : std::as_const(m_ownQueues))
        run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue});
}

// Adds a queue of this test's own that writes into a file of its own; the shared default stays
// untouched, and only this process sees the new queue as its default (LPDEST).
QString CupsPrintingTest::addQueue(const QString &ppdPath, bool enabled)
{
    const QString queue = QStringLiteral("corvane-test-") + token();
    const QString device =
        QStringLiteral("file://") + m_work.filePath(queue + QStringLiteral(".pdf"));
    bool ok = false;
    const QString out = run(
        QStringLiteral("lpadmin"),
        {QStringLiteral("-p"), queue, QStringLiteral("-v"), device, QStringLiteral("-P"), ppdPath},
        &ok);
    if (!ok) {
        qWarning("lpadmin failed: %s", qPrintable(out));
        return {};
    }
    m_ownQueues << queue;
    run(QStringLiteral("cupsaccept"), {queue});
    run(enabled ? QStringLiteral("cupsenable") : QStringLiteral("cupsdisable"), {queue});
    return queue;
}

// Makes `queue` this process's default printer and returns its name.
QString CupsPrintingTest::useQueue(Queue queue)
{
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    QString name;
    switch (queue) {
    case Queue::SharedDefault: {
        const QString out = run(QStringLiteral("lpstat"), {QStringLiteral("-d")});
        name = QRegularExpression(QStringLiteral("destination: (\\S+)")).match(out).captured(1);
        return name;
    }
    case Queue::LetterByDefault: {
        QFile source(kTestPrinterPpd);
        if (!source.open(QIODevice::ReadOnly))
            return {};
        QByteArray ppd = source.readAll();
        // US Letter by default, whose margins differ from A4's.
        for (const char *keyword : {"PageSize", "PageRegion", "ImageableArea", "PaperDimension"}) {
            const QByteArray line = QByteArray("*Default") + keyword + ": ";
            if (!ppd.contains(line + "A4"))
                return {};
            ppd.replace(line + "A4", line + "Letter");
        }
        QFile copy(m_work.filePath(QStringLiteral("letter.ppd")));
        if (!copy.open(QIODevice::WriteOnly) || copy.write(ppd) != ppd.size())
            return {};
        copy.close();
        name = addQueue(copy.fileName(), true);
        break;
    }
    case Queue::Stopped:
        name = addQueue(kTestPrinterPpd, false);
        break;
    case Queue::MissingDefault:
        name = QStringLiteral("corvane-missing-") + token();
        break;
    case Queue::Rejecting:
        name = addQueue(kTestPrinterPpd, true);
        if (!name.isEmpty())
            run(QStringLiteral("cupsreject"), {name});
        break;
    case Queue::UserDenied: {
        name = addQueue(kTestPrinterPpd, true);
        const passwd *user = getpwuid(getuid());
        if (!name.isEmpty() && user)
            run(QStringLiteral("lpadmin"),
                {QStringLiteral("-p"), name, QStringLiteral("-u"),
                 QStringLiteral("deny:") + QString::fromLocal8Bit(user->pw_name)});
        break;
    }
    }
    if (!name.isEmpty())
        qputenv("LPDEST", name.toLocal8Bit());
    return name;
}

void CupsPrintingTest::eachCallPrintsOnePage_data()
{
    QTest::addColumn<Queue>("queue");
    QTest::newRow("shared default queue") << Queue::SharedDefault;
    QTest::newRow("Letter by default") << Queue::LetterByDefault;
}

void CupsPrintingTest::eachCallPrintsOnePage()
{
    QFETCH(Queue, queue);
    const QString name = useQueue(queue);
    QVERIFY2(!name.isEmpty(),
             "cupsd has no default printer: lpadmin -d PDF, as scripts/services.sh does");
    const QString output = deviceFile(name);
    QVERIFY2(!output.isEmpty(), qPrintable(QStringLiteral("%1 writes into no file").arg(name)));
    Paper paper;
    QString error;
    QVERIFY2(readPaper(name, m_work.path(), &paper, &error), qPrintable(error));

    const QList<QImage> images{pdfcheck::distinctPixelImage(),
                               corvane::composeButtonImage(11, QStringLiteral("ABCDE"))};
    for (qsizetype i = 0; i < images.size(); ++i) {
        // The queue's file holds the last job only, so each page is taken before the next.
        const auto before = jobs(QStringLiteral("completed"), name);
        QVERIFY(before);
        const std::optional<corvane::PrintFailure> failure = corvane::printImage(images[i]);
        QVERIFY2(!failure, failure ? qPrintable(failure->name + u' ' + failure->detail) : "");
        const QStringList done = waitForJobs(name, *before);
        QVERIFY2(!done.isEmpty(), qPrintable(name + QStringLiteral(": no job done after 60 s")));
        QCOMPARE(done.size(), 1);
        const QString pdf = m_work.filePath(QStringLiteral("%1-%2.pdf").arg(name).arg(i));
        QFile::remove(pdf);
        QVERIFY2(QFile::copy(output, pdf), qPrintable(output));

        const pdfcheck::Report report = pdfcheck::inspect(pdf);
        QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
        QCOMPARE(report.pages, 1);
        QCOMPARE(report.pageSize, paper.sizePt);
        QCOMPARE(report.images.size(), 1);
        const pdfcheck::EmbeddedImage &embedded = report.images.first();
        QCOMPARE(QSize(embedded.width, embedded.height), QSize(69, 23));
        QCOMPARE(QSize(embedded.xPpi, embedded.yPpi), QSize(96, 96));
        QVERIFY2(!embedded.interpolated, "the image asks the printer to smooth it");

        const QString stored =
            pdfcheck::compareImages(pdfcheck::extractImage(pdf, m_work.path()), images[i]);
        QVERIFY2(stored.isEmpty(), qPrintable(pdf + QStringLiteral(": ") + stored));
        const QString placement =
            pdfcheck::comparePlacement(pdf, m_work.path(), images[i], paper.originPt);
        QVERIFY2(placement.isEmpty(), qPrintable(pdf + QStringLiteral(": ") + placement));
    }
}

void CupsPrintingTest::unusablePrinterFails_data()
{
    QTest::addColumn<Queue>("queue");
    QTest::addColumn<PrintProblem>("problem");
    // A stopped queue would keep the job without telling anyone.
    QTest::newRow("stopped queue") << Queue::Stopped << PrintProblem::Stopped;
    // The default names a queue that is gone; Qt would quietly take the first queue instead.
    QTest::newRow("default queue missing")
        << Queue::MissingDefault << PrintProblem::DefaultPrinterMissing;
    QTest::newRow("queue rejects jobs") << Queue::Rejecting << PrintProblem::NotAcceptingJobs;
    // The print service refuses the job itself; Qt does not pass its answer on.
    QTest::newRow("user may not print") << Queue::UserDenied << PrintProblem::ServiceError;
}

void CupsPrintingTest::unusablePrinterFails()
{
    QFETCH(Queue, queue);
    QFETCH(PrintProblem, problem);
    const QString name = useQueue(queue);
    QVERIFY2(!name.isEmpty(), "could not set up the queue");
    const auto before = jobs(QStringLiteral("all"));
    QVERIFY(before);

    const std::optional<PrintFailure> failure = corvane::printImage(pdfcheck::distinctPixelImage());
    QVERIFY(failure);
    QCOMPARE(int(failure->problem), int(problem));
    // The queue is named, and the service's refusal comes with its own words.
    QCOMPARE(failure->name, name);
    if (problem == PrintProblem::ServiceError)
        QVERIFY(!failure->detail.isEmpty());
    else
        QCOMPARE(failure->detail, QString());
    // No job on any queue, the shared one included. cupsd lists a job from its creation on,
    // and Qt hands its job over before printImage returns, so there is nothing to wait for.
    QCOMPARE(jobs(QStringLiteral("all")), before);
}

QTEST_MAIN(CupsPrintingTest)
#include "tst_cupsprinting.moc"
