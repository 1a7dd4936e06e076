// The sanction, sanctions-summary, observations and court-and-bench dialogs driven through their
// real widgets, against the real engine on a real SQLite file: what each path returns or writes.
#include "rally_fixture.h"

#include "core/utils/fire_and_forget.h"
#include "features/referee/dialogs/campo_panchina_dialog.h"
#include "features/referee/dialogs/osservazione_dialog.h"
#include "features/referee/dialogs/riepilogo_sanzioni_dialog.h"
#include "features/referee/dialogs/sanzione_dialog.h"
#include "features/referee/dialogs/storia_atleta_dialog.h"
#include "features/referee/referee_presenter.h"
#include "features/referee/referee_screen.h"
#include "features/referee/referee_widgets.h"
#include "providers/config_provider.h"
#include "router/app_router.h"
#include "widgets/dialog_header.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>

using namespace Rally;

namespace
{

// Opens the sanction dialog of the home team with what the match holds now.
QCoro::Task<std::optional<SanzioneResult>> apriSanzione(Partita& p, const QString& ab = QStringLiteral("A"))
{
    // The fixture's home team is A: the flag derived here selects staff, athletes, team name and
    // the C/O letter together, so B gives the away values in all four.
    const bool casa = ab == QLatin1String("A");
    auto& giocatori = p.f.scope->get<GiocatoriNotifier>();
    // Coach and assistant do not come from the notifier's athlete lists; they are loaded for the
    // match and the chosen side, and feed the third tab.
    const QList<Persona> staff = giocatori.caricaAltriTesserati(EngineFixture::kGaraId, casa).value();
    // This helper is not a coroutine: it starts showSanzioneDialog and hands its task back. The
    // default value of ab is a temporary that lives only until the caller's full expression ends,
    // so a co_await added here could read a dead reference after it.
    return showSanzioneDialog(&p.finestra, staff, giocatori.state().atleti(casa),
        p.f.engine().state().formazioniSquadra(ab), p.f.gara(), QStringLiteral("C"),
        casa ? QStringLiteral("Volley Lago") : QStringLiteral("Pallavolo Colle"), p.eventi(), ab,
        casa ? QStringLiteral("C") : QStringLiteral("O"));
}

// The codes that can be pressed now, in the fixed order of the loop and not in screen order, so
// that a test can compare the result with a literal list.
QStringList abilitati(SanzioneDialog* d)
{
    QStringList out;
    for (const QString& c : { "RI", "AR", "RG", "AV", "PE", "ES", "SQ" }) {
        if (d->bottone(c)->isEnabled())
            out << c;
    }
    return out;
}

// Turns a shirt number into the row index that riga() and selezione() work with. Tab 0 is the
// court, 1 the bench, and other values fall to the other officials. An empty number matches the
// first row even if that row has a number; -1 means no match.
int indiceDi(SanzioneDialog* d, int tab, const QString& numero)
{
    const QList<SanzioneModel::PersonaRiga>& l
        = tab == 0 ? d->liste().inCampo : (tab == 1 ? d->liste().panchina : d->liste().altriTesserati);
    for (int i = 0; i < l.size(); ++i) {
        if (l.at(i).numero == numero || (numero.isEmpty() && i == 0))
            return i;
    }
    return -1;
}

// Hands over the task of the observations dialog with the engine state of this moment. squadra is
// the team to preselect, and its default leaves the selector without one; golden and readOnly
// choose which observations are listed and whether the form exists.
QCoro::Task<bool> apriOsservazioni(
    Partita& p, bool golden = false, std::optional<QString> squadra = std::nullopt, bool readOnly = false)
{
    return showOsservazioneDialog(&p.finestra, p.f.gara(), golden, p.f.engine().state(), squadra, readOnly);
}

// Reads one value from an event's variables, which are kept as key=value pairs joined by &. With
// "Ruolo=5&TipoPersona=A", the key TipoPersona gives "A". A missing key gives a null string, which
// toLongLong() turns into 0.
QString testoVar(const Scout& s, const QString& chiave)
{
    // Splitting comes before decoding: an & inside a value is still percent-encoded here, so it
    // cannot cut the value in two.
    for (const QString& coppia : s.azioneVars.split(QLatin1Char('&'))) {
        // The = belongs to the match, so a key that is only the beginning of a longer key is not
        // taken for it. The same extra character is skipped by mid().
        if (coppia.startsWith(chiave + QLatin1Char('=')))
            return QUrl::fromPercentEncoding(coppia.mid(chiave.size() + 1).toUtf8());
    }
    return {};
}

} // namespace

// Each private slot is a test that Qt Test finds by name and runs in declaration order; a slot
// ending in _data supplies the rows of the test with the same stem. The tests share no fields:
// each one builds its own Partita.
class TestSanzioniOsservazioniDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test. Qt looks up this variable for its runtime directory, and
    // the temporary directory exists on a machine without a login session too.
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8()); }
    // ---- sanction dialog ----
    void sanzioneSelezioneEConferma();
    void sanzioneSquadraEAnnulla();
    void sanzioneNelMotore();
    // ---- sanctions summary ----
    void dialoghiDalloSchermo();
    // ---- observations ----
    void osservazioneInserisciModificaElimina();
    void osservazioneValidazioneEOccupato();
    void osservazioneAzione_data();
    void osservazioneAzione();
    void osservazioneDopoPerditaSet();
    void osservazioneSolaLetturaEGoldenSet();
    void osservazioneNonScritta();
    // ---- court and bench ----
    void campoPanchinaSegueIlMotore();
    void campoPanchinaSenzaGara();
    // ---- how they look ----
    void aspetto_data();
    void aspetto();
};

// ---- sanction dialog ----------------------------------------------------------------------------

