/*
 * Exercises the officials' screen and its dialog from the input checks up to a write in the
 * database. The static checks and the dialog run on hand-made arguments without a database, while
 * the screen tests use the fixture and publish the match before building the screen. In the full
 * path a slot opens the dialog, the confirmed choice goes to the notifier, and the screen redraws
 * its slots from the new state. Much of this happens in the event loop, so the tests wait with
 * QTRY macros and look widgets up again instead of keeping pointers.
 */
#include "features/tesserati/tesserati_screen.h"
#include "features/tesserati/tesserato_dialog.h"
#include "providers/tesserati_provider.h"

#include "test_tesserati_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The defaults describe a registered person of type 1, the type used for athletes in these tests.
Persona p(const QString& matricola, const QString& nome, bool sj = false, qint64 tipo = 1)
{
    Persona x;
    x.rifTipoPersona = tipo;
    x.matricola = matricola;
    x.nome = nome;
    x.sj = sj;
    return x;
}

// A coach dialog of the home team: one athlete of each team, a registered coach of the home team
// and a manager of the away team.
TesseratoDialogArgs args(const QString& ruolo = QStringLiteral("A"))
{
    // The four numbers are distinct on purpose: 100001 and 200001 are the home and away athletes,
    // 700001 the home coach and 800001 the away manager. The collision rows below pick one of them
    // to reach a given check.
    TesseratoDialogArgs a;
    a.ruolo = ruolo;
    a.casa = true;
    a.giocatoriCasa = { p(QStringLiteral("100001"), QStringLiteral("ROSSI MARIO")) };
    a.giocatoriOspite = { p(QStringLiteral("200001"), QStringLiteral("BIANCHI LUCA")) };
    a.tesseratiState.personeCasa[QStringLiteral("A")] = { p(QStringLiteral("700001"), QStringLiteral("ALFA COACH"), false, 2) };
    a.tesseratiState.personeOspite[QStringLiteral("D")] = { p(QStringLiteral("800001"), QStringLiteral("DIRIGENTE OSPITE"), false, 3) };
    return a;
}

} // namespace

