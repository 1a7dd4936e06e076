// The import of a portal match over real HTTP against the fake portal: success with the unlock
// code, the failures that must leave the device as it was, the replacement of an earlier copy,
// the readings of the document's values, and the questions asked before an import.
#include "core/utils/error_logger.h"
#include "gare_fixture.h"

namespace {

// Imports matches through GareNotifier from scripted portal replies, then checks the outcome, the
// requests sent and the stored rows. A small match object serves as the base, and tests add fields
// to it. When it carries CSRcrypt, the import usually makes two requests on the same path: one
// fetches the document and one sends the token back for confirmation. Replies must be set before
// the call, because QCoro::waitFor runs the event loop until the import ends. The remaining slots
// cover the checks and the notice that come before an import.
QJsonObject garaMinima(qint64 id)
{
    // The person and the registered member carry the same Matricola, 1. Importing this object
    // leaves one row in tblAtleta, which the re-import test relies on.
    return QJsonObject{{QStringLiteral("GaraId"), id},
                       {QStringLiteral("Numero"), 45},
                       {QStringLiteral("Codice"), QStringLiteral("C-45")},
                       {QStringLiteral("CodiceSbloccoReferto"), QStringLiteral("ABC123")},
                       {QStringLiteral("DataOra"), QStringLiteral("2025-03-06T20:30:00")},
                       {QStringLiteral("SquadraCasaNome"), QStringLiteral("CASA")},
                       {QStringLiteral("SquadraOspiteNome"), QStringLiteral("OSPITE")},
                       {QStringLiteral("SquadraCasaPersone"),
                        QJsonArray{QJsonObject{{QStringLiteral("Nome"), QStringLiteral(" ROSSI ANNA ")},
                                               {QStringLiteral("Funzione"), QStringLiteral("Atl")},
                                               {QStringLiteral("Matricola"), QStringLiteral("1")},
                                               {QStringLiteral("SJ"), true}}}},
                       {QStringLiteral("SquadraCasaTesserati"),
                        QJsonArray{QJsonObject{{QStringLiteral("Ruolo"), QStringLiteral("Atl")},
                                               {QStringLiteral("Matricola"), QStringLiteral("1")},
                                               {QStringLiteral("NumeroMaglia"), 7},
                                               {QStringLiteral("Capitano"), true}}}}};
}

} // namespace

