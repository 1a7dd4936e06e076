#include "features/utility/referto_pdf_generator/referto_pdf_generator.h"

#include "core/utils/error_logger.h"
#include "features/auth/url_launcher.h"
#include "features/utility/referto_pdf_generator/referto_disegno.h"
#include "providers/provider_scope.h"
#include "widgets/messenger.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>
#include <mutex>

namespace referto {

namespace {

constexpr const char* kFontStretto = ":/assets/fonts/RobotoCondensed-Regular.ttf";
constexpr const char* kFontNormale = ":/assets/fonts/Roboto-Regular.ttf";
constexpr const char* kFontGrassetto = ":/assets/fonts/Roboto-Bold.ttf";

// Registers a font asset once per process; its family, or none.
std::optional<QString> registra(const char* percorso)
{
    QFile f(QString::fromLatin1(percorso));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const int id = QFontDatabase::addApplicationFontFromData(f.readAll());
    if (id < 0)
        return std::nullopt;
    const QStringList famiglie = QFontDatabase::applicationFontFamilies(id);
    if (famiglie.isEmpty())
        return std::nullopt;
    return famiglie.first();
}

void disegnaFiligrana(Pittore& p)
{
    QPainter& q = p.painter();
    const double W = Pittore::u(kPaginaLarghezzaMm);
    const double H = Pittore::u(kPaginaAltezzaMm);
    const QString testo = testoFiligrana();
    // Advance width at 1 pt, in device units.
    const double A = QFontMetricsF(p.font(FontReferto::Grassetto, 100), q.device()).horizontalAdvance(testo) / 100.0;
    const double size = std::min(72.0, 0.7 * std::hypot(W, H) / A);
    const QFont font = p.font(FontReferto::Grassetto, size);
    const double larghezza = QFontMetricsF(font, q.device()).horizontalAdvance(testo);
    const double sizeDevice = size * kRisoluzione / 72.0;
    q.save();
    q.setOpacity(0.18);
    q.setPen(kGrigioFiligrana);
    q.setFont(font);
    q.translate(W / 2, H / 2);
    q.rotate(-std::atan2(H, W) * 180.0 / M_PI);
    q.drawText(QPointF(-larghezza / 2, sizeDevice / 3), testo);
    q.restore();
}

void disegnaFoglio(Pittore& p, const RefertoGara& g, bool goldenSet)
{
    p.riempi(0, 0, kPaginaLarghezzaMm, kPaginaAltezzaMm, kBianco);
    disegnaIntestazionePagina(p, g);
    disegnaAtletiTesserati(p, g, goldenSet);
    for (int box = 1; box <= 5; ++box)
        disegnaSet(p, g, box);
    const int quanti = static_cast<int>(g.sets.size());
    for (int i = 1; i <= 5; ++i) {
        const bool qui = goldenSet ? i == quanti : (quanti >= i && !g.sets.at(i - 1).goldenSet);
        if (qui)
            disegnaDatiSet(p, g, i - 1);
    }
    disegnaSanzioni(p, g, goldenSet);
    disegnaOsservazioni(p, g, goldenSet);
    disegnaApprovazione(p, g, goldenSet);
    disegnaRisultatoFinale(p, g, goldenSet);
    p.rettangolo(249, 203, 34, 83);
}

struct EsitoLavoro {
    QByteArray bytes;
    QString errore;
};

QString testoEccezione(const std::exception& e)
{
    if (const auto* r = dynamic_cast<const RefertoErrore*>(&e))
        return r->testo();
    return QString::fromUtf8(e.what());
}

} // namespace

QString testoFiligrana()
{
    return QStringLiteral("Orvento Dastrel \u2013 Utilizzo Anonimo");
}

std::optional<FontFamiglie> caricaFont(QString* errore)
{
    static std::mutex mutex;
    static std::optional<FontFamiglie> registrate;
    const std::lock_guard<std::mutex> lock(mutex);
    if (registrate)
        return registrate;
    FontFamiglie f;
    for (const auto& [percorso, destinazione] :
         { std::pair{ kFontStretto, &f.stretto }, std::pair{ kFontNormale, &f.normale },
           std::pair{ kFontGrassetto, &f.grassetto } }) {
        const auto famiglia = registra(percorso);
        if (!famiglia) {
            if (errore)
                *errore = QStringLiteral("Impossibile caricare il font %1").arg(QString::fromLatin1(percorso).mid(2));
            return std::nullopt;
        }
        *destinazione = *famiglia;
    }
    registrate = f;
    return registrate;
}

QByteArray correggiMediaBox(QByteArray pdf)
{
    // Same length as what it replaces, so the cross-reference offsets stay valid.
    static const QByteArray kArrotondato = QByteArrayLiteral("/MediaBox [0 0 1049.000000 850.000000]");
    static const QByteArray kEsatto = QByteArrayLiteral("/MediaBox [0 -.393701 1048.81890 850 ]");
    static_assert(sizeof("/MediaBox [0 0 1049.000000 850.000000]") == sizeof("/MediaBox [0 -.393701 1048.81890 850 ]"));
    pdf.replace(kArrotondato, kEsatto);
    return pdf;
}

QByteArray disegnaRefertoPdf(const RefertoGara& g, bool anonimo, const FontFamiglie& font)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(kPaginaAltezzaMm, kPaginaLarghezzaMm), QPageSize::Millimeter),
                                         QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
        writer.setResolution(kRisoluzione);
        QPainter painter;
        if (!painter.begin(&writer))
            throw RefertoErrore(QStringLiteral("Impossibile creare il documento PDF"));
        painter.setRenderHint(QPainter::Antialiasing);
        Pittore p(painter, font);

        const auto pagina = [&](auto&& disegna) {
            disegna();
            if (anonimo)
                disegnaFiligrana(p);
        };
        pagina([&] { disegnaFoglio(p, g, false); });
        if (!g.sets.isEmpty() && g.sets.last().goldenSet) {
            writer.newPage();
            pagina([&] { disegnaFoglio(p, g, true); });
        }
        if (serveAllegato(g)) {
            const int pagine = pagineAllegato(g);
            for (int i = 0; i < pagine; ++i) {
                writer.newPage();
                pagina([&] { disegnaAllegato(p, g, i); });
            }
        }
        painter.end();
    }
    return correggiMediaBox(buffer.data());
}

