// The live screen's decisions as pure functions: athlete rules on court, the centre area's
// enabling, the listener's reactions, the court geometry and the tiles.

#include "features/referee/referee_model.h"
#include "features/referee/regole_campo.h"

#include <QtTest>

namespace {

// Builds an athlete with just the fields the rules read. Birth date, sex and changed shirt stay
// unset unless given, so a test can tell a missing value from an empty one.
AtletaConPersona atleta(qint64 maglia, std::optional<QString> nascita, std::optional<QString> sesso = std::nullopt,
                        std::optional<qint64> cambiato = std::nullopt)
{
    AtletaConPersona a;
    a.atleta.numeroMaglia = maglia;
    a.atleta.numeroMagliaCambiato = cambiato;
    a.personaDataNascita = nascita;
    a.personaSesso = sesso;
    return a;
}

// One line-up row with no change of any kind. It always carries team A and set 1, even when centro
// files it under "B_1" or "A_3", so there the map key tells side and set, not the row.
Formazione riga(qint64 posizione, qint64 titolare)
{
    Formazione f;
    f.squadraAB = QStringLiteral("A");
    f.setNumero = 1;
    f.posizione = posizione;
    f.numeroMaglia = titolare;
    return f;
}

// A full line-up: positions 1 to 6 with consecutive shirts from base. sei(1) gives shirts 1 to 6
// and sei(21) gives 21 to 26, so the two teams share no number.
QList<Formazione> sei(qint64 base = 1)
{
    QList<Formazione> out;
    for (int p = 1; p <= 6; ++p)
        out << riga(p, base + p - 1);
    return out;
}

// The same limit argument lands in a different field by rule kind: for an under rule it is the
// minimum to keep on court, for an over rule the maximum allowed. The other field stays unset. The
// rows below expect blocking types 2 and 3 to block on a violation, 0 and 1 only to report it.
RegolaAtleti regola(bool under, qint64 anno, std::optional<qint64> limite, std::optional<qint64> blocco)
{
    RegolaAtleti r;
    r.tipoUnder = under;
    r.anno = anno;
    if (under)
        r.sempreInCampo = limite;
    else
        r.massimoInCampo = limite;
    r.tipoBlocco = blocco;
    return r;
}

// A set at 0-0. The tests use stato 0 for not started, 1 for in play and 2 for finished; terminato
// is not touched here and must be set by the caller. A null sx means sides not yet assigned, a
// null servizio means no server chosen.
SetGara setGara(int numero, int stato, QString sx = QStringLiteral("A"), QString servizio = QString())
{
    SetGara s;
    s.numero = numero;
    s.stato = stato;
    s.squadraSxAB = sx;
    s.possessoPallaAB = servizio;
    s.puntiCasa = 0;
    s.puntiOspite = 0;
    return s;
}

} // namespace

