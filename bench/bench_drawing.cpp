// The service's work for one distinct button: compose and encode, as each request that misses
// the cache does. The texts vary as bench/server-distinct.lua varies them, so that no two
// drawings are the same and glyph caches see what they see under load.
#include "buttondrawer.h"
#include "composer.h"
#include "renderplatform.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace corvane;

namespace {

QString distinctText(int count)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString text(QLatin1Char(char('A' + count / 1000000)));
    for (int place = 36 * 36 * 36; place >= 1; place /= 36)
        text += QLatin1Char(digits[(count % 1000000 / place) % 36]);
    return text;
}

void drawDistinct(benchmark::State &state, ImageFormat format)
{
    server::ButtonRequest request;
    request.format = format;
    // Each thread its own texts, as each wrk thread has its own letter.
    int count = state.thread_index() * 1000000;
    for (auto _ : state) {
        ++count;
        request.templateIndex = count % 12;
        request.text = distinctText(count);
        QByteArray bytes = server::drawButton(request);
        benchmark::DoNotOptimize(bytes.data());
    }
}
// At 4 threads as well: the service draws on several, and what they share shows as a lower
// rate per thread.
BENCHMARK_CAPTURE(drawDistinct, png, ImageFormat::Png)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK_CAPTURE(drawDistinct, bmp, ImageFormat::Bmp)->Threads(1)->Threads(4)->UseRealTime();

// The composition alone, of the same buttons: what is left when encoding costs nothing.
void composeDistinct(benchmark::State &state)
{
    PictureBox box = makeButtonPictureBox();
    int count = 0;
    for (auto _ : state) {
        ++count;
        composeColouredButton(count % 12, distinctText(count), {}, box);
        benchmark::DoNotOptimize(box.image().constBits());
    }
}
BENCHMARK(composeDistinct);

} // namespace

int main(int argc, char **argv)
{
    // On the platform the service draws on.
    cli::selectRenderPlatform();
    QGuiApplication app(argc, argv);
    server::prepareButtonDrawing();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