int rimuoviRefertiTemporanei(const QString& cartellaTemporanea)
{
    int rimosse = 0;
    const QDir dir(cartellaTemporanea);
    const QStringList nomi = dir.entryList({ QStringLiteral("referto_*") }, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& nome : nomi) {
        QDir d(dir.filePath(nome));
        if (d.removeRecursively())
            ++rimosse;
    }
    return rimosse;
}

} // namespace referto

QCoro::Task<EsitoDi<QByteArray>> generaRefertoPdfDaGara(QJsonObject gara, bool anonimo)
{
    QString errore;
    const std::optional<referto::FontFamiglie> font = referto::caricaFont(&errore);
    if (!font)
        co_return Esito::fallito(errore);
    const referto::FontFamiglie famiglie = *font;
    // The worker's job and its future are named: temporaries inside a co_await expression are
    // not safe with this compiler.
    const auto lavoro = [gara = std::move(gara), anonimo, famiglie]() {
        referto::EsitoLavoro out;
        try {
            out.bytes = referto::disegnaRefertoPdf(RefertoGara::daJson(gara), anonimo, famiglie);
        } catch (const std::exception& e) {
            out.errore = referto::testoEccezione(e);
        }
        return out;
    };
    QFuture<referto::EsitoLavoro> futuro = QtConcurrent::run(lavoro);
    const referto::EsitoLavoro esito = co_await futuro;
    if (!esito.errore.isEmpty())
        co_return Esito::fallito(esito.errore);
    co_return esito.bytes;
}