using Atleti = QList<AtletaConPersona>;
using Righe = QList<Formazione>;
using Regole = QList<RegolaAtleti>;

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The tests share no members, so each builds its own match and state and
// can run alone.
class TestLiveModel : public QObject {
    Q_OBJECT

private slots:
    // Each row is a whole match situation with the two flags expected back. Most rows change a
    // single athlete, row or rule against the neutral team, so a failure points to one condition.
    void regoleInCampo_data()
    {
        QTest::addColumn<Atleti>("atleti");
        QTest::addColumn<Righe>("righe");
        QTest::addColumn<Regole>("regole");
        QTest::addColumn<bool>("misto");
        QTest::addColumn<int>("blocco");   // GaraRegoleMistoBloccante: -1 none, 0, 1
        QTest::addColumn<bool>("violazione");
        QTest::addColumn<bool>("bloccante");

        // Birth year 2000 is neutral: too old to count for the under 2009 rules and too young for
        // the over 1990 rule. Every count therefore starts at 0 and comes only from the athletes a
        // row changes.
        const Atleti sei2000{atleta(1, "2000-01-01"), atleta(2, "2000-01-01"), atleta(3, "2000-01-01"),
                             atleta(4, "2000-01-01"), atleta(5, "2000-01-01"), atleta(6, "2000-01-01")};
        QTest::newRow("nessuna regola") << sei2000 << sei() << Regole{} << false << -1 << false << false;

        Atleti unoGiovane = sei2000;
        unoGiovane[0].personaDataNascita = QStringLiteral("2010-05-03");
        // One athlete born in 2010 against a minimum of two: 1 < 2, so the rule is violated, and
        // type 2 makes it blocking. The next row differs only in the type.
        QTest::newRow("under bloccante") << unoGiovane << sei() << Regole{regola(true, 2009, 2, 2)} << false << -1
                                         << true << true;
        QTest::newRow("under solo avviso") << unoGiovane << sei() << Regole{regola(true, 2009, 2, 1)} << false << -1
                                           << true << false;
        // With a limit of 0 nothing is demanded, so even blocking type 2 must raise neither flag.
        QTest::newRow("under senza limite: saltata") << unoGiovane << sei() << Regole{regola(true, 2009, 0, 2)} << false
                                                     << -1 << false << false;
        Atleti dueGiovani = unoGiovane;
        // This row mixes both date formats, ISO for shirt 1 and day/month/year for shirt 2. The
        // minimum of two is reached only if both are read.
        dueGiovani[1].personaDataNascita = QStringLiteral("03/05/2011");
        QTest::newRow("under rispettata (gg/mm/aaaa)") << dueGiovani << sei() << Regole{regola(true, 2009, 2, 3)}
                                                       << false << -1 << false << false;
        Atleti senzaData = unoGiovane;
        // A missing birth date must not help to meet a minimum: one dated young player remains
        // against two required. Type 3 is expected to block, as type 2 does.
        senzaData[1].personaDataNascita = std::nullopt;
        QTest::newRow("senza data non conta") << senzaData << sei() << Regole{regola(true, 2009, 2, 3)} << false << -1
                                              << true << true;

        // Three players born in 1985 against a maximum of two: 3 > 2 violates the over rule.
        Atleti tre1985 = sei2000;
        for (int i = 0; i < 3; ++i)
            tre1985[i].personaDataNascita = QStringLiteral("1985-02-02");
        QTest::newRow("over superata") << tre1985 << sei() << Regole{regola(false, 1990, 2, 2)} << false << -1 << true
                                       << true;
        Atleti due1985 = tre1985;
        // Exactly two against a maximum of two is still allowed, so the limit itself is included.
        due1985[2].personaDataNascita = QStringLiteral("2000-01-01");
        QTest::newRow("over rispettata") << due1985 << sei() << Regole{regola(false, 1990, 2, 2)} << false << -1
                                         << false << false;
        // An empty line-up is not skipped: zero young players are fewer than the one required.
        // Type 0 keeps the violation from blocking.
        QTest::newRow("formazione vuota: under violata") << sei2000 << Righe{} << Regole{regola(true, 2009, 1, 0)}
                                                         << false << -1 << true << false;

        // The libero counts, the player he replaced does not.
        Atleti conLibero = unoGiovane;
        conLibero << atleta(10, "2012-01-01");
        Righe liberoIn = sei();
        liberoIn[0].cambioNumeroMagliaLibero = 10;
        // Shirt 10 is in no starting position and reaches the court only through the libero field
        // of the first row. That lifts the young count from 0 to 1 and meets the minimum.
        Atleti liberoGiovaneTitolareVecchio = sei2000;
        liberoGiovaneTitolareVecchio << atleta(10, "2012-01-01");
        QTest::newRow("libero conta") << liberoGiovaneTitolareVecchio << liberoIn << Regole{regola(true, 2009, 1, 2)}
                                      << false << -1 << false << false;
        // After a closed pair the starter counts again, not the substitute.
        Atleti sostituto = sei2000;
        sostituto << atleta(12, "2012-01-01");
        Righe rientro = sei();
        // The first score marks the substitute's entry, the second the starter's return. With both
        // set the pair is closed, so shirt 1 is on court again and young shirt 12 no longer
        // counts: 0 of 1, a violation.
        rientro[0].cambioNumeroMaglia = 12;
        rientro[0].cambioPunteggio = QStringLiteral("3:2");
        rientro[0].cambioPunteggio2 = QStringLiteral("8:7");
        QTest::newRow("coppia chiusa: conta il titolare") << sostituto << rientro << Regole{regola(true, 2009, 1, 2)}
                                                          << false << -1 << true << true;
        // A changed number counts only as the changed number.
        Atleti cambiato = sei2000;
        // The athlete now plays as 15 while the line-up row still says 1. The rule check must not
        // match him by his old number, so his 2012 birth year adds nothing and the minimum of one
        // is missed.
        cambiato[0] = atleta(1, "2012-01-01", std::nullopt, 15);
        QTest::newRow("numero cambiato fuori campo") << cambiato << sei() << Regole{regola(true, 2009, 1, 2)} << false
                                                     << -1 << true << true;

        // Mixed limits: three women at least.
        Atleti donne = sei2000;
        // Shirts 1 and 2 are women and the other four men, one woman short of the minimum of three
        // set in regoleInCampo. The three rows then vary only the blocking flag.
        for (int i = 0; i < 6; ++i)
            donne[i].personaSesso = i < 2 ? QStringLiteral("F") : QStringLiteral("M");
        QTest::newRow("misto bloccante") << donne << sei() << Regole{} << true << 1 << true << true;
        QTest::newRow("misto non bloccante") << donne << sei() << Regole{} << true << 0 << true << false;
        QTest::newRow("misto senza flag: ignorato") << donne << sei() << Regole{} << true << -1 << false << false;
    }

