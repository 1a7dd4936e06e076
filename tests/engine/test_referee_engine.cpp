/*
 * Drives the referee engine through its public actions on the fixture's database and compares the
 * results in up to three places: the engine's state, the event rows of a set and the items of the
 * sync queue. The fixture supplies database, clock and engine; a test can also write rows by SQL,
 * and then mostly loads the match again so that the state follows. Expected and stored rows are
 * turned into one line of text by the two descrivi overloads, and queue items are cut down by
 * salvaScout. Playing a set needs a fixed order: load the match, fill both line-ups, choose the
 * first server, start the set, then score points.
 */
#include "engine_fixture.h"
#include "motore_interno.h"

#include "providers/referee_provider/referee_rules.h"

#include <QtTest>

#include <qcorotask.h>
#include <qcorosignal.h>

namespace {

// The columns of an event row that a test states (everything but the id).
struct Riga {
    // Letter A or B as the event row stores it. It can change within a set: in the deciding set
    // below it goes from B to A with the CC row.
    QString sx;
    int set;
    QString dataOra;
    // Empty for events that belong to neither team, such as the SE, AC and CC rows below; descrivi
    // prints it as null.
    std::optional<QString> squadra;
    // Score after the event, so a PT row already includes the point it stands for.
    int casa;
    int ospite;
    // Rotations made by each team in the set, counted modulo 6. A team's value grows when it takes
    // the serve from the other, not when it scores on its own serve.
    int offCasa;
    int offOspite;
    QString servizio;
    QString codice;
    QString dettagli;
    // True for rows written as a consequence of another event or of closing the set (LO, CC, SE),
    // false for a scored point. The CP row of the serve limit is also false.
    bool ricorsivo;
};

// Writes a stored event as one line, so that a failed QCOMPARE shows the whole row at once. The
// row that closes set 1 in the first test reads A|1|2026-03-07
// 19:25:00|null|25-23|4,4|A|SE|19:25|1. The id is left out because a test cannot state it.
QString descrivi(const Scout& s)
{
    // Each arg call fills the lowest numbered places still free, so the calls must stay in the
    // order of the numbers. A call with several strings fills as many places in one go.
    return QStringLiteral("%1|%2|%3|%4|%5-%6|%7,%8|%9|%10|%11|%12")
        .arg(s.squadraSxAB)
        .arg(s.numeroSet)
        .arg(s.dataOra, s.squadra.value_or(QStringLiteral("null")))
        .arg(s.puntiCasa)
        .arg(s.puntiOspite)
        .arg(s.formazioneCasaOffset)
        .arg(s.formazioneOspiteOffset)
        .arg(s.possessoPallaAB, s.azioneTipo, s.azioneVars)
        .arg(s.ricorsivo ? 1 : 0);
}

// The expected row is copied into a Scout and formatted by the other overload. Both sides of a
// comparison therefore share one format, and a new column has to be added in Riga, here and in
// that overload.
QString descrivi(const Riga& r)
{
    Scout s;
    s.squadraSxAB = r.sx;
    s.numeroSet = r.set;
    s.dataOra = r.dataOra;
    s.squadra = r.squadra;
    s.puntiCasa = r.casa;
    s.puntiOspite = r.ospite;
    s.formazioneCasaOffset = r.offCasa;
    s.formazioneOspiteOffset = r.offOspite;
    s.possessoPallaAB = r.servizio;
    s.azioneTipo = r.codice;
    s.azioneVars = r.dettagli;
    s.ricorsivo = r.ricorsivo;
    return descrivi(s);
}

// The kind pairs of a SalvaScout item, as sent (between the common pairs and the chain).
QString salvaScout(const QString& item)
{
    // The text is cut from the raw item, so quotes and colons stay percent-encoded (%27A%27),
    // whereas EngineFixture::parametro gives back decoded values such as 'A'.
    const int da = item.indexOf(QStringLiteral("&ScoutSquadraSxAB="));
    // The part ends at PrimoSincro when the item has it, otherwise at SincroIdPrecedente. Both
    // searches start from da, so an earlier occurrence cannot give an end before the beginning.
    const int a = item.indexOf(QStringLiteral("&PrimoSincro="), da) >= 0 ? item.indexOf(QStringLiteral("&PrimoSincro="), da)
                                                                          : item.indexOf(QStringLiteral("&SincroIdPrecedente="), da);
    // da points at the ampersand before the first pair: starting at da + 1 drops it, and the
    // length a - da - 1 stops just before the ampersand at a.
    return item.mid(da + 1, a - da - 1);
}

} // namespace

// Qt Test runs each private slot as a test of its own. Every one builds its own EngineFixture, so
// no rows, clock or engine state pass from one to the next and the slots may be reordered.
class TestRefereeEngine : public QObject {
    Q_OBJECT

    // One action a second, so that every event has its own time.
    static Esito punto(EngineFixture& f, const char* co)
    {
        // The clock moves before the point is registered, and the tests do not move it again
        // before checking. That is why ora(f), read after the call, is the time the new row must
        // carry. A refused point moves the clock as well.
        f.clock->advanceMs(1000);
        return f.engine().registraPunto(QString::fromLatin1(co));
    }
    // Formats the fixture's present time with the engine's own function, so expected rows follow
    // the format of the stored ones.
    static QString ora(EngineFixture& f) { return RefereeRules::formatDataOraEvento(f.clock->now()); }

