// The decisions of the set and line-up dialogs as tables: the set start's timing, the set end's
// texts, the court side pairing, the gesture planner, the previous line-up's fieldable shirts and
// the rule check's rows.
#include "features/referee/dialogs/formazione_model.h"
#include "features/referee/dialogs/set_dialogs_live.h"
#include "features/referee/dialogs/set_dialogs_model.h"
#include "features/referee/rules/regole_campo.h"

#include <QtTest>

using namespace FormazioneModel;

// Test table columns hold their values through QMetaType, so the project types passed to addColumn
// and QFETCH are declared here. The macro has to stand at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(VerificaOrario)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(Gesto)
Q_DECLARE_METATYPE(QList<Operazione>)

namespace {

// Team and set are fixed to A and 1, so the tables vary just position and shirt. No libero
// replacement is filled in; a test that needs one sets it on the returned row.
Formazione riga(int posizione, qint64 maglia)
{
    Formazione f;
    f.squadraAB = QStringLiteral("A");
    f.setNumero = 1;
    f.posizione = posizione;
    f.numeroMaglia = maglia;
    return f;
}

// Positions given as a text "1:7 2:9" (position:shirt).
QList<Formazione> righe(const QString& testo)
{
    QList<Formazione> out;
    // Skipping empty parts makes the text "" an empty line-up, which several rows rely on for an
    // empty grid.
    for (const QString& c : testo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Each token must contain a colon, because at(1) below requires a second part. Text that
        // is not a number would silently become 0.
        const QStringList pm = c.split(QLatin1Char(':'));
        out.append(riga(pm.at(0).toInt(), pm.at(1).toLongLong()));
    }
    return out;
}

// The matricola is derived from the shirt, so 7 gives "M7" and distinct shirts give distinct
// athletes. Birth date and sex stay unset unless passed, which is how the rule tests get an
// athlete without a readable age.
AtletaConPersona atleta(qint64 maglia, std::optional<QString> nascita = std::nullopt,
                        std::optional<QString> sesso = std::nullopt)
{
    AtletaConPersona a;
    a.atleta.matricola = QStringLiteral("M%1").arg(maglia);
    a.atleta.numeroMaglia = maglia;
    a.personaNome = QStringLiteral("ATLETA %1").arg(maglia);
    a.personaDataNascita = nascita;
    a.personaSesso = sesso;
    return a;
}

// Arguments are shirt first, then position, the reverse of the "position:shirt" texts read by
// righe: ins(7, 5) puts shirt 7 on position 5, while the text for it is "5:7".
Operazione ins(qint64 m, int p)
{
    return {Operazione::Tipo::inserisci, m, p};
}
Operazione canc(qint64 m, int p)
{
    return {Operazione::Tipo::cancella, m, p};
}

// The end time is kept as raw text, even when empty or unreadable, so that parsing it is left to
// the function under test.
SetGara setFinito(int numero, const QString& fine)
{
    SetGara s;
    s.numero = numero;
    s.stato = 2;
    s.terminato = true;
    s.dataOraFine = fine;
    return s;
}

// One limit argument serves both kinds of rule: for an under rule it is the minimum on court, for
// an over rule the maximum. A missing limit gives a rule that has an age but demands nothing on
// court.
RegolaAtleti regola(bool under, qint64 anno, std::optional<qint64> limite, std::optional<qint64> blocco = std::nullopt)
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

} // namespace

// Qt Test runs the private slots and pairs each one with the slot of the same name ending in
// _data: the body runs once per row and QFETCH reads the columns by name, so names and types must
// agree in both. Some slots share their name with the free function they test and hide it inside
// the class, so such a call needs the :: prefix.
class TestSetDialogsModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void propostaInizio_data();
    void propostaInizio();
    void verificaOrario_data();
    void verificaOrario();
    void inizioStoredWithDeviceDate();
    void testiFineSet_data();
    void testiFineSet();
    void latiCampo_data();
    void latiCampo();
    void puoAnnullare_data();
    void puoAnnullare();
    void pianoGesti_data();
    void pianoGesti();
    void atletiOfferti();
    void capitano();
    void formazionePrecedente();
    void tagsEIndicatore();
    void righeRegole();
    void statoRegole_data();
    void statoRegole();
    void risposteLive();
};