    // Turns a row into a match and calls calcolaStatoRegole once. The minimum of three women is
    // set for every row, also for division "M", and yields a violation only where the division is
    // "X" and the flag is present.
    void regoleInCampo()
    {
        QFETCH(Atleti, atleti);
        QFETCH(Righe, righe);
        QFETCH(Regole, regole);
        QFETCH(bool, misto);
        QFETCH(int, blocco);
        QFETCH(bool, violazione);
        QFETCH(bool, bloccante);
        Gara g;
        g.campionatoDivisione = misto ? QStringLiteral("X") : QStringLiteral("M");
        g.regoleMistoInCampoMinF = 3;
        // A value of -1 leaves the optional flag unset, which is not the same as false: false
        // still reports a mixed violation without blocking, unset ignores the mixed limit
        // altogether.
        if (blocco >= 0)
            g.regoleMistoBloccante = blocco == 1;
        const StatoRegoleSquadra s = calcolaStatoRegole(atleti, righe, g, regole);
        QCOMPARE(s.violazione, violazione);
        QCOMPARE(s.bloccante, bloccante);
    }

    // The year is read from day/month/year, an ISO date or an ISO date with time. A bare year or a
    // date without a year gives no value instead of a guess.
    void annoETags()
    {
        QCOMPARE(_annoNascitaInt(QStringLiteral("03/05/2009")), std::optional<int>(2009));
        QCOMPARE(_annoNascitaInt(QStringLiteral("2009-05-03")), std::optional<int>(2009));
        QCOMPARE(_annoNascitaInt(QStringLiteral("2009-05-03T00:00:00")), std::optional<int>(2009));
        QCOMPARE(_annoNascitaInt(QStringLiteral("2009")), std::nullopt);
        QCOMPARE(_annoNascitaInt(QStringLiteral("03/05")), std::nullopt);
        QCOMPARE(_annoNascitaInt(std::nullopt), std::nullopt);
        // The two under 2009 rules differ only in their limit, and the expected text holds a
        // single under tag, so equal categories must not be repeated.
        const Regole u{regola(true, 2009, 2, 0), regola(true, 2009, 1, 0), regola(false, 2012, 1, 0)};
        // Tags are ages in the season, counted by the year the season ends. March 2025 gives 2025
        // - 2009 = 16 and 2025 - 2012 = 13; September 2025 already belongs to the season ending in
        // 2026, hence 17 and 14.
        QCOMPARE(_categoriaTagsAtleta(2010, u, QDate(2025, 3, 1)), QStringLiteral("U16 O13"));
        QCOMPARE(_categoriaTagsAtleta(2010, u, QDate(2025, 9, 1)), QStringLiteral("U17 O14"));
        // Without a match date no age can be worked out, so the tags fall back to the birth years
        // of the rules.
        QCOMPARE(_categoriaTagsAtleta(2010, u, std::nullopt), QStringLiteral("U2009 O2012"));
        QCOMPARE(_categoriaTagsAtleta(2008, {regola(true, 2009, 1, 0)}, QDate(2025, 3, 1)), QString());
    }

    // Compact mode covers small heights up to 499, but a height of 0 does not count as small. The
    // match date is taken only from a full ISO date, with or without time; a one-digit day,
    // another format or a null string gives no date.
    void compattoEData()
    {
        QVERIFY(isCompactAltezza(499));
        QVERIFY(!isCompactAltezza(500));
        QVERIFY(!isCompactAltezza(0));
        Gara g;
        QCOMPARE(_parseDataGara(g), std::nullopt);
        g.dataOra = QStringLiteral("2024-09-14T18:30:00");
        QCOMPARE(_parseDataGara(g), std::optional<QDate>(QDate(2024, 9, 14)));
        g.dataOra = QStringLiteral("2024-09-1");
        QCOMPARE(_parseDataGara(g), std::nullopt);
        g.dataOra = QStringLiteral("14/09/2024");
        QCOMPARE(_parseDataGara(g), std::nullopt);
        g.dataOra = QString();
        QCOMPARE(_parseDataGara(g), std::nullopt);
    }

