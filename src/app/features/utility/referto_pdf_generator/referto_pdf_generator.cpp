/*
 * Turns the data of one match into a PDF scoresheet, saves it in a temporary folder and opens it.
 * showRefertoPdf awaits generateRefertoPdf, which obtains and checks the JSON and hands the first
 * match to generaRefertoPdfDaGara; there the fonts are loaded first, then a worker draws the pages
 * and corrects their page boxes. Writing the file is a second worker job. Failures travel back as
 * result values, and exceptions thrown while drawing become text before they leave the worker. The
 * registered font families and the flag for the first cleanup are shared by the whole process.
 */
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

#include <array>
#include <cmath>
#include <mutex>

namespace referto {

namespace {

// The ":/" prefix addresses Qt resources, so the fonts are read from the application's own data
// and not from the fonts installed on the system.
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
    // The family name comes from the font data, not from the file name, and it is the name that
    // QFont must later be given.
    const QStringList famiglie = QFontDatabase::applicationFontFamilies(id);
    if (famiglie.isEmpty())
        return std::nullopt;
    return famiglie.first();
}

// Writes the watermark along the page's rising diagonal, centred on the page. It changes opacity,
// pen, font and transform, so all of it happens between save and restore, and the next page starts
// with the painter as it was.
void disegnaFiligrana(Pittore& p)
{
    QPainter& q = p.painter();
    const double W = Pittore::u(kPaginaLarghezzaMm);
    const double H = Pittore::u(kPaginaAltezzaMm);
    const QString testo = testoFiligrana();
    // Advance width at 1 pt, in device units.
    const double A = QFontMetricsF(p.font(FontReferto::Grassetto, 100), q.device()).horizontalAdvance(testo) / 100.0;
    // The text may fill 70% of the diagonal, but its size stops at 72 pt. On a page of 370 x 300
    // mm the diagonal is about 476 mm, so the limit is about 333 mm of text.
    const double size = std::min(72.0, 0.7 * std::hypot(W, H) / A);
    const QFont font = p.font(FontReferto::Grassetto, size);
    const double larghezza = QFontMetricsF(font, q.device()).horizontalAdvance(testo);
    // Points become device units here, because the painter's coordinates below are in device units
    // while font sizes are in points.
    const double sizeDevice = size * kRisoluzione / 72.0;
    q.save();
    q.setOpacity(0.18);
    q.setPen(kGrigioFiligrana);
    q.setFont(font);
    q.translate(W / 2, H / 2);
    // Qt turns clockwise for positive angles, so the minus sign makes the text rise from left to
    // right. For 370 x 300 mm the angle is about 39 degrees.
    q.rotate(-std::atan2(H, W) * 180.0 / M_PI);
    // drawText takes the left end of the baseline. Half the width to the left centres the text,
    // and a third of its size downwards puts the middle of the letters near the page centre.
    q.drawText(QPointF(-larghezza / 2, sizeDevice / 3), testo);
    q.restore();
}

// Draws one complete sheet, either the main one or the golden-set one. The white ground must come
// first because it covers the whole page; the later parts are painted over it.
void disegnaFoglio(Pittore& p, const RefertoGara& g, bool goldenSet)
{
    p.riempi(0, 0, kPaginaLarghezzaMm, kPaginaAltezzaMm, kBianco);
    disegnaIntestazionePagina(p, g);
    disegnaAtletiTesserati(p, g, goldenSet);
    for (int box = 1; box <= 5; ++box)
        disegnaSet(p, g, box);
    const int quanti = static_cast<int>(g.sets.size());
    for (int i = 1; i <= 5; ++i) {
        // The golden-set sheet fills just the box of the last set, the main sheet every existing
        // set that is not golden. With four sets of which the fourth is golden, the main sheet
        // fills boxes 1 to 3 and the other fills box 4. The size test precedes at(), which must
        // not be called beyond the list.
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

// What the drawing job brings back from its thread: an empty errore means that bytes holds the
// document.
struct EsitoLavoro {
    QByteArray bytes;
    QString errore;
};

QString testoEccezione(const std::exception& e)
{
    // RefertoErrore carries its message as a QString; for other exceptions the text of what() is
    // read as UTF-8.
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
    // The lock is held through the whole registration, so two callers arriving together cannot
    // both register the fonts. A failure is not remembered: the next call tries all three again.
    const std::lock_guard<std::mutex> lock(mutex);
    if (registrate)
        return registrate;
    FontFamiglie f;
    for (const auto& [percorso, destinazione] :
         { std::pair{ kFontStretto, &f.stretto }, std::pair{ kFontNormale, &f.normale },
           std::pair{ kFontGrassetto, &f.grassetto } }) {
        const auto famiglia = registra(percorso);
        if (!famiglia) {
            // mid(2) drops the ":/" prefix, so the message names
            // "assets/fonts/Roboto-Regular.ttf", for example.
            if (errore)
                *errore = QStringLiteral("Impossibile caricare il font %1").arg(QString::fromLatin1(percorso).mid(2));
            return std::nullopt;
        }
        *destinazione = *famiglia;
    }
    registrate = f;
    return registrate;
}

namespace {

// The numbers of a "[a b c d]" array, or none.
std::optional<std::array<double, 4>> leggiBox(const QByteArray& testo)
{
    // simplified() reduces line breaks and repeated spaces to single spaces, so the split yields
    // exactly one part per number. An empty array gives one empty part and is refused by the
    // count.
    const QList<QByteArray> parti = testo.simplified().split(' ');
    if (parti.size() != 4)
        return std::nullopt;
    std::array<double, 4> out{};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        out[i] = parti[i].toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    return out;
}

QByteArray numeroPdf(double v)
{
    // Fixed notation is required, since PDF numbers have no exponent form.
    return QByteArray::number(v, 'f', 4);
}

} // namespace

QByteArray correggiMediaBox(QByteArray pdf)
{
    // The writer's page box is whole points (1049 x 850 for this page). Each page's box is
    // rewritten to the exact size, keeping its top-left corner where the drawing expects it, and
    // the cross-reference table is moved by the bytes added before each object. Whatever the
    // writer's version, the box comes out exact or the document is left as it was.
    static const QByteArray kChiave = QByteArrayLiteral("/MediaBox [");
    const double W = kPaginaLarghezzaMm * kPuntiPerMm;
    const double H = kPaginaAltezzaMm * kPuntiPerMm;

    // One box to rewrite. Offsets refer to the unmodified document and the list is in ascending
    // order, which the copying loop at the end depends on.
    struct Sostituzione {
        qsizetype da;      // offset of the array's contents
        qsizetype lunghezza;
        QByteArray nuovo;
    };
    QList<Sostituzione> sostituzioni;
    for (qsizetype i = pdf.indexOf(kChiave); i >= 0; i = pdf.indexOf(kChiave, i + 1)) {
        const qsizetype da = i + kChiave.size();
        const qsizetype fine = pdf.indexOf(']', da);
        if (fine < 0)
            return pdf;
        const auto box = leggiBox(pdf.mid(da, fine - da));
        if (!box)
            return pdf;
        const double x0 = (*box)[0];
        const double top = (*box)[3];
        // The top edge stays and the bottom edge absorbs the difference. A box "0 0 1049 850"
        // becomes "0.0000 -0.3937 1048.8189 850.0000", which is 21 bytes longer.
        sostituzioni.append({ da, fine - da,
                              numeroPdf(x0) + ' ' + numeroPdf(top - H) + ' ' + numeroPdf(x0 + W) + ' ' + numeroPdf(top) });
    }
    if (sostituzioni.isEmpty())
        return pdf;

    // The classic cross-reference table: "xref", then sections of "first count" and 20-byte entries.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return pdf;
    bool ok = false;
    // The number after the 9 letters of "startxref" is the offset of the cross-reference section.
    // If no "xref" stands there, as in a document with a cross-reference stream, the document is
    // returned as it came.
    const qsizetype xref = pdf.mid(startxref + 9, 24).simplified().split(' ').first().toLongLong(&ok);
    if (!ok || xref <= 0 || !pdf.mid(xref).startsWith("xref"))
        return pdf;
    // How far a byte at this old offset moves: the growth of all boxes starting before it. With
    // two boxes growing by 21 bytes each, an object between them moves by 21 and one after both by
    // 42. A page object starts before its own box, so that box does not move it.
    const auto spostamento = [&](qsizetype offset) {
        qsizetype d = 0;
        for (const Sostituzione& s : sostituzioni)
            if (s.da < offset)
                d += s.nuovo.size() - s.lunghezza;
        return d;
    };
    QByteArray tabella = pdf.mid(xref, startxref - xref);
    // Skips the "xref" line. Without a line break the result is 0 and the loop does not run.
    qsizetype riga = tabella.indexOf('\n') + 1;
    while (riga > 0 && riga < tabella.size()) {
        const qsizetype fineIntestazione = tabella.indexOf('\n', riga);
        const QList<QByteArray> sezione = tabella.mid(riga, fineIntestazione - riga).simplified().split(' ');
        if (sezione.size() != 2 || sezione[0] == "trailer")
            break;
        const int quante = sezione[1].toInt();
        qsizetype voce = fineIntestazione + 1;
        for (int k = 0; k < quante; ++k, voce += 20) {
            if (voce + 20 > tabella.size())
                return pdf;
            // An entry is a 10-digit offset, a space, a 5-digit generation, a space and the type
            // letter at position 17. Entries that are not in use hold no byte offset in the first
            // field and must stay as they are.
            if (tabella.at(voce + 17) != 'n')
                continue;
            const qsizetype vecchio = tabella.mid(voce, 10).toLongLong();
            // Padding to 10 digits keeps every entry at 20 bytes, so the positions still to be
            // visited remain valid and the table keeps its length.
            tabella.replace(voce, 10, QByteArray::number(vecchio + spostamento(vecchio)).rightJustified(10, '0'));
        }
        riga = voce;
    }
    QByteArray coda = pdf.mid(startxref);
    // The table itself moves too, so the number between "startxref" and "%%EOF" is replaced with
    // its new offset.
    coda.replace(9, coda.indexOf("%%EOF") - 9, "\n" + QByteArray::number(xref + spostamento(xref)) + "\n");

    QByteArray out;
    out.reserve(pdf.size() + 64 * sostituzioni.size());
    qsizetype da = 0;
    // Joins the unchanged stretches of the document with the new boxes; da is the first old byte
    // not yet copied.
    for (const Sostituzione& s : sostituzioni) {
        out += pdf.mid(da, s.da - da);
        out += s.nuovo;
        da = s.da + s.lunghezza;
    }
    out += pdf.mid(da, xref - da);
    out += tabella;
    out += coda;
    return out;
}

QByteArray disegnaRefertoPdf(const RefertoGara& g, bool anonimo, const FontFamiglie& font)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer and the painter live in this inner block so that both are finished before the
        // buffer is read. The painter is declared last and therefore destroyed first, also when an
        // exception leaves the block.
        QPdfWriter writer(&buffer);
        // The size is given upright, height before width, because the landscape orientation swaps
        // the two: 300 x 370 mm becomes a page of 370 x 300 mm.
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(kPaginaAltezzaMm, kPaginaLarghezzaMm), QPageSize::Millimeter),
                                         QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
        writer.setResolution(kRisoluzione);
        QPainter painter;
        if (!painter.begin(&writer))
            throw RefertoErrore(QStringLiteral("Impossibile creare il documento PDF"));
        painter.setRenderHint(QPainter::Antialiasing);
        Pittore p(painter, font);

        // Every page goes through this helper, so none misses the watermark, which is drawn last
        // and lies over the content.
        const auto pagina = [&](auto&& disegna) {
            disegna();
            if (anonimo)
                disegnaFiligrana(p);
        };
        // A sheet, then the continuation pages of what its boxes could not hold.
        const auto foglio = [&](bool goldenSet) {
            pagina([&] { disegnaFoglio(p, g, goldenSet); });
            // The overflow is worked out for this sheet before any continuation page is started.
            // begin() has already opened the first page, so newPage() is called only ahead of
            // further ones.
            const Seguito seguito = seguitoFoglio(p, g, goldenSet);
            for (int i = 0; i < pagineSeguito(seguito); ++i) {
                writer.newPage();
                pagina([&] { disegnaSeguito(p, g, goldenSet, seguito, i); });
            }
        };
        foglio(false);
        if (!g.sets.isEmpty() && g.sets.last().goldenSet) {
            writer.newPage();
            foglio(true);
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
        // A folder that cannot be removed completely is not counted and does not stop the others
        // from being tried.
        if (d.removeRecursively())
            ++rimosse;
    }
    return rimosse;
}

} // namespace referto

