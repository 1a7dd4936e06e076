/*
 * Checks what RefereeState and RefereeScouts derive from a list of match events: who serves, how
 * long the serving turn has lasted, which points carry over, and which shirts are barred. Events
 * are written as short texts that ev() and evs() turn into Scout values, and set() builds the
 * matching SetGara. Each test fills a fresh RefereeState by assigning its fields and then queries
 * it, so event order in the lists matters and nothing passes between tests. The last tests cover
 * line-ups, the copyWith rules and sets that begin with a toss.
 */
#include "providers/referee_provider/referee_rules.h"
#include "providers/referee_provider/referee_state.h"

#include <QtTest>

namespace {

// An event from a compact text: "code team server [chained] [details]", e.g. "PT C A", "LO C A * x=1".
Scout ev(const QString& testo)
{
    // Fields are found by position, and QStringList::value returns an empty string past the end,
    // so trailing parts can be left out. Details sit in the fifth place, so an event that has them
    // but is not chained needs a "-" before them. They cannot contain a space.
    const QStringList p = testo.split(QLatin1Char(' '));
    Scout s;
    s.azioneTipo = p.value(0);
    // A "-" leaves squadra at its default rather than storing the dash as a team.
    if (p.value(1) != QLatin1String("-"))
        s.squadra = p.value(1);
    s.possessoPallaAB = p.value(2) == QLatin1String("-") ? QString() : p.value(2);
    s.ricorsivo = p.value(3) == QLatin1String("*");
    s.azioneVars = p.value(4);
    return s;
}

QList<Scout> evs(const QStringList& righe)
{
    QList<Scout> out;
    for (const QString& r : righe)
        out << ev(r);
    return out;
}

SetGara set(int numero, int casa, int ospite, bool terminato, const QString& servizio = QStringLiteral("A"))
{
    SetGara s;
    s.numero = numero;
    s.puntiCasa = casa;
    s.puntiOspite = ospite;
    s.terminato = terminato;
    s.possessoPallaAB = servizio;
    // Keeps stato in step with terminato: 2 for a finished set, 1 for an open one.
    s.stato = terminato ? 2 : 1;
    return s;
}

} // namespace