    void pausaEEtichette()
    {
        // The pause defaults to 3 seconds when the setting is missing, empty or not a whole
        // number. Zero and negative whole numbers are passed through unchanged, so a caller must
        // cope with -2.
        QCOMPARE(secondiPausa({}), 3);
        QCOMPARE(secondiPausa({{QStringLiteral("SecondiPausaTraPunti"), QStringLiteral("0")}}), 0);
        QCOMPARE(secondiPausa({{QStringLiteral("SecondiPausaTraPunti"), QStringLiteral("-2")}}), -2);
        QCOMPARE(secondiPausa({{QStringLiteral("SecondiPausaTraPunti"), QStringLiteral("1.5")}}), 3);
        QCOMPARE(secondiPausa({{QStringLiteral("SecondiPausaTraPunti"), QString()}}), 3);
        // The narrow layout needs both the flag and a small size: 650 qualifies and 800 does not.
        // The exact limit in between is not fixed by this test.
        QVERIFY(isStretto(true, 650));
        QVERIFY(!isStretto(true, 800));
        QVERIFY(!isStretto(false, 650));
        QCOMPARE(etichetteCentro(true).puntoSx, QStringLiteral("PT SX"));
        QCOMPARE(etichetteCentro(true).formazioneDx, QStringLiteral("FORM. DX"));
        QCOMPARE(etichetteCentro(false).puntoDx, QStringLiteral("PUNTO DX"));
        QCOMPARE(etichetteCentro(false).formazioneSx, QStringLiteral("FORMAZIONE SX"));
    }

    // The centre area's enabling, from the engine state of the current set.
    void centro()
    {
        // Data flows in two steps: derivaSchermo turns match and state into screen data, then
        // derivaCentro combines that with the same state. The screen data is a snapshot, so after
        // changing st the test derives both again.
        Gara g;
        g.squadraCasaAB = QStringLiteral("A");
        g.conCambioCampo = true;
        RefereeState st;
        st.sets = {setGara(1, 0)};
        st.formazioni.insert(QStringLiteral("A_1"), sei(1));
        st.formazioni.insert(QStringLiteral("B_1"), sei(21));
        DatiSchermo d = derivaSchermo(g, st, {}, 0);
        QVERIFY(d.casaSx);
        QVERIFY(d.sxFormazioneCompleta && d.dxFormazioneCompleta);
        // Set 1: the first server must be chosen before the set can start.
        DatiCentro c = derivaCentro(d, st, g, false, {});
        QVERIFY(c.primoServizioDaScegliere);
        QVERIFY(!c.setPuoIniziare);
        QVERIFY(c.mostraRigaInizio && !c.modoPunti);
        QVERIFY(c.formazioneSxAbilitata && c.servizioAbilitato);
        // The chosen server is the only change here, and it alone must turn a set that cannot
        // start into one that can.
        st.sets[0].possessoPallaAB = QStringLiteral("B");
        c = derivaCentro(derivaSchermo(g, st, {}, 0), st, g, false, {});
        QVERIFY(c.primoServizioScelto && c.setPuoIniziare);
        // Captains not signed: line-up and serve buttons disabled.
        c = derivaCentro(derivaSchermo(g, st, {}, 2), st, g, false, {});
        QVERIFY(!c.formazioneSxAbilitata && !c.servizioAbilitato);
        // A libero on court disables that side's line-up button.
        st.formazioni[QStringLiteral("B_1")][2].cambioNumeroMagliaLibero = 30;
        c = derivaCentro(derivaSchermo(g, st, {}, 0), st, g, false, {});
        QVERIFY(c.formazioneSxAbilitata && !c.formazioneDxAbilitata && c.liberoDx);

        // Set 3 of 5: only "INIZIA SET", enabled with both line-ups; set 5 of a match with a
        // court change tosses again.
        const QList<TipoRisultato> cinque{{3, 0}, {3, 2}, {2, 3}};
        // Results of 3-2 and 2-3 take five sets, so this list makes set 3 an ordinary set and set
        // 5 the last possible one. Only the latter asks for the first server again.
        RefereeState s3;
        s3.sets = {setGara(1, 2), setGara(2, 2), setGara(3, 0)};
        s3.sets[0].terminato = s3.sets[1].terminato = true;
        s3.currentSetNumber = 3;
        s3.formazioni.insert(QStringLiteral("A_3"), sei(1));
        s3.formazioni.insert(QStringLiteral("B_3"), sei(21));
        c = derivaCentro(derivaSchermo(g, s3, {}, 0), s3, g, false, cinque);
        QVERIFY(!c.primoServizioDaScegliere && c.setPuoIniziare);
        // The third entry is renumbered rather than two more sets added, so the current set must
        // be found by its number, not by its index. The line-up keys contain the set number too,
        // which is why "A_5" and "B_5" are needed.
        s3.sets[2].numero = 5;
        s3.currentSetNumber = 5;
        s3.formazioni.insert(QStringLiteral("A_5"), sei(1));
        s3.formazioni.insert(QStringLiteral("B_5"), sei(21));
        c = derivaCentro(derivaSchermo(g, s3, {}, 0), s3, g, false, cinque);
        QVERIFY(c.primoServizioDaScegliere);

        // In play: point buttons, disabled by the pause and by a blocking rule; the score is
        // clickable only from the first point and not while a set end is pending.
        st.sets[0].stato = 1;
        d = derivaSchermo(g, st, {}, 0);
        c = derivaCentro(d, st, g, false, {});
        QVERIFY(c.modoPunti && c.puntiAbilitati && !c.mostraRigaInizio);
        QVERIFY(!c.punteggioCliccabile);
        QVERIFY(!derivaCentro(d, st, g, true, {}).puntiAbilitati);
        // The blocking flag is set by hand on the screen data, so this checks only how
        // derivaCentro reacts to it, apart from the rule check that would raise it.
        d.regoleBloccate = true;
        QVERIFY(!derivaCentro(d, st, g, false, {}).puntiAbilitati);
        // A single point for either side is enough to make the score clickable, here 0-1. The
        // pending set end added next must then override that.
        st.sets[0].puntiOspite = 1;
        QVERIFY(derivaCentro(derivaSchermo(g, st, {}, 0), st, g, false, {}).punteggioCliccabile);
        st.fineSetPending = FineSetInfo{1, false, 25, 23};
        QVERIFY(!derivaCentro(derivaSchermo(g, st, {}, 0), st, g, false, {}).punteggioCliccabile);
    }