void TestSanzioniOsservazioniDialogs::sanzioneSelezioneEConferma()
{
    // Declared before the result variable and the dialog pointers, because the helpers below keep
    // working on its window and scope while the dialog is open.
    Partita p;
    QVERIFY(p.prepara());
    // Two layers: the outer optional stays empty while the dialog is open, and the inner one is
    // empty when the dialog was closed without a sanction.
    std::optional<std::optional<SanzioneResult>> esito;
    // The task runs up to the point where the dialog waits for an answer, then control comes back
    // here and the test can press buttons. raccogli writes esito when the task ends.
    fireAndForget(raccogli(apriSanzione(p), &esito));
    SanzioneDialog* d = nullptr;
    // QTRY_VERIFY runs the event loop and evaluates the expression again until it holds, so d
    // receives the dialog as soon as it is there.
    QTRY_VERIFY((d = aperto<SanzioneDialog>(p.finestra)) != nullptr);

    // Home line-up 1..6 on court; the rest on the bench; coach and assistant among the others.
    QCOMPARE(d->liste().inCampo.size(), 6);
    // Twelve athletes in all: the six on court are left out of this list, which leaves 7, 8, 9, 12
    // and the liberos 10 and 11.
    QCOMPARE(d->liste().panchina.size(), 6);
    QCOMPARE(d->liste().altriTesserati.size(), 2);
    QCOMPARE(d->liste().inCampo.at(3).etichetta, QStringLiteral("Neri Paolo (C)"));
    // With nobody selected only team codes are on. RG stays off because no AR has been recorded
    // yet.
    QCOMPARE(abilitati(d), (QStringList { "RI", "AR" }));

    // Select a bench athlete, tap again to clear, select again; a tab change clears the selection.
    const int i9 = indiceDi(d, 1, QStringLiteral("9"));
    d->tabBar()->setCurrentIndex(1);
    // The keyboard selects as a tap does.
    d->riga(1, i9)->setFocus();
    QTest::keyClick(d->riga(1, i9), Qt::Key_Space);
    QCOMPARE(d->selezione(), std::optional<int>(i9));
    // A selected person adds the four personal codes to the two team ones. RG is still missing: it
    // depends on the team's AR and not on the selection.
    QCOMPARE(abilitati(d), (QStringList { "RI", "AR", "AV", "PE", "ES", "SQ" }));
    tocca(d->riga(1, i9));
    QVERIFY(!d->selezione());
    // The athlete is selected again before the tab changes; otherwise the empty selection checked
    // next would prove nothing about the change of tab.
    tocca(d->riga(1, i9));
    d->tabBar()->setCurrentIndex(0);
    QVERIFY(!d->selezione());
    QCOMPARE(abilitati(d), (QStringList { "RI", "AR" }));
    d->tabBar()->setCurrentIndex(1);
    // The tab change dropped the selection, and ES is disabled without a person, so the row has to
    // be tapped again before the button is pressed.
    tocca(d->riga(1, i9));

    // Declining leaves the dialog open with its selection.
    d->bottone(QStringLiteral("ES"))->click();
    OverlayDialog* c = nullptr;
    // The confirmation is a second overlay in the same window, found by its title while the
    // sanction dialog stays open below it.
    QTRY_VERIFY((c = avviso(p.finestra, QStringLiteral("Conferma sanzione"))) != nullptr);
    QCOMPARE(testoAvviso(c),
        QStringLiteral("Verrà assegnata la sanzione \"Espulsione\" all'atleta in panchina con maglia numero "
                       "9. Continuare?"));
    QVERIFY(rispondi(p.finestra, QStringLiteral("Conferma sanzione"), QStringLiteral("Annulla")));
    QVERIFY(d->isVisible());
    QCOMPARE(d->selezione(), std::optional<int>(i9));
    // An empty outer optional shows that the task is still waiting: declining the confirmation did
    // not end the dialog.
    QVERIFY(!esito);

    d->bottone(QStringLiteral("ES"))->click();
    QVERIFY(rispondi(p.finestra, QStringLiteral("Conferma sanzione"), QStringLiteral("Conferma")));
    QTRY_VERIFY(esito.has_value());
    // The result carries the code, the kind of person, the number the engine knows, the number
    // worn and the bench flag. Both numbers are 9 because this athlete has not changed shirt.
    QCOMPARE(*esito,
        std::optional<SanzioneResult>(
            SanzioneResult { "ES", QStringLiteral("A"), QStringLiteral("9"), QStringLiteral("9"), true }));
}

// Covers the results that carry no person: a team sanction, which fills only the code, and the two
// ways of leaving, which give no sanction at all.
void TestSanzioniOsservazioniDialogs::sanzioneSquadraEAnnulla()
{
    Partita p;
    QVERIFY(p.prepara());
    // A team sanction: no person fields, never from the bench.
    std::optional<std::optional<SanzioneResult>> esito;
    fireAndForget(raccogli(apriSanzione(p), &esito));
    SanzioneDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<SanzioneDialog>(p.finestra)) != nullptr);
    // No row is tapped first: AR is on without a selection, and the confirmation then names the
    // team in place of an athlete.
    d->bottone(QStringLiteral("AR"))->click();
    OverlayDialog* c = nullptr;
    QTRY_VERIFY((c = avviso(p.finestra, QStringLiteral("Conferma sanzione"))) != nullptr);
    QCOMPARE(testoAvviso(c),
        QStringLiteral("Verrà assegnata la sanzione \"Avvertimento per Ritardo di Gioco\" alla "
                       "squadra A (Volley Lago). Continuare?"));
    QVERIFY(rispondi(p.finestra, QStringLiteral("Conferma sanzione"), QStringLiteral("Conferma")));
    QTRY_VERIFY(esito.has_value());
    // The outer value and the inner one are both present here. The three person fields are empty
    // optionals, which do not compare equal to optionals holding an empty string.
    QCOMPARE(*esito, std::optional<SanzioneResult>(SanzioneResult { "AR", {}, {}, {}, false }));

    // "Annulla" and the header's close button answer none; a disabled button does nothing.
    for (int modo = 0; modo < 2; ++modo) {
        // Needed on each pass: esito still holds the previous answer, and the wait at the end of
        // the loop would succeed at once on it.
        esito.reset();
        fireAndForget(raccogli(apriSanzione(p), &esito));
        QTRY_VERIFY((d = aperto<SanzioneDialog>(p.finestra)) != nullptr);
        // AV is disabled while nobody is selected, and click() on a disabled Qt button emits
        // nothing.
        d->bottone(QStringLiteral("AV"))->click();
        // Gives the event loop time to show a confirmation, so that the count of zero below is not
        // simply taken too early.
        QTest::qWait(20);
        QCOMPARE(avvisiAperti(p.finestra), 0);
        if (modo == 0)
            d->bottoneAnnulla()->click();
        else
            d->findChild<DialogHeader*>()->closeButton()->click();
        QTRY_VERIFY(esito.has_value());
        // Closed without a choice: the task has ended, so the outer optional is filled, and the
        // inner one is empty.
        QVERIFY(!esito->has_value());
    }
}

