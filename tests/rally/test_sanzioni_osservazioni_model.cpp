// The rules of the sanction, sanctions-summary, observations and court-and-bench dialogs, without
// widgets: tables of events, line-ups and athletes against what each dialog must show or allow.

#include "features/referee/dialogs/campo_panchina_model.h"
#include "features/referee/dialogs/osservazione_model.h"
#include "features/referee/dialogs/riepilogo_sanzioni_model.h"
#include "features/referee/dialogs/sanzione_model.h"

#include <QtTest>

namespace
{

// Builds a log event with the details already in their key=value text form joined by &. The set
// defaults to 1, so rows that don't care about the set can leave it out.
Scout evento(const QString& codice, const QString& co, const QString& dettagli = {}, qint64 set = 1)
{
    Scout s;
    s.azioneTipo = codice;
    // An empty team leaves squadra as constructed instead of assigning an empty text. The row
    // "senza squadra" of the summary relies on this to get an event that belongs to no team.
    if (!co.isEmpty())
        s.squadra = co;
    s.azioneVars = dettagli;
    s.numeroSet = set;
    return s;
}

// A personal sanction as the engine writes it.
Scout personale(const QString& codice, const QString& co, const QString& tipo, const QString& ruolo,
    bool panchina = false, const QString& punteggio = QStringLiteral("3:2"), qint64 set = 1)
{
    // The four-value form of arg fills all the places in one pass, so a percent sign inside a
    // value is not taken for another placeholder. The bench flag is written as the text 1 or 0,
    // for example Panchina=1.
    return evento(codice, co,
        QStringLiteral("PuntoPenalita=0&TipoPersona=%1&Ruolo=%2&Panchina=%3&Punteggio=%4")
            .arg(tipo, ruolo, panchina ? QStringLiteral("1") : QStringLiteral("0"), punteggio),
        set);
}

// maglia is the registered shirt and cambiato the one worn after a change. Line-ups and events
// refer to the registered number, so atleta(3, "Cambiato", 33) is found under 3 but listed as 33.
AtletaConPersona atleta(qint64 maglia, const QString& nome, std::optional<qint64> cambiato = std::nullopt)
{
    AtletaConPersona a;
    a.atleta.numeroMaglia = maglia;
    a.atleta.numeroMagliaCambiato = cambiato;
    a.personaNome = nome;
    return a;
}

// One court position: s is the starter, c the regular substitute, z the exceptional one and l the
// libero. The optional numbers may be combined, as in riga(1, 5, 8, {}, 1), where libero 1 stands
// in for 8, who had replaced 5.
Formazione riga(qint64 posizione, qint64 s, std::optional<qint64> c = {}, std::optional<qint64> z = {},
    std::optional<qint64> l = {}, bool rientro = false)
{
    Formazione f;
    f.posizione = posizione;
    f.numeroMaglia = s;
    f.cambioNumeroMaglia = c;
    f.cambioNumeroMagliaSZ = z;
    f.cambioNumeroMagliaLibero = l;
    // The score of the change goes with a regular substitute; exceptional and libero changes are
    // built without one.
    if (c)
        f.cambioPunteggio = QStringLiteral("5:3");
    // The second score is what tells a finished substitution from an open one. The substitute's
    // number stays in the row, so riga(1, 7, 12, {}, {}, true) means that 7 is back on court and
    // 12 is on the bench.
    if (rientro)
        f.cambioPunteggio2 = QStringLiteral("9:8");
    return f;
}

Persona ufficiale(qint64 tipo, const QString& nome)
{
    Persona p;
    p.rifTipoPersona = tipo;
    p.nome = nome;
    return p;
}

// Reduces the rows to one text each so that a whole list, order included, is checked in a single
// comparison. Staff have no number and appear by role code; a person with neither gives an empty
// text.
QStringList numeri(const QList<SanzioneModel::PersonaRiga>& righe)
{
    QStringList out;
    for (const auto& r : righe)
        out << (r.numero.isEmpty() ? r.ruolo : r.numero);
    return out;
}

// The tables use stato 0 for a set not in play, 1 for one in play and 2 for a finished one.
// Nothing here ties stato to terminato, so the caller must pass values that agree, such as 2 with
// true.
SetGara set(qint64 numero, std::optional<qint64> casa, std::optional<qint64> ospite, qint64 stato,
    bool terminato, bool golden = false, bool iniziato = true, bool decisivo = false)
{
    SetGara s;
    s.numero = numero;
    s.puntiCasa = casa;
    s.puntiOspite = ospite;
    s.stato = stato;
    s.terminato = terminato;
    // Without golden the field keeps its constructed value, so the models are also exercised with
    // a flag that was not written at all.
    if (golden)
        s.goldenSet = true;
    // The start time is written by default, even with stato 0. A set that has really not begun
    // needs iniziato = false.
    if (iniziato)
        s.dataOraInizio = QStringLiteral("2026-03-07T18:00:00.000");
    s.decisivo = decisivo;
    return s;
}

// corrente is a set number counted from 1, not an index into sets. It isn't checked against the
// list, which lets stato({}, 1) describe a match whose sets don't exist yet.
RefereeState stato(QList<SetGara> sets, int corrente)
{
    RefereeState s;
    s.sets = std::move(sets);
    s.currentSetNumber = corrente;
    return s;
}

// The final results allowed in a best-of-five match, home sets first. labelAzione2 needs them to
// know where a lost match stops: from 2-1, a defeat of the home team has to end at 2-3.
QList<TipoRisultato> alMeglioDiCinque()
{
    QList<TipoRisultato> r;
    for (const auto& [c, o] :
        QList<QPair<int, int>> { { 3, 0 }, { 3, 1 }, { 3, 2 }, { 2, 3 }, { 1, 3 }, { 0, 3 } }) {
        TipoRisultato t;
        t.setCasa = c;
        t.setOspite = o;
        r << t;
    }
    return r;
}

} // namespace

// Qt Test runs the private slots in the order of declaration and takes a slot named like another
// plus _data as its table. Renaming one of a pair without the other breaks the link, and QFETCH
// then finds no data.
class TestSanzioniOsservazioniModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // ---- sanction dialog ----
    void listeSanzione();
    void sanzioniPersona_data();
    void sanzioniPersona();
    void abilitazioni_data();
    void abilitazioni();
    void messaggiERisultati();
    // ---- sanctions summary ----
    void riepilogo_data();
    void riepilogo();
    void riepilogoRichiesteImproprie();
    // ---- observations ----
    void filtraGoldenSet();
    void formatta_data();
    void formatta();
    void defaultIntelligenti();
    void azioniOfferte_data();
    void azioniOfferte();
    void setPerso_data();
    void setPerso();
    void labelGaraPersa_data();
    void labelGaraPersa();
    void labelTermina_data();
    void labelTermina();
    void valida_data();
    void valida();
    void costruisci();
    // ---- court and bench ----
    void altroNumero_data();
    void altroNumero();
    void righeCampoPanchina();
    void cartellini();
    void regoleEta();
    void regoleMisto();
};

// ---- sanction dialog ----------------------------------------------------------------------------

