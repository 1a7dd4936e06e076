// The match setup screen and its dialogs, driven as a user does: the screen shows only the route's
// match, the coin toss and the officials are chosen through their dialogs, and the footer turns
// green exactly when the setup is complete.

#include "setup_fixture.h"

#include "core/utils/fire_and_forget.h"
#include "features/imposta_gara/imposta_gara_screen.h"
#include "features/imposta_gara/selezione_arbitro_dialog.h"
#include "features/imposta_gara/sorteggio_squadre_dialog.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QTimeEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// Drives the real widgets: clicks and keystrokes go to children found by object name, and the
// outcome is read back from the screen, the database columns and the outgoing queue that
// SetupFixture exposes. The screen loads its match by itself after construction, while the dialogs
// are built from the match already held in the setup state, so tests that open a dialog directly
// call caricaDatiGara first. Loading and saving finish through the event loop, which is why checks
// after them poll with the QTRY macros, and plain QCOMPARE is kept for what must already hold.
class TestImpostaGaraScreen : public QObject {
    Q_OBJECT

private slots:
    void mostraSoloLaGaraDellaRotta();
    // Qt Test calls the slot with the _data suffix first, then runs dataOra once for each row it
    // added.
    void dataOra_data();
    void dataOra();
    void dataInizialeNelPeriodoOfferto();
    void percorsoCompleto();
    void sorteggioDialog();
    void selezioneArbitroDialog();
    void layoutCompatto_data();
    void layoutCompatto();
    void editoriDeiDatiDellaGara();
    void erroreMostratoUnaVolta();
    void firmePresentiBloccanoLeModifiche();
};

namespace {

// A missing footer gives an empty string, so the caller's comparison fails with readable text
// instead of dereferencing null.
QString footer(ImpostaGaraScreen& s)
{
    auto* b = s.findChild<QPushButton*>("footer");
    return b ? b->text() : QString();
}

// A disabled button ignores a simulated click, so the button is checked first and its name goes
// into the failure message. A failed QVERIFY2 returns from this helper only: the test is marked as
// failed, but the caller continues with its next line.
void clicca(QWidget* parent, const char* nome)
{
    auto* b = parent->findChild<QPushButton*>(nome);
    QVERIFY2(b, nome);
    QVERIFY2(b->isEnabled(), nome);
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

void TestImpostaGaraScreen::mostraSoloLaGaraDellaRotta()
{
    SetupFixture f;
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());

    // The setup holds another match: the screen waits for its own and never shows that one.
    ImpostaGaraScreen altra(*f.ts, int(SetupFixture::kAltraGara));
    // Compared without polling, before the event loop has had a chance to run: kGara is held at
    // this moment, yet the view must already be in its loading state.
    QCOMPARE(altra.vista(), ImpostaGaraScreen::Vista::caricamento);
    QVERIFY(!altra.findChild<QPushButton*>("sorteggio"));
    QTRY_COMPARE(altra.vista(), ImpostaGaraScreen::Vista::gara);
    // Loading goes through the shared setup state, so the screen's match has replaced kGara there
    // and not just in the widget.
    QCOMPARE(f.setup.state().gara->id, SetupFixture::kAltraGara);

    // A match without a row: the previous match stays held, and the screen says it is missing.
    ImpostaGaraScreen mancante(*f.ts, 999);
    QCOMPARE(mancante.vista(), ImpostaGaraScreen::Vista::caricamento);
    QTRY_COMPARE(mancante.vista(), ImpostaGaraScreen::Vista::nonTrovata);
    QCOMPARE(f.setup.state().gara->id, SetupFixture::kAltraGara);
    QVERIFY(!mancante.findChild<QPushButton*>("cella_Fase"));
    QVERIFY(mancante.findChild<QLabel*>("nonTrovata"));
    // The earlier screen now sees a state that holds its match again.
    QCOMPARE(altra.vista(), ImpostaGaraScreen::Vista::gara);
}

void TestImpostaGaraScreen::dataOra_data()
{
    // Stored as QVariant so that the "null" row can carry an invalid value, which a plain string
    // column could not tell from empty text.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("ora");
    QTest::newRow("space") << QVariant("2025-03-06 20:00:00") << "06/03/2025" << "20:00";
    QTest::newRow("T") << QVariant("2025-03-06T18:30:00.000") << "06/03/2025" << "18:30";
    QTest::newRow("null") << QVariant() << "" << "";
    // The parts are reordered but not padded, so 2025-3-6 becomes 6/3/2025, and a missing time
    // leaves the time empty.
    QTest::newRow("date only") << QVariant("2025-3-6") << "6/3/2025" << "";
    // The two halves are judged separately: a date in the wrong order gives an empty date, while
    // the time after the space is passed through as 9:5.
    QTest::newRow("unreadable") << QVariant("06/03/2025 9:5") << "" << "9:5";
}

void TestImpostaGaraScreen::dataOra()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, data);
    QFETCH(QString, ora);
    // The invalid QVariant becomes nullopt here, which is how a NULL column reaches the split.
    const auto d = ImpostaGaraScreen::_splitDataOra(stored.isValid() ? std::optional<QString>(stored.toString()) : std::nullopt);
    QCOMPARE(d.data, data);
    QCOMPARE(d.ora, ora);
}