// Follows sanctions from the dialog into the engine and back. The dialog only returns a result;
// registraSanzione writes the event, and the next dialog reads that event to decide which buttons
// are on.
void TestSanzioniOsservazioniDialogs::sanzioneNelMotore()
{
    Partita p;
    QVERIFY(p.prepara());
    // Athlete 5 now wears 15: shown as 15, known to the engine by 5.
    QCOMPARE(p.f.sql(QStringLiteral(
                         "UPDATE tblAtleta SET AtletaNumeroMagliaCambiato = 15 WHERE AtletaRifGara = ? AND "
                         "AtletaNumeroMaglia = 5"),
                 { EngineFixture::kGaraId }),
        QString());
    // prepara() has already loaded the athletes, so the notifier must read them again after the
    // direct update; without this the dialog would still list number 5.
    p.f.scope->get<GiocatoriNotifier>().caricaDati(EngineFixture::kGaraId);
    // One letter is one rally, C for a home point and O for an away one: CCO leaves the score at
    // 2-1.
    p.punti(QStringLiteral("CCO"));

    // Warning to athlete 15 on court, recorded by the engine.
    std::optional<std::optional<SanzioneResult>> esito;
    fireAndForget(raccogli(apriSanzione(p), &esito));
    SanzioneDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<SanzioneDialog>(p.finestra)) != nullptr);
    // The search uses 15 because the list shows the number worn now. Looking for 5 would give -1.
    const int i15 = indiceDi(d, 0, QStringLiteral("15"));
    QVERIFY(i15 >= 0);
    tocca(d->riga(0, i15));
    d->bottone(QStringLiteral("AV"))->click();
    QVERIFY(rispondi(p.finestra, QStringLiteral("Conferma sanzione"), QStringLiteral("Conferma")));
    // Both layers must be filled before value() can be used below: a dialog closed without a
    // choice would fill only the outer one.
    QTRY_VERIFY(esito && *esito);
    // The two numbers part here: ruolo keeps 5, the number the engine knows, while numero carries
    // the 15 seen on the shirt.
    QCOMPARE(esito->value().ruolo, std::optional<QString>(QStringLiteral("5")));
    QCOMPARE(esito->value().numero, std::optional<QString>(QStringLiteral("15")));
    // The second argument is the side, C for home. Recording must come before the next dialog is
    // opened, since apriSanzione passes the list of events as it stands then.
    QVERIFY(p.f.engine().registraSanzione(esito->value(), QStringLiteral("C")).isFatto());
    const Scout av = p.eventi().last();
    QCOMPARE(av.azioneTipo, QStringLiteral("AV"));
    // The stored event names the athlete by the engine's number 5 and not by the 15 shown in the
    // dialog.
    QCOMPARE(testoVar(av, QStringLiteral("Ruolo")), QStringLiteral("5"));
    QCOMPARE(testoVar(av, QStringLiteral("TipoPersona")), QStringLiteral("A"));

    // Penalty to the coach from the other officials.
    esito.reset();
    fireAndForget(raccogli(apriSanzione(p), &esito));
    QTRY_VERIFY((d = aperto<SanzioneDialog>(p.finestra)) != nullptr);
    // The warning has been used for the whole team; 15 shows it.
    QVERIFY(d->liste().inCampo.at(indiceDi(d, 0, QStringLiteral("15"))).av);
    d->tabBar()->setCurrentIndex(2);
    tocca(d->riga(2, 0));
    // AV is gone although the coach himself has no warning: the one given to 15 used it up for the
    // team. PE, ES and SQ stay open to him.
    QCOMPARE(abilitati(d), (QStringList { "RI", "AR", "PE", "ES", "SQ" }));
    d->bottone(QStringLiteral("PE"))->click();
    QVERIFY(rispondi(p.finestra, QStringLiteral("Conferma sanzione"), QStringLiteral("Conferma")));
    QTRY_VERIFY(esito && *esito);
    // An official has the kind T, and his role letter stands where an athlete has a number. The
    // number is an optional holding an empty string, not an empty optional, and the comparison
    // tells the two apart.
    QCOMPARE(
        esito->value(), (SanzioneResult { "PE", QStringLiteral("T"), QStringLiteral("A"), QString(), true }));
    QVERIFY(p.f.engine().registraSanzione(esito->value(), QStringLiteral("C")).isFatto());
    // The delay warning goes straight to the engine, without the dialog: here it is only the
    // condition that turns RG on below.
    QVERIFY(p.f.engine()
                .registraSanzione(SanzioneResult { "AR", {}, {}, {}, false }, QStringLiteral("C"))
                .isFatto());

    // Reopened: the coach may only be expelled or disqualified, RG follows AR; the away team is untouched.
    esito.reset();
    fireAndForget(raccogli(apriSanzione(p), &esito));
    QTRY_VERIFY((d = aperto<SanzioneDialog>(p.finestra)) != nullptr);
    d->tabBar()->setCurrentIndex(2);
    tocca(d->riga(2, 0));
    QVERIFY(d->liste().altriTesserati.at(0).pe);
    // Compared with the previous list, AR has given way to RG because the team has its AR, and PE
    // has dropped out because the coach has one. AV is still used up.
    QCOMPARE(abilitati(d), (QStringList { "RI", "RG", "ES", "SQ" }));
    d->bottoneAnnulla()->click();
    QTRY_VERIFY(esito.has_value());
    esito.reset();
    fireAndForget(raccogli(apriSanzione(p, QStringLiteral("B")), &esito));
    QTRY_VERIFY((d = aperto<SanzioneDialog>(p.finestra)) != nullptr);
    tocca(d->riga(0, 0));
    // Team B gets its full set back, AV included: the warning, the penalty and the AR recorded
    // above count for team A only.
    QCOMPARE(abilitati(d), (QStringList { "RI", "AR", "AV", "PE", "ES", "SQ" }));
    d->bottoneAnnulla()->click();
    QTRY_VERIFY(esito.has_value());
}

// ---- sanctions summary ----------------------------------------------------------------------------

void TestSanzioniOsservazioniDialogs::dialoghiDalloSchermo()
{
    // Unlike the other tests, this one starts from the real referee screen, to check that its
    // footer and team bar open the right dialogs with the right data. Its last part goes back to
    // the bare window.
    Partita p;
    QVERIFY(p.prepara());
    // One point each, so the sanctions below are recorded at 1-1, the score that the summary row
    // must show.
    p.punti(QStringLiteral("CO"));
    QVERIFY(p.f.engine()
                .registraSanzione(SanzioneResult { "RI", {}, {}, {}, false }, QStringLiteral("O"))
                .isFatto());
    // A personal sanction to number 8 on the bench. It must give a row in the table, whereas the
    // RI above only gives a mark.
    QVERIFY(p.f.engine()
                .registraSanzione(SanzioneResult { "ES", QStringLiteral("A"), QStringLiteral("8"),
                                      QStringLiteral("8"), true },
                    QStringLiteral("C"))
                .isFatto());
    // Configuration and session are put in the scope before the screen is built from that same
    // scope.
    p.f.scope->get<ConfigNotifier>().build();
    p.f.scope->get<AppRouter>().setSession({ true, true });

    RefereeScreen schermo(*p.f.scope, static_cast<int>(EngineFixture::kGaraId),
        std::make_shared<RefereeScreenPresenterDefault>(*p.f.scope));
    // The widget tree gets its scope before it is shown, so the parts that look it up find the
    // same providers the test prepared.
    ProviderScope::attach(&schermo, p.f.scope.get());
    schermo.resize(1280, 800);
    schermo.show();
    // The screen loads its match asynchronously, so the footer is clicked only once the data is
    // there.
    QTRY_VERIFY(schermo.dataLoaded());
    QTest::mouseClick(schermo.footer()->sanzioni(), Qt::LeftButton);
    RiepilogoSanzioniDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<RiepilogoSanzioniDialog>(schermo)) != nullptr);
    // The RI was recorded for the away side, so only B's mark is set.
    QVERIFY(!d->marca(QStringLiteral("A"))->fatta());
    QVERIFY(d->marca(QStringLiteral("B"))->fatta());
    QVERIFY(d->tabella());
    // Two sanctions were recorded but there is one row: the RI is shown as a mark and not as a
    // line of the table.
    QCOMPARE(d->tabella()->righe().size(), 1);
    const auto riga = d->tabella()->righe().first();
    // The ES puts the shirt number in its own column, next to the score and the set in which it
    // was given.
    QCOMPARE(riga.colonnaE, QStringLiteral("8"));
    QVERIFY(riga.cerchiato);
    QCOMPARE(riga.punteggio, QStringLiteral("1:1"));
    QCOMPARE(riga.set, QStringLiteral("1"));
    d->bottoneChiudi()->click();
    QTRY_VERIFY(!aperto<RiepilogoSanzioniDialog>(schermo));

    // A tap outside closes it too.
    QTest::mouseClick(schermo.footer()->sanzioni(), Qt::LeftButton);
    // The pointer is fetched again, because the dialog opened before has been closed.
    QTRY_VERIFY((d = aperto<RiepilogoSanzioniDialog>(schermo)) != nullptr);
    // The overlay covers the window and its panel sits inside it, so a point three pixels from the
    // corner falls outside the panel.
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3));
    QTRY_VERIFY(!aperto<RiepilogoSanzioniDialog>(schermo));

    // The home team's name opens its court and bench; a tap on an athlete opens his history.
    Q_EMIT schermo.teamBar()->toccoSinistra();
    CampoPanchinaDialog* cp = nullptr;
    QTRY_VERIFY((cp = aperto<CampoPanchinaDialog>(schermo)) != nullptr);
    // Only the start is compared, since the title may go on after the name: in a mixed match it
    // adds the counts of women and men.
    QVERIFY(cp->titolo().startsWith(QStringLiteral("Volley Lago")));
    QVERIFY(cp->riga(8));
    tocca(cp->riga(8));
    QTRY_VERIFY(aperto<StoriaAtletaDialog>(schermo));
    // The history lies on top of the court and bench dialog, so it is closed first.
    aperto<StoriaAtletaDialog>(schermo)->reject();
    cp->reject();
    QTRY_VERIFY(!aperto<CampoPanchinaDialog>(schermo));

    // With no sanction: the grey notice and both marks grey.
    bool chiuso = false;
    // The match is real, but the events and sets passed with it are empty, so the sanctions
    // recorded above cannot reach this dialog.
    Gara g = p.f.gara();
    fireAndForget(attendi(showRiepilogoSanzioniDialog(&p.finestra, {}, g, {}), &chiuso));
    QTRY_VERIFY((d = aperto<RiepilogoSanzioniDialog>(p.finestra)) != nullptr);
    // With no rows the table is not built at all: the accessor gives null, and a label found by
    // its object name takes its place.
    QVERIFY(!d->tabella());
    QVERIFY(d->findChild<QLabel*>(QStringLiteral("nessunaSanzione")));
    QVERIFY(!d->marca(QStringLiteral("A"))->fatta() && !d->marca(QStringLiteral("B"))->fatta());
    d->findChild<DialogHeader*>()->closeButton()->click();
    QTRY_VERIFY(chiuso);
}