void TestSanzioniOsservazioniModel::listeSanzione()
{
    // On court: 1, 2, 3 (4 replaced by 12, open), libero 10 in place of 5, 14 exceptional for 6.
    QList<Formazione> formazioni { riga(1, 1), riga(2, 2), riga(3, 3), riga(4, 4, 12), riga(5, 5, {}, {}, 10),
        riga(6, 6, {}, 14) };
    QList<AtletaConPersona> atleti;
    // Shirt 9 comes first so that the input is not sorted and the expected order must come from
    // the model. The order also matters below: shirt 3 sits at index 3, the entry replaced by the
    // athlete with a changed number.
    for (qint64 n : { 9, 1, 2, 3, 4, 5, 6, 12, 14 })
        atleti << atleta(n, QStringLiteral("Atleta %1").arg(n));
    // Captain and first libero at once, to check that both marks are joined in one label: "Capo
    // (CL1)". Shirt 8 is in no line-up row, so he belongs on the bench.
    AtletaConPersona capitano = atleta(8, QStringLiteral("Capo"));
    capitano.atleta.capitano = true;
    capitano.atleta.libero1 = true;
    atleti << capitano;
    // This libero is on court through the libero number of position 5, which moves 5 to the bench
    // list.
    AtletaConPersona libero = atleta(10, QStringLiteral("Libero"));
    libero.atleta.libero2 = true;
    atleti << libero;
    // An excluded athlete must be in neither list: 7 is missing from both expectations below.
    AtletaConPersona escluso = atleta(7, QStringLiteral("Fuori"));
    escluso.atleta.escluso = true;
    atleti << escluso;
    // Athlete 3 now wears 33.
    atleti[3] = atleta(3, QStringLiteral("Cambiato"), 33);
    // Without a shirt number the athlete can't be offered for a sanction, so this entry must also
    // vanish from both lists.
    AtletaConPersona senzaNumero;
    senzaNumero.personaNome = QStringLiteral("Senza");
    atleti << senzaNumero;
    // Codes 2 and 6 translate to the roles A and VA. Code 99 is unknown and checks that the person
    // is kept with an empty role.
    const QList<Persona> staff { ufficiale(2, QStringLiteral("Rossi")),
        ufficiale(6, QStringLiteral("Bianchi")), ufficiale(99, QStringLiteral("Ignoto")) };
    // The penalty names athlete 3 by registered shirt although 33 is worn, and the warning names a
    // staff member by role code. Both must still reach the right row.
    const QList<Scout> eventi { personale(QStringLiteral("PE"), QStringLiteral("C"), QStringLiteral("A"),
                                    QStringLiteral("3")),
        personale(QStringLiteral("AV"), QStringLiteral("C"), QStringLiteral("T"), QStringLiteral("A")) };

    const auto l = SanzioneModel::costruisciListe(staff, atleti, formazioni, QStringLiteral("C"), eventi);
    // Order is numeric and by the shirt worn: 2 precedes 10, which a text sort would reverse, and
    // the athlete registered as 3 comes last as 33.
    QCOMPARE(numeri(l.inCampo), (QStringList { "1", "2", "10", "12", "14", "33" }));
    // 4, 5 and 6 are starters replaced in three different ways, and each goes back to the bench
    // list; 8 and 9 were in no position.
    QCOMPARE(numeri(l.panchina), (QStringList { "4", "5", "6", "8", "9" }));
    QCOMPARE(numeri(l.altriTesserati), (QStringList { "A", "VA", "" }));

    const auto cambiato = l.inCampo.last();
    // ruolo keeps the registered shirt while numero shows the worn one. Writing 33 into ruolo
    // would cut the athlete off from the sanctions already logged under 3.
    QCOMPARE(cambiato.ruolo, QStringLiteral("3"));
    QVERIFY(cambiato.pe && !cambiato.av);
    QCOMPARE(l.panchina.at(3).etichetta, QStringLiteral("Capo (CL1)"));
    QCOMPARE(l.inCampo.at(2).etichetta, QStringLiteral("Libero (L2)"));
    QCOMPARE(l.altriTesserati.at(0).etichetta, QStringLiteral("Rossi (Allenatore)"));
    QVERIFY(l.altriTesserati.at(0).av);
    QCOMPARE(l.altriTesserati.at(1).etichetta, QStringLiteral("Bianchi (Vice Allenatore)"));
    // An unknown staff code leaves the brackets empty but doesn't hide the person, who can still
    // be picked.
    QCOMPARE(l.altriTesserati.at(2).etichetta, QStringLiteral("Ignoto ()"));
    QCOMPARE(l.altriTesserati.at(0).tipoPersona, QStringLiteral("T"));
    QVERIFY(l.altriTesserati.at(0).numero.isEmpty());
}

void TestSanzioniOsservazioniModel::sanzioniPersona_data()
{
    // The expected codes are turned into a set before the comparison, so their order in a row has
    // no meaning.
    QTest::addColumn<QList<Scout>>("eventi");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("ruolo");
    QTest::addColumn<QStringList>("attese");

    const QString C = QStringLiteral("C");
    QTest::newRow("nessun evento") << QList<Scout> {} << "A"
                                   << "7" << QStringList {};
    // Sanctions add up over the whole match: neither the set nor the bench flag takes part in the
    // search, so set 1 on court and set 3 on the bench both count.
    QTest::newRow("av e pe in set diversi") << QList<Scout> { personale("AV", C, "A", "7", false, "1:0", 1),
        personale("PE", C, "A", "7", true, "3:4", 3) }
                                            << "A"
                                            << "7" << QStringList { "AV", "PE" };
    // The role text alone is not enough to identify a person. Here 7 belongs to an entry of type
    // T, so athlete 7 has no sanction.
    QTest::newRow("stesso numero ma ufficiale") << QList<Scout> { personale("SQ", C, "T", "7") } << "A"
                                                << "7" << QStringList {};
    QTest::newRow("allenatore per codice") << QList<Scout> { personale("ES", C, "T", "A") } << "T"
                                           << "A" << QStringList { "ES" };
    // The RG event carries details that would match athlete 7 exactly. It must still be left out,
    // so the event code is checked as well as the person.
    QTest::newRow("sanzioni di squadra non contano")
        << QList<Scout> { evento("AR", C, "PuntoPenalita=0&Punteggio=1:1"),
               evento("RG", C, "TipoPersona=A&Ruolo=7") }
        << "A"
        << "7" << QStringList {};
    // A missing type is not assumed to be an athlete, even though the shirt matches.
    QTest::newRow("dettagli senza TipoPersona") << QList<Scout> { evento("AV", C, "Ruolo=7") } << "A"
                                                << "7" << QStringList {};
    // %41 is the percent-encoded letter A, so %41P has to be decoded to AP before it is compared
    // with the role.
    QTest::newRow("valori codificati") << QList<Scout> { evento("AV", C, "TipoPersona=T&Ruolo=%41P") } << "T"
                                       << "AP" << QStringList { "AV" };
}

void TestSanzioniOsservazioniModel::sanzioniPersona()
{
    QFETCH(QList<Scout>, eventi);
    QFETCH(QString, tipo);
    QFETCH(QString, ruolo);
    QFETCH(QStringList, attese);
    // The search has no team argument. With events of both teams, the same shirt on each side
    // would be mixed up, so callers narrow the log with scoutsSquadra first.
    const QSet<QString> trovate = SanzioneModel::sanzioniPersona(eventi, tipo, ruolo);
    QCOMPARE(trovate, QSet<QString>(attese.begin(), attese.end()));
}