void TestImpostaGaraScreen::dataInizialeNelPeriodoOfferto()
{
    // A fixed "today" keeps the expected values independent of the day the test runs.
    const QDate oggi(2026, 3, 7);
    auto inizio = [&](const char* stored) {
        return ImpostaGaraScreen::dataInizialePicker(ImpostaGaraScreen::_splitDataOra(QString::fromLatin1(stored)), oggi);
    };
    QCOMPARE(inizio("2025-03-06 20:00:00"), QDate(2025, 3, 6));
    // The offered period runs from 2020-01-01 to 2030-01-01, and a stored date outside it moves to
    // the nearer end: 2019-12-31 becomes 2020-01-01 and 2031-05-01 becomes 2030-01-01.
    QCOMPARE(inizio("2019-12-31T10:00:00"), QDate(2020, 1, 1));
    QCOMPARE(inizio("2031-05-01T10:00:00"), QDate(2030, 1, 1));
    // 30 February has the right shape but is no real date, so the picker falls back to today.
    QCOMPARE(inizio("2025-02-30T10:00:00"), oggi);
    // The fallback is limited as well: with nothing stored, a today in 2035 still opens at the end
    // of the period.
    QCOMPARE(ImpostaGaraScreen::dataInizialePicker({}, QDate(2035, 1, 1)), QDate(2030, 1, 1));
}