    // Covers the fallbacks for missing data: no sides, no guest name and no home letter. Home then
    // counts as team A and the guests are shown as "Ospite".
    void schermoLati()
    {
        Gara g;
        g.squadraCasaNome = QStringLiteral("Casa Uno");
        RefereeState st;
        // A deciding set without sides puts the home team on the right.
        SetGara s = setGara(5, 0, QString());
        s.decisivo = true;
        st.sets = {s};
        st.currentSetNumber = 5;
        DatiSchermo d = derivaSchermo(g, st, {}, 0);
        QVERIFY(!d.casaSx);
        QCOMPARE(d.sxNome, QStringLiteral("Ospite"));
        QCOMPARE(d.dxNome, QStringLiteral("Casa Uno"));
        QCOMPARE(d.sxCO, QStringLiteral("O"));
        QCOMPARE(d.dxAB, QStringLiteral("A"));
        QVERIFY(!d.sorteggioFatto);
        QVERIFY(serveAssegnazioneCampo(st));
        // No current set: home on the left.
        QVERIFY(derivaSchermo(g, RefereeState{}, {}, 0).casaSx);

        // Court-side dialog names and the offer to undo the previous set end.
        g.squadraOspiteNome = QStringLiteral("Ospite Due");
        QCOMPARE(nomiSquadreAB(g), qMakePair(QStringLiteral("Casa Uno"), QStringLiteral("Ospite Due")));
        g.squadraCasaAB = QStringLiteral("B");
        QCOMPARE(nomiSquadreAB(g), qMakePair(QStringLiteral("Ospite Due"), QStringLiteral("Casa Uno")));
        // Home is B at this point, so the guests are team A. With their name removed, the first of
        // the pair falls back to the generic team name.
        g.squadraOspiteNome = std::nullopt;
        QCOMPARE(nomiSquadreAB(g).first, QStringLiteral("Squadra A"));
        // Undoing the previous set end is offered for set 5 before it starts. Set 1 has no
        // predecessor, and a golden set or the first referee's signature also rules it out.
        // goldenSet is reset in between so that the signature alone decides the last check.
        QVERIFY(offriAnnullaFineSetPrecedente(s, g));
        QVERIFY(!offriAnnullaFineSetPrecedente(setGara(1, 0), g));
        s.goldenSet = true;
        QVERIFY(!offriAnnullaFineSetPrecedente(s, g));
        s.goldenSet = false;
        g.firmaPrimoArbitro = QStringLiteral("firma");
        QVERIFY(!offriAnnullaFineSetPrecedente(s, g));
    }

