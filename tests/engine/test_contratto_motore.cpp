// What a screen gets back from the engine: done, refused (with a text or silently) and failed
// (logged, a short Italian text, nothing written); the values checked at the door; the points
// carried by a penalty into the next set; the guard's two forms.

#include "test_events_common.h"

#include "core/utils/esito.h"
#include "motore_interno.h"

#include <QSignalSpy>

#include <functional>

using namespace EventiTest;

namespace {

// A and B are the letters that setPossessoPalla and assegnaCampo take, C and O the sides that
// registraPunto and registraTimeout take. The two pairs are not interchangeable: a server given as
// C is refused below. The match is exact too, so "a" and "c" are refused.
const QString A = QStringLiteral("A");
const QString B = QStringLiteral("B");
const QString C = QStringLiteral("C");
const QString O = QStringLiteral("O");

// One row of the table. Both calls take the fixture as a parameter because every row runs on a new
// one. `riuscirebbe` is called twice on the same fixture, first when writing is blocked and then
// when it is allowed, so it must still be possible after its own failure.
struct Caso {
    const char* nome;
    std::function<Esito(EngineFixture&)> rifiutata; // refused in a set in play at 3-2
    std::function<Esito(EngineFixture&)> riuscirebbe; // would be done: fails on a read-only file
};

// An observation on set 1 of the fixture's match where just the text varies. In the table the
// deletion is tried on one that was never saved, and is refused; the saving is the operation that
// would succeed.
Osservazione osservazione(const QString& testo)
{
    Osservazione o;
    o.rifGara = EngineFixture::kGaraId;
    o.numeroSet = 1;
    o.squadraAB = QStringLiteral("A");
    o.testo = testo;
    o.dataOra = QStringLiteral("18:10");
    return o;
}

// Drops the value of a result so that an operation returning one fits the plain Esito of Caso. A
// done result becomes a bare fatto(); a refusal or a failure passes on with its text.
Esito esitoDi(const EsitoDi<bool>& r)
{
    return r.isFatto() ? Esito::fatto() : r.esito();
}

// The same for creaGoldenSet, whose value is an int.
Esito esitoDi(const EsitoDi<int>& r)
{
    return r.isFatto() ? Esito::fatto() : r.esito();
}

// One operation of each group, refused and, on a read-only file, failed.
const QList<Caso>& casi()
{
    // Built once, at the first call, and then shared: the data function and the test both look
    // rows up by position, so they must see the same list in the same order.
    static const QList<Caso> elenco{
        {"punti", [](EngineFixture& f) { return f.engine().registraPunto(QStringLiteral("X")); },
         [](EngineFixture& f) { return f.engine().registraPunto(C); }},
        {"set", [](EngineFixture& f) { return f.engine().iniziaSet(f.clock->now()); },
         [](EngineFixture& f) { return f.engine().setPossessoPalla(B); }},
        {"formazioni", [](EngineFixture& f) { return f.engine().ruotaFormazioneDX(QStringLiteral("Z")); },
         [](EngineFixture& f) { return f.engine().ruotaFormazioneDX(A); }},
        {"libero", [](EngineFixture& f) { return f.engine().registraLiberoIn(10, 5, A, QStringLiteral("c")); },
         [](EngineFixture& f) { return f.engine().registraLiberoIn(10, 5, A, C); }},
        {"annullamento", [](EngineFixture& f) { return f.engine().annullaFineSetPrecedente(); },
         [](EngineFixture& f) { return f.engine().annullaUltimoScout(); }},
        {"sostituzioni",
         [](EngineFixture& f) {
             // Same players and same side as the call below that succeeds. The one difference is
             // the last field, so the refusal can come from nothing but the marker.
             return f.engine().registraSostituzioni({{false, 7, 3, QStringLiteral("RIFIUTO")}}, A, C);
         },
         [](EngineFixture& f) { return f.engine().registraSostituzioni({{false, 7, 3, QStringLiteral("SO")}}, A, C); }},
        {"sanzioni",
         [](EngineFixture& f) { return f.engine().registraSanzione(SanzioneResult{QStringLiteral("XX")}, O); },
         [](EngineFixture& f) {
             return f.engine().registraSanzione(
                 SanzioneResult{QStringLiteral("AV"), QStringLiteral("A"), QStringLiteral("25"), QStringLiteral("25"), false}, O);
         }},
        {"tempi e infortuni", [](EngineFixture& f) { return f.engine().registraTimeout(QStringLiteral("Casa")); },
         [](EngineFixture& f) {
             // The two operations of this group share a row: the refusal is tried on the time-out,
             // the failure on the injury.
             return f.engine().registraInfortunio(InfortunioResult{3, QStringLiteral("caviglia")}, A, C);
         }},
        {"contrassegni", [](EngineFixture& f) { return f.engine().segnaAtletaEscluso(3, QStringLiteral("")); },
         [](EngineFixture& f) { return f.engine().segnaAtletaEscluso(3, C); }},
        {"osservazioni", [](EngineFixture& f) { return f.engine().eliminaOsservazione(osservazione(QStringLiteral("x"))); },
         [](EngineFixture& f) { return esitoDi(f.engine().salvaOsservazione(osservazione(QStringLiteral("nota")))); }},
        {"perdita", [](EngineFixture& f) { return f.engine().registraPerditaSet(QStringLiteral("B")); },
         [](EngineFixture& f) { return f.engine().registraPerditaSet(O); }},
        {"punteggio",
         [](EngineFixture& f) {
             // The set stands at 3-2 when this runs. A correction to 4-2 would raise the home
             // score and is refused; the one to 2-2 below takes a point off and is accepted.
             return f.engine().registraModificaPunteggio(ModificaPunteggioResult{4, 2, QStringLiteral("errore")});
         },
         [](EngineFixture& f) {
             return f.engine().registraModificaPunteggio(ModificaPunteggioResult{2, 2, QStringLiteral("errore")});
         }},
        {"spareggio", [](EngineFixture& f) { return f.engine().confermaFineSet(QStringLiteral("18:30")); },
         [](EngineFixture& f) { return esitoDi(f.engine().creaGoldenSet(f.gara())); }},
    };
    return elenco;
}

// Everything stored for the match, the queue included.
QString tutto(EngineFixture& f)
{
    // One text for rows and queue, so a single comparison catches an operation that touched either
    // of them alone.
    return istantanea(f) + QLatin1Char('\n') + f.coda().join(QLatin1Char('\n'));
}

// COUNT(*) gives one row even for an empty log, so first() has something to read and the answer is
// then 0.
int erroriRegistrati(EngineFixture& f, const QString& tipo)
{
    return f.righe(QStringLiteral("SELECT COUNT(*) AS n FROM tblErroreDb WHERE ErroreDbTipoErrore = ?"), {tipo})
        .first()
        .value(QStringLiteral("n"))
        .toInt();
}

} // namespace

