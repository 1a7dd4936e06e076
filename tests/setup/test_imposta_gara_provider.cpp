// The match setup state: its readiness rule, the load, and every write with its queued item,
// on a real platform database.

#include "setup_fixture.h"

#include "providers/home_providers.h"

#include <QtTest>

// Each test, and each data row of sorteggio, builds its own SetupFixture, so tables and queue
// start afresh. A write can show in four places: the table, the notifier's state,
// CurrentGaraProvider and the queue. The tests check those that matter for the write, including
// that the queue stays empty where nothing is to be sent.
class TestImpostaGaraProvider : public QObject {
    Q_OBJECT

private slots:
    void impostaGaraOk_data();
    void impostaGaraOk();
    void personePerRuolo();
    void caricaDatiGara();
    void garaNonTrovataTieneLaGaraPrecedente();
    void sorteggio_data();
    void sorteggio();
    void sorteggioCheNonSiPuoAccodareNonScriveNulla();
    void ufficialiSostituisconoIlRuoloEAccodano();
    void matricolaGiaPresente();
    void aggiuntaPersonaAccodata();
    void rimozionePersonaSoloDelPool();
    void cambioCampoRifiutatoDopoInizioSet1();
    void cambioCampoPrimaDellInizio();
    void aggiornaCampoGaraSoloColonneAmmesse();
    void tipoRisultato();
    void goldenSet();
    void senzaGaraNonScrive();
    void prontezzaDellaGaraCorrente();
};

namespace {

// The role is the part that varies; the other fields are filler that the readiness rule is not
// tested on.
UfficialeGara ufficiale(const QString& ruolo)
{
    return UfficialeGara{QStringLiteral("X"), ruolo, QStringLiteral("M") + ruolo, QStringLiteral("C")};
}

} // namespace

// lettera and conCambio are QVariant so that a row can say "not set": an invalid QVariant leaves
// the optional field of the match empty, which is a different case from an empty letter or from
// false.
void TestImpostaGaraProvider::impostaGaraOk_data()
{
    QTest::addColumn<bool>("haGara");
    QTest::addColumn<QStringList>("ruoli");
    QTest::addColumn<QVariant>("lettera");
    QTest::addColumn<bool>("opzionale");
    QTest::addColumn<QVariant>("conCambio");
    QTest::addColumn<bool>("atteso");

    // The smallest complete set of officials, first referee and scorer. The second referee is not
    // required, and alone does not help.
    const QStringList tutti{"1", "S"};
    QTest::newRow("no match") << false << tutti << QVariant("A") << false << QVariant() << false;
    QTest::newRow("no officials") << true << QStringList{} << QVariant("A") << false << QVariant() << false;
    QTest::newRow("second referee only") << true << QStringList{"2"} << QVariant("A") << false << QVariant() << false;
    QTest::newRow("no scorer") << true << QStringList{"1", "2"} << QVariant("B") << false << QVariant() << false;
    QTest::newRow("no first referee") << true << QStringList{"2", "S"} << QVariant("B") << false << QVariant() << false;
    QTest::newRow("complete without 2nd, court change not optional") << true << tutti << QVariant("A") << false << QVariant() << true;
    QTest::newRow("letter B") << true << tutti << QVariant("B") << false << QVariant() << true;
    QTest::newRow("no coin toss") << true << tutti << QVariant() << false << QVariant() << false;
    QTest::newRow("empty letter") << true << tutti << QVariant("") << false << QVariant() << false;
    QTest::newRow("other letter") << true << tutti << QVariant("C") << false << QVariant() << false;
    // When the court change is optional the choice has to be made, but either answer will do:
    // false counts as chosen, an unset value does not.
    QTest::newRow("optional, not chosen") << true << tutti << QVariant("A") << true << QVariant() << false;
    QTest::newRow("optional, with court change") << true << tutti << QVariant("A") << true << QVariant(true) << true;
    QTest::newRow("optional, without court change") << true << tutti << QVariant("A") << true << QVariant(false) << true;
}