    // Loads the match, enters both line-ups of set 1, chooses the first server and starts set 1.
    static void avviaSet1(EngineFixture& f, const QString& servizio = QStringLiteral("A"))
    {
        // The steps depend on one another: the load creates set 1, the line-ups need that set, and
        // the start comes after the choice of server. A failed QCOMPARE returns from this helper
        // only, so the calling test goes on and usually reports further failures; the first one
        // reported is the one to look at.
        RefereeNotifier& e = f.engine();
        e.loadGaraData(EngineFixture::kGaraId);
        // Comparing the text instead of testing for its presence makes a failed load print its
        // error message.
        QCOMPARE(e.state().errorMessage.value_or(QString()), QString());
        QCOMPARE(e.state().sets.size(), 1);
        f.formazioni(1);
        QCOMPARE(e.setPossessoPalla(servizio), Esito::fatto());
        QCOMPARE(e.iniziaSet(f.clock->now()), Esito::fatto());
    }

private Q_SLOTS:
    // Plays set 1 from start to confirmed end at 25-23. The first six rallies are checked row by
    // row, the long middle part only through its totals, and the end through row, queue and the
    // newly opened set 2.
    void scriptedSetWithSideOuts()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        // Bookmark in the queue: coda(primo) later returns just the items added after this one.
        // The other tests use the same pattern to see what a single action queued.
        const qint64 primo = f.ultimoSincro();
        avviaSet1(f);
        RefereeNotifier& e = f.engine();
        // The set created at load, its first server and its start, in that order.
        const QStringList inizio = f.coda(primo);
        // Three items and no more: the line-ups put in by the fixture leave no trace in the queue,
        // unlike those entered through the engine in lineUpEditing.
        QCOMPARE(inizio.size(), 3);
        QCOMPARE(EngineFixture::parametro(inizio[0], "cosa"), QStringLiteral("InsSet"));
        QCOMPARE(EngineFixture::parametro(inizio[1], "cosa"), QStringLiteral("PossessoPalla"));
        QCOMPARE(EngineFixture::parametro(inizio[1], "possesso"), QStringLiteral("A"));
        // In the item the date is compact (20260307) while the row keeps its dashes, texts are
        // quoted, and a missing team is a bare null. The last two pairs carry the state of the set
        // along with the event.
        QCOMPARE(salvaScout(inizio[2]),
                 QStringLiteral("ScoutSquadraSxAB=%27A%27&ScoutNumeroSet=1&ScoutDataOra=%2720260307%2018%3A00%3A00%27"
                                "&ScoutSquadra=null&ScoutPuntiCasa=0&ScoutPuntiOspite=0&ScoutFormazioneCasaOffset=0"
                                "&ScoutFormazioneOspiteOffset=0&ScoutPossessoPallaAB=%27A%27&ScoutAzioneTipo=%27SS%27"
                                "&ScoutAzioneVars=%27%27&ScoutRicorsivo=0&SetStato=1&SetTerminato=0"));
        // Starting the first set also changes the match row: its state, the state of the score
        // sheet and the start time.
        QCOMPARE(f.gara().stato, 1);
        QCOMPARE(f.gara().rifStatoReferto, 2);
        QCOMPARE(f.gara().dataOraInizio.value_or(QString()), QStringLiteral("2026-03-07T18:00:00.000"));

        // Six scripted rallies with the row each must write.
        struct Passo {
            const char* co;
            int offCasa, offOspite;
            const char* servizio;
        };
        // The first C scores on A's serve, so nobody rotates. The O after it takes the serve and
        // brings the away offset to 1; the second O keeps both. The next C wins the serve back
        // (home offset 1), another C changes nothing, and the last O brings the away offset to 2.
        // The score is then 3-3.
        const Passo passi[] = {{"C", 0, 0, "A"}, {"O", 0, 1, "B"}, {"O", 0, 1, "B"},
                               {"C", 1, 1, "A"}, {"C", 1, 1, "A"}, {"O", 1, 2, "B"}};
        int casa = 0, ospite = 0;
        for (const Passo& p : passi) {
            const qint64 prima = f.ultimoSincro();
            QCOMPARE(punto(f, p.co), Esito::fatto());
            (p.co[0] == 'C' ? casa : ospite)++;
            const Scout ultimo = f.eventi(1).last();
            // The offsets and the server in the row are those after the rally, which means a
            // side-out is stored together with the point that caused it and not as a separate
            // event.
            QCOMPARE(descrivi(ultimo), descrivi(Riga{"A", 1, ora(f), QString::fromLatin1(p.co), casa, ospite, p.offCasa,
                                                     p.offOspite, p.servizio, "PT", "", false}));
            // One item per point: a plain rally must not queue a follow-up.
            QCOMPARE(f.coda(prima).size(), 1);
        }
        // The away team lost the serve at the fourth rally and has a libero on the bench.
        QCOMPARE(e.state().possessoPallaAB(), QStringLiteral("B"));
        QCOMPARE(e.state().formazioneOspiteOffset(), 2);

        // Side-out after side-out up to 23-23 with B serving.
        for (int k = 0; k < 20; ++k) {
            // Each pass is two side-outs, so both teams gain a point and a rotation. From 3-3
            // twenty passes lead to 23-23; the home offset goes from 1 to 21, which is 3 modulo 6,
            // and the away offset from 2 to 22, which is 4.
            QVERIFY(punto(f, "C").isFatto());
            QVERIFY(punto(f, "O").isFatto());
        }
        QCOMPARE(e.state().formazioneCasaOffset(), 3);
        QCOMPARE(e.state().formazioneOspiteOffset(), 4);
        QVERIFY(punto(f, "C").isFatto()); // 24-23, A rotates
        // 24-23 is short of 25 points, so no end may be announced yet.
        QCOMPARE(e.state().fineSetPending.has_value(), false);
        QVERIFY(punto(f, "C").isFatto()); // 25-23 on A's serve
        QCOMPARE(descrivi(f.eventi(1).last()),
                 descrivi(Riga{"A", 1, ora(f), "C", 25, 23, 4, 4, "A", "PT", "", false}));
        // The end of the set is only proposed here: the set stays open until confermaFineSet, or
        // until annullaFineSet takes the point back.
        QVERIFY(e.state().fineSetPending.has_value());
        const FineSetInfo fine = *e.state().fineSetPending;
        QCOMPARE(fine.numeroSet, 1);
        QCOMPARE(fine.puntiCasa, 25);
        QCOMPARE(fine.puntiOspite, 23);
        QVERIFY(!fine.garaTerminata);
        // One start row plus 48 points (25 + 23). A chained row written by mistake in the
        // unchecked middle part would show up here.
        QCOMPARE(f.eventi(1).size(), 49);

        // A further point is refused while the end is pending.
        QCOMPARE(punto(f, "O"), Esito::rifiutato());
        // Rifiutato means the action is not allowed in the present state, and nothing was written;
        // a database error gives fallito instead, as queueFailureRollsTheActionBack shows.
        QCOMPARE(f.eventi(1).size(), 49);