// ---- observations ---------------------------------------------------------------------------------

void TestSanzioniOsservazioniDialogs::osservazioneInserisciModificaElimina()
{
    // Takes one observation through its whole life: insert, edit, cancelled edit, declined delete,
    // delete. After the writing steps it looks at the table or at the synchronisation queue, and
    // not only at the widgets.
    Partita p;
    QVERIFY(p.prepara());
    p.punti(QStringLiteral("CCO"));
    // A mark in the synchronisation queue. coda(prima) later returns only what this test has added
    // after it.
    const qint64 prima = p.f.ultimoSincro();
    std::optional<bool> esito;
    fireAndForget(raccogli(apriOsservazioni(p, false, QStringLiteral("B")), &esito));
    OsservazioneDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<OsservazioneDialog>(p.finestra)) != nullptr);

    // Opened during play: the insert tab, team B preselected, SET with the score, ORA off.
    QCOMPARE(d->tab(), 1);
    QCOMPARE(d->tabBar()->count(), 2);
    // The B passed to the helper arrives as the selected team.
    QCOMPARE(d->form().squadraAB, std::optional<QString>(QStringLiteral("B")));
    QVERIFY(d->setAttivo()->isChecked() && !d->oraAttiva()->isChecked());
    QVERIFY(!d->ora()->isEnabled());
    QCOMPARE(d->numeroSet()->currentText(), QStringLiteral("1"));
    // CCO gives two home points and one away point, and the form takes them from the engine state.
    QCOMPARE(d->puntiCasa()->text() + "-" + d->puntiOspite()->text(), QStringLiteral("2-1"));
    QVERIFY(d->findChild<QLabel*>(QStringLiteral("nessunaOsservazione")));

    // Time typed as 930; no action.
    d->oraAttiva()->click();
    // Ticking ORA enables the field and fills it with the current time, which is 18:00 on the
    // fixture's clock.
    QCOMPARE(d->ora()->text(), QStringLiteral("18:00"));
    // Three digits without a colon are accepted: saving reads 930 as 9 and 30 and stores 09:30.
    d->ora()->setText(QStringLiteral("930"));
    d->testo()->setPlainText(QStringLiteral("  Richiamo al capitano  "));
    d->bottoneSalva()->click();
    // Saving runs as a task, so the test waits for the list to grow before it looks at the
    // database.
    QTRY_COMPARE(d->osservazioni().size(), 1);
    QCOMPARE(d->tab(), 0);
    QVERIFY(!d->inModifica());
    const auto righe
        = p.f.righe(QStringLiteral("SELECT * FROM tblOsservazione WHERE OsservazioneRifGara = ?"),
            { EngineFixture::kGaraId });
    QCOMPARE(righe.size(), 1);
    QCOMPARE(righe.first().value("OsservazioneDataOra").toString(), QStringLiteral("09:30"));
    // The blanks around the typed text were removed before it was stored.
    QCOMPARE(righe.first().value("OsservazioneTesto").toString(), QStringLiteral("Richiamo al capitano"));
    QCOMPARE(righe.first().value("OsservazioneSquadraAB").toString(), QStringLiteral("B"));
    // The score is stored because SET was ticked, together with the time, since ORA was ticked
    // too: the two boxes do not exclude each other.
    QCOMPARE(righe.first().value("OsservazionePuntiCasa").toInt(), 2);
    QVERIFY(d->riga(0));
    // The accessible name joins set, score, time, team and text, so one comparison covers all that
    // the line says.
    QCOMPARE(d->riga(0)->accessibleName(), QStringLiteral("1° set 2-1 ore 09:30 sq. B Richiamo al capitano"));
    // The form went back to its defaults, without the preselected team.
    QVERIFY(!d->form().squadraAB);
    QVERIFY(d->testo()->toPlainText().isEmpty());

    // Edit: the tap loads it, the save updates it with the old values.
    tocca(d->riga(0));
    QCOMPARE(d->tab(), 1);
    QVERIFY(d->inModifica());
    QCOMPARE(d->tabBar()->tabText(1), QStringLiteral("MODIFICA OSSERVAZIONE"));
    // The observation belongs to team B, yet the actions on the match are not offered: an edit
    // changes the record and does not run an action.
    QVERIFY(!d->azione(2) && !d->azione(3));
    // While an edit is open the delete button is there and the close button is not, so the edit
    // has to be saved, cancelled or deleted before that button comes back.
    QVERIFY(bottone(d, QStringLiteral("ELIMINA")) && !bottone(d, QStringLiteral("Chiudi")));
    d->testo()->setPlainText(QStringLiteral("Richiamo verbale al capitano"));
    d->bottoneSalva()->click();
    QTRY_COMPARE(d->osservazioni().first().testo,
        std::optional<QString>(QStringLiteral("Richiamo verbale al capitano")));
    QVERIFY(!d->inModifica());
    const QStringList coda = p.f.coda(prima);
    // One entry for the insert and one for the edit: the insert was queued first, so the update is
    // at index 1.
    QCOMPARE(coda.size(), 2);
    QCOMPARE(EngineFixture::parametro(coda.at(1), QStringLiteral("esegui")), QStringLiteral("update"));
    // The parameter holds the text from before the edit, "Richiamo al capitano", and not the new
    // one with "verbale" that the list already shows.
    QCOMPARE(EngineFixture::parametro(coda.at(1), QStringLiteral("RefertoOsservazioneTesto")),
        QStringLiteral("Richiamo al capitano"));

    // "Annulla modifica" leaves the edit on the same tab.
    tocca(d->riga(0));
    d->bottoneAnnullaModifica()->click();
    QVERIFY(!d->inModifica());
    // Cancelling an edit stays on the form, whereas a successful save goes to the list.
    QCOMPARE(d->tab(), 1);

    // Delete: declined, then confirmed.
    tocca(d->riga(0));
    d->bottoneElimina()->click();
    QVERIFY(rispondi(p.finestra, QStringLiteral("Conferma eliminazione"), QStringLiteral("Annulla")));
    QCOMPARE(d->osservazioni().size(), 1);
    QVERIFY(d->inModifica());
    // The answer closes the confirmation, but the delete task needs a turn of the event loop to
    // finish. A click before that would come while the dialog is still busy.
    QTRY_VERIFY(!d->occupato());
    d->bottoneElimina()->click();
    QVERIFY(rispondi(p.finestra, QStringLiteral("Conferma eliminazione"), QStringLiteral("Elimina")));
    QTRY_VERIFY(d->osservazioni().isEmpty());
    QVERIFY(!d->inModifica());
    // After a delete the dialog stays on the form, which is back to inserting.
    QCOMPARE(d->tab(), 1);
    QCOMPARE(p.f.righe(QStringLiteral("SELECT * FROM tblOsservazione")).size(), 0);
    // The delete is queued as well, as the last entry after the insert and the update.
    QVERIFY(p.f.coda(prima).last().contains(QStringLiteral("EliminaOsservazione")));

    d->bottoneChiudi()->click();
    QTRY_VERIFY(esito.has_value());
    // The answer is true only when an action has ended the match; saving, editing and deleting
    // observations give false.
    QCOMPARE(*esito, false);
}