void TestImpostaGaraProvider::impostaGaraOk()
{
    QFETCH(bool, haGara);
    QFETCH(QStringList, ruoli);
    QFETCH(QVariant, lettera);
    QFETCH(bool, opzionale);
    QFETCH(QVariant, conCambio);
    QFETCH(bool, atteso);

    ImpostaGaraState s;
    if (haGara) {
        Gara g;
        g.id = 1;
        // An empty letter is still a valid QVariant, so it reaches the match as an empty string
        // and takes another path than "no coin toss".
        if (lettera.isValid())
            g.squadraCasaAB = lettera.toString();
        g.campionatoCambioCampoOpzionale = opzionale;
        if (conCambio.isValid())
            g.conCambioCampo = conCambio.toBool();
        s.gara = g;
    }
    for (const QString& r : ruoli)
        s.ufficialiGara << ufficiale(r);
    QCOMPARE(s.impostaGaraOk(), atteso);
}

void TestImpostaGaraProvider::personePerRuolo()
{
    SetupFixture f;
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    auto matricole = [&](const QString& ruolo) {
        QStringList out;
        for (const Persona& p : f.setup.state().getPersonePerRuolo(ruolo))
            out << p.matricola;
        return out;
    };
    // Athletes and team staff are never part of the pool.
    QCOMPARE(matricole("1"), (QStringList{"R1", "R2"}));
    QCOMPARE(matricole("2"), (QStringList{"R1", "R2"}));
    QCOMPARE(matricole("S"), (QStringList{"S1"}));
}

void TestImpostaGaraProvider::caricaDatiGara()
{
    SetupFixture f;
    f.exec("INSERT INTO tblTipoRisultato VALUES (?, 2, 0), (?, 2, 1)", {SetupFixture::kGara, SetupFixture::kGara});
    f.exec("INSERT INTO tblUfficialeGara (UfficialeGaraRifGara, UfficialeGaraNome, UfficialeGaraRuolo, UfficialeGaraMatricola, "
           "UfficialeGaraComitato, UfficialeGaraSJ) VALUES (?, 'VERDI LUCA', '1', 'R1', 'ROMA', 0)",
           {SetupFixture::kGara});
    // The spy is attached before the load, so the count of 1 below covers the whole of it: the
    // current match is announced once, not once for each part read.
    QSignalSpy corrente(&f.ts->get<CurrentGaraProvider>(), &CurrentGaraProvider::changed);

    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    const ImpostaGaraState& s = f.setup.state();
    QVERIFY(!s.isLoading);
    QVERIFY(!s.errorMessage);
    QCOMPARE(s.gara->id, SetupFixture::kGara);
    QCOMPARE(s.tipiRisultato, (QList<TipoRisultato>{{2, 0}, {2, 1}}));
    QCOMPARE(s.getUfficiale("1")->matricola, QStringLiteral("R1"));
    QVERIFY(!s.getUfficiale("2"));
    // Three of the five persons: the two referees and the scorer, without the athlete and the
    // coach.
    QCOMPARE(s.personeDisponibili.size(), 3);
    QCOMPARE(corrente.size(), 1);
    QCOMPARE(f.ts->get<CurrentGaraProvider>().state()->id, SetupFixture::kGara);
    QVERIFY(f.coda().isEmpty());
}

void TestImpostaGaraProvider::garaNonTrovataTieneLaGaraPrecedente()
{
    SetupFixture f;
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    // An unknown id is a refusal, not a failure. The message goes into the state and loading ends,
    // while the match loaded before stays usable.
    const Esito e = f.setup.caricaDatiGara(999);
    QVERIFY(e.isRifiutato());
    QCOMPARE(f.setup.state().errorMessage, std::optional<QString>("Gara non trovata"));
    QVERIFY(!f.setup.state().isLoading);
    QCOMPARE(f.setup.state().gara->id, SetupFixture::kGara);
    // The next load clears the error.
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kAltraGara).isFatto());
    QVERIFY(!f.setup.state().errorMessage);
}

// The line-ups change sides when set rows exist and the letter really changes. With no set row the
// letter is stored and the line-ups stay as they are.
void TestImpostaGaraProvider::sorteggio_data()
{
    QTest::addColumn<bool>("conSet");
    QTest::addColumn<QString>("prima");
    QTest::addColumn<QString>("nuova");
    QTest::addColumn<bool>("scambiate");

    QTest::newRow("no set rows") << false << "A" << "B" << false;
    QTest::newRow("sets, A to B") << true << "A" << "B" << true;
    QTest::newRow("sets, B to A") << true << "B" << "A" << true;
    // The mended case: confirming the letter already stored must not swap the line-ups.
    QTest::newRow("sets, A again") << true << "A" << "A" << false;
    QTest::newRow("sets, B again") << true << "B" << "B" << false;
}