void TestSanzioniOsservazioniModel::abilitazioni_data()
{
    QTest::addColumn<QList<Scout>>("eventi");
    QTest::addColumn<bool>("selezione");
    // Whether athlete 7 of the team is selected in the dialog. The individual sanctions depend on
    // it, the team ones don't.
    QTest::addColumn<QString>("abilitati");

    const QString C = QStringLiteral("C");
    const QString O = QStringLiteral("O");
    QTest::newRow("nessun evento, nessuna selezione") << QList<Scout> {} << false << "RI AR";
    QTest::newRow("nessun evento, persona scelta") << QList<Scout> {} << true << "RI AR AV PE ES SQ";
    // Once the team has AR, that button gives way to RG. The check receives no current set, so the
    // warning holds for the rest of the match.
    QTest::newRow("dopo AR anche in un set successivo")
        << QList<Scout> { evento("AR", C, {}, 1) } << false << "RI RG";
    // RG can be repeated: a first one neither closes it nor brings AR back.
    QTest::newRow("dopo AR e RG") << QList<Scout> { evento("AR", C), evento("RG", C, {}, 2) } << false
                                  << "RI RG";
    // An improper request can be recorded once per team; after it RI is closed while AR stays
    // open.
    QTest::newRow("dopo RI") << QList<Scout> { evento("RI", C) } << false << "AR";
    // The warning went to the coach, yet AV is closed for athlete 7 too: one AV uses it up for the
    // whole team. PE, ES and SQ remain, because the athlete has no sanction of their own.
    QTest::newRow("AV a un altro della squadra")
        << QList<Scout> { personale("AV", C, "T", "A") } << true << "RI AR PE ES SQ";
    // The other team's log includes shirt 7 with AV and SQ. If the team filter failed, this row
    // would lose nearly every button.
    QTest::newRow("eventi dell'altra squadra non contano") << QList<Scout> { evento("RI", O), evento("AR", O),
        personale("AV", O, "A", "7"), personale("SQ", O, "A", "7") }
                                                           << true << "RI AR AV PE ES SQ";
    // Individual sanctions can only climb: PE closes itself and the lighter AV, ES then leaves SQ
    // alone, and SQ leaves none. The team buttons are unaffected.
    QTest::newRow("la persona ha PE")
        << QList<Scout> { personale("PE", C, "A", "7") } << true << "RI AR ES SQ";
    QTest::newRow("la persona ha ES") << QList<Scout> { personale("ES", C, "A", "7") } << true << "RI AR SQ";
    QTest::newRow("la persona ha SQ") << QList<Scout> { personale("SQ", C, "A", "7") } << true << "RI AR";
}

void TestSanzioniOsservazioniModel::abilitazioni()
{
    QFETCH(QList<Scout>, eventi);
    QFETCH(bool, selezione);
    QFETCH(QString, abilitati);
    const QList<Scout> squadra = SanzioneModel::scoutsSquadra(eventi, QStringLiteral("C"));
    // No value means nobody is selected, while an empty set means a selected person without
    // sanctions. The first two rows of the table differ in exactly this: the individual buttons
    // are off in one and on in the other.
    std::optional<QSet<QString>> persona;
    if (selezione)
        persona = SanzioneModel::sanzioniPersona(squadra, QStringLiteral("A"), QStringLiteral("7"));
    const SanzioneModel::Abilitazioni a = SanzioneModel::abilitazioni(squadra, persona);
    QStringList attivi;
    // The codes are asked in this fixed order, and the expected texts in the table must list them
    // in the same order.
    for (const QString& c : { "RI", "AR", "RG", "AV", "PE", "ES", "SQ" }) {
        if (a.abilitato(c))
            attivi << c;
    }
    QCOMPARE(attivi.join(QLatin1Char(' ')), abilitati);
}

void TestSanzioniOsservazioniModel::messaggiERisultati()
{
    QCOMPARE(
        SanzioneModel::messaggioSquadra(QStringLiteral("AR"), QStringLiteral("B"), QStringLiteral("Ospite")),
        QStringLiteral("Verrà assegnata la sanzione \"Avvertimento per Ritardo di Gioco\" alla squadra B "
                       "(Ospite). Continuare?"));
    // Shirt worn 15, registered 3. The two differ on purpose: the message must show 15 to the
    // referee, while the result must carry 3 as the role.
    SanzioneModel::PersonaRiga a { QStringLiteral("15"), QStringLiteral("Neri"), QStringLiteral("A"),
        QStringLiteral("3") };
    // The last argument says which list the person was picked from: 0 court, 1 bench, 2 other
    // staff. It chooses the wording here and the bench flag in the result.
    QCOMPARE(SanzioneModel::messaggioIndividuale(QStringLiteral("ES"), a, 0),
        QStringLiteral("Verrà assegnata la sanzione \"Espulsione\" all'atleta in campo con maglia numero 15. "
                       "Continuare?"));
    QCOMPARE(SanzioneModel::messaggioIndividuale(QStringLiteral("AV"), a, 1),
        QStringLiteral("Verrà assegnata la sanzione \"Avvertimento\" all'atleta in panchina con maglia "
                       "numero 15. Continuare?"));
    // Staff have no shirt, so the message falls back on the label, which already contains the role
    // in brackets.
    SanzioneModel::PersonaRiga t { QString(), QStringLiteral("Rossi (Allenatore)"), QStringLiteral("T"),
        QStringLiteral("A") };
    QCOMPARE(SanzioneModel::messaggioIndividuale(QStringLiteral("SQ"), t, 2),
        QStringLiteral("Verrà assegnata la sanzione \"Squalifica\" a Rossi (Allenatore). Continuare?"));

    const SanzioneResult r = SanzioneModel::risultatoIndividuale(QStringLiteral("AV"), a, 1);
    QCOMPARE(r,
        (SanzioneResult {
            QStringLiteral("AV"), QStringLiteral("A"), QStringLiteral("3"), QStringLiteral("15"), true }));
    QCOMPARE(SanzioneModel::risultatoIndividuale(QStringLiteral("PE"), a, 0).panchina, false);
    // Staff picked from list 2 count as being on the bench, and their result has an empty number.
    QCOMPARE(SanzioneModel::risultatoIndividuale(QStringLiteral("PE"), t, 2),
        (SanzioneResult { QStringLiteral("PE"), QStringLiteral("T"), QStringLiteral("A"), QString(), true }));
    // A team sanction names no person, so type, role and number stay empty and the bench flag is
    // off.
    QCOMPARE(SanzioneModel::risultatoSquadra(QStringLiteral("RG")),
        (SanzioneResult { QStringLiteral("RG"), {}, {}, {}, false }));
}

// ---- sanctions summary ------------------------------------------------------------------------------

using RiepilogoSanzioni::SanzioneRiga;