    // Reactions come from comparing the state before and after a change, plus the settings. The
    // comparisons cover the whole list in order, so moving a reaction breaks the test even if the
    // set stays the same.
    void listener()
    {
        const ConfigMap spenti;
        const ConfigMap accesi{{QStringLiteral("AvvisoCapitantoInCampo"), QStringLiteral("1")},
                               {QStringLiteral("SuggerimentoLibero"), QStringLiteral("1")}};
        RefereeState prima;
        RefereeState dopo;
        dopo.liberoAutoOutMessage = QStringLiteral("L");
        dopo.capitanoAutoAlertMessage = QStringLiteral("C");
        dopo.suggerimentoLibero = SuggerimentoLibero{QStringLiteral("A"), QStringLiteral("C")};
        dopo.fineSetPending = FineSetInfo{1};
        dopo.cambioPallaAutoMessage = QStringLiteral("P");
        dopo.cambioCampoAutoMessage = QStringLiteral("K");
        // With alerts on, the libero suggestion is started and then cleared at once, while the
        // captain notice only opens its dialog. The parentheses around the expected list keep the
        // macro from splitting it at its commas.
        QCOMPARE(reazioniListener(prima, dopo, true, accesi),
                 (QList<Reazione>{Reazione::DialogoLiberoAutoOut, Reazione::DialogoCapitano,
                                  Reazione::AvviaSuggerimentoLibero, Reazione::ClearSuggerimentoLibero,
                                  Reazione::GestisciFineSet, Reazione::DialogoCambioPalla,
                                  Reazione::DialogoCambioCampo}));
        // Alerts off: the captain notice and the suggestion are cleared without a dialog.
        QCOMPARE(reazioniListener(prima, dopo, true, spenti),
                 (QList<Reazione>{Reazione::DialogoLiberoAutoOut, Reazione::ClearCapitano,
                                  Reazione::ClearSuggerimentoLibero, Reazione::GestisciFineSet,
                                  Reazione::DialogoCambioPalla, Reazione::DialogoCambioCampo}));
        // The same values again: nothing (a notice not yet cleared opens no second dialog).
        QVERIFY(reazioniListener(dopo, dopo, true, accesi).isEmpty());
        // Without a match no set end is handled.
        QVERIFY(!reazioniListener(prima, dopo, false, accesi).contains(Reazione::GestisciFineSet));
        // A deciding set without sides asks at every change.
        RefereeState decisivo;
        // Here both states are the same object, yet a reaction is expected: the need to assign
        // sides is read from the new state, unlike the notices, which react only to a difference.
        SetGara s = setGara(5, 0, QString());
        s.decisivo = true;
        decisivo.sets = {s};
        decisivo.currentSetNumber = 5;
        QCOMPARE(reazioniListener(decisivo, decisivo, true, spenti), QList<Reazione>{Reazione::AssegnazioneCampo});
    }

    // The ball's expected position is its top-left corner, so half its size is taken off the
    // wanted centre. The 58 in the note below is the ball size 54 plus 4, and 104 is (500 - 292) /
    // 2, which centres the court vertically.
    void geometria_data()
    {
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<bool>("compatto");
        QTest::addColumn<int>("servizio"); // -1 none, 1 left, 0 right
        QTest::addColumn<QRectF>("campo");
        QTest::addColumn<QPointF>("palla");
        // 700 x 500, b 54: w = 584, h = 292 (fits under 500 - 2 * 29 = 442); e = 58, f = 104.
        QTest::newRow("sinistra serve") << QSizeF(700, 500) << false << 1 << QRectF(58, 104, 584, 292)
                                        << QPointF(2, 104 + 5 * 292.0 / 6 - 27);
        // The right side serves from zone 1 at its top corner, so the ball is centred on the top
        // third: 104 + 292 / 6 - 27, about 125.7. On the left, zone 1 is at the bottom, which
        // gives five sixths of the height instead.
        QTest::newRow("destra serve") << QSizeF(700, 500) << false << 0 << QRectF(58, 104, 584, 292)
                                      << QPointF(58 + 584 + 2, 104 + 292.0 / 6 - 27);
        QTest::newRow("nessuno") << QSizeF(700, 500) << false << -1 << QRectF(58, 104, 584, 292)
                                 << QPointF(323, 223);
        // Wide and low: limited by the height, still twice as wide as high.
        QTest::newRow("largo e basso") << QSizeF(1000, 200) << false << -1 << QRectF(500 - 142, 29, 284, 142)
                                       << QPointF(473, 73);
        // Compact mode shrinks the vertical margin to 2 on each side: 200 - 4 = 196 high and 392
        // wide. The ball is 30 here, so centring it on (500, 100) gives (485, 85).
        QTest::newRow("compatto") << QSizeF(1000, 200) << true << -1 << QRectF(500 - 196, 2, 392, 196)
                                  << QPointF(485, 85);
    }