void TestImpostaGaraProvider::sorteggio()
{
    QFETCH(bool, conSet);
    QFETCH(QString, prima);
    QFETCH(QString, nuova);
    QFETCH(bool, scambiate);

    SetupFixture f;
    // The earlier letter is written straight to the table before the load, so it leaves no item
    // and the queue below holds just the one from salvaSquadraAB.
    f.exec("UPDATE tblGara SET GaraSquadraCasaAB = ? WHERE GaraId = ?", {prima, SetupFixture::kGara});
    if (conSet)
        f.exec("INSERT INTO tblSet (SetRifGara, SetNumero, SetSquadraSxAB, SetPossessoPallaAB, SetDecisivo, SetTerminato, "
               "SetStato, SetPuntiCasa, SetPuntiOspite) VALUES (?, 1, 'A', '', 0, 0, 0, 0, 0)",
               {SetupFixture::kGara});
    // Team A's line-up holds shirt 1, team B's shirt 21.
    f.exec("INSERT INTO tblFormazione (FormazioneRifGara, FormazioneSquadraAB, FormazioneSetNumero, FormazionePosizione, "
           "FormazioneNumeroMaglia) VALUES (?, 'A', 1, 1, 1), (?, 'B', 1, 1, 21)",
           {SetupFixture::kGara, SetupFixture::kGara});
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());

    QVERIFY(f.setup.salvaSquadraAB(nuova).isFatto());

    QCOMPARE(f.colonnaGara("GaraSquadraCasaAB").toString(), nuova);
    QCOMPARE(f.setup.state().gara->squadraCasaAB, std::optional<QString>(nuova));
    QCOMPARE(f.ts->get<CurrentGaraProvider>().state()->squadraCasaAB, std::optional<QString>(nuova));
    const QString squadraMaglia1
        = f.valore("SELECT FormazioneSquadraAB FROM tblFormazione WHERE FormazioneRifGara = ? AND FormazioneNumeroMaglia = 1",
                   {SetupFixture::kGara})
              .toString();
    const QString squadraMaglia21
        = f.valore("SELECT FormazioneSquadraAB FROM tblFormazione WHERE FormazioneRifGara = ? AND FormazioneNumeroMaglia = 21",
                   {SetupFixture::kGara})
              .toString();
    // From A to B, shirt 1 goes from A to B and shirt 21 from B to A. Both are read because a swap
    // done as two plain updates, A to B and then B to A, would leave both line-ups under A.
    QCOMPARE(squadraMaglia1, scambiate ? QStringLiteral("B") : QStringLiteral("A"));
    QCOMPARE(squadraMaglia21, scambiate ? QStringLiteral("A") : QStringLiteral("B"));
    // The item is queued in every row, also when the same letter is confirmed. A letter other than
    // A or B, tried next, is not accepted and adds none.
    QCOMPARE(f.coda(), QStringList{"SquadraCasaAB|SquadraCasaAB=" + nuova});
    QVERIFY(!f.setup.salvaSquadraAB("C").isFatto());
    QCOMPARE(f.coda().size(), 1);
}

void TestImpostaGaraProvider::sorteggioCheNonSiPuoAccodareNonScriveNulla()
{
    // The coin toss and its item are one action: when the item cannot be stored, the letter is
    // not stored either, and the scorer is told.
    SetupFixture f;
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    // The trigger makes each insert into the queue table fail, while the update of the match would
    // succeed on its own. That tells one shared transaction from two separate writes.
    f.exec("CREATE TRIGGER blocca BEFORE INSERT ON tblSincro BEGIN SELECT RAISE(ABORT, 'disco pieno'); END");
    const Esito e = f.setup.salvaSquadraAB("B");
    QVERIFY(e.isFallito());
    QVERIFY(e.testo().startsWith("Errore salvataggio sorteggio: "));
    // The database's own text is kept out of the message; the state carries the same text as the
    // result.
    QVERIFY(!e.testo().contains("disco pieno"));
    QCOMPARE(f.setup.state().errorMessage, std::optional<QString>(e.testo()));
    // The fixture leaves this column unset, so NULL shows that the letter was undone. The letter
    // in memory must not run ahead of the table either.
    QVERIFY(f.colonnaGara("GaraSquadraCasaAB").isNull());
    QVERIFY(!f.setup.state().gara->squadraCasaAB);
}