void TestSetDialogsModel::propostaInizio_data()
{
    QTest::addColumn<int>("numeroSet");
    QTest::addColumn<QString>("finePrec");   // empty: none
    QTest::addColumn<bool>("golden");
    QTest::addColumn<QString>("intervallo"); // SecondiIntervalloSet, empty: missing
    QTest::addColumn<QString>("intervalloGolden");
    QTest::addColumn<QString>("titolo");
    QTest::addColumn<QString>("predefinito"); // empty: none

    QTest::newRow("set 1") << 1 << "" << false << "" << "" << "Inizio Set 1" << "";
    // With no setting the interval is three minutes: an end at 18:59:30 is shown as 18:59 and
    // gives 19:02.
    QTest::newRow("seconds dropped") << 2 << "2026-03-07 18:59:30" << false << "" << ""
                                     << "Inizio Set 2 (fine set 1 ore 18:59)" << "19:02";
    QTest::newRow("iso form") << 3 << "2026-03-07T19:07:00.000" << false << "" << ""
                              << "Inizio Set 3 (fine set 2 ore 19:07)" << "19:10";
    // The setting is in seconds: 600 is ten minutes, so 18:00 gives 18:10.
    QTest::newRow("setting") << 2 << "2026-03-07 18:00:00" << false << "600" << "" << "Inizio Set 2 (fine set 1 ore 18:00)"
                             << "18:10";
    // A value that is not a number falls back to the three minutes of the missing setting instead
    // of dropping the proposal.
    QTest::newRow("unusable setting") << 2 << "2026-03-07 18:00:00" << false << "tre" << ""
                                      << "Inizio Set 2 (fine set 1 ore 18:00)" << "18:03";
    // The golden set ignores the ordinary interval: with 60 seconds set there the proposal is
    // still 20:05, five minutes on, and not 20:01.
    QTest::newRow("golden default") << 5 << "2026-03-07 20:00:00" << true << "60" << ""
                                    << "Inizio Set 5 (fine set 4 ore 20:00)" << "20:05";
    // The golden set's own key replaces its five minutes: 120 seconds after 20:00 is 20:02.
    QTest::newRow("golden setting") << 5 << "2026-03-07 20:00:00" << true << "" << "120"
                                    << "Inizio Set 5 (fine set 4 ore 20:00)" << "20:02";
    // The proposal is a time of day without a date, so three minutes after 23:58 wraps to 00:01.
    QTest::newRow("past midnight") << 2 << "2026-03-07 23:58:10" << false << "" << ""
                                   << "Inizio Set 2 (fine set 1 ore 23:58)" << "00:01";
    // An end that cannot be parsed is treated like no previous end: the title loses its bracket
    // and no time is proposed, but the set can still be named.
    QTest::newRow("unreadable end") << 2 << "ieri sera" << false << "" << "" << "Inizio Set 2" << "";
}

void TestSetDialogsModel::propostaInizio()
{
    QFETCH(int, numeroSet);
    QFETCH(QString, finePrec);
    QFETCH(bool, golden);
    QFETCH(QString, intervallo);
    QFETCH(QString, intervalloGolden);
    QFETCH(QString, titolo);
    QFETCH(QString, predefinito);

    RefereeState s;
    s.currentSetNumber = numeroSet;
    // Set 1 runs with an empty list of sets, so the proposal must cope without a previous or a
    // current record. From set 2 on the state holds both, and the golden flag belongs to the
    // current set, not to the finished one.
    if (numeroSet > 1) {
        s.sets.append(setFinito(numeroSet - 1, finePrec));
        SetGara corrente;
        corrente.numero = numeroSet;
        corrente.goldenSet = golden;
        s.sets.append(corrente);
    }
    ConfigMap config;
    // An empty column leaves the key out altogether, so these rows test a missing setting rather
    // than one stored as empty text.
    if (!intervallo.isEmpty())
        config.insert(QStringLiteral("SecondiIntervalloSet"), intervallo);
    if (!intervalloGolden.isEmpty())
        config.insert(QStringLiteral("SecondiIntervalloGoldenSet"), intervalloGolden);
    const InizioSetProposta p = propostaInizioSet(s, config);
    QCOMPARE(p.titolo(), titolo);
    // A missing proposal is mapped to empty text, which lets one string column express both a time
    // and none.
    QCOMPARE(p.orarioPredefinito ? p.orarioPredefinito->toString(QStringLiteral("HH:mm")) : QString(), predefinito);
}

void TestSetDialogsModel::verificaOrario_data()
{
    QTest::addColumn<QString>("scelto");
    QTest::addColumn<QString>("dispositivo");
    QTest::addColumn<int>("tolleranza");
    QTest::addColumn<VerificaOrario>("esito");

    QTest::newRow("same minute") << "18:00" << "18:00" << 1 << VerificaOrario::accetta;
    QTest::newRow("within tolerance") << "18:01" << "18:00" << 1 << VerificaOrario::conferma;
    QTest::newRow("beyond tolerance") << "18:02" << "18:00" << 1 << VerificaOrario::rifiuta;
    QTest::newRow("tolerance 0") << "18:01" << "18:00" << 0 << VerificaOrario::rifiuta;
    // Without clamping, -5 would shift the limit to before the device time; it has to behave
    // exactly like the row with 0.
    QTest::newRow("negative tolerance as 0") << "18:01" << "18:00" << -5 << VerificaOrario::rifiuta;
    // The tolerance limits only times later than the device's. 17:10 is fifty minutes early with a
    // tolerance of 1, and still just asks for confirmation.
    QTest::newRow("earlier is only confirmed") << "17:10" << "18:00" << 1 << VerificaOrario::conferma;
    // The two times are compared within a single day, with no wrap at midnight: 23:58 counts as
    // 1435 minutes after 00:03 and is refused, although on the clock it was five minutes earlier.
    QTest::newRow("before midnight chosen after it") << "23:58" << "00:03" << 1 << VerificaOrario::rifiuta;
    // The same rule the other way round: 00:01 counts as far earlier than 23:59, and earlier times
    // are confirmed.
    QTest::newRow("after midnight chosen before it") << "00:01" << "23:59" << 1 << VerificaOrario::conferma;
    // The limit is inclusive: exactly 30 minutes late with a tolerance of 30 is still accepted for
    // confirmation.
    QTest::newRow("large tolerance") << "18:30" << "18:00" << 30 << VerificaOrario::conferma;
}

