#include "composer.h"
#include "pdfcheck.h"
#include "printing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

// Printing through the real print service: cupsd with cups-pdf queues, as scripts/test.sh
// starts it. The PDF that cups-pdf writes is the sheet that would have come out. The PDFs
// stay in the shared output folder: other tests may wait there by counting files.
class TestCupsPrinting : public QObject {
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
        LetterWithMargins,
        Stopped,
        MissingDefault,
        Rejecting,
        UserDenied
    };
    Q_ENUM(Queue)
    enum class Reason { Stopped, RefusesJobs, DefaultMissing, ServiceError };
    Q_ENUM(Reason)

private:
    QString useQueue(Queue queue);
    QString addQueue(const QString &ppdPath, bool enabled);
    QStringList waitForPdfs(const QString &title, int count, const QString &queue);

    QTemporaryDir work;
    QString outputDir;
    QStringList ownQueues;
};

namespace {

const QString kCupsPdfPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");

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

bool readPaper(const QString &queue, Paper *paper, QString *error)
{
    QFile ppd(QStringLiteral("/etc/cups/ppd/%1.ppd").arg(queue));
    if (!ppd.open(QIODevice::ReadOnly)) {
        *error = ppd.fileName() + QStringLiteral(": ") + ppd.errorString();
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

bool queueIdle(const QString &queue)
{
    bool ok = false;
    const QString jobs = run(
        QStringLiteral("lpstat"),
        {QStringLiteral("-W"), QStringLiteral("not-completed"), QStringLiteral("-o"), queue}, &ok);
    return ok && jobs.trimmed().isEmpty();
}

} // namespace

void TestCupsPrinting::initTestCase()
{
    QVERIFY(work.isValid());
    const QString scheduler = run(QStringLiteral("lpstat"), {QStringLiteral("-r")});
    QVERIFY2(scheduler.contains(QLatin1String("scheduler is running")),
             "cupsd is not running. This test prints through it: run scripts/test.sh, which "
             "starts cupsd with the cups-pdf queue \"PDF\" (see scripts/services.sh).");
    QVERIFY2(QFile::exists(kCupsPdfPpd), "printer-driver-cups-pdf is not installed");
    const QStringList missing = pdfcheck::missingTools();
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("poppler-utils missing: ") + missing.join(u' ')));

    // cups-pdf writes into the PDF folder of the job owner's passwd home, whatever $HOME says.
    const passwd *user = getpwuid(getuid());
    QVERIFY(user);
    outputDir = QDir(QFile::decodeName(user->pw_dir)).filePath(QStringLiteral("PDF"));
}

void TestCupsPrinting::cleanupTestCase()
{
    for (const QString &queue : std::as_const(ownQueues))
        run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue});
}

// Adds a cups-pdf queue of this test's own; the shared default stays untouched, and only
// this process sees the new queue as its default (LPDEST).
QString TestCupsPrinting::addQueue(const QString &ppdPath, bool enabled)
{
    const QString queue = QStringLiteral("corvane-test-") + token();
    bool ok = false;
    const QString out = run(QStringLiteral("lpadmin"),
                            {QStringLiteral("-p"), queue, QStringLiteral("-v"),
                             QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), ppdPath},
                            &ok);
    if (!ok) {
        qWarning("lpadmin failed: %s", qPrintable(out));
        return {};
    }
    ownQueues << queue;
    run(QStringLiteral("cupsaccept"), {queue});
    run(enabled ? QStringLiteral("cupsenable") : QStringLiteral("cupsdisable"), {queue});
    return queue;
}

// Makes `queue` this process's default printer and returns its name.
QString TestCupsPrinting::useQueue(Queue queue)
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
    case Queue::LetterWithMargins: {
        QFile source(kCupsPdfPpd);
        if (!source.open(QIODevice::ReadOnly))
            return {};
        QByteArray ppd = source.readAll();
        // US Letter by default, with an unprintable margin of 18 pt left and 36 pt at the top.
        ppd.replace("*DefaultPageSize: A4", "*DefaultPageSize: Letter");
        ppd.replace("*DefaultImageableArea: A4", "*DefaultImageableArea: Letter");
        ppd.replace("*ImageableArea Letter/US Letter: \"0 0 612 792\"",
                    "*ImageableArea Letter/US Letter: \"18 36 594 756\"");
        QFile copy(work.filePath(QStringLiteral("letter-margins.ppd")));
        if (!copy.open(QIODevice::WriteOnly) || copy.write(ppd) != ppd.size())
            return {};
        copy.close();
        name = addQueue(copy.fileName(), true);
        break;
    }
    case Queue::Stopped:
        name = addQueue(kCupsPdfPpd, false);
        break;
    case Queue::MissingDefault:
        name = QStringLiteral("corvane-missing-") + token();
        break;
    case Queue::Rejecting:
        name = addQueue(kCupsPdfPpd, true);
        if (!name.isEmpty())
            run(QStringLiteral("cupsreject"), {name});
        break;
    case Queue::UserDenied: {
        name = addQueue(kCupsPdfPpd, true);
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

// The PDFs that cups-pdf made for jobs titled `title`, once `count` of them are there and
// the queue has finished every job.
QStringList TestCupsPrinting::waitForPdfs(const QString &title, int count, const QString &queue)
{
    QDir dir(outputDir);
    const QStringList filter{title + QStringLiteral("*.pdf")};
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        const QStringList names = dir.entryList(filter, QDir::Files, QDir::Name);
        if (names.size() >= count && queueIdle(queue)) {
            QStringList paths;
            for (const QString &name : names)
                paths << dir.filePath(name);
            return paths;
        }
        QTest::qWait(100);
    }
    return {};
}

