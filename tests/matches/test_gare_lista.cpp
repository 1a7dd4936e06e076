// The match list holder on a real database: loading, choosing, restoring the choice, deleting a
// match with all its rows, the deletion consent asked of the fake portal, the test matches, and
// the portal browsing holder.
#include "gare_fixture.h"
#include "providers/config_provider.h"

namespace {

// Binds in the order of the placeholders, not of the parameters: the portal identifier and the
// state go before the date and the number. The defaults give a match in state 0 with a NULL marker
// and no portal identifier. A failed QVERIFY here returns only from this helper; the calling test
// is marked failed but runs on.
void inserisci(GareFixture& f, qint64 id, const QString& dataOra, qint64 numero, qint64 stato = 0,
               const QVariant& marker = QVariant(), const QVariant& idPortale = QVariant())
{
    QVERIFY(f.db->execute(QStringLiteral("INSERT INTO tblGara (GaraId, GaraIdPortale, GaraRifStatoReferto, GaraStato, "
                                         "GaraDataOra, GaraNumero, GaraCodiceSbloccoReferto) VALUES (?, ?, ?, 0, ?, ?, ?)"),
                          {id, idPortale, stato, dataOra, numero, marker}));
}

// Keeps the order of the list as the holder publishes it, so comparing the result with a literal
// list checks the sorting as well as the content.
QList<qint64> ids(const GareState& s)
{
    QList<qint64> out;
    for (const Gara& g : s.gare)
        out << g.id;
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// of the same name. Tests that need the database build their own GareFixture, so they can count
// whole tables without rows left by another test.
class TestGareLista : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void caricaInOrdineDiDataENumero()
    {
        GareFixture f;
        // Loading with no matches must end in an empty list, not in an error.
        f.gare->caricaGare();
        QVERIFY(f.gare->state().gare.isEmpty());
        QVERIFY(!f.gare->state().errorMessage);
        // Inserted so that neither insertion order (3, 1, 2) nor identifier order (1, 2, 3) gives
        // the expected result. Matches 1 and 2 share the date, so number 5 puts match 2 ahead of
        // number 9, and the later date puts 3 last.
        inserisci(f, 3, QStringLiteral("2025-03-07T20:00:00"), 1);
        inserisci(f, 1, QStringLiteral("2025-03-06T20:00:00"), 9);
        inserisci(f, 2, QStringLiteral("2025-03-06T20:00:00"), 5);
        f.gare->caricaGare();
        QCOMPARE(ids(f.gare->state()), (QList<qint64>{2, 1, 3}));
        QVERIFY(!f.gare->state().isLoading);
    }

    // The date-time column has numeric affinity: a date the portal sent as "2025" or "20250307" is
    // stored as a number. It reads back as its text and the list still loads.
    void dataOraConservataComeNumero()
    {
        GareFixture f;
        inserisci(f, 1, QStringLiteral("2025-03-06T20:00:00"), 9);
        inserisci(f, 2, QStringLiteral("2025"), 5);
        inserisci(f, 3, QStringLiteral("20250307"), 1);
        // Checks the premise first: SQLite must really have converted "2025" to an integer. If the
        // column kept it as text, the rest would pass without touching the case this test is for.
        QSqlQuery q(*f.db->database());
        QVERIFY(q.exec(QStringLiteral("SELECT typeof(GaraDataOra) FROM tblGara WHERE GaraId = 2")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("integer"));
        f.gare->caricaGare();
        QVERIFY(!f.gare->state().errorMessage);
        // Sorted here because SQLite orders numbers before text, so the list order mixes storage
        // classes. Only the presence of all three matches matters in this test.
        QList<qint64> letti = ids(f.gare->state());
        std::sort(letti.begin(), letti.end());
        QCOMPARE(letti, (QList<qint64>{1, 2, 3}));
        // The optional must hold the digits as text, with no decimal part or other number
        // formatting added on the way back.
        for (const Gara& g : f.gare->state().gare) {
            if (g.id == 2)
                QCOMPARE(g.dataOra, std::optional<QString>(QStringLiteral("2025")));
            if (g.id == 3)
                QCOMPARE(g.dataOra, std::optional<QString>(QStringLiteral("20250307")));
        }
    }

    void sceltaDellaGaraCorrente()
    {
        GareFixture f;
        inserisci(f, 10, QStringLiteral("2025-03-06T20:00:00"), 1, 0);
        inserisci(f, 11, QStringLiteral("2025-03-06T21:00:00"), 2, -1);
        // Choosing a match in state 0 does three things: it makes it current, moves its state to 1
        // and queues one synchronization item. The checks below read the first two from the
        // provider and the third from the table.
        f.gare->selezionaGara(10);
        QCOMPARE(f.ts->get<CurrentGaraProvider>().state()->id, 10);
        QCOMPARE(f.ts->get<CurrentGaraProvider>().state()->rifStatoReferto, 1);
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblSincro WHERE SincroRifGara = 10")), 1);
        // Again, and a match in state -1: nothing more is queued.
        f.gare->selezionaGara(10);
        f.gare->selezionaGara(11);
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblSincro")), 1);
        QCOMPARE(f.conta(QStringLiteral("SELECT GaraRifStatoReferto FROM tblGara WHERE GaraId = 11")), -1);
        // The sum over the whole table proves that the flag moved: 1 means match 10 lost it when
        // 11 took it. The next check says which match holds it.
        QCOMPARE(f.conta(QStringLiteral("SELECT SUM(GaraSelezionata) FROM tblGara")), 1);
        QCOMPARE(f.conta(QStringLiteral("SELECT GaraSelezionata FROM tblGara WHERE GaraId = 11")), 1);

        // The choice survives: with no current match, the stored one comes back.
        f.ts->get<CurrentGaraProvider>().set(std::nullopt);
        f.gare->caricaGaraSelezionata();
        QCOMPARE(f.ts->get<CurrentGaraProvider>().state()->id, 11);

        // An identifier that is not stored: no choice, no current match.
        f.gare->selezionaGara(99);
        QCOMPARE(f.conta(QStringLiteral("SELECT SUM(GaraSelezionata) FROM tblGara")), 0);
        QVERIFY(!f.ts->get<CurrentGaraProvider>().state());
        f.gare->caricaGaraSelezionata();
        QVERIFY(!f.ts->get<CurrentGaraProvider>().state());
    }

    void eliminaTutteLeRigheDellaGara()
    {
        GareFixture f;
        QVERIFY(f.caricaSql(QStringLiteral("gara_completa.sql")));
        // A second match that must outlive the deletion: it shows that the rows are removed by
        // match and that the list is reloaded afterwards.
        inserisci(f, 12, QStringLiteral("2025-03-06T20:00:00"), 1);
        f.gare->selezionaGara(4711);
        QVERIFY(f.ts->get<CurrentGaraProvider>().state());
        const Esito e = f.gare->eliminaGara(4711);
        QVERIFY(e.isFatto());
        // Each entry is a table with the column that refers to the match, and " = 4711" completes
        // the condition. A new table with rows of a match needs an entry here too. QVERIFY2 prints
        // the entry, so a failure names the table that kept rows.
        for (const char* t : {"tblAtleta WHERE AtletaRifGara", "tblFormazione WHERE FormazioneRifGara",
                              "tblOsservazione WHERE OsservazioneRifGara", "tblPersona WHERE PersonaRifGara",
                              "tblSanzione WHERE SanzioneRifGara", "tblScout WHERE ScoutRifGara", "tblSet WHERE SetRifGara",
                              "tblSincro WHERE SincroRifGara", "tblTipoRisultato WHERE TipoRisultatoRifGara",
                              "tblUfficialeGara WHERE UfficialeGaraRifGara", "tblRegolaAtleti WHERE RegolaAtletiRifGara",
                              "tblNoteGara WHERE NoteGaraRifGara", "tblArchivioAtleta WHERE ArchivioAtletaRifGara",
                              "tblGara WHERE GaraId"})
            QVERIFY2(f.conta(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(t) + QStringLiteral(" = 4711")) == 0, t);
        // Deleting the current match must also empty the provider, or the rest of the program
        // would go on working on a match with no rows.
        QVERIFY(!f.ts->get<CurrentGaraProvider>().state());
        QCOMPARE(ids(f.gare->state()), QList<qint64>{12});
        QCOMPARE(f.gare->state().successMessage, QStringLiteral("Gara eliminata"));

        // Deleting another match keeps the current one; the notice shows again.
        inserisci(f, 13, QStringLiteral("2025-03-06T20:00:00"), 2);
        f.gare->selezionaGara(12);
        QVERIFY(f.gare->eliminaGara(13).isFatto());
        QCOMPARE(f.ts->get<CurrentGaraProvider>().state()->id, 12);
        QCOMPARE(f.gare->state().successMessage, QStringLiteral("Gara eliminata"));
    }

    void eliminazioneFallitaLasciaTutto()
    {
        GareFixture f;
        QVERIFY(f.caricaSql(QStringLiteral("gara_completa.sql")));
        // Makes the deletion fail partway. The trigger fires for each row about to be deleted, so
        // it relies on the loaded match having rows in tblUfficialeGara. RAISE(ABORT) undoes only
        // the failing statement: rows already deleted from other tables come back only if
        // eliminaGara rolls back its whole transaction.
        QVERIFY(f.db->execute(QStringLiteral("CREATE TRIGGER blocca BEFORE DELETE ON tblUfficialeGara "
                                             "BEGIN SELECT RAISE(ABORT, 'bloccato'); END")));
        // Taken after the trigger is in place and before the attempt, so an equal snapshot at the
        // end means that not even one table was changed.
        const QString prima = f.fotografia();
        const Esito e = f.gare->eliminaGara(4711);
        QVERIFY(e.isFallito());
        QVERIFY(f.gare->state().errorMessage->startsWith(QStringLiteral("Errore eliminazione gara: ")));
        // The loading flag has to drop on the failure path too, not just after a successful
        // deletion.
        QVERIFY(!f.gare->state().isLoading);
        QCOMPARE(f.fotografia(), prima);
    }

    void consensoAllEliminazione_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("risposta");
        QTest::addColumn<bool>("eliminabile");
        QTest::addColumn<QString>("messaggio");
        // Expected also when the server did answer but the reply can't be read as intended: the
        // last two rows get the same text as a missing connection.
        const QString senzaLinea = QStringLiteral("Non è possibile eliminare una gara senza un controllo lato server e "
                                                  "attualmente non è disponibile una linea dati attiva");
        // The consent is read loosely: the text "true" and the number 1 both allow the deletion,
        // while false and the text "0" refuse it.
        QTest::newRow("true text") << 200 << QByteArray(R"({"bolEliminabile":"true"})") << true << QString();
        QTest::newRow("1") << 200 << QByteArray(R"({"bolEliminabile":1})") << true << QString();
        QTest::newRow("false with msg") << 200 << QByteArray(R"({"bolEliminabile":false,"msg":"Gara chiusa"})") << false
                                        << QStringLiteral("Gara chiusa");
        QTest::newRow("0 no msg") << 200 << QByteArray(R"({"bolEliminabile":"0"})") << false
                                  << QStringLiteral("Il server non consente l'eliminazione di questa gara");
        // Without the field the answer is a refusal. Deletion needs an explicit consent, so an
        // incomplete reply can't cause the loss of a match.
        QTest::newRow("missing") << 200 << QByteArray(R"({})") << false
                                 << QStringLiteral("Il server non consente l'eliminazione di questa gara");
        QTest::newRow("500") << 500 << QByteArray("{}") << false << QStringLiteral("Errore di comunicazione con il server (500)");
        QTest::newRow("not an object") << 200 << QByteArray("[1]") << false << senzaLinea;
        // A msg of the wrong type makes the whole reply unreadable; it doesn't fall back to the
        // standard refusal text used when msg is absent.
        QTest::newRow("msg not text") << 200 << QByteArray(R"({"msg":3})") << false << senzaLinea;
    }

    void consensoAllEliminazione()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, risposta);
        QFETCH(bool, eliminabile);
        QFETCH(QString, messaggio);
        GareFixture f;
        // The network state has to settle before the question is asked, because
        // verificaEliminazioneGara answers by itself when offline and then no request would reach
        // the fake server.
        f.attendiRete();
        f.server.reply(kSync, FakeResponse::json(risposta, status));
        inserisci(f, 4711, QStringLiteral("2025-03-06T20:00:00"), 1);
        const Gara g = f.garaDi(4711);
        // QCoro::waitFor runs the event loop until the coroutine ends, which lets the fake server
        // answer within the same thread of the test.
        const VerificaEliminazione v = QCoro::waitFor(f.gare->verificaEliminazioneGara(g));
        QCOMPARE(v.eliminabile, eliminabile);
        // A missing message and an empty one compare equal here, so the consent rows can expect an
        // empty string.
        QCOMPARE(v.messaggio.value_or(QString()), messaggio);
        const FakeRequest r = f.server.requestsTo(kSync).first();
        QCOMPARE(r.queryValue(QStringLiteral("act")), QStringLiteral("VerificaEliminazione"));
        // A match without portal identifier is asked about as 0.
        QCOMPARE(r.queryValue(QStringLiteral("GaraIdPortale")), QStringLiteral("0"));
        QCOMPARE(r.queryValue(QStringLiteral("UtenteId")), QStringLiteral("7"));
    }

    void consensoSenzaServer()
    {
        GareFixture f;
        f.attendiRete();
        // Match -1 is a test match, with a negative identifier and the marker; 4711 is a portal
        // match. Both get a pending item below, so the different answers come from the kind of
        // match alone.
        inserisci(f, -1, QStringLiteral("2025-03-06T20:00:00"), 99992, 0, QStringLiteral("482917"));
        inserisci(f, 4711, QStringLiteral("2025-03-06T20:00:00"), 1, 0, QVariant(), 4711);
        auto gara = [&](qint64 id) { return f.garaDi(id); };
        QVERIFY(f.db->addSincronizzazione(-1, QStringLiteral("x")).ok());
        // The identifier of the queued item is kept because the item has to be completed later, to
        // get past the pending check and reach the offline one.
        const auto pendente = f.db->addSincronizzazione(4711, QStringLiteral("x"));
        QVERIFY(pendente.ok());
        // A test match: always, with pending items too.
        QVERIFY(QCoro::waitFor(f.gare->verificaEliminazioneGara(gara(-1))).eliminabile);
        // Still online at this point, so the refusal can only come from the pending item. The
        // check on the queue comes before the server is asked.
        const VerificaEliminazione pendenti = QCoro::waitFor(f.gare->verificaEliminazioneGara(gara(4711)));
        QVERIFY(!pendenti.eliminabile);
        QCOMPARE(*pendenti.messaggio, QStringLiteral("Non è possibile eliminare una gara con sincronizzazioni da elaborare"));
        // Through the queue's own operation, which keeps its pending count in step.
        QVERIFY(f.db->setSincroCompletata(*pendente).ok());
        // Offline.
        f.resolver->online = false;
        f.monitor->kinds = {};
        f.ts->provide(new ConnectivityProvider(*f.ts, f.monitor, f.resolver));
        f.attendiRete();
        const VerificaEliminazione offline = QCoro::waitFor(f.gare->verificaEliminazioneGara(gara(4711)));
        QVERIFY(!offline.eliminabile);
        QVERIFY(offline.messaggio->contains(QStringLiteral("linea dati attiva")));
        // None of the three answers needed the portal: the test match, the pending items and the
        // missing connection are each decided locally.
        QCOMPARE(f.server.requests().size(), 0);
    }

    void idGareTest_data()
    {
        QTest::addColumn<QList<qint64>>("presenti");
        QTest::addColumn<qint64>("atteso");
        QTest::newRow("empty") << QList<qint64>{} << qint64(-1);
        QTest::newRow("portal only") << QList<qint64>{4711, 12} << qint64(-1);
        // The next identifier is the lowest one minus 1: with -1, -3 and 4711 it is -4, and the
        // free -2 stays unused. Positive identifiers don't count, so with portal matches alone the
        // numbering starts at -1.
        QTest::newRow("gaps not reused") << QList<qint64>{-1, -3, 4711} << qint64(-4);
    }

    void idGareTest()
    {
        QFETCH(QList<qint64>, presenti);
        QFETCH(qint64, atteso);
        GareFixture f;
        for (qint64 id : presenti)
            inserisci(f, id, QStringLiteral("2025-03-06T20:00:00"), id);
        QCOMPARE(*f.gare->_generaIdGaraTest(), atteso);
    }


    void statoDellaGaraTest_data()
    {
        QTest::addColumn<qint64>("stato");
        QTest::addColumn<QString>("etichetta");
        // Expected number of sets, where -1 stands for no list at all, which differs from an empty
        // list.
        QTest::addColumn<int>("sets");
        QTest::newRow("-1") << qint64(-1) << QStringLiteral("gara da impostare") << -1;
        QTest::newRow("1") << qint64(1) << QStringLiteral("gara impostata") << -1;
        QTest::newRow("2") << qint64(2) << QStringLiteral("referto iniziato") << 2;
        QTest::newRow("3") << qint64(3) << QStringLiteral("gara terminata") << 2;
        // A state outside the known ones still gets a label, and its sets are listed as for a
        // match that has started.
        QTest::newRow("7") << qint64(7) << QStringLiteral("stato sconosciuto") << 2;
    }

    void statoDellaGaraTest()
    {
        QFETCH(qint64, stato);
        QFETCH(QString, etichetta);
        QFETCH(int, sets);
        GareFixture f;
        inserisci(f, -2, QStringLiteral("2025-03-06T20:00:00"), 99992, stato, QStringLiteral("482917"));
        // Has the same number as the test match but a positive identifier and no marker. The
        // search by number must skip it and return -2.
        inserisci(f, 4711, QStringLiteral("2025-03-06T20:00:00"), 99992, 0);
        // Inserted out of order and with a golden set numbered 6. The expected 2 sets, with number
        // 1 first, show that the golden set is left out and that the others are sorted by number.
        for (const auto& [n, golden] : {std::pair{2, 0}, std::pair{1, 0}, std::pair{6, 1}})
            QVERIFY(f.db->execute(QStringLiteral("INSERT INTO tblSet (SetRifGara, SetNumero, SetSquadraSxAB, SetPossessoPallaAB, "
                                                 "SetDecisivo, SetTerminato, SetStato, SetGoldenSet) VALUES (-2, ?, 'A', 'A', 0, 0, 1, ?)"),
                                  {n, golden}));
        const auto t = f.gare->trovaGaraTestPerNumero(99992);
        QVERIFY(t);
        QCOMPARE(t->garaId, -2);
        QCOMPARE(t->statoLabel, etichetta);
        QCOMPARE(t->sets ? int(t->sets->size()) : -1, sets);
        if (t->sets)
            QCOMPARE(t->sets->first().value(QStringLiteral("SetNumero")).toInt(), 1);
        QVERIFY(!f.gare->trovaGaraTestPerNumero(45));
    }

    void creaERicreaLaGaraTest()
    {
        GareFixture f(true);
        // Nothing has been downloaded in this test, so this is the built-in document; the counts
        // of athletes and people below depend on its content.
        const QString doc = f.gare->documentoGaraTest();
        QVERIFY(f.gare->importaGaraTestLocale(doc).isFatto());
        QCOMPARE(f.gare->state().successMessage, QStringLiteral("Gara di test importata"));
        const auto& current = f.ts->get<CurrentGaraProvider>().state();
        QVERIFY(current);
        QCOMPARE(current->id, -1);
        QVERIFY(current->isTest());
        QCOMPARE(current->numero, GareNotifier::kNumeroGaraTest);
        QVERIFY(!current->idPortale);
        // The import ends with the same effects as choosing a match in state 0: it becomes
        // current, goes to state 1 and has one item in the queue.
        QCOMPARE(current->rifStatoReferto, 1);
        // The built-in match is always dated today, at 20:00, so the expected value is computed
        // rather than written out.
        QCOMPARE(*current->dataOra, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T20:00:00"));
        QCOMPARE(current->maxGiocatori, 12);
        QCOMPARE(current->squadraCasaMatricolaA, QStringLiteral("100001"));
        QCOMPARE(current->squadraOspiteMatricolaD, QStringLiteral("100018"));
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblAtleta WHERE AtletaRifGara = -1")), 28);
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblPersona WHERE PersonaRifGara = -1")), 34);
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblTipoRisultato")), 6);
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblSincro WHERE SincroRifGara = -1")), 1);

        // Re-created in place: same identifier, fresh rows.
        QVERIFY(f.db->execute(QStringLiteral("INSERT INTO tblSet (SetRifGara, SetNumero, SetSquadraSxAB, SetPossessoPallaAB, "
                                             "SetDecisivo, SetTerminato, SetStato) VALUES (-1, 1, 'A', 'A', 0, 0, 1)")));
        // The second argument names the match to replace. Without it, as in the import further
        // down, a new match is added with the next free negative identifier.
        QVERIFY(f.gare->importaGaraTestLocale(doc, -1).isFatto());
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblGara")), 1);
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblSet")), 0);
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblAtleta")), 28);

        // A second one gets the next identifier; a document's time is kept.
        QJsonObject altro = QJsonDocument::fromJson(doc.toUtf8()).object();
        altro.insert(QStringLiteral("Numero"), 7);
        altro.insert(QStringLiteral("DataOra"), QStringLiteral("2020-01-01T18:30:00"));
        QVERIFY(f.gare->importaGaraTestLocale(QString::fromUtf8(QJsonDocument(altro).toJson())).isFatto());
        QCOMPARE(f.ts->get<CurrentGaraProvider>().state()->id, -2);
        // Only the time is compared, since the date of the document (2020-01-01) is not part of
        // what this check promises.
        QVERIFY(f.ts->get<CurrentGaraProvider>().state()->dataOra->endsWith(QStringLiteral("T18:30:00")));
        QCOMPARE(*f.gare->contaGareTest(), 2);
    }

    void ricreazioneFallitaTieneLaVecchia()
    {
        GareFixture f(true);
        QVERIFY(f.gare->importaGaraTestLocale(f.gare->documentoGaraTest()).isFatto());
        const QString prima = f.fotografia();
        QJsonObject rotto = QJsonDocument::fromJson(f.gare->documentoGaraTest().toUtf8()).object();
        // A number where the name should be text makes the import fail on the document's content,
        // while it is replacing match -1. The old match must still be there, with all its rows,
        // when the error is reported.
        rotto.insert(QStringLiteral("SquadraCasaPersone"), QJsonArray{QJsonObject{{QStringLiteral("Nome"), 5}}});
        const Esito e = f.gare->importaGaraTestLocale(QString::fromUtf8(QJsonDocument(rotto).toJson()), -1);
        QVERIFY(e.isFallito());
        QVERIFY(f.gare->state().errorMessage->startsWith(QStringLiteral("Errore importazione gara test: ")));
        QCOMPARE(f.fotografia(), prima);
        // Valid JSON, but an array instead of an object: it has to end as a failed outcome too.
        QVERIFY(f.gare->importaGaraTestLocale(QStringLiteral("[1]")).isFallito());
    }

    // A downloaded document is stored as a test match whatever it says (no portal identifier,
    // the test marker), so its items can never be sent to the portal.
    void scaricaDocumentoDiTest()
    {
        GareFixture f;
        f.ts->get<ConfigNotifier>().build();
        // The fake portal refuses the code "NO" with a message alone. For other codes it sends a
        // document that claims to be portal match 555 with a marker of its own, which the import
        // must not believe.
        f.server.on(QStringLiteral("/Orvento/CaricaGaraTest.asp"), [](const FakeRequest& r) {
            if (r.queryValue(QStringLiteral("CodiceGaraTest")) == QLatin1String("NO"))
                return FakeResponse::json(R"({"msg":"Codice non valido"})");
            return FakeResponse::json(R"({"GaraId":555,"GaraIdPortale":555,"Numero":321,"CodiceSbloccoReferto":"999999",
                                          "SquadraCasaNome":"SCARICATA"})");
        });
        Esito e = QCoro::waitFor(f.gare->caricaGaraTestDaServer(QStringLiteral("NO")));
        QCOMPARE(e.testo(), QStringLiteral("Codice non valido"));
        // A refused code must leave no stored document, or the next import would use something the
        // portal never granted.
        QVERIFY(!f.ts->get<ConfigNotifier>().vars().contains(QStringLiteral("GaraTestJson")));
        e = QCoro::waitFor(f.gare->caricaGaraTestDaServer(QStringLiteral("A B&C")));
        QVERIFY(e.isFatto());
        // The space and the ampersand have to be percent-encoded. A bare & would end the value at
        // "A B" and turn the C into a separate parameter.
        QVERIFY(f.server.requests().last().query.endsWith("&CodiceGaraTest=A%20B%26C"));
        QCOMPARE(f.ts->get<ConfigNotifier>().vars().value(QStringLiteral("GaraTestNumero")), QStringLiteral("321"));
        // After a download, documentoGaraTest returns the stored document in place of the built-in
        // one; number 321 below confirms it. The identifier is still assigned locally, so it is -1
        // and not 555.
        QVERIFY(f.gare->importaGaraTestLocale(f.gare->documentoGaraTest()).isFatto());
        const auto g = *f.ts->get<CurrentGaraProvider>().state();
        QCOMPARE(g.numero, 321);
        QVERIFY(g.isTest());
        QVERIFY(!g.idPortale);
        QCOMPARE(g.id, -1);
        QVERIFY(f.gare->trovaGaraTestPerNumero(321));
    }

    void portaleElenchi()
    {
        GareFixture f;
        PortaleNotifier& p = f.ts->get<PortaleNotifier>();
        // One address serves both lists. Without CampionatoId it answers with the championships,
        // with 12 or 13 with the matches of that championship; 13 has none.
        f.server.on(kDatiPerReferto, [](const FakeRequest& r) {
            if (r.queryValue(QStringLiteral("CampionatoId")) == QLatin1String("12"))
                return FakeResponse::json(R"({"tipo":"gare","solouncampionato":1,"gare":[
                    {"id":"4711","descrizione":"CASA - OSPITE","numero":"45","dataora":"06/03/2025 20:30",
                     "codicesbloccoreferto":"x"},{"id":4712.9,"descrizione":"B","giornata":3,"codice":"C-1"}]})");
            if (r.queryValue(QStringLiteral("CampionatoId")) == QLatin1String("13"))
                return FakeResponse::json(R"({"tipo":"gare","gare":[]})");
            return FakeResponse::json(R"({"tipo":"campionati","campionati":[{"id":12,"nome":"Serie C","divisione":"F","gare":4}]})");
        });
        QCoro::waitFor(p.caricaGareDaPortale());
        QCOMPARE(p.state().tipo, QStringLiteral("campionati"));
        QCOMPARE(p.state().campionati.first().id, QStringLiteral("12"));
        QCOMPARE(f.server.requests().last().queryValue(QStringLiteral("act")), QStringLiteral("visGare"));
        QCoro::waitFor(p.caricaGareDaPortale(QStringLiteral("12")));
        QCOMPARE(p.state().tipo, QStringLiteral("gare"));
        // The reply carries solouncampionato as the number 1, and that doesn't count as true. This
        // field is read more strictly than bolEliminabile, where 1 is accepted.
        QVERIFY(!p.state().soloUnCampionato);
        QCOMPARE(p.state().gare.size(), 2);
        // Identifiers arrive as text or as numbers and both must be read: "4711" gives 4711, and
        // 4712.9 is cut to 4712, not rounded up.
        QCOMPARE(p.state().gare[0].id, 4711);
        QCOMPARE(p.state().gare[0].riferimento(), QStringLiteral("45"));
        QCOMPARE(p.state().gare[1].id, 4712);
        // The reference is the match number when there is one ("45" above); this match has no
        // number, so its code is used.
        QCOMPARE(p.state().gare[1].riferimento(), QStringLiteral("C-1"));
        QCOMPARE(p.state().gare[1].giornata, QStringLiteral("3"));
        // The name of the chosen championship is put into the state from outside, through a
        // changed copy. The next load must carry it over, even though the reply holds no matches
        // and no name.
        PortaleState s = p.state();
        s.campionatoNome = QStringLiteral("Serie C");
        p.publish(s);
        QCoro::waitFor(p.caricaGareDaPortale(QStringLiteral("13")));
        QCOMPARE(p.state().campionatoNome, QStringLiteral("Serie C"));
    }

    void portaleFallimenti_data()
    {
        QTest::addColumn<QByteArray>("risposta");
        QTest::addColumn<int>("status");
        // An error and a message are separate outcomes; an empty string in either column means
        // that it must not be set.
        QTest::addColumn<QString>("errore");
        QTest::addColumn<QString>("messaggio");
        QTest::newRow("500") << QByteArray("{}") << 500 << QStringLiteral("Errore server: 500") << QString();
        // A version message arrives with status 200 but counts as an error, unlike an ordinary
        // msg, which goes to the message field.
        QTest::newRow("version") << QByteArray(R"({"msgVersione":"Vecchia"})") << 200 << QStringLiteral("Vecchia") << QString();
        QTest::newRow("nome not text") << QByteArray(R"({"tipo":"campionati","campionati":[{"nome":3}]})") << 200
                                       << QStringLiteral("Errore di connessione.\nVerificare la connessione a internet e riprovare.")
                                       << QString();
        QTest::newRow("message") << QByteArray(R"({"tipo":"x","msg":"Nessuna gara"})") << 200 << QString()
                                 << QStringLiteral("Nessuna gara");
        // The js delimiter is needed because the JSON contains a closing parenthesis followed by a
        // quote, which would end a plain raw string early.
        QTest::newRow("logout with msg") << QByteArray(R"js({"js":"EseguiLogoff()","msg":"Sessione scaduta"})js") << 200
                                         << QString() << QStringLiteral("Sessione scaduta\nVerrà effettuato il Log-Out");
        // The logoff call is recognized even after other script code, and a standard text stands
        // in for the missing msg. In both logout rows the notice of the log-out is added on a new
        // line.
        QTest::newRow("logout bare") << QByteArray(R"js({"js":"x=1;EseguiLogoff()"})js") << 200 << QString()
                                     << QStringLiteral("È necessario rifare il Log-In\nVerrà effettuato il Log-Out");
        QTest::newRow("alertx without logoff") << QByteArray(R"js({"js":"alertx('no')","tipo":"y"})js") << 200 << QString()
                                               << QString();
    }

    void portaleFallimenti()
    {
        QFETCH(QByteArray, risposta);
        QFETCH(int, status);
        QFETCH(QString, errore);
        QFETCH(QString, messaggio);
        GareFixture f;
        PortaleNotifier& p = f.ts->get<PortaleNotifier>();
        f.server.reply(kDatiPerReferto, FakeResponse::json(risposta, status));
        QCoro::waitFor(p.caricaGareDaPortale());
        QCOMPARE(p.state().errorMessage.value_or(QString()), errore);
        QCOMPARE(p.state().messaggio.value_or(QString()), messaggio);
        // The expectation is taken from the row's name: rows starting with "logout" must set
        // messaggioLogout and the others must not. Renaming a row or adding one has to respect
        // this.
        QCOMPARE(p.state().messaggioLogout.has_value(), QByteArray(QTest::currentDataTag()).startsWith("logout"));
        QVERIFY(!p.state().isLoading);
    }

    void portaleSenzaLogin()
    {
        // This fixture starts without a login. The load must stop before the network, with an
        // error that tells the user what to do and no request sent.
        GareFixture f(true);
        PortaleNotifier& p = f.ts->get<PortaleNotifier>();
        QCoro::waitFor(p.caricaGareDaPortale());
        QCOMPARE(p.state().errorMessage, QStringLiteral("Effettuare il login prima"));
        QCOMPARE(f.server.requests().size(), 0);
    }

    void erroriDiRete_data()
    {
        // The error kind travels as an int, a type that Qt Test columns take without registration,
        // and is cast back in the test.
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("atteso");
        // The same failed lookup gives two texts depending on the kind: with a socket error the
        // device is taken as disconnected, otherwise as on Wi-Fi without internet.
        QTest::newRow("socket lookup") << int(NetErrorKind::Socket) << QStringLiteral("failed host lookup")
                                       << QStringLiteral("Connessione assente.\nVerificare che il dispositivo sia connesso a internet.");
        QTest::newRow("lookup not socket") << int(NetErrorKind::Other) << QStringLiteral("Failed host lookup: x")
                                           << QStringLiteral("Connesso alla rete Wi-Fi ma internet non disponibile.\n"
                                                             "Verificare la connessione a internet.");
        // Recognized by its kind, since the text says nothing known. The next two rows are the
        // opposite: their kind is Other and the wording of the error decides.
        QTest::newRow("timeout") << int(NetErrorKind::Timeout) << QStringLiteral("nessuna risposta")
                                 << QStringLiteral("Il server non ha risposto in tempo.\nRiprovare più tardi.");
        QTest::newRow("refused") << int(NetErrorKind::Other) << QStringLiteral("Connection refused")
                                 << QStringLiteral("Impossibile raggiungere il server.\nRiprovare più tardi.");
        QTest::newRow("unreachable") << int(NetErrorKind::Other) << QStringLiteral("Network is unreachable")
                                     << QStringLiteral("Rete non raggiungibile.\nVerificare la connessione a internet.");
        // Neither the kind nor the text has a message of its own, so the general connection error
        // is used.
        QTest::newRow("format") << int(NetErrorKind::Format) << QStringLiteral("FormatException")
                                << QStringLiteral("Errore di connessione.\nVerificare la connessione a internet e riprovare.");
    }

    void erroriDiRete()
    {
        QFETCH(int, tipo);
        QFETCH(QString, testo);
        QFETCH(QString, atteso);
        NetError e;
        e.kind = NetErrorKind(tipo);
        e.message = testo;
        QCOMPARE(GareTesti::messaggioErroreRete(e), atteso);
    }
};

// Supplies main with an application object, which the event loop behind QCoro::waitFor needs. The
// moc file is included after it because the Q_OBJECT class is declared in this source and not in a
// header.
QTEST_MAIN(TestGareLista)
#include "test_gare_lista.moc"