void TestSetDialogsModel::verificaOrario()
{
    QFETCH(QString, scelto);
    QFETCH(QString, dispositivo);
    QFETCH(int, tolleranza);
    QFETCH(VerificaOrario, esito);
    QCOMPARE(verificaOrarioInizio(QTime::fromString(scelto, QStringLiteral("HH:mm")),
                                  QTime::fromString(dispositivo, QStringLiteral("HH:mm")), tolleranza),
             esito);
}

void TestSetDialogsModel::inizioStoredWithDeviceDate()
{
    const QDateTime adesso(QDate(2026, 3, 8), QTime(0, 3, 41));
    // The date comes from the device and the time from the user, with seconds set to zero. At
    // 00:03:41 on 8 March a chosen 23:50 therefore becomes 23:50:00 of 8 March, not of the 7th.
    QCOMPARE(inizioSet(adesso, QTime(23, 50)), QDateTime(QDate(2026, 3, 8), QTime(23, 50, 0)));
    QCOMPARE(testoOrarioDiverso(QTime(9, 5), QTime(18, 0)),
             QString::fromUtf8("L'orario inserito (09:05) è diverso dall'orario del dispositivo (18:00).\nContinuare comunque?"));
}

void TestSetDialogsModel::testiFineSet_data()
{
    QTest::addColumn<QString>("casaAB");
    QTest::addColumn<int>("numeroSet");
    QTest::addColumn<bool>("garaTerminata");
    QTest::addColumn<int>("puntiCasa");
    QTest::addColumn<int>("puntiOspite");
    QTest::addColumn<QString>("sanzionata"); // empty: none
    QTest::addColumn<int>("nextCasa");
    QTest::addColumn<int>("nextOspite");
    QTest::addColumn<QString>("titolo");
    QTest::addColumn<QString>("risultato");
    QTest::addColumn<QString>("messaggio");
    QTest::addColumn<QString>("altra");    // button text, empty: absent
    QTest::addColumn<QString>("altraCO");
    QTest::addColumn<QString>("stessaCO");

    // Points are given as home and away, but the text names the court letters and puts the
    // winner's score first: home is B with 23, so the away team A wins 25-23.
    QTest::newRow("home is B, away wins") << "B" << 2 << false << 23 << 25 << "" << 0 << 0 << "Fine 2° Set"
                                          << "Sq. A vince il set 25-23" << "" << "" << "" << "";
    // A finished match changes only the title; the set number 5 no longer appears in it.
    QTest::newRow("match over") << "A" << 5 << true << 15 << 12 << "" << 0 << 0 << "Fine Gara"
                                << "Sq. A vince il set 15-12" << "" << "" << "" << "";
    // The penalised side is given as C (home) or O (away). Here O is team B, the loser, so the
    // dialog also offers a sanction for the winner A, whose action carries the code C, next to a
    // further one for O.
    QTest::newRow("loser penalised") << "A" << 1 << false << 25 << 23 << "O" << 0 << 0 << "Fine 1° Set"
                                     << "Sq. A vince il set 25-23"
                                     << "La penalita per sq. B fa vincere il set a sq. A 25-23."
                                     << "Sanzione anche\na sq. A" << "C" << "O";
    // When the penalised team is itself the winner, the button for the other team is absent and
    // only the further sanction for C remains.
    QTest::newRow("winner penalised") << "A" << 1 << false << 26 << 24 << "C" << 0 << 0 << "Fine 1° Set"
                                      << "Sq. A vince il set 26-24"
                                      << "La penalita per sq. A fa vincere il set a sq. A 26-24." << "" << "" << "C";
    // The points carried into the next set arrive as home and away but are written in A-B order:
    // home is B with 0 and away is A with 1, so the text says 1-0.
    QTest::newRow("carry-over, home B") << "B" << 3 << false << 23 << 25 << "C" << 0 << 1 << "Fine 3° Set"
                                        << "Sq. A vince il set 25-23"
                                        << "La penalita per sq. B fa vincere il set a sq. A 25-23 e il prossimo set "
                                           "iniziera col punteggio di 1-0."
                                        << "Sanzione anche\na sq. A" << "O" << "C";
    // With home as A the two orders coincide, so 0 and 1 are written 0-1. Together with the
    // previous row this tells A-B order apart from home-away order.
    QTest::newRow("carry-over for B") << "A" << 2 << false << 25 << 23 << "O" << 0 << 1 << "Fine 2° Set"
                                      << "Sq. A vince il set 25-23"
                                      << "La penalita per sq. B fa vincere il set a sq. A 25-23 e il prossimo set "
                                         "iniziera col punteggio di 0-1."
                                      << "Sanzione anche\na sq. A" << "C" << "O";
}

