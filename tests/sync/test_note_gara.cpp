// Match notes: the pairs that ride on a roster change after the pre-match signatures, and the
// local copy of each note.
#include "providers/auth_provider.h"
#include "providers/gara_provider.h"
#include "providers/note_gara_provider.h"
#include "sync_fixture.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// Writes a set row straight into tblSet, bypassing the services. A failed QVERIFY here marks the
// test as failed but returns only from this helper, so the caller carries on.
void addSet(SyncFixture& f, qint64 gara, int numero, int casa, int ospite, bool iniziato)
{
    QSqlQuery q(*f.db->database());
    q.prepare("INSERT INTO tblSet (SetRifGara, SetNumero, SetSquadraSxAB, SetPossessoPallaAB, SetDecisivo, "
              "SetTerminato, SetStato, SetPuntiCasa, SetPuntiOspite, SetDataOraInizio) "
              "VALUES (?, ?, 'A', 'A', 0, 0, 0, ?, ?, ?)");
    q.addBindValue(gara);
    q.addBindValue(numero);
    q.addBindValue(casa);
    q.addBindValue(ospite);
    // The start time is the only column that tells a set in play from one waiting to begin:
    // SetTerminato and SetStato are 0 in both cases.
    q.addBindValue(iniziato ? QVariant(QStringLiteral("2026-01-10T18:30:00")) : QVariant());
    QVERIFY(q.exec());
}

// Sorted by identifier so that tests can compare notes by position.
QList<QVariantMap> note(SyncFixture& f)
{
    QList<QVariantMap> out;
    QSqlQuery q(*f.db->database());
    q.exec("SELECT * FROM tblNoteGara ORDER BY NoteGaraId");
    while (q.next())
        out << f.db->rowMap(q);
    return out;
}

// A match row with both captains' signatures, the state in which notes are made. A test removes
// one key to get a match that is not fully signed; `addGara` adds the status columns.
QVariantMap firmata(qint64 id, const char* casaAB = "A")
{
    return {{"GaraId", id},
            {"GaraSquadraCasaAB", casaAB},
            {"GaraSquadraCasaFirmaCapitano", "data:a"},
            {"GaraSquadraOspiteFirmaCapitano", "data:b"}};
}

} // namespace