void TestImpostaGaraProvider::ufficialiSostituisconoIlRuoloEAccodano()
{
    SetupFixture f;
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    QVERIFY(f.setup.salvaUfficialeGara(f.pool("R1"), "1").isFatto());
    QVERIFY(f.setup.salvaUfficialeGara(f.pool("S1"), "S").isFatto());
    // A second choice for the same role replaces the first.
    QVERIFY(f.setup.salvaUfficialeGara(f.pool("R2"), "1").isFatto());

    // Ordered by role, "1" comes before "S", so row 0 is the referee and row 1 the scorer. Three
    // assignments leave two rows, because R2 took the place of R1.
    const auto righe = f.rows("SELECT UfficialeGaraRuolo, UfficialeGaraMatricola, UfficialeGaraNome, UfficialeGaraComitato, "
                              "UfficialeGaraSJ, UfficialeGaraPasswordCrypt FROM tblUfficialeGara WHERE UfficialeGaraRifGara = ? "
                              "ORDER BY UfficialeGaraRuolo",
                              {SetupFixture::kGara});
    QCOMPARE(righe.size(), 2);
    QCOMPARE(righe.at(0).at(0).toString(), QStringLiteral("1"));
    QCOMPARE(righe.at(0).at(1).toString(), QStringLiteral("R2"));
    QCOMPARE(righe.at(0).at(2).toString(), QStringLiteral("bianchi anna"));
    QCOMPARE(righe.at(0).at(3).toString(), QStringLiteral("ROMA"));
    QCOMPARE(righe.at(0).at(4).toInt(), 0);
    QCOMPARE(righe.at(0).at(5).toString(), QString(""));
    QCOMPARE(righe.at(1).at(1).toString(), QStringLiteral("S1"));
    QCOMPARE(f.setup.state().getUfficiale("1")->matricola, QStringLiteral("R2"));

    QVERIFY(f.setup.rimuoviUfficialeGara("1").isFatto());
    QVERIFY(f.setup.rimuoviUfficialeGara("S").isFatto());
    QVERIFY(f.setup.state().ufficialiGara.isEmpty());
    // Each item carries every role still assigned; removing the last official queues nothing.
    QCOMPARE(f.coda(), (QStringList{"UfficialiGara|ug1=R1", "UfficialiGara|ug1=R1&ugs=S1", "UfficialiGara|ug1=R2&ugs=S1",
                                    "UfficialiGara|ugs=S1"}));
}

void TestImpostaGaraProvider::matricolaGiaPresente()
{
    SetupFixture f;
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    // Counted before the attempts, so the comparison at the end shows that neither refusal left a
    // row behind.
    const qint64 persone = f.valore("SELECT COUNT(*) FROM tblPersona").toLongLong();
    // An athlete's membership number is refused like a referee's.
    for (const QString& m : {QStringLiteral("AT1"), QStringLiteral("R1")}) {
        const Esito e = f.setup.aggiungiPersonaDisponibile("NUOVO ARBITRO", m, "MILANO", 7);
        QVERIFY(e.isRifiutato());
        QCOMPARE(e.testo(), QStringLiteral("Matricola già presente"));
        QCOMPARE(f.setup.state().errorMessage, std::optional<QString>("Matricola già presente"));
    }
    QCOMPARE(f.valore("SELECT COUNT(*) FROM tblPersona").toLongLong(), persone);
    QVERIFY(f.coda().isEmpty());
}