void TestSetDialogsModel::testiFineSet()
{
    QFETCH(QString, casaAB);
    QFETCH(int, numeroSet);
    QFETCH(bool, garaTerminata);
    QFETCH(int, puntiCasa);
    QFETCH(int, puntiOspite);
    QFETCH(QString, sanzionata);
    QFETCH(int, nextCasa);
    QFETCH(int, nextOspite);
    QFETCH(QString, titolo);
    QFETCH(QString, risultato);
    QFETCH(QString, messaggio);
    QFETCH(QString, altra);
    QFETCH(QString, altraCO);
    QFETCH(QString, stessaCO);

    FineSetInfo f;
    f.numeroSet = numeroSet;
    f.garaTerminata = garaTerminata;
    f.puntiCasa = puntiCasa;
    f.puntiOspite = puntiOspite;
    // The field stays unset for an empty column, since a set end without a penalty is expressed by
    // its absence.
    if (!sanzionata.isEmpty())
        f.squadraSanzionataCO = sanzionata;
    f.puntiNextSetCasa = nextCasa;
    f.puntiNextSetOspite = nextOspite;
    // The :: prefix is required: inside this class the plain name finds the slot, not the free
    // function.
    const FineSetTesti t = ::testiFineSet(f, casaAB);
    QCOMPARE(t.titolo, titolo);
    QCOMPARE(t.risultato, risultato);
    QCOMPARE(t.penalita, !sanzionata.isEmpty());
    QCOMPARE(t.messaggioPenalita, messaggio);
    QCOMPARE(t.bottoneAltra.value_or(QString()), altra);
    // The action is dereferenced only in rows that expect the button, because it is optional like
    // the button's text.
    if (!altra.isEmpty())
        QCOMPARE(*t.azioneAltra, FineSetAction(FineSetSanzioneAltra{altraCO}));
    if (!stessaCO.isEmpty()) {
        QCOMPARE(*t.azioneStessa, FineSetAction(FineSetSanzioneStessa{stessaCO}));
        // Only the start of the label is checked, as the table has no column for the team letter
        // that follows it.
        QVERIFY(t.bottoneStessa.startsWith(QStringLiteral("Ulteriore Sanzione\na sq. ")));
    }
}

void TestSetDialogsModel::latiCampo_data()
{
    QTest::addColumn<QStringList>("tocchi"); // "B:DX" ...
    QTest::addColumn<std::optional<QString>>("latoA");
    QTest::addColumn<QString>("sx");

    QTest::newRow("none") << QStringList{} << std::optional<QString>() << "";
    // A tap names a team and a side, but the state kept is the side of A alone: B on the right
    // means A on the left.
    QTest::newRow("B right puts A left") << QStringList{"B:DX"} << std::optional<QString>("SX") << "A";
    // The last tap decides. A was put on the right first, then B on the right moves A to the left,
    // so both teams can never share a side.
    QTest::newRow("A right then B right") << QStringList{"A:DX", "B:DX"} << std::optional<QString>("SX") << "A";
    QTest::newRow("A right") << QStringList{"A:DX"} << std::optional<QString>("DX") << "B";
    QTest::newRow("B left") << QStringList{"B:SX"} << std::optional<QString>("DX") << "B";
}

void TestSetDialogsModel::latiCampo()
{
    QFETCH(QStringList, tocchi);
    QFETCH(std::optional<QString>, latoA);
    QFETCH(QString, sx);
    std::optional<QString> a;
    // Each result replaces the one before and the earlier side is not passed in, so a tap needs no
    // knowledge of previous ones.
    for (const QString& t : tocchi)
        a = LatiCampo::latoAPerTocco(t.section(':', 0, 0), t.section(':', 1, 1));
    QCOMPARE(a, latoA);
    QCOMPARE(LatiCampo::squadraSxAB(a), sx);
    // Swapping twice must give back the starting value, also when no side has been chosen yet.
    QCOMPARE(LatiCampo::opposto(LatiCampo::opposto(a)), a);
}

