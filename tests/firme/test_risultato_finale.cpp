// The final result: its data from a match played through the engine, the result table, the
// approval panel's signing order, the referee signature dialog and the final result screen.

#include "engine_fixture.h"
#include "firme_test_utils.h"
#include "scelta_per_via.h"
#include "test_events_common.h"

#include "features/referee/dialogs/cronologia_scout_dialog.h"
#include "features/risultato_finale/firma_arbitro_dialog.h"
#include "features/risultato_finale/pannello_approvazione.h"
#include "features/risultato_finale/risultato_finale_data.h"
#include "features/risultato_finale/risultato_finale_screen.h"
#include "features/risultato_finale/tabella_risultato_finale.h"
#include "providers/gara_provider.h"
#include "router/app_router.h"
#include "widgets/messenger.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace FirmeTest;
using namespace EventiTest;

using Tipi = QList<QPair<int, int>>;

namespace {

// The fixture's match id under a short name, as it is bound in nearly all the SQL statements
// below.
const qint64 G = EngineFixture::kGaraId;
// A signature made by the real conversion from three points, for tests where a short marker such
// as "x" would not do. The dereference relies on three points being enough for signatureToSvg to
// return a value.
const QString kFirmaLunga = SignatureUtils::svgToDataUrl(*SignatureUtils::signatureToSvg(
    {{QPointF(10, 40), PuntoFirma::Tipo::tap}, {QPointF(60, 10), PuntoFirma::Tipo::move}, {QPointF(120, 40), PuntoFirma::Tipo::tap}}));

// Adds the first referee, the second referee and the scorer, under the roles 1, 2 and S. Passing
// false leaves role 2 out, which changes the signing order: the first referee then waits for the
// scorer alone.
void ufficiali(EngineFixture& f, bool conSecondo = true)
{
    const QList<QStringList> righe{{QStringLiteral("1"), QStringLiteral("Bianchi Anna"), QStringLiteral("M1"), QStringLiteral("Milano")},
                                   {QStringLiteral("2"), QStringLiteral("Verdi Luca"), QStringLiteral("M2"), QStringLiteral("Como")},
                                   {QStringLiteral("S"), QStringLiteral("Neri Sara"), QStringLiteral("M3"), QStringLiteral("Lecco")}};
    for (const QStringList& r : righe) {
        if (!conSecondo && r[0] == QLatin1String("2"))
            continue;
        QCOMPARE(f.sql(QStringLiteral("INSERT INTO tblUfficialeGara (UfficialeGaraRifGara, UfficialeGaraRuolo, UfficialeGaraNome, "
                                      "UfficialeGaraMatricola, UfficialeGaraComitato, UfficialeGaraSJ) VALUES (?, ?, ?, ?, ?, 0)"),
                       {G, r[0], r[1], r[2], r[3]}),
                 QString());
    }
}

// A set row written directly.
void insSet(EngineFixture& f, int n, int c, int o, const QVariant& inizio = {}, const QVariant& fine = {}, int gs = 0,
            int decisivo = 0)
{
    // Each row is written as a finished set, with A on the left and in possession. The values are
    // bound in column order, so decisivo comes before the two times and gs last, while the
    // parameters have gs ahead of decisivo.
    QCOMPARE(f.sql(QStringLiteral("INSERT INTO tblSet (SetRifGara, SetNumero, SetPuntiCasa, SetPuntiOspite, SetSquadraSxAB, "
                                  "SetPossessoPallaAB, SetDecisivo, SetTerminato, SetStato, SetDataOraInizio, SetDataOraFine, "
                                  "SetGoldenSet) VALUES (?, ?, ?, ?, 'A', 'A', ?, 1, 2, ?, ?, ?)"),
                   {G, n, c, o, decisivo, inizio, fine, gs}),
             QString());
}

// Ends the set in play at `minuti` minutes after its start (the end time is a whole minute).
void chiudiSet(EngineFixture& f, const QDateTime& inizio, int minuti)
{
    // The end time comes from the fixture's clock, so a duration is exact: a start at 18:00 and 25
    // minutes give 18:25 and a set of 25 minutes.
    f.clock->set(inizio.addSecs(minuti * 60));
    // The caller must already have brought the score to the end of the set: the engine waits for
    // the end to be confirmed, and confermaFineSet takes its time as hours and minutes.
    QVERIFY(f.engine().state().fineSetPending);
    QVERIFY(f.engine().confermaFineSet(QLocale::c().toString(f.clock->now().time(), QStringLiteral("HH:mm"))).isFatto());
}

QDateTime avvia(EngineFixture& f, int numeroSet)
{
    // Each set starts on a whole minute, an hour after the previous one.
    f.clock->set(QDateTime(QDate(2026, 3, 7), QTime(17 + numeroSet, 0)));
    // The start is read back from the clock once and returned, so that chiudiSet counts the
    // minutes from the very value given to iniziaSet. Set 1 starts at 18:00, set 4 at 21:00.
    const QDateTime inizio = f.clock->now();
    // Only the first set loads the match and chooses who serves first. In both branches the
    // line-ups are written before the set's data is reloaded, so that the engine picks them up
    // before the start.
    if (numeroSet == 1) {
        f.engine().loadGaraData(G);
        f.formazioni(1);
        MotoreInterno::reloadCurrentSetData(f.engine());
        (void)f.engine().setPossessoPalla(QStringLiteral("A"));
    } else {
        f.formazioni(numeroSet);
        MotoreInterno::reloadCurrentSetData(f.engine());
    }
    // The clock is put back to the chosen start, so that nothing done while preparing the set can
    // shift the times recorded from here on.
    f.clock->set(inizio);
    // QVERIFY expands to a plain return, which does not compile in a function that returns a
    // value. The lambda gives it a void function to return from.
    [&] { QVERIFY(f.engine().iniziaSet(inizio).isFatto()); }();
    return inizio;
}

// A match of four sets won 3-1 by the home team (letter A), with time-outs and a substitution
// and its return in set 1, and a time-out of the home team in set 2.
void giocaPartita(EngineFixture& f)
{
    // The scores, time-outs and minutes chosen here are the source of the figures in
    // partitaGiocata: 25-20, 22-25, 25-10 and 25-23 in 25, 31, 20 and 28 minutes. A change here
    // has to be carried over to that table, its totals and the drawn cells.
    RefereeNotifier& e = f.engine();
    QDateTime t = avvia(f, 1);
    portaA(f, 3, 2);
    QVERIFY(e.registraTimeout(QStringLiteral("O")).isFatto());
    avanza(f);
    // Shirts 7 and 3 swap and later swap back, with the flag true for the return. The two calls
    // count as two substitutions for the home team in set 1.
    QVERIFY(e.registraSostituzioni({{false, 7, 3, QStringLiteral("SO")}}, QStringLiteral("A"), QStringLiteral("C")).isFatto());
    portaA(f, 10, 8);
    avanza(f);
    QVERIFY(e.registraSostituzioni({{true, 3, 7, QStringLiteral("SO")}}, QStringLiteral("A"), QStringLiteral("C")).isFatto());
    portaA(f, 25, 20);
    chiudiSet(f, t, 25);
    t = avvia(f, 2);
    portaA(f, 4, 4);
    QVERIFY(e.registraTimeout(QStringLiteral("C")).isFatto());
    portaA(f, 22, 25);
    chiudiSet(f, t, 31);
    t = avvia(f, 3);
    portaA(f, 25, 10);
    chiudiSet(f, t, 20);
    t = avvia(f, 4);
    portaA(f, 25, 23);
    chiudiSet(f, t, 28);
}

QStringList cella(const TabellaRisultatoFinale& t, const QString& riga)
{
    return t.testiRiga(riga);
}

// A screen in a window, with the notice host and the router attached to nothing.
struct Finestra {
    // Owns the screen and the notice host as children, so it must be declared after the fixture
    // whose scope the screen uses.
    QWidget w;
    RisultatoFinaleScreen* screen = nullptr;
    // The id can be chosen so that garaInesistente can open the screen on a match that is not in
    // the database; the size lets tests stand on either side of the column limit.
    explicit Finestra(ProviderScope& scope, QSize size = QSize(1280, 800), qint64 garaId = G)
    {
        auto* l = new QVBoxLayout(&w);
        l->setContentsMargins(0, 0, 0, 0);
        screen = new RisultatoFinaleScreen(scope, static_cast<int>(garaId), &w);
        l->addWidget(screen);
        // No pointer is kept, since the window owns it; a test that needs the notice host finds it
        // among the window's children.
        new Messenger(&w);
        w.resize(size);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(30);
    }
    // Gives the button for signing as a role, or null when there is none to press, as with a cell
    // already signed. The button is looked up on each call, so a test holds no pointer across a
    // refresh of the screen.
    QPushButton* firma(const QString& ruolo) { return visibile<QPushButton>(screen, QStringLiteral("firma") + ruolo); }
};

} // namespace