void TestSanzioniOsservazioniModel::riepilogo_data()
{
    QTest::addColumn<Scout>("evento");
    QTest::addColumn<QString>("casaAB");
    QTest::addColumn<QStringList>("attesa"); // A P E S squadra set punteggio cerchiato; empty: no row

    const QString C = QStringLiteral("C");
    const QString O = QStringLiteral("O");
    // A delay sanction has no person to show, so the cell holds the text RG and the column tells
    // the degree: A for the warning, P for the penalty.
    QTest::newRow("AR: RG sotto A") << evento("AR", C, "PuntoPenalita=0&Punteggio=4:6") << "A"
                                    << QStringList { "RG", "", "", "", "A", "1", "4:6", "0" };
    // With the home team as A, the visitors become B. The details also hold SetPuntiCasa=5, but
    // the score shown is the Punteggio value, 6:4.
    QTest::newRow("RG: RG sotto P") << evento("RG", O, "SetPuntiCasa=5&PuntoPenalita=1&Punteggio=6:4") << "A"
                                    << QStringList { "", "RG", "", "", "B", "1", "6:4", "0" };
    // The bench flag is set but the row is not circled, so the flag alone isn't enough to draw the
    // circle.
    QTest::newRow("AV all'allenatore") << personale("AV", C, "T", "A", true, "0:0") << "A"
                                       << QStringList { "A", "", "", "", "A", "1", "0:0", "0" };
    // This row and the next differ only in the bench flag, which here decides the circle around an
    // athlete's expulsion.
    QTest::newRow("ES dalla panchina cerchiata") << personale("ES", C, "A", "7", true, "10:12") << "A"
                                                 << QStringList { "", "", "7", "", "A", "1", "10:12", "1" };
    QTest::newRow("ES in campo") << personale("ES", C, "A", "7", false, "10:12") << "A"
                                 << QStringList { "", "", "7", "", "A", "1", "10:12", "0" };
    // The letter belongs to the match, not to the team code: with the home side as B, code C gives
    // B and, in the next row, O gives A.
    QTest::newRow("SQ casa B") << personale("SQ", C, "A", "9", false, "1:1") << "B"
                               << QStringList { "", "", "", "9", "B", "1", "1:1", "0" };
    QTest::newRow("PE ospite casa B") << personale("PE", O, "A", "21", false, "2:1") << "B"
                                      << QStringList { "", "21", "", "", "A", "1", "2:1", "0" };
    // Set 3 is the golden one in the list used by the test, so GS replaces its number.
    QTest::newRow("golden set") << personale("AV", C, "A", "4", false, "1:0", 3) << "A"
                                << QStringList { "4", "", "", "", "A", "GS", "1:0", "0" };
    // Set 7 is not in the list; the row survives and shows the plain number.
    QTest::newRow("set oltre quelli dati") << personale("AV", C, "A", "4", false, "1:0", 7) << "A"
                                           << QStringList { "4", "", "", "", "A", "7", "1:0", "0" };
    // Missing details leave blanks and don't drop the row: here the score, in the next row the
    // team letter.
    QTest::newRow("senza punteggio") << evento("PE", C, "TipoPersona=A&Ruolo=5&Panchina=0") << "A"
                                     << QStringList { "", "5", "", "", "A", "1", "", "0" };
    QTest::newRow("senza squadra") << evento("AV", QString(), "Ruolo=5") << "A"
                                   << QStringList { "5", "", "", "", "", "1", "", "0" };
    // An improper request has no line in the table; it sets a per-team mark, covered by the next
    // test.
    QTest::newRow("RI: nessuna riga") << evento("RI", C, "Punteggio=1:1") << "A" << QStringList {};
    QTest::newRow("punto: ignorato") << evento("PT", C) << "A" << QStringList {};
}

void TestSanzioniOsservazioniModel::riepilogo()
{
    QFETCH(Scout, evento);
    QFETCH(QString, casaAB);
    QFETCH(QStringList, attesa);
    Gara g;
    g.squadraCasaAB = casaAB;
    // Two finished sets and a golden third in play. The events refer to these by number.
    const QList<SetGara> sets { set(1, 25, 20, 2, true), set(2, 20, 25, 2, true),
        set(3, 1, 0, 1, false, true) };
    // One event goes in, so the outcome is either no row or exactly one, and an empty expectation
    // stands for the first case.
    const auto d = RiepilogoSanzioni::costruisci({ evento }, g, sets);
    if (attesa.isEmpty()) {
        QVERIFY(d.righe.isEmpty());
        return;
    }
    QCOMPARE(d.righe.size(), 1);
    const SanzioneRiga& r = d.righe.first();
    QCOMPARE((QStringList { r.colonnaA, r.colonnaP, r.colonnaE, r.colonnaS, r.squadraAB, r.set, r.punteggio,
                 r.cerchiato ? "1" : "0" }),
        attesa);
}

void TestSanzioniOsservazioniModel::riepilogoRichiesteImproprie()
{
    Gara g;
    g.squadraCasaAB = QStringLiteral("B");
    // Two requests of the home team (letter B) mark it once; the order of the rows follows the log.
    const QList<Scout> eventi { evento("RI", "C"), personale("AV", "O", "A", "22"), evento("RI", "C"),
        personale("PE", "C", "A", "3") };
    // No sets are passed: the marks and the rows must not depend on finding the set of an event.
    const auto d = RiepilogoSanzioni::costruisci(eventi, g, {});
    QVERIFY(!d.richiestaImpropriaA);
    QVERIFY(d.richiestaImpropriaB);
    // Four events give two rows, since the two RI entries end up in the mark and not in the table.
    QCOMPARE(d.righe.size(), 2);
    QCOMPARE(d.righe.at(0).colonnaA, QStringLiteral("22"));
    QCOMPARE(d.righe.at(1).colonnaP, QStringLiteral("3"));
    // An empty log with a default match must give an empty summary, with both marks off.
    const auto vuoto = RiepilogoSanzioni::costruisci({}, Gara {}, {});
    QVERIFY(!vuoto.richiestaImpropriaA && !vuoto.richiestaImpropriaB && vuoto.righe.isEmpty());
}

// ---- observations ----------------------------------------------------------------------------------

void TestSanzioniOsservazioniModel::filtraGoldenSet()
{
    // The flag has three states: not written, false and true. An observation without it counts as
    // a normal one, like an explicit false.
    Osservazione normale;
    normale.testo = QStringLiteral("n");
    Osservazione falsa = normale;
    falsa.goldenSet = false;
    Osservazione golden = normale;
    golden.goldenSet = true;
    const QList<Osservazione> tutte { normale, golden, falsa };
    // The filter keeps the original order, with golden removed from between the other two.
    QCOMPARE(OsservazioneModel::filtra(tutte, false), (QList<Osservazione> { normale, falsa }));
    QCOMPARE(OsservazioneModel::filtra(tutte, true), (QList<Osservazione> { golden }));
}

void TestSanzioniOsservazioniModel::formatta_data()
{
    QTest::addColumn<Osservazione>("o");
    QTest::addColumn<QString>("testo");
    Osservazione tutto;
    tutto.numeroSet = 2;
    tutto.puntiCasa = 10;
    tutto.puntiOspite = 12;
    tutto.dataOra = QStringLiteral("20:15");
    tutto.squadraAB = QStringLiteral("B");
    tutto.testo = QStringLiteral("Protesta del capitano");
    QTest::newRow("tutto") << tutto << "2° set 10-12 ore 20:15 sq. B Protesta del capitano";
    // A score with one side missing is left out whole, so "10-" can't appear. Empty time and
    // letter count as absent, and their prefixes "ore" and "sq." go with them.
    Osservazione senzaPunti = tutto;
    senzaPunti.puntiOspite.reset();
    senzaPunti.dataOra = QString();
    senzaPunti.squadraAB = QString();
    QTest::newRow("set senza un punto, ora e lettera vuote") << senzaPunti << "2° set Protesta del capitano";
    Osservazione soloOra;
    soloOra.dataOra = QStringLiteral("09:05");
    soloOra.testo = QStringLiteral("Ritardo");
    QTest::newRow("solo ora") << soloOra << "ore 09:05 Ritardo";
}