void TestSetDialogsModel::puoAnnullare_data()
{
    QTest::addColumn<int>("numeroSet");
    QTest::addColumn<bool>("golden");
    QTest::addColumn<QString>("firma"); // "-" none
    QTest::addColumn<bool>("puo");
    QTest::newRow("set 5") << 5 << false << "-" << true;
    // A signature stored as empty text counts as not signed, so the set end can still be undone.
    QTest::newRow("empty signature") << 5 << false << "" << true;
    QTest::newRow("set 1") << 1 << false << "-" << false;
    // A golden set blocks the undo by itself, even with no signature.
    QTest::newRow("golden") << 6 << true << "-" << false;
    QTest::newRow("short signature counts") << 5 << false << "abc" << false;
}

void TestSetDialogsModel::puoAnnullare()
{
    QFETCH(int, numeroSet);
    QFETCH(bool, golden);
    QFETCH(QString, firma);
    QFETCH(bool, puo);
    SetGara s;
    s.numero = numeroSet;
    s.goldenSet = golden;
    Gara g;
    // The dash leaves the signature at its default, while an empty column stores empty text; the
    // two cases must give the same answer.
    if (firma != QStringLiteral("-"))
        g.firmaPrimoArbitro = firma;
    QCOMPARE(puoAnnullareFineSet(numeroSet, s, g), puo);
}

void TestSetDialogsModel::pianoGesti_data()
{
    QTest::addColumn<QString>("formazione");
    QTest::addColumn<Gesto>("gesto");
    QTest::addColumn<int>("selezione"); // 0 none
    QTest::addColumn<int>("maglia");
    QTest::addColumn<int>("posizione");
    QTest::addColumn<QList<Operazione>>("operazioni");
    QTest::addColumn<bool>("rifiutato");
    QTest::addColumn<bool>("pulisce");

    using L = QList<Operazione>;
    QTest::newRow("drop on empty") << "" << Gesto::rilascioSuPosizione << 0 << 7 << 5 << L{ins(7, 5)} << false << true;
    // The removal comes before the insertion. The comparison of the lists checks this order, so
    // swapping the two operations fails the test.
    QTest::newRow("move II to V") << "2:7" << Gesto::rilascioSuPosizione << 0 << 7 << 5 << L{canc(7, 2), ins(7, 5)}
                                  << false << true;
    // Dropping on a place taken by another shirt is refused, does not swap the two, and leaves the
    // selection as it was.
    QTest::newRow("drop on another shirt") << "2:7 5:9" << Gesto::rilascioSuPosizione << 0 << 7 << 5 << L{} << true
                                           << false;
    // Dropping a shirt where it already stands is harmless: no operation, and no refusal either.
    QTest::newRow("drop on its own place") << "2:7" << Gesto::rilascioSuPosizione << 0 << 7 << 2 << L{} << false
                                           << false;
    // The gesture carries no position (0), so the planner has to find place 2 by looking the shirt
    // up in the line-up.
    QTest::newRow("drop on the list") << "2:7" << Gesto::rilascioSuElenco << 0 << 7 << 0 << L{canc(7, 2)} << false
                                      << false;
    QTest::newRow("list drop of an unplaced shirt") << "2:7" << Gesto::rilascioSuElenco << 0 << 9 << 0 << L{} << true
                                                    << false;
    // The shirt goes to the lowest free position: 1 and 2 are taken, so 7 lands on 3.
    QTest::newRow("double tap athlete") << "1:3 2:4" << Gesto::doppioTapAtleta << 0 << 7 << 0 << L{ins(7, 3)} << false
                                        << true;
    // With all six places filled there is nothing to do, and this is not reported as a refusal.
    QTest::newRow("double tap athlete, grid full") << "1:1 2:2 3:3 4:4 5:5 6:6" << Gesto::doppioTapAtleta << 0 << 7 << 0
                                                   << L{} << false << false;
    QTest::newRow("tap position, no selection") << "" << Gesto::tapPosizione << 0 << 0 << 3 << L{} << false << false;
    // For a tap the shirt comes from the selection, not from the maglia column, which is 0 here.
    QTest::newRow("tap empty position with selection") << "" << Gesto::tapPosizione << 8 << 0 << 3 << L{ins(8, 3)}
                                                       << false << true;
    // Unlike a drop, a tap on another shirt's place is ignored without a refusal, and the
    // selection stays.
    QTest::newRow("tap other shirt with selection") << "3:9" << Gesto::tapPosizione << 8 << 0 << 3 << L{} << false
                                                    << false;
    QTest::newRow("tap moves the selection") << "1:8" << Gesto::tapPosizione << 8 << 0 << 3 << L{canc(8, 1), ins(8, 3)}
                                             << false << true;
    // The shirt to remove is read from the tapped position, so 9 comes from the line-up and not
    // from the gesture.
    QTest::newRow("double tap filled position") << "4:9" << Gesto::doppioTapPosizione << 0 << 0 << 4 << L{canc(9, 4)}
                                                << false << false;
    QTest::newRow("double tap empty position") << "4:9" << Gesto::doppioTapPosizione << 0 << 0 << 5 << L{} << false
                                               << false;
}