// Checks the ways in which a save is stopped: text too short, an impossible time, a save already
// running, and an action that does not go with the chosen team. The table must stay empty
// throughout.
void TestSanzioniOsservazioniDialogs::osservazioneValidazioneEOccupato()
{
    Partita p;
    QVERIFY(p.prepara());
    std::optional<bool> esito;
    fireAndForget(raccogli(apriOsservazioni(p), &esito));
    OsservazioneDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<OsservazioneDialog>(p.finestra)) != nullptr);
    // Four characters typed, but only two once the blanks are cut, which is below the minimum of
    // three.
    d->testo()->setPlainText(QStringLiteral("ok  "));
    d->bottoneSalva()->click();
    OverlayDialog* a = nullptr;
    QTRY_VERIFY((a = avviso(p.finestra, QStringLiteral("Dati mancanti"))) != nullptr);
    QCOMPARE(testoAvviso(a), QStringLiteral("Il testo deve avere almeno 3 caratteri"));
    QVERIFY(rispondi(p.finestra, QStringLiteral("Dati mancanti"), QStringLiteral("OK")));
    QTRY_VERIFY(!d->occupato());
    // The failed check leaves the field as it was typed, trailing blanks included.
    QCOMPARE(d->testo()->toPlainText(), QStringLiteral("ok  "));

    d->testo()->setPlainText(QStringLiteral("Ora sbagliata"));
    d->oraAttiva()->click();
    // One minute past the last valid time: hours end at 23.
    d->ora()->setText(QStringLiteral("24:00"));
    d->bottoneSalva()->click();
    QTRY_VERIFY((a = avviso(p.finestra, QStringLiteral("Dati mancanti"))) != nullptr);
    QCOMPARE(testoAvviso(a), QStringLiteral("Orario non valido: scrivere l'ora come HH:MM (es. 21:30)"));
    QVERIFY(rispondi(p.finestra, QStringLiteral("Dati mancanti"), QStringLiteral("OK")));
    QTRY_VERIFY(!d->occupato());
    QCOMPARE(p.f.righe(QStringLiteral("SELECT * FROM tblOsservazione")).size(), 0);

    // While the confirmation of an action waits, a second save does nothing.
    d->ora()->setText(QStringLiteral("21:30"));
    // Index 0 means no team, which is what action 3 needs in order to be accepted.
    d->squadra()->setCurrentIndex(0);
    QVERIFY(d->azione(3));
    d->azione(3)->click();
    QCOMPARE(d->form().azione, 3);
    d->bottoneSalva()->click();
    QTRY_VERIFY(avviso(p.finestra, QStringLiteral("Conferma azione")));
    QVERIFY(d->occupato());
    QVERIFY(!d->bottoneSalva()->isEnabled());
    // salva() is called directly because the disabled button would swallow a click. This proves
    // that the method itself turns away a second call.
    fireAndForget(d->salva());
    QTest::qWait(20);
    // Still one confirmation: the second call neither opened another nor replaced the first.
    QCOMPARE(avvisiAperti(p.finestra), 1);
    QVERIFY(rispondi(p.finestra, QStringLiteral("Conferma azione"), QStringLiteral("No")));
    QTRY_VERIFY(!d->occupato());
    QVERIFY(d->bottoneSalva()->isEnabled());
    // Answering No drops the whole save, not just the action: the observation is not stored
    // either.
    QCOMPARE(p.f.righe(QStringLiteral("SELECT * FROM tblOsservazione")).size(), 0);

    // Choosing a team clears the action; ticking action 3 with a team only shows the alert.
    d->squadra()->setCurrentIndex(1);
    // An action picked for one team must not carry over to another, so a change in the selector
    // sets it back to 0.
    QCOMPARE(d->form().azione, 0);
    QVERIFY(!d->azione(3)->isChecked());
    d->azione(3)->click();
    QTRY_VERIFY((a = avviso(p.finestra, QStringLiteral("Attenzione"))) != nullptr);
    QCOMPARE(testoAvviso(a),
        QStringLiteral("Per terminare la gara allo stato attuale va inserita un'osservazione "
                       "senza riferimento alla squadra"));
    QVERIFY(rispondi(p.finestra, QStringLiteral("Attenzione"), QStringLiteral("OK")));
    // The alert refuses the tick: the form and the box both go back to no action.
    QCOMPARE(d->form().azione, 0);
    QVERIFY(!d->azione(3)->isChecked());
    d->findChild<DialogHeader*>()->closeButton()->click();
    QTRY_VERIFY(esito.has_value());
    QCOMPARE(*esito, false);
}

// The rows pair an action with the team it needs: 1 and 2 take the team that loses, 3 takes none.
void TestSanzioniOsservazioniDialogs::osservazioneAzione_data()
{
    QTest::addColumn<int>("azione");
    QTest::addColumn<int>("squadra"); // index of the team selector: 0 none, 1 home, 2 away
    // Whether saving closes the dialog by itself. Losing a set leaves a match to go on with;
    // losing or ending the match does not.
    QTest::addColumn<bool>("chiude");
    QTest::newRow("set perso dalla casa") << 1 << 1 << false;
    QTest::newRow("gara persa dall'ospite") << 2 << 2 << true;
    QTest::newRow("termina gara") << 3 << 0 << true;
}