void TestSanzioniOsservazioniModel::formatta()
{
    QFETCH(Osservazione, o);
    QFETCH(QString, testo);
    QCOMPARE(OsservazioneModel::formatta(o), testo);
}

void TestSanzioniOsservazioniModel::defaultIntelligenti()
{
    // The time is handed to the model instead of being read from the clock, which makes the
    // expected "09:05" repeatable. It also checks the leading zero.
    const QTime adesso(9, 5);
    // In play: the current set and its score, no time.
    auto f = OsservazioneModel::formVuoto(
        stato({ set(1, 25, 20, 2, true), set(2, 7, std::nullopt, 1, false) }, 2), adesso);
    // The two defaults exclude each other: set and score during play, time otherwise.
    QVERIFY(f.setAttivo && !f.oraAttiva);
    QCOMPARE(f.numeroSet, std::optional<int>(2));
    QCOMPARE(f.puntiCasa, QStringLiteral("7"));
    // The away points of the current set are missing and must be filled in as 0, not left blank.
    QCOMPARE(f.puntiOspite, QStringLiteral("0"));
    // Between sets, or before the first: the time now.
    for (const RefereeState& s :
        { stato({ set(1, 25, 20, 2, true) }, 1), stato({}, 1), stato({ set(1, 0, 0, 0, false) }, 1) }) {
        f = OsservazioneModel::formVuoto(s, adesso);
        // The three states are a finished current set, no sets at all and a set with stato 0. The
        // last has a start time, so that time alone doesn't count as being in play.
        QVERIFY(f.oraAttiva && !f.setAttivo);
        QCOMPARE(f.ora, QStringLiteral("09:05"));
    }
    // Prefilling the points only for the current set.
    const RefereeState s = stato({ set(1, 25, 20, 2, true), set(2, 3, 4, 1, false) }, 2);
    QCOMPARE(OsservazioneModel::punteggioPrecompilato(s, 2),
        (std::optional<QPair<QString, QString>>({ "3", "4" })));
    // Set 1 does have a score, 25-20, but it isn't the current one, so the dialog must leave the
    // fields to the user.
    QVERIFY(!OsservazioneModel::punteggioPrecompilato(s, 1));
    QCOMPARE(OsservazioneModel::numeriSet(s), (QList<int> { 1, 2 }));
    // With no sets the list still offers set 1, so the choice is not empty before the match
    // begins.
    QCOMPARE(OsservazioneModel::numeriSet(stato({}, 1)), (QList<int> { 1 }));
}

void TestSanzioniOsservazioniModel::azioniOfferte_data()
{
    QTest::addColumn<RefereeState>("s");
    QTest::addColumn<bool>("squadra");
    // One digit for each action offered: 1 lose the set, 2 lose the match, 3 end the match as it
    // stands. An empty text means none.
    QTest::addColumn<QString>("offerte");
    const RefereeState inGioco = stato({ set(1, 25, 20, 2, true), set(2, 3, 4, 1, false) }, 2);
    QTest::newRow("in gioco con squadra") << inGioco << true << "123";
    // The first two actions need a loser, so without a team only the third remains.
    QTest::newRow("in gioco senza squadra") << inGioco << false << "3";
    // A set that hasn't begun can't be lost, but the match can still be lost or ended.
    QTest::newRow("set non iniziato") << stato({ set(1, 0, 0, 0, false, false, false) }, 1) << true << "23";
    // With no sets there is no state to close the match on, so action 3 goes too.
    QTest::newRow("nessun set") << stato({}, 1) << true << "2";
    // Every set is finished, so there is nothing left to lose or to stop.
    QTest::newRow("tutti i set terminati")
        << stato({ set(1, 25, 20, 2, true), set(2, 25, 20, 2, true) }, 2) << true << "";
    // The current set is over, which rules out losing it, but set 2 is still open and keeps the
    // match actions alive.
    QTest::newRow("set corrente terminato, uno aperto")
        << stato({ set(1, 25, 20, 2, true), set(2, 0, 0, 0, false) }, 1) << true << "23";
}

void TestSanzioniOsservazioniModel::azioniOfferte()
{
    QFETCH(RefereeState, s);
    QFETCH(bool, squadra);
    QFETCH(QString, offerte);
    const auto a = OsservazioneModel::azioniOfferte(
        s, squadra ? std::optional<QString>(QStringLiteral("A")) : std::nullopt);
    QString got;
    if (a.setPerso)
        got += QLatin1Char('1');
    if (a.garaPersa)
        got += QLatin1Char('2');
    if (a.terminaGara)
        got += QLatin1Char('3');
    QCOMPARE(got, offerte);
    // nessuna() must agree with the three flags, as the expected text is empty exactly when all
    // are off.
    QCOMPARE(a.nessuna(), offerte.isEmpty());
}

void TestSanzioniOsservazioniModel::setPerso_data()
{
    QTest::addColumn<int>("casa");
    QTest::addColumn<int>("ospite");
    QTest::addColumn<QString>("perde");
    QTest::addColumn<std::optional<qint64>>("cap");
    QTest::addColumn<QString>("finale");
    // The loser keeps the points scored and the winner gets at least 25 and two more than the
    // loser, within the cap. Here 25 + 2 = 27 is cut to 26.
    QTest::newRow("casa a 25-25 con cap 26") << 25 << 25 << "A" << std::optional<qint64>(26) << "25-26";
    QTest::newRow("casa a 25-25 senza cap") << 25 << 25 << "A" << std::optional<qint64>() << "25-27";
    QTest::newRow("casa a 24-23") << 24 << 23 << "A" << std::optional<qint64>() << "24-26";
    // The team ahead wins: B keeps 3, and 3 + 2 is below 25, so the home side goes from 10 to 25.
    QTest::newRow("ospite a 10-3") << 10 << 3 << "B" << std::optional<qint64>() << "25-3";
    QTest::newRow("casa a 29-28 cap 30") << 29 << 28 << "A" << std::optional<qint64>(30) << "29-30";
    // The loser already stands at the cap. Stopping the winner at 30 would give a 30-30 tie, so
    // one point more is granted: 30-31.
    QTest::newRow("casa a 30-28 cap 30") << 30 << 28 << "A" << std::optional<qint64>(30) << "30-31";
    QTest::newRow("0-0") << 0 << 0 << "B" << std::optional<qint64>() << "25-0";
}

void TestSanzioniOsservazioniModel::setPerso()
{
    QFETCH(int, casa);
    QFETCH(int, ospite);
    QFETCH(QString, perde);
    QFETCH(std::optional<qint64>, cap);
    QFETCH(QString, finale);
    Gara g;
    g.squadraCasaAB = QStringLiteral("A");
    g.pointLimitMax = cap;
    // One set, not marked as deciding, so the target is 25 points.
    const RefereeState s = stato({ set(1, casa, ospite, 1, false) }, 1);
    const auto p = OsservazioneModel::nuovoPunteggioSetPerso(g, s, perde);
    QCOMPARE(QStringLiteral("%1-%2").arg(p.first).arg(p.second), finale);
    // The label must announce the same score the action will apply, so both are checked against
    // one expected value.
    QCOMPARE(OsservazioneModel::labelAzione1(g, s, perde),
        QStringLiteral("Perdita Set per squadra %1\nil 1° Set terminerà col punteggio: %2")
            .arg(perde, finale));
}