// The match is taken by value and moved into the job, so the worker does not depend on data of the
// caller, which may be gone while the coroutine waits.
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
        // Reading the match is inside the try as well, so a malformed value ends as a failure text
        // just like a drawing error.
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
    // The export runs directly on the calling thread, and its refusal or failure is passed on
    // unchanged.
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
    // A missing "Gare" key gives an undefined value, which is not an array, and so ends in the
    // same message as an empty list. Further matches after the first are ignored.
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

// Either percorso or errore is filled, and the caller tests errore to tell which.
struct FileScritto {
    QString percorso;
    QString errore;
};

FileScritto scriviInCartellaNuova(const QByteArray& bytes, qint64 garaId, bool pulisci)
{
    const QString tmp = QDir::tempPath();
    // Cleaning must precede the creation below: the new folder's name matches the same "referto_*"
    // pattern and would be removed with the old ones.
    if (pulisci)
        referto::rimuoviRefertiTemporanei(tmp);
    QTemporaryDir dir(tmp + QStringLiteral("/referto_XXXXXX"));
    if (!dir.isValid())
        return { {}, QStringLiteral("impossibile creare la cartella temporanea (%1)").arg(dir.errorString()) };
    // Without this the folder would vanish with the local object, before a viewer could read the
    // file. A failed write therefore leaves its folder behind until a later cleanup.
    dir.setAutoRemove(false);
    const QString percorso = dir.path() + QStringLiteral("/Referto_") + QString::number(garaId) + QStringLiteral(".pdf");
    QFile f(percorso);
    // A short write counts as a failure, and flush() brings out errors of data still buffered
    // while they can be reported.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
        const QString e = f.errorString();
        return { {}, QStringLiteral("impossibile scrivere %1 (%2)").arg(percorso, e) };
    }
    f.close();
    return { percorso, {} };
}

} // namespace