    void geometria()
    {
        QFETCH(QSizeF, area);
        QFETCH(bool, compatto);
        QFETCH(int, servizio);
        QFETCH(QRectF, campo);
        QFETCH(QPointF, palla);
        // The row's integer stands for an optional bool: negative means nobody serves and the ball
        // rests in the middle, 1 means left, 0 means right. Qt compares these floating-point
        // points and rectangles approximately, so the sixths need not match to the last bit.
        const GeometriaCampo g = geometriaCampo(area, dimensionePalla(compatto), compatto,
                                                servizio < 0 ? std::nullopt : std::optional<bool>(servizio == 1));
        QCOMPARE(g.campo, campo);
        QCOMPARE(g.palla, palla);
    }

    void zone()
    {
        // Zone 1 is the bottom-left corner on the left, the top-right corner on the right; the
        // front zones touch the net.
        QCOMPARE(cellaZona(1, true), QPoint(0, 2));
        QCOMPARE(cellaZona(1, false), QPoint(1, 0));
        // A cell is a column and a row within the team's own half, with row 0 at the top. The net
        // is right of column 1 for the left team and left of column 0 for the right team, so the
        // two halves are each other turned by 180 degrees.
        for (int z : {2, 3, 4}) {
            QCOMPARE(cellaZona(z, true).x(), 1);
            QCOMPARE(cellaZona(z, false).x(), 0);
        }
        QCOMPARE(cellaZona(6, true), QPoint(0, 1));
        QCOMPARE(cellaZona(5, false), QPoint(1, 2));
    }

    // The starter is always shirt 1. With a libero or an exceptional substitute (sz) in, the
    // second shirt shown is whoever he displaced: the exceptional one first, then 12 while the
    // pair is open, else 1. The mark is expected once the pair is closed or an exceptional
    // substitution exists.
    void altroGiocatore_data()
    {
        QTest::addColumn<int>("libero");
        QTest::addColumn<int>("sz");
        QTest::addColumn<int>("so");
        QTest::addColumn<bool>("rientro");
        QTest::addColumn<int>("altro"); // 0 none
        QTest::addColumn<bool>("barrato");
        QTest::newRow("solo titolare") << 0 << 0 << 0 << false << 0 << false;
        QTest::newRow("sostituto") << 0 << 0 << 12 << false << 1 << false;
        QTest::newRow("rientrato") << 0 << 0 << 12 << true << 12 << true;
        QTest::newRow("eccezionale") << 0 << 9 << 0 << false << 1 << true;
        QTest::newRow("eccezionale dopo rientro") << 0 << 9 << 12 << true << 1 << true;
        QTest::newRow("eccezionale coppia aperta") << 0 << 9 << 12 << false << 12 << true;
        QTest::newRow("libero") << 10 << 0 << 0 << false << 1 << false;
        QTest::newRow("libero sul sostituto") << 10 << 0 << 12 << false << 12 << false;
        QTest::newRow("libero dopo rientro") << 10 << 0 << 12 << true << 1 << true;
        QTest::newRow("libero su eccezionale") << 10 << 9 << 12 << false << 9 << true;
    }

    void altroGiocatore()
    {
        QFETCH(int, libero);
        QFETCH(int, sz);
        QFETCH(int, so);
        QFETCH(bool, rientro);
        QFETCH(int, altro);
        QFETCH(bool, barrato);
        Formazione f = riga(1, 1);
        // A zero in the row means the change did not happen, so the optional field must stay unset
        // rather than hold shirt 0.
        if (libero)
            f.cambioNumeroMagliaLibero = libero;
        if (sz)
            f.cambioNumeroMagliaSZ = sz;
        if (so) {
            // Entry shirt and first score go together to open the pair; the second score is added
            // only when the starter has returned, which closes it.
            f.cambioNumeroMaglia = so;
            f.cambioPunteggio = QStringLiteral("1:1");
            if (rientro)
                f.cambioPunteggio2 = QStringLiteral("5:5");
        }
        // The leading :: is needed because the test slot has the same name and would otherwise
        // hide the free function.
        const AltroGiocatore a = ::altroGiocatore(f);
        QCOMPARE(a.maglia, altro ? std::optional<qint64>(altro) : std::nullopt);
        if (altro)
            QCOMPARE(a.barrato, barrato);
    }

