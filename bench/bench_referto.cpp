// The scoresheet of a full, long five-set match (real-length names, two dozen libero exchanges per
// team and set, more sanctions and observations than the sheet holds, substitutions and
// signatures) next to the blank scoresheet (the form of a match with no sets, drawn by the same
// production code), in the same run and interleaved: each iteration writes one of each and times
// both. An empty page of the same format is timed too, for scale.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_referto
//
// Counters: "referto_ms", "modulo_ms" and "vuota_ms" (mean wall-clock time of one document),
// "rapporto" (the full sheet divided by the blank form). The target: a small multiple of the blank
// form (under 3), and a scoresheet under 0.3 s on this machine.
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
    const QJsonObject gara = refertofix::garaLunga();
    const QJsonObject modulo = refertofix::garaBase();
    const referto::FontFamiglie font = *referto::caricaFont();
    double referto = 0;
    double vuoto = 0;
    double vuota = 0;
    qint64 n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const QByteArray a = referto::disegnaRefertoPdf(RefertoGara::daJson(gara), false, font);
        referto += t.nsecsElapsed() / 1e6;
        t.restart();
        const QByteArray b = referto::disegnaRefertoPdf(RefertoGara::daJson(modulo), false, font);
        vuoto += t.nsecsElapsed() / 1e6;
        t.restart();
        const QByteArray c = paginaVuota();
        vuota += t.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(a.size() + b.size() + c.size());
        ++n;
    }
    state.counters["referto_ms"] = referto / n;
    state.counters["modulo_ms"] = vuoto / n;
    state.counters["vuota_ms"] = vuota / n;
    state.counters["rapporto"] = referto / vuoto;
}
BENCHMARK(BM_RefertoVsPaginaVuota)->Unit(benchmark::kMillisecond)->Iterations(20);

// The production entry, from the match object to the bytes, with the drawing on the worker.
void BM_ScoresheetCompleto(benchmark::State& state)
{
    const QJsonObject gara = refertofix::garaLunga();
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