QString testoNessunVisualizzatore(const QString& percorso)
{
    return QStringLiteral("Nessun visualizzatore PDF disponibile: il referto è stato salvato in ") + percorso;
}

QCoro::Task<void> showRefertoPdf(QWidget* contesto, qint64 garaId, bool anonimo, EsportaGaraJson esporta)
{
    // The widget and the scope may be destroyed while this coroutine waits, so both are held
    // through QPointer and tested again after the waits.
    QPointer<QWidget> schermo(contesto);
    ProviderScope* scope = contesto ? ProviderScope::of(contesto) : nullptr;
    QPointer<ProviderScope> scopeGuard(scope);
    // Folders of earlier runs are removed once per process, before the first new one is made.
    static bool pulito = false;
    const bool pulisci = !pulito;
    // Set before the first wait, so that a second call arriving meanwhile does not ask for another
    // cleanup.
    pulito = true;

    QString errore;
    QString nonAperto;  // the file written, when no viewer could be started for it
    // The export records its own failures; the others are recorded here.
    bool esportazioneFallita = false;
    // The flag is captured by reference, which holds because it lives in this coroutine's frame
    // and the generation is awaited here. The wrapper is always callable, so the test for an empty
    // export has to be repeated inside it.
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
            // If there was no scope, or it has gone during the waits, the desktop services are
            // called directly.
            const bool aperto = scopeGuard ? scopeGuard->get<UrlLauncher>().openUrl(url) : QDesktopServices::openUrl(url);
            if (!aperto)
                nonAperto = file.percorso;
        }
    }
    if (!nonAperto.isEmpty()) {
        // The document is there, only no viewer could be started: the scorer is told where it is,
        // long enough to read the path.
        const QString testo = testoNessunVisualizzatore(nonAperto);
        if (scopeGuard) {
            ErrorLogOptions opzioni;
            opzioni.gareId = garaId;
            opzioni.modulo = QStringLiteral("referto_pdf");
            scopeGuard->get<ErrorLogger>().logError(testo, std::nullopt, TipoErrore::ui, opzioni);
        }
        if (schermo) {
            if (Messenger* m = Messenger::of(schermo))
                m->showNotice(testo, 20000);
        }
        co_return;
    }
    if (errore.isEmpty())
        co_return;
    // An export failure is left out of the log here to avoid a second record, but it is still
    // shown to the user below.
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