// Compares the promise in the action's label with what the engine then does. The label is worked
// out before the save and the events after it, so the two must agree on the result.
void TestSanzioniOsservazioniDialogs::osservazioneAzione()
{
    QFETCH(int, azione);
    QFETCH(int, squadra);
    QFETCH(bool, chiude);
    Partita p;
    QVERIFY(p.prepara());
    // Seven C and five O: the score is 7-5 when the observation is written.
    p.punti(QStringLiteral("CCCOOCOCCCOO"));
    const RefereeState prima = p.f.engine().state();
    std::optional<bool> esito;
    fireAndForget(raccogli(apriOsservazioni(p), &esito));
    OsservazioneDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<OsservazioneDialog>(p.finestra)) != nullptr);
    // The team comes before the action, since changing it would clear an action already chosen.
    d->squadra()->setCurrentIndex(squadra);
    d->oraAttiva()->click();
    d->testo()->setPlainText(QStringLiteral("Azione da osservazione"));
    QVERIFY(d->azione(azione));
    // The label is kept as a copy now, because the box may no longer exist once the action has
    // run.
    const QString label = d->azione(azione)->text();
    d->azione(azione)->click();
    d->bottoneSalva()->click();
    OverlayDialog* c = nullptr;
    QTRY_VERIFY((c = avviso(p.finestra, QStringLiteral("Conferma azione"))) != nullptr);
    QCOMPARE(testoAvviso(c),
        QStringLiteral("Salvando questa osservazione verrà eseguita l'azione:\n\n%1\n\nContinuare?")
            .arg(label));
    QVERIFY(rispondi(p.finestra, QStringLiteral("Conferma azione"), QStringLiteral("Sì")));
    if (chiude) {
        // From here on d must not be used in this branch, since the dialog has closed itself.
        QTRY_VERIFY(esito.has_value());
        QCOMPARE(*esito, true);
    } else {
        QTRY_COMPARE(d->osservazioni().size(), 1);
        QCOMPARE(d->tab(), 0);
        // After a set loss the dialog goes to its list and the task keeps waiting for the user to
        // close it.
        QVERIFY(!esito);
    }

    // What the engine did is what the label promised.
    const Scout ultimo = p.eventi().last();
    const QList<Scout> tutti = p.eventi();
    // Only one observation has been stored, so the first row is the one whose id the event must
    // carry.
    const qint64 idOss = p.f.righe(QStringLiteral("SELECT OsservazioneId FROM tblOsservazione"))
                             .first()
                             .value("OsservazioneId")
                             .toLongLong();
    if (azione == 1) {
        QCOMPARE(ultimo.azioneTipo, QStringLiteral("PS"));
        QCOMPARE(label,
            QStringLiteral("Perdita Set per squadra A\nil 1° Set terminerà col punteggio: %1-%2")
                .arg(ultimo.puntiCasa)
                .arg(ultimo.puntiOspite));
        // Team A loses the set: it keeps its 7 points and the away team is raised from 5 to 25.
        QCOMPARE(ultimo.puntiCasa, 7);
        QCOMPARE(ultimo.puntiOspite, 25);
        QCOMPARE(testoVar(ultimo, QStringLiteral("OsservazioneId")).toLongLong(), idOss);
        // The set has its final score but is not closed yet: its end still waits for a
        // confirmation.
        QVERIFY(p.f.engine().state().fineSetPending);
    } else if (azione == 2) {
        // The whole list is searched because the PG event need not be the last one written.
        Scout pg;
        for (const Scout& s : tutti) {
            if (s.azioneTipo == QLatin1String("PG"))
                pg = s;
        }
        QCOMPARE(label,
            QStringLiteral("Perdita Gara per squadra B per %1\n%2")
                .arg(testoVar(pg, QStringLiteral("risultato")), testoVar(pg, QStringLiteral("parziali"))));
        // Team B loses the match, so the result is given from the home side: three sets to none.
        QCOMPARE(testoVar(pg, QStringLiteral("risultato")), QStringLiteral("3-0"));
        QCOMPARE(p.f.gara().stato, 2);
    } else {
        QCOMPARE(ultimo.azioneTipo, QStringLiteral("GT"));
        // Nothing is awarded here: no set has been won by either side, and the running set is
        // reported at its real 7-5.
        QCOMPARE(label, QStringLiteral("Termina gara allo stato attuale 0-0\n7-5"));
        QCOMPARE(p.f.gara().rifStatoReferto, 3);
        QCOMPARE(testoVar(ultimo, QStringLiteral("OsservazioneId")).toLongLong(), idOss);
    }
    Q_UNUSED(prima);
    // Only the set loss leaves the dialog open, so only this case has to close it by hand; the
    // answer is then false, although an action was carried out.
    if (!chiude) {
        d->bottoneChiudi()->click();
        QTRY_VERIFY(esito.has_value());
        QCOMPARE(*esito, false);
    }
}

// The dialog stays open while the match moves on: once its set loss has ended the set, and once
// that end is confirmed behind it, it no longer offers to lose a set, and what it offers for the
// match reads the match as it is now.
void TestSanzioniOsservazioniDialogs::osservazioneDopoPerditaSet()
{
    Partita p;
    QVERIFY(p.prepara());
    p.punti(QStringLiteral("CC"));
    std::optional<bool> esito;
    fireAndForget(raccogli(apriOsservazioni(p), &esito));
    OsservazioneDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<OsservazioneDialog>(p.finestra)) != nullptr);
    d->squadra()->setCurrentIndex(2);
    d->testo()->setPlainText(QStringLiteral("La squadra B resta in cinque"));
    QVERIFY(d->azione(1));
    // At 2-0 team B loses the set: the home team goes from 2 to 25 and B keeps its 0.
    QCOMPARE(d->azione(1)->text(), QStringLiteral("Perdita Set per squadra B\nil 1° Set terminerà col punteggio: 25-0"));
    d->azione(1)->click();
    d->bottoneSalva()->click();
    QVERIFY(rispondi(p.finestra, QStringLiteral("Conferma azione"), QStringLiteral("Sì")));
    QTRY_COMPARE(d->osservazioni().size(), 1);
    QVERIFY(p.f.engine().state().fineSetPending);

    // Collects the labels of the actions offered at the moment of the call. It asks the dialog
    // each time and skips the null that stands for an action not offered.
    auto offerte = [d] {
        QStringList out;
        for (int n = 1; n <= 3; ++n) {
            if (QCheckBox* b = d->azione(n))
                out << b->text();
        }
        return out;
    };
    // The save put the form back to no team, so B has to be chosen again to see what it is offered
    // now.
    d->squadra()->setCurrentIndex(2);
    QVERIFY(!d->azione(1));
    // The end confirmed on the live screen while the dialog is open: set 2 is there, not started.
    QCOMPARE(p.f.engine().confermaFineSet(QStringLiteral("18:40")), Esito::fatto());
    QCOMPARE(p.f.engine().state().currentSetNumber, 2);
    // The selector has not been touched since the end was confirmed, so the dialog must have
    // followed the engine by itself.
    QVERIFY(!d->azione(1));
    const QStringList ora = offerte();
    // The first 25-0 is the set already lost. Sets 2 and 3 are added as full sets for the home
    // team, which gives 3-0.
    QVERIFY2(ora.filter(QStringLiteral("Perdita Set")).isEmpty()
                 && ora.contains(QStringLiteral("Perdita Gara per squadra B per 3-0\n25-0 / 25-0 / 25-0")),
             qPrintable(ora.join(QLatin1Char('|'))));
    const int eventi = p.eventi().size();
    d->bottoneChiudi()->click();
    QTRY_VERIFY(esito.has_value());
    QCOMPARE(p.eventi().size(), eventi);
    // Set 2 may exist already, but it must not hold away points: neither the offer nor the closing
    // of the dialog may write into it.
    QCOMPARE(p.f.righe(QStringLiteral("SELECT COUNT(*) AS n FROM tblSet WHERE SetRifGara = ? AND SetNumero = 2 AND "
                                      "SetPuntiOspite > 0"),
                       {EngineFixture::kGaraId})
                 .first()
                 .value(QStringLiteral("n"))
                 .toInt(),
             0);
}

void TestSanzioniOsservazioniDialogs::osservazioneSolaLetturaEGoldenSet()
{
    Partita p;
    // The second argument leaves the first set unstarted, which changes the defaults of the form
    // below.
    QVERIFY(p.prepara({}, false));
    Osservazione normale;
    normale.rifGara = EngineFixture::kGaraId;
    normale.testo = QStringLiteral("Osservazione normale");
    normale.dataOra = QStringLiteral("18:10");
    // A copy that keeps the same match and time, so the two observations differ only in text and
    // in the golden set flag.
    Osservazione golden = normale;
    golden.testo = QStringLiteral("Osservazione del golden set");
    golden.goldenSet = true;
    QVERIFY(p.f.engine().salvaOsservazione(normale).isFatto());
    QVERIFY(p.f.engine().salvaOsservazione(golden).isFatto());

    // Before the first set: ORA preset with the time now, the match can only be ended or lost.
    std::optional<bool> esito;
    fireAndForget(raccogli(apriOsservazioni(p), &esito));
    OsservazioneDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<OsservazioneDialog>(p.finestra)) != nullptr);
    // With no set running there is no score to attach, so the defaults are the reverse of those
    // seen during play.
    QVERIFY(d->oraAttiva()->isChecked() && !d->setAttivo()->isChecked());
    QCOMPARE(d->ora()->text(), QStringLiteral("18:00"));
    // Two observations are stored for the match, but each opening lists only those of its own
    // kind.
    QCOMPARE(d->osservazioni().size(), 1);
    QCOMPARE(d->osservazioni().first().testo, normale.testo);
    d->bottoneChiudi()->click();
    QTRY_VERIFY(esito.has_value());

    // Read-only, golden set: the list only, no edit on tap.
    esito.reset();
    fireAndForget(raccogli(apriOsservazioni(p, true, std::nullopt, true), &esito));
    QTRY_VERIFY((d = aperto<OsservazioneDialog>(p.finestra)) != nullptr);
    QCOMPARE(d->tabBar()->count(), 1);
    QCOMPARE(d->tab(), 0);
    // In read-only mode the form is not built, so its accessors give null and must not be used.
    QVERIFY(!d->testo());
    QCOMPARE(d->osservazioni().size(), 1);
    QCOMPARE(d->osservazioni().first().testo, golden.testo);
    tocca(d->riga(0));
    QVERIFY(!d->inModifica());
    QCOMPARE(d->tab(), 0);
    d->findChild<DialogHeader*>()->closeButton()->click();
    QTRY_VERIFY(esito.has_value());
    QCOMPARE(*esito, false);
}