// Each test builds its own SyncFixture and match rows, so identifiers can repeat between tests.
// None goes online: notes are checked through the returned pairs, the tblNoteGara rows and the
// providers' states.
class TestNoteGara : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingBeforeBothCaptainsSigned()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        auto row = firmata(1);
        // The home signature stays, so this shows that one captain alone is not enough.
        row.remove("GaraSquadraOspiteFirmaCapitano");
        const Gara g = f.addGara(row);
        auto& s = f.ts->get<NoteGaraService>();
        // Without both signatures the builder returns no pairs, yet the note call still reports
        // success: skipping a note is not an error, and it leaves no row.
        QVERIFY(!s.buildNoteGaraSyncParams(true, g, "x=1"));
        QVERIFY(s.notaTogliAtleta(true, g, "M1").ok());
        QCOMPARE(note(f).size(), 0);
    }

    // Set 1 always exists, started, at 25-20. With set 2 started at 14-12 the note refers to set
    // 2; with set 2 present but not started both values are null, not those of set 1; with set 1
    // alone it gives 1 and 25-20. The expected texts are the pairs' literals: the score carries
    // single quotes, the number and null do not.
    void context_data()
    {
        QTest::addColumn<bool>("second");      // a second set row exists
        QTest::addColumn<bool>("started");     // ... and has started
        QTest::addColumn<QString>("setNumero");
        QTest::addColumn<QString>("punteggio");
        QTest::newRow("in play") << true << true << "2" << "'14-12'";
        QTest::newRow("between sets") << true << false << "null" << "null";
        QTest::newRow("first set") << false << true << "1" << "'25-20'";
    }
    void context()
    {
        QFETCH(bool, second);
        QFETCH(bool, started);
        QFETCH(QString, setNumero);
        QFETCH(QString, punteggio);
        SyncFixture f;
        QVERIFY(f.ok);
        const Gara g = f.addGara(firmata(1, "B"));
        addSet(f, 1, 1, 25, 20, true);
        if (second)
            addSet(f, 1, 2, 14, 12, started);
        auto& s = f.ts->get<NoteGaraService>();
        const auto pairs = s.buildNoteGaraSyncParams(false, g, "AtletaMatricola=M1");
        QVERIFY(pairs);
        QCOMPARE(pairs->size(), 6);
        QCOMPARE((*pairs)[0], (std::pair<QString, QString>{"NoteGara", "1"}));
        // Only the shape of the timestamp is checked, quotes included, as in '20260110 18:30:00'.
        QVERIFY(QRegularExpression("^'\\d{8} \\d\\d:\\d\\d:\\d\\d'$").match((*pairs)[1].second).hasMatch());
        QCOMPARE((*pairs)[2], (std::pair<QString, QString>{"SetNumero", setNumero}));
        QCOMPARE((*pairs)[3], (std::pair<QString, QString>{"Punteggio", punteggio}));
        QCOMPARE((*pairs)[4], (std::pair<QString, QString>{"ab", "A"})); // away side, home is B
        QCOMPARE((*pairs)[5], (std::pair<QString, QString>{"vars", "AtletaMatricola=M1"}));

        // The same removal through the service call, which composes the "AtletaMatricola=M1" text
        // itself. Finding a single row afterwards also shows that building the pairs above stored
        // nothing.
        QVERIFY(s.notaTogliAtleta(false, g, "M1").ok());
        const auto rows = note(f);
        QCOMPARE(rows.size(), 1);
        const QVariantMap n = rows.first();
        QCOMPARE(n.value("NoteGaraRifGara").toLongLong(), 1);
        QCOMPARE(n.value("NoteGaraRifUtente").toLongLong(), 0); // no account
        QCOMPARE(n.value("NoteGaraCosa").toString(), QStringLiteral("TogliAtleta"));
        QCOMPARE(n.value("NoteGaraCasa").toInt(), 0);
        QCOMPARE(n.value("NoteGaraAB").toString(), QStringLiteral("A"));
        QCOMPARE(n.value("NoteGaraVars").toString(), QStringLiteral("AtletaMatricola=M1"));
        // The local copy holds plain values, not the literals of the pairs: '14-12' is stored as
        // 14-12, and a null reads back as an empty string instead of the word "null".
        QCOMPARE(n.value("NoteGaraSetNumero").toString(), setNumero == "null" ? QString() : setNumero);
        QString copia = punteggio;
        copia.remove('\'');
        QCOMPARE(n.value("NoteGaraPunteggio").toString(), punteggio == "null" ? QString() : copia);
    }

    void kindsAndDetails()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        // The account has to be published before the notes are made: each row below must carry its
        // utenteId, 55, where a note made without an account carries 0.
        AuthState st;
        Account a;
        a.valido = 1;
        a.utenteId = 55;
        st.account = a;
        f.ts->get<AuthNotifier>().publish(st);
        const Gara g = f.addGara(firmata(1));
        auto& s = f.ts->get<NoteGaraService>();
        QVERIFY(s.notaAssegnaTesserato(true, g, "T1", "Rossi Anna", "VA").ok());
        QVERIFY(s.notaInsertPersonaSJ(true, g, "M9", "D'Angelo", "5/3/2001", "M").ok());
        QVERIFY(s.notaInsertPersonaSJ(false, std::nullopt, g, "M8", "Bianchi", std::nullopt).ok());
        // The three flags end up as C, L1 and L2 in that order: true, false, true gives
        // C=1&L1=0&L2=1. The next call uses the opposite values, so a swapped or fixed flag would
        // show.
        QVERIFY(s.notaInsertAtleta(true, g, "M9", "D'Angelo", 7, true, false, true).ok());
        QVERIFY(s.notaModificaAtleta(true, g, "M9", 8, false, true, false).ok());
        QVERIFY(s.notaEliminaAtleta(false, g, "M8").ok());
        QVERIFY(s.notaModificaFormazioneAtleta(true, g, 12, 7).ok());
        const auto rows = note(f);
        QStringList kinds, vars;
        for (const auto& r : rows) {
            kinds << r.value("NoteGaraCosa").toString();
            vars << r.value("NoteGaraVars").toString();
            QCOMPARE(r.value("NoteGaraRifUtente").toLongLong(), 55);
        }
        // The role is appended to the kind, so "VA" gives AssegnaTesseratoVA; the other kinds are
        // fixed words.
        QCOMPARE(kinds, (QStringList{"AssegnaTesseratoVA", "InsertPersonaSJ", "InsertPersonaSJ", "InsertAtleta",
                                     "ModificaAtleta", "EliminaAtleta", "ModificaFormazioneAtleta"}));
        // Values go in as they are, with the space in "Rossi Anna" and the apostrophe in
        // "D'Angelo" unescaped. The third text stops after Matricola: a missing birth date or sex
        // drops its pair instead of leaving it empty.
        QCOMPARE(vars, (QStringList{"Nome=Rossi Anna&Matricola=T1",
                                    "Nome=D'Angelo&Matricola=M9&DataNascita=5/3/2001&Sesso=M",
                                    "Nome=Bianchi&Matricola=M8",
                                    "Nome=D'Angelo&Matricola=M9&NumeroMaglia=7&C=1&L1=0&L2=1",
                                    "Matricola=M9&NumeroMaglia=8&C=0&L1=1&L2=0",
                                    "AtletaMatricola=M8",
                                    "AtletaId_In=12&AtletaId_Out=7"}));
    }

    // Covers both ways the providers change: at once when the current match is set, and later,
    // from the event loop, when a note is added to it.
    void countAndListFollowTheCurrentMatch()
    {
        SyncFixture f;
        QVERIFY(f.ok);
        const Gara a = f.addGara(firmata(1));
        const Gara b = f.addGara(firmata(2));
        auto& count = f.ts->get<NoteGaraCountProvider>();
        auto& list = f.ts->get<NoteGaraListProvider>();
        auto& s = f.ts->get<NoteGaraService>();
        QCOMPARE(count.state(), 0);
        QVERIFY(s.notaTogliAtleta(true, a, "M1").ok());
        QVERIFY(s.notaTogliAtleta(true, a, "M2").ok());
        QVERIFY(s.notaTogliAtleta(true, b, "M3").ok());
        QCOMPARE(count.state(), 0); // no current match
        // Setting the match must refresh both states before the next line runs, as no event loop
        // turns in between. Of the three stored notes only the two of this match count, oldest
        // first, so index 1 is M2.
        f.ts->get<CurrentGaraProvider>().set(a);
        QCOMPARE(count.state(), 2);
        QCOMPARE(list.state().size(), 2);
        QCOMPARE(*list.state()[1].vars, QStringLiteral("AtletaMatricola=M2"));
        QVERIFY(s.notaTogliAtleta(true, a, "M4").ok());
        // Published from the event loop, after the transaction the note belongs to.
        QTRY_COMPARE(count.state(), 3);
        // Read without a further wait, so the list must already be up to date when the count
        // reaches 3.
        QCOMPARE(list.state().size(), 3);
        // The second match has only M3, stored while no match was current.
        f.ts->get<CurrentGaraProvider>().set(b);
        QCOMPARE(count.state(), 1);
        f.ts->get<CurrentGaraProvider>().set(std::nullopt);
        QCOMPARE(list.state().size(), 0);
    }
};

// A QCoreApplication is enough: the tests use no widgets, but QTRY_COMPARE needs an event loop to
// receive the delayed update.
QTEST_GUILESS_MAIN(TestNoteGara)
#include "test_note_gara.moc"