void TestImpostaGaraProvider::aggiuntaPersonaAccodata()
{
    SetupFixture f;
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    // Type 4 is a scorer, so she joins S1 and the pool for "S" grows to two. A person added this
    // way is stored with PersonaSJ 1, unlike those of the fixture, and with no team.
    QVERIFY(f.setup.aggiungiPersonaDisponibile("GIALLI EVA", "S9", "NAPOLI", 4).isFatto());
    const auto riga = f.rows("SELECT PersonaRifTipoPersona, PersonaSJ, PersonaCasa, PersonaNome, PersonaComitato FROM tblPersona "
                             "WHERE PersonaMatricola = 'S9'");
    QCOMPARE(riga.size(), 1);
    QCOMPARE(riga.at(0).at(0).toInt(), 4);
    QCOMPARE(riga.at(0).at(1).toInt(), 1);
    QVERIFY(riga.at(0).at(2).isNull());
    QCOMPARE(f.setup.state().getPersonePerRuolo("S").size(), 2);
    QCOMPARE(f.coda(), QStringList{"InsertPersonaSJ|RifTipoPersona=4&Nome=GIALLI EVA&Matricola=S9&Comitato=NAPOLI"});
}

void TestImpostaGaraProvider::rimozionePersonaSoloDelPool()
{
    SetupFixture f;
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    QVERIFY(f.setup.salvaUfficialeGara(f.pool("R1"), "1").isFatto());
    // Neither an athlete nor a team official can be removed through the pool, nor another match's person.
    QVERIFY(f.setup.rimuoviPersonaDisponibile(f.personaId("AT1")).isRifiutato());
    QVERIFY(f.setup.rimuoviPersonaDisponibile(f.personaId("AL1")).isRifiutato());
    // RX is a type 7 person and would be in the pool if he belonged to this match, so the match is
    // what gets him refused.
    f.exec("INSERT INTO tblPersona (PersonaRifGara, PersonaRifTipoPersona, PersonaSJ, PersonaNome, PersonaMatricola, "
           "PersonaComitato) VALUES (?, 7, 1, 'ALTRO', 'RX', '')",
           {SetupFixture::kAltraGara});
    const qint64 altro = f.valore("SELECT PersonaId FROM tblPersona WHERE PersonaMatricola = 'RX'").toLongLong();
    QVERIFY(f.setup.rimuoviPersonaDisponibile(altro).isRifiutato());
    // The five of the fixture plus RX: none of the three refused removals deleted anything.
    QCOMPARE(f.valore("SELECT COUNT(*) FROM tblPersona").toLongLong(), 6);

    QVERIFY(f.setup.rimuoviPersonaDisponibile(f.personaId("R1")).isFatto());
    QCOMPARE(f.setup.state().getPersonePerRuolo("1").size(), 1);
    // The official copied from that person stays; nothing more is queued.
    QCOMPARE(f.setup.state().getUfficiale("1")->matricola, QStringLiteral("R1"));
    // The one item comes from assigning R1 above; taking him out of the pool adds none.
    QCOMPARE(f.coda().size(), 1);
}

void TestImpostaGaraProvider::cambioCampoRifiutatoDopoInizioSet1()
{
    SetupFixture f;
    f.exec("UPDATE tblGara SET GaraCampionatoCambioCampoOpzionale = 1 WHERE GaraId = ?", {SetupFixture::kGara});
    // This set has a start time and state 1. The row in cambioCampoPrimaDellInizio has neither,
    // and there the preference can still be changed.
    f.exec("INSERT INTO tblSet (SetRifGara, SetNumero, SetSquadraSxAB, SetPossessoPallaAB, SetDecisivo, SetTerminato, SetStato, "
           "SetPuntiCasa, SetPuntiOspite, SetDataOraInizio) VALUES (?, 1, 'A', 'A', 0, 0, 1, 0, 0, '2026-03-07T18:00:00')",
           {SetupFixture::kGara});
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    // A copy of the whole state, not a reference, so that the comparison below can reveal a change
    // in any compared field, an error message included.
    const ImpostaGaraState prima = f.setup.state();
    QSignalSpy cambi(&f.setup, &ImpostaGaraNotifier::changed);

    const Esito e = f.setup.salvaPreferenzaCambioCampo(true);
    // The silent result goes with no message, no signal, no write and no item: for the user
    // nothing has happened.
    QVERIFY(e.isSilenzioso());
    QVERIFY(f.colonnaGara("GaraConCambioCampo").isNull());
    QCOMPARE(f.setup.state(), prima);
    QCOMPARE(cambi.size(), 0);
    QVERIFY(f.coda().isEmpty());
}