void TestSanzioniOsservazioniDialogs::osservazioneNonScritta()
{
    Partita p;
    QVERIFY(p.prepara());
    // The database refuses the row: nothing is stored or queued, the scorer is told, and the form
    // keeps what was typed.
    QCOMPARE(p.f.sql(QStringLiteral("CREATE TRIGGER rifiuta BEFORE INSERT ON tblOsservazione BEGIN "
                                    "SELECT RAISE(ABORT, 'disco pieno'); END")),
        QString());
    // Taken after the trigger is in place, so that an entry queued by the failed save would move
    // the number.
    const qint64 prima = p.f.ultimoSincro();
    std::optional<bool> esito;
    fireAndForget(raccogli(apriOsservazioni(p), &esito));
    OsservazioneDialog* d = nullptr;
    QTRY_VERIFY((d = aperto<OsservazioneDialog>(p.finestra)) != nullptr);
    d->testo()->setPlainText(QStringLiteral("Da non perdere"));
    d->bottoneSalva()->click();
    OverlayDialog* a = nullptr;
    QTRY_VERIFY((a = avviso(p.finestra, QStringLiteral("Osservazioni"))) != nullptr);
    QVERIFY(!testoAvviso(a).isEmpty());
    // The database's own words stay out of the message shown to the scorer.
    QVERIFY(!testoAvviso(a).contains(QStringLiteral("disco pieno")));
    QVERIFY(rispondi(p.finestra, QStringLiteral("Osservazioni"), QStringLiteral("OK")));
    QTRY_VERIFY(!d->occupato());
    QCOMPARE(d->testo()->toPlainText(), QStringLiteral("Da non perdere"));
    QCOMPARE(d->tab(), 1);
    // The button is on again and the text is still there, so the scorer can try the same save once
    // more.
    QVERIFY(d->bottoneSalva()->isEnabled());
    // A queued entry without its row would send out an observation that this database does not
    // hold, so a refused insert must leave the queue untouched.
    QCOMPARE(p.f.ultimoSincro(), prima);
    QCOMPARE(p.f.righe(QStringLiteral("SELECT * FROM tblOsservazione")).size(), 0);
    d->bottoneChiudi()->click();
    QTRY_VERIFY(esito.has_value());
}

// ---- court and bench -------------------------------------------------------------------------------

void TestSanzioniOsservazioniDialogs::campoPanchinaSegueIlMotore()
{
    Partita p;
    // A mixed match with one rule on court: at least three women. Only one limit is set, so a
    // single chip is expected.
    QVERIFY(p.prepara({ { QStringLiteral("GaraCampionatoDivisione"), QStringLiteral("X") },
        { QStringLiteral("GaraRegoleMistoBloccante"), 1 },
        { QStringLiteral("GaraRegoleMistoInCampoMinF"), 3 } }));
    p.punti(QStringLiteral("CO"));
    QVERIFY(p.f.engine()
                .registraSanzione(SanzioneResult { "AV", QStringLiteral("A"), QStringLiteral("8"),
                                      QStringLiteral("8"), true },
                    QStringLiteral("C"))
                .isFatto());
    QList<std::pair<int, QString>> storie;
    // This dialog is not awaited: the function returns it at once and it stays open while the
    // match goes on. The callback receives the number and the team of the athlete tapped.
    auto* d = qobject_cast<CampoPanchinaDialog*>(
        showCampoPanchinaDialog(&p.finestra, QStringLiteral("A"), *p.f.scope, [&storie](int n, QString ab) {
            storie.append({ n, ab });
        }));
    QVERIFY(d);
    QTRY_VERIFY(d->isVisible());
    QCOMPARE(d->righe().inCampo.size(), 6);
    // The six on court are three women and three men, so the minimum of three is met exactly.
    QCOMPARE(d->titolo(), QStringLiteral("Volley Lago [F:3 M:3]"));
    QVERIFY(d->misto());
    QCOMPARE(d->misto()->chip.size(), 1);
    QVERIFY(d->misto()->chip.first().soddisfatta);
    QVERIFY(d->righe().panchina.at(1).cartellini.av); // 8 (7, 8, 9, 12, then the liberos 10 and 11)
    QCOMPARE(d->righe().panchina.at(1).numero, 8);
    QCOMPARE(d->righe().panchina.last().numero, 11);

    // A substitution while it is open shows at once: 8 (a man) in for 1 (a woman).
    const int prima = d->ricostruzioni();
    QVERIFY(p.f.engine()
                .registraSostituzioni({ CoppiaSostituzione { false, 8, 1, QStringLiteral("SO") } },
                    QStringLiteral("A"), QStringLiteral("C"))
                .isFatto());
    // Larger than before, not exactly one more: a single substitution may cause more than one
    // refresh.
    QTRY_VERIFY(d->ricostruzioni() > prima);
    QCOMPARE(d->righe().inCampo.size(), 6);
    // Found by number, because the position on court of the athlete who came in is not what is
    // being checked.
    const auto otto = std::find_if(d->righe().inCampo.begin(), d->righe().inCampo.end(),
        [](const CampoPanchina::GiocatoreRiga& g) { return g.numero == 8; });
    QVERIFY(otto != d->righe().inCampo.end());
    // The pair is shown from both ends: 8 on court points to 1, and 1 on the bench points to 8.
    QCOMPARE(otto->altroNumero, std::optional<qint64>(1));
    // The warning was recorded while 8 was on the bench, and it follows him onto the court.
    QVERIFY(otto->cartellini.av);
    QCOMPARE(d->righe().panchina.first().numero, 1);
    QCOMPARE(d->righe().panchina.first().altroNumero, std::optional<qint64>(8));
    // One woman out and one man in turns 3 and 3 into 2 and 4, which falls below the minimum of
    // three and makes the chip red.
    QCOMPARE(d->titolo(), QStringLiteral("Volley Lago [F:2 M:4]"));
    QVERIFY(!d->misto()->chip.first().soddisfatta);
    QCOMPARE(d->misto()->chip.first().colore, QString::fromLatin1(CampoPanchina::kRosso));

    // A tap on a line opens that athlete's history.
    tocca(d->riga(8));
    // One tap gives exactly one call. Here riga() takes the shirt number, whereas the sanction
    // dialog takes a tab and an index.
    QCOMPARE(storie, (QList<std::pair<int, QString>> { { 8, QStringLiteral("A") } }));
    d->findChild<DialogHeader*>()->closeButton()->click();
    QTRY_VERIFY(!aperto<CampoPanchinaDialog>(p.finestra));
}