void TestSanzioniOsservazioniModel::labelGaraPersa_data()
{
    QTest::addColumn<QList<SetGara>>("sets");
    QTest::addColumn<QString>("perde");
    QTest::addColumn<QString>("casaAB");
    QTest::addColumn<bool>("risultati");
    QTest::addColumn<QString>("label");
    // Sets 2-1 for A, the fourth at 10-12: A loses 2-3, the fifth (deciding) is worth 15.
    const QList<SetGara> quattro { set(1, 25, 20, 2, true), set(2, 20, 25, 2, true), set(3, 25, 23, 2, true),
        set(4, 10, 12, 1, false) };
    // The fourth set goes from 10-12 to 10-25 and makes it 2-2. No allowed result ends there, so a
    // fifth set is added at 0-15, giving 2-3.
    QTest::newRow("A al quarto set")
        << quattro << "A"
        << "A" << true << "Perdita Gara per squadra A per 2-3\n25-20 / 20-25 / 25-23 / 10-25 / 0-15";
    // Same start, other loser: the fourth set closes at 25-12, the sets are 3-1, and no fifth is
    // added.
    QTest::newRow("B al quarto set") << quattro << "B"
                                     << "A" << true
                                     << "Perdita Gara per squadra B per 3-1\n25-20 / 20-25 / 25-23 / 25-12";
    // Scores are written home first. With the home side as B, a defeat of A is a home win, hence
    // 3-0 and 25-0.
    QTest::newRow("A ospite (casa B)")
        << QList<SetGara> { set(1, 0, 0, 0, false, false, false) } << "A"
        << "B" << true << "Perdita Gara per squadra A per 3-0\n25-0 / 25-0 / 25-0";
    // With no allowed results nothing tells the model when to stop, so a fixed number of sets is
    // added: the open one closes at 25-5 and eleven more follow, which makes 12-0.
    QTest::newRow("senza risultati: 11 set aggiunti")
        << QList<SetGara> { set(1, 3, 5, 1, false) } << "B"
        << "A" << false
        << "Perdita Gara per squadra B per 12-0\n25-5 / 25-0 / 25-0 / 25-0 / 25-0 / 25-0 / 25-0 / 25-0 / "
           "25-0 / 25-0 / "
           "25-0 / 25-0";
}

void TestSanzioniOsservazioniModel::labelGaraPersa()
{
    QFETCH(QList<SetGara>, sets);
    QFETCH(QString, perde);
    QFETCH(QString, casaAB);
    QFETCH(bool, risultati);
    QFETCH(QString, label);
    Gara g;
    g.squadraCasaAB = casaAB;
    // The sets in the tables are numbered from 1 without gaps, so the size of the list is also the
    // number of the last set, taken as the current one.
    const RefereeState s = stato(sets, static_cast<int>(sets.size()));
    QCOMPARE(OsservazioneModel::labelAzione2(
                 g, s, perde, risultati ? alMeglioDiCinque() : QList<TipoRisultato> {}),
        label);
}

void TestSanzioniOsservazioniModel::labelTermina_data()
{
    QTest::addColumn<QList<SetGara>>("sets");
    QTest::addColumn<QString>("label");
    // A single set without points adds no information, so the second line with the partial scores
    // is left out. Missing points, in the next row, are treated in the same way.
    QTest::newRow("un set a 0-0") << QList<SetGara> { set(1, 0, 0, 1, false) }
                                  << "Termina gara allo stato attuale 0-0";
    QTest::newRow("un set senza punti") << QList<SetGara> { set(1, std::nullopt, std::nullopt, 0, false) }
                                        << "Termina gara allo stato attuale 0-0";
    // The open set is listed with its points but credited to nobody: at 4-6 the sets stay 1-0.
    QTest::newRow("due set") << QList<SetGara> { set(1, 25, 20, 2, true), set(2, 4, 6, 1, false) }
                             << "Termina gara allo stato attuale 1-0\n25-20 / 4-6";
}

void TestSanzioniOsservazioniModel::labelTermina()
{
    QFETCH(QList<SetGara>, sets);
    QFETCH(QString, label);
    QCOMPARE(OsservazioneModel::labelAzione3(stato(sets, static_cast<int>(sets.size()))), label);
}

void TestSanzioniOsservazioniModel::valida_data()
{
    QTest::addColumn<OsservazioneModel::Form>("f");
    QTest::addColumn<QString>("errore");
    // The valid base from which the other rows are copied, each spoiling one thing. Its text is
    // exactly three characters once trimmed, and its time is an hour without minutes, which is
    // accepted.
    OsservazioneModel::Form ok;
    ok.testo = QStringLiteral("  abc ");
    ok.oraAttiva = true;
    ok.ora = QStringLiteral("9");
    QTest::newRow("valida") << ok << "";
    auto f = ok;
    // Five characters as typed but two after trimming, so padding with spaces doesn't reach the
    // minimum.
    f.testo = QStringLiteral("ok   ");
    QTest::newRow("testo corto") << f << "Il testo deve avere almeno 3 caratteri";
    f = ok;
    // A blank time has its own message, different from the one for a time that can't be read.
    f.ora = QStringLiteral("  ");
    QTest::newRow("ora vuota") << f << "Orario obbligatorio se ORA è selezionato";
    // Hour out of range, minutes out of range, too many parts, too many digits. The text doubles
    // as the name of the row.
    for (const char* sbagliata : { "24:00", "12:60", "1:2:3", "12345" }) {
        f = ok;
        f.ora = QString::fromLatin1(sbagliata);
        QTest::newRow(sbagliata) << f << "Orario non valido: scrivere l'ora come HH:MM (es. 21:30)";
    }
    f = ok;
    // The set section is switched on with everything in it missing. The set number is reported
    // first, before the points.
    f.setAttivo = true;
    QTest::newRow("set senza numero") << f << "Selezionare il numero di set";
    // Builds on the previous form, now with a number. One score is given and the other is a space,
    // which counts as empty: both are required.
    f.numeroSet = 2;
    f.puntiCasa = QStringLiteral("3");
    f.puntiOspite = QStringLiteral(" ");
    QTest::newRow("set senza punti") << f << "Punteggio obbligatorio se SET è selezionato";
    f = ok;
    f.oraAttiva = false;
    // Ending the match needs a time even though the time section is otherwise optional.
    f.azione = 3;
    QTest::newRow("termina senza ora") << f << "ORA obbligatoria per \"Termina gara\"";
}

void TestSanzioniOsservazioniModel::valida()
{
    QFETCH(OsservazioneModel::Form, f);
    QFETCH(QString, errore);
    // The model returns no value for a valid form, and this is folded into the empty text used in
    // the table.
    QCOMPARE(OsservazioneModel::valida(f).value_or(QString()), errore);
}