        const qint64 primaFine = f.ultimoSincro();
        // The clock now stands at 18:01:49 (48 points, the refused one and this minute). The
        // closing row must nevertheless carry 19:25:00, which proves that its time comes from the
        // text passed to confermaFineSet, joined to the date.
        f.clock->advanceMs(60'000);
        QCOMPARE(e.confermaFineSet(QStringLiteral("19:25")), Esito::fatto());
        const Scout se = f.eventi(1).last();
        QCOMPARE(descrivi(se), descrivi(Riga{"A", 1, "2026-03-07 19:25:00", std::nullopt, 25, 23, 4, 4, "A", "SE",
                                             "19:25", true}));
        // Confirming queues two items in this order: the SE event, which marks set 1 as ended, and
        // the first server of set 2.
        const QStringList dopo = f.coda(primaFine);
        QCOMPARE(dopo.size(), 2);
        QCOMPARE(EngineFixture::parametro(dopo[0], "ScoutDataOra"), QStringLiteral("'20260307 19:25:00'"));
        QCOMPARE(EngineFixture::parametro(dopo[0], "SetStato"), QStringLiteral("2"));
        QCOMPARE(EngineFixture::parametro(dopo[0], "SetTerminato"), QStringLiteral("1"));
        QCOMPARE(EngineFixture::parametro(dopo[1], "cosa"), QStringLiteral("PossessoPalla"));
        QCOMPARE(EngineFixture::parametro(dopo[1], "SetNumero"), QStringLiteral("2"));
        QCOMPARE(EngineFixture::parametro(dopo[1], "possesso"), QStringLiteral("B"));

        // Set 2: the other side (court change) and the other first server.
        QVERIFY(!e.state().fineSetPending);
        QCOMPARE(e.state().currentSetNumber, 2);
        QCOMPARE(e.state().setVintiCasa(), 1);
        const auto set2 = e.state().currentSet();
        QVERIFY(set2);
        QCOMPARE(set2->squadraSxAB, QStringLiteral("B"));
        QCOMPARE(set2->possessoPallaAB, QStringLiteral("B"));
        // State 0 is a set that is open but not started, 1 one in play and 2 one that has ended,
        // as the checks and items of this test show.
        QCOMPARE(set2->stato, 0);
        // On the match row puntiCasa counts sets won, not rally points: 1 after a set that ended
        // 25-23.
        QCOMPARE(f.gara().puntiCasa, 1);
        QCOMPARE(e.state().sets.first().dataOraFine.value_or(QString()), QStringLiteral("2026-03-07 19:25:00"));
    }

    // Follows a chained libero exit with its notices, then checks when the engine suggests
    // bringing a libero in and that it notices roster changes made outside its own actions.
    void liberoFollowUpsAndNotices()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        // Libero 10 (playing as 15) stands in for shirt 5, the captain, in position 5; B serves.
        f.sql(QStringLiteral("UPDATE tblAtleta SET AtletaCapitano = (AtletaNumeroMaglia = 5) WHERE AtletaCasa = 1"));
        f.sql(QStringLiteral("UPDATE tblAtleta SET AtletaNumeroMagliaCambiato = 15 WHERE AtletaNumeroMaglia = 10"));
        avviaSet1(f, QStringLiteral("B"));
        // Comes after avviaSet1 because the line-up rows exist only from then on. The row of
        // position 5 keeps its starter and just notes the libero standing in for him.
        f.sql(QStringLiteral("UPDATE tblFormazione SET FormazioneCambioNumeroMagliaLibero = 10 WHERE "
                             "FormazioneSquadraAB = 'A' AND FormazionePosizione = 5"));
        RefereeNotifier& e = f.engine();
        // The SQL above went past the engine, so its state still holds the line-up without the
        // libero until this load.
        e.loadGaraData(EngineFixture::kGaraId);

        // A side-out: A rotates, the libero reaches zone 4 and leaves at once.
        const qint64 prima = f.ultimoSincro();
        QCOMPARE(punto(f, "C"), Esito::fatto());
        const QList<Scout> ev = f.eventi(1);
        QCOMPARE(descrivi(ev.at(ev.size() - 2)), descrivi(Riga{"A", 1, ora(f), "C", 1, 0, 1, 0, "A", "PT", "", false}));
        // The chained row has the time, score, offsets and server of the point before it. Its
        // details name the libero twice: 10 is the roster number, 15 the number he wears.
        QCOMPARE(descrivi(ev.last()), descrivi(Riga{"A", 1, ora(f), "C", 1, 0, 1, 0, "A", "LO",
                                                    "AtletaId_In=5&AtletaId_Out=10&AtletaId_OutX=15", true}));
        const QStringList items = f.coda(prima);
        // Point and libero exit are separate items, and the point has to come first, as in the
        // event table.
        QCOMPARE(items.size(), 2);
        QCOMPARE(EngineFixture::parametro(items[0], "ScoutAzioneTipo"), QStringLiteral("'PT'"));
        QCOMPARE(EngineFixture::parametro(items[1], "ScoutAzioneTipo"), QStringLiteral("'LO'"));
        QCOMPARE(EngineFixture::parametro(items[1], "ScoutRicorsivo"), QStringLiteral("1"));
        for (const Formazione& r : e.state().formazioniSquadra(QStringLiteral("A")))
            QVERIFY(!r.cambioNumeroMagliaLibero);
        // The text for the referee shows 15, the shirt seen on court, and not the roster number
        // 10.
        QCOMPARE(e.state().liberoAutoOutMessage.value_or(QString()),
                 QStringLiteral("Il libero della squadra A con maglia 15 è arrivato in prima linea.\nÈ stato eseguito il "
                                "comando Libero Out ed è rientrato l'atleta con maglia 5"));
        // This notice follows from the libero's exit: shirt 5, who comes back in, was made captain
        // at the top of the test.
        QCOMPARE(e.state().capitanoAutoAlertMessage.value_or(QString()),
                 QStringLiteral("Entra in campo il capitano della squadra Volley Lago"));
        // The chained LO does not decide the server.
        QCOMPARE(e.state().possessoPallaAB(), QStringLiteral("A"));
        // B lost the serve, has libero 30 on the bench and none on court.
        QVERIFY(e.state().suggerimentoLibero);
        // The same team is given in both codes in use, A or B and C or O; in this fixture B is the
        // away team.
        QCOMPARE(e.state().suggerimentoLibero->squadraAB, QStringLiteral("B"));
        QCOMPARE(e.state().suggerimentoLibero->squadraCO, QStringLiteral("O"));

        // Notices stay through a reload of the same match until cleared.
        e.loadGaraData(EngineFixture::kGaraId);
        QVERIFY(e.state().liberoAutoOutMessage);
        e.clearLiberoAutoOutMessage();
        e.clearCapitanoAutoAlertMessage();
        e.clearSuggerimentoLibero();
        // The three notices are independent, each with its own clear call; none may be left behind
        // by the others.
        QVERIFY(!e.state().liberoAutoOutMessage && !e.state().capitanoAutoAlertMessage && !e.state().suggerimentoLibero);

        // With its libero excluded, a team that loses the serve gets no suggestion.
        f.sql(QStringLiteral("UPDATE tblAtleta SET AtletaEscluso = 1 WHERE AtletaCasa = 1 AND AtletaNumeroMaglia IN (10, 11)"));
        QCOMPARE(punto(f, "O"), Esito::fatto());
        QVERIFY(!e.state().suggerimentoLibero);

