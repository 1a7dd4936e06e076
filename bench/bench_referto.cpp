// The scoresheet of a full five-set match (substitutions, liberos, sanctions, observations and
// signatures) next to an empty page of the same format written by the same writer, in the same
// run and interleaved: each iteration writes one of each and times both.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_referto
//
// Counters: "referto_ms" and "vuota_ms" (mean wall-clock time of one document), "rapporto" (the
// first divided by the second). The target is a scoresheet under 0.3 s on this machine.
// BM_ScoresheetCompleto also runs the production entry (document parsed, drawn and encoded on the
// worker, awaited from the UI thread).

#include "features/utility/referto_pdf_generator/referto_pdf_generator.h"
#include "referto/referto_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

QByteArray paginaVuota()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(300, 370), QPageSize::Millimeter), QPageLayout::Landscape,
                                         QMarginsF(0, 0, 0, 0)));
        writer.setResolution(referto::kRisoluzione);
        QPainter painter(&writer);
        painter.fillRect(QRectF(0, 0, writer.width(), writer.height()), Qt::white);
    }
    return buffer.data();
}

void BM_RefertoVsPaginaVuota(benchmark::State& state)
{
    const QJsonObject gara = refertofix::garaCinqueSet();
    const referto::FontFamiglie font = *referto::caricaFont();
    double referto = 0;
    double vuota = 0;
    qint64 n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const QByteArray a = referto::disegnaRefertoPdf(RefertoGara::daJson(gara), false, font);
        referto += t.nsecsElapsed() / 1e6;
        t.restart();
        const QByteArray b = paginaVuota();
        vuota += t.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(a.size() + b.size());
        ++n;
    }
    state.counters["referto_ms"] = referto / n;
    state.counters["vuota_ms"] = vuota / n;
    state.counters["rapporto"] = referto / vuota;
}
BENCHMARK(BM_RefertoVsPaginaVuota)->Unit(benchmark::kMillisecond)->Iterations(20);

// The production entry, from the match object to the bytes, with the drawing on the worker.
void BM_ScoresheetCompleto(benchmark::State& state)
{
    const QJsonObject gara = refertofix::garaCinqueSet();
    for (auto _ : state) {
        std::optional<EsitoDi<QByteArray>> out;
        QCoro::waitFor([&]() -> QCoro::Task<void> {
            QCoro::Task<EsitoDi<QByteArray>> t = generaRefertoPdfDaGara(gara, true);
            out.emplace(co_await std::move(t));
        }());
        if (!out || !*out)
            state.SkipWithError("generazione fallita");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ScoresheetCompleto)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