class TestRefereeState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void servingTeam_data()
    {
        QTest::addColumn<QStringList>("eventi");
        QTest::addColumn<QString>("servizio");
        QTest::newRow("no events: the set's first server") << QStringList{} << "A";
        QTest::newRow("last point") << QStringList{"SS - A", "PT O B"} << "B";
        // Both chained events carry "A" but come after the point that gave the serve to "B".
        // Reading simply the last event would give the wrong team.
        QTest::newRow("chained CC and LO are skipped") << QStringList{"PT O B", "LO O A *", "CC - A *"} << "B";
        QTest::newRow("AC without a letter") << QStringList{"AC - -"} << "A";
    }
    void servingTeam()
    {
        QFETCH(QStringList, eventi);
        QFETCH(QString, servizio);
        RefereeState s;
        s.sets = {set(1, 0, 0, false)};
        s.currentScouts = evs(eventi);
        QCOMPARE(s.possessoPallaAB(), servizio);
        // There is no entry for set 2, so the fallback to the set's first server disappears. Rows
        // that relied on it now expect an empty letter, while those with a usable event keep their
        // answer.
        s.currentSetNumber = 2;
        QCOMPARE(s.possessoPallaAB(), eventi.isEmpty() || eventi == QStringList{"AC - -"} ? QString() : servizio);
    }

    void serveTurn_data()
    {
        QTest::addColumn<QStringList>("eventi");
        QTest::addColumn<int>("battute");
        QTest::newRow("A from the start, three points") << QStringList{"SS - A", "PT C A", "PT C A", "PT C A"} << 3;
        // The side-out point wins the serve but is not a serve of the new turn, so of the two B
        // points only the second counts. The three earlier A points belong to the previous turn.
        QTest::newRow("B side-out then one B point")
            << QStringList{"SS - A", "PT C A", "PT C A", "PT C A", "PT O B", "PT O B"} << 1;
        // Like a side-out, a CP that hands the serve to "B" starts a turn at 0.
        QTest::newRow("right after a CP to B") << QStringList{"SS - A", "PT C A", "PT C A", "CP O B"} << 0;
        QTest::newRow("a time-out does not count") << QStringList{"SS - A", "PT C A", "TO O A"} << 1;
    }
    void serveTurn()
    {
        QFETCH(QStringList, eventi);
        QFETCH(int, battute);
        RefereeState s;
        s.sets = {set(1, 0, 0, false)};
        s.currentScouts = evs(eventi);
        QCOMPARE(s.battuteTurnoCorrente(), battute);
    }

    void carriedPoints_data()
    {
        QTest::addColumn<QStringList>("eventi");
        QTest::addColumn<int>("casa");
        QTest::addColumn<int>("ospite");
        // The penalty stands right before the chained SE, so its ppsc=1 carries one point to casa.
        QTest::newRow("penalty then chained SE") << QStringList{"PT C A", "PE O A - ppsc=1&PuntoPenalita=1", "SE - A * 20:10"}
                                                 << 1 << 0;
        // Here a PT comes between the penalty and the SE, so the ppso=2 of the earlier RG carries
        // nothing.
        QTest::newRow("point ended the set") << QStringList{"RG O A - ppso=2", "PT C A", "SE - A * 20:10"} << 0 << 0;
        // Text that is not a number and a negative number both count as 0, each without affecting
        // the other side.
        QTest::newRow("bad values keep 0") << QStringList{"RG C A - ppsc=x&ppso=-1", "SE - A * 20:10"} << 0 << 0;
        QTest::newRow("no events") << QStringList{} << 0 << 0;
    }
    void carriedPoints()
    {
        QFETCH(QStringList, eventi);
        QFETCH(int, casa);
        QFETCH(int, ospite);
        const auto r = RefereeScouts::puntiRiportati(evs(eventi));
        QCOMPARE(r.first, casa);
        QCOMPARE(r.second, ospite);
    }

    void derivedCounts()
    {
        RefereeState s;
        // Set 2 is finished at 0-0 and has no winner, and set 4 is still open, so only sets 1 and
        // 3 count: one win each.
        s.sets = {set(1, 25, 23, true), set(2, 0, 0, true), set(3, 20, 25, true), set(4, 3, 1, false)};
        s.currentSetNumber = 4;
        QCOMPARE(s.setVintiCasa(), 1);
        QCOMPARE(s.setVintiOspite(), 1);
        // Expulsions are read from the events of the current set. Only the first ES gives a shirt
        // for "C": the second concerns TipoPersona=T, and the third belongs to "O".
        s.currentScouts = evs({"TO C A", "SO C A - AtletaId_In=7&AtletaId_Out=3", "SO C A *", "SZ C A",
                               "ES C A - TipoPersona=A&Ruolo=12&Panchina=0", "ES C A - TipoPersona=T&Ruolo=A",
                               "ES O A - Ruolo=5", "PT C A"});
        // Disqualifications come from a separate list. A missing TipoPersona counts as a player,
        // so 8 is included, while the T entry is left out and the non-numeric x gives no shirt.
        s.scoutSanzioni = evs({"SQ C A - TipoPersona=A&Ruolo=9", "SQ C A - TipoPersona=T&Ruolo=D", "SQ C A - Ruolo=8",
                               "SQ O A - Ruolo=x"});
        QCOMPARE(s.timeoutSquadra("C"), 1);
        QCOMPARE(s.timeoutSquadra("O"), 0);
        QCOMPARE(s.sostituzioniSquadra("C"), 2);
        QCOMPARE(s.maglieEspulseSetCorrente("C"), (QSet<int>{12}));
        QCOMPARE(s.maglieSqualificate("C"), (QSet<int>{9, 8}));
        QCOMPARE(s.maglieSqualificate("O"), QSet<int>{});
        QCOMPARE(s.maglieIndisponibiliSetCorrente("C"), (QSet<int>{12, 9, 8}));
        // The substitutions above come before the last PT, so they do not count. Of the events
        // added next, neither SZ nor a chained SO changes the answer; only a plain SO does, and
        // only for its own team.
        QVERIFY(!s.haFattoSostDaUltimoPunto("C"));
        s.currentScouts << ev("SZ C A");
        QVERIFY(!s.haFattoSostDaUltimoPunto("C"));
        s.currentScouts << ev("SO C A *");
        QVERIFY(!s.haFattoSostDaUltimoPunto("C"));
        s.currentScouts << ev("SO C A");
        QVERIFY(s.haFattoSostDaUltimoPunto("C"));
        QVERIFY(!s.haFattoSostDaUltimoPunto("O"));
    }

    void completeLineUp()
    {
        RefereeState s;
        auto riga = [](int p, int maglia) {
            Formazione f;
            f.posizione = p;
            f.numeroMaglia = maglia;
            return f;
        };
        QList<Formazione> sei;
        for (int p = 1; p <= 6; ++p)
            sei << riga(p, p);
        s.formazioni.insert(RefereeState::chiaveFormazione("A", 1), sei);
        QVERIFY(s.isFormazioneCompleta("A"));
        QVERIFY(!s.isFormazioneCompleta("B"));
        // The literal key shows the format chiaveFormazione builds: letter, underscore, set
        // number. A seventh row that repeats position 6 makes the line-up incomplete even though
        // all six positions are filled.
        s.formazioni["A_1"] << riga(6, 7);
        QVERIFY(!s.isFormazioneCompleta("A"));
        // The list sei still has six rows, because appending to the map entry did not change it.
        // Shirt 0 at position 6 counts as unassigned.
        sei[5].numeroMaglia = 0;
        s.formazioni["A_1"] = sei;
        QVERIFY(!s.isFormazioneCompleta("A"));
    }

    void copyRules()
    {
        RefereeState s;
        s.liberoAutoOutMessage = QStringLiteral("x");
        FineSetInfo f;
        f.numeroSet = 2;
        s.fineSetPending = f;
        // A clear flag wins over a given value; absent fields stay.
        const RefereeState c = s.copyWith({.cambioCampoAutoMessage = QStringLiteral("y"),
                                           .fineSetPending = f,
                                           .clearFineSetPending = true});
        QVERIFY(!c.fineSetPending);
        QCOMPARE(c.liberoAutoOutMessage.value_or(QString()), QStringLiteral("x"));
        QCOMPARE(c.cambioCampoAutoMessage.value_or(QString()), QStringLiteral("y"));
        // copyWith returns a new state and leaves the source alone, so the pending set end is
        // still there in s.
        QVERIFY(s.fineSetPending);
        const FineSetInfo g = f.copyWith({.garaTerminata = true, .puntiNextSetOspite = 1});
        QCOMPARE(g.numeroSet, 2);
        QVERIFY(g.garaTerminata);
        QCOMPARE(g.puntiNextSetOspite, 1);
    }

    void tossedSetNeedsAServer()
    {
        QList<TipoRisultato> treSuCinque;
        // Only the first pair needs its type spelled out: it fixes the element type, which bare
        // braces alone could not.
        for (const auto& [c, o] : {std::pair{3, 0}, {3, 1}, {3, 2}, {0, 3}, {1, 3}, {2, 3}})
            treSuCinque << TipoRisultato{c, o};
        SetGara quinto = set(5, 0, 0, false);
        quinto.decisivo = true;
        QVERIFY(RefereeRules::isSetConSorteggio(quinto, treSuCinque, true));
        // A deciding set is tossed only when the third argument is true, whereas the golden set
        // below is tossed even when it is false.
        QVERIFY(!RefereeRules::isSetConSorteggio(quinto, treSuCinque, false));
        QVERIFY(!RefereeRules::isSetConSorteggio(set(4, 0, 0, false), treSuCinque, true));
        SetGara golden = set(6, 0, 0, false);
        golden.decisivo = true;
        golden.goldenSet = true;
        QVERIFY(RefereeRules::isSetConSorteggio(golden, treSuCinque, false));
    }
};

QTEST_GUILESS_MAIN(TestRefereeState)
#include "test_referee_state.moc"