        // The liberos are read again once a roster row changes on the connection, whoever wrote it;
        // a change rolled back counts for nothing. B loses the serve each time.
        const auto bPerdeIlServizio = [&] {
            // Prepares one clean case: B must be serving first, so if A serves, an O point moves
            // the serve. The old suggestion is cleared next, so that whatever is found after the C
            // point was produced by that very side-out.
            if (e.state().possessoPallaAB() != QLatin1String("B"))
                QCOMPARE(punto(f, "O"), Esito::fatto());
            e.clearSuggerimentoLibero();
            QCOMPARE(punto(f, "C"), Esito::fatto());
        };
        bPerdeIlServizio();
        QVERIFY(e.state().suggerimentoLibero);
        QCOMPARE(e.state().suggerimentoLibero->squadraAB, QStringLiteral("B"));
        const QString liberiB = QStringLiteral("AtletaCasa = 0 AND (AtletaLibero1 = 1 OR AtletaLibero2 = 1)");
        // The same side-out is played with B's liberos excluded, then readmitted. The answer has
        // to follow each time, which a roster kept from the first reading would not allow.
        f.sql(QStringLiteral("UPDATE tblAtleta SET AtletaEscluso = 1 WHERE ") + liberiB);
        bPerdeIlServizio();
        QVERIFY(!e.state().suggerimentoLibero);
        f.sql(QStringLiteral("UPDATE tblAtleta SET AtletaEscluso = 0 WHERE ") + liberiB);
        bPerdeIlServizio();
        QVERIFY(e.state().suggerimentoLibero);
        QSqlDatabase db = f.db();
        // The exclusion is written and rolled back before the next rally, so the liberos are still
        // available and the suggestion must appear.
        QVERIFY(db.transaction());
        f.sql(QStringLiteral("UPDATE tblAtleta SET AtletaEscluso = 1 WHERE ") + liberiB);
        QVERIFY(db.rollback());
        bPerdeIlServizio();
        QVERIFY(e.state().suggerimentoLibero);
    }

    void serveLimit()
    {
        EngineFixture f;
        // The values passed to crea replace columns of the match row; here a turn may have no more
        // than 3 serves.
        QVERIFY(f.crea({{QStringLiteral("GaraMaxBattutePerTurno"), 3}}));
        avviaSet1(f);
        RefereeNotifier& e = f.engine();
        QVERIFY(punto(f, "C").isFatto());
        QVERIFY(punto(f, "C").isFatto());
        // The count covers the current turn only: two points scored by A on its own serve give 2.
        QCOMPARE(e.state().battuteTurnoCorrente(), 2);
        const qint64 prima = f.ultimoSincro();
        QCOMPARE(punto(f, "C"), Esito::fatto());
        const QList<Scout> ev = f.eventi(1);
        // The third serve reaches the limit, so after the PT row comes a CP row. The score stays
        // 3-0, but the away team takes the serve and rotates (offset 0 to 1), just as it would
        // after winning a rally.
        QCOMPARE(descrivi(ev.last()), descrivi(Riga{"A", 1, ora(f), "O", 3, 0, 0, 1, "B", "CP", "MaxBattute=3", false}));
        QCOMPARE(f.coda(prima).size(), 2);
        // The time is 18:00:03, three points of one second each after the start at 18:00:00. The
        // CP item follows the item of the point and names the team that receives the ball.
        QCOMPARE(salvaScout(f.coda(prima)[1]),
                 QStringLiteral("ScoutSquadraSxAB=%27A%27&ScoutNumeroSet=1&ScoutDataOra=%2720260307%2018%3A00%3A03%27"
                                "&ScoutSquadra=%27O%27&ScoutPuntiCasa=3&ScoutPuntiOspite=0&ScoutFormazioneCasaOffset=0"
                                "&ScoutFormazioneOspiteOffset=1&ScoutPossessoPallaAB=%27B%27&ScoutAzioneTipo=%27CP%27"
                                "&ScoutAzioneVars=%27MaxBattute%3D3%27&ScoutRicorsivo=0&SetStato=1&SetTerminato=0"));
        QCOMPARE(e.state().cambioPallaAutoMessage.value_or(QString()),
                 QStringLiteral("Raggiunto il limite di 3 battute per turno.\nLa palla passa a Pallavolo Colle "
                                "(squadra B), senza assegnazione di punto."));
        QCOMPARE(e.state().possessoPallaAB(), QStringLiteral("B"));
        // The new server's turn starts from zero; without the reset B would be stopped too early.
        QCOMPARE(e.state().battuteTurnoCorrente(), 0);
        // B now serves: its point keeps the serve without rotating.
        QVERIFY(punto(f, "O").isFatto());
        QCOMPARE(descrivi(f.eventi(1).last()), descrivi(Riga{"A", 1, ora(f), "O", 3, 1, 0, 1, "B", "PT", "", false}));
        QCOMPARE(e.state().battuteTurnoCorrente(), 1);
    }

    // Starts from a match at 2-2 written by SQL and covers what only the deciding set has: choice
    // of sides, the court change at 8 points, the end at 15 and the closing of the match.
    void decidingSetCourtChangeAndMatchEnd()
    {
        EngineFixture f;
        QVERIFY(f.crea({{QStringLiteral("GaraStato"), 1}, {QStringLiteral("GaraRifStatoReferto"), 2},
                        {QStringLiteral("GaraPuntiCasa"), 2}, {QStringLiteral("GaraPuntiOspite"), 2}}));
        // Four sets played (2-2); set 5 waits for its coin toss.
        for (int n = 1; n <= 4; ++n) {
            // Odd sets end 25-20 and even ones 20-25, which gives the two sets each that the match
            // row states.
            f.sql(QStringLiteral("INSERT INTO tblSet (SetRifGara, SetNumero, SetPuntiCasa, SetPuntiOspite, SetSquadraSxAB, "
                                 "SetPossessoPallaAB, SetDecisivo, SetTerminato, SetStato) VALUES (?, ?, ?, ?, 'A', 'A', 0, "
                                 "1, 2)"),
                  {EngineFixture::kGaraId, n, n % 2 ? 25 : 20, n % 2 ? 20 : 25});
        }
        f.sql(QStringLiteral("INSERT INTO tblSet (SetRifGara, SetNumero, SetPuntiCasa, SetPuntiOspite, SetSquadraSxAB, "
                             "SetPossessoPallaAB, SetDecisivo, SetTerminato, SetStato) VALUES (?, 5, 0, 0, '', '', 1, 0, 0)"),
              {EngineFixture::kGaraId});
        f.rendiCorrente();
        RefereeNotifier& e = f.engine();
        e.loadGaraData(EngineFixture::kGaraId);
        // The load goes to the first set still to be played, not to set 1.
        QCOMPARE(e.state().currentSetNumber, 5);
        f.formazioni(5);

        // Sides first: the AC row carries the letter and nothing else.
        f.clock->advanceMs(1000);
        // A letter other than A or B is refused and must leave no row: the count of 1 a few lines
        // below covers only the valid call.
        QCOMPARE(e.assegnaCampo(QStringLiteral("X")), Esito::rifiutato());
        QCOMPARE(e.assegnaCampo(QStringLiteral("B")), Esito::fatto());
        QCOMPARE(descrivi(f.eventi(5).last()),
                 descrivi(Riga{"B", 5, ora(f), std::nullopt, 0, 0, 0, 0, "", "AC", "", false}));
        QCOMPARE(f.eventi(5).size(), 1);
        // No first server yet: the tossed deciding set does not start.
        QVERIFY(e.iniziaSet(f.clock->now()).isRifiutato());
        QCOMPARE(e.state().currentSet()->stato, 0);
        QCOMPARE(e.setPossessoPalla(QStringLiteral("A")), Esito::fatto());
        QCOMPARE(e.iniziaSet(f.clock->now()), Esito::fatto());

        for (int i = 0; i < 7; ++i)
            QVERIFY(punto(f, "C").isFatto());
        // At 7-0 nothing has happened yet; the change belongs to the eighth point.
        QVERIFY(!e.state().cambioCampoAutoMessage);
        const qint64 prima = f.ultimoSincro();
        QVERIFY(punto(f, "C").isFatto()); // 8-0: the teams change court once
        const QList<Scout> ev = f.eventi(5);
        // The change is a row of its own after the point, with no team. The point before it still
        // has B in the first column, the CC row already has A, and the set continues from there.
        QCOMPARE(descrivi(ev.last()), descrivi(Riga{"A", 5, ora(f), std::nullopt, 8, 0, 0, 0, "A", "CC", "", true}));
        QCOMPARE(ev.at(ev.size() - 2).azioneTipo, QStringLiteral("PT"));
        QCOMPARE(ev.at(ev.size() - 2).squadraSxAB, QStringLiteral("B"));
        QCOMPARE(f.coda(prima).size(), 2);
        QCOMPARE(EngineFixture::parametro(f.coda(prima)[1], "ScoutSquadraSxAB"), QStringLiteral("'A'"));
        QCOMPARE(EngineFixture::parametro(f.coda(prima)[1], "SetTerminato"), QStringLiteral("0"));
        QCOMPARE(e.state().cambioCampoAutoMessage.value_or(QString()), QStringLiteral("Si effettua il cambio campo."));
        QCOMPARE(e.state().currentSet()->squadraSxAB, QStringLiteral("A"));
        for (int i = 0; i < 6; ++i)
            QVERIFY(punto(f, "O").isFatto()); // the away team also reaches 8: no second change
        QVERIFY(punto(f, "C").isFatto());
        // From 8-0 the score has moved on to 9-6 with one side-out in each direction, and the
        // court change must still have been written only once.
        int cambi = 0;
        for (const Scout& s : f.eventi(5))
            cambi += s.azioneTipo == QLatin1String("CC");
        QCOMPARE(cambi, 1);
        QCOMPARE(f.eventi(5).last().squadraSxAB, QStringLiteral("A"));

        // To 15 points: the deciding set ends the match.
        while (!e.state().fineSetPending)
            QVERIFY(punto(f, "C").isFatto());
        // Six more home points lead from 9-6 to 15-6. The end arrives at 15 here, while set 1 of
        // the first test needed 25.
        QCOMPARE(e.state().fineSetPending->puntiCasa, 15);
        QVERIFY(e.state().fineSetPending->garaTerminata);
        QCOMPARE(e.confermaFineSet(QStringLiteral("20:40")), Esito::fatto());
        const Gara g = f.gara();
        // Confirming the last set also closes the match: state 2, the home sets go from 2 to 3,
        // and the end time is the one typed in.
        QCOMPARE(g.stato, 2);
        QCOMPARE(g.puntiCasa, 3);
        QCOMPARE(g.dataOraFine.value_or(QString()), QStringLiteral("2026-03-07 20:40:00"));
        // No further set is opened once the match is decided, so the current one stays 5.
        QCOMPARE(e.state().sets.size(), 5);
        QCOMPARE(e.state().currentSetNumber, 5);
    }

    // Checks that a point earned for the following set survives the end of this one, the opening
    // of the next and its start.
    void carriedPenaltyPoints()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        avviaSet1(f);
        RefereeNotifier& e = f.engine();
        for (int i = 0; i < 24; ++i)
            QVERIFY(punto(f, "C").isFatto());
        // The away team's delay penalty gives home the 25th point and one point for the next set.
        f.clock->advanceMs(1000);
        // The penalty is written straight into the tables, set row and event together, since the
        // score and the event that explains it must agree when the engine loads them.
        f.sql(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = 25, SetPuntiSetSuccessivoCasa = 1 WHERE SetNumero = 1"));
        f.sql(QStringLiteral("INSERT INTO tblScout (ScoutRifGara, ScoutSquadraSxAB, ScoutNumeroSet, ScoutDataOra, "
                             "ScoutSquadra, ScoutPuntiCasa, ScoutPuntiOspite, ScoutFormazioneCasaOffset, "
                             "ScoutFormazioneOspiteOffset, ScoutPossessoPallaAB, ScoutAzioneTipo, ScoutAzioneVars, "
                             "ScoutRicorsivo) VALUES (?, 'A', 1, ?, 'O', 25, 0, 0, 0, 'A', 'RG', "
                             "'ppsc=1&SetPuntiCasa=25&SetPuntiOspite=0&PuntoPenalita=1&Punteggio=0:24', 0)"),
              {EngineFixture::kGaraId, ora(f)});
        // No point is registered after the penalty, so the pending end has to be worked out by the
        // load from the stored 25-0.
        e.loadGaraData(EngineFixture::kGaraId);
        QVERIFY(e.state().fineSetPending);
        // The sanctioned team is the away one, while the extra point goes to the home team: the
        // two fields name opposite sides.
        QCOMPARE(e.state().fineSetPending->squadraSanzionataCO.value_or(QString()), QStringLiteral("O"));
        QCOMPARE(e.state().fineSetPending->puntiNextSetCasa, 1);
        QCOMPARE(e.confermaFineSet(QStringLiteral("18:30")), Esito::fatto());
        QCOMPARE(e.state().sets.first().puntiSetSuccessivoCasa.value_or(-1), 1);
        // Set 1 keeps its record of the carried point and set 2 opens at 1-0 instead of 0-0.
        QCOMPARE(e.state().currentSet()->puntiCasa.value_or(-1), 1);
        f.formazioni(2);
        QCOMPARE(e.iniziaSet(f.clock->now()), Esito::fatto());
        // Starting the set must not reset the score: both the set and its SS row keep the carried
        // point.
        QCOMPARE(e.state().currentSet()->puntiCasa.value_or(-1), 1);
        QCOMPARE(e.state().currentSet()->puntiOspite.value_or(-1), 0);
        const Scout ss = f.eventi(2).last();
        QCOMPARE(ss.azioneTipo, QStringLiteral("SS"));
        QCOMPARE(ss.puntiCasa, 1);
        QCOMPARE(ss.possessoPallaAB, QStringLiteral("B"));
    }

    // Goes through the line-up actions one after the other on the same match, so each expected
    // line-up builds on the one before; moving a step changes the ones that follow.
    void lineUpEditing()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        e.loadGaraData(EngineFixture::kGaraId);
        const qint64 prima = f.ultimoSincro();
        // Shirts 10 to 15 go to places 1 to 6, one call and one queue item each.
        for (int p = 1; p <= 6; ++p)
            QCOMPARE(e.insFormazione(QStringLiteral("A"), 9 + p, p), Esito::fatto());
        // Entering 9 where 12 stands replaces it on the same row.
        QCOMPARE(e.insFormazione(QStringLiteral("A"), 9, 3), Esito::fatto());
        // Reads the engine's state, not the table, and gives place:shirt pairs. An empty place
        // whose row was removed is missing from the text, while a row with shirt 0 shows as 6:0.
        auto maglie = [&](const QString& ab) {
            QStringList out;
            for (const Formazione& r : e.state().formazioniSquadra(ab))
                out << QStringLiteral("%1:%2").arg(r.posizione).arg(r.numeroMaglia);
            return out.join(' ');
        };
        QCOMPARE(maglie("A"), QStringLiteral("1:10 2:11 3:9 4:13 5:14 6:15"));
        QStringList items = f.coda(prima);
        // Six entries plus the replacement: replacing a shirt queues a single item and no separate
        // removal.
        QCOMPARE(items.size(), 7);
        QCOMPARE(EngineFixture::parametro(items.last(), "cosa"), QStringLiteral("InsFormazione"));
        QCOMPARE(EngineFixture::parametro(items.last(), "maglia"), QStringLiteral("9"));
        QCOMPARE(EngineFixture::parametro(items.last(), "posizione"), QStringLiteral("3"));
        QCOMPARE(EngineFixture::parametro(items.last(), "SquadraAB"), QStringLiteral("A"));

        // Puts 12 back in place 3, so the rotations start from 10 to 15 in order.
        QCOMPARE(e.insFormazione(QStringLiteral("A"), 12, 3), Esito::fatto());
        // Every shirt moves down one place and the one in place 1 goes to 6: 11 passes from 2 to
        // 1, and 10 ends up in 6.
        QCOMPARE(e.ruotaFormazioneDX(QStringLiteral("A")), Esito::fatto());
        QCOMPARE(maglie("A"), QStringLiteral("1:11 2:12 3:13 4:14 5:15 6:10"));
        // The first call undoes the rotation above; the second goes one step further, so 15 passes
        // from place 6 to 1.
        QCOMPARE(e.ruotaFormazioneSX(QStringLiteral("A")), Esito::fatto());
        QCOMPARE(e.ruotaFormazioneSX(QStringLiteral("A")), Esito::fatto());
        QCOMPARE(maglie("A"), QStringLiteral("1:15 2:10 3:11 4:12 5:13 6:14"));

        // Rotating an empty line-up queues nothing.
        const qint64 vuota = f.ultimoSincro();
        QCOMPARE(e.ruotaFormazioneDX(QStringLiteral("B")), Esito::rifiutato());
        QCOMPARE(f.coda(vuota).size(), 0);

        // A previous line-up replaces the whole team; a shorter one leaves places empty.
        const qint64 prec = f.ultimoSincro();
        // The six places travel in one item as p1 to p6, unlike insFormazione, which queues one
        // item per shirt.
        QCOMPARE(e.caricaFormazionePrec(QStringLiteral("B"), {{1, 21}, {2, 22}, {3, 23}, {4, 24}, {5, 25}, {6, 26}}),
                 Esito::fatto());
        QCOMPARE(maglie("B"), QStringLiteral("1:21 2:22 3:23 4:24 5:25 6:26"));
        items = f.coda(prec);
        QCOMPARE(items.size(), 1);
        QVERIFY(items[0].contains(QStringLiteral("cosa=InsFormazionePrec&SetNumero=1&SquadraAB=B&p1=21&p2=22&p3=23"
                                                 "&p4=24&p5=25&p6=26&")));
        // Both shirt and place are given. The row goes away, and five places are enough to make
        // the line-up incomplete.
        QCOMPARE(e.cancFormazione(QStringLiteral("B"), 26, 6), Esito::fatto());
        QCOMPARE(maglie("B"), QStringLiteral("1:21 2:22 3:23 4:24 5:25"));
        QVERIFY(!e.state().isFormazioneCompleta(QStringLiteral("B")));
        QVERIFY(e.state().isFormazioneCompleta(QStringLiteral("A")));
        QCOMPARE(e.svuotaFormazione(QStringLiteral("B")), Esito::fatto());
        QCOMPARE(maglie("B"), QString());

        // Correcting a starter before the set: only that row, Punteggio null.
        const qint64 corr = f.ultimoSincro();
        // Shirt 7 comes in for 13, which stands in place 5. The first number is the one entering
        // and the second the one leaving, as AtletaId_In and AtletaId_Out confirm.
        QCOMPARE(e.modificaFormazioneAtleta(7, 13, false, QStringLiteral("A")), Esito::fatto());
        QCOMPARE(maglie("A"), QStringLiteral("1:15 2:10 3:11 4:12 5:7 6:14"));
        items = f.coda(corr);
        QCOMPARE(items.size(), 1);
        QCOMPARE(EngineFixture::parametro(items[0], "cosa"), QStringLiteral("ModificaFormazioneAtleta"));
        QCOMPARE(EngineFixture::parametro(items[0], "Punteggio"), QStringLiteral("null"));
        // The clock has not moved in this test, so the item still has the fixture's starting time.
        QCOMPARE(EngineFixture::parametro(items[0], "DataOra"), QStringLiteral("'20260307 18:00:00'"));
        QCOMPARE(EngineFixture::parametro(items[0], "vars"), QStringLiteral("AtletaId_In=7&AtletaId_Out=13"));
        QCOMPARE(EngineFixture::parametro(items[0], "AtletaId_In"), QStringLiteral("7"));
        QCOMPARE(EngineFixture::parametro(items[0], "AtletaId_Out"), QStringLiteral("13"));

        // Swapping two starters while another place is empty (shirt 0): only the two rows change.
        f.sql(QStringLiteral("UPDATE tblFormazione SET FormazioneNumeroMaglia = 0 WHERE FormazioneSquadraAB = 'A' AND "
                             "FormazionePosizione = 6"));
        e.loadGaraData(EngineFixture::kGaraId);
        // With true both shirts are already on court and trade places: 15 in place 1 and 10 in
        // place 2 become 10 and 15. Place 6 must keep its 0.
        QCOMPARE(e.modificaFormazioneAtleta(10, 15, true, QStringLiteral("A")), Esito::fatto());
        QCOMPARE(maglie("A"), QStringLiteral("1:10 2:15 3:11 4:12 5:7 6:0"));

        // During the set the score goes in quotes.
        f.sql(QStringLiteral("UPDATE tblSet SET SetStato = 1, SetPuntiCasa = 5, SetPuntiOspite = 3 WHERE SetNumero = 1"));
        e.loadGaraData(EngineFixture::kGaraId);
        const qint64 durante = f.ultimoSincro();
        QCOMPARE(e.modificaFormazioneAtleta(16, 7, false, QStringLiteral("A")), Esito::fatto());
        QCOMPARE(EngineFixture::parametro(f.coda(durante)[0], "Punteggio"), QStringLiteral("'5-3'"));
    }

    // Plays three sets through engine actions alone, without line-ups written by the fixture, then
    // reopens the finished match with a golden set.
    void wholeMatchThroughTheEngine()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        e.loadGaraData(EngineFixture::kGaraId);
        for (int set = 1; set <= 3; ++set) {
            QCOMPARE(e.state().currentSetNumber, set);
            if (set == 1) {
                // The first set is filled shirt by shirt, the later ones from a previous line-up,
                // so both ways of entry are proved to lead to a set that can start.
                for (int p = 1; p <= 6; ++p) {
                    QCOMPARE(e.insFormazione(QStringLiteral("A"), p, p), Esito::fatto());
                    QCOMPARE(e.insFormazione(QStringLiteral("B"), 20 + p, p), Esito::fatto());
                }
                // Chosen only for set 1: sets 2 and 3 start with the server the engine set when it
                // opened them.
                QCOMPARE(e.setPossessoPalla(QStringLiteral("B")), Esito::fatto());
            } else {
                QCOMPARE(e.caricaFormazionePrec(QStringLiteral("A"), {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}),
                         Esito::fatto());
                QCOMPARE(e.caricaFormazionePrec(QStringLiteral("B"),
                                                {{1, 21}, {2, 22}, {3, 23}, {4, 24}, {5, 25}, {6, 26}}),
                         Esito::fatto());
            }
            QVERIFY(e.state().isFormazioneCompleta(QStringLiteral("A")));
            f.clock->advanceMs(1000);
            QCOMPARE(e.iniziaSet(f.clock->now()), Esito::fatto());
            int rally = 0;
            while (!e.state().fineSetPending) {
                // The pattern is C, C, O: twelve rounds give 24-12 and the next rally 25-12, so
                // each set ends after 37 rallies.
                QCOMPARE(punto(f, rally % 3 == 2 ? "O" : "C"), Esito::fatto());
                ++rally;
            }
            // Only the third home set decides the match; the flag must stay false in the first
            // two.
            QCOMPARE(e.state().fineSetPending->garaTerminata, set == 3);
            QCOMPARE(e.confermaFineSet(QStringLiteral("19:0%1").arg(set)), Esito::fatto());
        }
        const Gara g = f.gara();
        QCOMPARE(g.stato, 2);
        QCOMPARE(g.puntiCasa, 3);
        QCOMPARE(g.puntiOspite, 0);
        QCOMPARE(e.state().setVintiCasa(), 3);
        QCOMPARE(e.state().sets.size(), 3);
        QCOMPARE(e.state().currentSetNumber, 3);
        // Loaded again, a finished match shows its last set, with no end pending.
        e.loadGaraData(EngineFixture::kGaraId);
        QCOMPARE(e.state().currentSetNumber, 3);
        QVERIFY(!e.state().fineSetPending);
        // The finished match refuses further points.
        QCOMPARE(punto(f, "C"), Esito::rifiutato());
        QCOMPARE(e.state().currentSet()->puntiCasa.value_or(0), 25);
        // Every event went to the queue, in order.
        const auto all = e.loadAllScouts();
        QVERIFY(all.isFatto());
        int salvaScout = 0;
        // Counting SalvaScout items against all stored events shows both a row without its item
        // and an item without its row. Items of other kinds, such as line-ups, are not events and
        // are left out.
        for (const QString& item : f.coda())
            salvaScout += EngineFixture::parametro(item, "cosa") == QLatin1String("SalvaScout");
        QCOMPARE(salvaScout, all->size());

        // The golden set reopens the match with a new deciding set.
        const auto n = e.creaGoldenSet(g);
        QVERIFY(n.isFatto());
        // The number continues after the three sets played. The match goes back to state 1 and
        // loses its end time, since it is in play again.
        QCOMPARE(*n, 4);
        QCOMPARE(f.gara().stato, 1);
        QVERIFY(!f.gara().dataOraFine);
        const auto oss = e.loadOsservazioni(EngineFixture::kGaraId);
        QVERIFY(oss.isFatto());
        QCOMPARE(oss->size(), 1);
        QCOMPARE(oss->first().testo.value_or(QString()), QStringLiteral("Si disputa SET DI SPAREGGIO (vedi referto n° 2)"));
        QCOMPARE(oss->first().dataOra.value_or(QString()).size(), 8);
        // Going back two from the last number yields the last two items: the new set first, then
        // the observation that explains it.
        const QStringList fine = f.coda(f.ultimoSincro() - 2);
        QCOMPARE(EngineFixture::parametro(fine[0], "cosa"), QStringLiteral("InsSet"));
        QCOMPARE(EngineFixture::parametro(fine[0], "SetDecisivo"), QStringLiteral("1"));
        QCOMPARE(EngineFixture::parametro(fine[1], "cosa"), QStringLiteral("SalvaOsservazione"));
        QCOMPARE(EngineFixture::parametro(fine[1], "OsservazioneGoldenSet"), QStringLiteral("1"));

        // The away team wins the golden set: it decides a tie between two matches and is no set of
        // this one, so the sets won that every screen reads stay those of the match row.
        f.rendiCorrente();
        e.loadGaraData(EngineFixture::kGaraId);
        QCOMPARE(e.state().currentSetNumber, 4);
        // The golden set is a deciding set, so the sides are assigned before the server, as in set
        // 5 of the earlier test.
        QCOMPARE(e.assegnaCampo(QStringLiteral("A")), Esito::fatto());
        f.formazioni(4);
        MotoreInterno::reloadCurrentSetData(e);
        QCOMPARE(e.setPossessoPalla(QStringLiteral("B")), Esito::fatto());
        f.clock->advanceMs(1000);
        QCOMPARE(e.iniziaSet(f.clock->now()), Esito::fatto());
        while (!e.state().fineSetPending)
            QCOMPARE(punto(f, "O"), Esito::fatto());
        QCOMPARE(e.confermaFineSet(QStringLiteral("19:40")), Esito::fatto());
        // The result goes into a column of its own. The match stays 3-0, and the sets won in the
        // state must agree with it even though the away team has just won set 4.
        QVERIFY(f.gara().goldenSetOspite.value_or(0) > 0);
        QCOMPARE(f.gara().puntiCasa, 3);
        QCOMPARE(f.gara().puntiOspite, 0);
        QCOMPARE(e.state().setVintiCasa(), 3);
        QCOMPARE(e.state().setVintiOspite(), 0);
    }

    // Covers the two ways back: from an end not yet confirmed, and from the following set after
    // the confirmation.
    void cancellingSetEnds()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        avviaSet1(f);
        RefereeNotifier& e = f.engine();
        for (int i = 0; i < 25; ++i)
            QVERIFY(punto(f, "C").isFatto());
        QVERIFY(e.state().fineSetPending);
        // Cancelling the pending end takes the last point back.
        QCOMPARE(e.annullaFineSet(), Esito::fatto());
        QVERIFY(!e.state().fineSetPending);
        // 25-0 becomes 24-0: the end cannot be cancelled while keeping the point that caused it,
        // or it would be pending again at once.
        QCOMPARE(e.state().currentSet()->puntiCasa.value_or(0), 24);
        QVERIFY(punto(f, "C").isFatto());
        QVERIFY(e.state().fineSetPending);
        QCOMPARE(e.confermaFineSet(QStringLiteral("18:40")), Esito::fatto());
        QCOMPARE(e.state().currentSetNumber, 2);
        // From set 2 back to set 1: its end and its last point are undone, set 2 is gone.
        QCOMPARE(e.annullaFineSetPrecedente(), Esito::fatto());
        QCOMPARE(e.state().currentSetNumber, 1);
        QCOMPARE(e.state().sets.size(), 1);
        // Set 1 is in play again, not merely shown, and the match row gives back the set it had
        // counted.
        QCOMPARE(e.state().currentSet()->stato, 1);
        QCOMPARE(e.state().currentSet()->puntiCasa.value_or(0), 24);
        QVERIFY(!e.state().fineSetPending);
        QCOMPARE(f.gara().puntiCasa, 0);
        // In set 1 there is no previous set to go back to.
        QCOMPARE(e.annullaFineSetPrecedente(), Esito::rifiutato());
        QCOMPARE(e.state().currentSetNumber, 1);
    }

    void loadingEdges()
    {
        EngineFixture f;
        // With this column overridden the load creates no set, unlike the load in avviaSet1, which
        // finds one right after it.
        QVERIFY(f.crea({{QStringLiteral("GaraSquadraOspiteFirmaCapitano"), QString()}}));
        RefereeNotifier& e = f.engine();
        e.loadGaraData(EngineFixture::kGaraId);
        QVERIFY(e.state().sets.isEmpty());
        // The current number is 1 even with no set at all, so code that needs a set has to test
        // currentSet() and not the number.
        QCOMPARE(e.state().currentSetNumber, 1);
        QVERIFY(!e.state().currentSet());
        QVERIFY(!e.state().isLoading);
        QCOMPARE(e.state().garaId.value_or(0), EngineFixture::kGaraId);
        // Without a set nothing is written.
        QCOMPARE(punto(f, "C"), Esito::rifiutato());
        QCOMPARE(f.eventi().size(), 0);
        // With no database the load keeps an error text.
        f.scope->get<DatabaseHelper>().closePlatformDatabase();
        e.loadGaraData(EngineFixture::kGaraId);
        QVERIFY(e.state().errorMessage.value_or(QString()).startsWith(QStringLiteral("Errore caricamento dati gara: ")));
        // The loading flag must drop on the failed path too, otherwise the state would look as if
        // the load were still running.
        QVERIFY(!e.state().isLoading);
    }

    // An event and its queue item are stored together or not at all. A trigger makes the second of
    // the two writes fail.
    void queueFailureRollsTheActionBack()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        avviaSet1(f);
        RefereeNotifier& e = f.engine();
        const int eventi = static_cast<int>(f.eventi(1).size());
        // The queue refuses every new item: the point must not be stored without its item.
        QCOMPARE(f.sql(QStringLiteral("CREATE TRIGGER rifiuta BEFORE INSERT ON tblSincro BEGIN "
                                      "SELECT RAISE(ABORT, 'coda piena'); END")),
                 QString());
        QVERIFY(punto(f, "C").isFallito());
        QCOMPARE(f.eventi(1).size(), eventi);
        // The table is read directly, and the state right after it: the rollback must leave both
        // at the score before the point, or the screen and the database would disagree.
        QCOMPARE(f.righe(QStringLiteral("SELECT SetPuntiCasa FROM tblSet WHERE SetNumero = 1")).first().value(
                     QStringLiteral("SetPuntiCasa")).toInt(),
                 0);
        QCOMPARE(e.state().currentSet()->puntiCasa.value_or(0), 0);
        QCOMPARE(e.state().currentScouts.size(), eventi);
        // Once the queue works again, the point goes through with its item.
        QCOMPARE(f.sql(QStringLiteral("DROP TRIGGER rifiuta")), QString());
        const qint64 sincro = f.ultimoSincro();
        QCOMPARE(punto(f, "C"), Esito::fatto());
        QCOMPARE(f.eventi(1).size(), eventi + 1);
        QCOMPARE(f.coda(sincro).size(), 1);
    }

    // Starts two user actions, the second while the first is still waiting, and checks that only
    // the first one runs.
    void singleActionGuard()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        avviaSet1(f);
        RefereeNotifier& e = f.engine();
        QTimer timer;
        int eseguite = 0;
        // The lambda captures timer and counter by reference and is itself a coroutine, so it has
        // to live as long as the tasks made from it; here all of them are locals of the same test.
        auto lenta = [&]() -> QCoro::Task<Esito> {
            ++eseguite;
            timer.start(5);
            // Suspends the action halfway and hands control back to the test, which is what leaves
            // room for the second attempt.
            co_await qCoro(&timer, &QTimer::timeout);
            co_return e.registraPunto(QStringLiteral("C"));
        };
        // A QCoro task starts running as soon as it is called, so at this point the first action
        // has reached its wait and the engine is already busy.
        auto prima = e.eseguiAzioneUtente(lenta);
        QVERIFY(e.isBusy());
        auto seconda = e.eseguiAzioneUtente(lenta);
        const EsitoAzione esito2 = QCoro::waitFor(seconda);
        // The second attempt is turned away, not queued: eseguita is false and its esito says
        // nothing about a point.
        QVERIFY(!esito2.eseguita);
        // waitFor runs the event loop, which lets the timer fire and the first action finish.
        const EsitoAzione esito1 = QCoro::waitFor(prima);
        QVERIFY(esito1.eseguita);
        QCOMPARE(esito1.esito, Esito::fatto());
        // Had the second call entered the action, this would be 2 and the score below could be 2
        // as well.
        QCOMPARE(eseguite, 1);
        QVERIFY(!e.isBusy());
        QCOMPARE(e.state().currentSet()->puntiCasa.value_or(0), 1);
    }
};

// Creates a QCoreApplication without any GUI; singleActionGuard needs its event loop for the
// timer.
QTEST_GUILESS_MAIN(TestRefereeEngine)
#include "test_referee_engine.moc"