void TestSanzioniOsservazioniModel::costruisci()
{
    Gara g;
    g.id = 77;
    OsservazioneModel::Form f;
    f.squadraAB = QStringLiteral("B");
    f.oraAttiva = true;
    // One digit on each side of the colon is accepted and stored padded, as "07:05".
    f.ora = QStringLiteral("7:5");
    f.setAttivo = true;
    f.numeroSet = 3;
    // The points are free text: spaces around a number are ignored, so this gives 12, while the
    // "x" below becomes a missing value and not 0.
    f.puntiCasa = QStringLiteral(" 12");
    f.puntiOspite = QStringLiteral("x");
    f.testo = QStringLiteral("  Cambio palla  ");
    // No earlier observation is passed, so the result has no id and takes the golden-set flag from
    // the last argument.
    Osservazione o = OsservazioneModel::costruisci(f, g, std::nullopt, true);
    QVERIFY(!o.id);
    QCOMPARE(o.rifGara, 77);
    QCOMPARE(o.dataOra, std::optional<QString>(QStringLiteral("07:05")));
    QCOMPARE(o.numeroSet, std::optional<qint64>(3));
    QCOMPARE(o.puntiCasa, std::optional<qint64>(12));
    QVERIFY(!o.puntiOspite);
    QCOMPARE(o.testo, std::optional<QString>(QStringLiteral("Cambio palla")));
    QCOMPARE(o.goldenSet, std::optional<bool>(true));

    // Editing keeps the id and the stored golden-set flag; flags off leave time and set out.
    Osservazione vecchia;
    vecchia.id = 5;
    vecchia.goldenSet = false;
    // A cleared team is stored as an empty text, not as a missing value. daOsservazione turns that
    // empty text back into no team.
    f.squadraAB.reset();
    // The old time, set and points are still in the form; switching the sections off is enough to
    // keep them out of the result.
    f.oraAttiva = false;
    f.setAttivo = false;
    o = OsservazioneModel::costruisci(f, g, vecchia, true);
    QCOMPARE(o.id, std::optional<qint64>(5));
    QCOMPARE(o.squadraAB, std::optional<QString>(QString()));
    QVERIFY(!o.dataOra && !o.numeroSet && !o.puntiCasa && !o.puntiOspite);
    // The argument says true but the stored flag was false, and the stored one wins: editing a
    // normal observation during the golden set must not move it there.
    QCOMPARE(o.goldenSet, std::optional<bool>(false));

    // Loaded back into the form, a stored observation keeps its values.
    Osservazione s;
    s.numeroSet = 2;
    s.puntiCasa = 4;
    s.dataOra = QString();
    s.squadraAB = QString();
    s.testo = QStringLiteral("abc");
    const auto back = OsservazioneModel::daOsservazione(s);
    // The sections are switched on by what was stored: a set number turns the set on, while an
    // empty time leaves the time off.
    QVERIFY(!back.squadraAB && !back.oraAttiva && back.setAttivo);
    QCOMPARE(back.puntiCasa, QStringLiteral("4"));
    // Missing points come back blank. Unlike in a new form they aren't filled with 0, which would
    // alter the stored observation.
    QCOMPARE(back.puntiOspite, QString());
}

// ---- court and bench --------------------------------------------------------------------------------

void TestSanzioniOsservazioniModel::altroNumero_data()
{
    QTest::addColumn<Formazione>("f");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("atteso"); // "" none, "x" open, "x~" closed
    // Seen from 12, the substitute on court: the partner is starter 7 and the pair is open, so
    // there is no mark.
    QTest::newRow("sostituto in campo") << riga(1, 7, 12) << qint64(12) << "7";
    // The second score is present, so the pair is closed: 7 on court shows 12 struck through.
    QTest::newRow("titolare rientrato") << riga(1, 7, 12, {}, {}, true) << qint64(7) << "12~";
    QTest::newRow("libero al posto del 5") << riga(1, 5, {}, {}, 1) << qint64(1) << "5";
    // The libero is paired with whoever was really standing there: substitute 8, not starter 5.
    QTest::newRow("libero al posto del sostituto") << riga(1, 5, 8, {}, 1) << qint64(1) << "8";
    // An exceptional substitution is closed at once, without a second score.
    QTest::newRow("eccezionale") << riga(1, 9, {}, 14) << qint64(14) << "9~";
    QTest::newRow("titolare mai sostituito") << riga(1, 3) << qint64(3) << "";
}

void TestSanzioniOsservazioniModel::altroNumero()
{
    QFETCH(Formazione, f);
    QFETCH(qint64, n);
    QFETCH(QString, atteso);
    const auto a = CampoPanchina::altroNumero(f, n, n);
    QString got = a ? QString::number(*a) : QString();
    // The closed mark is asked for only when there is a partner, since without one there is no
    // number to strike through.
    if (a && CampoPanchina::altroNumeroChiuso(f, n, n))
        got += QLatin1Char('~');
    QCOMPARE(got, atteso);
}

void TestSanzioniOsservazioniModel::righeCampoPanchina()
{
    QList<AtletaConPersona> atleti;
    for (qint64 n : { 2, 3, 5, 7, 9, 12, 14, 16 })
        atleti << atleta(n, QStringLiteral("A%1").arg(n));
    // Placed first and last in the list, the liberos also check that the rows are sorted by number
    // and not left in input order.
    AtletaConPersona l1 = atleta(1, QStringLiteral("Libero uno"));
    l1.atleta.libero1 = true;
    AtletaConPersona l2 = atleta(11, QStringLiteral("Libero due"));
    l2.atleta.libero2 = true;
    atleti.prepend(l1);
    atleti << l2;
    atleti << atleta(3, QStringLiteral("Cambiato"), 33); // registered 3 shown 33
    // After the prepend the list starts 1, 2, 3, so index 2 is the plain 3. The removal must come
    // after the prepend, or it would take 5 instead.
    atleti.removeAt(2); // the plain 3 goes: only the changed one stays
    // 7 replaced by 12 (open), libero 1 for 5, 14 exceptional for 9, 2 and 33 (registered 3) on court,
    // 16 started and came back for nobody: position 6 holds 16.
    const QList<Formazione> formazioni { riga(1, 7, 12), riga(2, 5, {}, {}, 1), riga(3, 9, {}, 14),
        riga(4, 2), riga(5, 3), riga(6, 16) };
    const auto r = CampoPanchina::costruisciRighe(atleti, formazioni, QStringLiteral("C"), {});
    QStringList campo;
    for (const auto& g : r.inCampo)
        campo << QStringLiteral("%1:%2%3").arg(g.numero).arg(
            g.altroNumero ? QString::number(*g.altroNumero) : QString(),
            g.altroNumeroChiuso ? QStringLiteral("~") : QString());
    // Libero 1 shows 5, substitute 12 shows 7 and exceptional 14 shows 9 struck through.
    // Registered 3 is matched to position 5 but sorted as 33.
    QCOMPARE(campo, (QStringList { "1:5", "2:", "12:7", "14:9~", "16:", "33:" }));
    QStringList panchina;
    for (const auto& g : r.panchina)
        panchina << QStringLiteral("%1:%2%3").arg(g.numero).arg(
            g.altroNumero ? QString::number(*g.altroNumero) : QString(), g.altroLibero.value_or(QString()));
    // Each replaced starter shows who took the place. For a libero the role is added, so 5 reads
    // 1L1; libero 11 has replaced nobody and shows nothing.
    QCOMPARE(panchina, (QStringList { "5:1L1", "7:12", "9:14", "11:" }));
    QCOMPARE(r.inCampo.last().numeroOriginale, std::optional<qint64>(3));

    // After 7 came back: 7 on court shows 12 struck through, 12 on the bench shows 7 struck through.
    const QList<Formazione> rientro { riga(1, 7, 12, {}, {}, true) };
    const auto r2
        = CampoPanchina::costruisciRighe({ atleta(7, "Sette"), atleta(12, "Dodici") }, rientro, "C", {});
    // The row still holds both shirts, 7 and 12, but only one of them is on court after the
    // return.
    QCOMPARE(r2.inCampo.size(), 1);
    QCOMPARE(r2.inCampo.first().altroNumero, std::optional<qint64>(12));
    QVERIFY(r2.inCampo.first().altroNumeroChiuso);
    QCOMPARE(r2.panchina.first().altroNumero, std::optional<qint64>(7));
    QVERIFY(r2.panchina.first().altroNumeroChiuso);
}