void TestSetDialogsModel::pianoGesti()
{
    QFETCH(QString, formazione);
    QFETCH(Gesto, gesto);
    QFETCH(int, selezione);
    QFETCH(int, maglia);
    QFETCH(int, posizione);
    QFETCH(QList<Operazione>, operazioni);
    QFETCH(bool, rifiutato);
    QFETCH(bool, pulisce);
    // A selection of 0 in the table stands for none and is passed as an empty optional.
    const PianoGesto p = pianifica(gesto, righe(formazione),
                                   selezione ? std::optional<qint64>(selezione) : std::nullopt, maglia, posizione);
    QCOMPARE(p.operazioni, operazioni);
    QCOMPARE(p.rifiutato, rifiutato);
    QCOMPARE(p.pulisciSelezioneDopo, pulisce);
}

void TestSetDialogsModel::atletiOfferti()
{
    QList<AtletaConPersona> atleti;
    for (qint64 m : {1, 2, 3, 4, 5, 6, 7, 8, 9})
        atleti.append(atleta(m));
    atleti[0].atleta.libero1 = true;      // 1 libero
    atleti[1].atleta.libero2 = true;      // 2 second libero
    atleti[2].atleta.escluso = true;      // 3 excluded
    atleti[3].atleta.infortunato = true;  // 4 injured: offered
    atleti[4].atleta.numeroMagliaCambiato = 15; // 5 now wears 15
    // The disqualification names 7 while the shirt worn is 17, so the filter must look at the
    // original number too; checking only 17 would let the athlete through.
    atleti[6].atleta.numeroMagliaCambiato = 17; // 7 wears 17, disqualified under its old number
    AtletaConPersona senza;
    senza.atleta.matricola = QStringLiteral("X");
    // Added last because the lines above address athletes by index, and an earlier prepend would
    // shift them all by one.
    atleti.prepend(senza);                // no shirt at all
    const QSet<qint64> non = maglieNonSchierabili({7}, {8}, true);
    // With the flag off the second set is left out, so 8 becomes fieldable again while 7 stays
    // barred.
    QCOMPARE(maglieNonSchierabili({7}, {8}, false), QSet<qint64>{7});
    QList<qint64> offerti;
    for (const auto& a : atletiDisponibili(atleti, righe("1:6"), non))
        offerti << *a.magliaEffettiva();
    // Shirt 6 is already placed, 7 and 8 are barred, and 1, 2 and 3 are out as liberos or
    // excluded. What is left keeps the order of the athletes, hence 15 between 4 and 9 instead of
    // sorted.
    QCOMPARE(offerti, (QList<qint64>{4, 15, 9}));
}

void TestSetDialogsModel::capitano()
{
    QList<AtletaConPersona> atleti{atleta(4), atleta(5)};
    atleti[0].atleta.capitano = true;
    // An empty line-up does not count as lacking its captain; the question arises once someone is
    // placed.
    QVERIFY(!mancaCapitano(atleti, {}));
    QVERIFY(mancaCapitano(atleti, righe("1:5")));
    QVERIFY(!mancaCapitano(atleti, righe("1:5 2:4")));
}

void TestSetDialogsModel::formazionePrecedente()
{
    QList<AtletaConPersona> atleti;
    for (qint64 m : {1, 2, 3, 4, 5, 6, 7})
        atleti.append(atleta(m));
    atleti[2].atleta.escluso = true;            // 3 excluded since
    atleti[3].atleta.infortunato = true;        // 4 injured: loaded
    atleti[4].atleta.libero1 = true;            // 5 now a libero: loaded
    // The stored line-up says 6, but that athlete now answers only to 16, so position 6 is dropped
    // rather than carried over to the new number.
    atleti[5].atleta.numeroMagliaCambiato = 16; // 6 found only as 16
    const QSet<qint64> non{1, 2};               // 1 disqualified, 2 expelled in this set
    const QList<Formazione> prec = righe("1:1 2:2 3:3 4:4 5:5 6:6");
    // Positions keep their own numbers: 4 and 5 stay where they were and the dropped ones leave
    // gaps instead of being closed up.
    QCOMPARE(posizioniValide(prec, atleti, non), (QMap<int, qint64>{{4, 4}, {5, 5}}));
    QVERIFY(!isDisponibile(6, atleti, non));
    QVERIFY(isDisponibile(16, atleti, non));
    QVERIFY(!isDisponibile(99, atleti, non));
    QVERIFY(posizioniValide({}, atleti, non).isEmpty());
}