// The slots go from the computed data and its drawing, through the rules for signing, to the
// screen with its dialogs, and end with the provider's lifetime. Each one that needs a database
// builds its own fixture, so their order carries no state.
class TestRisultatoFinale : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void partitaGiocata()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        ufficiali(f);
        giocaPartita(f);
        QCOMPARE(f.gara().stato, 2);
        // calcola is static and works from the database alone, so the data can be checked without
        // a screen or a watcher.
        auto r = RisultatoFinaleProvider::calcola(f.scope->get<DatabaseHelper>(), G);
        QVERIFY(r);
        const RisultatoFinaleData& d = *r;
        QCOMPARE(d.sets.size(), 4);
        QVERIFY(!d.goldenSet);
        // Five rows although four sets were played: the number follows from the format of the
        // match and not from the sets present.
        QCOMPARE(d.numeroRigheSet, 5);
        // The minutes are the ones passed to chiudiSet. In set 1 the home team has 2
        // substitutions, the change and its return, and the guests have the time-out registered
        // for O; the home time-out falls in set 2.
        const QList<std::array<int, 9>> attesi{// punti C/O, vinti C/O, sost C/O, to C/O, minuti
                                               {25, 20, 1, 0, 2, 0, 0, 1, 25},
                                               {22, 25, 0, 1, 0, 0, 1, 0, 31},
                                               {25, 10, 1, 0, 0, 0, 0, 0, 20},
                                               {25, 23, 1, 0, 0, 0, 0, 0, 28}};
        for (int i = 0; i < 4; ++i) {
            const SetRiepilogo& s = d.sets[i];
            const auto& a = attesi[i];
            QCOMPARE(s.numero, i + 1);
            // A missing duration becomes -1, which no expected row contains, so it fails the
            // comparison and does not pass for a set of zero minutes.
            QCOMPARE((std::array<int, 9>{s.puntiCasa, s.puntiOspite, s.vintoCasa, s.vintoOspite, s.sostituzioniCasa,
                                         s.sostituzioniOspite, s.timeoutCasa, s.timeoutOspite, s.durataMinuti.value_or(-1)}),
                     a);
        }
        QCOMPARE(d.setVintiCasa, 3);
        QCOMPARE(d.setVintiOspite, 1);
        // 25 + 22 + 25 + 25 makes 97, and 20 + 25 + 10 + 23 makes 78: points add up over all four
        // sets, whoever won them.
        QCOMPARE(d.puntiTotaliCasa, 97);
        QCOMPARE(d.puntiTotaliOspite, 78);
        QCOMPARE(d.sostituzioniTotaliCasa, 2);
        QCOMPARE(d.timeoutTotaliCasa, 1);
        QCOMPARE(d.timeoutTotaliOspite, 1);
        // The total is the sum of the sets, 25 + 31 + 20 + 28 = 104. The sets start an hour apart,
        // so measuring from first start to last end would give a far larger number.
        QCOMPARE(d.durataTotaleMinuti, std::optional<int>(104));
        QCOMPARE(d.ufficiali.value(QStringLiteral("2")).nome, QStringLiteral("Verdi Luca"));

        // The same data drawn in the result box, team A (home) on the left.
        TabellaRisultatoFinale t(d, false);
        QCOMPARE(cella(t, QStringLiteral("rigaSquadre")), (QStringList{QStringLiteral("A Volley Lago"), QStringLiteral("Pallavolo Colle B")}));
        // The row is a mirror around the middle cell. On the left, from the outside in, stand
        // time-outs, substitutions, sets won and points of team A; then the set number with its
        // minutes; then points, sets won, substitutions and time-outs of team B.
        QCOMPARE(cella(t, QStringLiteral("rigaSet1")),
                 (QStringList{"0", "2", "1", "25", "1  ( 25 )", "20", "0", "0", "1"}));
        // A set that was not played keeps its row and number, but its figures are blank and not
        // zero.
        QCOMPARE(cella(t, QStringLiteral("rigaSet5")), (QStringList{"", "", "", "", "5  ( )", "", "", "", ""}));
        // The totals use the same mirrored order as the set rows: 1 time-out, 2 substitutions, 3
        // sets and 97 points for A, then 78, 1, 0 and 1 for B.
        QCOMPARE(cella(t, QStringLiteral("rigaTotali")),
                 (QStringList{"1", "2", "3", "97", "Durata incontro\n104 min", "78", "1", "0", "1"}));
        QCOMPARE(cella(t, QStringLiteral("rigaVincente")), QStringList{QStringLiteral("VINCE: Volley Lago   3-1")});
        const QStringList orari = cella(t, QStringLiteral("rigaOrari"));
        QCOMPARE(orari.value(0), QStringLiteral("Ora inizio incontro\n18:00"));
    }

    // The first three cases have result types, and the expected rows are the largest sum of home
    // and guest sets among them: 3-2 gives 5, 2-1 gives 3. In the third case the longest result is
    // also three sets, so the count is 3 there too.
    void righeSet_data()
    {
        QTest::addColumn<Tipi>("tipi");
        QTest::addColumn<int>("setNonDecisivi");
        QTest::addColumn<int>("atteso");
        QTest::newRow("al meglio dei cinque") << Tipi{{3, 0}, {3, 2}, {2, 3}} << 3 << 5;
        QTest::newRow("al meglio dei tre") << Tipi{{2, 0}, {2, 1}, {1, 2}} << 2 << 3;
        QTest::newRow("tre set obbligatori") << Tipi{{3, 0}, {2, 1}} << 3 << 3;
        // Without result types the number of sets that are not decisive is used, but with at least
        // five rows: 3 gives 5, while 7 stays 7.
        QTest::newRow("nessun tipo, tre set") << Tipi{} << 3 << 5;
        QTest::newRow("nessun tipo, sette set") << Tipi{} << 7 << 7;
        // A result type of 0-0 says nothing about the length of the match, so it behaves as if
        // there were no type and the 6 sets count.
        QTest::newRow("tipi a zero") << Tipi{{0, 0}} << 6 << 6;
    }
    void righeSet()
    {
        QFETCH(Tipi, tipi);
        QFETCH(int, setNonDecisivi);
        QFETCH(int, atteso);
        EngineFixture f;
        QVERIFY(f.crea());
        // The fixture may bring result types of its own; they go first, so that the row's list is
        // the whole list.
        f.sql(QStringLiteral("DELETE FROM tblTipoRisultato"));
        for (const auto& t : tipi)
            f.sql(QStringLiteral("INSERT INTO tblTipoRisultato (TipoRisultatoRifGara, TipoRisultatoSetCasa, TipoRisultatoSetOspite) "
                                 "VALUES (?, ?, ?)"),
                  {G, t.first, t.second});
        // One more set than the number in the row is inserted, and the last one is marked
        // decisive. It must not add a row: 7 ordinary sets and a decisive one still give 7.
        for (int i = 1; i <= setNonDecisivi + 1; ++i)
            insSet(f, i, 0, 0, {}, {}, 0, i > setNonDecisivi ? 1 : 0);
        auto r = RisultatoFinaleProvider::calcola(f.scope->get<DatabaseHelper>(), G);
        QVERIFY(r);
        QCOMPARE(r->numeroRigheSet, atteso);
        TabellaRisultatoFinale t(*r, false);
        // Set rows are named from 1, so finding the last expected one and not its successor fixes
        // the number of rows drawn.
        QVERIFY(t.findChild<QWidget*>(QStringLiteral("rigaSet%1").arg(atteso)));
        QVERIFY(!t.findChild<QWidget*>(QStringLiteral("rigaSet%1").arg(atteso + 1)));
    }

    // Sets written directly: a golden set after four sets, a set without an end, a duration
    // truncated, an end before the start, a tie at 0-0; the home team is B.
    void goldenSetEDurate()
    {
        EngineFixture f;
        // With the home team on letter B, the database columns still go by home and guest while
        // the table goes by A and B. Code that mixes up the two orders gives right figures in
        // partitaGiocata, where home is A, and wrong ones here.
        QVERIFY(f.crea({{QStringLiteral("GaraSquadraCasaAB"), QStringLiteral("B")},
                        {QStringLiteral("GaraDataOraInizio"), QStringLiteral("2026-03-07T19:00:00")},
                        {QStringLiteral("GaraDataOraFine"), QStringLiteral("2026-03-07 20:35:00")}}));
        struct S {
            int n, c, o;
            const char* inizio;
            const char* fine;
            int gs;
        };
        // Start and end use different separators, "T" and a space, so both forms have to be read.
        // Set 1 lasts 25 minutes and 49 seconds, set 2 has no end, set 3 ends before it starts and
        // set 4 has neither time.
        const QList<S> sets{{1, 25, 20, "2026-03-07T19:35:10", "2026-03-07 20:00:59", 0},
                            {2, 20, 25, "2026-03-07T19:00:00", nullptr, 0},
                            {3, 25, 18, "2026-03-07T20:00:00", "2026-03-07 19:59:00", 0},
                            {4, 0, 0, nullptr, nullptr, 0},
                            {5, 13, 15, "2026-03-07T21:00:00", "2026-03-07 21:12:00", 1}};
        // A null pointer in the list becomes an empty variant and so a NULL column, which differs
        // from an empty text.
        for (const S& s : sets)
            insSet(f, s.n, s.c, s.o, s.inizio ? QVariant(QString::fromLatin1(s.inizio)) : QVariant(),
                   s.fine ? QVariant(QString::fromLatin1(s.fine)) : QVariant(), s.gs);
        // A home substitution with its return (counted 2) and a libero (not counted), home letter B.
        QCOMPARE(f.sql(QStringLiteral("INSERT INTO tblFormazione (FormazioneRifGara, FormazioneSquadraAB, FormazioneSetNumero, FormazionePosizione, "
                             "FormazioneNumeroMaglia, FormazioneCambioNumeroMaglia, FormazioneCambioPunteggio, FormazioneCambioPunteggio2, "
                             "FormazioneCambioNumeroMagliaLibero) VALUES (?, 'B', 1, 1, 3, 7, '5:4', '10:9', 10)"),
                       {G}),
                 QString());
        // A time-out of the home team in set 1, written as a scout row with action TO. The team
        // there is C, not a letter, so it has to end up on the home side although home plays as B.
        QCOMPARE(f.sql(QStringLiteral("INSERT INTO tblScout (ScoutRifGara, ScoutSquadraSxAB, ScoutNumeroSet, ScoutDataOra, ScoutSquadra, "
                                      "ScoutPuntiCasa, ScoutPuntiOspite, ScoutFormazioneCasaOffset, ScoutFormazioneOspiteOffset, "
                                      "ScoutPossessoPallaAB, ScoutAzioneTipo, ScoutAzioneVars, ScoutRicorsivo) "
                                      "VALUES (?, 'A', 1, '2026-03-07T19:40:00', 'C', 3, 2, 0, 0, 'A', 'TO', '', 0)"),
                       {G}),
                 QString());
        auto r = RisultatoFinaleProvider::calcola(f.scope->get<DatabaseHelper>(), G);
        QVERIFY(r);
        const RisultatoFinaleData& d = *r;
        // The golden set is kept apart from the four ordinary ones, so the sums over sets below do
        // not include it.
        QCOMPARE(d.sets.size(), 4);
        QVERIFY(d.goldenSet);
        QCOMPARE(d.goldenSet->numero, 5);
        // 19:35:10 to 20:00:59 is 25 minutes and 49 seconds: whole minutes are kept and the
        // seconds are not rounded up to 26.
        QCOMPARE(d.sets[0].durataMinuti, std::optional<int>(25));
        QCOMPARE(d.sets[1].durataMinuti, std::nullopt);
        QCOMPARE(d.sets[2].durataMinuti, std::nullopt);
        QCOMPARE(d.sets[3].vintoCasa + d.sets[3].vintoOspite, 0);
        QCOMPARE(d.sets[0].sostituzioniCasa, 2);
        QCOMPARE(d.sets[0].timeoutCasa, 1);
        // Sets without a usable duration are left out of the sum and do not make it unknown. Only
        // set 1 counts, and the golden set's 12 minutes are not added.
        QCOMPARE(d.durataTotaleMinuti, std::optional<int>(25));
        // Home won sets 1 and 3, the guests set 2, and 0-0 counts for neither side. The guests'
        // points are 20 + 25 + 18 + 0 = 63, without the 15 of the golden set.
        QCOMPARE(d.setVintiCasa, 2);
        QCOMPARE(d.puntiTotaliOspite, 63);

        // Home is B: the home team's figures are on the right, the winner named by name.
        TabellaRisultatoFinale t(d, false);
        QCOMPARE(cella(t, QStringLiteral("rigaSquadre")),
                 (QStringList{QStringLiteral("A Pallavolo Colle"), QStringLiteral("Volley Lago B")}));
        // The guests, who are A, come first with their 20 points. The home team's 25 points, won
        // set, 2 substitutions and time-out follow in the mirrored order on the right.
        QCOMPARE(cella(t, QStringLiteral("rigaSet1")), (QStringList{"0", "0", "0", "20", "1  ( 25 )", "25", "1", "2", "1"}));
        QCOMPARE(cella(t, QStringLiteral("rigaSet2")).value(4), QStringLiteral("2  ( )"));
        // The result is written with the winner's sets first, 2-1 for the home team here, even
        // though that team stands on the right.
        QCOMPARE(cella(t, QStringLiteral("rigaVincente")), QStringList{QStringLiteral("VINCE: Volley Lago   2-1")});
        // These times come from the match row and not from its sets: 19:00 to 20:35 is 1h 35min,
        // while the sum of the set durations is 25 minutes.
        QCOMPARE(cella(t, QStringLiteral("rigaOrari")),
                 (QStringList{"Ora inizio incontro\n19:00", "Ora fine incontro\n20:35", "Durata totale incontro\n1h 35min"}));

        // The golden set's box: empty set rows, its own totals and winner, no times.
        TabellaRisultatoFinale gs(d, true);
        // The title is a label and not a row of cells, so testiRiga has nothing to return for it
        // and its text is read from the widget itself.
        QCOMPARE(cella(gs, QStringLiteral("titoloRisultato")), QStringList());
        QCOMPARE(gs.findChild<QLabel*>(QStringLiteral("titoloRisultato"))->text(), QStringLiteral("RISULTATO FINALE GOLDEN SET"));
        QCOMPARE(cella(gs, QStringLiteral("rigaSet1")), (QStringList{"", "", "", "", "1  ( )", "", "", "", ""}));
        // The guests won the golden set 15-13 and stand on the left as A, so 1 and 15 come before
        // the middle cell. The 12 minutes are those of set 5 alone, 21:00 to 21:12.
        QCOMPARE(cella(gs, QStringLiteral("rigaTotali")),
                 (QStringList{"0", "0", "1", "15", "Durata incontro\n12 min", "13", "0", "0", "0"}));
        QCOMPARE(cella(gs, QStringLiteral("rigaOrari")),
                 (QStringList{"Ora inizio incontro\n", "Ora fine incontro\n", "Durata totale incontro\n"}));
        QCOMPARE(cella(gs, QStringLiteral("rigaVincente")), QStringList{QStringLiteral("VINCE: Pallavolo Colle   15-13")});
    }

    void formati_data()
    {
        QTest::addColumn<QString>("inizio");
        QTest::addColumn<QString>("fine");
        QTest::addColumn<QString>("ora");
        QTest::addColumn<QString>("durata");
        // The start has a "T" and milliseconds, the end a space and seconds. From 18:05:00 to
        // 19:40:30 are 95 whole minutes, so 1h 35min; the 30 seconds are dropped.
        QTest::newRow("forme miste") << "2026-03-07T18:05:00.000" << "2026-03-07 19:40:30" << "18:05" << "1h 35min";
        // Times without seconds are read as well, and a match shorter than an hour keeps its
        // leading 0h.
        QTest::newRow("sotto l'ora") << "2026-03-07 18:00" << "2026-03-07 18:52" << "18:00" << "0h 52min";
        // An end before the start gives an empty duration and not a negative one, while the start
        // time is still shown.
        QTest::newRow("fine prima") << "2026-03-07 18:00:00" << "2026-03-07 17:00:00" << "18:00" << "";
        // Without a readable start neither the time nor the duration can be given, and both are
        // empty texts; the same holds for the word in the next row.
        QTest::newRow("vuoto") << "" << "2026-03-07 17:00:00" << "" << "";
        QTest::newRow("illeggibile") << "ieri" << "2026-03-07 17:00:00" << "" << "";
    }
    void formati()
    {
        QFETCH(QString, inizio);
        QFETCH(QString, fine);
        QFETCH(QString, ora);
        QFETCH(QString, durata);
        QCOMPARE(TabellaRisultatoFinale::formatOra(inizio), ora);
        QCOMPARE(TabellaRisultatoFinale::calcDurataIncontro(inizio, fine), durata);
    }

    // The order is scorer, then second referee, then first referee, and the last needs the
    // second's signature only if there is a second referee. The expected text lists roles whose
    // turn has come, including those that have already signed.
    void ordineFirme_data()
    {
        QTest::addColumn<QString>("seg");
        QTest::addColumn<QString>("secondo");
        QTest::addColumn<bool>("conSecondo");
        QTest::addColumn<QString>("puo"); // roles that may sign: S, 2, 1
        QTest::newRow("nessuna firma") << "" << "" << true << "S";
        QTest::newRow("firmato il segnapunti") << "x" << "" << true << "S2";
        QTest::newRow("firmati segnapunti e secondo") << "x" << "x" << true << "S21";
        QTest::newRow("senza secondo arbitro") << "x" << "" << false << "S21";
        // A second referee's signature without the scorer's does not open the later steps. This
        // state comes up on the screen when the scorer's signature is cancelled after the second
        // referee has signed.
        QTest::newRow("solo il secondo") << "" << "x" << true << "S";
    }
    void ordineFirme()
    {
        QFETCH(QString, seg);
        QFETCH(QString, secondo);
        QFETCH(bool, conSecondo);
        QFETCH(QString, puo);
        // The same order applies to the match and to the golden set, each with its own columns.
        // The other group stays empty on each pass, so reading the wrong one would leave just S in
        // the result.
        for (bool gs : {false, true}) {
            Gara g;
            auto& campoSeg = gs ? g.firmaGsSegnapunti : g.firmaSegnapunti;
            auto& campoSec = gs ? g.firmaGsSecondoArbitro : g.firmaSecondoArbitro;
            // An empty text in the row means that the column is left without a value, as for a
            // match where nobody has signed.
            if (!seg.isEmpty())
                campoSeg = seg;
            if (!secondo.isEmpty())
                campoSec = secondo;
            // What matters here is which roles are in the map, so the officials themselves can be
            // left blank.
            QMap<QString, UfficialeGara> uff{{QStringLiteral("1"), {}}, {QStringLiteral("S"), {}}};
            if (conSecondo)
                uff.insert(QStringLiteral("2"), {});
            QString out;
            for (const char* r : {"S", "2", "1"})
                if (PannelloApprovazione::puoFirmare(g, uff, gs, QString::fromLatin1(r)))
                    out += QString::fromLatin1(r);
            QCOMPARE(out, puo);
        }
    }

    // Each panel is built directly from computed data, without the screen. The third argument
    // picks the golden set and the fourth decides whether the first referee may sign at all, on
    // top of the signing order.
    void pannello()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        ufficiali(f, false);
        f.sql(QStringLiteral("UPDATE tblGara SET GaraFirmaSegnapunti = 'x' WHERE GaraId = ?"), {G});
        auto d = RisultatoFinaleProvider::calcola(f.scope->get<DatabaseHelper>(), G);
        QVERIFY(d);
        {
            PannelloApprovazione p(*f.scope, *d, false, true, false, {});
            QVERIFY(!p.bottone(QStringLiteral("2"))); // no second referee: an empty cell
            QVERIFY(p.bottone(QStringLiteral("1"))->isEnabled());
            QVERIFY(p.cellaFirmata(QStringLiteral("S"))); // "x" is shown as the grey word, still opens
        }
        {
            // The order is satisfied as in the panel before, with the scorer signed and no second
            // referee, but the fourth argument is false and that alone keeps the first referee's
            // button disabled.
            PannelloApprovazione p(*f.scope, *d, false, false, false, {});
            QVERIFY(!p.bottone(QStringLiteral("1"))->isEnabled());
        }
        {
            // For the golden set the scorer's "x" does not count, because it sits in the match's
            // column. The scorer can therefore sign and the first referee has to wait.
            PannelloApprovazione p(*f.scope, *d, true, true, false, {});
            QCOMPARE(p.findChild<QLabel*>(QStringLiteral("titoloApprovazione"))->text(), QStringLiteral("APPROVAZIONE GOLDEN SET"));
            QVERIFY(p.bottone(QStringLiteral("S"))->isEnabled());
            QVERIFY(!p.bottone(QStringLiteral("1"))->isEnabled());
        }
        // No scorer among the officials: nobody can sign.
        f.sql(QStringLiteral("DELETE FROM tblUfficialeGara WHERE UfficialeGaraRuolo = 'S'"));
        // With the scorer's signature still there, the first referee would be allowed to sign; it
        // has to go together with the official for the case to be a blocked one.
        f.sql(QStringLiteral("UPDATE tblGara SET GaraFirmaSegnapunti = NULL WHERE GaraId = ?"), {G});
        // The data is a snapshot, so it must be computed again for the panel to see the two
        // changes just made.
        d = RisultatoFinaleProvider::calcola(f.scope->get<DatabaseHelper>(), G);
        PannelloApprovazione p(*f.scope, *d, false, true, false, {});
        QVERIFY(!p.bottone(QStringLiteral("S"))->isEnabled());
        QVERIFY(!p.bottone(QStringLiteral("1"))->isEnabled());
    }

    // The texts come from static functions fed with a plain input, so no dialog is opened. The
    // same input is changed step by step, and each check builds on the fields set before it.
    void messaggiDialogo()
    {
        FirmaArbitroInput in;
        in.campo = QStringLiteral("FirmaPrimoArbitro");
        in.postAction = FirmaPostAction::elaboraGaraTerminata;
        // A code other than the test marker makes this an ordinary match; the second argument then
        // decides which of the two texts is used.
        in.gara.codiceSbloccoReferto = QStringLiteral("X1");
        QVERIFY(FirmaArbitroDialog::messaggioConfermaFirma1(in, true).contains(QStringLiteral("FIRMA DIGITALE")));
        QVERIFY(FirmaArbitroDialog::messaggioConfermaFirma1(in, false).contains(QStringLiteral("elaborazione finale")));
        // With the test marker the text says that the server is not involved, in place of
        // mentioning the digital signature, even though the second argument is true again.
        in.gara.codiceSbloccoReferto = QString::fromLatin1(Gara::testMarker);
        QCOMPARE(FirmaArbitroDialog::messaggioConfermaFirma1(in, true),
                 QStringLiteral("Confermando la firma del primo arbitro la gara non sarà più modificabile e verrà fatta "
                                "l'elaborazione finale che aggiornerà il risultato.\nQuesta però è una gara di test e non ci "
                                "saranno interazioni col server.\nContinuare?"));
        // The test marker is still set, so this also shows that the golden-set question takes the
        // place of the text for test matches.
        in.postAction = FirmaPostAction::creaGoldenSet;
        QCOMPARE(FirmaArbitroDialog::messaggioConfermaFirma1(in, true),
                 QStringLiteral("Confermando la firma del primo arbitro si andrà a giocare il GOLDEN SET.\nContinuare?"));
        // The role is worked out from the name of the column, with or without Gs. With no name for
        // the official the sentence ends right after the role, with no space left over.
        in.campo = QStringLiteral("FirmaGsSecondoArbitro");
        in.nomeUfficiale = QString();
        QCOMPARE(FirmaArbitroDialog::messaggioAnnullaFirma(in), QStringLiteral("Verrà ANNULLATA la firma del Secondo Arbitro\nContinuare?"));
        in.campo = QStringLiteral("FirmaSegnapunti");
        in.nomeUfficiale = QStringLiteral("Neri Sara");
        QCOMPARE(FirmaArbitroDialog::messaggioAnnullaFirma(in), QStringLiteral("Verrà ANNULLATA la firma del Segnapunti Neri Sara\nContinuare?"));
    }

    // The whole post-match road on the screen of a finished test match: scorer, second referee,
    // cancel of the scorer's while the first has not signed, first referee with its confirmation,
    // then the processing (a test match: done at once, no server).
    void schermoFirmePostPartita()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        ufficiali(f);
        giocaPartita(f);
        f.scope->get<AppRouter>().setSession({true, true});
        Finestra fin(*f.scope);
        // From the start the screen follows the order checked in ordineFirme: the scorer's button
        // is on, the other two are shown but off.
        QTRY_VERIFY(fin.firma(QStringLiteral("S")));
        QVERIFY(fin.firma(QStringLiteral("S"))->isEnabled());
        QVERIFY(!fin.firma(QStringLiteral("2"))->isEnabled());
        QVERIFY(!fin.firma(QStringLiteral("1"))->isEnabled());
        guarda(&fin.w, QStringLiteral("risultato_1280x800"));

        // The scorer: stored and queued at once.
        qint64 prima = f.ultimoSincro();
        // The first press on Conferma is made with an empty pad and must give the notice. The
        // dialog stays open, so the same pointer can be used for the drawing and the second press.
        fin.firma(QStringLiteral("S"))->click();
        QTRY_VERIFY(dialogAperto<FirmaArbitroDialog>());
        auto* d = dialogAperto<FirmaArbitroDialog>();
        QCOMPARE(d->accessibleName(), QStringLiteral("Firma Segnapunti: Neri Sara"));
        guarda(&fin.w, QStringLiteral("firma_arbitro_1280x800"));
        bottone(d, QStringLiteral("Conferma"))->click();
        QCOMPARE(d->avviso(), QStringLiteral("Inserisci la firma prima di confermare"));
        disegna(d->pad());
        bottone(d, QStringLiteral("Conferma"))->click();
        QTRY_VERIFY(!dialogAperto<FirmaArbitroDialog>());
        QVERIFY(SignatureUtils::presente(f.gara().firmaSegnapunti));
        // A single item is queued here, with no state change in front of it as for the first
        // pre-match signature: the scoresheet of a match that was played is already past state 0.
        QCOMPARE(operazioni(f, prima), QStringList{QStringLiteral("Firma")});
        // The button can be missing for a moment while the screen refreshes, so the lookup is
        // tested first on each retry and isEnabled is not called on a null pointer.
        QTRY_VERIFY(fin.firma(QStringLiteral("2")) && fin.firma(QStringLiteral("2"))->isEnabled());

        // The second referee, then the scorer's signature cancelled again.
        fin.firma(QStringLiteral("2"))->click();
        QTRY_VERIFY(dialogAperto<FirmaArbitroDialog>());
        disegna(dialogAperto<FirmaArbitroDialog>()->pad());
        bottone(dialogAperto<FirmaArbitroDialog>(), QStringLiteral("Conferma"))->click();
        QTRY_VERIFY(fin.firma(QStringLiteral("1")) && fin.firma(QStringLiteral("1"))->isEnabled());
        prima = f.ultimoSincro();
        // A signed role has no button. Its cell is a different widget, named firmata with the
        // role, and a click on it opens the same dialog with the offer to cancel.
        QTest::mouseClick(visibile(fin.screen, QStringLiteral("firmataS")), Qt::LeftButton);
        QTRY_VERIFY(dialogAperto<FirmaArbitroDialog>());
        bottone(dialogAperto<FirmaArbitroDialog>(), QStringLiteral("Annulla Firma"))->click();
        QVERIFY(rispondi(QStringLiteral("Sì")));
        QTRY_VERIFY(!dialogAperto<FirmaArbitroDialog>());
        QVERIFY(!f.gara().firmaSegnapunti);
        // The name of the operation carries the cancelled column, so the queue tells which
        // signature goes; the second referee's one is not touched.
        QCOMPARE(operazioni(f, prima), QStringList{QStringLiteral("AnnullaGaraFirmaSegnapunti")});
        // The scorer can sign again and the first referee is blocked once more, although the
        // second referee's signature is still stored.
        QTRY_VERIFY(fin.firma(QStringLiteral("S")) && !fin.firma(QStringLiteral("1"))->isEnabled());
        f.sql(QStringLiteral("UPDATE tblGara SET GaraFirmaSegnapunti = ? WHERE GaraId = ?"), {kFirmaLunga, G});
        // The signature above was written past the provider, which cannot know of it; invalidating
        // the match makes it compute the data again for the screen.
        f.scope->get<RisultatoFinaleProvider>().invalida(G);
        QTRY_VERIFY(fin.firma(QStringLiteral("1")) && fin.firma(QStringLiteral("1"))->isEnabled());

        // The first referee: "No" keeps the drawing, "Sì" stores it and the processing starts.
        fin.firma(QStringLiteral("1"))->click();
        QTRY_VERIFY(dialogAperto<FirmaArbitroDialog>());
        d = dialogAperto<FirmaArbitroDialog>();
        disegna(d->pad());
        bottone(d, QStringLiteral("Conferma"))->click();
        // Refusing the confirmation goes back to the signature dialog, with the drawing kept, so
        // the referee need not sign twice.
        QVERIFY(rispondi(QStringLiteral("No")));
        QTest::qWait(20);
        QVERIFY(d->isVisible());
        QVERIFY(!d->pad()->isEmpty());
        bottone(d, QStringLiteral("Conferma"))->click();
        QVERIFY(rispondi(QStringLiteral("Sì")));
        QTRY_VERIFY(!dialogAperto<FirmaArbitroDialog>());
        // The check for the first referee is stricter than the one for the others: a stored text
        // has to be long enough, and the goldenSet test shows that 9 characters are not.
        QVERIFY(SignatureUtils::primoArbitroPresente(f.gara().firmaPrimoArbitro));
        QTRY_COMPARE(fin.screen->fase(), std::optional<ElaboraFaseUI>(ElaboraFaseUI::ok));
        QTRY_COMPARE(testoDi(fin.screen, QStringLiteral("testoFase")), QStringLiteral("Gara elaborata correttamente"));
        // A test match keeps its scoresheet state: no server processed it.
        QCOMPARE(f.gara().rifStatoReferto, 2);
        // The first referee's signature is never offered for cancelling, and the others no longer.
        QTest::mouseClick(visibile(fin.screen, QStringLiteral("firmataS")), Qt::LeftButton);
        QTRY_VERIFY(dialogAperto<FirmaArbitroDialog>());
        // A first referee's signature closes the match, so from then on the scorer's cell opens
        // just to be looked at, with Chiudi in place of the cancel button.
        QVERIFY(!bottone(dialogAperto<FirmaArbitroDialog>(), QStringLiteral("Annulla Firma")));
        bottone(dialogAperto<FirmaArbitroDialog>(), QStringLiteral("Chiudi"))->click();
        QTRY_VERIFY(!dialogAperto<FirmaArbitroDialog>());
        guarda(&fin.w, QStringLiteral("risultato_1280x800_elaborata"));
        fin.w.resize(1920, 1080);
        QTest::qWait(50);
        guarda(&fin.w, QStringLiteral("risultato_1920x1080_elaborata"));
    }

    // A match that foresees a golden set: the question, its confirmation, and the first referee's
    // signature that creates the golden set and sends the scorer back to live scoring.
    void goldenSet()
    {
        // The golden set has to be foreseen in the match row from the beginning. The second
        // referee is left out, so the scorer's signature alone opens the way to the first referee.
        EngineFixture f;
        QVERIFY(f.crea({{QStringLiteral("GaraGoldenSet"), 1}}));
        ufficiali(f, false);
        giocaPartita(f);
        f.sql(QStringLiteral("UPDATE tblGara SET GaraFirmaSegnapunti = ?, GaraFirmaPrimoArbitro = '123456789' WHERE GaraId = ?"),
              {kFirmaLunga, G});
        f.scope->get<AppRouter>().setSession({true, true});
        // A width of 999 is the last one with a single column. goldenSetGiocato uses 1000 and
        // expects the right column as well, so the two tests together fix the limit.
        Finestra fin(*f.scope, QSize(999, 800));
        // A first referee's signature of 9 characters does not count: the question is asked.
        QTRY_VERIFY(visibile(fin.screen, QStringLiteral("domandaGoldenSet")));
        QVERIFY(visibile(fin.screen, QStringLiteral("colonnaSinistra")));
        QVERIFY(!visibile(fin.screen, QStringLiteral("colonnaDestra")));
        guarda(&fin.w, QStringLiteral("risultato_999x800_domanda"));
        {
            // The column's content fits its viewport (nothing cut under the scroll bar).
            auto* sa = visibile<QScrollArea>(fin.screen, QStringLiteral("colonnaSinistra"));
            QTRY_COMPARE(sa->widget()->width(), sa->viewport()->width());
        }
        // The colour marks the state of the question: this one while it waits for an answer,
        // #757575 once the answer has been confirmed.
        QVERIFY(visibile<QLabel>(fin.screen, QStringLiteral("testoDomanda"))->styleSheet().contains(QStringLiteral("#980303")));
        // The stored 9 characters are a signature: its cell opens, no button is offered.
        QVERIFY(!fin.firma(QStringLiteral("1")));
        // The scorer has signed too, so no button to sign as scorer is offered either; whether a
        // cell is taken and whether the first referee's signature ends the match are two separate
        // questions.
        QVERIFY(!visibile<QPushButton>(fin.screen, QStringLiteral("firmaS")));

        // The question's confirmation and the first referee's one close only by their buttons: a
        // click beside the panel and Escape leave them open, with nothing chosen.
        const auto restaAperta = [](const QString& no) {
            QAbstractButton* b = nullptr;
            // The assignment inside the check keeps the button found by the last retry, so it can
            // be compared after the attempts to close.
            QTRY_VERIFY((b = bottoneAperto(no)) != nullptr);
            QWidget* d = b;
            // The button sits somewhere inside the panel, so the loop climbs through its parents
            // to the dialog that holds it. The point (3, 3) in the dialog's corner lies outside
            // the panel.
            while (d && !qobject_cast<QDialog*>(d))
                d = d->parentWidget();
            QVERIFY(d);
            QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3));
            QTest::keyClick(d, Qt::Key_Escape);
            QTest::qWait(50);
            QVERIFY(d->isVisible());
            // Finding the same button proves that the dialog was not closed and opened again in
            // the meantime.
            QCOMPARE(bottoneAperto(no), b);
        };

        // "Sì" cancelled: no answer; "Sì" confirmed: the question turns grey.
        visibile<QRadioButton>(fin.screen, QStringLiteral("chipSi"))->click();
        restaAperta(QStringLiteral("Annulla"));
        // Asking is not answering: while the confirmation is open the screen still reports no
        // answer, neither yes nor no.
        QCOMPARE(fin.screen->rispostaGoldenSet(), std::nullopt);
        QVERIFY(rispondi(QStringLiteral("Annulla")));
        QTRY_COMPARE(fin.screen->rispostaGoldenSet(), std::nullopt);
        visibile<QRadioButton>(fin.screen, QStringLiteral("chipSi"))->click();
        QVERIFY(rispondi(QStringLiteral("Conferma")));
        QTRY_COMPARE(fin.screen->rispostaGoldenSet(), std::optional<bool>(true));
        QTRY_VERIFY(visibile<QLabel>(fin.screen, QStringLiteral("testoDomanda"))
                    && visibile<QLabel>(fin.screen, QStringLiteral("testoDomanda"))->styleSheet().contains(QStringLiteral("#757575")));

        // The first referee signs again (the 9 characters are replaced through the dialog).
        f.sql(QStringLiteral("UPDATE tblGara SET GaraFirmaPrimoArbitro = NULL WHERE GaraId = ?"), {G});
        // The signature was emptied past the provider, so the match has to be invalidated before
        // the screen can offer the first referee's button again.
        f.scope->get<RisultatoFinaleProvider>().invalida(G);
        QTRY_VERIFY(fin.firma(QStringLiteral("1")) && fin.firma(QStringLiteral("1"))->isEnabled());
        const qint64 prima = f.ultimoSincro();
        fin.firma(QStringLiteral("1"))->click();
        QTRY_VERIFY(dialogAperto<FirmaArbitroDialog>());
        disegna(dialogAperto<FirmaArbitroDialog>()->pad());
        bottone(dialogAperto<FirmaArbitroDialog>(), QStringLiteral("Conferma"))->click();
        restaAperta(QStringLiteral("No"));
        QVERIFY(rispondi(QStringLiteral("Sì")));
        // The route changes when the processing after the signature is done, so waiting for it
        // also means that the rows and queue items checked below are already written.
        QTRY_COMPARE(f.scope->get<AppRouter>().location(), QStringLiteral("/referee/4242"));
        const auto gs = f.righe(QStringLiteral("SELECT * FROM tblSet WHERE SetRifGara = ? AND SetGoldenSet = 1"), {G});
        QCOMPARE(gs.size(), 1);
        // The match had four sets, so the golden set takes the next number, 5.
        QCOMPARE(gs.first().value(QStringLiteral("SetNumero")).toInt(), 5);
        // The golden set's own items come first, the signature carries its number.
        const QStringList ops = operazioni(f, prima);
        QCOMPARE(ops.last(), QStringLiteral("Firma"));
        // The first condition matters on its own: indexOf gives -1 when InsSet is missing, and -1
        // would pass the comparison with the position of the signature.
        QVERIFY(ops.indexOf(QStringLiteral("InsSet")) >= 0 && ops.indexOf(QStringLiteral("InsSet")) < ops.size() - 1);
        const QString item = f.coda(prima).last();
        // The queued signature says that it belongs with a golden set and which set that is, so
        // both fields can be filled only after the set has been created.
        QCOMPARE(campoPost(item, QStringLiteral("gs")), QStringLiteral("1"));
        QCOMPARE(campoPost(item, QStringLiteral("gsN")), QStringLiteral("5"));
        QCOMPARE(f.gara().rifStatoReferto, 2);
        QCOMPARE(f.scope->get<CurrentGaraProvider>().state()->id, G);
    }

    // The golden-set answer chosen by a tap, by Space on the focused chip or by the accessibility
    // toggle action: each asks the same confirmation first (the chip shows only a confirmed answer),
    // a cancelled one leaves no answer, and a confirmed one is the screen's answer.
    void goldenSetPerOgniVia_data()
    {
        QTest::addColumn<bool>("si");
        QTest::addColumn<QString>("via");
        // Both answers are combined with each way of choosing that vieDiScelta lists, and the
        // row's name shows the pair, so a failure tells which way broke.
        for (const bool si : {true, false})
            for (const QString& via : vieDiScelta())
                QTest::addRow("%s, %s", si ? "Sì" : "No", qPrintable(via)) << si << via;
    }

    void goldenSetPerOgniVia()
    {
        QFETCH(bool, si);
        QFETCH(QString, via);
        EngineFixture f;
        QVERIFY(f.crea({{QStringLiteral("GaraGoldenSet"), 1}}));
        ufficiali(f, false);
        giocaPartita(f);
        f.sql(QStringLiteral("UPDATE tblGara SET GaraFirmaSegnapunti = ? WHERE GaraId = ?"), {kFirmaLunga, G});
        f.scope->get<AppRouter>().setSession({true, true});
        Finestra fin(*f.scope);
        // Space reaches a chip only through the keyboard focus, which Qt gives to widgets of the
        // active window.
        QApplication::setActiveWindow(&fin.w);
        const QString nome = si ? QStringLiteral("chipSi") : QStringLiteral("chipNo");
        // Used twice, before a cancelled and before a confirmed answer. Its first check, that the
        // chip is not selected, therefore also proves on the second run that the cancelled attempt
        // left nothing behind.
        auto scegli = [&] {
            QRadioButton* chip = nullptr;
            QTRY_VERIFY((chip = visibile<QRadioButton>(fin.screen, nome)));
            QVERIFY(!chip->isChecked());
            QVERIFY(scegliPer(chip, via));
            // Asked, not yet chosen: the chip does not show the answer.
            QTRY_VERIFY(bottoneAperto(QStringLiteral("Conferma")));
            QVERIFY(!chip->isChecked());
            QCOMPARE(fin.screen->rispostaGoldenSet(), std::nullopt);
        };
        scegli();
        QVERIFY(rispondi(QStringLiteral("Annulla")));
        // The answer was empty before and has to stay so. A retrying check would pass at once, so
        // the test waits a little and then looks.
        QTest::qWait(50);
        QCOMPARE(fin.screen->rispostaGoldenSet(), std::nullopt);
        scegli();
        QVERIFY(rispondi(QStringLiteral("Conferma")));
        QTRY_COMPARE(fin.screen->rispostaGoldenSet(), std::optional<bool>(si));
        // The chip may be replaced when the screen refreshes, so it is looked up again on each
        // retry and not kept from the lambda.
        QTRY_VERIFY(visibile<QRadioButton>(fin.screen, nome) && visibile<QRadioButton>(fin.screen, nome)->isChecked());
        QVERIFY(!visibile<QRadioButton>(fin.screen, si ? QStringLiteral("chipNo") : QStringLiteral("chipSi"))->isChecked());
    }

    // A golden set that was played: the banner, the golden set's view first, one press shows the match.
    void goldenSetGiocato()
    {
        // The two sets are written directly, since the screen needs just their rows: an ordinary
        // one and a golden one, which gets 1 for both gs and decisivo.
        EngineFixture f;
        QVERIFY(f.crea({{QStringLiteral("GaraGoldenSet"), 1}}));
        ufficiali(f);
        insSet(f, 1, 25, 20);
        insSet(f, 2, 15, 13, {}, {}, 1, 1);
        Finestra fin(*f.scope, QSize(1000, 800));
        QTRY_VERIFY(visibile(fin.screen, QStringLiteral("bannerGoldenSet")));
        QVERIFY(visibile(fin.screen, QStringLiteral("colonnaDestra")));
        QVERIFY(!visibile(fin.screen, QStringLiteral("domandaGoldenSet")));
        // The button names the view it leads to and not the one being shown: it offers the match
        // while the golden set is on the screen, and after the press the reverse.
        QCOMPARE(testoDi(fin.screen, QStringLiteral("cambiaVista")), QStringLiteral("VAI A RIEPILOGO GARA"));
        QCOMPARE(testoDi(fin.screen, QStringLiteral("titoloApprovazione")), QStringLiteral("APPROVAZIONE GOLDEN SET"));
        QVERIFY(fin.firma(QStringLiteral("S"))->isEnabled());
        guarda(&fin.w, QStringLiteral("risultato_1000x800_golden"));
        visibile<QPushButton>(fin.screen, QStringLiteral("cambiaVista"))->click();
        QTRY_COMPARE(testoDi(fin.screen, QStringLiteral("cambiaVista")), QStringLiteral("VAI A RIEPILOGO GOLDEN SET"));
        QCOMPARE(testoDi(fin.screen, QStringLiteral("titoloApprovazione")), QStringLiteral("APPROVAZIONE"));
    }

    // The review buttons open the match's own dialogs, and the current match becomes this one.
    void bottoniRevisione()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        ufficiali(f);
        giocaPartita(f);
        // The current match is emptied first, so that finding this one afterwards proves that the
        // press on the button set it.
        f.scope->get<CurrentGaraProvider>().set(std::nullopt);
        Finestra fin(*f.scope);
        QTRY_VERIFY(visibile(fin.screen, QStringLiteral("bottoniRiquadri")));
        // The sanctions summary and the observations: their dialogs, or the notice of what is
        // coming while they are not there; the chronology is the real one.
        Messenger* messenger = fin.w.findChild<Messenger*>();
        for (const char* nome : {"SANZIONI", "OSSERVAZIONI", "CRONOLOGIA"}) {
            // The notice of the previous button could still be showing; hiding it ensures that a
            // text found below belongs to this press.
            messenger->hideCurrent();
            bottone(visibile(fin.screen, QStringLiteral("bottoniRiquadri")), QString::fromLatin1(nome))->click();
            // Either result is accepted, a dialog or a notice. The button's name is passed along
            // so that a failure tells which of the three did nothing.
            QTRY_VERIFY2(dialogAperto() || !messenger->currentText().isEmpty(), nome);
            QCOMPARE(f.scope->get<CurrentGaraProvider>().state()->id, G);
            if (qstrcmp(nome, "CRONOLOGIA") == 0)
                QVERIFY(dialogAperto());
            if (QDialog* d = dialogAperto()) {
                guarda(&fin.w, QStringLiteral("revisione_%1").arg(QString::fromLatin1(nome).toLower()));
                // Rejecting closes the dialog without changing the match. It must be gone before
                // the next press, or the check for an open dialog would find this one.
                d->reject();
                QTRY_VERIFY(!dialogAperto());
            }
        }
        // Closed without an undo: the screen stays and shows the match again.
        QCOMPARE(f.scope->get<AppRouter>().location(), QStringLiteral("/"));
        QTRY_VERIFY(visibile(fin.screen, QStringLiteral("pannelloApprovazione")));
    }

    // An undo in the chronology that puts the last set back in play closes the chronology and
    // sends the scorer back to live scoring; the post-match signatures go with it.
    void cronologiaRiapreLaGara()
    {
        // The same button is pressed twice, with and without a stored signature, because the
        // signature decides whether the chronology offers any undo.
        EngineFixture f;
        QVERIFY(f.crea());
        ufficiali(f);
        giocaPartita(f);
        f.sql(QStringLiteral("UPDATE tblGara SET GaraFirmaSegnapunti = ? WHERE GaraId = ?"), {kFirmaLunga, G});
        f.scope->get<AppRouter>().setSession({true, true});
        Finestra fin(*f.scope);
        QTRY_VERIFY(visibile(fin.screen, QStringLiteral("bottoniRiquadri")));
        bottone(visibile(fin.screen, QStringLiteral("bottoniRiquadri")), QStringLiteral("CRONOLOGIA"))->click();
        QTRY_VERIFY(dialogAperto<CronologiaScoutDialog>());
        // A signature exists: the chronology is read-only.
        QVERIFY(dialogAperto<CronologiaScoutDialog>()->bottoniAnnulla().isEmpty());
        dialogAperto<CronologiaScoutDialog>()->reject();
        QTRY_VERIFY(!dialogAperto<CronologiaScoutDialog>());

        f.sql(QStringLiteral("UPDATE tblGara SET GaraFirmaSegnapunti = NULL WHERE GaraId = ?"), {G});
        // The signature was removed by SQL alone; without this call the screen would go on with
        // the data computed while it was there.
        f.scope->get<RisultatoFinaleProvider>().invalida(G);
        QTest::qWait(20);
        bottone(visibile(fin.screen, QStringLiteral("bottoniRiquadri")), QStringLiteral("CRONOLOGIA"))->click();
        QTRY_VERIFY(dialogAperto<CronologiaScoutDialog>());
        auto* c = dialogAperto<CronologiaScoutDialog>();
        QVERIFY(!c->bottoniAnnulla().isEmpty());
        // Undoing the first entry offered is enough to put the last set back in play, and the
        // confirmation is asked before anything changes.
        c->bottoniAnnulla().first()->click();
        QVERIFY(rispondi(QStringLiteral("Sì, annulla*")));
        QTRY_COMPARE(f.scope->get<AppRouter>().location(), QStringLiteral("/referee/4242"));
        QCOMPARE(f.gara().rifStatoReferto, 2);
        // The engine itself must have the set open again, not just the database, because live
        // scoring goes on from the engine's state.
        QVERIFY(!f.engine().state().currentSet()->terminato);
    }

    void garaInesistente()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        // No match has the id 999, so the computation yields nothing; the screen must say so with
        // the id in the text, not stay empty.
        Finestra fin(*f.scope, QSize(1280, 800), 999);
        QTRY_VERIFY(visibile<QLabel>(fin.screen, QStringLiteral("erroreRisultato")));
        QCOMPARE(testoDi(fin.screen, QStringLiteral("erroreRisultato")), QStringLiteral("Errore: Gara 999 non trovata"));
    }

    // The value is computed once for its watchers and dropped with the last one.
    void vitaDelDato()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        auto& p = f.scope->get<RisultatoFinaleProvider>();
        // The spy is set up before the first watch, because the value is computed, and the signal
        // sent, during that very call.
        QSignalSpy spy(&p, &RisultatoFinaleProvider::changed);
        auto a = p.watch(G);
        auto b = p.watch(G);
        // The second watcher shares the value computed for the first, so there is one signal for
        // two watches.
        QCOMPARE(spy.size(), 1);
        QVERIFY(p.stato(G).data);
        // Letting go of one handle must not drop the value, since b still holds the match; once b
        // has gone too, it is no longer watched.
        a.reset();
        QVERIFY(p.isWatched(G));
        b.reset();
        QVERIFY(!p.isWatched(G));
        // Invalidating a match that nobody watches computes nothing and sends no signal, so the
        // count stays at 1.
        p.invalida(G);
        QCOMPARE(spy.size(), 1);
    }
};

QTEST_MAIN(TestRisultatoFinale)
#include "test_risultato_finale.moc"