QCoro::Task<EsitoDi<QByteArray>> generateRefertoPdf(EsportaGaraJson esporta, qint64 garaId, bool anonimo)
{
    if (!esporta)
        co_return Esito::fallito(QStringLiteral("Esportazione della gara non disponibile"));
    const EsitoDi<QString> esportato = esporta(garaId);
    if (!esportato)
        co_return esportato.esito();
    const QString testo = *esportato;
    QJsonParseError errore;
    const QJsonDocument doc = QJsonDocument::fromJson(testo.toUtf8(), &errore);
    if (errore.error != QJsonParseError::NoError)
        co_return Esito::fallito(QStringLiteral("JSON gara malformato: ") + errore.errorString());
    if (!doc.isObject())
        co_return Esito::fallito(QStringLiteral("JSON gara malformato: root non è un oggetto"));
    const QJsonValue gare = doc.object().value(QLatin1String("Gare"));
    if (!gare.isArray() || gare.toArray().isEmpty())
        co_return Esito::fallito(QStringLiteral("Nessuna gara trovata nel JSON"));
    const QJsonValue prima = gare.toArray().first();
    if (!prima.isObject())
        co_return Esito::fallito(QStringLiteral("JSON gara malformato: gara non è un oggetto"));
    QCoro::Task<EsitoDi<QByteArray>> generazione = generaRefertoPdfDaGara(prima.toObject(), anonimo);
    co_return co_await std::move(generazione);
}

namespace {

struct FileScritto {
    QString percorso;
    QString errore;
};

FileScritto scriviInCartellaNuova(const QByteArray& bytes, qint64 garaId, bool pulisci)
{
    const QString tmp = QDir::tempPath();
    if (pulisci)
        referto::rimuoviRefertiTemporanei(tmp);
    QTemporaryDir dir(tmp + QStringLiteral("/referto_XXXXXX"));
    if (!dir.isValid())
        return { {}, QStringLiteral("impossibile creare la cartella temporanea (%1)").arg(dir.errorString()) };
    dir.setAutoRemove(false);
    const QString percorso = dir.path() + QStringLiteral("/Referto_") + QString::number(garaId) + QStringLiteral(".pdf");
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
        const QString e = f.errorString();
        return { {}, QStringLiteral("impossibile scrivere %1 (%2)").arg(percorso, e) };
    }
    f.close();
    return { percorso, {} };
}

} // namespace

QCoro::Task<void> showRefertoPdf(QWidget* contesto, qint64 garaId, bool anonimo, EsportaGaraJson esporta)
{
    QPointer<QWidget> schermo(contesto);
    ProviderScope* scope = contesto ? ProviderScope::of(contesto) : nullptr;
    QPointer<ProviderScope> scopeGuard(scope);
    // Folders of earlier runs are removed once per process, before the first new one is made.
    static bool pulito = false;
    const bool pulisci = !pulito;
    pulito = true;

    QString errore;
    // The export records its own failures; the others are recorded here.
    bool esportazioneFallita = false;
    EsportaGaraJson esportaSegnando = [esporta = std::move(esporta), &esportazioneFallita](qint64 id) {
        EsitoDi<QString> r = esporta ? esporta(id) : EsitoDi<QString>(Esito::fallito(QStringLiteral("Esportazione della gara non disponibile")));
        esportazioneFallita = !r;
        return r;
    };
    QCoro::Task<EsitoDi<QByteArray>> generazione = generateRefertoPdf(esportaSegnando, garaId, anonimo);
    const EsitoDi<QByteArray> pdf = co_await std::move(generazione);
    if (!pdf) {
        errore = pdf.testo();
    } else {
        const QByteArray bytes = *pdf;
        const auto scrivi = [bytes, garaId, pulisci]() { return scriviInCartellaNuova(bytes, garaId, pulisci); };
        QFuture<FileScritto> futuro = QtConcurrent::run(scrivi);
        const FileScritto file = co_await futuro;
        if (!file.errore.isEmpty()) {
            errore = file.errore;
        } else {
            const QUrl url = QUrl::fromLocalFile(file.percorso);
            const bool aperto = scopeGuard ? scopeGuard->get<UrlLauncher>().openUrl(url) : QDesktopServices::openUrl(url);
            if (!aperto)
                errore = QStringLiteral("impossibile aprire %1").arg(file.percorso);
        }
    }
    if (errore.isEmpty())
        co_return;
    if (scopeGuard && !esportazioneFallita) {
        ErrorLogOptions opzioni;
        opzioni.gareId = garaId;
        opzioni.modulo = QStringLiteral("referto_pdf");
        scopeGuard->get<ErrorLogger>().logError(QStringLiteral("Errore generazione PDF: ") + errore, std::nullopt,
                                                TipoErrore::ui, opzioni);
    }
    if (schermo) {
        if (Messenger* m = Messenger::of(schermo))
            m->showNotice(QStringLiteral("Errore generazione PDF: ") + errore, 6000);
    }
}