void TestSetDialogsModel::tagsEIndicatore()
{
    Gara g;
    g.dataOra = QStringLiteral("2025-10-15T18:00:00");
    const QList<RegolaAtleti> regole{regola(true, 2009, 1), regola(true, 2005, std::nullopt), regola(false, 1990, 2)};
    // The age in the tag is counted from the match year: 2025 - 2009 + 1 = 17. Birth year 2010
    // also satisfies the 2005 rule, but that one has no on-court limit and gives no tag.
    QCOMPARE(regolaTags(2010, regole, g), QStringList{QStringLiteral("U17")});
    QCOMPARE(regolaTags(1985, regole, g), QStringList{QStringLiteral("O36")});
    QCOMPARE(regolaTags(std::nullopt, regole, g), QStringList{});
    Gara senzaData;
    // Without a match date no age can be computed, so the tag falls back to the birth year of the
    // rule.
    QCOMPARE(regolaTags(2010, regole, senzaData), QStringList{QStringLiteral("U2009")});
    QVERIFY(hasRegoleAttive(regole, g));

    // A mixed match without the blocking flag and no on-court age rule: no indicator.
    Gara misto;
    misto.campionatoDivisione = QStringLiteral("X");
    misto.regoleMistoInCampoMinF = 2;
    QVERIFY(!hasRegoleAttive({regola(true, 2005, std::nullopt)}, misto));
    // The flag has three states: false still means that the mixed rules apply, without blocking,
    // whereas an unset flag switches them off.
    misto.regoleMistoBloccante = false;
    QVERIFY(hasRegoleAttive({}, misto));
    misto.regoleMistoInCampoMinF.reset();
    QVERIFY(!hasRegoleAttive({}, misto));
}

void TestSetDialogsModel::righeRegole()
{
    Gara g;
    g.dataOra = QStringLiteral("2025-10-15T18:00:00");
    g.campionatoDivisione = QStringLiteral("X");
    g.regoleMistoBloccante = true;
    g.regoleMistoInCampoMinF = 2;
    g.regoleMistoInCampoMaxM = 3;
    // Shirts 1 to 4 go on court and 5 stays out. Shirt 1 has an unreadable date and 2 has none; 3
    // and 4 cover the two accepted date forms, and 4 has a sex that counts as neither F nor M.
    QList<AtletaConPersona> atleti{atleta(1, QStringLiteral("ieri"), QStringLiteral("F")),
                                   atleta(2, std::nullopt, QStringLiteral("M")),
                                   atleta(3, QStringLiteral("03/05/1985"), QStringLiteral("M")),
                                   atleta(4, QStringLiteral("1984-01-02"), QStringLiteral("X")),
                                   atleta(5, QStringLiteral("1986-01-02"), QStringLiteral("F"))};
    RegolaAtleti over = regola(false, 1990, 1, 2);
    const QList<RegolaAtleti> regole{regola(true, 2009, 2, 1), regola(true, 2000, std::nullopt), over};
    const VerificaRegole v = verificaRegole(atleti, righe("1:1 2:2 3:3 4:4"), g, regole);
    // Three rules give two rows, because the one without an on-court limit has nothing to show.
    QCOMPARE(v.eta.size(), 2);
    // Under 17 with a minimum of 2: none counts, two without a readable date, orange (type 1).
    QCOMPARE(v.eta[0].testo, QStringLiteral("Under 17 (>=2009): Min 2 in campo"));
    QCOMPARE(v.eta[0].inCampo, 0);
    QCOMPARE(v.eta[0].senzaData, 2);
    QCOMPARE(v.eta[0].esito, EsitoRegola::avviso);
    // Over without a scoresheet maximum: only the on-court maximum in its text; 1985 and 1984
    // exceed 1, and type 2 blocks.
    QCOMPARE(v.eta[1].testo, QStringLiteral("Over 36 (<=1990): Max 1 in campo"));
    QCOMPARE(v.eta[1].inCampo, 2);
    QCOMPARE(v.eta[1].esito, EsitoRegola::blocco);
    QVERIFY(v.misto);
    // Shirt 1 is the one F, 2 and 3 are the two M. Shirt 4 is in neither count, and 5 is an F but
    // not on court.
    QCOMPARE(v.titoloMisto, QString::fromUtf8("REGOLE MISTO — In campo: F:1 M:2"));
    QCOMPARE(v.righeMisto.size(), 2);
    QCOMPARE(v.righeMisto[0].testo, QStringLiteral("Min 2 F in campo"));
    // One F is below the minimum of 2, and the match's flag turns that into a block; the two M
    // below stay within the maximum of 3.
    QCOMPARE(v.righeMisto[0].esito, EsitoRegola::blocco);
    QCOMPARE(v.righeMisto[1].testo, QStringLiteral("Max 3 M in campo"));
    QCOMPARE(v.righeMisto[1].esito, EsitoRegola::rispettata);

    // Mixed with the flag and no on-court limit: the heading and no rows; nothing at all: empty.
    Gara soloTitolo;
    soloTitolo.campionatoDivisione = QStringLiteral("X");
    soloTitolo.regoleMistoBloccante = false;
    const VerificaRegole t = verificaRegole(atleti, righe("1:1"), soloTitolo, {});
    QVERIFY(t.misto && t.righeMisto.isEmpty() && !t.vuota());
    QVERIFY(verificaRegole(atleti, righe("1:1"), Gara(), {}).vuota());
}