void TestImpostaGaraScreen::percorsoCompleto()
{
    SetupFixture f;
    ImpostaGaraScreen s(*f.ts, int(SetupFixture::kGara));
    s.resize(1280, 800);
    s.show();
    QTRY_COMPARE(s.vista(), ImpostaGaraScreen::Vista::gara);
    QCOMPARE(footer(s), QStringLiteral("COMPLETA LA CONFIGURAZIONE"));
    QCOMPARE(s.findChild<QPushButton*>("sorteggio")->text(), QStringLiteral("SORTEGGIO SQUADRE"));

    // Coin toss: the away team takes B, so the home team is A.
    clicca(&s, "sorteggio");
    auto* sorteggio = qobject_cast<SorteggioSquadreDialog*>(s.dialogAperto());
    QVERIFY(sorteggio);
    // Only the away letter is clicked. The dialog derives the home letter from it, which is why
    // the first queue entry below reads SquadraCasaAB=A.
    clicca(sorteggio, "ospiteB");
    clicca(sorteggio, "conferma");
    QTRY_VERIFY(!s.dialogAperto());
    QCOMPARE(s.findChild<QPushButton*>("sorteggio")->text(), QStringLiteral("(A) CASA VOLLEY - OSPITE VOLLEY (B)"));

    // First referee from the pool.
    clicca(&s, "arbitro_1");
    auto* arbitro = qobject_cast<SelezioneArbitroDialog*>(s.dialogAperto());
    QVERIFY(arbitro);
    QVERIFY(arbitro->nessunoSelezionato());
    QTest::mouseClick(arbitro->findChild<QWidget*>("riga_R1"), Qt::LeftButton);
    clicca(arbitro, "conferma");
    QTRY_VERIFY(!s.dialogAperto());

    // A scorer who is not listed yet: added, then chosen.
    clicca(&s, "arbitro_S");
    auto* segnapunti = qobject_cast<SelezioneArbitroDialog*>(s.dialogAperto());
    QVERIFY(segnapunti);
    // Typed with outer spaces and in lower case on purpose: the name, number and city must come
    // out trimmed or in capitals, as the row name riga_S9 and the stored GIALLI EVA|NAPOLI show.
    QTest::keyClicks(segnapunti->findChild<QLineEdit*>("nome"), " gialli eva ");
    QTest::keyClicks(segnapunti->findChild<QLineEdit*>("matricola"), "s9");
    QTest::keyClicks(segnapunti->findChild<QLineEdit*>("citta"), "napoli");
    clicca(segnapunti, "salva");
    QVERIFY(segnapunti->findChild<QLineEdit*>("nome")->text().isEmpty());
    QVERIFY(segnapunti->findChild<QWidget*>("riga_S9"));
    // Adding a person does not select them; the new row still has to be clicked before confirming.
    QVERIFY(segnapunti->nessunoSelezionato());
    QTest::mouseClick(segnapunti->findChild<QWidget*>("riga_S9"), Qt::LeftButton);
    QCOMPARE(segnapunti->matricolaSelezionata(), std::optional<QString>("S9"));
    clicca(segnapunti, "conferma");
    QTRY_VERIFY(!s.dialogAperto());

    // The toss, arbitro_1 and arbitro_S are all that was chosen on the way here, and that is
    // enough for the setup to count as complete.
    QCOMPARE(footer(s), QStringLiteral("GARA IMPOSTATA CORRETTAMENTE"));
    QCOMPARE(f.valore("SELECT PersonaNome || '|' || PersonaComitato FROM tblPersona WHERE PersonaMatricola = 'S9'").toString(),
             QStringLiteral("GIALLI EVA|NAPOLI"));
    // Order matters in this list. The new person is queued before the officials entry that refers
    // to S9, and each officials entry carries the whole current set, so the second one repeats
    // ug1=R1.
    QCOMPARE(f.coda(), (QStringList{"SquadraCasaAB|SquadraCasaAB=A", "UfficialiGara|ug1=R1",
                                    "InsertPersonaSJ|RifTipoPersona=4&Nome=GIALLI EVA&Matricola=S9&Comitato=NAPOLI",
                                    "UfficialiGara|ug1=R1&ugs=S9"}));
}

void TestImpostaGaraScreen::sorteggioDialog()
{
    SetupFixture f;
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    {
        // The inner scope destroys this dialog before the second one is built.
        SorteggioSquadreDialog d(*f.ts, *f.setup.state().gara);
        QVERIFY(!d.letteraCasa() && !d.letteraOspite());
        QVERIFY(!d.findChild<QPushButton*>("conferma")->isEnabled());
        // Choosing one side's letter sets the other and checks both buttons, so the two teams can
        // never hold the same letter.
        d._onCasaSelected("B");
        QCOMPARE(d.letteraOspite(), std::optional<QString>("A"));
        QVERIFY(d.findChild<QPushButton*>("casaB")->isChecked());
        QVERIFY(d.findChild<QPushButton*>("ospiteA")->isChecked());
        // The close button saves nothing.
        d.reject();
        QVERIFY(f.colonnaGara("GaraSquadraCasaAB").isNull());
    }
    // A copy of the held match: the changes below reach only the dialog built from it, not the
    // setup state.
    Gara g = *f.setup.state().gara;
    g.squadraCasaAB = QStringLiteral("B");
    g.squadraCasaNome.reset();
    SorteggioSquadreDialog riaperto(*f.ts, g);
    QCOMPARE(riaperto.letteraCasa(), std::optional<QString>("B"));
    QCOMPARE(riaperto.letteraOspite(), std::optional<QString>("A"));
    QVERIFY(riaperto.findChild<QLabel*>() != nullptr);
    // With the home team's name missing, some label must show a question mark in its place.
    bool domanda = false;
    for (QLabel* l : riaperto.findChildren<QLabel*>())
        domanda = domanda || l->text() == QLatin1String("?");
    QVERIFY(domanda);
}