    // Builds one team's tiles from a single context, then changes that context step by step. Later
    // checks depend on the earlier changes: the rules stay cleared once removed, for example.
    void tessere()
    {
        ContestoMeta c;
        c.ab = QStringLiteral("A");
        c.casa = true;
        c.sinistra = true;
        // The offset turns the team back by one place with wrap-around: position 1 goes to zone 6
        // and position 2 to zone 1.
        c.offset = 1;
        c.formazione = sei(1);
        c.formazione << riga(7, 0); // an empty place draws nothing
        AtletaConPersona capitanoLibero = atleta(1, "2010-02-02", QStringLiteral("F"));
        capitanoLibero.atleta.capitano = true;
        capitanoLibero.atleta.libero1 = true;
        // Line-up row 2 must find this athlete by his original shirt 2, while the tile shows his
        // changed number 20.
        AtletaConPersona l2 = atleta(2, "1990-01-01", QStringLiteral("M"), 20);
        l2.atleta.libero2 = true;
        c.atleti = {capitanoLibero, l2};
        c.regole = {regola(true, 2009, 1, 0)};
        c.dataGara = QDate(2024, 9, 14);
        c.misto = true;
        const QList<DatiTessera> t = tessereMeta(c, {{QStringLiteral("LetteraCapitano"), QStringLiteral("K")}});
        QCOMPARE(t.size(), 6);
        QCOMPARE(t[0].chiave, QStringLiteral("C_1"));
        // Offset 1: position 1 stands in zone 6, the middle of the back row.
        QCOMPARE(t[0].zona, 6);
        QCOMPARE(t[0].cella, QPoint(0, 1));
        QCOMPARE(t[0].marca, QStringLiteral("K")); // the captain letter wins over L1
        // The match is in September 2024, so the season ends in 2025 and the under 2009 rule reads
        // as 2025 - 2009 = 16.
        QCOMPARE(t[0].basso, QStringLiteral("U16")); // rules present: the category, not the sex
        QCOMPARE(t[0].sfondo, QColor::fromRgba(0xFFBCFDF7));
        QCOMPARE(t[1].maglia, 20); // the displayed shirt
        QCOMPARE(t[1].marca, QStringLiteral("L2"));
        QCOMPARE(t[2].marca, QString()); // no athlete: no mark
        QCOMPARE(t[2].maglia, 3);

        // Sex: letter mode without rules, border mode with "bordo".
        c.regole.clear();
        QCOMPARE(tessereMeta(c, {})[0].basso, QStringLiteral("F"));
        // In border mode the sex moves from the letter to the border colour, so the lower text
        // must be empty; otherwise it would be shown twice.
        const auto bordo = tessereMeta(c, {{QStringLiteral("IndicazioneSessoMisto"), QStringLiteral("bordo")}});
        QCOMPARE(bordo[0].bordoSesso, std::optional<QColor>(QColor::fromRgba(0xFFF06292)));
        QCOMPARE(bordo[0].basso, QString());
        // A libero in: the libero colours of the letter.
        c.formazione[0].cambioNumeroMagliaLibero = 2;
        // Switching to team B in the same step checks two colours at once: the first tile has the
        // libero colour for B, the second the normal one.
        c.ab = QStringLiteral("B");
        const auto lib = tessereMeta(c, {});
        QVERIFY(lib[0].liberoIn);
        QCOMPARE(lib[0].sfondo, QColor::fromRgba(0xFF9BC1FF));
        QCOMPARE(lib[1].sfondo, QColor::fromRgba(0xFFEEEEEE));
    }

    // The same athlete and rule on different dates: September 2024 counts towards 2025 and gives
    // 16, March 2024 still counts as 2024 and gives 15.
    void categoriaTessera_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("settembre") << "2024-09-14" << "U16";
        QTest::newRow("marzo") << "2024-03-14" << "U15";
        QTest::newRow("senza data") << "" << "U2009";
    }

    void categoriaTessera()
    {
        QFETCH(QString, data);
        QFETCH(QString, atteso);
        const std::optional<QDate> d = data.isEmpty() ? std::nullopt : std::optional<QDate>(QDate::fromString(data, Qt::ISODate));
        QCOMPARE(::categoriaTessera(atleta(7, "2010-05-05"), {regola(true, 2009, 1, 0)}, d), atteso);
    }

    // The later entry is marked ricorsivo, so it is passed over and the earlier "PT" entry is the
    // last event. An empty list gives no event, which a caller must test before using the result.
    void ultimoEvento()
    {
        Scout a;
        a.azioneTipo = QStringLiteral("PT");
        Scout b;
        b.azioneTipo = QStringLiteral("LO");
        b.ricorsivo = true;
        QCOMPARE(ultimoEventoNonConcatenato({a, b})->azioneTipo, QStringLiteral("PT"));
        QCOMPARE(ultimoEventoNonConcatenato({}), std::nullopt);
        QCOMPARE(testoConfermaAnnulla(QStringLiteral("X")), QStringLiteral("Verra annullato lo scout:\nX\n\nContinuare?"));
    }
};

// The functions under test need no window, so a main without the GUI application is enough and the
// tests can run without a display. The moc include below is required because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TestLiveModel)
#include "test_live_model.moc"