void TestCupsPrinting::eachCallPrintsOnePage_data()
{
    QTest::addColumn<Queue>("queue");
    QTest::newRow("shared default queue") << Queue::SharedDefault;
    QTest::newRow("Letter queue with margins") << Queue::LetterWithMargins;
}

void TestCupsPrinting::eachCallPrintsOnePage()
{
    QFETCH(Queue, queue);
    const QString name = useQueue(queue);
    QVERIFY2(!name.isEmpty(),
             "cupsd has no default printer: lpadmin -d PDF, as scripts/services.sh does");
    // On a developer's machine the default may be a real printer; paper is not the point.
    const QString device = run(QStringLiteral("lpstat"), {QStringLiteral("-v"), name});
    QVERIFY2(device.contains(QLatin1String("cups-pdf:/")),
             qPrintable(QStringLiteral("the default printer is not a cups-pdf queue: ") + device));
    Paper paper;
    QString error;
    QVERIFY2(readPaper(name, &paper, &error), qPrintable(error));

    // cups-pdf names its files after the job title, which is the application's name.
    const QString title = QStringLiteral("corvane") + token();
    QGuiApplication::setApplicationDisplayName(title);
    const QList<QImage> images{pdfcheck::distinctPixelImage(),
                               corvane::composeButtonImage(11, QStringLiteral("ABCDE"))};
    for (const QImage &image : images) {
        QString reason;
        QVERIFY2(corvane::printImage(image, &reason), qPrintable(reason));
    }

    const QStringList pdfs = waitForPdfs(title, int(images.size()), name);
    QVERIFY2(
        !pdfs.isEmpty(),
        qPrintable(QStringLiteral("no PDFs titled %1 in %2 after 60 s").arg(title, outputDir)));
    QCOMPARE(pdfs.size(), images.size());

    // Jobs may finish in either order, so each document is matched to the image it holds.
    QList<bool> printed(images.size(), false);
    for (const QString &pdf : pdfs) {
        const pdfcheck::Report report = pdfcheck::inspect(pdf);
        QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
        QCOMPARE(report.pages, 1);
        QCOMPARE(report.pageSize, paper.sizePt);
        QCOMPARE(report.images.size(), 1);
        const pdfcheck::EmbeddedImage &embedded = report.images.first();
        QCOMPARE(QSize(embedded.width, embedded.height), QSize(69, 23));
        QCOMPARE(QSize(embedded.xPpi, embedded.yPpi), QSize(96, 96));
        QVERIFY2(!embedded.interpolated, "the image asks the printer to smooth it");

        const QImage stored = pdfcheck::extractImage(pdf, work.path());
        qsizetype match = -1;
        for (qsizetype i = 0; i < images.size(); ++i) {
            if (pdfcheck::compareImages(stored, images[i]).isEmpty())
                match = i;
        }
        QVERIFY2(match >= 0, qPrintable(pdf + QStringLiteral(" holds neither image: ") +
                                        pdfcheck::compareImages(stored, images.first())));
        QVERIFY2(!printed[match], "the same image came out twice");
        printed[match] = true;
        const QString placement =
            pdfcheck::comparePlacement(pdf, work.path(), images[match], paper.originPt);
        QVERIFY2(placement.isEmpty(), qPrintable(pdf + QStringLiteral(": ") + placement));
    }
}

void TestCupsPrinting::unusablePrinterFails_data()
{
    QTest::addColumn<Queue>("queue");
    QTest::addColumn<Reason>("reason");
    // A stopped queue would keep the job without telling anyone.
    QTest::newRow("stopped queue") << Queue::Stopped << Reason::Stopped;
    // The default names a queue that is gone; Qt would quietly take the first queue instead.
    QTest::newRow("default queue missing") << Queue::MissingDefault << Reason::DefaultMissing;
    QTest::newRow("queue rejects jobs") << Queue::Rejecting << Reason::RefusesJobs;
    // The print service refuses the job itself; Qt does not pass its answer on.
    QTest::newRow("user may not print") << Queue::UserDenied << Reason::ServiceError;
}

void TestCupsPrinting::unusablePrinterFails()
{
    QFETCH(Queue, queue);
    QFETCH(Reason, reason);
    const QString name = useQueue(queue);
    QVERIFY2(!name.isEmpty(), "could not set up the queue");
    const QString title = QStringLiteral("corvane") + token();
    QGuiApplication::setApplicationDisplayName(title);

    QString given;
    QVERIFY(!corvane::printImage(pdfcheck::distinctPixelImage(), &given));
    switch (reason) {
    case Reason::Stopped:
        QCOMPARE(given, QStringLiteral("プリンタ「%1」は停止しています。").arg(name));
        break;
    case Reason::RefusesJobs:
        QCOMPARE(given,
                 QStringLiteral("プリンタ「%1」は印刷ジョブを受け付けていません。").arg(name));
        break;
    case Reason::DefaultMissing:
        QCOMPARE(given, QStringLiteral("既定のプリンタ「%1」が見つかりません。").arg(name));
        break;
    case Reason::ServiceError:
        // The service's own words follow in brackets.
        QVERIFY2(given.startsWith(QStringLiteral("印刷サービスがエラーを報告しました。（")) &&
                     given.endsWith(u'）') && given.size() > 22,
                 qPrintable(given));
        break;
    }
    if (queue == Queue::Stopped)
        QVERIFY2(queueIdle(name), "a job is waiting on the stopped queue");
    // Give a stray job time to come out on any queue, the shared one included.
    QTest::qWait(1500);
    QCOMPARE(QDir(outputDir).entryList({title + QStringLiteral("*.pdf")}, QDir::Files),
             QStringList());
}

QTEST_MAIN(TestCupsPrinting)
#include "tst_cupsprinting.moc"
