// The scoresheet PDF read back: pages and their size, embedded fonts, the texts of every area at
// their places on the form, the watermark, the document's validity for qpdf, the entry's failures,
// and the file written and opened by the show entry.

#include "core/utils/error_logger.h"
#include "fake_platform.h"
#include "features/auth/url_launcher.h"
#include "features/utility/referto_pdf_generator/referto_pdf_generator.h"
#include "providers/provider_scope.h"
#include "referto/referto_fixture.h"
#include "referto/referto_lettura.h"
#include "widgets/messenger.h"

#include <poppler-qt6.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace refertofix;

namespace {

// Whether a word reads `testo` with its box around (x, y) mm (y the baseline), within `tolleranza`.
bool parolaVicino(const QList<Parola>& lista, const QString& testo, double x, double y, double tolleranza = 3)
{
    for (const Parola& p : lista) {
        if (p.testo != testo)
            continue;
        const bool dentroX = x >= p.mm.left() - tolleranza && x <= p.mm.right() + tolleranza;
        const bool dentroY = y >= p.mm.top() - 0.5 && y <= p.mm.bottom() + tolleranza;
        if (dentroX && dentroY)
            return true;
    }
    return false;
}

QJsonObject conSet(QJsonObject g, const QJsonArray& sets)
{
    g["Set"] = sets;
    return g;
}

QJsonObject setGolden(int numero)
{
    SetScritto s(numero, QStringLiteral("A"));
    s.punti(QStringLiteral("CCOCCCCOCCCCCCC"));
    return s.oggetto(true, false, true);
}

class FakeLauncher : public UrlLauncher {
public:
    QList<QUrl> aperti;
    bool risposta = true;
    bool openUrl(const QUrl& url) override
    {
        aperti << url;
        return risposta;
    }
};

// The calling screen: a window on a fresh scope, with the snack bar and a viewer that only
// records what it was asked to open.
struct Schermo {
    TestScope scope;
    FakeLauncher* launcher = new FakeLauncher;
    QWidget finestra;

    Schermo()
    {
        scope->provide<UrlLauncher>(launcher);
        finestra.resize(800, 600);
        ProviderScope::attach(&finestra, scope.scope.get());
        new Messenger(&finestra);
    }
};

EsportaGaraJson esportaCinqueSet()
{
    const QString testo = QString::fromUtf8(QJsonDocument(documento(garaCinqueSet())).toJson());
    return [testo](qint64) { return EsitoDi<QString>(testo); };
}

} // namespace

class TestRefertoPdf : public QObject {
    Q_OBJECT

private slots:
    void pagine_data()
    {
        QTest::addColumn<QJsonObject>("gara");
        QTest::addColumn<int>("pagine");

        QTest::newRow("senza set") << garaBase() << 1;
        QTest::newRow("cinque set") << garaCinqueSet() << 1;
        QJsonArray conGolden = garaCinqueSet().value("Set").toArray();
        conGolden.append(setGolden(6));
        QTest::newRow("golden set in fondo") << conSet(garaCinqueSet(), conGolden) << 2;
        QJsonArray goldenInMezzo{ setGiocato(1, 3, true), setGolden(2), setGiocato(3, 5, true) };
        QTest::newRow("golden set non ultimo") << conSet(garaBase(), goldenInMezzo) << 1;
        QTest::newRow("14 atleti e un libero: allegato") << garaBase(14, 12, true) << 2;
        QTest::newRow("14 atleti senza libero: nessun allegato") << garaBase(14, 12, false) << 1;
        QTest::newRow("16 atleti senza libero: allegato") << garaBase(12, 16, false) << 2;
        QTest::newRow("30 atleti: l'allegato continua") << garaBase(30, 12, true) << 3;
        QJsonArray goldenAllegato{ setGiocato(1, 3, true), setGolden(2) };
        QTest::newRow("golden set e allegato") << conSet(garaBase(14, 12, true), goldenAllegato) << 3;
    }

    void pagine()
    {
        QFETCH(QJsonObject, gara);
        QFETCH(int, pagine);
        const QByteArray pdf = genera(gara);
        QVERIFY(pdf.startsWith("%PDF-"));
        auto doc = apri(pdf);
        QCOMPARE(doc->numPages(), pagine);
        for (int i = 0; i < pagine; ++i) {
            const QSizeF size = doc->page(i)->pageSizeF();
            QVERIFY2(qAbs(size.width() - 1048.8188976377953) < 0.001, qPrintable(QString::number(size.width(), 'f', 6)));
            QVERIFY2(qAbs(size.height() - 850.3937007874017) < 0.001, qPrintable(QString::number(size.height(), 'f', 6)));
        }
    }