void TestImpostaGaraProvider::cambioCampoPrimaDellInizio()
{
    SetupFixture f;
    f.exec("UPDATE tblGara SET GaraCampionatoCambioCampoOpzionale = 1 WHERE GaraId = ?", {SetupFixture::kGara});
    // A set row that has not started does not fix the preference.
    f.exec("INSERT INTO tblSet (SetRifGara, SetNumero, SetSquadraSxAB, SetPossessoPallaAB, SetDecisivo, SetTerminato, SetStato, "
           "SetPuntiCasa, SetPuntiOspite) VALUES (?, 1, 'A', '', 0, 0, 0, 0, 0)",
           {SetupFixture::kGara});
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    // "Without court change" is stored as 0, not left NULL, since NULL means that no choice was
    // made and would keep an optional match from being ready.
    QVERIFY(f.setup.salvaPreferenzaCambioCampo(false).isFatto());
    QCOMPARE(f.colonnaGara("GaraConCambioCampo").toInt(), 0);
    QCOMPARE(f.setup.state().gara->conCambioCampo, std::optional<bool>(false));
    QVERIFY(f.setup.salvaPreferenzaCambioCampo(true).isFatto());
    QCOMPARE(f.ts->get<CurrentGaraProvider>().state()->conCambioCampo, std::optional<bool>(true));
    // Each choice adds its own item; the second does not replace the first, and the flag is
    // written as 0 or 1.
    QCOMPARE(f.coda(), (QStringList{"GaraConCambioCampo|GaraConCambioCampo=0", "GaraConCambioCampo|GaraConCambioCampo=1"}));
}

void TestImpostaGaraProvider::aggiornaCampoGaraSoloColonneAmmesse()
{
    SetupFixture f;
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    // Text and number go in one call, and both the setup state and the current match are refreshed
    // from it. This kind of edit queues nothing, as the last check shows.
    QVERIFY(f.setup.aggiornaCampoGara({{"GaraImpiantoNome", "PALAZZETTO"}, {"GaraNumero", 12}}).isFatto());
    QCOMPARE(f.colonnaGara("GaraImpiantoNome").toString(), QStringLiteral("PALAZZETTO"));
    QCOMPARE(f.setup.state().gara->numero, std::optional<qint64>(12));
    QCOMPARE(f.ts->get<CurrentGaraProvider>().state()->impiantoNome, std::optional<QString>("PALAZZETTO"));

    // A name outside the list is refused before anything is written, also the allowed part.
    const Esito e = f.setup.aggiornaCampoGara({{"GaraImpiantoNome", "ALTRO"}, {"GaraSquadraCasaAB = 'B', GaraStato", 1}});
    QVERIFY(e.isFallito());
    QVERIFY(e.testo().startsWith("Errore aggiornamento gara: "));
    QCOMPARE(f.colonnaGara("GaraImpiantoNome").toString(), QStringLiteral("PALAZZETTO"));
    QVERIFY(f.colonnaGara("GaraSquadraCasaAB").isNull());
    // A column that exists in the table can still be off the list; the code keeps the value the
    // fixture gave it.
    QVERIFY(f.setup.aggiornaCampoGara({{"GaraCodiceSbloccoReferto", "1"}}).isFallito());
    QCOMPARE(f.colonnaGara("GaraCodiceSbloccoReferto").toString(), QStringLiteral("482917"));
    QVERIFY(f.coda().isEmpty());
}