void TestImpostaGaraScreen::selezioneArbitroDialog()
{
    SetupFixture f;
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    // R1 is saved for role 2 beforehand, so the dialog opens with that person already selected.
    QVERIFY(f.setup.salvaUfficialeGara(f.pool("R1"), "2").isFatto());
    QWidget finestra;
    finestra.resize(1280, 800);
    finestra.show();
    SelezioneArbitroDialog d(*f.ts, "2", "Secondo Arbitro", &finestra);
    d.show();
    QVERIFY(!d.compatto());
    QCOMPARE(d.matricolaSelezionata(), std::optional<QString>("R1"));
    // Names sort regardless of case.
    QStringList nomi;
    for (const Persona& p : d._getDisponibili())
        nomi << p.nome;
    // A plain comparison by character code would put VERDI first, because V (86) comes before b
    // (98).
    QCOMPARE(nomi, (QStringList{"bianchi anna", "VERDI LUCA"}));
    QVERIFY(d.findChild<QLabel*>("errore")->isHidden());
    QTest::keyClicks(d.findChild<QLineEdit*>("nome"), "A B");
    QTest::keyClicks(d.findChild<QLineEdit*>("matricola"), "R7");
    // A city made only of spaces counts as empty, so saving is refused; typing in the field
    // afterwards clears the message.
    QTest::keyClicks(d.findChild<QLineEdit*>("citta"), "   ");
    QTest::mouseClick(d.findChild<QPushButton*>("salva"), Qt::LeftButton);
    QCOMPARE(d.errore(), QStringLiteral("Compila tutti i campi"));
    QTest::keyClicks(d.findChild<QLineEdit*>("citta"), "x");
    QCOMPARE(d.errore(), QString());

    // Deleting the selected person selects no official; the saved official is not touched.
    fireAndForget(d._eliminaPersona(f.pool("R1")));
    QMessageBox* conferma = d.confermaEliminazione();
    QVERIFY(conferma);
    QCOMPARE(conferma->windowTitle(), QStringLiteral("Conferma eliminazione"));
    QCOMPARE(conferma->text(), QStringLiteral("Vuoi eliminare VERDI LUCA dalla lista?"));
    QVERIFY(!d.findChild<QPushButton*>("conferma")->isEnabled());
    QTest::mouseClick(conferma->findChild<QPushButton*>("elimina"), Qt::LeftButton);
    QTRY_VERIFY(d.nessunoSelezionato());
    // Confirming with nobody selected is allowed, so the button comes back enabled even though the
    // selection is now empty.
    QVERIFY(d.findChild<QPushButton*>("conferma")->isEnabled());
    QCOMPARE(d._getDisponibili().size(), 1);
    QCOMPARE(f.setup.state().getUfficiale("2")->matricola, QStringLiteral("R1"));

    // "Annulla" deletes nothing.
    fireAndForget(d._eliminaPersona(f.pool("R2")));
    QVERIFY(d.confermaEliminazione());
    d.confermaEliminazione()->reject();
    // The confirm button becoming enabled again marks the end of the cancelled deletion; only
    // after that does the count of one prove that R2 was kept.
    QTRY_VERIFY(d.findChild<QPushButton*>("conferma")->isEnabled());
    QCOMPARE(d._getDisponibili().size(), 1);
}