    void fontIncorporati()
    {
        // The watermark brings in the bold font: all three are used and embedded.
        auto doc = apri(genera(garaCinqueSet(), true));
        const QList<Poppler::FontInfo> fonts = doc->fonts();
        QStringList nomi;
        for (const Poppler::FontInfo& f : fonts) {
            QVERIFY2(f.isEmbedded(), qPrintable(f.name()));
            nomi << f.name().section(QLatin1Char('+'), -1);  // without a subset prefix, if any
        }
        nomi.sort();
        QCOMPARE(nomi, (QStringList{ "Roboto-Bold", "Roboto-Regular", "RobotoCondensed-Regular" }));
    }

    void testiDelFoglio()
    {
        QJsonObject g = garaCinqueSet();
        // A sanction with its values as the engine writes them, in the second set.
        auto doc = apri(genera(g));
        auto pagina = doc->page(0);
        const QList<Parola> w = parole(*pagina);
        const QString t = testoPagina(*pagina);

        // Header.
        QVERIFY(parolaVicino(w, "Serie", 37, 18));
        QVERIFY(t.contains("GARA N°"));
        QVERIFY(parolaVicino(w, "117", 93, 18));
        QVERIFY(parolaVicino(w, "06/03/2025", 153.5, 28));
        QVERIFY(parolaVicino(w, "20:30", 182.5, 28));
        QVERIFY(parolaVicino(w, "Monza", 21, 28));
        QVERIFY(t.contains("Pallavolo Brianza"));
        QVERIFY(t.contains("Volley Lario"));
        QVERIFY(t.contains("Orvento by DASTREL Ver 4.2.0.7"));

        // Team lists: captain 1 of the home team on the first row, the liberos on their rows.
        QVERIFY(parolaVicino(w, "Atleta1", 300, 160 + 0.7 * 75.0 / 16));
        QVERIFY(parolaVicino(w, "Liberouno", 300, 235 - 2 * 75.0 / 16 + 0.7 * 75.0 / 16));
        QVERIFY(parolaVicino(w, "L2", 322, 235 - 75.0 / 16 + 0.7 * 75.0 / 16));
        QVERIFY(parolaVicino(w, "Allenatore", 295, 244));
        QVERIFY(parolaVicino(w, "Dirigente", 345, 264));

        // Set boxes: start and end times of set 1 (box 1), team names, a time-out score.
        QVERIFY(parolaVicino(w, "19:00", 31 + 12, 38 + 4.75));
        QVERIFY(parolaVicino(w, "19:24", 31 + 129, 38 + 4.75));
        QVERIFY(parolaVicino(w, "BRIANZA", 31 + 26, 38 + 4.75));
        // Box 2: the teams have changed sides, B's name in the left cell.
        QVERIFY(parolaVicino(w, "LARIO", 202 + 26, 38 + 4.75));
        QVERIFY(parolaVicino(w, "BRIANZA", 202 + 98, 38 + 4.75));
        // Deciding set in box 5 with its split section.
        QVERIFY(parolaVicino(w, "23:00", 31 + 12, 148 + 4.75));
        // ...and the court-change section holds the left team's name and the score at the change.
        QVERIFY(parolaVicino(w, "BRIANZA", 218, 148 + 4.75));

        // Sanctions: the bench athlete's warning of set 2 (shirt 7), the coach's penalty of set 3.
        QVERIFY(parolaVicino(w, "7", 8.5, 221.5));
        QVERIFY(parolaVicino(w, "A", 15.5, 226.5));

        // Observations.
        QVERIFY(t.contains("3° set 12-10 ore 18:42 sq. A Ritardo per sostituzione della rete"));

        // Approval: officials with registration numbers and committees.
        QVERIFY(parolaVicino(w, "Verdi", 72, 259.5));
        QVERIFY(t.contains("Verdi Mario (AR001)"));
        QVERIFY(t.contains("Neri Luca"));
        QVERIFY(!t.contains("Neri Luca ("));
        QVERIFY(parolaVicino(w, "Como", 130.5, 259.5));

        // Final result: the winner, the result, the match times and duration.
        QVERIFY(parolaVicino(w, "BRIANZA", 205, 284));
        QVERIFY(parolaVicino(w, "3:2", 240, 284));
        QVERIFY(t.contains("20 h 31 min"));
        QVERIFY(t.contains("22 h 16 min"));
        QVERIFY(t.contains("1 h 45 min"));
        QVERIFY(t.contains("120 min"));  // five sets of 24 minutes
    }