void TestImpostaGaraProvider::tipoRisultato()
{
    SetupFixture f;
    f.exec("INSERT INTO tblTipoRisultato VALUES (?, 3, 0)", {SetupFixture::kGara});
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    // Both indexes lie outside the known kinds. The count of 1 shows that the 3-0 row is still
    // there, so the index is checked before the old results are deleted.
    for (int indice : {-1, 8}) {
        QVERIFY(f.setup.salvaTipoRisultato(indice).isSilenzioso());
        QCOMPARE(f.valore("SELECT COUNT(*) FROM tblTipoRisultato WHERE TipoRisultatoRifGara = ?", {SetupFixture::kGara}).toInt(), 1);
    }
    // Index 2 writes the four results of a match won with two sets, and 3-0 is gone, so the new
    // list replaces the old one. Reading by rowid checks the order of insertion too, which the
    // state has to share.
    QVERIFY(f.setup.salvaTipoRisultato(2).isFatto());
    const auto righe = f.rows("SELECT TipoRisultatoSetCasa, TipoRisultatoSetOspite FROM tblTipoRisultato WHERE "
                              "TipoRisultatoRifGara = ? ORDER BY rowid",
                              {SetupFixture::kGara});
    QStringList testi;
    for (const auto& r : righe)
        testi << r.at(0).toString() + "-" + r.at(1).toString();
    QCOMPARE(testi, (QStringList{"2-0", "2-1", "1-2", "0-2"}));
    QCOMPARE(f.setup.state().tipiRisultato, (QList<TipoRisultato>{{2, 0}, {2, 1}, {1, 2}, {0, 2}}));
    QVERIFY(f.coda().isEmpty());
}

void TestImpostaGaraProvider::goldenSet()
{
    SetupFixture f;
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    // After the flag come the point limit, the winning margin and the score for the court change:
    // 15, 2 and 8.
    QVERIFY(f.setup.salvaGoldenSet(true, 15, 2, 8).isFatto());
    QCOMPARE(f.colonnaGara("GaraGoldenSet").toInt(), 1);
    QCOMPARE(f.colonnaGara("GaraGoldenSetCambioCampo").toInt(), 8);
    // Switching it off stores 0 in the flag but clears the three numbers to NULL, so values from
    // the earlier choice do not linger. The state likewise holds 0, not an empty optional.
    QVERIFY(f.setup.salvaGoldenSet(false, std::nullopt, std::nullopt, std::nullopt).isFatto());
    QCOMPARE(f.colonnaGara("GaraGoldenSet").toInt(), 0);
    QVERIFY(f.colonnaGara("GaraGoldenSetPointLimit").isNull());
    QVERIFY(f.colonnaGara("GaraGoldenSetDistanzaVincitaSet").isNull());
    QVERIFY(f.colonnaGara("GaraGoldenSetCambioCampo").isNull());
    QCOMPARE(f.setup.state().gara->goldenSet, std::optional<qint64>(0));
    QVERIFY(!f.setup.state().gara->goldenSetPointLimit);
}

// No match is loaded here, although the database has two. Without a current match each write ends
// silently.
void TestImpostaGaraProvider::senzaGaraNonScrive()
{
    SetupFixture f;
    QVERIFY(f.setup.salvaSquadraAB("A").isSilenzioso());
    QVERIFY(f.setup.aggiungiPersonaDisponibile("A B", "Z1", "C", 7).isSilenzioso());
    // The id is real and belongs to a removable person, so what stops the removal is that no match
    // is loaded; the count of five confirms it.
    QVERIFY(f.setup.rimuoviPersonaDisponibile(f.personaId("R1")).isSilenzioso());
    QVERIFY(f.colonnaGara("GaraSquadraCasaAB").isNull());
    QCOMPARE(f.valore("SELECT COUNT(*) FROM tblPersona").toInt(), 5);
    QVERIFY(f.coda().isEmpty());
}

void TestImpostaGaraProvider::prontezzaDellaGaraCorrente()
{
    SetupFixture f;
    // The provider is obtained once, before the load, and asked again after each step, so it has
    // to follow the changes of the match by itself. The fixture's match has no optional court
    // change, so letter, first referee and scorer are enough.
    auto& impostata = f.ts->get<IsGaraImpostataProvider>();
    QVERIFY(!impostata.state());
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    QVERIFY(f.setup.salvaSquadraAB("A").isFatto());
    // The coin toss alone is not a set-up match: the officials are still missing.
    QVERIFY(!impostata.state());
    QVERIFY(f.setup.salvaUfficialeGara(f.pool("R1"), "1").isFatto());
    QVERIFY(f.setup.salvaUfficialeGara(f.pool("S1"), "S").isFatto());
    QVERIFY(impostata.state());
    // Readiness can be lost again: without the scorer the same match is no longer set up.
    QVERIFY(f.setup.rimuoviUfficialeGara("S").isFatto());
    QVERIFY(!impostata.state());
}

QTEST_MAIN(TestImpostaGaraProvider)
#include "test_imposta_gara_provider.moc"