// Slots with a _data partner run once per row; the other tests build their own arguments or
// fixture, so no state passes between them.
class TestTesseratiScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty errore means the input is accepted, and matricola is then the cleaned number to
    // expect. With an error the matricola column is not looked at.
    void newPersonChecks_data()
    {
        QTest::addColumn<QString>("ruolo");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("regexp");
        QTest::addColumn<QString>("errore");
        QTest::addColumn<QString>("matricola");
        // Spaces go first, then leading zeros: " 00123 " becomes "123". The lower-case name is
        // accepted and returned in capitals.
        QTest::newRow("leading zeros dropped") << QStringLiteral("VA") << QStringLiteral("verdi anna") << QStringLiteral(" 00123 ") << QStringLiteral("") << QStringLiteral("") << QStringLiteral("123");
        // Dropping the zeros of "000" leaves nothing, which is not a number.
        QTest::newRow("zeros only") << QStringLiteral("VA") << QStringLiteral("VERDI ANNA") << QStringLiteral("000") << QStringLiteral("") << QStringLiteral("Matricola non valida") << QStringLiteral("");
        QTest::newRow("one word") << QStringLiteral("VA") << QStringLiteral("VERDI") << QStringLiteral("123") << QStringLiteral("") << QStringLiteral("Inserire Cognome e Nome") << QStringLiteral("");
        // Two words are not enough: a second word of one letter is refused like a missing one.
        QTest::newRow("single initial") << QStringLiteral("VA") << QStringLiteral("VERDI A") << QStringLiteral("123") << QStringLiteral("") << QStringLiteral("Inserire Cognome e Nome") << QStringLiteral("");
        QTest::newRow("thirteen digits") << QStringLiteral("VA") << QStringLiteral("VERDI ANNA") << QStringLiteral("1234567890123") << QStringLiteral("") << QStringLiteral("Matricola non valida") << QStringLiteral("");
        // With a pattern, letters are allowed if it matches: "AB12" is two capitals followed by
        // digits, and it comes back unchanged.
        QTest::newRow("platform pattern decides") << QStringLiteral("VA") << QStringLiteral("VERDI ANNA") << QStringLiteral("AB12") << QStringLiteral("^[A-Z]{2}\\d+$") << QStringLiteral("") << QStringLiteral("AB12");
        QTest::newRow("other team's athlete")
            << QStringLiteral("VA") << QStringLiteral("BIANCHI LUCA") << QStringLiteral("200001") << QStringLiteral("")
            << QStringLiteral("Matricola già presente tra i giocatori della squadra ospite") << QStringLiteral("");
        // The exception for coaches: role A may use the number of an athlete of the same team,
        // provided the name agrees. The comparison is made on the upper-cased name.
        QTest::newRow("coach may be own athlete") << QStringLiteral("A") << QStringLiteral("rossi mario") << QStringLiteral("100001") << QStringLiteral("") << QStringLiteral("") << QStringLiteral("100001");
        QTest::newRow("coach with athlete's number, other name")
            << QStringLiteral("A") << QStringLiteral("ROSSI LUIGI") << QStringLiteral("100001") << QStringLiteral("")
            << QStringLiteral("La matricola 100001 corrisponde al giocatore ROSSI MARIO. Il nominativo deve corrispondere") << QStringLiteral("");
        // The name matches here, so it is the role alone that causes the refusal.
        QTest::newRow("other role with athlete's number")
            << QStringLiteral("VA") << QStringLiteral("ROSSI MARIO") << QStringLiteral("100001") << QStringLiteral("")
            << QStringLiteral("La matricola 100001 corrisponde al giocatore ROSSI MARIO. Solo l'allenatore può essere anche giocatore")
            << QStringLiteral("");
        // The away manager is found although the role being filled is VA and not D: the search
        // covers the other team's officials across roles.
        QTest::newRow("other team's official") << QStringLiteral("VA") << QStringLiteral("NUOVO NOME") << QStringLiteral("800001") << QStringLiteral("")
                                                << QStringLiteral("Matricola già presente nella squadra ospite") << QStringLiteral("");
        // Number 700001 is already held by the home coach. A different name gets a message naming
        // the holder; the same name, in the next row, is reported as already present.
        QTest::newRow("own official, other name") << QStringLiteral("VA") << QStringLiteral("ALTRO NOME") << QStringLiteral("700001") << QStringLiteral("")
                                                   << QStringLiteral("Matricola già associata a ALFA COACH") << QStringLiteral("");
        QTest::newRow("own official, same name") << QStringLiteral("VA") << QStringLiteral("ALFA COACH") << QStringLiteral("700001") << QStringLiteral("")
                                                  << QStringLiteral("Matricola già presente") << QStringLiteral("");
    }

    void newPersonChecks()
    {
        QFETCH(QString, ruolo);
        QFETCH(QString, nome);
        QFETCH(QString, numero);
        QFETCH(QString, regexp);
        QFETCH(QString, errore);
        QFETCH(QString, matricola);
        TesseratoDialogArgs a = args(ruolo);
        // An empty cell leaves the pattern unset, which is different from setting an empty
        // pattern.
        if (!regexp.isEmpty())
            a.regexpMatricola = regexp;
        const auto r = TesseratoDialog::validaNuovoTesserato(a, nome, numero);
        QCOMPARE(r.errore.value_or(QString()), errore);
        if (errore.isEmpty()) {
            QCOMPARE(r.matricola, matricola);
            QCOMPARE(r.nome, nome.toUpper().trimmed());
        }
    }

    // Each block opens a new dialog on the same arguments, so a result from one block cannot leak
    // into the next. Role A has a registered, assigned coach (700001) and a sub judice one
    // (700002).
    void dialogConfirmAndDelete()
    {
        TesseratoDialogArgs a = args();
        a.tesseratiState.personeCasa[QStringLiteral("A")].append(p(QStringLiteral("700002"), QStringLiteral("SJ COACH"), true, 2));
        a.tesseratiState.assegnazioniCasa[QStringLiteral("A")] = TesseratoAssegnato { QStringLiteral("700001"), QStringLiteral("ALFA COACH") };

        {   // Nothing changed: no result.
            TesseratoDialog d(a);
            // The dialog starts on the person already assigned, which is why confirming at once
            // counts as no change.
            QCOMPARE(d.selezione().value_or(QString()), QStringLiteral("700001"));
            d.findChild<QPushButton*>(QStringLiteral("conferma"))->click();
            QVERIFY(!d.risultato());
        }
        {   // The none row clears the role.
            TesseratoDialog d(a);
            d.findChild<QRadioButton*>(QStringLiteral("nessuno"))->click();
            d.findChild<QPushButton*>(QStringLiteral("conferma"))->click();
            QVERIFY(d.risultato() && d.risultato()->azione == TesseratoAzione::rimuovi);
        }
        {   // Another person: assign. The assigned person and registered persons cannot be deleted.
            TesseratoDialog d(a);
            // Matches every tool button in the dialog, so the accessible name is used to pick out
            // the delete buttons.
            QList<QToolButton*> elimina = d.findChildren<QToolButton*>();
            int attivi = 0;
            QToolButton* eliminaSj = nullptr;
            for (QToolButton* b : elimina) {
                if (b->accessibleName().startsWith(QStringLiteral("Elimina "))) {
                    // Adds 1 for an enabled button and 0 for a disabled one; the last enabled one
                    // is kept for the click.
                    attivi += b->isEnabled();
                    if (b->isEnabled())
                        eliminaSj = b;
                }
            }
            // Must come before eliminaSj is used: with no enabled button the pointer would be
            // null, and the failed comparison leaves the test first.
            QCOMPARE(attivi, 1);
            QCOMPARE(eliminaSj->accessibleName(), QStringLiteral("Elimina SJ COACH"));
            eliminaSj->click();
            // The box can be looked up right after the click, so the question must be opened
            // without blocking; a nested exec() would keep click() from returning.
            auto* box = d.findChild<QMessageBox*>(QStringLiteral("confermaEliminazione"));
            QVERIFY(box);
            QVERIFY(box->text().contains(QStringLiteral("SJ COACH [700002]")));
            box->findChild<QPushButton*>(QStringLiteral("elimina"))->click();
            // The answer may be delivered through the event loop, hence the wait.
            QTRY_VERIFY(d.risultato().has_value());
            QVERIFY(d.risultato()->azione == TesseratoAzione::elimina);
            QCOMPARE(d.risultato()->matricola.value_or(QString()), QStringLiteral("700002"));
        }
        {   // A new person with a bad name stays open with the error.
            TesseratoDialog d(a);
            d.findChild<QLineEdit*>(QStringLiteral("nome"))->setText(QStringLiteral("SOLO"));
            d.findChild<QLineEdit*>(QStringLiteral("matricola"))->setText(QStringLiteral("12"));
            d.findChild<QPushButton*>(QStringLiteral("salva"))->click();
            QVERIFY(!d.risultato());
            QCOMPARE(d.erroreMostrato(), QStringLiteral("Inserire Cognome e Nome"));
            // Without a platform pattern the number input takes digits only.
            QLineEdit* num = d.findChild<QLineEdit*>(QStringLiteral("matricola"));
            num->clear();
            // Typed as key events because setText() is not held back by a validator. The letters
            // are swallowed and the digit after them is still taken: "12ab3" leaves "123".
            QTest::keyClicks(num, QStringLiteral("12ab3"));
            QCOMPARE(num->text(), QStringLiteral("123"));
        }
    }

    void rolesFromPlatform()
    {
        // Codes are trimmed and empty entries dropped, while the order given is kept.
        QCOMPARE(TesseratiScreen::ruoliDaMostrare(QStringLiteral(" A , ,VA,, D ")),
                 (QStringList { QStringLiteral("A"), QStringLiteral("VA"), QStringLiteral("D") }));
        QCOMPARE(TesseratiScreen::ruoliDaMostrare(std::nullopt),
                 (QStringList { QStringLiteral("A"), QStringLiteral("VA"), QStringLiteral("FT"), QStringLiteral("M"),
                                QStringLiteral("D") }));
        // An empty setting falls back to the same number of roles as a missing one, so it cannot
        // hide the whole screen.
        QCOMPARE(TesseratiScreen::ruoliDaMostrare(QString()).size(), 5);
    }

    // A signed coach locks that team's coach slot and nothing else. The away slot is then filled
    // through the dialog, to show that the lock survives a redraw.
    void coachSlotLockedAfterSignature()
    {
        RosterFixture f;
        f.persona(true, 2, QStringLiteral("ALFA COACH"), QStringLiteral("700001"));
        f.persona(false, 2, QStringLiteral("OSPITE COACH"), QStringLiteral("700009"));
        // Signs for the home coach only, which leaves the away slot to compare with.
        f.exec(QStringLiteral("UPDATE tblGara SET GaraSquadraCasaFirmaAllenatore = 'svg' WHERE GaraId = ?"),
               { RosterFixture::garaId });
        f.pubblicaGara();
        TesseratiScreen screen(*f.ts);
        screen.resize(1024, 700);
        screen.show();
        // The roster is loaded after the screen is shown, so the test waits for data before
        // looking at slots.
        QTRY_VERIFY(!f.ts->get<TesseratiNotifier>().state().personeCasa.isEmpty());

        // Slots are rebuilt on every change: the one shown is the one that counts.
        auto slot = [&](const QString& nome) -> QPushButton* {
            for (QPushButton* b : screen.findChildren<QPushButton*>(nome)) {
                // isVisibleTo() asks whether the button would show along with the screen, so a
                // replaced button that is hidden but still a child is skipped.
                if (b->isVisibleTo(&screen))
                    return b;
            }
            return nullptr;
        };
        QTRY_VERIFY(slot(QStringLiteral("slot_casa_A")));
        QVERIFY(!slot(QStringLiteral("slot_casa_A"))->isEnabled());
        // Same role in the other team, then another role in the same team: together they show that
        // the lock depends on both.
        QVERIFY(slot(QStringLiteral("slot_ospite_A"))->isEnabled());
        QVERIFY(slot(QStringLiteral("slot_casa_VA"))->isEnabled());
        QVERIFY(slot(QStringLiteral("slot_casa_A"))->text().startsWith(QStringLiteral("Selezionare Allenatore")));
        // Neither team has a coach yet, so the ready band must be missing.
        QVERIFY(!screen.findChild<QPushButton*>(QStringLiteral("bandaOk")));

        // The away coach: choose the person and confirm; the holder writes and the screen shows it.
        slot(QStringLiteral("slot_ospite_A"))->click();
        QTRY_VERIFY(screen.dialogAperto());
        TesseratoDialog* d = screen.dialogAperto();
        // The role is empty, so nothing is preselected and the choice below is a real change.
        QVERIFY(!d->selezione());
        d->seleziona(QStringLiteral("700009"));
        d->findChild<QPushButton*>(QStringLiteral("conferma"))->click();
        QTRY_COMPARE(f.scalar(QStringLiteral("SELECT GaraSquadraOspiteMatricolaA FROM tblGara")).toString(),
                     QStringLiteral("700009"));
        // The write can be in the database before the new slot is on screen, so the slot is
        // awaited too before its tooltip is read.
        QTRY_VERIFY(slot(QStringLiteral("slot_ospite_A")) && slot(QStringLiteral("slot_ospite_A"))->isVisible());
        QCOMPARE(slot(QStringLiteral("slot_ospite_A"))->toolTip(), QStringLiteral("OSPITE COACH [700009]"));
        QVERIFY(!slot(QStringLiteral("slot_casa_A"))->isEnabled());
        // The whole exchange queued a single item; opening and loading the screen queued none.
        QCOMPARE(f.sincro().size(), 1);
    }

    // An official's long name is cut at the slot's real width (with the font it is drawn in): whole
    // in a wide window, cut with "…" and still fitting in a narrow one, whole again when widened.
    void longNameElidedAtSlotWidth()
    {
        RosterFixture f;
        const QString nome = QStringLiteral("DELLA VALLE SANTANGELO MARIA ASSUNTA BENEDETTA");
        f.persona(true, 2, nome, QStringLiteral("700001"));
        f.exec(QStringLiteral("UPDATE tblGara SET GaraSquadraCasaMatricolaA = '700001' WHERE GaraId = ?"), { RosterFixture::garaId });
        f.pubblicaGara();
        // Declared after the fixture, so it is destroyed first and takes its child screen with it
        // while the scope the screen was given still exists.
        QWidget finestra;
        auto* l = new QVBoxLayout(&finestra);
        auto* screen = new TesseratiScreen(*f.ts, &finestra);
        l->addWidget(screen);
        const QString pieno = nome + QStringLiteral(" [700001]");
        auto slot = [&]() -> QPushButton* {
            // The tooltip keeps the full text even when the label is cut, so it identifies the
            // slot at any width.
            for (QPushButton* b : screen->findChildren<QPushButton*>(QStringLiteral("slot_casa_A")))
                if (b->isVisibleTo(screen) && b->toolTip() == pieno)
                    return b;
            return nullptr;
        };
        // When the variable names a directory, a picture of the window is saved there at each
        // width; otherwise nothing is written.
        const QString dir = qEnvironmentVariable("ORVENTO_SHOTS");
        // The narrow width sits in the middle, so the last step shows that a name once cut is
        // restored from the full text and not from the shortened label.
        for (const int larghezza : {1920, 700, 1280}) {
            finestra.resize(larghezza, larghezza == 1920 ? 1080 : 800);
            finestra.show();
            QTRY_VERIFY(slot());
            // Lets pending layout and resize events run; the button is fetched again afterwards,
            // as the earlier one may have been replaced.
            QCoreApplication::processEvents();
            QPushButton* b = slot();
            // The 16 pixels stand for the slot's inner margins, which the text may not use.
            const int spazio = b->contentsRect().width() - 16;
            QVERIFY(b->fontMetrics().horizontalAdvance(b->text()) <= spazio);
            // The whole name is required only with 4 pixels to spare. For example, with 400 pixels
            // available a name of 396 must be whole, while one of 397 must be cut.
            if (b->fontMetrics().horizontalAdvance(pieno) <= spazio - 4)
                QCOMPARE(b->text(), pieno);
            else
                QVERIFY(b->text().endsWith(QChar(0x2026)) && b->text().size() > 10);
            // Makes sure the cut case really occurs; otherwise a font narrow enough to fit
            // everywhere would leave it untested.
            if (larghezza == 700)
                QVERIFY(b->text() != pieno);
            if (!dir.isEmpty())
                finestra.grab().save(dir + QStringLiteral("/tesserati_%1.png").arg(larghezza));
        }
        // Keyboard alone: Enter on a slot opens its dialog, as Space does.
        slot()->setFocus();
        // A QPushButton outside a QDialog reacts to Space but not to Enter by itself, so this
        // depends on handling added for the slots.
        QTest::keyClick(slot(), Qt::Key_Return);
        QTRY_VERIFY(screen->dialogAperto());
        screen->dialogAperto()->reject();
    }

    void noMatchAndReadyBand()
    {
        RosterFixture f;
        // The fixture has already published its match, so it must be withdrawn to get the empty
        // screen.
        f.ts->get<CurrentGaraProvider>().set(std::nullopt);
        {
            // The inner scope destroys this screen before a match is published again, so the
            // second one starts from scratch.
            TesseratiScreen screen(*f.ts);
            QVERIFY(!screen.findChild<QPushButton*>(QStringLiteral("slot_casa_A")));
            // The message is found by its text, among all labels of the screen.
            bool trovato = false;
            for (QLabel* l : screen.findChildren<QLabel*>())
                trovato = trovato || l->text() == QStringLiteral("Nessuna gara selezionata");
            QVERIFY(trovato);
        }
        // No person has the numbers 1 and 2: the band asks for two coach numbers, not for names
        // that can be found.
        f.exec(QStringLiteral("UPDATE tblGara SET GaraSquadraCasaMatricolaA = '1', GaraSquadraOspiteMatricolaA = '2'"));
        f.pubblicaGara();
        TesseratiScreen screen(*f.ts);
        QTRY_VERIFY(screen.findChild<QPushButton*>(QStringLiteral("bandaOk")));
        QCOMPARE(screen.findChild<QPushButton*>(QStringLiteral("bandaOk"))->text(),
                 QStringLiteral("TESSERATI IMPOSTATI CORRETTAMENTE"));
    }
};

// The widgets need an application object, which this macro creates before it runs the test slots.
QTEST_MAIN(TestTesseratiScreen)
#include "test_tesserati_screen.moc"