// Each test creates its own EngineFixture, once per row where there is a data function, so no
// match, queue or error log passes from one to the next.
class TestContrattoMotore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusedAndFailed_data()
    {
        // The column holds an index into casi(), and the row takes the case's name, which is what
        // a failing run prints.
        QTest::addColumn<int>("caso");
        for (int i = 0; i < casi().size(); ++i)
            QTest::newRow(casi().at(i).nome) << i;
    }

    // Three stages on one engine, and their order matters: refused while writing is allowed,
    // failed while it is blocked, then done. The last stage shows that the failure came from the
    // storage and not from the arguments, and that it left the engine usable.
    void refusedAndFailed()
    {
        QFETCH(int, caso);
        const Caso& c = casi().at(caso);
        EngineFixture f;
        QVERIFY(f.crea());
        QVERIFY(avviaSet(f));
        portaA(f, 3, 2);
        // Both snapshots are taken at 3-2, after the set-up has written its own events; all later
        // comparisons go back to them.
        const QString prima = tutto(f);
        const QString statoPrima = statoMotore(f.engine().state());

        // Writing is still allowed here, so unchanged rows show that the engine itself declined.
        const Esito rifiutata = c.rifiutata(f);
        QVERIFY2(rifiutata.isRifiutato(), descrizioneEsito(rifiutata).constData());
        QCOMPARE(tutto(f), prima);

        // A read-only file: the operation fails, says so in Italian, and writes nothing.
        QCOMPARE(f.sql(QStringLiteral("PRAGMA query_only = ON")), QString());
        // query_only blocks writes on this connection but leaves reads working. The operation can
        // still check its arguments against the stored match, and stops when it has to write.
        const Esito fallita = c.riuscirebbe(f);
        QVERIFY2(fallita.isFallito(), descrizioneEsito(fallita).constData());
        QVERIFY(!fallita.testo().isEmpty());
        // Words from SQLite's own message for this failure ("attempt to write a readonly
        // database") and from driver texts. None of them may reach the screen.
        for (const char* driver : {"readonly", "attempt", "SQL", "database"})
            QVERIFY2(!fallita.testo().contains(QLatin1String(driver)), qPrintable(fallita.testo()));
        QCOMPARE(f.sql(QStringLiteral("PRAGMA query_only = OFF")), QString());
        QCOMPARE(tutto(f), prima);
        // The state in memory must be unchanged as well, or a screen would show a point or a
        // substitution that the file does not hold.
        QCOMPARE(statoMotore(f.engine().state()), statoPrima);

        // Writable again, the same operation is done.
        QVERIFY2(c.riuscirebbe(f).isFatto(), c.nome);
    }

    // A failure is recorded in the error log with its kind: the storage, or the queue.
    void failuresReachTheErrorLog()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        QVERIFY(avviaSet(f));
        // The trigger aborts event inserts and nothing else. Unlike query_only it leaves the other
        // tables writable, so the failure can still be written to tblErroreDb.
        QCOMPARE(f.sql(QStringLiteral("CREATE TRIGGER rifiuta_evento BEFORE INSERT ON tblScout BEGIN "
                                      "SELECT RAISE(ABORT, 'disco pieno'); END")),
                 QString());
        const Esito db = f.engine().registraTimeout(C);
        QVERIFY(db.isFallito());
        QCOMPARE(erroriRegistrati(f, QStringLiteral("DB")), 1);
        // Dropped before the next step: with both triggers in place the time-out could fail on its
        // event row and be logged as DB again, without testing the queue.
        QCOMPARE(f.sql(QStringLiteral("DROP TRIGGER rifiuta_evento")), QString());

        QCOMPARE(f.sql(QStringLiteral("CREATE TRIGGER rifiuta_coda BEFORE INSERT ON tblSincro BEGIN "
                                      "SELECT RAISE(ABORT, 'coda piena'); END")),
                 QString());
        const Esito coda = f.engine().registraTimeout(C);
        QVERIFY(coda.isFallito());
        // The scorer can tell the two failures apart: the queue has a text of its own.
        QVERIFY(coda.testo() != db.testo());
        QCOMPARE(erroriRegistrati(f, QStringLiteral("SYNC")), 1);
        const auto messaggio = f.righe(QStringLiteral("SELECT ErroreDbMessaggio FROM tblErroreDb WHERE ErroreDbTipoErrore = 'SYNC'"));
        // The log keeps the raw message raised by the trigger, which is the detail left out of the
        // texts meant for the screen.
        QVERIFY(messaggio.first().value(QStringLiteral("ErroreDbMessaggio")).toString().contains(QLatin1String("coda piena")));

        // The golden set's failure names the set it was creating, and leaves nothing behind.
        const int set = static_cast<int>(f.righe(QStringLiteral("SELECT COUNT(*) AS n FROM tblSet")).first().value(QStringLiteral("n")).toInt());
        // The trigger on tblSincro is still there, so the new set cannot be queued and its
        // creation fails as a whole.
        const EsitoDi<int> golden = f.engine().creaGoldenSet(f.gara());
        QVERIFY(golden.esito().isFallito());
        // The new set takes the number after the stored ones: with one set in tblSet the text must
        // contain "n° 2".
        QVERIFY2(golden.testo().contains(QStringLiteral("n° %1").arg(set + 1)), qPrintable(golden.testo()));
        QCOMPARE(f.righe(QStringLiteral("SELECT COUNT(*) AS n FROM tblSet")).first().value(QStringLiteral("n")).toInt(), set);
        QVERIFY(f.righe(QStringLiteral("SELECT * FROM tblOsservazione")).isEmpty());
    }

    void valuesOutsideTheirSetsWriteNothing_data()
    {
        // The numbers are tied to the switch in the test, and also to its threshold: rows from 10
        // up run with a set end pending, the lower ones at 3-2. A new row needs its own case and a
        // number on the right side of 10.
        QTest::addColumn<int>("caso");
        QTest::newRow("point for side c") << 0;
        QTest::newRow("point for no side") << 1;
        QTest::newRow("server C") << 2;
        QTest::newRow("court for a") << 3;
        QTest::newRow("refusal marker") << 4;
        QTest::newRow("refusal marker after a substitution") << 5;
        QTest::newRow("unknown sanction") << 6;
        QTest::newRow("sanction to person X") << 7;
        QTest::newRow("line-up of no team") << 8;
        QTest::newRow("time-out for Casa") << 9;
        QTest::newRow("end 9:5") << 10;
        QTest::newRow("end 25:00") << 11;
        QTest::newRow("end 18.30") << 12;
        QTest::newRow("end 18:30:00") << 13;
    }

    void valuesOutsideTheirSetsWriteNothing()
    {
        QFETCH(int, caso);
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        // 25-20 is a won set, so the end is pending and confermaFineSet gets as far as judging the
        // time. At 3-2 it would be refused whatever the time was.
        if (caso >= 10)
            portaA(f, 25, 20); // the set end waits for its time
        else
            portaA(f, 3, 2);
        const QString prima = tutto(f);
        Esito esito;
        switch (caso) {
        case 0: esito = e.registraPunto(QStringLiteral("c")); break;
        case 1: esito = e.registraPunto(QString()); break;
        case 2: esito = e.setPossessoPalla(C); break;
        case 3: esito = e.assegnaCampo(QStringLiteral("a")); break;
        case 4: esito = e.registraSostituzioni({{false, 7, 3, QStringLiteral("RIFIUTO")}}, A, C); break;
        case 5:
            // The first substitution is valid by itself. The marker in the second refuses the
            // whole list, and the comparison below shows that the first was not stored either.
            esito = e.registraSostituzioni({{false, 7, 3, QStringLiteral("SO")}, {false, 8, 2, QStringLiteral("RIFIUTO")}}, A, C);
            break;
        case 6: esito = e.registraSanzione(false, QStringLiteral("3"), C, QStringLiteral("GI"), QStringLiteral("A")); break;
        case 7: esito = e.registraSanzione(false, QStringLiteral("3"), C, QStringLiteral("AV"), QStringLiteral("X")); break;
        case 8: esito = e.insFormazione(QString(), 7, 1); break;
        case 9: esito = e.registraTimeout(QStringLiteral("Casa")); break;
        // A time needs two digits for hours and minutes: "9:5" is refused here and "09:05"
        // accepted at the end of the test. The next three have an hour out of range, a dot for the
        // colon, and seconds.
        case 10: esito = e.confermaFineSet(QStringLiteral("9:5")); break;
        case 11: esito = e.confermaFineSet(QStringLiteral("25:00")); break;
        case 12: esito = e.confermaFineSet(QStringLiteral("18.30")); break;
        case 13: esito = e.confermaFineSet(QStringLiteral("18:30:00")); break;
        }
        QVERIFY2(esito.isRifiutato(), descrizioneEsito(esito).constData());
        QCOMPARE(tutto(f), prima);
        if (caso >= 10) {
            // The refused time must not use up the pending set end: the same engine then accepts a
            // well-formed one.
            QVERIFY(e.state().fineSetPending);
            QCOMPARE(e.confermaFineSet(QStringLiteral("09:05")), Esito::fatto());
        }
    }

    // A penalty given while the set end waits carries a point into the next set; a warning and an
    // expulsion after it, and a reload, leave that point where it is: set 2 starts 1-0.
    void carriedPenaltyPointSurvivesLaterSanctions()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        portaA(f, 25, 23);
        QVERIFY(e.state().fineSetPending);
        avanza(f);
        QCOMPARE(e.registraSanzione(SanzioneResult{QStringLiteral("PE"), QStringLiteral("A"), QStringLiteral("27"),
                                                   QStringLiteral("27"), true},
                                    O),
                 Esito::fatto());
        // The penalty is against O, so the point goes to the home side, and it is held for the
        // next set since this one is already won 25-23.
        QCOMPARE(e.state().fineSetPending->puntiNextSetCasa, 1);
        avanza(f);
        QCOMPARE(e.registraSanzione(SanzioneResult{QStringLiteral("AV"), QStringLiteral("A"), QStringLiteral("25"),
                                                   QStringLiteral("25"), true},
                                    O),
                 Esito::fatto());
        avanza(f);
        QCOMPARE(e.registraSanzione(SanzioneResult{QStringLiteral("ES"), QStringLiteral("A"), QStringLiteral("26"),
                                                   QStringLiteral("26"), true},
                                    O),
                 Esito::fatto());
        // A reload derives the pending end again, with the carried point.
        e.loadGaraData(EngineFixture::kGaraId);
        QVERIFY(e.state().fineSetPending);
        QCOMPARE(e.state().fineSetPending->puntiNextSetCasa, 1);
        QCOMPARE(e.state().fineSetPending->puntiNextSetOspite, 0);
        QCOMPARE(e.state().fineSetPending->squadraSanzionataCO.value_or(QString()), O);
        QCOMPARE(e.confermaFineSet(QStringLiteral("18:40")), Esito::fatto());

        // Set 2: line-ups, start.
        QCOMPARE(e.state().currentSetNumber, 2);
        f.formazioni(2);
        // The match is loaded again after the fixture has supplied the line-ups, so iniziaSet
        // works on what is stored for set 2.
        e.loadGaraData(EngineFixture::kGaraId);
        avanza(f);
        QCOMPARE(e.iniziaSet(f.clock->now()), Esito::fatto());
        QCOMPARE(e.state().currentSet()->puntiCasa.value_or(0), 1);
        QCOMPARE(e.state().currentSet()->puntiOspite.value_or(0), 0);
        // The start event must carry 1-0 itself, not just the set row, because the queue item
        // checked below reports the score with that event.
        const Scout inizio = f.eventi(2).first();
        QCOMPARE(inizio.azioneTipo, QStringLiteral("SS"));
        QCOMPARE(inizio.puntiCasa, 1);
        QCOMPARE(inizio.puntiOspite, 0);
        const QString item = f.coda().last();
        // par returns the value as it is written in the item: texts keep their single quotes,
        // numbers have none.
        QCOMPARE(par(item, "ScoutAzioneTipo"), QStringLiteral("'SS'"));
        QCOMPARE(par(item, "ScoutPuntiCasa"), QStringLiteral("1"));
    }

    // After a rally the state follows from what the action wrote; it must be the state that a
    // reload from the file gives, whatever the rally did (side-outs, libero out, court change).
    void rallyStateEqualsTheStoredMatch()
    {
        EngineFixture f;
        // The limit of 3 is lower than the longest runs in the sequence below, which has four O
        // and then four C in a row.
        QVERIFY(f.crea({{QStringLiteral("GaraMaxBattutePerTurno"), 3}}));
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        // Both teams have a libero on court before the first rally, so the rotations that follow
        // can force one out on either side.
        QCOMPARE(e.registraLiberoIn(10, 5, A, C), Esito::fatto());
        QCOMPARE(e.registraLiberoIn(30, 25, B, O), Esito::fatto());
        int liberoOut = 0;
        const char* sequenza = "CCOOCOOOOCCCCOCOCOOOCOCCOC";
        for (const char* p = sequenza; *p; ++p) {
            if (*p == 'C' && p - sequenza == 7) {
                avanza(f);
                QCOMPARE(e.registraTimeout(C), Esito::fatto());
            }
            QCOMPARE(punto(f, *p == 'C' ? "C" : "O"), Esito::fatto());
            // The text must be taken before the reload, which replaces the state in the same
            // engine. As the reload happens after each rally, a difference shows up at the rally
            // that caused it and is not carried into the next.
            const QString incrementale = statoMotore(e.state());
            MotoreInterno::reloadCurrentSetData(e);
            QCOMPARE(incrementale, statoMotore(e.state()));
            // Counted afresh over the set's whole event list each time, so the value left after
            // the loop is the total for the set.
            liberoOut = static_cast<int>(std::count_if(e.state().currentScouts.begin(), e.state().currentScouts.end(),
                                                       [](const Scout& s) { return s.azioneTipo == QLatin1String("LO"); }));
            if (e.state().fineSetPending)
                break;
        }
        // The sequence did reach the follow-ups it means to check.
        QVERIFY(liberoOut > 0);
        // Either of the two types is enough. Without these checks the loop could pass on a
        // sequence that never left the plain rally.
        QVERIFY(std::any_of(e.state().currentScouts.begin(), e.state().currentScouts.end(),
                            [](const Scout& s) { return s.azioneTipo == QLatin1String("CC") || s.azioneTipo == QLatin1String("CP"); }));
    }

    void guardBothFormsAndBusySignal()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        // Connected after the set has started, so the signals counted below belong to the guarded
        // action alone.
        QSignalSpy occupato(&e, &RefereeNotifier::busyChanged);
        // Starts as the opposite of what is expected, so the check below also fails if the inner
        // lambda never gets to set it.
        bool annidataEseguita = true;
        const EsitoAzione esito = e.eseguiAzioneUtente([&]() -> Esito {
            // A second guarded action while the first runs does not run.
            const EsitoAzione annidata = e.eseguiAzioneUtente([&]() -> Esito { return e.registraPunto(O); });
            annidataEseguita = annidata.eseguita;
            return e.registraPunto(C);
        });
        QVERIFY(esito.eseguita);
        QCOMPARE(esito.esito, Esito::fatto());
        QVERIFY(!annidataEseguita);
        // One signal when the action starts and one when it ends. The nested attempt adds none, or
        // there would be more than two.
        QCOMPARE(occupato.size(), 2);
        QCOMPARE(occupato.at(0).at(0).toBool(), true);
        QCOMPARE(occupato.at(1).at(0).toBool(), false);
        // 1-0: the outer action's point for C is there, the nested one for O is not.
        QCOMPARE(e.state().currentSet()->puntiCasa.value_or(0), 1);
        QCOMPARE(e.state().currentSet()->puntiOspite.value_or(0), 0);
        // The action's own refusal comes back through the guard.
        const EsitoAzione rifiutata = e.eseguiAzioneUtente([&]() -> Esito { return e.registraPunto(QStringLiteral("?")); });
        // The two fields answer different questions: `eseguita` says that the guard ran the
        // action, `esito` what the action returned. A refused action has still been run.
        QVERIFY(rifiutata.eseguita);
        QVERIFY(rifiutata.esito.isSilenzioso());
        // The guard is released after a refusal too; otherwise every later action would be turned
        // away.
        QVERIFY(!e.isBusy());
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestContrattoMotore)
#include "test_contratto_motore.moc"
