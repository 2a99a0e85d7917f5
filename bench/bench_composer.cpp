// One button composition and one bitmap or PNG encoding, as the editor's 更新 and 出力 and the
// service's requests do them.
#include "composer.h"
#include "imageformat.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace corvane;

namespace {

void composeOnce(benchmark::State &state, const char *latin1)
{
    std::array<bool, kTemplateCount> selected{};
    selected[11] = true;
    const QString text = QString::fromLatin1(latin1);
    PictureBox preview = makeButtonPictureBox();
    composeButton(selected, templatePictures(), text, preview); // font and glyphs loaded
    for (auto _ : state) {
        composeButton(selected, templatePictures(), text, preview);
        benchmark::DoNotOptimize(preview.image().constBits());
    }
}
// A text that fits, and one so wide that the replacement face condenses it.
BENCHMARK_CAPTURE(composeOnce, fitting, "ABCDE");
BENCHMARK_CAPTURE(composeOnce, wide, "WWWWW");

void encodeBitmap(benchmark::State &state)
{
    const QImage image = composeButtonImage(11, QStringLiteral("ABCDE"));
    for (auto _ : state) {
        QByteArray bytes = encodeImage(image, ImageFormat::Bmp);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(encodeBitmap);

// The PNG the service sends, at the scales it offers: 1, a common 4 and the largest.
void encodePng(benchmark::State &state)
{
    const QImage image = composeButtonImage(11, QStringLiteral("ABCDE"));
    const int factor = int(state.range(0));
    for (auto _ : state) {
        QByteArray bytes = encodeScaledImage(image, ImageFormat::Png, factor);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(encodePng)->Arg(1)->Arg(4)->Arg(16);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
