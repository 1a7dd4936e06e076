// The undo on a real database: after every kind of action, one undo gives back exactly the rows
// and the engine state of before; the undo back to an event crosses set ends and match losses.

#include "test_events_common.h"

#include <QtTest>

#include <qcorotask.h>

using namespace EventiTest;

namespace {

// Runs a coroutine of the engine to its end (the undo awaits only the callback, which here is
// immediate or absent).
template<typename T>
T attendi(QCoro::Task<T> task)
{
    std::optional<T> esito;
    auto avvolgi = [&]() -> QCoro::Task<void> { esito = co_await std::move(task); };
    QCoro::Task<void> t = avvolgi();
    while (!esito)
        QCoreApplication::processEvents();
    return *esito;
}

qint64 idDi(EngineFixture& f, const char* codice, int ultimo = 1)
{
    const auto r = f.righe(QStringLiteral("SELECT ScoutId FROM tblScout WHERE ScoutRifGara = ? AND ScoutAzioneTipo = ? ORDER "
                                          "BY ScoutId DESC"),
                           {EngineFixture::kGaraId, QString::fromLatin1(codice)});
    return r.size() >= ultimo ? r.at(ultimo - 1).first().toLongLong() : 0;
}

QString oss(EngineFixture& f)
{
    QStringList out;
    for (const auto& r : f.righe(QStringLiteral("SELECT OsservazioneTesto FROM tblOsservazione ORDER BY OsservazioneId")))
        out << r.first().toString();
    return out.join(QLatin1Char(';'));
}

// A libero of the home team at the position that a home rotation brings into zone 4.
void liberoVersoPrimaLinea(EngineFixture& f)
{
    RefereeNotifier& e = f.engine();
    const int offset = (e.state().formazioneCasaOffset() + 1) % 6;
    for (const Formazione& r : e.state().formazioniSquadra(QStringLiteral("A"))) {
        if (RefereeRules::zona(static_cast<int>(r.posizione), offset) == 4) {
            QCOMPARE(e.registraLiberoIn(10, static_cast<int>(r.numeroMagliaSottoLibero()), QStringLiteral("A"),
                                        QStringLiteral("C")),
                     Esito::fatto());
            return;
        }
    }
    QFAIL("no position");
}

} // namespace

class TestUndoEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void undoRestoresExactly_data()
    {
        QTest::addColumn<QString>("azione");
        QTest::addColumn<int>("eventi"); // events the action writes (removed by one undo)
        QTest::addColumn<QStringList>("osservazioniSync"); // EliminaOsservazione items expected
        for (const char* a : {"punto", "timeout", "sostituzioni", "rientro", "sz sostituto", "sz doppia", "libero in",
                              "libero out", "scambio", "ridesignazione", "ridesignazione dopo inabile", "inabile",
                              "infortunio con cambi", "richiesta impropria", "penalita in servizio", "penalita fine set",
                              "penalita con riporto", "penalita riapre", "modifica punteggio", "perdita set",
                              "limite battute", "punto con libero e cambio campo"}) {
            int n = 1;
            QStringList elimina;
            const QString s = QString::fromLatin1(a);
            if (s == "sostituzioni")
                n = 2;
            if (s == "infortunio con cambi")
                n = 2;
            if (s == "limite battute" || s == "punto con libero e cambio campo")
                n = s == "limite battute" ? 2 : 3;
            if (s.startsWith("sz") || s == "inabile" || s == "perdita set")
                elimina << QStringLiteral("EliminaOsservazione");
            QTest::newRow(a) << s << n << elimina;
        }
    }

    void undoRestoresExactly()
    {
        QFETCH(QString, azione);
        QFETCH(int, eventi);
        QFETCH(QStringList, osservazioniSync);
        EngineFixture f;
        const bool decisivo = azione == QLatin1String("punto con libero e cambio campo");
        QVERIFY(f.crea({{QStringLiteral("GaraMaxBattutePerTurno"), azione == QLatin1String("limite battute") ? 3 : 0}}));
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        if (decisivo) {
            f.sql(QStringLiteral("UPDATE tblSet SET SetDecisivo = 1 WHERE SetNumero = 1"));
            MotoreInterno::reloadCurrentSetData(e);
        }
        const QString A = QStringLiteral("A"), B = QStringLiteral("B"), C = QStringLiteral("C"), O = QStringLiteral("O");
        // Preparation: each action finds the situation it needs.
        if (azione == "penalita fine set") {
            portaA(f, 22, 24);
            QVERIFY(punto(f, "C").isFatto()); // 23-24, home serving
        } else if (azione == "penalita con riporto" || azione == "penalita riapre") {
            portaA(f, 24, 23);
            QVERIFY(punto(f, "C").isFatto()); // 25-23 pending, home serving
            QVERIFY(e.state().fineSetPending);
        } else if (azione == "limite battute") {
            portaA(f, 2, 2); // B serving
            QVERIFY(punto(f, "C").isFatto());
            QVERIFY(punto(f, "C").isFatto());
            QVERIFY(punto(f, "C").isFatto()); // two points on serve
        } else if (decisivo) {
            portaA(f, 7, 6);
            QVERIFY(punto(f, "O").isFatto()); // 7-7, away serving
            liberoVersoPrimaLinea(f);
        } else if (azione == "penalita in servizio") {
            portaA(f, 10, 7);
            QVERIFY(punto(f, "O").isFatto());
        } else {
            portaA(f, 6, 5);
        }
        if (azione == "rientro" || azione == "sz sostituto")
            QCOMPARE(e.registraSostituzioni({{false, 7, 3, "SO"}}, A, C), Esito::fatto());
        if (azione == "sz doppia")
            QCOMPARE(e.registraSostituzioni({{false, 12, 3, "SZ"}}, A, C), Esito::fatto());
        if (azione == "libero out" || azione == "scambio" || azione.startsWith("ridesignazione"))
            QCOMPARE(e.registraLiberoIn(10, 5, A, C), Esito::fatto());
        if (azione == "ridesignazione dopo inabile")
            QCOMPARE(e.dichiaraInabile(10, A, C), Esito::fatto());
        avanza(f);

        const QString righePrima = istantanea(f);
        const QString statoPrima = statoMotore(e.state());
        const int eventiPrima = f.eventi().size();
        const qint64 sincro = f.ultimoSincro();

        if (azione == "punto")
            QCOMPARE(punto(f, "O"), Esito::fatto());
        else if (azione == "timeout")
            QCOMPARE(e.registraTimeout(O), Esito::fatto());
        else if (azione == "sostituzioni")
            QCOMPARE(e.registraSostituzioni({{false, 7, 3, "SO"}, {false, 8, 2, "SO"}}, A, C), Esito::fatto());
        else if (azione == "rientro")
            QCOMPARE(e.registraSostituzioni({{true, 3, 7, "SO"}}, A, C), Esito::fatto());
        else if (azione == "sz sostituto")
            QCOMPARE(e.registraSostituzioni({{false, 12, 7, "SZ"}}, A, C), Esito::fatto());
        else if (azione == "sz doppia")
            QCOMPARE(e.registraSostituzioni({{false, 9, 12, "SZ"}}, A, C), Esito::fatto());
        else if (azione == "libero in")
            QCOMPARE(e.registraLiberoIn(10, 5, A, C), Esito::fatto());
        else if (azione == "libero out")
            QCOMPARE(e.registraLiberoOut(10, 5, A, C), Esito::fatto());
        else if (azione == "scambio")
            QCOMPARE(e.registraLiberoScambio(11, 10, A, C), Esito::fatto());
        else if (azione.startsWith("ridesignazione"))
            QCOMPARE(e.registraRidesignazione(9, 19, false, A, C, 10), Esito::fatto());
        else if (azione == "inabile")
            QCOMPARE(e.dichiaraInabile(11, A, C), Esito::fatto());
        else if (azione == "infortunio con cambi") {
            QCOMPARE(e.registraInfortunio(QStringLiteral("crampi"), 4, A, C), Esito::fatto());
            QCOMPARE(e.registraSostituzioni({{false, 8, 4, "SO"}}, A, C, true), Esito::fatto());
            QCOMPARE(e.segnaAtletaEscluso(4, C), Esito::fatto());
            QCOMPARE(e.clearEscluso(4, C), Esito::fatto());
            QCOMPARE(e.registraLiberoIn(10, 5, A, C), Esito::fatto()); // not chained: a second action
            QCOMPARE(e.annullaUltimoScout(), Esito::fatto());
        } else if (azione == "richiesta impropria")
            QCOMPARE(e.registraSanzione(false, std::nullopt, C, QStringLiteral("RI"), std::nullopt), Esito::fatto());
        else if (azione == "penalita in servizio")
            QCOMPARE(e.registraSanzione(false, QStringLiteral("24"), O, QStringLiteral("PE"), A), Esito::fatto());
        else if (azione == "penalita fine set")
            QCOMPARE(e.registraSanzione(false, std::nullopt, C, QStringLiteral("RG"), std::nullopt), Esito::fatto());
        else if (azione == "penalita con riporto")
            QCOMPARE(e.registraSanzione(true, QStringLiteral("29"), O, QStringLiteral("PE"), A), Esito::fatto());
        else if (azione == "penalita riapre")
            QCOMPARE(e.registraSanzione(true, QStringLiteral("9"), C, QStringLiteral("PE"), A), Esito::fatto());
        else if (azione == "modifica punteggio")
            QCOMPARE(e.registraModificaPunteggio(QStringLiteral("rotazione"), 6, 3), Esito::fatto());
        else if (azione == "perdita set")
            QCOMPARE(e.registraPerditaSet(O, 23, QStringLiteral("IN"), false), Esito::fatto());
        else if (azione == "limite battute")
            QCOMPARE(punto(f, "C"), Esito::fatto());
        else if (decisivo)
            QCOMPARE(punto(f, "C"), Esito::fatto());

        QCOMPARE(f.eventi().size() - eventiPrima, eventi);
        if (decisivo) {
            QStringList codici;
            for (const Scout& s : f.eventi(1).mid(eventiPrima))
                codici << s.azioneTipo + (s.ricorsivo ? QStringLiteral("*") : QString());
            QCOMPARE(codici, (QStringList{"PT", "LO*", "CC*"}));
        }
        QVERIFY(istantanea(f) != righePrima);
        const qint64 sincroAzione = f.ultimoSincro();

        // Two pairs of one dialog are two actions.
        for (int i = azione == QLatin1String("sostituzioni") ? 2 : 1; i > 0; --i)
            QCOMPARE(e.annullaUltimoScout(), Esito::fatto());
        QCOMPARE(istantanea(f), righePrima);
        QCOMPARE(statoMotore(e.state()), statoPrima);
        QCOMPARE(*f.scope->get<CurrentGaraProvider>().state(), f.gara());

        // The items of the undo: the observations' removals, then one EliminaScout per event, newest first.
        QStringList attesi = osservazioniSync;
        for (int i = 0; i < eventi; ++i)
            attesi << QStringLiteral("EliminaScout");
        QStringList nomi;
        for (const QString& item : f.coda(sincroAzione))
            nomi << par(item, "cosa");
        if (azione == "infortunio con cambi")
            nomi.clear(); // its own undo ran inside the action
        else
            QCOMPARE(nomi, attesi);
        QVERIFY(f.ultimoSincro() > sincro);
    }

    void eliminaScoutCarriesTheEvent()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        portaA(f, 9, 9);
        QVERIFY(punto(f, "O").isFatto()); // 9-10
        const Scout pt = f.eventi(1).last();
        qint64 sincro = f.ultimoSincro();
        QCOMPARE(e.annullaUltimoScout(), Esito::fatto());
        QString item = f.coda(sincro).first();
        QCOMPARE(par(item, "ScoutAzioneTipo"), QStringLiteral("'PT'"));
        QCOMPARE(par(item, "ScoutNumeroSet"), QStringLiteral("1"));
        QCOMPARE(par(item, "ScoutDataOra"), RefereeRules::sqlLiteral(RefereeRules::formatDataOraSyncFromString(pt.dataOra)));
        QCOMPARE(par(item, "PuntiCasa"), QStringLiteral("9"));
        QCOMPARE(par(item, "PuntiOspite"), QStringLiteral("10"));
        // A penalty against the home team at 10-9 for the away team goes back to 10-8... here 9-9 to 9-10.
        QCOMPARE(e.registraSanzione(false, std::nullopt, QStringLiteral("C"), QStringLiteral("RG"), std::nullopt), Esito::fatto());
        QCOMPARE(e.state().currentSet()->puntiOspite.value_or(0), 10);
        sincro = f.ultimoSincro();
        QCOMPARE(e.annullaUltimoScout(), Esito::fatto());
        item = f.coda(sincro).first();
        QCOMPARE(par(item, "pc"), QStringLiteral("9"));
        QCOMPARE(par(item, "po"), QStringLiteral("9"));
        QCOMPARE(par(item, "pssc"), QStringLiteral("0"));
        QCOMPARE(par(item, "psso"), QStringLiteral("0"));
        QCOMPARE(e.state().currentSet()->puntiOspite.value_or(0), 9);
    }

    // A set end taken back through the previous set, and again through the chronology's undo,
    // with the next set's events reported to the server.
    void setEndAndBackAcrossSets()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        portaA(f, 24, 20);
        const QString righePrima = istantanea(f);
        const QString statoPrima = statoMotore(e.state());
        QVERIFY(punto(f, "C").isFatto());
        QCOMPARE(e.confermaFineSet(QStringLiteral("18:55")), Esito::fatto());
        QCOMPARE(f.gara().puntiCasa, 1);
        QVERIFY(avviaSet(f, 2, QStringLiteral("B")));
        QVERIFY(punto(f, "O").isFatto());
        QCOMPARE(e.registraTimeout(QStringLiteral("C")), Esito::fatto());
        const qint64 sincro = f.ultimoSincro();
        int chiamate = 0;
        const EsitoAnnullamento esito = attendi(e.annullaFinoAScout(idDi(f, "SE"), [&chiamate]() -> QCoro::Task<void> {
            ++chiamate;
            co_return;
        }));
        QCOMPARE(esito.esito, Esito::fatto());
        QCOMPARE(esito.passi, 4); // TO, PT, SS of set 2; then SE with the point that ended set 1
        QCOMPARE(chiamate, 4);
        QCOMPARE(istantanea(f), righePrima);
        QCOMPARE(statoMotore(e.state()), statoPrima);
        QStringList codici;
        for (const QString& item : f.coda(sincro))
            codici << par(item, "ScoutAzioneTipo") + par(item, "ScoutNumeroSet");
        QCOMPARE(codici, (QStringList{"'TO'2", "'PT'2", "'SS'2", "'SE'1", "'PT'1"}));

        // Again, through the cancellation offered at the court assignment.
        QVERIFY(punto(f, "C").isFatto());
        QCOMPARE(e.confermaFineSet(QStringLiteral("18:56")), Esito::fatto());
        QCOMPARE(e.annullaFineSetPrecedente(), Esito::fatto());
        QCOMPARE(istantanea(f), righePrima);
        QCOMPARE(statoMotore(e.state()), statoPrima);
    }

    // A set that ended level (a scoresheet edited by hand) takes no set away from anybody.
    void setEndWithoutWinner()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        portaA(f, 25, 23);
        QCOMPARE(e.confermaFineSet(QStringLiteral("18:55")), Esito::fatto());
        f.sql(QStringLiteral("UPDATE tblSet SET SetPuntiCasa = 23, SetPuntiOspite = 23 WHERE SetNumero = 1"));
        f.sql(QStringLiteral("UPDATE tblGara SET GaraPuntiCasa = 1, GaraPuntiOspite = 1"));
        f.sql(QStringLiteral("UPDATE tblScout SET ScoutRicorsivo = 0 WHERE ScoutAzioneTipo = 'SE'"));
        f.rendiCorrente();
        QCOMPARE(e.annullaFineSetPrecedente(), Esito::fatto());
        QCOMPARE(f.gara().puntiCasa, 1);
        QCOMPARE(f.gara().puntiOspite, 1);
        QCOMPARE(e.state().currentSetNumber, 1);
        QCOMPARE(e.state().currentSet()->stato, 1);
    }

    void matchLossUndoneBackToItsEvent()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        portaA(f, 25, 20);
        QCOMPARE(e.confermaFineSet(QStringLiteral("18:40")), Esito::fatto());
        QVERIFY(avviaSet(f, 2, QStringLiteral("B")));
        portaA(f, 10, 8);
        const QString righePrima = istantanea(f);
        const QString statoPrima = statoMotore(e.state());
        QCOMPARE(MotoreInterno::registraPerditaGara(e, QStringLiteral("C")), Esito::fatto());
        QCOMPARE(f.gara().stato, 2);
        // One undo stops at the end of the last added set's chain.
        const EsitoAnnullamento esito = attendi(e.annullaFinoAScout(idDi(f, "PG")));
        QCOMPARE(esito.esito, Esito::fatto());
        QCOMPARE(esito.passi, 3);
        QCOMPARE(istantanea(f), righePrima);
        QCOMPARE(statoMotore(e.state()), statoPrima);
        QCOMPARE(f.gara().stato, 1);
    }

    // A match lost before its first rally, and a match ended from an observation, taken back.
    void matchLossBeforeStartAndMatchEndUndone()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        preparaSet(f);
        const QString righePrima = istantanea(f);
        const QString statoPrima = statoMotore(e.state());
        QCOMPARE(MotoreInterno::registraPerditaGara(e, QStringLiteral("O")), Esito::fatto());
        QCOMPARE(e.state().currentSetNumber, 3);
        const EsitoAnnullamento esito = attendi(e.annullaFinoAScout(idDi(f, "PG")));
        QCOMPARE(esito.esito, Esito::fatto());
        QCOMPARE(istantanea(f), righePrima);
        QCOMPARE(statoMotore(e.state()), statoPrima);
        QCOMPARE(f.gara().stato, 0);
        QCOMPARE(f.gara().rifStatoReferto, 1);

        QVERIFY(avviaSet(f));
        portaA(f, 4, 2);
        const QString righeInGioco = istantanea(f);
        Osservazione o;
        o.rifGara = EngineFixture::kGaraId;
        o.numeroSet = 1;
        o.testo = QStringLiteral("Gara sospesa");
        const auto terminata = e.salvaOsservazione(o, std::nullopt, 3);
        QVERIFY(terminata && *terminata);
        QCOMPARE(f.gara().rifStatoReferto, 3);
        const qint64 sincro = f.ultimoSincro();
        QCOMPARE(e.annullaUltimoScout(), Esito::fatto());
        QCOMPARE(istantanea(f), righeInGioco);
        QCOMPARE(f.scope->get<CurrentGaraProvider>().state()->rifStatoReferto, 2);
        const QStringList coda = f.coda(sincro);
        QCOMPARE(coda.size(), 2); // the observation, then the event
        QCOMPARE(par(coda[0], "cosa"), QStringLiteral("EliminaOsservazione"));
        QCOMPARE(par(coda[1], "ScoutAzioneTipo"), QStringLiteral("'GT'"));
        QVERIFY(par(coda[1], "ScoutNumeroSet").isNull());
        QVERIFY(par(coda[1], "ScoutDataOra").isNull());
    }

    // The end of a golden set taken back: its score and the golden-set signatures go, the
    // announcement and the match's other signatures stay.
    void goldenSetEndUndone()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        e.loadGaraData(EngineFixture::kGaraId);
        auto golden = e.creaGoldenSet(f.gara());
        QVERIFY(golden);
        QCOMPARE(*golden, 2);
        f.sql(QStringLiteral("UPDATE tblSet SET SetStato = 2, SetTerminato = 1, SetPuntiCasa = 25, SetPuntiOspite = 20 WHERE "
                             "SetNumero = 1"));
        e.loadGaraData(EngineFixture::kGaraId);
        QCOMPARE(e.state().currentSetNumber, 2);
        QCOMPARE(e.assegnaCampo(QStringLiteral("A")), Esito::fatto());
        QVERIFY(avviaSet(f, 2, QStringLiteral("A")));
        while (!e.state().fineSetPending)
            QVERIFY(punto(f, "O").isFatto());
        QVERIFY(e.state().fineSetPending->garaTerminata);
        QCOMPARE(e.confermaFineSet(QStringLiteral("20:15")), Esito::fatto());
        QVERIFY(f.gara().goldenSetOspite.value_or(0) > 0);
        f.sql(QStringLiteral("UPDATE tblGara SET GaraFirmaGsPrimoArbitro = 'gs', GaraFirmaPrimoArbitro = 'pa'"));
        f.rendiCorrente();
        QCOMPARE(e.annullaUltimoScout(), Esito::fatto());
        const Gara g = f.gara();
        QVERIFY(!g.goldenSetOspite);
        QVERIFY(!g.firmaGsPrimoArbitro);
        QCOMPARE(g.firmaPrimoArbitro.value_or(QString()), QStringLiteral("pa"));
        QCOMPARE(g.stato, 1);
        QVERIFY(oss(f).startsWith(QStringLiteral("Si disputa SET DI SPAREGGIO")));
        QCOMPARE(e.state().currentSet()->stato, 1);
    }

    // A libero declared unable to play stays out for the rest of the match: undoing a
    // re-designation of a later set does not bring him back.
    void ridesignazioneAnnullataDopoDichiarazione()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        const QString A = QStringLiteral("A");
        const QString C = QStringLiteral("C");
        QVERIFY(avviaSet(f));
        QCOMPARE(e.dichiaraInabile(10, A, C), Esito::fatto());
        portaA(f, 25, 20);
        QCOMPARE(e.confermaFineSet(QStringLiteral("18:55")), Esito::fatto());
        QVERIFY(avviaSet(f, 2, QStringLiteral("B")));
        QCOMPARE(e.registraRidesignazione(9, 9, false, A, C, 10), Esito::fatto());
        QCOMPARE(e.annullaUltimoScout(), Esito::fatto());
        auto escluso = [&f](int maglia) {
            return f.righe(QStringLiteral("SELECT AtletaEscluso FROM tblAtleta WHERE AtletaCasa = 1 AND AtletaNumeroMaglia = ?"),
                           {maglia})
                .first()
                .first()
                .toInt();
        };
        QCOMPARE(escluso(10), 1);
        QCOMPARE(escluso(9), 0);
    }

    // A libero who plays with another number after a re-designation is re-designated again under
    // the number he shows: the new libero takes his place on court, the details name both by
    // their registered numbers, and the undo gives everything back.
    void secondaRidesignazione()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        const QString A = QStringLiteral("A");
        const QString C = QStringLiteral("C");
        QVERIFY(avviaSet(f));
        QCOMPARE(e.registraLiberoIn(10, 5, A, C), Esito::fatto());
        QCOMPARE(e.registraRidesignazione(9, 19, false, A, C, 10), Esito::fatto());
        auto liberoSu5 = [&e, &A] {
            for (const Formazione& r : e.state().formazioniSquadra(A)) {
                if (r.posizione == 5)
                    return r.cambioNumeroMagliaLibero.value_or(0);
            }
            return qint64(-1);
        };
        QCOMPARE(liberoSu5(), 9);
        const QString prima = istantanea(f);
        QCOMPARE(e.registraRidesignazione(8, 8, false, A, C, 19), Esito::fatto());
        QCOMPARE(liberoSu5(), 8);
        QCOMPARE(f.eventi().last().azioneVars.left(35), QStringLiteral("OldLibero=9&NewLibero=8&NewNumero=8"));
        const auto atleta = [&f](int maglia) {
            return f.righe(QStringLiteral("SELECT AtletaEscluso, AtletaLibero1 FROM tblAtleta WHERE AtletaCasa = 1 AND "
                                          "AtletaNumeroMaglia = ?"),
                           {maglia})
                .first();
        };
        QCOMPARE(atleta(9).value(QStringLiteral("AtletaEscluso")).toInt(), 1);
        QCOMPARE(atleta(8).value(QStringLiteral("AtletaLibero1")).toInt(), 1);
        QVERIFY(oss(f).contains(QStringLiteral("n° 19 - n° 8 RIDES. LIBERO")));
        QCOMPARE(e.annullaUltimoScout(), Esito::fatto());
        QCOMPARE(istantanea(f), prima);
        QCOMPARE(liberoSu5(), 9);
    }

    // The observation's set loss is refused once the set has ended: never a loss of a set that
    // nobody started, and nothing written.
    void perditaSetSoloInGioco()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        QVERIFY(punto(f, "C").isFatto());
        Osservazione o;
        o.rifGara = EngineFixture::kGaraId;
        o.numeroSet = 1;
        o.squadraAB = QStringLiteral("A");
        o.testo = QStringLiteral("Squadra senza sei giocatori");
        const EsitoDi<bool> persa = e.salvaOsservazione(o, std::nullopt, 1);
        QVERIFY(persa.isFatto());
        QVERIFY(e.state().fineSetPending);
        QCOMPARE(e.state().fineSetPending->puntiOspite, 25);
        const QString pendente = istantanea(f);
        // Again while the end waits for its confirmation, and once the next set is there.
        QVERIFY(e.salvaOsservazione(o, std::nullopt, 1).esito().isRifiutato());
        QCOMPARE(istantanea(f), pendente);
        QCOMPARE(e.confermaFineSet(QStringLiteral("18:40")), Esito::fatto());
        QCOMPARE(e.state().currentSetNumber, 2);
        const QString dopo = istantanea(f);
        o.numeroSet = 2;
        const EsitoDi<bool> rifiutata = e.salvaOsservazione(o, std::nullopt, 1);
        QVERIFY(rifiutata.esito().isRifiutato());
        QVERIFY(!rifiutata.testo().isEmpty());
        QCOMPARE(istantanea(f), dopo);
    }

    void undoRefusals()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        preparaSet(f);
        // An event the state does not list yet: the undo does nothing, and the undo back to it
        // stops instead of spinning.
        f.sql(QStringLiteral("INSERT INTO tblScout (ScoutRifGara, ScoutSquadraSxAB, ScoutNumeroSet, ScoutDataOra, ScoutPuntiCasa, "
                             "ScoutPuntiOspite, ScoutFormazioneCasaOffset, ScoutFormazioneOspiteOffset, ScoutPossessoPallaAB, "
                             "ScoutAzioneTipo, ScoutAzioneVars, ScoutRicorsivo) VALUES (?, 'A', 1, '2026-03-07T18:00:00.000', "
                             "0, 0, 0, 0, 'A', 'TO', '', 0)"),
              {EngineFixture::kGaraId});
        const qint64 id = idDi(f, "TO");
        QCOMPARE(e.annullaUltimoScout(), Esito::rifiutato());
        QCOMPARE(f.eventi().size(), 1);
        EsitoAnnullamento esito = attendi(e.annullaFinoAScout(id));
        QCOMPARE(esito.passi, 0);
        QCOMPARE(f.eventi().size(), 1);
        e.loadGaraData(EngineFixture::kGaraId);

        // An event of another match, or no event at all: nothing is undone.
        f.sql(QStringLiteral("INSERT INTO tblScout (ScoutRifGara, ScoutSquadraSxAB, ScoutNumeroSet, ScoutDataOra, ScoutPuntiCasa, "
                             "ScoutPuntiOspite, ScoutFormazioneCasaOffset, ScoutFormazioneOspiteOffset, ScoutPossessoPallaAB, "
                             "ScoutAzioneTipo, ScoutAzioneVars, ScoutRicorsivo) VALUES (9999, 'A', 1, '2026-03-07T18:00:00.000', "
                             "0, 0, 0, 0, 'A', 'TO', '', 0)"));
        const qint64 altra = idDi(f, "TO") > id ? idDi(f, "TO") : id + 1;
        esito = attendi(e.annullaFinoAScout(altra));
        QCOMPARE(esito.passi, 0);
        esito = attendi(e.annullaFinoAScout(987654));
        QCOMPARE(esito.passi, 0);
        QCOMPARE(f.eventi().size(), 1);
    }

    // The undo of an exceptional substitution removes its own observation only, even when another
    // one holds the same digits in the same order.
    void exceptionalSubstitutionKeepsOtherObservations()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        portaA(f, 3, 3);
        QCOMPARE(e.registraSostituzioni({{false, 27, 22, "SZ"}}, QStringLiteral("B"), QStringLiteral("O")), Esito::fatto());
        QCOMPARE(e.registraSostituzioni({{false, 7, 2, "SZ"}}, QStringLiteral("A"), QStringLiteral("C")), Esito::fatto());
        QCOMPARE(oss(f), QStringLiteral("n° 22 - n° 27 SOST. ECCEZ.;n° 2 - n° 7 SOST. ECCEZ."));
        const qint64 sincro = f.ultimoSincro();
        QCOMPARE(e.annullaUltimoScout(), Esito::fatto());
        QCOMPARE(oss(f), QStringLiteral("n° 22 - n° 27 SOST. ECCEZ."));
        QCOMPARE(f.coda(sincro).size(), 2); // its EliminaOsservazione and its EliminaScout
        QCOMPARE(par(f.coda(sincro).first(), "RefertoOsservazioneTesto"), QStringLiteral("n° 2 - n° 7 SOST. ECCEZ."));
    }

    // The footer's undo runs through the single-action guard: a press while it runs is dropped.
    void undoThroughTheGuard()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        portaA(f, 3, 2);
        const qint64 primo = f.righe(QStringLiteral("SELECT MIN(ScoutId) FROM tblScout WHERE ScoutAzioneTipo = 'PT'"))
                                 .first()
                                 .first()
                                 .toLongLong();
        int rifiutate = 0;
        int passi = 0;
        const EsitoAzione esito = attendi(e.eseguiAzioneUtente([&]() -> QCoro::Task<Esito> {
            const EsitoAnnullamento a = co_await e.annullaFinoAScout(primo, [&]() -> QCoro::Task<void> {
                const EsitoAzione seconda = co_await e.eseguiAzioneUtente([&]() -> QCoro::Task<Esito> {
                    co_return e.registraPunto(QStringLiteral("C"));
                });
                rifiutate += seconda.eseguita ? 0 : 1;
            });
            passi = a.passi;
            co_return a.esito;
        }));
        QVERIFY(esito.eseguita);
        QCOMPARE(esito.esito, Esito::fatto());
        QCOMPARE(passi, 5);
        QCOMPARE(rifiutate, 5);
        QVERIFY(!e.isBusy());
        QCOMPARE(f.eventi(1).size(), 1); // only the set start is left
        QCOMPARE(e.state().currentSet()->puntiCasa.value_or(0) + e.state().currentSet()->puntiOspite.value_or(0), 0);
    }

    // A whole match with substitutions, libero exchanges, time-outs and sanctions, undone back to
    // 0-0 and played again to the same log.
    void fullMatchUndoneAndReplayed()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        RefereeNotifier& e = f.engine();
        QVERIFY(avviaSet(f));
        const QString righeInizio = istantanea(f);
        const QString statoInizio = statoMotore(e.state());
        const qint64 sincro = f.ultimoSincro();

        auto gioca = [&f, &e]() {
            const QString A = QStringLiteral("A"), B = QStringLiteral("B"), C = QStringLiteral("C"), O = QStringLiteral("O");
            for (int set = 1; set <= 3; ++set) {
                if (set > 1 && !avviaSet(f, set, set == 2 ? B : A))
                    return false;
                const QString ab = e.state().currentSet()->squadraSxAB;
                Q_UNUSED(ab);
                portaA(f, 3, 2);
                if (!e.registraLiberoIn(set == 2 ? 10 : 11, 6, A, C).isFatto())
                    return false;
                portaA(f, 6, 6);
                if (!e.registraTimeout(O).isFatto())
                    return false;
                if (!e.registraSostituzioni({{false, 27, 23, "SO"}}, B, O).isFatto())
                    return false;
                portaA(f, 9, 8);
                if (!e.registraSanzione(false, QStringLiteral("27"), O, QStringLiteral("AV"), A).isFatto())
                    return false;
                if (!e.registraSanzione(true, std::nullopt, C, QStringLiteral("RG"), std::nullopt).isFatto())
                    return false;
                portaA(f, 13, 12);
                if (!e.registraSostituzioni({{true, 23, 27, "SO"}}, B, O).isFatto())
                    return false;
                if (e.state().formazioniSquadra(A).size() == 6
                    && !e.registraLiberoScambio(set == 2 ? 11 : 10, set == 2 ? 10 : 11, A, C).isFatto())
                    return false;
                if (!e.registraTimeout(C).isFatto())
                    return false;
                portaA(f, 24, 20);
                if (!punto(f, "C").isFatto())
                    return false;
                if (!e.state().fineSetPending)
                    return false;
                avanza(f);
                if (!e.confermaFineSet(QStringLiteral("19:%1").arg(set * 10)).isFatto())
                    return false;
            }
            return true;
        };
        QVERIFY(gioca());
        QCOMPARE(f.gara().stato, 2);
        QCOMPARE(f.gara().puntiCasa, 3);
        auto registro = [&f]() {
            QStringList out;
            for (const Scout& s : f.eventi())
                out << QStringLiteral("%1|%2|%3|%4-%5|%6,%7|%8|%9|%10|%11")
                           .arg(s.numeroSet)
                           .arg(s.squadraSxAB, s.squadra.value_or(QStringLiteral("-")))
                           .arg(s.puntiCasa)
                           .arg(s.puntiOspite)
                           .arg(s.formazioneCasaOffset)
                           .arg(s.formazioneOspiteOffset)
                           .arg(s.possessoPallaAB, s.azioneTipo, s.azioneVars)
                           .arg(s.ricorsivo);
            return out;
        };
        const QStringList primaPartita = registro();
        const int eventiTotali = primaPartita.size() - 1; // all but the SS of set 1

        const qint64 primoPunto = f.righe(QStringLiteral("SELECT MIN(ScoutId) FROM tblScout WHERE ScoutAzioneTipo = 'PT'"))
                                      .first()
                                      .first()
                                      .toLongLong();
        const qint64 primaUndo = f.ultimoSincro();
        const EsitoAnnullamento esito = attendi(e.annullaFinoAScout(primoPunto));
        QCOMPARE(esito.esito, Esito::fatto());
        QVERIFY(esito.passi > 0 && esito.passi < eventiTotali);
        QCOMPARE(istantanea(f), righeInizio);
        QCOMPARE(statoMotore(e.state()), statoInizio);
        int eliminati = 0;
        for (const QString& item : f.coda(primaUndo))
            eliminati += par(item, "cosa") == QLatin1String("EliminaScout") ? 1 : 0;
        QCOMPARE(eliminati, eventiTotali);

        QVERIFY(gioca());
        QCOMPARE(registro(), primaPartita);
        QVERIFY(f.ultimoSincro() > sincro);
    }
};

QTEST_GUILESS_MAIN(TestUndoEngine)
#include "test_undo_engine.moc"