void TestSanzioniOsservazioniModel::cartellini()
{
    // Only the first three events belong to athletes with a shirt. The coach's ES, the AV with an
    // empty role and the team sanction RG must create no entry, even though that RG carries
    // Ruolo=4.
    const QList<Scout> eventi { personale("AV", "C", "A", "7", false, "1:0", 1),
        personale("PE", "C", "A", "7", true, "5:5", 2), personale("SQ", "O", "A", "7"),
        personale("ES", "C", "T", "A"), evento("AV", "C", "Ruolo="), evento("RG", "C", "Ruolo=4") };
    const auto mappa = CampoPanchina::caricaSanzioni(eventi);
    QCOMPARE(mappa.size(), 2);
    // The key is the team code followed by the registered shirt. Cards from different sets are
    // gathered in one entry, while shirt 7 of the other team has its own.
    QCOMPARE(mappa.value("C7"), (CampoPanchina::Cartellini { true, true, false, false }));
    QCOMPARE(mappa.value("O7"), (CampoPanchina::Cartellini { false, false, false, true }));
    // Looked up by the registered shirt of an athlete whose number changed.
    const auto r = CampoPanchina::costruisciRighe({ atleta(7, "Sette", 17) }, {}, "C", mappa);
    // The row shows 17 although the cards were found under C7; searching by the worn number would
    // lose them.
    QCOMPARE(r.panchina.first().numero, 17);
    QVERIFY(r.panchina.first().cartellini.av && r.panchina.first().cartellini.pe);
}

void TestSanzioniOsservazioniModel::regoleEta()
{
    // Under rule: at least two players born in 2009 or later must be on court. Of the players
    // below only the one born in 2010 counts, so it fails with 1 of 2.
    RegolaAtleti under;
    under.tipoUnder = true;
    under.anno = 2009;
    under.sempreInCampo = 2;
    // Over rule: at most one player born in 1990 or earlier. The one born in 1985 fills the limit
    // without passing it.
    RegolaAtleti over;
    over.anno = 1990;
    over.massimoInCampo = 1;
    over.tipoBlocco = 1;
    // This rule concerns the match sheet and has no limit for the court, so it must give no chip:
    // three rules go in and two chips come out.
    RegolaAtleti senzaLimite;
    senzaLimite.tipoUnder = true;
    senzaLimite.anno = 2010;
    senzaLimite.minimoAReferto = 1;
    auto g = [](const char* data) {
        CampoPanchina::GiocatoreRiga r;
        if (data)
            r.dataNascita = QString::fromLatin1(data);
        return r;
    };
    // Two readable dates in different formats, one missing and one bare year. The last two give no
    // year and are not counted; if 1970 were, the over rule would have two players and fail.
    const QList<CampoPanchina::GiocatoreRiga> campo { g("03/05/2010"), g("1985-01-01"), g(nullptr),
        g("1970") };
    for (qint64 blocco : { 0, 1, 2, 3 }) {
        under.tipoBlocco = blocco;
        const auto chip = CampoPanchina::chipRegoleAtleti(campo, { under, senzaLimite, over }, std::nullopt);
        QCOMPARE(chip.size(), 2);
        QVERIFY(!chip.at(0).soddisfatta);
        // Blocking types 2 and 3 paint a failed rule red, 0 and 1 orange. The type changes the
        // colour but not the outcome.
        QCOMPARE(chip.at(0).colore,
            QString::fromLatin1(blocco >= 2 ? CampoPanchina::kRosso : CampoPanchina::kArancio));
        QVERIFY2(
            chip.at(0).testo.endsWith(QStringLiteral("In campo: 1 (2s/d)")), qPrintable(chip.at(0).testo));
        // Chips keep the order of the rules with the skipped one left out, so index 1 is the over
        // rule.
        QVERIFY(chip.at(1).soddisfatta);
    }
    QCOMPARE(CampoPanchina::estraiAnnoNascita(QStringLiteral("03/05/2010")), std::optional<QString>("2010"));
    QCOMPARE(CampoPanchina::estraiAnnoNascita(QStringLiteral("2009-05-03")), std::optional<QString>("2009"));
    // A year on its own is not accepted as a date, which is why the fourth player above has no
    // age.
    QVERIFY(!CampoPanchina::estraiAnnoNascita(QStringLiteral("2009")));
}

void TestSanzioniOsservazioniModel::regoleMisto()
{
    Gara g;
    g.squadraCasaAB = QStringLiteral("A");
    g.squadraCasaNome = QStringLiteral("Lago");
    g.campionatoDivisione = QStringLiteral("X");
    g.regoleMistoInCampoMinF = 2;
    g.regoleMistoInCampoMaxM = 3;
    QList<CampoPanchina::GiocatoreRiga> campo;
    // One F, four M and one X, who is in neither count. This breaks both limits: F is one short of
    // 2 and M is one over 3.
    for (const char* s : { "F", "M", "M", "M", "M", "X" }) {
        CampoPanchina::GiocatoreRiga r;
        r.sesso = QString::fromLatin1(s);
        campo << r;
    }
    QCOMPARE(CampoPanchina::titolo(g, "A", campo), QStringLiteral("Lago [F:1 M:4]"));
    // The match has no name for the visitors, so "Ospite" stands in for it. The counts come from
    // the players passed, whatever the letter.
    QCOMPARE(CampoPanchina::titolo(g, "B", campo), QStringLiteral("Ospite [F:1 M:4]"));
    // Without the blocking flag there is no mixed section, but still the counts in the title.
    QVERIFY(!CampoPanchina::sezioneMisto(g, campo));
    // The flag has three states: not set hides the section, true shows failed limits in red, and
    // false shows the section with orange chips.
    g.regoleMistoBloccante = true;
    const auto s = CampoPanchina::sezioneMisto(g, campo);
    QVERIFY(s);
    QCOMPARE(s->femmine, 1);
    QCOMPARE(s->maschi, 4);
    QCOMPARE(s->chip.size(), 2);
    QCOMPARE(s->chip.at(0), (CampoPanchina::Chip { "Min 2 F in campo", false, CampoPanchina::kRosso }));
    QCOMPARE(s->chip.at(1), (CampoPanchina::Chip { "Max 3 M in campo", false, CampoPanchina::kRosso }));
    g.regoleMistoBloccante = false;
    QCOMPARE(CampoPanchina::sezioneMisto(g, campo)->chip.at(0).colore,
        QString::fromLatin1(CampoPanchina::kArancio));
    // Division M doesn't take the mixed rules into the title, so the counts disappear although the
    // limits are still set on the match.
    g.campionatoDivisione = QStringLiteral("M");
    QCOMPARE(CampoPanchina::titolo(g, "A", campo), QStringLiteral("Lago"));
}

// Creates the main function that runs the tests. The .moc include has to follow the class because
// the class is defined in this source and not in a header; without it the meta-object code would
// be missing at link time.
QTEST_MAIN(TestSanzioniOsservazioniModel)
#include "test_sanzioni_osservazioni_model.moc"
