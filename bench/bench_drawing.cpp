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

// The count-th text of bench/server-distinct.lua's fixed shuffle of all 36^5 texts of five
// characters of 0-9 and A-Z: a Feistel network over 26 bits, applied again until the result
// is below 36^5.
QString distinctText(int count)
{
    constexpr int kTexts = 36 * 36 * 36 * 36 * 36;
    constexpr int kKeys[] = {3371, 6547, 1283, 7919};
    int n = count % kTexts;
    do {
        int left = n >> 13, right = n & 8191;
        for (const int key : kKeys) {
            const int mixed = ((right + key) * 2971 + (right * right) % 8191) % 8192;
            const int next = left ^ mixed;
            left = right;
            right = next;
        }
        n = left * 8192 + right;
    } while (n >= kTexts);
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString text(5, QLatin1Char('0'));
    for (int place = 4; place >= 0; --place, n /= 36)
        text[place] = QLatin1Char(digits[n % 36]);
    return text;
}

void drawDistinct(benchmark::State &state, ImageFormat format)
{
    server::ButtonRequest request;
    request.format = format;
    // Each thread its own texts, as each wrk thread has its own share of them.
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
