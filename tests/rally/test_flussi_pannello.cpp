// The flows behind the side panel's sanction, injury and libero-entry buttons, and the sanction
// given between two sets, on a real match file: every branch records the events it must, chained
// where one undo must take them back together, and nothing else.

#include "presenter_pannello.h"

#include "features/referee/referee_screen.h"
#include "features/referee/side_panel.h"
#include "providers/config_provider.h"
#include "providers/giocatori_provider.h"
#include "router/app_router.h"

#include <QtTest>

namespace {

const QString C = QStringLiteral("C");
const QString O = QStringLiteral("O");
const QString A = QStringLiteral("A");

// A shirt fills the person fields, with its number used both as role and as number. Without one
// those fields keep their defaults, which is how the tests describe a sanction on the whole team.
// In that case `tipo` is ignored too.
SanzioneResult sanzione(const QString& codice, std::optional<int> maglia, bool panchina = false,
                        const QString& tipo = QStringLiteral("A"))
{
    SanzioneResult r;
    r.codice = codice;
    if (maglia) {
        r.tipoPersona = tipo;
        r.ruolo = QString::number(*maglia);
        r.numero = QString::number(*maglia);
    }
    r.panchina = panchina;
    return r;
}

// Leaves every follow-up flag of the result at its default, so on its own it stands for an injury
// to be recorded with no further action. A test that wants a substitution, an exchange, a libero
// out or a re-designation sets that flag on the returned value.
InfortunioResult infortunio(int numero)
{
    InfortunioResult r;
    r.numero = numero;
    r.descrizione = QStringLiteral("Caviglia");
    return r;
}

} // namespace

// Most tests follow one order: play with `gioca`, bring the court into the wanted state through
// the engine, call `segna`, queue the dialog answers, tap a panel button, then wait for `nuovi` to
// match. State prepared after `segna` would show up among the new events, and answers have to be
// queued before the tap because the flow asks for them as it runs.
class TestFlussiPannello : public QObject {
    Q_OBJECT

