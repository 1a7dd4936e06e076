// The athletes state holder on a real database with the queue recorded: what each write leaves in
// the tables, which items it queues, when match notes appear, and what the loads publish.

#include "giocatori_fixture.h"

#include <QCoroTask>
#include <QtTest>

namespace {

// Runs the event loop until the coroutine has finished, so a test can check tables and state on
// the very next line. The task is taken as an rvalue because it is moved into the wait.
template <typename T>
void attendi(QCoro::Task<T>&& t)
{
    QCoro::waitFor(std::move(t));
}

} // namespace

// Each test builds its own GiocatoriFixture, so rows, queued items and notes are set up and
// counted per test. Loads are plain calls, while the writes are coroutines and go through
// attendi().
class TestGiocatoriProvider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void caricaDati()
    {
        GiocatoriFixture f;
        // H2 is inserted before X9, yet the list is expected as X9 then H2, that is by shirt
        // number: 3 before 9. X9 has no person row and covers the case of an athlete unknown to
        // the registry.
        f.exec(QStringLiteral("INSERT INTO tblAtleta (AtletaMatricola, AtletaRifGara, AtletaCasa, AtletaNumeroMaglia, AtletaCapitano, "
                              "AtletaLibero1, AtletaLibero2, AtletaInfortunato) VALUES ('H2', ?, 1, 9, 1, 0, 0, 0), "
                              "('X9', ?, 1, 3, 0, 0, 0, 0), ('H1', ?, 0, 4, 0, 0, 0, 0)"),
               {f.kGara, f.kGara, f.kGara});
        f.exec(QStringLiteral("INSERT INTO tblRegolaAtleti (RegolaAtletiRifGara, RegolaAtletiTipoUnder, RegolaAtletiAnno) VALUES (?, 1, 2008)"),
               {f.kGara});
        f.giocatori.caricaDati(f.kGara);
        const auto& s = f.giocatori.state();
        QCOMPARE(s.garaId, std::optional<qint64>(f.kGara));
        QVERIFY(!s.isLoading);
        QVERIFY(!s.errorMessage);
        // Each entry reads as matricola, colon, shirt number, then C, L1 or L2 for the flags that
        // are set: "H2:9C" is H2 with shirt 9, captain.
        QCOMPARE(f.atleti(true), (QStringList{"X9:3", "H2:9C"}));
        // No registered person: empty name, no birth date, no sex, not sub judice.
        QCOMPARE(s.atletiCasa.at(0).personaNome, QString());
        QVERIFY(!s.atletiCasa.at(0).personaSesso);
        // H1 is registered in both teams: the away athlete shows once, with its own team's person.
        QCOMPARE(f.atleti(false), (QStringList{"H1:4"}));
        QCOMPARE(s.atletiOspite.at(0).personaNome, QStringLiteral("ROSSI OMONIMO"));
        // The home athlete H1 stays available while the away team has an H1 on its scoresheet.
        QCOMPARE(f.disponibili(true), (QStringList{"H3", "H1"}));
        QCOMPARE(f.disponibili(false), (QStringList{"O1"}));
        QCOMPARE(s.archivioCasa.size(), 2);
        QCOMPARE(s.archivioCasa.at(0).nome, QStringLiteral("ALFA")); // by name
        QCOMPARE(s.regoleAtleti.size(), 1);

        // Reloading the same match keeps the lists while loading; another match empties them.
        QList<GiocatoriState> pubblicati;
        // Copies the state at every signal, because state() afterwards shows only the final one
        // and the loading step would be lost.
        connect(&f.giocatori, &GiocatoriNotifier::changed, this, [&] { pubblicati << f.giocatori.state(); });
        f.giocatori.caricaDati(f.kGara);
        // One load publishes twice: first with isLoading set, then with the result.
        QCOMPARE(pubblicati.size(), 2);
        QVERIFY(pubblicati.at(0).isLoading);
        QCOMPARE(pubblicati.at(0).atletiCasa.size(), 2);
        pubblicati.clear();
        f.giocatori.caricaDati(-6);
        QVERIFY(pubblicati.at(0).isLoading);
        QVERIFY(pubblicati.at(0).atletiCasa.isEmpty());
        // The match id is cleared together with the lists while another match loads, and is set to
        // the new one only once the load has ended.
        QVERIFY(!pubblicati.at(0).garaId);
        QCOMPARE(f.giocatori.state().garaId, std::optional<qint64>(-6));
    }

    void caricaDatiFallito()
    {
        // The first load succeeds and fills the lists; without it the last check could not tell
        // kept lists from lists that were never filled.
        GiocatoriFixture f;
        f.giocatori.caricaDati(f.kGara);
        // With the database closed the second load has to fail. It must still end the loading
        // state and publish its error.
        f.db.closePlatformDatabase();
        f.giocatori.caricaDati(f.kGara);
        QVERIFY(!f.giocatori.state().isLoading);
        QVERIFY(f.giocatori.state().errorMessage->startsWith(QStringLiteral("Errore caricamento giocatori: ")));
        QCOMPARE(f.giocatori.state().disponibiliCasa.size(), 3); // lists as the start of the load left them
    }

    void aggiungiEModifica()
    {
        GiocatoriFixture f;
        f.giocatori.caricaDati(f.kGara);
        const Gara g = f.gara();
        // The arguments are captain, home side, match, libero 1, libero 2, matricola and shirt
        // number. H1 becomes home captain here, so that H2 can take the flag from it below.
        attendi(f.giocatori.aggiungiAReferto(true, true, g, false, false, QStringLiteral("H1"), 7));
        attendi(f.giocatori.aggiungiAReferto(false, false, g, false, false, QStringLiteral("O1"), 1));
        attendi(f.giocatori.aggiungiAReferto(true, false, g, false, false, QStringLiteral("O1x"), 2));
        // A new captain takes the flag from the team's previous captain only.
        attendi(f.giocatori.aggiungiAReferto(true, true, g, true, false, QStringLiteral("H2"), 8));
        // H1 has lost its C to H2, while O1x keeps its own because it plays for the away team.
        QCOMPARE(f.atleti(true), (QStringList{"H1:7", "H2:8CL1"}));
        QCOMPARE(f.atleti(false), (QStringList{"O1:1", "O1x:2C"}));
        QCOMPARE(f.disponibili(true), (QStringList{"H3"}));
        QCOMPARE(f.rows(QStringLiteral("SELECT AtletaInfortunato, AtletaEscluso FROM tblAtleta WHERE AtletaMatricola = 'H1'")),
                 (QList<QVariantList>{{0, 0}}));

        auto items = f.items();
        // Four additions give four items: taking the captain flag from H1 changes its row but
        // queues nothing of its own.
        QCOMPARE(items.size(), 4);
        // Before the signatures the items carry no note and no note is stored. Home is "B" here.
        QCOMPARE(GiocatoriFixture::corpo(items.at(0)), QStringLiteral("cosa=InsertAtleta&Casa=1&Matricola=H1&NumeroMaglia=7&C=1&L1=0&L2=0"));
        QCOMPARE(GiocatoriFixture::corpo(items.at(3)), QStringLiteral("cosa=InsertAtleta&Casa=1&Matricola=H2&NumeroMaglia=8&C=1&L1=1&L2=0"));
        QVERIFY(f.note().isEmpty());

        // Changing an athlete: flags as passed (own libero-2 flag kept as passed), others lose
        // the flags being set; the sex goes only to the person row.
        attendi(f.giocatori.modificaAtleta(false, true, g, true, true, QStringLiteral("H1"), 11, QStringLiteral("F")));
        // H2 loses L1, which is now set on H1, but keeps C because the captain flag was passed as
        // false. The order changes too, since H1 moved from shirt 7 to 11.
        QCOMPARE(f.atleti(true), (QStringList{"H2:8C", "H1:11L1L2"}));
        // Home persons have PersonaCasa 1 and away ones 0, so the descending order puts the home
        // row at index 0 and the away row at index 1.
        const auto sessi = f.rows(QStringLiteral("SELECT PersonaSesso FROM tblPersona WHERE PersonaMatricola = 'H1' ORDER BY PersonaCasa DESC"));
        QCOMPARE(sessi.at(0).at(0).toString(), QStringLiteral("F"));
        QVERIFY(sessi.at(1).at(0).isNull()); // the away person of the same matricola is untouched
        items = f.items();
        QCOMPARE(items.size(), 5);
        QCOMPARE(GiocatoriFixture::corpo(items.last()),
                 QStringLiteral("cosa=ModificaAtleta&Casa=1&Matricola=H1&NumeroMaglia=11&C=0&L1=1&xL1=&L2=1"));
    }

    void rimuoviEdElimina()
    {
        GiocatoriFixture f;
        f.giocatori.caricaDati(f.kGara);
        const Gara g = f.gara();
        attendi(f.giocatori.aggiungiAReferto(false, true, g, false, false, QStringLiteral("H1"), 7));
        attendi(f.giocatori.aggiungiAReferto(false, true, g, false, false, QStringLiteral("H2"), 8));
        // Taking an athlete off the scoresheet deletes only the match row: the person stays, so H1
        // is back among the available ones.
        attendi(f.giocatori.rimuoviDaReferto(true, g, QStringLiteral("H1")));
        QCOMPARE(f.atleti(true), (QStringList{"H2:8"}));
        QCOMPARE(f.disponibili(true), (QStringList{"H3", "H1"}));
        // Deleting goes further and removes the person as well, so H2 does not return to the
        // available list as H1 did.
        attendi(f.giocatori.eliminaAtleta(true, g, QStringLiteral("H2")));
        QVERIFY(f.atleti(true).isEmpty());
        QCOMPARE(f.disponibili(true), (QStringList{"H3", "H1"}));
        // The away person with the same matricola is untouched.
        QCOMPARE(f.rows(QStringLiteral("SELECT COUNT(*) FROM tblPersona WHERE PersonaMatricola = 'H2'")), (QList<QVariantList>{{0}}));
        // Two rows are left for H1, the home and the away person: removal from the scoresheet
        // touched neither.
        QCOMPARE(f.rows(QStringLiteral("SELECT COUNT(*) FROM tblPersona WHERE PersonaMatricola = 'H1'")), (QList<QVariantList>{{2}}));
        const auto items = f.items();
        // Items 0 and 1 are the two additions above, so the removal is at 2 and the deletion at 3.
        QCOMPARE(GiocatoriFixture::corpo(items.at(2)), QStringLiteral("cosa=TogliAtleta&Casa=1&Matricola=H1"));
        QCOMPARE(GiocatoriFixture::corpo(items.at(3)), QStringLiteral("cosa=EliminaAtleta&Casa=1&Matricola=H2"));
    }

    void personaSubJudice()
    {
        GiocatoriFixture f;
        f.giocatori.caricaDati(f.kGara);
        // The matricola and the name are passed with spaces around them on purpose: the row and
        // the items must hold them trimmed.
        attendi(f.giocatori.aggiungiPersonaSJ(false, false, QStringLiteral("15/3/2009"), f.gara(), false, false,
                                              QStringLiteral(" 9001 "), QStringLiteral(" NUOVO ATLETA "), 12, QStringLiteral("F")));
        // The birth date is stored as it was typed, 15/3/2009; only the queued item carries it
        // converted, as '20090315'.
        QCOMPARE(f.rows(QStringLiteral("SELECT PersonaSJ, PersonaCasa, PersonaNome, PersonaMatricola, PersonaSesso, PersonaDataNascita, "
                                       "PersonaComitato, PersonaRifTipoPersona FROM tblPersona WHERE PersonaMatricola = '9001'")),
                 (QList<QVariantList>{{1, 0, "NUOVO ATLETA", "9001", "F", "15/3/2009", "", 1}}));
        QCOMPARE(f.atleti(false), (QStringList{"9001:12"}));
        QVERIFY(f.giocatori.state().atletiOspite.at(0).personaSJ);
        const auto items = f.items();
        // One call does two writes, the person and then its place on the scoresheet, and queues
        // one item for each in that order.
        QCOMPARE(items.size(), 2);
        QCOMPARE(GiocatoriFixture::corpo(items.at(0)),
                 QStringLiteral("cosa=InsertPersonaSJ&RifTipoPersona=1&Nome=NUOVO ATLETA&Matricola=9001&Casa=0&Sesso=F&DataNascita='20090315'"));
        QCOMPARE(GiocatoriFixture::corpo(items.at(1)), QStringLiteral("cosa=InsertAtleta&Casa=0&Matricola=9001&NumeroMaglia=12&C=0&L1=0&L2=0"));
        QVERIFY(f.note().isEmpty());
    }

    // Notes ride on the items and are stored only once both captains have signed.
    void noteDopoLeFirme()
    {
        GiocatoriFixture f;
        f.giocatori.caricaDati(f.kGara);
        // A single signature is not enough: the addition that follows is queued without note
        // fields and stores no note.
        f.firmaCapitani(true, false);
        attendi(f.giocatori.aggiungiAReferto(false, true, f.gara(), false, false, QStringLiteral("H1"), 7));
        QCOMPARE(f.items().size(), 1);
        QVERIFY(!GiocatoriFixture::corpo(f.items().last()).contains(QStringLiteral("NoteGara")));
        QVERIFY(f.note().isEmpty());

        f.firmaCapitani(true, true);
        // The match is fetched after both signatures, because the writes receive it as an
        // argument.
        const Gara g = f.gara();
        attendi(f.giocatori.aggiungiAReferto(true, true, g, false, false, QStringLiteral("H2"), 8));
        attendi(f.giocatori.modificaAtleta(false, true, g, false, false, QStringLiteral("H2"), 10, std::nullopt));
        attendi(f.giocatori.rimuoviDaReferto(true, g, QStringLiteral("H1")));
        attendi(f.giocatori.eliminaAtleta(true, g, QStringLiteral("H3")));
        attendi(f.giocatori.aggiungiPersonaSJ(false, false, QStringLiteral("15/3/2009"), g, false, false, QStringLiteral("9001"),
                                              QStringLiteral("NUOVO ATLETA"), 12, std::nullopt));
        const auto items = f.items();
        // One item from before the signatures, then one each for the addition, the change, the
        // removal and the deletion, and two for the sub judice person: 1 + 4 + 2 = 7.
        QCOMPARE(items.size(), 7);
        // The note fields sit between the action name and the item's own parameters, which follow
        // unchanged. The same values therefore appear twice, once inside vars and once as
        // parameters.
        QCOMPARE(GiocatoriFixture::corpo(items.at(1)),
                 QStringLiteral("cosa=InsertAtleta&NoteGara=1&SetNumero=null&Punteggio=null&ab=B"
                                "&vars=Nome=BIANCHI LUCA&Matricola=H2&NumeroMaglia=8&C=1&L1=0&L2=0"
                                "&Casa=1&Matricola=H2&NumeroMaglia=8&C=1&L1=0&L2=0"));
        // The note of a change has no name in it, unlike that of an addition.
        QVERIFY(GiocatoriFixture::corpo(items.at(2)).contains(QStringLiteral("&vars=Matricola=H2&NumeroMaglia=10&C=0&L1=0&L2=0&")));
        QVERIFY(GiocatoriFixture::corpo(items.at(3)).contains(QStringLiteral("&vars=AtletaMatricola=H1&")));
        // Away side of a match whose home letter is "B": "A".
        QVERIFY(GiocatoriFixture::corpo(items.at(5)).contains(
            QStringLiteral("&ab=A&vars=Nome=NUOVO ATLETA&Matricola=9001&DataNascita='20090315'&")));
        // Six notes for the last six items, none for the first addition. Each reads action, home
        // flag, team letter and vars. The birth date stays as typed here, while the item for the
        // same person has '20090315'.
        QCOMPARE(f.note(), (QStringList{
                               "InsertAtleta|1|B|Nome=BIANCHI LUCA&Matricola=H2&NumeroMaglia=8&C=1&L1=0&L2=0",
                               "ModificaAtleta|1|B|Matricola=H2&NumeroMaglia=10&C=0&L1=0&L2=0",
                               "TogliAtleta|1|B|AtletaMatricola=H1",
                               "EliminaAtleta|1|B|AtletaMatricola=H3",
                               "InsertPersonaSJ|0|A|Nome=NUOVO ATLETA&Matricola=9001&DataNascita=15/3/2009",
                               "InsertAtleta|0|A|Nome=NUOVO ATLETA&Matricola=9001&NumeroMaglia=12&C=0&L1=0&L2=0",
                           }));
    }

    // A write whose queued item or match note cannot be stored leaves nothing behind: no row, no
    // item, no note; it fails with its text and nothing is reloaded.
    void scritturaFallita_data()
    {
        // Selects the write in the switch of scritturaFallita(): 0 adds, 1 adds a sub judice
        // person, 2 changes, 3 removes, 4 deletes. The prefix in the same row must be the one of
        // that write.
        QTest::addColumn<int>("scrittura");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("prefisso");
        // In SQLite, RAISE(ABORT) undoes only the statement that failed and leaves an open
        // transaction as it is. Rows written earlier by the same operation therefore disappear
        // only if the operation itself rolls back.
        const QString coda = QStringLiteral("CREATE TRIGGER rifiuta BEFORE INSERT ON tblSincro "
                                            "BEGIN SELECT RAISE(ABORT, 'coda non scrivibile'); END");
        // The second item of the write fails: the first one, already stored, goes too.
        const QString secondoItem = QStringLiteral("CREATE TRIGGER rifiuta BEFORE INSERT ON tblSincro "
                                                   "WHEN NEW.SincroDati LIKE '%cosa=InsertAtleta%' "
                                                   "BEGIN SELECT RAISE(ABORT, 'coda non scrivibile'); END");
        // Here the queue accepts its item and only the note is refused, so an item that was stored
        // must not survive either.
        const QString nota = QStringLiteral("CREATE TRIGGER rifiuta BEFORE INSERT ON tblNoteGara "
                                            "BEGIN SELECT RAISE(ABORT, 'nota non scrivibile'); END");
        QTest::newRow("aggiunta, coda") << 0 << coda << "Errore aggiunta atleta: ";
        QTest::newRow("aggiunta, nota") << 0 << nota << "Errore aggiunta atleta: ";
        // The trigger looks for InsertAtleta in the item, so the InsertPersonaSJ one passes and
        // the failure comes halfway through the operation.
        QTest::newRow("SJ, secondo item") << 1 << secondoItem << "Errore aggiunta atleta SJ: ";
        QTest::newRow("modifica, coda") << 2 << coda << "Errore modifica atleta: ";
        QTest::newRow("rimozione, nota") << 3 << nota << "Errore rimozione atleta: ";
        QTest::newRow("eliminazione, coda") << 4 << coda << "Errore eliminazione atleta: ";
    }
    void scritturaFallita()
    {
        QFETCH(int, scrittura);
        QFETCH(QString, trigger);
        QFETCH(QString, prefisso);
        GiocatoriFixture f;
        f.firmaCapitani(true, true); // notes are written too
        // H3 gives the change, the removal and the deletion a row to work on. It is also captain,
        // so the addition of H1 as captain would take its flag, and the failure has to leave that
        // flag in place.
        f.exec(QStringLiteral("INSERT INTO tblAtleta (AtletaMatricola, AtletaRifGara, AtletaCasa, AtletaNumeroMaglia, AtletaCapitano, "
                              "AtletaLibero1, AtletaLibero2, AtletaInfortunato) VALUES ('H3', ?, 1, 9, 1, 0, 0, 0)"),
               {f.kGara});
        f.giocatori.caricaDati(f.kGara);
        const Gara g = f.gara();
        // Takes a fresh snapshot of the tables at each call: whole rows for athletes and persons,
        // so that a changed flag or sex shows up, and counts for queue and notes. Ordering by id
        // keeps two snapshots comparable.
        const auto prima = [&] {
            return QList<QList<QVariantList>>{
                f.rows(QStringLiteral("SELECT * FROM tblAtleta ORDER BY AtletaId")),
                f.rows(QStringLiteral("SELECT * FROM tblPersona ORDER BY PersonaId")),
                f.rows(QStringLiteral("SELECT COUNT(*) FROM tblSincro")),
                f.rows(QStringLiteral("SELECT COUNT(*) FROM tblNoteGara")),
            };
        };
        const auto atteso = prima();
        const QStringList atleti = f.atleti(true);
        // The trigger is created after the load and the first snapshot, so that only the write
        // under test runs into it.
        f.exec(trigger);
        int pubblicazioni = 0;
        // Connected after the initial load, so the counter sees only what the write publishes.
        connect(&f.giocatori, &GiocatoriNotifier::changed, this, [&] { ++pubblicazioni; });
        switch (scrittura) {
        case 0:
            attendi(f.giocatori.aggiungiAReferto(true, true, g, false, false, QStringLiteral("H1"), 7));
            break;
        case 1:
            attendi(f.giocatori.aggiungiPersonaSJ(false, true, QStringLiteral("15/3/2009"), g, false, false,
                                                  QStringLiteral("9001"), QStringLiteral("NUOVO ATLETA"), 12, std::nullopt));
            break;
        case 2:
            // This change would touch the shirt, the flags and, through the sex, the person row as
            // well, so the snapshot covers both tables.
            attendi(f.giocatori.modificaAtleta(false, true, g, true, false, QStringLiteral("H3"), 11, QStringLiteral("F")));
            break;
        case 3:
            attendi(f.giocatori.rimuoviDaReferto(true, g, QStringLiteral("H3")));
            break;
        case 4:
            attendi(f.giocatori.eliminaAtleta(true, g, QStringLiteral("H3")));
            break;
        }
        // value_or makes a missing error fail the check, instead of dereferencing an empty
        // optional.
        QVERIFY(f.giocatori.state().errorMessage.value_or(QString()).startsWith(prefisso));
        QCOMPARE(pubblicazioni, 1); // the error only: not reloaded
        QCOMPARE(prima(), atteso);
        // The published list must match as well as the tables: a failed write may not leave its
        // change in the state.
        QCOMPARE(f.atleti(true), atleti);
        QCOMPARE(*f.db.countSincronizzazioniPendenti(f.kGara), 0); // the count kept in memory agrees

        // The next load of the same match clears the error.
        f.giocatori.caricaDati(f.kGara);
        QVERIFY(!f.giocatori.state().errorMessage);
    }

    void scritturaSenzaDatabase()
    {
        GiocatoriFixture f;
        f.giocatori.caricaDati(f.kGara);
        // Fetched while the database is still open; the writes below need it after the close.
        const Gara g = f.gara();
        f.db.closePlatformDatabase();
        attendi(f.giocatori.eliminaAtleta(true, g, QStringLiteral("H1")));
        QVERIFY(f.giocatori.state().errorMessage->startsWith(QStringLiteral("Errore eliminazione atleta: ")));
        // A second write on the closed database replaces the earlier message with its own prefix.
        // Birth date and sex are both left out.
        attendi(f.giocatori.aggiungiPersonaSJ(false, true, std::nullopt, g, false, false, QStringLiteral("1"), QStringLiteral("A B"), 1,
                                              std::nullopt));
        QVERIFY(f.giocatori.state().errorMessage->startsWith(QStringLiteral("Errore aggiunta atleta SJ: ")));
    }

    void modificabileDopoFirme_data()
    {
        // Statement run once H1 is on the scoresheet, to create the situation the row describes;
        // empty means nothing is added.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("casa");
        QTest::addColumn<bool>("atteso");
        // Home is "B" in the fixture; the athlete is H1 with shirt 7.
        QTest::newRow("mai in campo") << "" << true << true;
        // The -5 in these statements has to be f.kGara, the match the question is asked about. The
        // formation is matched by team letter and shirt number, not by matricola.
        QTest::newRow("titolare") << "INSERT INTO tblFormazione (FormazioneRifGara, FormazioneSquadraAB, FormazioneSetNumero, FormazionePosizione, FormazioneNumeroMaglia) VALUES (-5, 'B', 2, 1, 7)" << true << false;
        QTest::newRow("titolare dell'altra squadra") << "INSERT INTO tblFormazione (FormazioneRifGara, FormazioneSquadraAB, FormazioneSetNumero, FormazionePosizione, FormazioneNumeroMaglia) VALUES (-5, 'A', 2, 1, 7)" << true << true;
        // Shirt 3 started and 7 is found only in the substitution column. The next two rows do the
        // same with the other two substitution columns, since any of them counts as having played.
        QTest::newRow("entrato in cambio") << "INSERT INTO tblFormazione (FormazioneRifGara, FormazioneSquadraAB, FormazioneSetNumero, FormazionePosizione, FormazioneNumeroMaglia, FormazioneCambioNumeroMaglia) VALUES (-5, 'B', 1, 1, 3, 7)" << true << false;
        QTest::newRow("cambio eccezionale") << "INSERT INTO tblFormazione (FormazioneRifGara, FormazioneSquadraAB, FormazioneSetNumero, FormazionePosizione, FormazioneNumeroMaglia, FormazioneCambioNumeroMagliaSZ) VALUES (-5, 'B', 1, 1, 3, 7)" << true << false;
        QTest::newRow("libero in campo") << "INSERT INTO tblFormazione (FormazioneRifGara, FormazioneSquadraAB, FormazioneSetNumero, FormazionePosizione, FormazioneNumeroMaglia, FormazioneCambioNumeroMagliaLibero) VALUES (-5, 'B', 1, 1, 3, 7)" << true << false;
        QTest::newRow("ingresso libero registrato") << "INSERT INTO tblScout (ScoutRifGara, ScoutSquadraSxAB, ScoutNumeroSet, ScoutDataOra, ScoutPuntiCasa, ScoutPuntiOspite, ScoutFormazioneCasaOffset, ScoutFormazioneOspiteOffset, ScoutPossessoPallaAB, ScoutRicorsivo, ScoutSquadra, ScoutAzioneTipo, ScoutAzioneVars) VALUES (-5, 'A', 1, '2026-01-10T18:30:00', 0, 0, 0, 0, 'A', 0, 'C', 'LI', 'AtletaId_In=7&AtletaId_Out=3')" << true << false;
        // 17 ends in 7 but is another shirt: the number has to be compared whole.
        QTest::newRow("ingresso libero di un'altra maglia") << "INSERT INTO tblScout (ScoutRifGara, ScoutSquadraSxAB, ScoutNumeroSet, ScoutDataOra, ScoutPuntiCasa, ScoutPuntiOspite, ScoutFormazioneCasaOffset, ScoutFormazioneOspiteOffset, ScoutPossessoPallaAB, ScoutRicorsivo, ScoutSquadra, ScoutAzioneTipo, ScoutAzioneVars) VALUES (-5, 'A', 1, '2026-01-10T18:30:00', 0, 0, 0, 0, 'A', 0, 'C', 'LI', 'AtletaId_In=17&AtletaId_Out=3')" << true << true;
        QTest::newRow("infortunato") << "UPDATE tblAtleta SET AtletaInfortunato = 1 WHERE AtletaMatricola = 'H1'" << true << false;
        // Sanctions are matched by matricola and side, 'C' for home and 'O' for away. The next row
        // has the same matricola on the other side and doesn't block the change.
        QTest::newRow("sanzionato") << "INSERT INTO tblSanzione (SanzioneRifGara, SanzioneRifTipoPersona, SanzioneTipo, SanzioneMatricola, SanzioneSquadra) VALUES (-5, 1, 'AV', 'H1', 'C')" << true << false;
        QTest::newRow("sanzione dell'altra squadra") << "INSERT INTO tblSanzione (SanzioneRifGara, SanzioneRifTipoPersona, SanzioneTipo, SanzioneMatricola, SanzioneSquadra) VALUES (-5, 1, 'AV', 'H1', 'O')" << true << true;
    }
    void modificabileDopoFirme()
    {
        QFETCH(QString, sql);
        QFETCH(bool, casa);
        QFETCH(bool, atteso);
        GiocatoriFixture f;
        f.giocatori.caricaDati(f.kGara);
        // Shirt 7 and matricola H1 must stay as they are here, because the statements in the rows
        // above name them.
        attendi(f.giocatori.aggiungiAReferto(false, true, f.gara(), false, false, QStringLiteral("H1"), 7));
        if (!sql.isEmpty()) {
            QSqlQuery q(f.db.database().value());
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        }
        // Nothing is reloaded after the statement, so the answer has to come from the tables and
        // not from the state loaded earlier.
        const auto r = f.giocatori.isAtletaModificabileDopoFirme(casa, f.kGara, QStringLiteral("H1"), 7);
        QVERIFY2(r.ok(), qPrintable(r.errorMessage()));
        QCOMPARE(r.value(), atteso);
    }

    void domandeSulRoster()
    {
        GiocatoriFixture f;
        f.giocatori.caricaDati(f.kGara);
        QCOMPARE(f.giocatori.validazioneStatus(f.gara()), 2); // both lists empty
        const Gara g = f.gara();
        attendi(f.giocatori.aggiungiAReferto(false, true, g, false, false, QStringLiteral("H1"), 7));
        // From here 17 is the shirt in use for H1 and 7 is free again, although AtletaNumeroMaglia
        // still holds 7.
        f.exec(QStringLiteral("UPDATE tblAtleta SET AtletaNumeroMagliaCambiato = 17 WHERE AtletaMatricola = 'H1'"));
        // The update went straight to the table, so it must be loaded before the questions below,
        // which take no match id and look at the loaded lists.
        f.giocatori.caricaDati(f.kGara);
        QVERIFY(f.giocatori.magliaDuplicata(17, true));
        QVERIFY(!f.giocatori.magliaDuplicata(7, true));
        QVERIFY(!f.giocatori.magliaDuplicata(17, false));
        // With its own matricola given, the athlete is left out of the search, so keeping the same
        // shirt is not reported as a duplicate.
        QVERIFY(!f.giocatori.magliaDuplicata(17, true, QStringLiteral("H1")));
        // H1 is alone and was added without the captain flag, so both rules fail; the errors are
        // collected together rather than stopping at the first.
        QCOMPARE(f.giocatori.validaGiocatori(true, g).errori,
                 (QStringList{"Servono almeno 6 giocatori regolari (attualmente 1)", "Nessun capitano designato"}));

        // Staff in role order; a role whose person has another type is left out.
        const auto staff = f.giocatori.caricaAltriTesserati(f.kGara, true);
        QVERIFY(staff.ok());
        QCOMPARE(staff->size(), 1);
        QCOMPARE(staff->at(0).nome, QStringLiteral("COACH CASA"));
        // A side without staff, or a match that doesn't exist, gives an empty list and not an
        // error.
        QVERIFY(f.giocatori.caricaAltriTesserati(f.kGara, false)->isEmpty());
        QVERIFY(f.giocatori.caricaAltriTesserati(12345, true)->isEmpty());
    }

    void resetAlCambioPiattaforma()
    {
        GiocatoriFixture f;
        // Loaded first, so that there is a match id and a list of available athletes for the reset
        // to clear.
        f.giocatori.caricaDati(f.kGara);
        f.ts->resetPlatformBound();
        QVERIFY(!f.giocatori.state().garaId);
        QVERIFY(f.giocatori.state().disponibiliCasa.isEmpty());
    }
};

QTEST_MAIN(TestGiocatoriProvider)
#include "test_giocatori_provider.moc"
