/*
 * Drives TesseratiNotifier against a real database and checks the places a roster change reaches:
 * the match row, the persons, the sync queue, the match notes, the current match and the
 * notifier's own state. The tests load the match first, then call the notifier with a freshly
 * published Gara, since that object carries the signatures and earlier assignments. Failures are
 * forced with database triggers, to show that a change is stored as a whole or not at all. The
 * static helpers for readiness and role lookup are checked without a database.
 */
#include "providers/tesserati_provider.h"

#include "test_tesserati_fixture.h"

namespace {

// True when the item holds every part, in whatever order; an empty list gives true. Parts match as
// substrings, so a trailing "&" in a part pins the end of a value: "Matricola=900002&" does not
// match a longer number.
bool contiene(const QString& item, const QStringList& parti)
{
    for (const QString& p : parti) {
        if (!item.contains(p))
            return false;
    }
    return true;
}

} // namespace

class TestTesseratiProvider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Covers loading: grouping persons by team and role, sorting them, resolving assigned numbers
    // to names, and a load that fails.
    void loadsPersonsAndAssignments()
    {
        RosterFixture f;
        // ZETA goes in before ALFA so that the sorted result below cannot come from insertion
        // order.
        f.persona(true, 2, QStringLiteral("ZETA COACH"), QStringLiteral("700003"));
        f.persona(true, 2, QStringLiteral("ALFA COACH"), QStringLiteral("700001"));
        f.persona(false, 6, QStringLiteral("VICE OSPITE"), QStringLiteral("800001"));
        f.persona(true, 1, QStringLiteral("ATLETA CASA"), QStringLiteral("100001"));
        // One column per case: a number listed for its role, a number that no person has, and an
        // empty text.
        f.exec(QStringLiteral("UPDATE tblGara SET GaraSquadraCasaMatricolaA = '700003', GaraSquadraOspiteMatricolaVA = '999999', "
                              "GaraSquadraCasaMatricolaFT = '' WHERE GaraId = ?"),
               { RosterFixture::garaId });
        TesseratiNotifier& n = f.ts->get<TesseratiNotifier>();
        // The spy must exist before the load, or the first signal would be missed.
        QSignalSpy spy(&n, &TesseratiNotifier::changed);
        n.caricaDati(RosterFixture::garaId);
        QCOMPARE(spy.size(), 2); // loading, loaded
        const TesseratiState& s = n.state();
        QVERIFY(!s.isLoading);
        QVERIFY(!s.errorMessage);
        // A lookup of a missing key in a const Qt map gives an empty value, so contains() is what
        // proves that each role has an entry, even one without persons.
        for (const QString& r : RuoliStaff::codici()) {
            QVERIFY(s.personeCasa.contains(r) && s.personeOspite.contains(r));
            QVERIFY(s.assegnazioniCasa.contains(r) && s.assegnazioniOspite.contains(r));
        }
        // Two, not three: the home person of type 1 is not offered as a coach.
        QCOMPARE(s.personeCasa[QStringLiteral("A")].size(), 2);
        QCOMPARE(s.personeCasa[QStringLiteral("A")][0].nome, QStringLiteral("ALFA COACH")); // by name
        // ZETA is second in the sorted list, so the assignment is found by its number and not by
        // its position.
        QCOMPARE(s.assegnazione(true, QStringLiteral("A"))->nome, QStringLiteral("ZETA COACH"));
        // A number nobody of the role has is shown as its own name; an empty column is no assignment.
        QCOMPARE(s.assegnazione(false, QStringLiteral("VA"))->nome, QStringLiteral("999999"));
        QVERIFY(!s.assegnazione(true, QStringLiteral("FT")));
        // The person of type 6 belongs to the away team, so the home list of the same role stays
        // empty.
        QVERIFY(s.personeCasa[QStringLiteral("VA")].isEmpty());

        // An unknown match keeps the maps.
        n.caricaDati(4242);
        // The error is set and loading ends, while the two coaches from the first load are still
        // there.
        QCOMPARE(n.state().errorMessage.value_or(QString()), QStringLiteral("Gara non trovata"));
        QCOMPARE(n.state().personeCasa[QStringLiteral("A")].size(), 2);
        QVERIFY(!n.state().isLoading);
    }

    // Four changes run in sequence on one match and queue one item each, so items[0] to items[3]
    // below are the first assignment, the sub judice one, the away one and the clearing. The order
    // matters: the captains sign between the second and the third.
    void assignQueuesAndNotes()
    {
        RosterFixture f;
        f.persona(true, 2, QStringLiteral("ALFA COACH"), QStringLiteral("700001"));
        f.persona(true, 2, QStringLiteral("SUB JUDICE"), QStringLiteral("700002"), true);
        f.persona(false, 6, QStringLiteral("VICE OSPITE"), QStringLiteral("800001"));
        TesseratiNotifier& n = f.ts->get<TesseratiNotifier>();
        n.caricaDati(RosterFixture::garaId);

        // Before the captains' signatures: no note pairs, no note.
        n.assegnaTesserato(f.pubblicaGara(), true, QStringLiteral("700001"), QStringLiteral("A"));
        QVERIFY2(!n.state().errorMessage, qPrintable(n.state().errorMessage.value_or(QString())));
        // No WHERE is needed, as the fixture stores a single match.
        QCOMPARE(f.scalar(QStringLiteral("SELECT GaraSquadraCasaMatricolaA FROM tblGara")).toString(), QStringLiteral("700001"));
        // The row, the current match and the notifier's state are checked separately, because each
        // is updated on its own and a screen may read either of the last two.
        QCOMPARE(f.ts->get<CurrentGaraProvider>().state()->squadraCasaMatricolaA.value_or(QString()), QStringLiteral("700001"));
        QCOMPARE(n.state().assegnazione(true, QStringLiteral("A"))->nome, QStringLiteral("ALFA COACH"));
        QStringList items = f.sincro();
        QCOMPARE(items.size(), 1);
        // The trailing "&" closes the value of cosa. The field name has no "Gara" prefix: column
        // GaraSquadraCasaMatricolaA travels as SquadraCasaMatricolaA.
        QVERIFY2(contiene(items[0], { QStringLiteral("cosa=AssegnaTesserato&"), QStringLiteral("campo=SquadraCasaMatricolaA"),
                                      QStringLiteral("Matricola=700001"), QStringLiteral("casa=1"), QStringLiteral("PrimoSincro=1") }),
                 qPrintable(items[0]));
        QVERIFY(!items[0].contains(QLatin1String("NoteGara")));
        QVERIFY(f.noteCosa().isEmpty());

        // A listed sub judice person travels with its name.
        n.assegnaTesserato(f.pubblicaGara(), true, QStringLiteral("700002"), QStringLiteral("A"));
        items = f.sincro();
        // Assigning 700002 to the occupied role replaces 700001 without clearing first. The space
        // in the name is percent-encoded on the item.
        QVERIFY2(contiene(items[1], { QStringLiteral("cosa=AssegnaNuovoTesserato"), QStringLiteral("Nome=SUB%20JUDICE"),
                                      QStringLiteral("Matricola=700002") }),
                 qPrintable(items[1]));

        // After both captains have signed: the note pairs ride on the item and a note is stored.
        f.firmaCapitani();
        // Publishing again after the signatures puts them in both the argument and the current
        // match; with the earlier Gara this would still look like an unsigned match.
        n.assegnaTesserato(f.pubblicaGara(), false, QStringLiteral("800001"), QStringLiteral("VA"));
        items = f.sincro();
        QVERIFY2(contiene(items[2], { QStringLiteral("NoteGara=1"), QStringLiteral("campo=SquadraOspiteMatricolaVA"),
                                      QStringLiteral("casa=0"), QStringLiteral("vars=") }),
                 qPrintable(items[2]));
        // The note's name is the action followed by the role code, here AssegnaTesserato plus VA.
        QCOMPARE(f.noteCosa(), QStringList { QStringLiteral("AssegnaTesseratoVA") });

        // Clearing: NULL in the row, "null" on the item, never a note.
        n.rimuoviTesserato(f.pubblicaGara(), false, QStringLiteral("VA"));
        QVERIFY(f.scalar(QStringLiteral("SELECT GaraSquadraOspiteMatricolaVA FROM tblGara")).isNull());
        QVERIFY(!f.ts->get<CurrentGaraProvider>().state()->squadraOspiteMatricolaVA);
        items = f.sincro();
        QVERIFY2(contiene(items[3], { QStringLiteral("cosa=AssegnaTesserato&"), QStringLiteral("Matricola=null") }), qPrintable(items[3]));
        QVERIFY(!items[3].contains(QLatin1String("NoteGara")));
        // Still the one note from the assignment, although the captains have signed.
        QCOMPARE(f.noteCosa().size(), 1);
        QVERIFY(!n.state().assegnazione(false, QStringLiteral("VA")));
    }

    // Follows one new doctor from adding to deletion, next to a registered one who must survive,
    // then tries role codes that cannot be used.
    void addTrimsAndDeleteOnlySubJudice()
    {
        RosterFixture f;
        f.persona(true, 9, QStringLiteral("DOTTORE REGISTRATO"), QStringLiteral("900001"));
        TesseratiNotifier& n = f.ts->get<TesseratiNotifier>();
        n.caricaDati(RosterFixture::garaId);
        n.aggiungiPersona(f.pubblicaGara(), true, QStringLiteral("  900002 "), QStringLiteral(" NUOVO MEDICO  "),
                          QStringLiteral("M"), QStringLiteral("12345"));
        QVERIFY(!n.state().errorMessage);
        // Joining the columns checks them in one go: in SQL a NULL in any of them would make the
        // whole text NULL and the comparison fail. The 1 shows that a person added by hand is
        // stored as sub judice, and 9 is the person type found from role M.
        QCOMPARE(f.scalar(QStringLiteral("SELECT PersonaNome || '|' || PersonaSJ || '|' || PersonaRifTipoPersona || '|' || "
                                         "PersonaRiferimentoCamp3 FROM tblPersona WHERE PersonaMatricola = '900002'"))
                     .toString(),
                 QStringLiteral("NUOVO MEDICO|1|9|12345"));
        // Adding a person also assigns it: the trimmed number is in the role's column without a
        // separate call.
        QCOMPARE(f.scalar(QStringLiteral("SELECT GaraSquadraCasaMatricolaM FROM tblGara")).toString(), QStringLiteral("900002"));
        QCOMPARE(n.state().assegnazione(true, QStringLiteral("M"))->nome, QStringLiteral("NUOVO MEDICO"));
        QVERIFY2(contiene(f.sincro().last(), { QStringLiteral("cosa=AssegnaNuovoTesserato"), QStringLiteral("Nome=NUOVO%20MEDICO"),
                                               QStringLiteral("Matricola=900002&") }),
                 qPrintable(f.sincro().last()));

        // Only sub judice rows go; the item names the role's column.
        n.eliminaPersona(f.pubblicaGara(), true, QStringLiteral("900001"), QStringLiteral("M"));
        n.eliminaPersona(f.pubblicaGara(), true, QStringLiteral("900002"), QStringLiteral("M"));
        // Two persons of type 9 existed; the registered 900001 is the one left.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblPersona WHERE PersonaRifTipoPersona = 9")).toInt(), 1);
        QVERIFY(contiene(f.sincro().last(), { QStringLiteral("cosa=EliminaTesserato"), QStringLiteral("campo=SquadraCasaMatricolaM"),
                                              QStringLiteral("Matricola=900002") }));
        QCOMPARE(f.sincro().size(), 3);

        // A code without a person type does nothing at all; a person type without a staff column
        // ("Atl") is refused before anything is written.
        const int prima = f.sincro().size();
        n.aggiungiPersona(f.pubblicaGara(), true, QStringLiteral("1"), QStringLiteral("X Y"), QStringLiteral("ZZ"));
        n.eliminaPersona(f.pubblicaGara(), true, QStringLiteral("900001"), QStringLiteral("ZZ"));
        QCOMPARE(f.sincro().size(), prima);
        n.aggiungiPersona(f.pubblicaGara(), true, QStringLiteral("555"), QStringLiteral("ATLETA NUOVO"), QStringLiteral("Atl"));
        // The person type of "Atl" is known, so this call gets further than "ZZ" and reports an
        // error, where "ZZ" is ignored silently.
        QVERIFY(n.state().errorMessage.value_or(QString()).startsWith(QStringLiteral("Errore aggiunta persona: ")));
        // No person row was left behind by the refused role.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblPersona WHERE PersonaMatricola = '555'")).toInt(), 0);
        QCOMPARE(f.sincro().size(), prima);
    }

    // A change whose queued item or match note cannot be stored leaves nothing behind: the match
    // row, the persons, the queue, the notes and the current match are as before.
    void queueFailureWritesNothing_data()
    {
        // Each row names the write to try (0 assign, 1 remove, 2 add, 3 delete), the trigger that
        // makes it fail and the start of the expected error. Removal has no row for the notes
        // trigger, since clearing a role writes no note.
        QTest::addColumn<int>("scrittura");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("prefisso");
        // RAISE(ABORT) fails the INSERT itself, so the error arises in the middle of the change,
        // after the call has passed its own checks.
        const QString coda = QStringLiteral("CREATE TRIGGER rifiuta BEFORE INSERT ON tblSincro "
                                            "BEGIN SELECT RAISE(ABORT, 'coda non scrivibile'); END");
        const QString nota = QStringLiteral("CREATE TRIGGER rifiuta BEFORE INSERT ON tblNoteGara "
                                            "BEGIN SELECT RAISE(ABORT, 'nota non scrivibile'); END");
        QTest::newRow("assegna, coda") << 0 << coda << "Errore assegnazione tesserato: ";
        QTest::newRow("assegna, nota") << 0 << nota << "Errore assegnazione tesserato: ";
        QTest::newRow("rimuovi, coda") << 1 << coda << "Errore rimozione tesserato: ";
        QTest::newRow("nuova persona, coda") << 2 << coda << "Errore aggiunta persona: ";
        QTest::newRow("nuova persona, nota") << 2 << nota << "Errore aggiunta persona: ";
        QTest::newRow("elimina persona, coda") << 3 << coda << "Errore eliminazione persona: ";
    }
    // The setup is chosen so that each of the four writes would succeed without the trigger;
    // otherwise an early refusal would pass for a rollback.
    void queueFailureWritesNothing()
    {
        QFETCH(int, scrittura);
        QFETCH(QString, trigger);
        QFETCH(QString, prefisso);
        RosterFixture f;
        f.persona(true, 3, QStringLiteral("DIRIGENTE UNO"), QStringLiteral("300001"));
        TesseratiNotifier& n = f.ts->get<TesseratiNotifier>();
        n.caricaDati(RosterFixture::garaId);
        // Signed captains make an assignment write a note, without which the notes trigger would
        // never fire.
        f.firmaCapitani();
        // Deletion touches sub judice persons only, so the person must be one for case 3 to have a
        // row to delete.
        f.exec(QStringLiteral("UPDATE tblPersona SET PersonaSJ = 1 WHERE PersonaMatricola = '300001'"));
        // Fills role A, so that case 1 has an assignment to remove.
        f.exec(QStringLiteral("UPDATE tblGara SET GaraSquadraCasaMatricolaA = '300001'"));
        const Gara g = f.pubblicaGara();
        // A snapshot of what a write could change. COALESCE keeps a NULL column from turning the
        // joined text into NULL. With D empty and A filled the first value is "-|300001", followed
        // by one person, no queued items and no notes.
        const auto stato = [&] {
            return QVariantList{f.scalar(QStringLiteral("SELECT COALESCE(GaraSquadraCasaMatricolaD, '-') || '|' || COALESCE(GaraSquadraCasaMatricolaA, '-') FROM tblGara")),
                                f.scalar(QStringLiteral("SELECT COUNT(*) FROM tblPersona")),
                                f.sincro().size(), f.noteCosa().size()};
        };
        const QVariantList prima = stato();
        // Installed after the snapshot, so the setup above is not affected by it.
        f.exec(trigger);
        switch (scrittura) {
        case 0:
            n.assegnaTesserato(g, true, QStringLiteral("300001"), QStringLiteral("D"));
            break;
        case 1:
            n.rimuoviTesserato(g, true, QStringLiteral("A"));
            break;
        case 2:
            n.aggiungiPersona(g, true, QStringLiteral("555"), QStringLiteral("MEDICO NUOVO"), QStringLiteral("M"));
            break;
        case 3:
            n.eliminaPersona(g, true, QStringLiteral("300001"), QStringLiteral("D"));
            break;
        }
        QVERIFY(n.state().errorMessage.value_or(QString()).startsWith(prefisso));
        // Case 2 shows the most here: its new person, the role's column and the queued item must
        // all be missing together.
        QCOMPARE(stato(), prima);
        QCOMPARE(*f.ts->get<CurrentGaraProvider>().state(), g); // the current match is not changed either
        QVERIFY(!n.state().assegnazione(true, QStringLiteral("D"))); // not reloaded
    }

    // Readiness is 1 until both teams have a coach and 0 from then on. The steps add one value at
    // a time: nothing, the home coach, an empty away number, then a real one.
    void readinessAndReset()
    {
        Gara g;
        QCOMPARE(TesseratiNotifier::validazioneStatus(g), 1);
        g.squadraCasaMatricolaA = QStringLiteral("1");
        QCOMPARE(TesseratiNotifier::validazioneStatus(g), 1);
        // An empty text counts as no coach, just like an unset value.
        g.squadraOspiteMatricolaA = QString();
        QCOMPARE(TesseratiNotifier::validazioneStatus(g), 1);
        g.squadraOspiteMatricolaA = QStringLiteral("2");
        // A missing deputy does not hold readiness back.
        g.squadraCasaMatricolaVA = std::nullopt;
        QCOMPARE(TesseratiNotifier::validazioneStatus(g), 0);

        QCOMPARE(TesseratiNotifier::copyGaraWithMatricola(g, QStringLiteral("AP"), false, QStringLiteral("7")).squadraOspiteMatricolaAP,
                 std::optional<QString>(QStringLiteral("7")));
        // An unknown role gives back an equal match, not an error.
        QCOMPARE(TesseratiNotifier::copyGaraWithMatricola(g, QStringLiteral("XX"), false, QStringLiteral("7")), g);
        // Column names cannot be bound as SQL values, so a role must match a known code exactly; a
        // text that merely begins with one yields no column.
        QVERIFY(!RuoliStaff::colonna(true, QStringLiteral("Atl; DROP TABLE tblGara")));

        RosterFixture f;
        TesseratiNotifier& n = f.ts->get<TesseratiNotifier>();
        n.caricaDati(RosterFixture::garaId);
        QVERIFY(!n.state().personeCasa.isEmpty());
        // The reference n is read again after the reset, so the notifier has to be emptied in
        // place and not replaced.
        f.ts->resetPlatformBound();
        QVERIFY(n.state().personeCasa.isEmpty());
        QVERIFY(!n.state().isLoading && !n.state().errorMessage);
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTesseratiProvider)
#include "test_tesserati_provider.moc"