void TestImpostaGaraScreen::layoutCompatto_data()
{
    QTest::addColumn<QSize>("finestra");
    QTest::addColumn<bool>("compatto");
    // Either dimension alone can make the dialog compact: 550 is too narrow and 450 too low, while
    // 600x500 still gets the normal layout.
    QTest::newRow("1280x800") << QSize(1280, 800) << false;
    QTest::newRow("550x800") << QSize(550, 800) << true;
    QTest::newRow("800x450") << QSize(800, 450) << true;
    QTest::newRow("600x500") << QSize(600, 500) << false;
}

void TestImpostaGaraScreen::layoutCompatto()
{
    QFETCH(QSize, finestra);
    QFETCH(bool, compatto);
    SetupFixture f;
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    QWidget w;
    w.resize(finestra);
    SelezioneArbitroDialog d(*f.ts, "S", "Segnapunti", &w);
    QCOMPARE(d.compatto(), compatto);
    // A compact dialog fills the window less 16 pixels in each dimension, so 550x800 gives
    // 534x784. Otherwise the width is fixed at 600, even when the window is exactly that wide.
    if (compatto)
        QCOMPARE(d.size(), finestra - QSize(16, 16));
    else
        QCOMPARE(d.width(), 600);
    // The scorer's dialog lists scorers only.
    QVERIFY(d.findChild<QWidget*>("riga_S1"));
    QVERIFY(!d.findChild<QWidget*>("riga_R1"));
}

void TestImpostaGaraScreen::editoriDeiDatiDellaGara()
{
    SetupFixture f;
    // Written straight to the table before the screen exists, so the screen's own load picks it
    // up.
    f.exec("UPDATE tblGara SET GaraDataOra = '2025-03-06 20:00:00' WHERE GaraId = ?", {SetupFixture::kGara});
    ImpostaGaraScreen s(*f.ts, int(SetupFixture::kGara));
    s.resize(1280, 800);
    s.show();
    QTRY_COMPARE(s.vista(), ImpostaGaraScreen::Vista::gara);

    // A date keeps the stored time.
    clicca(&s, "cella_Data");
    QVERIFY(s.dialogAperto());
    auto* cal = s.dialogAperto()->findChild<QCalendarWidget*>();
    QCOMPARE(cal->selectedDate(), QDate(2025, 3, 6));
    cal->setSelectedDate(QDate(2025, 3, 7));
    clicca(s.dialogAperto(), "ok");
    // The stored text had a space between date and time; saving rewrites it with a T and leaves
    // 20:00:00 unchanged.
    QTRY_COMPARE(f.colonnaGara("GaraDataOra").toString(), QStringLiteral("2025-03-07T20:00:00"));
    QTRY_VERIFY(!s.dialogAperto());

    // Without a stored date and time, a time goes with today's date.
    f.exec("UPDATE tblGara SET GaraDataOra = NULL WHERE GaraId = ?", {SetupFixture::kGara});
    // The UPDATE above bypasses the setup state, so the match is reloaded; otherwise the editor
    // would still start from the earlier date and time.
    QVERIFY(f.setup.caricaDatiGara(SetupFixture::kGara).isFatto());
    clicca(&s, "cella_Ora");
    QVERIFY(s.dialogAperto());
    s.dialogAperto()->findChild<QTimeEdit*>()->setTime(QTime(18, 30));
    clicca(s.dialogAperto(), "ok");
    // Today is taken from the fixture's clock, the same source the screen is given, and not from
    // the system date.
    QTRY_COMPARE(f.colonnaGara("GaraDataOra").toString(),
                 f.ts->clock().now().date().toString("yyyy-MM-dd") + QStringLiteral("T18:30:00"));
    QTRY_VERIFY(!s.dialogAperto());

    // A team name is stored trimmed, in capitals, in both of its columns.
    clicca(&s, "cella_Sq. Casa");
    auto* campo = s.dialogAperto()->findChild<QLineEdit*>("campo");
    campo->clear();
    QTest::keyClicks(campo, "  nuova casa ");
    clicca(s.dialogAperto(), "salva");
    QTRY_COMPARE(f.colonnaGara("GaraSquadraCasaNome").toString(), QStringLiteral("NUOVA CASA"));
    // Needs no polling: once the first column has the new name, the second must have it too.
    QCOMPARE(f.colonnaGara("GaraSquadraCasaNome2").toString(), QStringLiteral("NUOVA CASA"));
    QTRY_VERIFY(!s.dialogAperto());

    // "Annulla" writes nothing; a number that is not one keeps the number the editor opened with.
    clicca(&s, "cella_Numero");
    s.dialogAperto()->findChild<QLineEdit*>("campo")->setText("abc");
    clicca(s.dialogAperto(), "salva");
    QTRY_COMPARE(f.colonnaGara("GaraNumero").toInt(), 0);
    QTRY_VERIFY(!s.dialogAperto());
    clicca(&s, "cella_Fase");
    s.dialogAperto()->findChild<QLineEdit*>("campo")->setText("RITORNO");
    clicca(s.dialogAperto(), "annulla");
    QTRY_VERIFY(!s.dialogAperto());
    QVERIFY(f.colonnaGara("GaraCampionatoFase").isNull());
    // Edits to these match fields stay local: unlike the toss and the officials, none of the saves
    // above adds a queue entry.
    QVERIFY(f.coda().isEmpty());
}

