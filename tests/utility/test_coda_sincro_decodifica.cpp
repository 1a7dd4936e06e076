// The queue items of a match in readable form: the items a scripted match really queued (recorded
// for the engine's golden test) and small items for the rules the script does not reach.
#include "features/utility/coda_sincro_decodifica.h"
#include "features/utility/coda_sincro_vista.h"

#include <QFile>
#include <QtTest>

using namespace CodaSincro;

namespace {

// Every item gets the same start time, so the order rests on the id and the position in the list.
// Without fine the item still counts as pending.
Sincro item(qint64 id, const QString& dati, std::optional<QString> fine = std::nullopt)
{
    Sincro s;
    s.id = id;
    s.dataOra = QStringLiteral("1772906400");
    s.dati = dati;
    s.dataOraFineElaborazione = std::move(fine);
    return s;
}

// The recorded items of the scripted match, newest first as the screen loads them.
QList<Sincro> codaRegistrata()
{
    // The path depends on an environment variable set for the run. If it is missing the file does
    // not open and the list comes back empty, which the callers check first.
    QFile f(qEnvironmentVariable("ORVENTO_SOURCE_DIR") + QStringLiteral("/tests/engine/data/coda_partita.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<Sincro> out;
    qint64 id = 0;
    // The file holds one item per line, oldest first. Ids are given from 1 and each item goes in
    // front, so three lines come out as 3, 2, 1. Blank lines, such as the one after the last
    // newline, use up no id.
    for (const QByteArray& riga : f.readAll().split('\n')) {
        if (!riga.isEmpty())
            out.prepend(item(++id, QString::fromUtf8(riga)));
    }
    return out;
}

// Returns the newest row with this label, as the rows run from newest to oldest, or null if there
// is none, so callers check before reading. The pointer leads into the caller's list and is valid
// only while that list lives unchanged.
const SincroRowData* prima(const QList<SincroRowData>& righe, const QString& etichetta)
{
    for (const SincroRowData& r : righe) {
        if (r.etichetta == etichetta)
            return &r;
    }
    return nullptr;
}

} // namespace

// Two ways lead from queue items to rows, and the tests hold them together. parseSincroRows
// decodes a whole list at once; IndiceCoda keeps a small entry per row, from which
// CodaSincroModello reads and decodes pages when asked. The first is checked against written
// results and the recorded match, then serves as the reference for the second. Both need the items
// from newest to oldest, because a deletion changes how the older items after it are shown.
class TestCodaSincroDecodifica : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recordedMatch()
    {
        const QList<Sincro> coda = codaRegistrata();
        // Stops the test if the recording is missing or cut short, before the checks below blame
        // the decoding.
        QVERIFY(coda.size() > 50);
        const QList<SincroRowData> righe = parseSincroRows(coda, QStringLiteral("A"), QStringLiteral("C"));
        // The insertion of a set makes no row of its own, so there can be fewer rows than items.
        QVERIFY(std::none_of(righe.begin(), righe.end(),
                             [](const SincroRowData& r) { return r.item.dati->contains(QStringLiteral("cosa=InsSet")); }));

        const SincroRowData* inizio = nullptr;
        // No break here: the last match wins, which is the oldest start of set 1, while prima
        // would give the newest.
        for (const SincroRowData& r : righe) {
            if (r.etichetta == QLatin1String("INIZIO SET") && r.set == QLatin1String("1"))
                inizio = &r;
        }
        QVERIFY(inizio);
        QCOMPARE(inizio->dettaglio, QStringLiteral("Orario di Inizio: 18:00"));
        QCOMPARE(inizio->punteggio, QStringLiteral("0-0"));

        const SincroRowData* libero = prima(righe, QStringLiteral("LIBERO IN"));
        QVERIFY(libero);
        QCOMPARE(libero->dettaglio, QStringLiteral("Entra Libero 30 al posto di Atleta 25"));
        QCOMPARE(libero->co, QStringLiteral("O"));
        // The home side was passed in as A, so the away team, O, is B.
        QCOMPARE(libero->ab, QStringLiteral("B"));
        QCOMPARE(libero->sfondo, QColor(0xFF, 0xEE, 0xCC));

        const SincroRowData* punto = prima(righe, QStringLiteral("PUNTO"));
        QVERIFY(punto);
        QCOMPARE(punto->dettaglio, punto->punteggio);

        const SincroRowData* formazione = prima(righe, QStringLiteral("METTI IN FORMAZIONE"));
        QVERIFY(formazione);
        QVERIFY(formazione->dettaglio.startsWith(QStringLiteral("Zona ")));

        // A deletion is dark red with no detail, the older item after it olive.
        for (int i = 0; i + 1 < righe.size(); ++i) {
            // Only the newest deletion is examined: the loop returns after its checks, and
            // reaching the end means there was none to test.
            if (!righe.at(i).etichetta.startsWith(QStringLiteral("Elimina ")))
                continue;
            QCOMPARE(righe.at(i).colore, QColor(0xAA, 0x00, 0x00));
            QVERIFY(righe.at(i).dettaglio.isEmpty());
            // Holds because the newest deletion in the recording stands alone. If another followed
            // it, that row would be dark red as well, as deletionCounter shows.
            QCOMPARE(righe.at(i + 1).colore, QColor(0xAA, 0xAA, 0x00));
            return;
        }
        QFAIL("no deletion in the recorded match");
    }

    // The value of "cosa" read from the bytes, as the index reads it, is what the pairs give.
    void operationFromTheBytes_data()
    {
        QTest::addColumn<QString>("dati");
        QTest::newRow("first") << "cosa=InsSet&SetNumero=1";
        QTest::newRow("among others") << "csr=K&GaraIdPortale=3&cosa=EliminaScout&x=1";
        QTest::newRow("the last one wins") << "cosa=InsSet&a=1&cosa=PossessoPalla";
        // The |POST| mark separates the query from a form body; cosa stands on both sides here, so
        // the two readers must agree on which side counts.
        QTest::newRow("only before the form body") << "csr=K&cosa=Firma|POST|cosa=InsSet&v=1";
        // A plain search for cosa= would find InsSet inside xcosa, so the match must begin where a
        // key begins.
        QTest::newRow("a longer key") << "xcosa=InsSet&cosax=InsSet";
        // Mixes the traps: cosa= inside the values of a and c, and an empty cosa before the real
        // one, which is Firma.
        QTest::newRow("inside another value") << "a=cosa=InsSet&b=x&cosa=&cosa=Firma&c=cosa=InsSet";
        QTest::newRow("no value") << "cosa=&a=1";
        QTest::newRow("empty") << "";
        QTest::newRow("quoted") << "cosa='InsSet'";
        // The accented letter takes two bytes and one character, so positions counted in
        // characters would be off by one when cosa is reached.
        QTest::newRow("beyond ASCII") << QString::fromUtf8("Nome=Nicol\xc3\xb2&cosa=InsertAtleta");
    }
    // The rows carry no expected value: qs2dic, which splits all the pairs, is the reference for
    // the quicker reading.
    void operationFromTheBytes()
    {
        QFETCH(QString, dati);
        const QByteArray byte = dati.toUtf8();
        // cosaDi leaves an apostrophe as it is in the bytes, while qs2dic gives it as %27, so the
        // two are brought to the same form before comparing.
        QCOMPARE(QString::fromUtf8(cosaDi(byte)).replace(QLatin1Char('\''), QStringLiteral("%27")),
                 qs2dic(dati).value(QStringLiteral("cosa")));
    }

    // The rows read a page at a time from a small index are the rows of the whole decoding, and
    // only a bounded number of pages is kept: the recorded match, behind a long run of deletions
    // and set insertions that crosses the pages.
    void rowsOnDemandAreTheWholeDecoding()
    {
        QList<Sincro> coda = codaRegistrata();
        QVERIFY(!coda.isEmpty());
        // New ids go on from the newest recorded one, so they stay unique and keep falling along
        // the list. The model asks for items by id range and needs this.
        qint64 id = coda.first().id.value_or(0);
        QList<Sincro> davanti;
        // The first 90 turns give 77 deletions and 13 set insertions, the later ones mostly
        // points. As each item goes in front, the deletions end up just above the recorded match,
        // and their count runs on into its rows.
        for (int i = 0; i < 150; ++i) {
            const QString cosa = i % 7 == 3   ? QStringLiteral("InsSet")
                                 : i < 90     ? QStringLiteral("EliminaScout")
                                 : i % 5 == 0 ? QStringLiteral("ModificaFormazioneAtleta&NoteGara=1")
                                              : QStringLiteral("SalvaScout&ScoutAzioneTipo=%27PT%27");
            // Every third item (i = 0, 3, 6 and so on) has an end time and the others are pending,
            // so both kinds occur in the pages.
            davanti.prepend(item(++id, QStringLiteral("csr=K&cosa=") + cosa, i % 3 ? std::optional<QString>() : QStringLiteral("1772906500000")));
        }
        coda = davanti + coda;

        const QList<SincroRowData> attese = parseSincroRows(coda, QStringLiteral("B"), QStringLiteral("K"));
        IndiceCoda indice;
        // Fed from newest to oldest like the list, so the count of deletions builds up in the same
        // order as in the full decoding.
        for (const Sincro& s : coda)
            indice.aggiungi(*s.id, s.dati->toUtf8(), s.dataOraFineElaborazione.has_value(), false);
        // One entry per visible row: the index must leave out the same set insertions as
        // parseSincroRows.
        QCOMPARE(indice.voci.size(), attese.size());
        // Counts the calls of the reader below. The reader holds references to this and to coda,
        // so both are declared before the model.
        int letture = 0;
        CodaSincroModello modello;
        modello.carica(
            indice,
            [&](qint64 dal, qint64 al) -> DbResult<QList<Sincro>> {
                ++letture;
                // Both ends of the id range are included and the order stays newest first. Items
                // without a row come along too when their id lies in the range.
                QList<Sincro> out;
                for (const Sincro& s : coda)
                    if (*s.id >= dal && *s.id <= al)
                        out.append(s);
                return out;
            },
            QStringLiteral("B"), QStringLiteral("K"));
        QCOMPARE(modello.rowCount(), int(attese.size()));
        // From the end back to the start, so the first pages are read last.
        for (int r = modello.rowCount() - 1; r >= 0; --r) {
            // Held by value, because the page it comes from may be dropped as the walk goes on.
            const SincroRowData riga = modello.riga(r);
            const SincroRowData& attesa = attese[r];
            QCOMPARE(riga.item.id, attesa.item.id);
            QCOMPARE(riga.etichetta, attesa.etichetta);
            QCOMPARE(riga.dettaglio, attesa.dettaglio);
            QCOMPARE(riga.colore, attesa.colore);
            QCOMPARE(riga.sfondo, attesa.sfondo);
            QCOMPARE(riga.orario, attesa.orario);
            QCOMPARE(riga.orarioFine, attesa.orarioFine);
            QCOMPARE(riga.set, attesa.set);
            QCOMPARE(riga.punteggio, attesa.punteggio);
            QCOMPARE(riga.ab, attesa.ab);
            // Checked after each row and not just at the end, so a passing excess of kept pages is
            // caught as well.
            QVERIFY(modello.pagineTenute() <= CodaSincroModello::kPagineTenute);
        }
        // Division rounded up: with pages of 100, for example, 250 rows would give (250 + 99) /
        // 100 = 3.
        const int pagine = (modello.rowCount() + CodaSincroModello::kPagina - 1) / CodaSincroModello::kPagina;
        // Exactly one read per page: neighbouring rows share their page, and neither the row count
        // nor the index causes a read of its own.
        QCOMPARE(letture, pagine);
        // The colours of the deletion run are really there to compare.
        QVERIFY(std::any_of(attese.begin(), attese.end(), [](const SincroRowData& r) { return r.colore == QColor(0xAA, 0xAA, 0x00); }));
    }

    // A long queue indexed in slices, one per turn of the event loop, each added at the end of the
    // rows: the index is the one a single walk gives (deletion runs and set insertions cross the
    // slices), and a new load drops the slices still due to the old one.
    void indexInSlicesIsTheWholeIndex()
    {
        QList<Sincro> coda;
        // Ids fall from 9000 to 1. The 818 multiples of 11 are set insertions, which leaves 8182
        // rows; of the others, those with a remainder under 40 when divided by 500 form the runs
        // of deletions.
        for (qint64 id = 9000; id > 0; --id) {
            const QString cosa = id % 11 == 0 ? QStringLiteral("InsSet")
                                 : id % 500 < 40 ? QStringLiteral("EliminaScout")
                                                 : QStringLiteral("SalvaScout&ScoutAzioneTipo=%27PT%27");
            coda.append(item(id, QStringLiteral("csr=K&cosa=") + cosa, id % 3 ? std::optional<QString>() : QStringLiteral("1")));
        }
        IndiceCoda intero;
        // The reference, made in a single walk. Every id divisible by 7 is marked as failed, by
        // the same rule as in the slices below.
        for (const Sincro& s : coda)
            intero.aggiungi(*s.id, s.dati->toUtf8(), s.dataOraFineElaborazione.has_value(), *s.id % 7 == 0);
        // Counts each call of the indexer: the two made by the test itself and those the model
        // makes later.
        int fette = 0;
        // Walks on from just below primaDi, or from the newest item if it is empty, and adds up to
        // quante items to the index it is given. The result is the number of items read, not of
        // rows added.
        const CodaSincroModello::Indicizzatore indicizza = [&](std::optional<qint64> primaDi, int quante,
                                                                IndiceCoda& indice) -> DbResult<int> {
            ++fette;
            int letti = 0;
            for (const Sincro& s : coda) {
                if (letti == quante)
                    break;
                // primaDi itself is excluded: it belongs to the slice before, and taking it again
                // would double its row.
                if (primaDi && *s.id >= *primaDi)
                    continue;
                // Counted before aggiungi and whether or not the item makes a row. Otherwise a
                // slice with set insertions in it would look short, as if the queue had ended
                // there.
                ++letti;
                indice.aggiungi(*s.id, s.dati->toUtf8(), s.dataOraFineElaborazione.has_value(), *s.id % 7 == 0);
            }
            return letti;
        };
        // Gives back no items, since this test looks only at the index and never at the content of
        // a row.
        const auto lettore = [](qint64, qint64) -> DbResult<QList<Sincro>> { return QList<Sincro>(); };

        CodaSincroModello modello;
        // Set up before the first load, so that no insertion is missed.
        QSignalSpy aggiunte(&modello, &QAbstractItemModel::rowsInserted);
        // A load whose slices are never walked: replaced at once.
        IndiceCoda vecchio;
        QVERIFY(indicizza(std::nullopt, CodaSincroModello::kFetta, vecchio).ok());
        modello.carica(vecchio, lettore, QStringLiteral("B"), QStringLiteral("K"), indicizza);
        IndiceCoda prima;
        QVERIFY(indicizza(std::nullopt, CodaSincroModello::kFetta, prima).ok());
        // Comes before the event loop has run again, so slices of the first load are still due.
        // Were they added as well, the row count below would be too high.
        modello.carica(prima, lettore, QStringLiteral("B"), QStringLiteral("K"), indicizza);
        // Only the first slice is in, because the others need turns of the event loop and none has
        // passed yet.
        QVERIFY(!modello.indiceCompleto());
        QVERIFY(modello.rowCount() < int(intero.voci.size()));
        // The repeated check runs the event loop, which is what lets the remaining slices through.
        QTRY_VERIFY(modello.indiceCompleto());
        // Rows must arrive by insertion in more than one step, not in one go or by a reset.
        QVERIFY(aggiunte.size() >= 2);

        const IndiceCoda& a = modello.indice();
        QCOMPARE(modello.rowCount(), int(intero.voci.size()));
        QCOMPARE(a.completate, intero.completate);
        QCOMPARE(a.errori, intero.errori);
        for (qsizetype i = 0; i < intero.voci.size(); ++i) {
            QCOMPARE(a.voci[i].sincroId, intero.voci[i].sincroId);
            // This value depends on newer items, so it would differ from the single walk if the
            // count began again at the edge of a slice.
            QCOMPARE(a.voci[i].eliminazioniPrima, intero.voci[i].eliminazioniPrima);
            QCOMPARE(a.voci[i].completata, intero.voci[i].completata);
            QCOMPARE(a.voci[i].errore, intero.voci[i].errore);
        }
        // Slices that double: a handful for the whole queue, the last one coming short.
        QVERIFY2(fette <= 2 + 6, qPrintable(QString::number(fette)));
    }

    // Each deletion darkens one older item. Items 6 and 5 raise the counter to 2, the point 4
    // takes it to 1 and turns olive, the note 3 takes it to 0 in its own blue, and the point 2
    // finds nothing left and stays black.
    void deletionCounter()
    {
        const QString punto = QStringLiteral("cosa=SalvaScout&ScoutAzioneTipo=%27PT%27&ScoutSquadra=%27C%27");
        const QString elimina = QStringLiteral("cosa=EliminaScout&ScoutAzioneTipo=%27PT%27");
        const QList<SincroRowData> righe = parseSincroRows(
            {item(6, elimina), item(5, elimina), item(4, punto), item(3, QStringLiteral("cosa=Nota&NoteGara=1")),
             item(2, punto), item(1, punto)},
            std::nullopt, QStringLiteral("C"));
        // The label joins the deletion with the name of the deleted action, taken from its type
        // PT.
        QCOMPARE(righe.at(0).etichetta, QStringLiteral("Elimina PUNTO"));
        QCOMPARE(righe.at(0).colore, QColor(0xAA, 0x00, 0x00));
        QCOMPARE(righe.at(1).colore, QColor(0xAA, 0x00, 0x00));
        QCOMPARE(righe.at(2).colore, QColor(0xAA, 0xAA, 0x00));
        QCOMPARE(righe.at(3).colore, QColor(Qt::blue)); // a note is blue and still lowers the counter
        QCOMPARE(righe.at(4).colore, QColor(Qt::black));
    }

    void details_data()
    {
        QTest::addColumn<QString>("dati");
        QTest::addColumn<QString>("etichetta");
        QTest::addColumn<QString>("dettaglio");
        // ScoutAzioneVars is a query string inside a value, with its own = and & written as %3D
        // and %26. It is decoded once to AtletaId=7 and then split into pairs.
        QTest::newRow("injury") << QStringLiteral("cosa=SalvaScout&ScoutAzioneTipo=%27IN%27&ScoutAzioneVars=%27AtletaId%3D7%27")
                                << QStringLiteral("INFORTUNIO") << QStringLiteral("Atleta 7");
        // The four numbers are paired by moment, not by team: 10 and 12 before, 11 and 12 after.
        QTest::newRow("score correction")
            << QStringLiteral("cosa=SalvaScout&ScoutAzioneTipo=%27MP%27&ScoutAzioneVars=%27CasaPrima%3D10%26OspitePrima%3D12%26"
                              "CasaDopo%3D11%26OspiteDopo%3D12%27")
            << QStringLiteral("MODIFICA PUNTEGGIO") << QStringLiteral("da 10-12 a 11-12");
        QTest::newRow("libero unable")
            << QStringLiteral("cosa=SalvaScout&ScoutAzioneTipo=%27DI%27&ScoutAzioneVars=%27NumeroMaglia%3D12%27")
            << QStringLiteral("LIBERO INABILE") << QStringLiteral("Dichiarato Inabile Libero 12");
        // Ruolo is read according to TipoPersona: with T it is a staff code, here VA, while the
        // next row has A and takes it as the athlete's number.
        QTest::newRow("official sanction")
            << QStringLiteral("cosa=SalvaScout&ScoutAzioneTipo=%27AV%27&ScoutAzioneVars=%27TipoPersona%3DT%26Ruolo%3DVA%27")
            << QStringLiteral("AVVERTIMENTO") << QStringLiteral("Vice Allenatore");
        // Panchina=0 gives the words for an athlete on court.
        QTest::newRow("athlete on court")
            << QStringLiteral("cosa=SalvaScout&ScoutAzioneTipo=%27ES%27&ScoutAzioneVars=%27TipoPersona%3DA%26Ruolo%3D9%26"
                              "Panchina%3D0%27")
            << QStringLiteral("ESPULSIONE") << QStringLiteral("Atleta in campo 9");
        // With only 18 as the time there are no minutes to show, so the detail is empty but the
        // label stays.
        QTest::newRow("set start too short") << QStringLiteral("cosa=SalvaScout&ScoutAzioneTipo=%27SS%27&ScoutDataOra=%2718%27")
                                             << QStringLiteral("INIZIO SET") << QString();
        // A type without a name gives an empty label and the raw data as detail, still encoded, so
        // the item stays visible. The csr value must be masked in this text too.
        QTest::newRow("unknown code, secret masked")
            << QStringLiteral("cosa=SalvaScout&ScoutAzioneTipo=%27GT%27&csr=123456")
            << QString() << QStringLiteral("cosa=SalvaScout&ScoutAzioneTipo=%27GT%27&csr=***");
        // Only the officials present in the data are listed, with no gap for the missing ones.
        QTest::newRow("officials") << QStringLiteral("cosa=UfficialiGara&ug1=Rossi&ugs=Bianchi")
                                   << QStringLiteral("ASSEGNAZIONE UFFICIALI DI GARA")
                                   << QStringLiteral("1° Arbitro [Rossi], Segnapunti [Bianchi]");
        QTest::newRow("observation") << QStringLiteral("cosa=SalvaOsservazione&esegui=insert&OsservazioneTesto=Rete%20bassa")
                                     << QStringLiteral("NUOVA OSSERVAZIONE") << QStringLiteral("Rete bassa");
    }
    void details()
    {
        QFETCH(QString, dati);
        QFETCH(QString, etichetta);
        QFETCH(QString, dettaglio);
        const QList<SincroRowData> righe = parseSincroRows({item(1, dati)}, QStringLiteral("A"), QStringLiteral("C"));
        // One item gives one row even when its code is unknown, so nothing queued disappears from
        // the list unnoticed.
        QCOMPARE(righe.size(), 1);
        QCOMPARE(righe.first().etichetta, etichetta);
        QCOMPARE(righe.first().dettaglio, dettaglio);
    }

    void lettersTimesAndRaw()
    {
        // The second argument is the home team's letter. With B at home, C becomes B and the away
        // side becomes A.
        QCOMPARE(co2ab(QStringLiteral("C"), QStringLiteral("B")), QStringLiteral("B"));
        QCOMPARE(co2ab(QStringLiteral("ospite"), QStringLiteral("B")), QStringLiteral("A"));
        // An unknown side gives an empty text and not a guess at one of the letters.
        QCOMPARE(co2ab(QStringLiteral("X"), std::nullopt), QString());
        // With no home letter given, A counts as home, and lower case is accepted.
        QCOMPARE(ab2co(QStringLiteral("a"), std::nullopt), QStringLiteral("C"));
        // A possession item with the home letter in lower case: home side, but a white background.
        const QList<SincroRowData> r =
            parseSincroRows({item(1, QStringLiteral("cosa=PossessoPalla&possesso=a"))}, std::nullopt, QStringLiteral("C"));
        QCOMPARE(r.first().co, QStringLiteral("C"));
        QCOMPARE(r.first().sfondo, QColor(Qt::white));

        // Built in local time and shown in local time, so the expected text does not depend on the
        // time zone of the machine.
        const QDateTime t(QDate(2026, 3, 7), QTime(18, 5, 9));
        QCOMPARE(formatDataOra(QString::number(t.toSecsSinceEpoch())), QStringLiteral("18:05:09"));
        // The same moment as a count of milliseconds, a thousand times larger, must be recognised
        // as such and give the same text.
        QCOMPARE(formatDataOra(QString::number(t.toMSecsSinceEpoch())), QStringLiteral("18:05:09"));
        // Text that is no number comes back unchanged, so the screen still shows what was stored.
        QCOMPARE(formatDataOra(QStringLiteral("non una data")), QStringLiteral("non una data"));
        // The role comes from the end of the field name: VA, the same code as in the sanction row
        // above.
        QCOMPARE(tipoTesseratoDaCampo(QStringLiteral("SquadraCasaMatricolaVA")), QStringLiteral("Vice Allenatore"));

        // Traces one string through the rules: a pair becomes a line, the value of pass is hidden,
        // x without an equals sign stands alone, the |POST| mark becomes a blank line with a
        // heading, and %C3%A8 is decoded to è.
        QCOMPARE(formatSincroDati(QStringLiteral("a=1&pass=segreto&x|POST|b=%C3%A8")),
                 QStringLiteral("a: 1\npass: ***\nx\n\n[POST DATA]\nb: è"));
        QCOMPARE(formatSincroDati(QString()), QStringLiteral("(vuoto)"));

        // The operations A and B are unknown and still give rows, so both positions exist. Only
        // the item with an end time is no longer pending.
        const QList<SincroRowData> pendenti =
            parseSincroRows({item(2, QStringLiteral("cosa=A"), QStringLiteral("1772906400000")), item(1, QStringLiteral("cosa=B"))},
                            std::nullopt, QStringLiteral("C"));
        QVERIFY(!pendenti.at(0).pendente);
        QVERIFY(pendenti.at(1).pendente);
    }
};

// Creates the application object whose event loop the sliced indexing needs.
QTEST_MAIN(TestCodaSincroDecodifica)
#include "test_coda_sincro_decodifica.moc"