    struct Banco : BancoPannello {
        // `colonne` lets a test override match settings, such as a substitution limit of 0. The
        // line-ups are written by the callback handed to the base, so they are in place before a
        // test calls `gioca`.
        explicit Banco(const QVariantMap& colonne = {})
            : BancoPannello(colonne, [](EngineFixture& f) { f.formazioni(1); })
        {
        }
        // Twenty-three more home points, the events from here on marked, and the end of the set (at the
        // next point) answered with a sanction of the team itself.
        void versoFineSetConSanzione()
        {
            // `gioca` already leaves the home team with 1 point (the injury test reads `puntiCasa`
            // as 1), so 23 more make 24 and the caller's next home point is the 25th, which closes
            // the set.
            for (int i = 0; i < 23; ++i)
                punto(C);
            // Marked before the closing point, so that point's own PT counts as new and callers
            // must expect it ahead of the sanction's events.
            segna();
            RispostaFineSet s;
            s.tipo = RispostaFineSet::Tipo::SanzioneStessa;
            s.squadraCO = C;
            // One answer is queued although the end-of-set dialog opens twice: the second opening,
            // after the sanction has been handled, is what the tests wait for.
            presenter->risposteFineSet << s;
        }
        // The events written since `segna`, "CODE" or "CODE*" when chained.
        QStringList nuovi()
        {
            // Reads the events afresh on each call, so it also shrinks after an undo: an empty
            // list after a sanction means that its events were written and taken back, or not
            // written. The order is the one `eventi` gives, which lets tests check that the
            // chained events follow the one they depend on.
            QStringList out;
            for (const Scout& s : f.eventi()) {
                if (*s.id > primo)
                    out << s.azioneTipo + (s.ricorsivo ? QStringLiteral("*") : QString());
            }
            return out;
        }
        // Reads the database directly instead of the provider's state. The column name is pasted
        // into the text because SQL cannot bind identifiers, while the shirt is bound. `first()`
        // requires that a home athlete is registered with that shirt.
        QVariant flag(int maglia, const char* colonna)
        {
            return f.righe(QStringLiteral("SELECT %1 FROM tblAtleta WHERE AtletaCasa = 1 AND AtletaNumeroMaglia = ?")
                               .arg(QLatin1String(colonna)),
                           {maglia})
                .first()
                .value(QLatin1String(colonna));
        }
        // Ordered by id, so the last entry is the newest observation.
        QStringList osservazioni()
        {
            QStringList out;
            for (const QVariantMap& r : f.righe(QStringLiteral("SELECT OsservazioneTesto FROM tblOsservazione ORDER BY OsservazioneId")))
                out << r.value(QStringLiteral("OsservazioneTesto")).toString();
            return out;
        }
        // Changes the database behind the provider's back, then reloads the athletes so that the
        // flows see the change. A failing statement marks the test as failed and leaves before the
        // reload.
        void sql(const QString& s)
        {
            QVERIFY(f.sql(s).isEmpty());
            f.scope->get<GiocatoriNotifier>().caricaDati(EngineFixture::kGaraId);
        }
    };

private slots:
    // Runs once, before the first test. Qt takes its runtime location from this variable on Unix,
    // so the tests don't depend on the desktop session providing one.
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8()); }

    // Sanctions that take nobody off the court record themselves only.
    void sanzioneSenzaConseguenze_data()
    {
        QTest::addColumn<SanzioneResult>("r");
        QTest::addColumn<QString>("codice");
        QTest::newRow("avvertimento") << sanzione(QStringLiteral("AV"), 3) << "AV";
        QTest::newRow("penalità") << sanzione(QStringLiteral("PE"), 3) << "PE";
        QTest::newRow("sanzione di squadra") << sanzione(QStringLiteral("RI"), std::nullopt) << "RI";
        QTest::newRow("espulsione di un dirigente")
            << [] {
                   SanzioneResult r = sanzione(QStringLiteral("ES"), std::nullopt, true, QStringLiteral("T"));
                   // With no shirt the helper skips the person fields, so the "T" passed to it has
                   // no effect and type and role must be set by hand. Otherwise this row would be
                   // a team sanction like the one above.
                   r.tipoPersona = QStringLiteral("T");
                   r.ruolo = QStringLiteral("A");
                   return r;
               }()
            << "ES";
        // Shirt 8 is not in the line-up, so expelling him leaves the court complete and no
        // substitution may be asked for.
        QTest::newRow("espulsione di un atleta in panchina") << sanzione(QStringLiteral("ES"), 8, true) << "ES";
    }
    void sanzioneSenzaConseguenze()
    {
        QFETCH(SanzioneResult, r);
        QFETCH(QString, codice);
        Banco b;
        b.gioca();
        b.segna();
        b.presenter->risposteSanzione << r;
        b.tocca(6);
        QTRY_VERIFY(!b.nuovi().isEmpty());
        // The wait above ends at the first event. This pause lets the event loop run on, so that
        // an unwanted second event would have time to appear and fail the comparison.
        QTest::qWait(20);
        QCOMPARE(b.nuovi(), QStringList{codice});
        QVERIFY(b.presenter->sostituzioniChieste.isEmpty());
        // The 0 is the field that becomes 1 in `sanzioneConUnDirigente`, where the team has an
        // official.
        QVERIFY(b.presenter->chiamate.first().startsWith(QStringLiteral("sanzione:Volley Lago:A:C:0:")));
    }

    // The libero on court is expelled: "Libero Out", or the exchange with the other libero when
    // he is usable, else the re-designation.
    void liberoEspulso_data()
    {
        QTest::addColumn<bool>("l2Espulso");
        // Index of the button pressed: 0 is "Libero Out", 1 is the second button, whose meaning
        // depends on whether 11 can still play.
        QTest::addColumn<int>("scelta");
        QTest::addColumn<QStringList>("bottoni");
        QTest::addColumn<QStringList>("eventi");
        QTest::addColumn<QStringList>("chiamate");
        QTest::newRow("libero out") << false << 0 << QStringList{"Libero Out", "Scambio Libero (11)"}
                                    << QStringList{"ES", "LO*"} << QStringList();
        QTest::newRow("scambio") << false << 1 << QStringList{"Libero Out", "Scambio Libero (11)"}
                                 << QStringList{"ES", "LS*"} << QStringList();
        // With 11 expelled the second button turns from the exchange into the re-designation. That
        // choice adds no event of its own here, so the row recognises it by the "storia:" call.
        QTest::newRow("ridesignazione") << true << 1 << QStringList{"Libero Out", "Ridesignazione"} << QStringList{"ES"}
                                        << QStringList{"storia:10:A:1:1"};
    }
    void liberoEspulso()
    {
        QFETCH(bool, l2Espulso);
        QFETCH(int, scelta);
        QFETCH(QStringList, bottoni);
        QFETCH(QStringList, eventi);
        QFETCH(QStringList, chiamate);
        Banco b;
        b.gioca();
        // Libero 10 comes in for 5. Recorded before `segna`, so his entry stays out of the
        // expected events, as does the expulsion of 11 below.
        QVERIFY(b.motore().registraLiberoIn(10, 5, A, C).isFatto());
        if (l2Espulso)
            QVERIFY(b.motore().registraSanzione(true, QStringLiteral("11"), C, QStringLiteral("ES"), QStringLiteral("A")).isFatto());
        b.segna();
        b.presenter->risposteSanzione << sanzione(QStringLiteral("ES"), 10);
        b.presenter->risposteScelta << -1 << scelta; // a close shows the alert again
        b.presenter->risposteRidesignazione << true;
        b.tocca(6);
        QTRY_COMPARE(b.nuovi(), eventi);
        QTest::qWait(20);
        QCOMPARE(b.nuovi(), eventi);
        // Two alerts for one decision: the one closed with -1 and its repetition, which receives
        // `scelta`.
        QCOMPARE(b.presenter->scelte.size(), 2);
        QCOMPARE(b.presenter->scelte[0].bottoni, bottoni);
        QCOMPARE(b.presenter->scelte[0].testo, QStringLiteral("Il libero n° 10 della squadra A è stato ESPULSO.\n\n"
                                                              "Scegliere l'azione da eseguire:"));
        for (const QString& c : chiamate)
            QVERIFY(b.presenter->chiamate.contains(c));
        QVERIFY(b.presenter->sostituzioniChieste.isEmpty());
    }

    // The player whom the libero replaces is expelled: the libero leaves with him (chained), then
    // he is replaced; backing out takes both events back in one undo and opens the sanction again.
    void giocatoreSottoIlLibero()
    {
        // `scelte` ends with three entries for two queued answers, because the opening alert uses
        // none. Closing the substitution dialog brings the warning, answer 0 returns to the dialog
        // (hence two requests), closing it again brings the warning back, and answer 1 drops the
        // sanction.
        Banco b;
        b.gioca();
        QVERIFY(b.motore().registraLiberoIn(10, 5, A, C).isFatto());
        b.segna();
        // Sanctioned as a bench player because the libero stands in his place. Unlike shirt 8 on
        // the bench, he still belongs to the line-up, so his expulsion must lead to a forced
        // substitution.
        b.presenter->risposteSanzione << sanzione(QStringLiteral("ES"), 5, true);
        b.presenter->risposteSostituzione << std::nullopt;
        b.presenter->risposteScelta << 0 << 1; // "Torna alla sostituzione", then "Chiudi senza sanzione"
        b.presenter->risposteSostituzione << std::nullopt;
        b.tocca(6);
        // One sanction is queued, so the second "sanzione:" call can only be the dialog reopened
        // after the back-out. Waiting for it guarantees that the undo has already run.
        QTRY_COMPARE(b.presenter->chiamate.filter(QStringLiteral("sanzione:")).size(), 2);
        QTest::qWait(20);
        QCOMPARE(b.nuovi(), QStringList());
        QCOMPARE(b.presenter->scelte.size(), 3);
        QCOMPARE(b.presenter->scelte[0].testo,
                 QStringLiteral("L'atleta con maglia numero 5 della squadra A è stato ESPULSO.\nIl libero n° 10 rientra in "
                                "panchina e l'atleta deve essere sostituito forzatamente."));
        QCOMPARE(b.presenter->scelte[1].titolo, QStringLiteral("Attenzione"));
        QCOMPARE(b.presenter->scelte[1].bottoni, (QStringList{"Torna alla sostituzione", "Chiudi senza sanzione"}));
        QVERIFY(b.presenter->scelte[1].testo.contains(QStringLiteral("(ESPULSO n° 5, squadra A) NON verrà assegnata")));
        const InputSostituzione& in = b.presenter->sostituzioniChieste.first();
        // The dialog is narrowed to this one case: 5 is fixed as the player who leaves, the type
        // is a regular substitution, and 5 himself is not available to come in.
        QCOMPARE(in.lockedFieldMaglia, std::optional<int>(5));
        QCOMPARE(in.forzaTipoSostituzione, std::optional<QString>(QStringLiteral("SO")));
        QCOMPARE(in.maglieIndisponibili, QSet<int>{5});
        QCOMPARE(b.presenter->sostituzioniChieste.size(), 2);
        // The libero is back over the player, as before the sanction.
        QCOMPARE(b.motore().state().formazioniSquadra(A)[4].cambioNumeroMagliaLibero, std::optional<qint64>(10));
        // Once more, now choosing the substitute.
        b.presenter->risposteSanzione << sanzione(QStringLiteral("ES"), 5, true);
        // The pair names the player who enters first, then the one who leaves: 7 comes in for 5.
        b.presenter->risposteSostituzione << QList<CoppiaSostituzione>{{false, 7, 5, QStringLiteral("SO")}};
        b.presenter->scelte.clear();
        b.tocca(6);
        // ES opens the chain and carries no star; LO and SO are chained to it, which is why the
        // single undo below removes three events.
        QTRY_COMPARE(b.nuovi(), (QStringList{"ES", "LO*", "SO*"}));
        // One undo takes the whole action back.
        QVERIFY(b.motore().annullaUltimoScout().isFatto());
        QCOMPARE(b.nuovi(), QStringList());
    }

    // A substitute whose pair is open and whose starter may come back: the starter returns at
    // once; a starter marked injured is asked about first, and "No" makes it exceptional, which
    // a back-out restores.
    void sostitutoConCoppiaAperta_data()
    {
        QTest::addColumn<bool>("infortunato");
        // Answers to the question about the injured starter, by button index: 0 is "No", 1 is
        // "Sì". The first row needs none because the question is not asked there.
        QTest::addColumn<QList<int>>("risposte");
        QTest::addColumn<QStringList>("eventi");
        QTest::addColumn<QString>("tipoDialogo"); // "" no dialog
        QTest::newRow("rientro automatico") << false << QList<int>() << QStringList{"ES", "SO*"} << QString();
        QTest::newRow("titolare infortunato, può rientrare") << true << QList<int>{1} << QStringList{"ES", "SO*"} << QString();
        QTest::newRow("titolare infortunato, non può") << true << QList<int>{0} << QStringList{"ES", "SZ*"} << "SZ";
    }
    void sostitutoConCoppiaAperta()
    {
        QFETCH(bool, infortunato);
        QFETCH(QList<int>, risposte);
        QFETCH(QStringList, eventi);
        QFETCH(QString, tipoDialogo);
        Banco b;
        b.gioca();
        // 7 enters for 3 and opens the pair, so when 7 is expelled the natural replacement is 3.
        QVERIFY(b.motore().registraSostituzioni({{false, 7, 3, QStringLiteral("SO")}}, A, C).isFatto());
        if (infortunato)
            QVERIFY(b.motore().segnaAtletaInfortunato(3, C).isFatto());
        // Puts a rally between the first substitution and the sanction, before `segna` so that its
        // PT is not counted.
        b.punto(C);
        b.segna();
        b.presenter->risposteSanzione << sanzione(QStringLiteral("ES"), 7);
        b.presenter->risposteScelta << risposte;
        // Queued in every row, though the dialog opens just in the exceptional case, where 8
        // replaces 7. In the other two, SO* comes from the automatic return of 3, and the check
        // below proves that no dialog was asked for.
        b.presenter->risposteSostituzione << QList<CoppiaSostituzione>{{false, 8, 7, QStringLiteral("SZ")}};
        b.tocca(6);
        QTRY_COMPARE(b.nuovi(), eventi);
        if (tipoDialogo.isEmpty())
            QVERIFY(b.presenter->sostituzioniChieste.isEmpty());
        else
            QCOMPARE(b.presenter->sostituzioniChieste.first().forzaTipoSostituzione, std::optional<QString>(tipoDialogo));
        if (infortunato) {
            QCOMPARE(b.presenter->scelte[1].titolo, QStringLiteral("Giocatore Infortunato"));
            QCOMPARE(b.presenter->scelte[1].bottoni, (QStringList{"No, non può rientrare", "Sì, può rientrare"}));
        }
    }

    // Here the exceptional substitution is abandoned: no pair is queued, so its dialog counts as
    // closed, and answer 1 then gives up the sanction. Undoing the events is not enough, because
    // the answer "No" about the starter also has to be forgotten: 3 must end as he began, injured
    // but not excluded.
    void backOutRimetteIlFlag()
    {
        Banco b;
        b.gioca();
        QVERIFY(b.motore().registraSostituzioni({{false, 7, 3, QStringLiteral("SO")}}, A, C).isFatto());
        QVERIFY(b.motore().segnaAtletaInfortunato(3, C).isFatto());
        b.punto(C);
        b.segna();
        b.presenter->risposteSanzione << sanzione(QStringLiteral("ES"), 7);
        b.presenter->risposteScelta << 0 << 1; // not able to come back; then close without sanction
        b.tocca(6);
        QTRY_COMPARE(b.presenter->chiamate.filter(QStringLiteral("sanzione:")).size(), 2);
        QCOMPARE(b.nuovi(), QStringList());
        QCOMPARE(b.flag(3, "AtletaEscluso").toInt(), 0);
        // Set before the flow started, so the back-out must leave it alone.
        QCOMPARE(b.flag(3, "AtletaInfortunato").toInt(), 1);
    }

    // Nobody can come in: "Squadra Incompleta" and the set is lost; the same after a refusal.
    void squadraIncompletaERifiuto_data()
    {
        QTest::addColumn<bool>("panchinaVuota");
        QTest::addColumn<QStringList>("eventi");
        // Both rows end with the same events and differ in the path: an empty bench loses the set
        // without any dialog, while a refusal must first go through the dialog.
        QTest::newRow("squadra incompleta") << true << QStringList{"SQ", "PS*"};
        QTest::newRow("rifiuto della sostituzione eccezionale") << false << QStringList{"SQ", "PS*"};
    }
    void squadraIncompletaERifiuto()
    {
        QFETCH(bool, panchinaVuota);
        QFETCH(QStringList, eventi);
        // With no regular substitutions allowed, the forced one has to be exceptional, so the
        // dialog is opened with "SZ" where other tests see "SO".
        Banco b({{QStringLiteral("GaraMaxSostituzioni"), 0}});
        // These four are the bench players who could come in. The second libero, 11, stays as he
        // is, because he does not count as a substitute.
        if (panchinaVuota)
            b.sql(QStringLiteral("UPDATE tblAtleta SET AtletaEscluso = 1 WHERE AtletaCasa = 1 AND AtletaNumeroMaglia IN (7, 8, 9, 12)"));
        b.gioca();
        b.segna();
        b.presenter->risposteSanzione << sanzione(QStringLiteral("SQ"), 2);
        b.presenter->risposteSostituzione << SostituzioneModello::marcatoreRifiuto();
        b.tocca(6);
        QTRY_COMPARE(b.nuovi(), eventi);
        // The same note is written on both paths. It names the sanction and the shirt, here SQ on
        // number 2; after an injury the prefix is "INF" instead.
        QCOMPARE(b.osservazioni(), QStringList{"INCOMPLETA (SQU.n.2)"});
        if (panchinaVuota) {
            QVERIFY(b.presenter->sostituzioniChieste.isEmpty());
            QCOMPARE(b.presenter->scelte.last().titolo, QStringLiteral("Squadra Incompleta"));
            QCOMPARE(b.presenter->scelte.last().testo,
                     QStringLiteral("Non ci sono sostituti disponibili per la squadra A.\nLa squadra perde il set per "
                                    "squadra incompleta."));
        } else {
            QCOMPARE(b.presenter->sostituzioniChieste.first().forzaTipoSostituzione, std::optional<QString>("SZ"));
        }
    }

    // The injury flow's branches.
    void infortunioFlussi_data()
    {
        QTest::addColumn<InfortunioResult>("r");
        QTest::addColumn<bool>("liberoInCampo");
        QTest::addColumn<std::optional<QList<CoppiaSostituzione>>>("coppie");
        QTest::addColumn<QStringList>("eventi");
        InfortunioResult sost = infortunio(3);
        sost.eseguiSostituzione = true;
        sost.isInCampo = true;
        InfortunioResult scambio = infortunio(10);
        scambio.scambioLibero = true;
        InfortunioResult out = infortunio(10);
        out.liberoOut = true;
        // No value stands for a substitution dialog that is closed, or that the row does not
        // expect to open.
        const std::optional<QList<CoppiaSostituzione>> nessuna;
        QTest::newRow("in panchina, solo l'infortunio") << infortunio(8) << false << nessuna << QStringList{"IN"};
        QTest::newRow("sostituzione") << sost << false
                                      << std::optional(QList<CoppiaSostituzione>{{false, 7, 3, QStringLiteral("SO")}})
                                      << QStringList{"IN", "SO*"};
        QTest::newRow("dialogo chiuso, resta l'infortunio") << sost << false << nessuna << QStringList{"IN"};
        // A refusal differs from a closed dialog: closing leaves the injury alone, whereas the
        // refusal marker costs the team the set, recorded as PS chained to the injury.
        QTest::newRow("rifiuto") << sost << false << std::optional(SostituzioneModello::marcatoreRifiuto())
                                 << QStringList{"IN", "PS*"};
        QTest::newRow("scambio dei liberi") << scambio << true << nessuna << QStringList{"IN", "LS*"};
        QTest::newRow("libero out") << out << true << nessuna << QStringList{"IN", "LO*"};
    }
    void infortunioFlussi()
    {
        QFETCH(InfortunioResult, r);
        QFETCH(bool, liberoInCampo);
        QFETCH(std::optional<QList<CoppiaSostituzione>>, coppie);
        QFETCH(QStringList, eventi);
        Banco b;
        b.gioca();
        // Exchange and libero out need libero 10 on court, in place of 5. The substitution rows
        // skip this, so no extra point is played and `puntiCasa` below is still the 1 left by
        // `gioca`.
        if (liberoInCampo) {
            QVERIFY(b.motore().registraLiberoIn(10, 5, A, C).isFatto());
            b.punto(C);
        }
        b.segna();
        b.presenter->risposteInfortunio << r;
        b.presenter->risposteSostituzione << coppie;
        b.tocca(4);
        QTRY_COMPARE(b.nuovi(), eventi);
        QTest::qWait(20);
        QCOMPARE(b.nuovi(), eventi);
        QCOMPARE(b.presenter->chiamate.first(), QStringLiteral("infortunio:Volley Lago:2"));
        if (r.eseguiSostituzione) {
            const InputSostituzione& in = b.presenter->sostituzioniChieste.first();
            QCOMPARE(in.lockedFieldMaglia, std::optional<int>(3));
            QCOMPARE(in.forzaTipoSostituzione, std::optional<QString>(QStringLiteral("SO")));
            QCOMPARE(in.puntiCasa, 1);
        }
    }

    // A cancelled re-designation takes the injury back and opens the injury dialog again.
    void ridesignazioneAnnullata()
    {
        // The injury is written before the re-designation dialog opens, so refusing that dialog
        // has to undo it. The second "infortunio:" call shows the dialog reopened, and the empty
        // event list shows the undo.
        Banco b;
        b.gioca();
        QVERIFY(b.motore().registraLiberoIn(10, 5, A, C).isFatto());
        b.punto(C);
        b.segna();
        InfortunioResult r = infortunio(10);
        r.ridesignazione = true;
        b.presenter->risposteInfortunio << r;
        b.presenter->risposteRidesignazione << false;
        b.tocca(4);
        QTRY_COMPARE(b.presenter->chiamate.filter(QStringLiteral("infortunio:")).size(), 2);
        QCOMPARE(b.presenter->chiamate.filter(QStringLiteral("storia:")), QStringList{"storia:10:A:1:1"});
        QCOMPARE(b.nuovi(), QStringList());
    }

    // Nobody on the bench after an injury: the injury, the alert, then the set lost ("IN").
    void infortunioSquadraIncompleta()
    {
        Banco b;
        // Here the bench is emptied by injury instead of exclusion: an injured player is no more
        // available as a substitute than an excluded one.
        b.sql(QStringLiteral("UPDATE tblAtleta SET AtletaInfortunato = 1 WHERE AtletaCasa = 1 AND AtletaNumeroMaglia IN (7, 8, 9, 12)"));
        b.gioca();
        b.segna();
        InfortunioResult r = infortunio(3);
        r.eseguiSostituzione = true;
        r.isInCampo = true;
        b.presenter->risposteInfortunio << r;
        b.tocca(4);
        QTRY_COMPARE(b.nuovi(), (QStringList{"IN", "PS*"}));
        QCOMPARE(b.osservazioni().last(), QStringLiteral("INCOMPLETA (INF.n.3)"));
        QCOMPARE(b.presenter->scelte.last().titolo, QStringLiteral("Squadra Incompleta"));
    }

    // Libero entry from the panel: the captain alert for the player who leaves, then the entry.
    void liberoIn()
    {
        Banco b;
        b.f.scope->get<ConfigNotifier>().updateVar(QStringLiteral("AvvisoCapitantoInCampo"), QStringLiteral("1"));
        // The comparison yields 1 for shirt 5 and 0 for the others, so one statement names the new
        // captain and removes the old one. 5 must be captain because he is the player who leaves.
        b.sql(QStringLiteral("UPDATE tblAtleta SET AtletaCapitano = (AtletaNumeroMaglia = 5) WHERE AtletaCasa = 1"));
        b.gioca();
        b.segna();
        // The dialog answers with the player who goes off; the libero who comes in, 10, is already
        // fixed by the button and appears in the call checked below.
        b.presenter->rispostaLiberoIn = 5;
        b.tocca(0);
        QTRY_COMPARE(b.nuovi(), QStringList{"LI"});
        QCOMPARE(b.presenter->chiamate.last(), QStringLiteral("liberoIn:10:1:A:A"));
        QCOMPARE(b.presenter->avvisi.last().second, QStringLiteral("Esce il capitano della squadra Volley Lago"));
    }

    void timeout()
    {
        Banco b;
        b.gioca();
        b.segna();
        b.tocca(3);
        QTRY_COMPARE(b.nuovi(), QStringList{"TO"});
        QCOMPARE(b.presenter->chiamate.last(), QStringLiteral("timeout:Volley Lago"));
    }

    // Runs without `gioca`: the observation button must work before any play.
    void osservazione()
    {
        Banco b;
        b.tocca(5);
        QTRY_COMPARE(b.presenter->chiamate.last(), QStringLiteral("osservazione:0:A:0"));
    }

    // ---- between sets ----
    void sanzioneTraSet_data()
    {
        // Chooses the court prepared before the set ends: 0 leaves the starters, 1 puts libero 10
        // in for 5, 2 puts 7 in for 3.
        QTest::addColumn<int>("caso");
        QTest::addColumn<SanzioneResult>("r");
        QTest::addColumn<std::optional<QList<CoppiaSostituzione>>>("coppie");
        QTest::addColumn<QStringList>("eventi");
        const std::optional<QList<CoppiaSostituzione>> nessuna;
        QTest::newRow("sanzione di squadra") << 0 << sanzione(QStringLiteral("RG"), std::nullopt) << nessuna << QStringList{"RG"};
        // Between sets there is no choice of action: the alert announces the libero out and LO
        // follows, while during play the scorer picks from two buttons.
        QTest::newRow("libero espulso") << 1 << sanzione(QStringLiteral("ES"), 10) << nessuna << QStringList{"ES", "LO*"};
        QTest::newRow("sostituto squalificato, rientra il titolare")
            << 2 << sanzione(QStringLiteral("SQ"), 7) << nessuna << QStringList{"SQ", "SO*"};
        // Closing the dialog keeps the sanction here, whereas during play it leads to a warning
        // and can cancel the sanction.
        QTest::newRow("dialogo chiuso, resta la sanzione") << 0 << sanzione(QStringLiteral("ES"), 3) << nessuna << QStringList{"ES"};
        QTest::newRow("sostituzione") << 0 << sanzione(QStringLiteral("ES"), 3)
                                      << std::optional(QList<CoppiaSostituzione>{{false, 8, 3, QStringLiteral("SO")}})
                                      << QStringList{"ES", "SO*"};
        QTest::newRow("rifiuto") << 0 << sanzione(QStringLiteral("ES"), 3) << std::optional(SostituzioneModello::marcatoreRifiuto())
                                 << QStringList{"ES", "PS*"};
    }
    void sanzioneTraSet()
    {
        QFETCH(int, caso);
        QFETCH(SanzioneResult, r);
        QFETCH(std::optional<QList<CoppiaSostituzione>>, coppie);
        QFETCH(QStringList, eventi);
        Banco b;
        b.gioca();
        if (caso == 1)
            QVERIFY(b.motore().registraLiberoIn(10, 5, A, C).isFatto());
        if (caso == 2)
            QVERIFY(b.motore().registraSostituzioni({{false, 7, 3, QStringLiteral("SO")}}, A, C).isFatto());
        // Has to follow the preparation above, because it calls `segna` itself.
        b.versoFineSetConSanzione();
        b.presenter->risposteSanzione << r;
        b.presenter->risposteSostituzione << coppie;
        b.punto(C);
        // The end-of-set dialog comes back once the sanction is dealt with, so its second opening
        // means that the flow has finished writing.
        QTRY_COMPARE(b.presenter->chiamate.filter(QStringLiteral("fineSet:")).size(), 2);
        eventi.prepend(QStringLiteral("PT"));
        QCOMPARE(b.nuovi(), eventi);
        QVERIFY(b.presenter->chiamate.contains(QStringLiteral("sanzioneTraSet:C")));
        if (caso == 1) {
            QCOMPARE(b.presenter->scelte.first().testo,
                     QStringLiteral("Il libero n° 10 della squadra Volley Lago è stato ESPULSO.\nViene eseguito il comando "
                                    "LIBERO OUT."));
        }
        if (caso == 2)
            QVERIFY(b.presenter->sostituzioniChieste.isEmpty());
        // Checked just for rows with a queued answer, where the dialog must open on 3, the
        // expelled player.
        if (coppie)
            QCOMPARE(b.presenter->sostituzioniChieste.first().lockedFieldMaglia, std::optional<int>(3));
    }

    // A team with an official besides its players: the sanction dialog gets the official, from the
    // side panel and between two sets, and the sanction is recorded as usual.
    void sanzioneConUnDirigente_data()
    {
        QTest::addColumn<bool>("traSet");
        QTest::newRow("dal pannello") << false;
        QTest::newRow("tra due set") << true;
    }
    void sanzioneConUnDirigente()
    {
        QFETCH(bool, traSet);
        Banco b;
        // The official is tied to the team by his registration number: the value inserted here
        // must equal the one written into the match row below.
        b.sql(QStringLiteral("INSERT INTO tblPersona (PersonaRifGara, PersonaRifTipoPersona, PersonaCasa, PersonaNome, "
                             "PersonaMatricola, PersonaComitato) VALUES (%1, 2, 1, 'Rossi Mario', '700003', '')")
                  .arg(EngineFixture::kGaraId));
        b.sql(QStringLiteral("UPDATE tblGara SET GaraSquadraCasaMatricolaA = '700003'"));
        b.gioca();
        // Queued before the branch because both paths end in the same sanction dialog.
        b.presenter->risposteSanzione << sanzione(QStringLiteral("RI"), std::nullopt);
        if (traSet) {
            b.versoFineSetConSanzione();
            b.punto(C);
            QTRY_COMPARE(b.presenter->chiamate.filter(QStringLiteral("fineSet:")).size(), 2);
            QCOMPARE(b.nuovi(), (QStringList{"PT", "RI"}));
        } else {
            b.segna();
            b.tocca(6);
            QTRY_VERIFY(!b.nuovi().isEmpty());
            QTest::qWait(20);
            QCOMPARE(b.nuovi(), QStringList{"RI"});
        }
        // The colon in the filter matters: it leaves out the "sanzioneTraSet:" call made between
        // sets, so one match is expected on both paths.
        const QStringList chiamate = b.presenter->chiamate.filter(QStringLiteral("sanzione:"));
        QCOMPARE(chiamate.size(), 1);
        QVERIFY2(chiamate.first().startsWith(QStringLiteral("sanzione:Volley Lago:A:C:1:")), qPrintable(chiamate.first()));
    }
};

QTEST_MAIN(TestFlussiPannello)
#include "test_flussi_pannello.moc"
