// Reading a long team list. A 500-page list is read three ways: the geometric core alone on
// positioned words (a full list, and the worst case of a long run of wrapped-name rows that all
// merge into one player), a text file of the same rows, and a real PDF written with QPdfWriter,
// next to the bare poppler extraction of the same PDF (the plainest form of that work). The
// 1-page runs give the per-page cost against which the 500-page figures are compared.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_distinta

#include "features/giocatori/distinta_parser.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>
#include <poppler-qt6.h>

#include <map>

namespace {

constexpr int kRighePerPagina = 40;

// One page of the players' table: a full row every `ogni` rows, name-only rows in between.
DistintaPagina pagina(int indice, int ogni)
{
    DistintaPagina p;
    auto parola = [&p](const QString& t, double x, double y) {
        const QRectF box(x, y, 6.0 * t.size(), 9);
        p.append({ t, box, { { t, box, -1 } } });
    };
    if (indice == 0) {
        parola(QStringLiteral("Cognome"), 60, 60);
        parola(QStringLiteral("Nascita"), 300, 60);
    }
    for (int r = 0; r < kRighePerPagina; ++r) {
        const double y = 80 + 18 * r;
        const int n = indice * kRighePerPagina + r;
        if (r % ogni == 0) {
            parola(QString::number(n % 99 + 1), 25, y);
            parola(QStringLiteral("ROSSI"), 60, y);
            parola(QStringLiteral("MARIO"), 100, y);
            parola(QStringLiteral("01/02/2000"), 300, y);
            parola(QString::number(100000 + n), 400, y);
        } else {
            parola(QStringLiteral("ANTONIO"), 60, y);
        }
    }
    return p;
}

void BM_Core(benchmark::State& state)
{
    const int pagine = int(state.range(0));
    const int ogni = int(state.range(1));
    QVector<DistintaPagina> doc;
    for (int i = 0; i < pagine; ++i)
        doc.append(pagina(i, ogni));
    for (auto _ : state)
        benchmark::DoNotOptimize(DistintaParser::parsePagine(doc));
    state.SetLabel(ogni == 1 ? "full rows" : "all rows wrapped into one player");
}
BENCHMARK(BM_Core)->Args({ 1, 1 })->Args({ 500, 1 })->Args({ 1, 1 << 20 })->Args({ 500, 1 << 20 })
    ->Unit(benchmark::kMillisecond);

void BM_Testo(benchmark::State& state)
{
    const int pagine = int(state.range(0));
    QByteArray testo = "Cognome e Nome Data Nascita Matricola\n";
    for (int i = 0; i < pagine * kRighePerPagina; ++i)
        testo += "ROSSI MARIO 01/02/2000 " + QByteArray::number(100000 + i) + "\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(DistintaParser::parseTextBytes(testo));
    state.SetBytesProcessed(state.iterations() * testo.size());
}
BENCHMARK(BM_Testo)->Arg(1)->Arg(500)->Unit(benchmark::kMillisecond);

const QByteArray& pdf(int pagine)
{
    static std::map<int, QByteArray> cache;
    QByteArray& bytes = cache[pagine];
    if (!bytes.isEmpty())
        return bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    w.setResolution(72);
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(9);
    p.setFont(f);
    for (int i = 0; i < pagine; ++i) {
        if (i > 0)
            w.newPage();
        if (i == 0) {
            p.drawText(QPointF(60, 60), QStringLiteral("Cognome e Nome"));
            p.drawText(QPointF(300, 60), QStringLiteral("Data Nascita"));
        }
        for (int r = 0; r < kRighePerPagina; ++r) {
            const double y = 80 + 18 * r;
            const int n = i * kRighePerPagina + r;
            p.drawText(QPointF(25, y), QString::number(n % 99 + 1));
            p.drawText(QPointF(60, y), QStringLiteral("ROSSI MARIO"));
            p.drawText(QPointF(300, y), QStringLiteral("01/02/2000"));
            p.drawText(QPointF(400, y), QString::number(100000 + n));
        }
    }
    p.end();
    return bytes;
}

void BM_Pdf(benchmark::State& state)
{
    const QByteArray& bytes = pdf(int(state.range(0)));
    for (auto _ : state) {
        const DistintaEsito e = DistintaParser::parsePdfSync(bytes);
        if (!e.ok())
            state.SkipWithError("PDF not read");
        benchmark::DoNotOptimize(e);
    }
}

// The bare extraction: open the document and take every page's words, nothing else.
void BM_PdfSoloPoppler(benchmark::State& state)
{
    const QByteArray& bytes = pdf(int(state.range(0)));
    for (auto _ : state) {
        auto doc = Poppler::Document::loadFromData(bytes);
        qsizetype parole = 0;
        for (int i = 0; i < doc->numPages(); ++i)
            parole += qsizetype(doc->page(i)->textList().size());
        benchmark::DoNotOptimize(parole);
    }
}
BENCHMARK(BM_PdfSoloPoppler)->Arg(1)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pdf)->Arg(1)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
