#include "testmainwindow.h"

#include "templates.h"

#include <QApplication>

#include <cmath>

// The preview and the template pictures on a scaled screen. CTest runs this at several
// ratios (QT_SCALE_FACTOR); each pixel of a picture must be an exact block of device pixels,
// never blended with its neighbours.
class MainWindowHiDpiTest : public QObject {
    Q_OBJECT
private slots:
    void picturesAreExactBlocks_data();
    void picturesAreExactBlocks();
};

namespace {

// Where `block` lies in `drawn`, looked for near the top-left corner, or (-1, -1).
QPoint findExactly(const QImage &drawn, const QImage &block)
{
    for (int y = 0; y <= 4; ++y) {
        for (int x = 0; x <= 4; ++x) {
            if (x + block.width() > drawn.width() || y + block.height() > drawn.height())
                continue;
            if (drawn.copy(x, y, block.width(), block.height()) == block)
                return {x, y};
        }
    }
    return {-1, -1};
}

} // namespace

void MainWindowHiDpiTest::picturesAreExactBlocks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index"); // the template shown; -1: the preview
    QTest::newRow("preview") << QStringLiteral("preview") << -1;
    for (int i = 0; i < corvane::kTemplateCount; ++i)
        QTest::addRow("templatePicture%d", i) << QStringLiteral("templatePicture%1").arg(i) << i;
}

void MainWindowHiDpiTest::picturesAreExactBlocks()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    TestMainWindow form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *picture = form.control<QLabel>(qPrintable(name));
    const qreal ratio = picture->devicePixelRatio();
    QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());

    const QImage source =
        rgb32(index < 0 ? picture->pixmap().toImage() : corvane::templatePictures()[index]);
    // The largest whole block that fits where the picture stands.
    const int factor = std::max(1, int(std::floor(ratio + 1e-3)));
    const QImage blocks =
        source.scaled(source.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QImage drawn = rgb32(picture->grab().toImage());
    QVERIFY2(findExactly(drawn, blocks) != QPoint(-1, -1),
             qPrintable(QStringLiteral("%1 at %2 is not %3 x %3 blocks of its pixels")
                            .arg(name)
                            .arg(ratio)
                            .arg(factor)));
}

QTEST_MAIN(MainWindowHiDpiTest)
#include "tst_mainwindow_hidpi.moc"