void TestSanzioniOsservazioniDialogs::campoPanchinaSenzaGara()
{
    Partita p;
    QVERIFY(p.prepara());
    // The current match is removed before the dialog opens, so it has to cope with having nothing
    // to show.
    p.f.scope->get<CurrentGaraProvider>().set(std::nullopt);
    auto* d = qobject_cast<CampoPanchinaDialog*>(
        showCampoPanchinaDialog(&p.finestra, QStringLiteral("B"), *p.f.scope));
    QVERIFY(d);
    QVERIFY(d->righe().inCampo.isEmpty() && d->righe().panchina.isEmpty());
    QVERIFY(d->titolo().isEmpty());
    // The match comes back: the dialog follows.
    p.f.rendiCorrente();
    // The same dialog fills itself when the match becomes current again; it is not opened a second
    // time.
    QTRY_COMPARE(d->righe().inCampo.size(), 6);
    // The name stands alone, without counts of women and men, because this match was prepared
    // without the mixed rules.
    QCOMPARE(d->titolo(), QStringLiteral("Pallavolo Colle"));
    d->reject();
}

// ---- how they look --------------------------------------------------------------------------------

void TestSanzioniOsservazioniDialogs::aspetto_data()
{
    // One wide window and one compact one: each dialog has to be laid out in both.
    QTest::addColumn<QSize>("dimensione");
    QTest::newRow("1280x800") << QSize(1280, 800);
    QTest::newRow("compatto") << QSize(800, 460);
}

void TestSanzioniOsservazioniDialogs::aspetto()
{
    QFETCH(QSize, dimensione);
    // The row's name goes into the name of each picture, so the two sizes do not share file names.
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    Partita p;
    // The rule is not blocking here and has two limits. The starting three women meet the minimum,
    // while three men exceed the maximum of two, so the two limits give different outcomes.
    QVERIFY(p.prepara({ { QStringLiteral("GaraCampionatoDivisione"), QStringLiteral("X") },
        { QStringLiteral("GaraRegoleMistoBloccante"), 0 },
        { QStringLiteral("GaraRegoleMistoInCampoMinF"), 3 },
        { QStringLiteral("GaraRegoleMistoInCampoMaxM"), 2 } }));
    QCOMPARE(
        p.f.sql(QStringLiteral("INSERT INTO tblRegolaAtleti (RegolaAtletiRifGara, RegolaAtletiTipoUnder, "
                               "RegolaAtletiAnno, RegolaAtletiSempreInCampo, RegolaAtletiTipoBlocco) VALUES "
                               "(?, 1, 2008, 2, 2)"),
            { EngineFixture::kGaraId }),
        QString());
    // The age rule was inserted directly in the database, so the notifier has to load again before
    // a dialog can show it.
    p.f.scope->get<GiocatoriNotifier>().caricaDati(EngineFixture::kGaraId);
    // The window gets its size before the dialogs open, so they are laid out for it from the
    // start.
    p.finestra.resize(dimensione);
    p.punti(QStringLiteral("CCO"));
    QVERIFY(p.f.engine()
                .registraSanzione(SanzioneResult { "RI", {}, {}, {}, false }, QStringLiteral("O"))
                .isFatto());
    QVERIFY(p.f.engine()
                .registraSanzione(SanzioneResult { "AV", QStringLiteral("A"), QStringLiteral("8"),
                                      QStringLiteral("8"), true },
                    QStringLiteral("C"))
                .isFatto());
    // Number 2 is on court, so the bench flag is false, unlike the sanctions to 8 and 9. The mix
    // gives the pictures marks in both lists.
    QVERIFY(p.f.engine()
                .registraSanzione(SanzioneResult { "ES", QStringLiteral("A"), QStringLiteral("2"),
                                      QStringLiteral("2"), false },
                    QStringLiteral("C"))
                .isFatto());
    QVERIFY(p.f.engine()
                .registraSanzione(SanzioneResult { "SQ", QStringLiteral("A"), QStringLiteral("9"),
                                      QStringLiteral("9"), true },
                    QStringLiteral("C"))
                .isFatto());
    QVERIFY(p.f.engine()
                .registraSanzione(SanzioneResult { "AR", {}, {}, {}, false }, QStringLiteral("C"))
                .isFatto());

    std::optional<std::optional<SanzioneResult>> sanzione;
    fireAndForget(raccogli(apriSanzione(p), &sanzione));
    SanzioneDialog* s = nullptr;
    QTRY_VERIFY((s = aperto<SanzioneDialog>(p.finestra)) != nullptr);
    tocca(s->riga(0, 1));
    foto(p.finestra, QStringLiteral("sanzione_campo_") + tag);
    s->tabBar()->setCurrentIndex(1);
    tocca(s->riga(1, 0));
    foto(p.finestra, QStringLiteral("sanzione_panchina_") + tag);
    s->bottone(QStringLiteral("SQ"))->click();
    QTRY_VERIFY(avviso(p.finestra, QStringLiteral("Conferma sanzione")));
    foto(p.finestra, QStringLiteral("sanzione_conferma_") + tag);
    // Declined, so the SQ is only pictured and the summary below shows just the sanctions recorded
    // above.
    QVERIFY(rispondi(p.finestra, QStringLiteral("Conferma sanzione"), QStringLiteral("Annulla")));
    s->bottoneAnnulla()->click();
    QTRY_VERIFY(sanzione.has_value());

    bool chiuso = false;
    fireAndForget(
        attendi(showRiepilogoSanzioniDialog(&p.finestra, p.eventi(), p.f.gara(), p.f.engine().state().sets),
            &chiuso));
    RiepilogoSanzioniDialog* r = nullptr;
    QTRY_VERIFY((r = aperto<RiepilogoSanzioniDialog>(p.finestra)) != nullptr);
    foto(p.finestra, QStringLiteral("riepilogo_") + tag);
    r->bottoneChiudi()->click();
    QTRY_VERIFY(chiuso);

    // The observation is stored through the engine first, so that the list has a line to show. Its
    // long text lets the picture show how a line copes with the narrow window.
    Osservazione o;
    o.rifGara = EngineFixture::kGaraId;
    o.numeroSet = 1;
    o.puntiCasa = 2;
    o.puntiOspite = 1;
    o.squadraAB = QStringLiteral("A");
    o.testo = QStringLiteral("Il capitano della squadra A chiede di verificare la posizione del libero");
    QVERIFY(p.f.engine().salvaOsservazione(o).isFatto());
    std::optional<bool> oss;
    fireAndForget(raccogli(apriOsservazioni(p, false, QStringLiteral("A")), &oss));
    OsservazioneDialog* od = nullptr;
    QTRY_VERIFY((od = aperto<OsservazioneDialog>(p.finestra)) != nullptr);
    // The picture of the form shows typed text, which is not saved: the tab is changed and the
    // dialog closed.
    od->testo()->setPlainText(QStringLiteral("Nuova osservazione"));
    foto(p.finestra, QStringLiteral("osservazioni_inserimento_") + tag);
    od->tabBar()->setCurrentIndex(0);
    foto(p.finestra, QStringLiteral("osservazioni_elenco_") + tag);
    od->bottoneChiudi()->click();
    QTRY_VERIFY(oss.has_value());

    // Made last, so that only the court and bench picture shows the exchange of 7 for 1.
    QVERIFY(p.f.engine()
                .registraSostituzioni({ CoppiaSostituzione { false, 7, 1, QStringLiteral("SO") } },
                    QStringLiteral("A"), QStringLiteral("C"))
                .isFatto());
    auto* cp = qobject_cast<CampoPanchinaDialog*>(
        showCampoPanchinaDialog(&p.finestra, QStringLiteral("A"), *p.f.scope));
    QTRY_VERIFY(cp->isVisible());
    foto(p.finestra, QStringLiteral("campo_panchina_") + tag);
    cp->reject();
}

// Provides a main() with an application object, which the widgets need. The moc output is included
// after it because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestSanzioniOsservazioniDialogs)
#include "test_sanzioni_osservazioni_dialogs.moc"