void TestImpostaGaraScreen::erroreMostratoUnaVolta()
{
    SetupFixture f;
    ImpostaGaraScreen s(*f.ts, int(SetupFixture::kGara));
    QTRY_COMPARE(s.vista(), ImpostaGaraScreen::Vista::gara);
    // The spy is attached after the load has finished, so it counts only the errors caused below.
    QSignalSpy errori(&s, &ImpostaGaraScreen::erroreMostrato);
    // These calls go to the setup directly, not through the screen, which must still report their
    // errors. Two refused additions in a row raise the signal once, and the failed update that
    // follows raises it again, making two.
    QVERIFY(f.setup.aggiungiPersonaDisponibile("X Y", "R1", "Z", 7).isRifiutato());
    QVERIFY(f.setup.aggiungiPersonaDisponibile("X Y", "AT1", "Z", 7).isRifiutato());
    QCOMPARE(errori.size(), 1);
    QCOMPARE(errori.at(0).at(0).toString(), QStringLiteral("Matricola già presente"));
    QVERIFY(f.setup.aggiornaCampoGara({{"GaraStato", 3}}).isFallito());
    QCOMPARE(errori.size(), 2);
}

void TestImpostaGaraScreen::firmePresentiBloccanoLeModifiche()
{
    SetupFixture f;
    // One filled signature column is enough to block changes. It is set before the screen is built
    // so that the first load already sees it.
    f.exec("UPDATE tblGara SET GaraSquadraCasaFirmaCapitano = 'data:image/svg+xml;base64,AA' WHERE GaraId = ?",
           {SetupFixture::kGara});
    ImpostaGaraScreen s(*f.ts, int(SetupFixture::kGara));
    QTRY_COMPARE(s.vista(), ImpostaGaraScreen::Vista::gara);
    QCOMPARE(footer(s), QStringLiteral("FIRME PRESENTI - MODIFICHE NON CONSENTITE"));
    // Clicked directly because clicca insists on an enabled button; here it only matters that none
    // of the three clicks opens a dialog.
    QTest::mouseClick(s.findChild<QPushButton*>("sorteggio"), Qt::LeftButton);
    QTest::mouseClick(s.findChild<QPushButton*>("arbitro_1"), Qt::LeftButton);
    QTest::mouseClick(s.findChild<QPushButton*>("cella_Fase"), Qt::LeftButton);
    QVERIFY(!s.dialogAperto());
    // The championship settings still open, read-only.
    QTest::mouseClick(s.findChild<QPushButton*>("cella_Campionato"), Qt::LeftButton);
    QVERIFY(s.dialogAperto());
    // Read-only is checked by the absence of any text field in the dialog.
    QVERIFY(!s.dialogAperto()->findChild<QLineEdit*>());
    s.dialogAperto()->reject();
}

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestImpostaGaraScreen)
#include "test_imposta_gara_screen.moc"