// Every test slot builds its own GareFixture, also for each data row, so scripted replies and
// stored rows do not pass from one case to the next.
class TestGareImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void importaConCodiceDiSblocco()
    {
        GareFixture f;
        f.echoSync();
        QJsonObject doc = garaMinima(4711);
        doc.insert(QStringLiteral("CSRcrypt"), QStringLiteral("k+y/=="));
        // Both requests arrive on the same path. The presence of CSRcrypt tells the confirmation
        // from the document request, so one handler can answer both.
        f.server.on(kDatiPerReferto, [doc](const FakeRequest& r) {
            if (r.queryItems().contains(QStringLiteral("CSRcrypt")))
                return FakeResponse::json(R"({"esito":"ok"})");
            return FakeResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("Gare"), QJsonArray{doc}}}));
        });
        // The code contains a blank and an ampersand on purpose. Sent without encoding, the
        // ampersand would end the value and the portal would read "12 4".
        const Esito e = QCoro::waitFor(f.gare->importaGara(4711, QStringLiteral("12 4&5")));
        QVERIFY2(e.isFatto(), qPrintable(e.testo()));

        const QList<FakeRequest> richieste = f.server.requestsTo(kDatiPerReferto);
        QCOMPARE(richieste.size(), 2);
        // Every value percent-encoded: the typed code, the password text and the server's token.
        QVERIFY(richieste[0].query.contains("&GaraId=4711&pc=c%2Bf%2Fr%3D&csr=12%204%265"));
        QCOMPARE(richieste[0].queryValue(QStringLiteral("csr")), QStringLiteral("12 4&5"));
        QCOMPARE(richieste[1].queryValue(QStringLiteral("CSRcrypt")), QStringLiteral("k+y/=="));
        QVERIFY(richieste[1].query.contains("CSRcrypt=k%2By%2F%3D%3D"));

        // Current, chosen, scoresheet state 1 with its item queued, and the notice published.
        const auto& current = f.ts->get<CurrentGaraProvider>().state();
        QVERIFY(current);
        QCOMPARE(current->id, 4711);
        QCOMPARE(current->rifStatoReferto, 1);
        QCOMPARE(f.conta(QStringLiteral("SELECT GaraSelezionata FROM tblGara WHERE GaraId = 4711")), 1);
        // The queued request is stored as query text in SincroDati, so the item is recognised by
        // its cosa parameter.
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblSincro WHERE SincroDati LIKE '%cosa=ModificaStatoReferto%'")), 1);
        QCOMPARE(f.gare->state().successMessage, QStringLiteral("Gara importata con successo"));
        // ... and the item reaches the server.
        QTRY_COMPARE(f.server.count(kSync), 1);
        QCOMPARE(f.server.requestsTo(kSync).first().queryValue(QStringLiteral("cosa")), QStringLiteral("ModificaStatoReferto"));
        // The server sees the request before the device has handled its answer, hence a second
        // wait until no item is left open.
        QTRY_COMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblSincro WHERE SincroCompletata = 0")), 0);
    }

    // Each failure leaves every match table as it was, an earlier copy of the match included.
    void fallimentiLascianoIlDispositivoComEra_data()
    {
        // The number selects what the fake portal does in the test below, and the text is the
        // exact message the user must get.
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("testo");
        // Three different causes share this message: broken JSON, a row the database refuses and a
        // list of the wrong kind.
        const QString lettura = QStringLiteral("Errore nella lettura dei dati della gara.\nRiprovare; se il problema "
                                               "continua contattare l'assistenza.");
        QTest::newRow("HTTP 500") << 0 << QStringLiteral("Errore server: 500");
        QTest::newRow("malformed JSON") << 1 << lettura;
        QTest::newRow("NOT NULL") << 2 << lettura;
        QTest::newRow("wrong code") << 3 << QStringLiteral("Codice di sblocco errato");
        QTest::newRow("confirmation unreachable")
            << 4 << QStringLiteral("La gara non è stata presa in carico per mancanza conferma Codice di Sblocco");
        QTest::newRow("list of wrong kind") << 5 << lettura;
        QTest::newRow("connection dropped")
            << 6 << QStringLiteral("Connessione assente.\nVerificare che il dispositivo sia connesso a internet.");
    }

    void fallimentiLascianoIlDispositivoComEra()
    {
        QFETCH(int, caso);
        QFETCH(QString, testo);
        GareFixture f;
        // Loads an earlier copy of match 4711 with its related rows, so that a failed import has
        // something to lose.
        QVERIFY(f.caricaSql(QStringLiteral("gara_completa.sql")));
        // A test match with the same portal identifier (older data) must not be touched either.
        QVERIFY(f.db->execute(QStringLiteral("INSERT INTO tblGara (GaraId, GaraIdPortale, GaraRifStatoReferto, GaraStato, "
                                             "GaraCodiceSbloccoReferto) VALUES (-1, 4711, 0, 0, '482917')")));
        // The picture is taken once all rows are in and before the import starts. Comparing it
        // afterwards covers both the earlier copy and the test match -1.
        const QString prima = f.fotografia();

        QJsonObject doc = garaMinima(4711);
        // The JSON is valid, but this person has no name, so the failure comes from a NOT NULL
        // column while rows are being stored. Whatever was written up to then must be undone.
        if (caso == 2)
            doc.insert(QStringLiteral("SquadraOspitePersone"), QJsonArray{QJsonObject{{QStringLiteral("Matricola"), QStringLiteral("9")}}});
        // Without the token there would be no confirmation request, and these two cases could not
        // fail there.
        if (caso == 3 || caso == 4)
            doc.insert(QStringLiteral("CSRcrypt"), QStringLiteral("tok"));
        // An object where a list is expected must fail the import and not be read as an empty
        // list.
        if (caso == 5)
            doc.insert(QStringLiteral("Set"), QJsonObject());
        // Cases 0, 1 and 6 fail on the first request. Cases 3 and 4 receive a good document and
        // fail on the confirmation. Cases 2 and 5 get a normal answer and fail on the device,
        // while the document is read or stored.
        f.server.on(kDatiPerReferto, [caso, doc](const FakeRequest& r) {
            if (caso == 0)
                return FakeResponse::withStatus(500);
            if (caso == 1)
                return FakeResponse::json(R"({"Gare":[{"GaraId":4711,)");
            if (caso == 6)
                return FakeResponse::dropped();
            // A refusal shows the portal's own msg. A 503 at this point gives the message about
            // the missing confirmation, not the "Errore server" text that a status error on the
            // first request gives.
            if (r.queryItems().contains(QStringLiteral("CSRcrypt")))
                return caso == 3 ? FakeResponse::json(R"({"esito":"ko","msg":"Codice di sblocco errato"})")
                                 : FakeResponse::withStatus(503);
            return FakeResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("Gare"), QJsonArray{doc}}}));
        });
        const Esito e = QCoro::waitFor(f.gare->importaGara(4711, QStringLiteral("123456")));
        QVERIFY(!e.isFatto());
        QCOMPARE(e.testo(), testo);
        QCOMPARE(f.fotografia(), prima);
        // A failed import must not leave traces in memory either: no current match and no success
        // notice.
        QVERIFY(!f.ts->get<CurrentGaraProvider>().state());
        QVERIFY(!f.gare->state().successMessage);
    }

    void rispostePortale_data()
    {
        QTest::addColumn<QByteArray>("risposta");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("testo");
        // The version message wins over the match in the same reply, so nothing is imported.
        QTest::newRow("version refused, even with a match")
            << QByteArray("{\"msgVersione\":\"Aggiornare l'app\",\"Gare\":[{\"GaraId\":1}]}") << 200 << QStringLiteral("Aggiornare l'app");
        QTest::newRow("tipo without msg") << QByteArray(R"({"tipo":"errore"})") << 200 << QStringLiteral("Errore sconosciuto");
        QTest::newRow("tipo with msg") << QByteArray(R"({"tipo":"x","msg":"Gara non disponibile"})") << 200
                                       << QStringLiteral("Gara non disponibile");
        QTest::newRow("no match") << QByteArray(R"({"Gare":[]})") << 200 << QStringLiteral("Nessun dato gara ricevuto dal server");
        // A match without an identifier is refused and no number is made up for it.
        QTest::newRow("no GaraId") << QByteArray(R"({"Gare":[{"Numero":3}]})") << 200
                                   << QStringLiteral("GaraId mancante nei dati ricevuti");
        // The body is valid JSON, so the failure comes from the status alone.
        QTest::newRow("404") << QByteArray("{}") << 404 << QStringLiteral("Errore server: 404");
        // The message passes through two layers of escaping. After JSON decoding the script still
        // contains a backslash followed by n, and a backslash before the apostrophe. The reader
        // must turn these into a line break and a plain apostrophe, and take the text out of the
        // alertx call.
        QTest::newRow("forced logout")
            << QByteArray("{\"js\":\"EseguiLogoff();alertx('Sessione\\\\nscaduta, l\\\\'utente')\",\"Gare\":[]}") << 200
            << QStringLiteral("Sessione\nscaduta, l'utente");
    }

    void rispostePortale()
    {
        QFETCH(QByteArray, risposta);
        QFETCH(int, status);
        QFETCH(QString, testo);
        GareFixture f;
        f.server.reply(kDatiPerReferto, FakeResponse::json(risposta, status));
        const Esito e = QCoro::waitFor(f.gare->importaGara(1));
        QCOMPARE(e.testo(), testo);
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblGara")), 0);
        const auto& logout = f.ts->get<PortaleNotifier>().state().messaggioLogout;
        // The logout message must be set for the forced logout row and absent for the others. The
        // row is recognised by its tag, so renaming the tag means changing this line too.
        QCOMPARE(logout.has_value(), QByteArray(QTest::currentDataTag()) == "forced logout");
    }

    // The anonymous fixture has no account. The check must come before any network use, which is
    // why the count covers requests to every path.
    void senzaLoginNienteRichieste()
    {
        GareFixture f(true);
        const Esito e = QCoro::waitFor(f.gare->importaGara(4711));
        QCOMPARE(e.testo(), QStringLiteral("Effettuare il login prima"));
        QCOMPARE(f.server.requests().size(), 0);
    }

    void reimportSostituisceLaCopiaDelPortale()
    {
        GareFixture f;
        QVERIFY(f.caricaSql(QStringLiteral("gara_completa.sql")));
        // This test match shares the portal identifier 4711 but has its own GaraId, -1. A
        // replacement that looked for the portal identifier alone would delete it.
        QVERIFY(f.db->execute(QStringLiteral("INSERT INTO tblGara (GaraId, GaraIdPortale, GaraRifStatoReferto, GaraStato, "
                                             "GaraCodiceSbloccoReferto, GaraNumero) VALUES (-1, 4711, 0, 0, '482917', 99992)")));
        f.servi(garaMinima(4711));
        const Esito e = QCoro::waitFor(f.gare->importaGara(4711));
        QVERIFY2(e.isFatto(), qPrintable(e.testo()));
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblGara WHERE GaraId = 4711")), 1);
        // The new document has no Scout data, so zero rows here means that the old copy's rows
        // were removed and not merged with the new ones.
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblScout WHERE ScoutRifGara = 4711")), 0);
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblAtleta WHERE AtletaRifGara = 4711")), 1);
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblGara WHERE GaraId = -1 AND GaraNumero = 99992")), 1);
    }

    // The document carries a token, yet for identifier 2 the import succeeds after a single
    // request. A confirmation would have raised the count to 2.
    void identificatori1e2NonSonoConfermati()
    {
        GareFixture f;
        QJsonObject doc = garaMinima(2);
        doc.insert(QStringLiteral("CSRcrypt"), QStringLiteral("tok"));
        f.servi(doc);
        const Esito e = QCoro::waitFor(f.gare->importaGara(2));
        QVERIFY(e.isFatto());
        QCOMPARE(f.server.count(kDatiPerReferto), 1);
    }

    // The readings of the match object's values, one document.
    void letturaDeiValori()
    {
        GareFixture f;
        // One document gathers unusual forms: numbers as text, a fraction, flags as text or
        // number, unknown codes, repeated roles and stray blanks. The checks below show which are
        // converted and which fall back to a default.
        const QByteArray json = R"({"Gare":[{
            "GaraId": "812", "Numero": 3, "MaxBattutePerTurno": 0, "MaxGiocatori": "12", "MaxSostituzioni": "8",
            "PointLimitMax": 30.5, "PointLimitMaxUltimoSet": "30", "GoldenSetPointLimitMax": 30,
            "CampionatoCambioCampoOpzionale": 0, "SquadraCasaAB": "C", "GaraConAllenatorePraticante": "TRUE",
            "SquadraCasaPersone": [{"Nome": "A", "Matricola": "1", "Funzione": "XYZ", "SJ": "true"}],
            "SquadraCasaTesserati": [{"Ruolo": "L2", "Matricola": "1", "NumeroMaglia": 4, "Capitano": 1},
                                     {"Ruolo": "A", "Matricola": "m1"}, {"Ruolo": "A", "Matricola": "m2"},
                                     {"Ruolo": "??", "Matricola": "x"}],
            "SquadraOspiteTesserati": [{"Ruolo": "FT", "Matricola": "f1"}],
            "UfficialiGara": [{"Nome": "Mario ", "Cognome": " Rossi", "Ruolo": "1", "Matricola": "9", "SJ": true,
                               "InfoCertAlias": "al", "InfoCertPin": "1234"},
                              {"Nome": " Solo ", "Cognome": "", "Ruolo": "S", "Matricola": "8"}],
            "Set": [{"Numero": 1, "Stato": 2, "SquadraCasaPunti": 25, "SquadraOspitePunti": 3,
                     "SquadraCasaFormazione": [{"Posizione": 1, "NumeroMaglia": 4, "PuntiSostCasa": 3, "PuntiSostOspite": 2}],
                     "SquadraOspiteFormazione": [{"Posizione": 1, "NumeroMaglia": 5}],
                     "Scout": [{"SquadraSxAB": "A", "DataOra": "x", "SquadraCasaPunti": 0, "SquadraOspitePunti": 0,
                                "FormazioneCasaOffset": 0, "FormazioneOspiteOffset": 0, "PossessoPallaAB": "A",
                                "AzioneTipo": "PT", "AzioneVars": "OsservazioneId=12&a=1&OsservazioneId=3&b=2",
                                "Ricorsivo": 0}]}],
            "tblSincro": [{"SincroDataOra": 1741289700999, "SincroDati": "x", "SincroTentativo": 1}]
        }]})";
        f.server.reply(kDatiPerReferto, FakeResponse::json(json));
        const Esito e = QCoro::waitFor(f.gare->importaGara(812));
        QVERIFY2(e.isFatto(), qPrintable(e.testo()));
        const QVariantMap g = f.db->select(QStringLiteral("SELECT * FROM tblGara"))->first();
        auto col = [&](const char* c) { return g.value(QLatin1String(c)); };
        QCOMPARE(col("GaraIdPortale").toLongLong(), 812);
        // A limit of 0 is stored as NULL, while the texts "12" and "8" are read as numbers.
        QVERIFY(g.value(QStringLiteral("GaraMaxBattutePerTurno")).isNull());
        QCOMPARE(col("GaraMaxGiocatori1").toLongLong(), 12);
        QCOMPARE(col("GaraMaxSostituzioni").toLongLong(), 8);
        // 30.5 is not a whole number and is stored as NULL, not rounded. The text "30" and the
        // number 30 both give 30.
        QVERIFY(g.value(QStringLiteral("GaraPointLimitMax")).isNull());
        QCOMPARE(col("GaraPointLimitMaxUltimoSet").toLongLong(), 30);
        QCOMPARE(col("GaraGoldenSetPointLimitMax").toLongLong(), 30);
        // The stored flag has the opposite sense of the document's: 0 for
        // CampionatoCambioCampoOpzionale becomes 1.
        QCOMPARE(col("GaraConCambioCampo").toLongLong(), 1);
        // A letter other than A or B is not kept for the match, so C becomes NULL.
        QVERIFY(g.value(QStringLiteral("GaraSquadraCasaAB")).isNull());
        // This flag accepts text in capitals: "TRUE" gives 1. The SJ and Capitano flags checked
        // below are stricter.
        QCOMPARE(col("GaraConAllenatorePraticante").toLongLong(), 1);
        QCOMPARE(col("GaraCodice").toString(), QString(""));
        // Two members have role A, and the later one wins: m1 is overwritten by m2.
        QCOMPARE(col("GaraSquadraCasaMatricolaA").toString(), QStringLiteral("m2"));
        QCOMPARE(col("GaraSquadraOspiteMatricolaFT").toString(), QStringLiteral("f1"));
        const QVariantMap p = f.db->select(QStringLiteral("SELECT * FROM tblPersona"))->first();
        // An unknown Funzione such as XYZ falls back to type 1, and the person is still stored.
        QCOMPARE(p.value(QStringLiteral("PersonaRifTipoPersona")).toLongLong(), 1);
        // For SJ the text "true" does not count as true, so 0 is stored.
        QCOMPARE(p.value(QStringLiteral("PersonaSJ")).toLongLong(), 0);
        const QVariantMap a = f.db->select(QStringLiteral("SELECT * FROM tblAtleta"))->first();
        // The number 1 does not count as true for Capitano.
        QCOMPARE(a.value(QStringLiteral("AtletaCapitano")).toLongLong(), 0);
        QCOMPARE(a.value(QStringLiteral("AtletaLibero2")).toLongLong(), 1);
        // Five members arrive for the two teams, but just the L2 entry becomes an athlete. The
        // entries with roles A, FT and the unknown one add no row here.
        QCOMPARE(f.conta(QStringLiteral("SELECT COUNT(*) FROM tblAtleta")), 1);
        const auto u = *f.db->select(QStringLiteral("SELECT * FROM tblUfficialeGara ORDER BY UfficialeGaraId"));
        // Surname and name are trimmed and joined by one blank: " Rossi" and "Mario " give "Rossi
        // Mario". With an empty surname no blank is left in front, as the second official shows.
        QCOMPARE(u[0].value(QStringLiteral("UfficialeGaraNome")).toString(), QStringLiteral("Rossi Mario"));
        QCOMPARE(u[0].value(QStringLiteral("UfficialeGaraInfoCertAlias")).toString(), QStringLiteral("al"));
        // The alias is kept but the PIN sent with it must not end up in the table.
        QVERIFY(u[0].value(QStringLiteral("UfficialeGaraInfoCertPin")).toString().isEmpty());
        QCOMPARE(u[1].value(QStringLiteral("UfficialeGaraNome")).toString(), QStringLiteral("Solo"));
        const auto form = *f.db->select(QStringLiteral("SELECT * FROM tblFormazione ORDER BY FormazioneId"));
        // The home line-up keeps the letter C as received, even though the match column is NULL.
        // The visitors' line-up gets A.
        QCOMPARE(form[0].value(QStringLiteral("FormazioneSquadraAB")).toString(), QStringLiteral("C"));
        // The two scores at the substitution are joined as home, hyphen, visitors: 3 and 2 give
        // "3-2".
        QCOMPARE(form[0].value(QStringLiteral("FormazioneCambioPunteggio")).toString(), QStringLiteral("3-2"));
        QCOMPARE(form[1].value(QStringLiteral("FormazioneSquadraAB")).toString(), QStringLiteral("A"));
        // State 2 in the document marks the set as finished.
        QCOMPARE(f.conta(QStringLiteral("SELECT SetTerminato FROM tblSet")), 1);
        // Both OsservazioneId pairs are removed, each with the ampersand before it if there is
        // one. The first pair stands at the start and has none, so the ampersand after it remains
        // and opens the result.
        QCOMPARE(f.db->select(QStringLiteral("SELECT ScoutAzioneVars FROM tblScout"))->first().first().toString(),
                 QStringLiteral("&a=1&b=2"));
        // Milliseconds become seconds by cutting, not rounding: 1741289700999 gives 1741289700.
        // The item is stored as completed, so it does not count as pending on this device.
        QCOMPARE(f.conta(QStringLiteral("SELECT SincroDataOra FROM tblSincro WHERE SincroCompletata = 1")), 1741289700);
    }

    void guardiaSincroPendenti_data()
    {
        QTest::addColumn<QString>("codice");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("by code") << QStringLiteral("C-45") << QStringLiteral("C-45");
        // With no code the message falls back to the match number.
        QTest::newRow("by number") << QString() << QStringLiteral("45");
    }

    void guardiaSincroPendenti()
    {
        QFETCH(QString, codice);
        QFETCH(QString, atteso);
        GareFixture f;
        QVERIFY(f.db->execute(QStringLiteral("INSERT INTO tblGara (GaraId, GaraIdPortale, GaraRifStatoReferto, GaraStato, "
                                             "GaraCodice, GaraNumero) VALUES (4711, 4711, 1, 0, ?, 45)"),
                              {codice}));
        // A copy on the device is no obstacle in itself. The import is refused when that copy
        // still has queue items to send.
        QVERIFY(f.gare->controllaGaraConSincroPendenti(4711).isFatto());
        QVERIFY(f.db->addSincronizzazione(4711, QStringLiteral("csr=&cosa=X")).ok());
        // The event loop does not run between queuing the item and this check, so the item is
        // still pending when it is counted.
        const Esito e = f.gare->controllaGaraConSincroPendenti(4711);
        QCOMPARE(e.testo(), QStringLiteral("Non è possibile importare la gara ") + atteso
                                + QStringLiteral(" perché è già presente nel dispositivo con sincronizzazioni da elaborare"));
        // A match that is not on the device has nothing pending and may be imported.
        QVERIFY(f.gare->controllaGaraConSincroPendenti(99).isFatto());
    }

    void infoGara_data()
    {
        QTest::addColumn<QByteArray>("risposta");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("atteso");
        // The markup in the message is handed on unchanged.
        QTest::newRow("text") << QByteArray(R"({"msg":"<b>Attenzione</b>"})") << 200 << QStringLiteral("<b>Attenzione</b>");
        QTest::newRow("empty") << QByteArray(R"({"msg":""})") << 200 << QString();
        // The body holds a message, but the error status makes the result empty. Like the reply
        // that is not JSON, it ends in no text rather than an error.
        QTest::newRow("500") << QByteArray(R"({"msg":"x"})") << 500 << QString();
        QTest::newRow("not JSON") << QByteArray("<html>") << 200 << QString();
    }

    void infoGara()
    {
        QFETCH(QByteArray, risposta);
        QFETCH(int, status);
        QFETCH(QString, atteso);
        GareFixture f;
        f.server.reply(kDatiPerReferto, FakeResponse::json(risposta, status));
        const auto r = QCoro::waitFor(f.gare->infoGara(4711));
        // A missing result and an empty message are treated alike, since neither gives anything to
        // show.
        QCOMPARE(r.value_or(QString()), atteso);
        // The notice is asked for on the same path as the document, so the act parameter is what
        // tells the portal which of the two is wanted.
        QCOMPARE(f.server.requests().first().queryValue(QStringLiteral("act")), QStringLiteral("InfoGara"));
    }
};

QTEST_MAIN(TestGareImport)
#include "test_gare_import.moc"