void TestSetDialogsModel::statoRegole_data()
{
    QTest::addColumn<QString>("formazione");
    QTest::addColumn<int>("blocco");
    QTest::addColumn<bool>("violazione");
    QTest::addColumn<bool>("bloccante");
    // Athlete 1 born 2010, 2 born 2008, 3 without date; Under 2009 needing 2 on court.
    QTest::newRow("one young, blocking type") << "1:1 2:2 3:3" << 2 << true << true;
    // The violation is the same as in the row above, one young athlete where two are needed; only
    // the type decides whether it blocks, and 1 merely warns.
    QTest::newRow("one young, warning type") << "1:1 2:2 3:3" << 1 << true << false;
    // Nobody on court is zero young athletes out of two, so the minimum is broken before anyone is
    // placed. Type 3 blocks as type 2 does.
    QTest::newRow("empty line-up breaks the minimum") << "" << 3 << true << true;
}

void TestSetDialogsModel::statoRegole()
{
    QFETCH(QString, formazione);
    QFETCH(int, blocco);
    QFETCH(bool, violazione);
    QFETCH(bool, bloccante);
    const QList<AtletaConPersona> atleti{atleta(1, QStringLiteral("2010-02-01")), atleta(2, QStringLiteral("01/02/2008")),
                                         atleta(3)};
    const RegoleCampo::StatoRegoleSquadra s
        = RegoleCampo::calcolaStatoRegole(atleti, righe(formazione), Gara(), {regola(true, 2009, 2, blocco)});
    QCOMPARE(s.violazione, violazione);
    QCOMPARE(s.bloccante, bloccante);

    // A libero standing in counts instead of the player he replaced.
    QList<Formazione> conLibero = righe("1:2");
    // Shirt 2 holds the position, but libero 1 stands in for it, so the set of shirts on court
    // must be {1}, and the libero's 2010 birth year meets the minimum of one.
    conLibero[0].cambioNumeroMagliaLibero = 1;
    QList<AtletaConPersona> due{atleta(1, QStringLiteral("2010-02-01")), atleta(2, QStringLiteral("2010-02-01"))};
    QVERIFY(!RegoleCampo::calcolaStatoRegole(due, conLibero, Gara(), {regola(true, 2009, 1, 2)}).violazione);
    QCOMPARE(RegoleCampo::maglieInCampo(conLibero), QSet<qint64>{1});
}

// The answers handed to the live screen keep every field of the dialogs' results.
void TestSetDialogsModel::risposteLive()
{
    using T = RispostaFineSet::Tipo;
    // Each case lists the action, the expected type, time and team code. Fields that an action
    // does not carry are expected empty, so a value ending up in the wrong field is caught.
    const QList<std::tuple<FineSetAction, T, QString, QString>> casi{
        {FineSetConferma{QStringLiteral("09:05")}, T::Conferma, QStringLiteral("09:05"), QString()},
        {FineSetAnnulla{}, T::Annulla, QString(), QString()},
        {FineSetSanzioneStessa{QStringLiteral("C")}, T::SanzioneStessa, QString(), QStringLiteral("C")},
        {FineSetSanzioneAltra{QStringLiteral("O")}, T::SanzioneAltra, QString(), QStringLiteral("O")},
    };
    for (const auto& [azione, tipo, ora, co] : casi) {
        const RispostaFineSet r = SetDialogsLive::risposta(azione);
        QCOMPARE(r.tipo, tipo);
        QCOMPARE(r.oraFine, ora);
        QCOMPARE(r.squadraCO, co);
    }
    const RispostaAssegnazioneCampo c
        = SetDialogsLive::risposta(AssegnazioneCampoResult{AssegnazioneCampoAction::conferma, QStringLiteral("B")});
    QCOMPARE(c.azione, RispostaAssegnazioneCampo::Azione::Conferma);
    QCOMPARE(c.squadraSxAB, QStringLiteral("B"));
    const RispostaAssegnazioneCampo u
        = SetDialogsLive::risposta(AssegnazioneCampoResult{AssegnazioneCampoAction::annullaFineSetPrecedente, std::nullopt});
    QCOMPARE(u.azione, RispostaAssegnazioneCampo::Azione::AnnullaFineSetPrecedente);
    // A cancelled assignment has no side chosen, and the missing optional reaches the live screen
    // as empty text.
    QVERIFY(u.squadraSxAB.isEmpty());
}

// The moc file is included after the class because a Q_OBJECT class defined in a .cpp needs its
// generated code compiled into this same unit.
QTEST_MAIN(TestSetDialogsModel)
#include "test_set_dialogs_model.moc"