    void paginaEsattaDaOgniScrittore_data()
    {
        QTest::addColumn<QByteArray>("box");
        // The rounded boxes different writers put: with fractions, whole numbers, an origin.
        QTest::newRow("frazioni") << QByteArray("0 0 1049.000000 850.000000");
        QTest::newRow("interi") << QByteArray("0 0 1049 850");
        QTest::newRow("origine spostata") << QByteArray("10 20 1059 870");
    }

    void paginaEsattaDaOgniScrittore()
    {
        // A two-page document as a writer might write it, with its cross-reference table: after
        // the rewrite every page is exactly 370 x 300 mm and the document is still valid.
        QFETCH(QByteArray, box);
        QByteArray pdf = "%PDF-1.4\n";
        QList<qsizetype> offset;
        const auto oggetto = [&](const QByteArray& corpo) {
            offset << pdf.size();
            pdf += QByteArray::number(offset.size()) + " 0 obj\n" + corpo + "\nendobj\n";
        };
        oggetto("<< /Type /Catalog /Pages 2 0 R >>");
        oggetto("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
        oggetto("<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] >>");
        oggetto("<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] >>");
        const qsizetype xref = pdf.size();
        pdf += "xref\n0 5\n0000000000 65535 f \n";
        for (const qsizetype o : offset)
            pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
        pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";

        const QByteArray esatto = referto::correggiMediaBox(pdf);
        auto doc = apri(esatto);
        QCOMPARE(doc->numPages(), 2);
        for (int i = 0; i < 2; ++i) {
            const QSizeF size = doc->page(i)->pageSizeF();
            QVERIFY2(qAbs(size.width() - 1048.8188976377953) < 0.001, qPrintable(QString::number(size.width(), 'f', 6)));
            QVERIFY2(qAbs(size.height() - 850.3937007874017) < 0.001, qPrintable(QString::number(size.height(), 'f', 6)));
        }
        // The top-left corner stays where the writer put it.
        const QList<QByteArray> numeri = box.split(' ');
        QVERIFY(esatto.contains(" " + QByteArray::number(numeri[3].toDouble(), 'f', 4) + "]"));
        QTemporaryDir dir;
        QFile f(dir.filePath("box.pdf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(esatto);
        f.close();
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), { QStringLiteral("--check"), f.fileName() });
        QVERIFY(qpdf.waitForFinished(30000));
        const QString uscita = QString::fromUtf8(qpdf.readAllStandardOutput() + qpdf.readAllStandardError());
        QVERIFY2(qpdf.exitCode() == 0 && !uscita.contains(QLatin1String("WARNING")), qPrintable(uscita));
    }

    void bandaLiberoIntera()
    {
        // The column lines of the team lists (the 0.4 mm divider at x 325 among them) stop at the
        // "LIBERO" band: inside it, above and below its word, the band's blue shows.
        auto doc = apri(genera(garaCinqueSet()));
        const double dpi = 300;
        const QImage img = doc->page(0)->renderToImage(dpi, dpi);
        const auto pixel = [&](double xMm, double yMm) {
            return img.pixelColor(qRound(xMm / 25.4 * dpi), qRound(yMm / 25.4 * dpi));
        };
        const QColor banda(200, 200, 250);
        for (const double x : { 292.0, 325.0, 331.0 }) {
            for (const double y : { 221.2, 225.35 }) {
                const QColor c = pixel(x, y);
                QVERIFY2(qAbs(c.red() - banda.red()) < 12 && qAbs(c.blue() - banda.blue()) < 12,
                         qPrintable(QStringLiteral("%1, %2: %3").arg(x).arg(y).arg(c.name())));
            }
        }
        // Outside the band the divider is there.
        QVERIFY(pixel(325, 200).red() < 100);
    }

    void risultatoPrimaDelSorteggio()
    {
        // Before the coin toss no letter is stored: the result box names neither team, rather
        // than the away team under both letters.
        QJsonObject g = garaBase();
        g["SquadraCasaAB"] = QJsonValue::Null;
        g["SquadraOspiteAB"] = QJsonValue::Null;
        auto doc = apri(genera(g));
        const QList<Parola> w = parole(*doc->page(0));
        for (const Parola& p : w) {
            const QPointF c = p.mm.center();
            const bool testata = c.x() > 184 && c.x() < 246 && c.y() > 211 && c.y() < 218.5;
            QVERIFY2(!testata || p.testo == "SQ." || p.testo == "A" || p.testo == "B", qPrintable(p.testo));
        }
        // With the letters stored each team stands under its own letter, once.
        auto conLettere = apri(genera(garaBase()));
        int lario = 0;
        int brianza = 0;
        for (const Parola& p : parole(*conLettere->page(0))) {
            const QPointF c = p.mm.center();
            if (c.x() > 184 && c.x() < 246 && c.y() > 211 && c.y() < 218.5) {
                lario += p.testo == "LARIO" && c.x() > 215;
                brianza += p.testo == "BRIANZA" && c.x() < 215;
            }
        }
        QCOMPARE(lario, 1);
        QCOMPARE(brianza, 1);
    }

    void testoSenzaLegature()
    {
        // Searching and copying find the words as written: no ligature glyph stands for "fi",
        // "fl" or "ff" in the text layer.
        QJsonObject g = garaCinqueSet();
        g["SquadraCasaNome2"] = "FIFFLO";
        g["OsservazioniDati"] = QJsonArray{ QJsonObject{ { "Testo", "Il set è finito, gioco fluido, affitto del campo" } } };
        auto doc = apri(genera(g));
        const QString t = testoPagina(*doc->page(0));
        QVERIFY(t.contains("Il set è finito, gioco fluido, affitto del campo"));
        for (QChar c = QChar(0xFB00); c <= QChar(0xFB06); c = QChar(c.unicode() + 1))
            QVERIFY2(!t.contains(c), qPrintable(QString::number(c.unicode(), 16)));
    }

    void foglioGoldenSet()
    {
        QJsonObject g = garaCinqueSet();
        QJsonArray sets = g.value("Set").toArray();
        sets.append(setGolden(6));
        g["Set"] = sets;
        auto doc = apri(genera(g));
        QCOMPARE(doc->numPages(), 2);
        const QString golden = testoPagina(*doc->page(1));
        // No names, staff or signatures on the golden-set sheet; the winner of the golden set.
        QVERIFY(!golden.contains("Atleta1"));
        QVERIFY(!golden.contains("Allenatore Rossi"));
        QVERIFY(!golden.contains("20 h 31 min"));
        const QList<Parola> w = parole(*doc->page(1));
        QVERIFY(parolaVicino(w, "BRIANZA", 205, 284));
        // The sixth set has no box: nothing of it is written in the set area.
        QVERIFY(!parolaVicino(w, "00:00", 31 + 12, 38 + 4.75));
    }

    void allegato()
    {
        auto doc = apri(genera(garaBase(14, 12, true)));
        QCOMPARE(doc->numPages(), 2);
        const QString foglio = testoPagina(*doc->page(0));
        QVERIFY(foglio.contains("VEDI ELENCO ALLEGATO"));
        QVERIFY(foglio.contains("Rossi Allenatore"));
        const QString allegato = testoPagina(*doc->page(1));
        QVERIFY(allegato.contains("ELENCO GIOCATORI ALLEGATO"));
        QVERIFY(allegato.contains("Rossi Atleta14"));
        QVERIFY(allegato.contains("(L1) Rossi Liberouno"));
        QVERIFY(allegato.contains("Tessera"));
        QVERIFY(allegato.contains("RO1014"));
    }

    void allegatoLungoContinua()
    {
        auto doc = apri(genera(garaBase(30, 12, true)));
        QCOMPARE(doc->numPages(), 3);
        const QString prima = testoPagina(*doc->page(1));
        const QString seconda = testoPagina(*doc->page(2));
        QVERIFY(prima.contains("Rossi Atleta25"));
        QVERIFY(!prima.contains("Rossi Atleta26"));
        QVERIFY(seconda.contains("Rossi Atleta26"));
        QVERIFY(seconda.contains("(L2) Rossi Liberodue"));
        // No row runs past the page: every word lies within it.
        for (int i = 1; i < 3; ++i)
            for (const Parola& p : parole(*doc->page(i)))
                QVERIFY2(p.mm.bottom() < 300, qPrintable(p.testo));
    }

    void filigrana()
    {
        // Every page of an anonymous document, the golden-set sheet and the attachment included,
        // carries the translucent diagonal text in the bold font; the same pages without it are
        // otherwise identical. (Text extraction leaves out diagonal text, so it is seen rendered.)
        QJsonObject g = garaBase(14, 12, true);
        g["Set"] = QJsonArray{ setGiocato(1, 3, true), setGolden(2) };
        const QByteArray conFiligrana = genera(g, true);
        const QByteArray senza = genera(g, false);
        auto anonimo = apri(conFiligrana);
        auto normale = apri(senza);
        QCOMPARE(anonimo->numPages(), 3);
        QCOMPARE(normale->numPages(), 3);
        for (int i = 0; i < 3; ++i) {
            const QImage a = anonimo->page(i)->renderToImage(30, 30);
            const QImage b = normale->page(i)->renderToImage(30, 30);
            QCOMPARE(a.size(), b.size());
            // The page centre lies on the text's baseline band: there the two differ.
            int diversi = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    diversi += a.pixel(x, y) != b.pixel(x, y);
            QVERIFY2(diversi > a.width() * 2, qPrintable(QString::number(diversi)));
        }
        const auto grassetto = [](Poppler::Document& d) {
            for (const Poppler::FontInfo& f : d.fonts())
                if (f.name().endsWith(QLatin1String("Roboto-Bold")))
                    return true;
            return false;
        };
        QVERIFY(grassetto(*anonimo));
        QVERIFY(conFiligrana.contains("/ca 0.18"));
        QVERIFY(!senza.contains("/ca 0.18"));
    }

    void nonBloccaLoSchermo()
    {
        // While the document is drawn and encoded the UI thread keeps handling its events.
        int battiti = 0;
        QTimer timer;
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] { ++battiti; });
        timer.start();
        QJsonObject g = garaCinqueSet();
        g["SquadraCasaTesserati"] = squadra(QStringLiteral("Rossi"), 40, true);
        const QByteArray pdf = genera(g, true);
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY2(battiti >= 3, qPrintable(QString::number(battiti)));
    }

    void pareggioSenzaVincitore()
    {
        QJsonObject g = garaCinqueSet();
        g["SquadraCasaPunti"] = 2;
        g["SquadraOspitePunti"] = 2;
        auto doc = apri(genera(g));
        const QList<Parola> w = parole(*doc->page(0));
        QVERIFY(!parolaVicino(w, "LARIO", 205, 284));
        QVERIFY(!parolaVicino(w, "BRIANZA", 205, 284));
        QVERIFY(!parolaVicino(w, "2:2", 240, 284));
    }

    void qpdfCheck()
    {
        QTemporaryDir dir;
        QJsonObject g = garaCinqueSet();
        QJsonArray sets = g.value("Set").toArray();
        sets.append(setGolden(6));
        g["Set"] = sets;
        g["SquadraCasaTesserati"] = squadra(QStringLiteral("Rossi"), 20, true);
        const QString percorso = dir.filePath("referto.pdf");
        QFile f(percorso);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(genera(g, true));
        f.close();
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), { QStringLiteral("--check"), percorso });
        QVERIFY2(qpdf.waitForFinished(30000), "qpdf non risponde");
        const QString uscita = QString::fromUtf8(qpdf.readAllStandardOutput() + qpdf.readAllStandardError());
        QVERIFY2(qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0, qPrintable(uscita));
        QVERIFY2(!uscita.contains(QLatin1String("WARNING")), qPrintable(uscita));
    }

    void errori_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("errore");
        QTest::newRow("root lista") << "[]" << "JSON gara malformato: root non è un oggetto";
        QTest::newRow("nessuna gara") << "{\"Gare\": []}" << "Nessuna gara trovata nel JSON";
        QTest::newRow("Gare mancante") << "{}" << "Nessuna gara trovata nel JSON";
        QTest::newRow("gara non oggetto") << "{\"Gare\": [1]}" << "JSON gara malformato: gara non è un oggetto";
        QTest::newRow("set non lista") << "{\"Gare\": [{\"Set\": \"x\"}]}" << "JSON gara malformato: Set non è una lista";
        QTest::newRow("punti non numero") << "{\"Gare\": [{\"Set\": [{\"SquadraCasaPunti\": \"molti\"}]}]}"
                                          << "JSON gara malformato: SquadraCasaPunti non è un numero";
    }

    void errori()
    {
        QFETCH(QString, documento);
        QFETCH(QString, errore);
        EsportaGaraJson esporta = [documento](qint64) { return EsitoDi<QString>(documento); };
        const EsitoDi<QByteArray> esito = aspetta(generateRefertoPdf(esporta, 5, false));
        QVERIFY(!esito);
        QVERIFY(esito.esito().isFallito());
        QCOMPARE(esito.testo(), errore);
    }

    void erroreDellEsportazione()
    {
        EsportaGaraJson esporta = [](qint64 id) {
            return EsitoDi<QString>(Esito::rifiutato(QStringLiteral("Gara %1 non trovata").arg(id)));
        };
        const EsitoDi<QByteArray> esito = aspetta(generateRefertoPdf(esporta, 5, false));
        QVERIFY(esito.esito().isRifiutato());
        QCOMPARE(esito.testo(), QStringLiteral("Gara 5 non trovata"));
    }

    void documentoValido()
    {
        const QString testo = QString::fromUtf8(QJsonDocument(documento(garaCinqueSet())).toJson());
        EsportaGaraJson esporta = [testo](qint64) { return EsitoDi<QString>(testo); };
        const EsitoDi<QByteArray> esito = aspetta(generateRefertoPdf(esporta, 5, true));
        QVERIFY(esito);
        QCOMPARE(apri(*esito)->numPages(), 1);
    }

    void mostraScriveEApre()
    {
        QTemporaryDir tmp;
        const QByteArray vecchioTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        // A folder left by an earlier run is removed; other folders stay.
        QVERIFY(QDir(tmp.path()).mkpath("referto_vecchio/sotto"));
        QVERIFY(QDir(tmp.path()).mkpath("altro"));

        Schermo schermo;
        FakeLauncher* launcher = schermo.launcher;
        const EsportaGaraJson esporta = esportaCinqueSet();
        aspetta(showRefertoPdf(&schermo.finestra, 5, false, esporta));
        aspetta(showRefertoPdf(&schermo.finestra, 5, false, esporta));

        QCOMPARE(launcher->aperti.size(), 2);
        QVERIFY(!QDir(tmp.path()).exists("referto_vecchio"));
        QVERIFY(QDir(tmp.path()).exists("altro"));
        QStringList cartelle;
        for (const QUrl& url : launcher->aperti) {
            const QFileInfo file(url.toLocalFile());
            QCOMPARE(file.fileName(), QStringLiteral("Referto_5.pdf"));
            QVERIFY(file.dir().dirName().startsWith("referto_"));
            QCOMPARE(file.dir().absolutePath().section('/', 0, -2), QDir(tmp.path()).absolutePath());
            cartelle << file.dir().absolutePath();
            QFile f(file.absoluteFilePath());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(apri(f.readAll())->numPages(), 1);
        }
        // Two requests, two folders; the second did not remove the first.
        QVERIFY(cartelle[0] != cartelle[1]);
        QVERIFY(QFileInfo::exists(cartelle[0]));
        qputenv("TMPDIR", vecchioTmp);
    }

    void nessunVisualizzatore()
    {
        // No viewer can be started: the scorer reads where the document was written, and it is
        // there.
        QTemporaryDir tmp;
        const QByteArray vecchioTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        Schermo schermo;
        schermo.launcher->risposta = false;
        aspetta(showRefertoPdf(&schermo.finestra, 5, false, esportaCinqueSet()));
        QCOMPARE(schermo.launcher->aperti.size(), 1);
        const QString percorso = schermo.launcher->aperti.first().toLocalFile();
        QVERIFY(QFileInfo::exists(percorso));
        const QString avviso = Messenger::of(&schermo.finestra)->currentText();
        QCOMPARE(avviso, testoNessunVisualizzatore(percorso));
        QVERIFY(avviso.contains(percorso));
        qputenv("TMPDIR", vecchioTmp);
    }

    void mostraRiportaErrore()
    {
        Schermo schermo;
        EsportaGaraJson esporta = [](qint64) { return EsitoDi<QString>(QStringLiteral("[]")); };
        aspetta(showRefertoPdf(&schermo.finestra, 5, false, esporta));
        QVERIFY(schermo.launcher->aperti.isEmpty());
        QCOMPARE(Messenger::of(&schermo.finestra)->currentText(),
                 QStringLiteral("Errore generazione PDF: JSON gara malformato: root non è un oggetto"));
        // Recorded in the error log (kept waiting: no platform database is open).
        QCOMPARE(schermo.scope->get<ErrorLogger>().waitingCount(), 1);
    }
};

QTEST_MAIN(TestRefertoPdf)
#include "test_referto_pdf.moc"
