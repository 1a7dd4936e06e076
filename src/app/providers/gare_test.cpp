// Test matches: the built-in test document, the download of a test document by code, and the
// creation (or re-creation in place) of a test match on the device.
#include "providers/gare_provider.h"

#include "core/constants/app_constants.h"
#include "core/database/database_helper.h"
#include "core/network/api_client.h"
#include "core/network/endpoints.h"
#include "core/network/sync_items.h"
#include "core/utils/error_logger.h"
#include "providers/auth_provider.h"
#include "providers/config_provider.h"
#include "providers/gare_json_reading.h"
#include "providers/provider_scope.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace {

// The full name goes into Nome while Cognome stays empty, so readers must not expect the two to be
// split. squadra passes "A", "D" or "Atl" as funzione.
QJsonObject persona(const QString& nome, const QString& funzione, const QString& matricola)
{
    return QJsonObject{{QStringLiteral("Nome"), nome},
                       {QStringLiteral("Cognome"), QString()},
                       {QStringLiteral("Funzione"), funzione},
                       {QStringLiteral("Matricola"), matricola},
                       {QStringLiteral("DataNascita"), QJsonValue::Null},
                       {QStringLiteral("Sesso"), QStringLiteral("undefined")},
                       {QStringLiteral("SJ"), true},
                       {QStringLiteral("RiferimentoCamp3"), QJsonValue::Null}};
}

// Entry of the team list. It refers to the same individual as the persona entry through an equal
// matricola, so squadra has to pass the same value to both builders. Coach and manager also get an
// entry, with shirt number 0.
QJsonObject tesserato(const QString& nome, int maglia, const QString& ruolo, const QString& matricola, bool capitano)
{
    return QJsonObject{{QStringLiteral("Nome"), nome},
                       {QStringLiteral("NumeroMaglia"), maglia},
                       {QStringLiteral("Ruolo"), ruolo},
                       {QStringLiteral("Matricola"), matricola},
                       {QStringLiteral("Comitato"), QString()},
                       {QStringLiteral("Capitano"), capitano},
                       {QStringLiteral("SJ"), true},
                       {QStringLiteral("Infortunato"), false},
                       {QStringLiteral("Escluso"), false},
                       {QStringLiteral("NumeroMagliaCambiato"), QJsonValue::Null}};
}

// One team of the built-in document: its persons and its list.
void squadra(QJsonObject& g, bool casa)
{
    const QString numero = casa ? QStringLiteral("UNO") : QStringLiteral("DUE");
    // The two bases keep the matricole of the teams apart. Home uses 100001 for the coach, 100002
    // for the manager and 100003 to 100016 for the athletes; the guests use 100017, 100018 and
    // 100019 to 100032. The officials added later take 100033 and 100034, so a longer roster would
    // run into the next range.
    const int base = casa ? 100000 : 100016;
    const QString allenatore = QString::number(base + 1);
    const QString dirigente = QString::number(base + 2);
    QJsonArray persone;
    QJsonArray tesserati;
    persone.append(persona(QStringLiteral("ALLENATORE ") + numero, QStringLiteral("A"), allenatore));
    // Shirt numbers of the two liberos, not loop indexes: 11 and 12 at home, 13 and 14 for the
    // guests. They are compared with maglia, which is i + 1.
    const int l1 = casa ? 11 : 13;
    const int l2 = casa ? 12 : 14;
    for (int i = 0; i < 14; ++i) {
        // The letter follows the index, so i = 0 gives "ATLETA UNO A" and i = 13 gives "ATLETA UNO
        // N".
        const QString nome = QStringLiteral("ATLETA %1 %2").arg(numero).arg(QChar('A' + i));
        const QString matricola = QString::number(base + 3 + i);
        persone.append(persona(nome, QStringLiteral("Atl"), matricola));
        const int maglia = i + 1;
        const QString ruolo = maglia == l1   ? QStringLiteral("L1")
                              : maglia == l2 ? QStringLiteral("L2")
                                             : QStringLiteral("Atl");
        // Shirt 1 becomes captain, which gives each team exactly one. That shirt is never a libero
        // here, since those start at 11.
        tesserati.append(tesserato(nome, maglia, ruolo, matricola, maglia == 1));
    }
    persone.append(persona(QStringLiteral("DIRIGENTE ") + numero, QStringLiteral("D"), dirigente));
    // The staff entries follow the fourteen athletes and reuse the matricole already given to
    // their persona entries. Shirt 0 lies outside the athletes' numbers, which start at 1.
    tesserati.append(tesserato(QStringLiteral("ALLENATORE ") + numero, 0, QStringLiteral("A"), allenatore, false));
    tesserati.append(tesserato(QStringLiteral("DIRIGENTE ") + numero, 0, QStringLiteral("D"), dirigente, false));
    // Prefix of the team's keys: with "SquadraCasa" the inserts below write SquadraCasaId,
    // SquadraCasaNome, SquadraCasaTesserati and so on. The club code does not follow this pattern
    // and needs its own key.
    const QString lato = casa ? QStringLiteral("SquadraCasa") : QStringLiteral("SquadraOspite");
    const QString societa = casa ? QStringLiteral("SocietaCasaCodice") : QStringLiteral("SocietaOspiteCodice");
    const QString nome = QStringLiteral("SQUADRA ") + numero;
    g.insert(societa, casa ? QStringLiteral("06.024.0991") : QStringLiteral("06.024.0992"));
    g.insert(lato + QStringLiteral("Id"), casa ? 1 : 2);
    g.insert(lato + QStringLiteral("Nome"), nome);
    g.insert(lato + QStringLiteral("Nome2"), nome);
    g.insert(lato + QStringLiteral("Punti"), 0);
    g.insert(lato + QStringLiteral("Persone"), persone);
    g.insert(lato + QStringLiteral("Tesserati"), tesserati);
    g.insert(lato + QStringLiteral("ArchivioAtleti"), QJsonArray());
}

// The key that holds the role is a parameter because the two lists of officials name it
// differently: "Ruolo" in UfficialiGara, "Funzione" in UfficialiGaraDisponibili. The remaining
// fields have the same shape in both.
QJsonObject ufficiale(const QString& nome, const QString& ruoloChiave, const QString& ruolo, const QString& matricola)
{
    return QJsonObject{{QStringLiteral("Nome"), nome},
                       {QStringLiteral("Cognome"), QString()},
                       {ruoloChiave, ruolo},
                       {QStringLiteral("Matricola"), matricola},
                       {QStringLiteral("Comitato"), QStringLiteral("COMITATO DI PROVA")},
                       {QStringLiteral("SJ"), true},
                       {QStringLiteral("PasswordCrypt"), QString()},
                       {QStringLiteral("InfoCertAlias"), QString()},
                       {QStringLiteral("InfoCertPin"), QString()}};
}

} // namespace

// Builds the whole match document in memory, with no database or network, so it is available even
// before anything has been downloaded. Several values are placeholders: importaGaraTestLocale
// replaces the GaraId of 0 and the date part of DataOra, and keeps the 20:00:00.
QString GareNotifier::documentoGaraTestIntegrato()
{
    // Value types are mixed on purpose of the format: the Max... limits are strings such as "8",
    // while the point limits are numbers such as 25. Keep the type of a field when changing its
    // value.
    QJsonObject g{
        {QStringLiteral("GaraId"), 0},
        {QStringLiteral("Numero"), kNumeroGaraTest},
        {QStringLiteral("Codice"), QString()},
        {QStringLiteral("CodiceSbloccoReferto"), QLatin1String(Gara::testMarker)},
        {QStringLiteral("DataOra"), QStringLiteral("2025-03-06T20:00:00")},
        {QStringLiteral("DataOraInizio"), QJsonValue::Null},
        {QStringLiteral("DataOraFine"), QJsonValue::Null},
        {QStringLiteral("Stato"), 0},
        {QStringLiteral("StatoReferto"), 0},
        {QStringLiteral("CampionatoNome"), QStringLiteral("Campionato di Test 3 su 5 ")},
        {QStringLiteral("CampionatoSerie"), QStringLiteral("Prima Divisione")},
        {QStringLiteral("CampionatoDivisione"), QStringLiteral("M")},
        {QStringLiteral("CampionatoManifestazione"), QString()},
        {QStringLiteral("CampionatoFase"), QString()},
        {QStringLiteral("CampionatoCambioCampoOpzionale"), 0},
        {QStringLiteral("GaraConAllenatorePraticante"), false},
        {QStringLiteral("RegoleAtleti"), QJsonArray()},
        {QStringLiteral("MaxSostituzioni"), QStringLiteral("8")},
        {QStringLiteral("MaxTimeout"), QStringLiteral("2")},
        {QStringLiteral("MaxGiocatori"), QStringLiteral("12")},
        {QStringLiteral("MaxGiocatori1"), QStringLiteral("14")},
        {QStringLiteral("MaxGiocatori2"), QStringLiteral("14")},
        {QStringLiteral("MaxLiberi"), QStringLiteral("2")},
        {QStringLiteral("PointLimit"), 25},
        {QStringLiteral("PointLimitUltimoSet"), 15},
        {QStringLiteral("ScartoVincita"), 2},
        {QStringLiteral("CambioCampoUltimoSet"), 8},
        {QStringLiteral("GoldenSet"), 1},
        {QStringLiteral("GoldenSetPointLimit"), 15},
        {QStringLiteral("GoldenSetDistanzaVincitaSet"), 2},
        {QStringLiteral("GoldenSetCambioCampo"), 8},
        {QStringLiteral("GaraConCambioCampo"), 1},
        {QStringLiteral("ImpiantoCodice"), QString()},
        {QStringLiteral("ImpiantoNome"), QStringLiteral("PALESTRA COMUNALE")},
        {QStringLiteral("ImpiantoLuogo"), QStringLiteral("CITTÀ DI PROVA")},
        {QStringLiteral("SquadraCasaAB"), QJsonValue::Null},
        {QStringLiteral("SquadraOspiteAB"), QJsonValue::Null},
        {QStringLiteral("Set"), QJsonArray()},
        {QStringLiteral("Osservazioni"), QJsonArray()},
        {QStringLiteral("OsservazioniDati"), QJsonArray()},
        {QStringLiteral("tblSincro"), QJsonArray()},
        {QStringLiteral("NoteGara"), QJsonArray()},
        {QStringLiteral("Versione"), QStringLiteral("3.0.5.0")},
        {QStringLiteral("PiattaformaDominio"), QStringLiteral("https://portale.example.org")},
    };
    QJsonArray risultati;
    // The six final scores of a match played to three won sets, from 3-0 down to 0-3. Only the
    // first pair spells out its type; it fixes the element type for the bare braces after it.
    for (const auto& [c, o] : {std::pair{3, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 3}})
        risultati.append(QJsonObject{{QStringLiteral("C"), c}, {QStringLiteral("O"), o}});
    g.insert(QStringLiteral("Risultati"), risultati);
    squadra(g, true);
    squadra(g, false);
    // The signature keys are written with an explicit null instead of being left out, so the
    // document has the fields although nobody has signed yet.
    for (const char* firma : {"SquadraCasaFirmaCapitano", "SquadraOspiteFirmaCapitano", "SquadraCasaFirmaAllenatore",
                              "SquadraOspiteFirmaAllenatore", "FirmaPrimoArbitro", "FirmaSecondoArbitro",
                              "FirmaSegnapunti", "FirmaGsPrimoArbitro", "FirmaGsSecondoArbitro", "FirmaGsSegnapunti"})
        g.insert(QLatin1String(firma), QJsonValue::Null);
    g.insert(QStringLiteral("UfficialiGara"),
             QJsonArray{ufficiale(QStringLiteral("UFFICIALE GARA"), QStringLiteral("Ruolo"), QStringLiteral("1"),
                                  QStringLiteral("100034")),
                        ufficiale(QStringLiteral("NOME SEGNAPUNTI"), QStringLiteral("Ruolo"), QStringLiteral("S"),
                                  QStringLiteral("100033"))});
    // The same two officials as in UfficialiGara, with equal matricole; only the name of the role
    // key changes. A change to one list has to be repeated in the other.
    g.insert(QStringLiteral("UfficialiGaraDisponibili"),
             QJsonArray{ufficiale(QStringLiteral("UFFICIALE GARA"), QStringLiteral("Funzione"), QStringLiteral("1"),
                                  QStringLiteral("100034")),
                        ufficiale(QStringLiteral("NOME SEGNAPUNTI"), QStringLiteral("Funzione"), QStringLiteral("S"),
                                  QStringLiteral("100033"))});
    return QString::fromUtf8(QJsonDocument(g).toJson(QJsonDocument::Compact));
}

// A downloaded document wins over the built-in one. caricaGaraTestDaServer fills the GaraTestJson
// variable; as long as it is empty, the built-in document is used.
QString GareNotifier::documentoGaraTest() const
{
    const QString scaricato = ConfigHelpers::getString(m_scope.get<ConfigNotifier>().vars(), QStringLiteral("GaraTestJson"));
    return scaricato.isEmpty() ? documentoGaraTestIntegrato() : scaricato;
}

// Maps the sheet state of a test match to the text shown for it. Both -1 and 0 mean that the match
// is still to be set up; a number outside -1 to 4 gets the "unknown" label instead of failing.
QString GareNotifier::statoLabelTest(qint64 stato)
{
    switch (stato) {
    case -1:
    case 0: return QStringLiteral("gara da impostare");
    case 1: return QStringLiteral("gara impostata");
    case 2: return QStringLiteral("referto iniziato");
    case 3: return QStringLiteral("gara terminata");
    case 4: return QStringLiteral("referto chiuso");
    default: return QStringLiteral("stato sconosciuto");
    }
}

// Test matches are recognised by the marker in GaraCodiceSbloccoReferto, not by their negative id.
// A failed query is returned as an error, so the caller can tell it from a count of 0.
DbResult<qint64> GareNotifier::contaGareTest()
{
    auto rows = m_scope.get<DatabaseHelper>().select(
        QStringLiteral("SELECT COUNT(*) AS n FROM tblGara WHERE GaraCodiceSbloccoReferto = ?"),
        {QLatin1String(Gara::testMarker)});
    if (!rows)
        return rows.error();
    return rows->isEmpty() ? 0 : rows->first().value(QStringLiteral("n")).toLongLong();
}

// Looks up a test match by its number and reports enough to describe it: id, state, label and,
// once the sheet has been started, its sets. The empty result covers both "not found" and a failed
// query.
std::optional<GaraTestTrovata> GareNotifier::trovaGaraTestPerNumero(qint64 numero)
{
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    auto rows = db.select(QStringLiteral("SELECT GaraId, GaraRifStatoReferto FROM tblGara WHERE "
                                         "GaraCodiceSbloccoReferto = ? AND GaraNumero = ? LIMIT 1"),
                          {QLatin1String(Gara::testMarker), numero});
    if (!rows || rows->isEmpty())
        return std::nullopt;
    GaraTestTrovata t;
    t.garaId = rows->first().value(QStringLiteral("GaraId")).toLongLong();
    t.rifStatoReferto = rows->first().value(QStringLiteral("GaraRifStatoReferto")).toLongLong();
    t.statoLabel = statoLabelTest(t.rifStatoReferto);
    // Sets are read only from state 2 (sheet started) upwards. The golden set is left out, and a
    // NULL flag counts as an ordinary set because a plain comparison with 0 would drop such rows.
    if (t.rifStatoReferto >= 2) {
        auto sets = db.select(QStringLiteral("SELECT * FROM tblSet WHERE SetRifGara = ? AND (SetGoldenSet = 0 OR "
                                             "SetGoldenSet IS NULL) ORDER BY SetNumero"),
                              {t.garaId});
        // If the sets cannot be read the whole result is dropped, so a started match is not
        // reported as one without sets.
        if (!sets)
            return std::nullopt;
        t.sets = *sets;
    }
    return t;
}

// Yields an id lower than the ids already stored, and always negative. With a minimum of -3 it
// gives -4; with a minimum of 5 it gives -1.
DbResult<qint64> GareNotifier::_generaIdGaraTest()
{
    auto rows = m_scope.get<DatabaseHelper>().select(QStringLiteral("SELECT MIN(GaraId) AS m FROM tblGara"));
    if (!rows)
        return rows.error();
    // MIN over an empty table still returns a row, but with NULL in it. That is why the value
    // itself is tested and not just the row count; NULL ends in -1.
    const QVariant m = rows->isEmpty() ? QVariant() : rows->first().value(QStringLiteral("m"));
    if (m.isValid() && !m.isNull() && m.toLongLong() < 0)
        return m.toLongLong() - 1;
    return qint64(-1);
}

// Stores a match document on the device and selects the match. Without riusaGaraId it gets a fresh
// negative id; with it, the existing match is deleted and written again under the same id. The
// document is adjusted in memory first, and the database is changed in a single transaction
// afterwards.
Esito GareNotifier::importaGaraTestLocale(const QString& json, std::optional<qint64> riusaGaraId)
{
    publish(m_state.copyWith({.isLoading = true, .clearError = true}));
    // Common exit for failures. Loading has already been switched on at this point, so a failure
    // path that skipped this lambda would leave the state loading.
    auto fallisci = [this](const QString& dettaglio, TipoErrore tipo) {
        // The details (a driver's text among them) go to the error log; the screen gets the same
        // plain text as the portal's import.
        const QString testo = QStringLiteral("Errore importazione gara test: ") + GareTesti::messaggioErroreImport();
        m_scope.get<ErrorLogger>().logError(QStringLiteral("importaGaraTestLocale: ") + dettaglio, std::nullopt, tipo,
                                            {.modulo = QStringLiteral("gara_provider.importaGaraTestLocale")});
        publish(m_state.copyWith({.isLoading = false, .errorMessage = testo}));
        return Esito::fallito(testo);
    };
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &pe);
    // An array is valid JSON too and raises no parse error, hence the separate test for an object.
    if (pe.error != QJsonParseError::NoError || !doc.isObject())
        return fallisci(QStringLiteral("documento non valido"), TipoErrore::parse);
    QJsonObject gara = doc.object();

    // Today's date in front of the document's time.
    const QString dataOra = GareJson::testo(gara.value(QStringLiteral("DataOra"))).value_or(QString());
    QString ora = QStringLiteral("20:00:00");
    // Takes the part after the first T. For "2025-03-06T20:00:00" t is 10 and no second T exists,
    // so mid(11, -1) returns the rest, "20:00:00". If another T follows, the time stops before it;
    // with no T the default above stays.
    if (const qsizetype t = dataOra.indexOf(QLatin1Char('T')); t >= 0) {
        const qsizetype fine = dataOra.indexOf(QLatin1Char('T'), t + 1);
        ora = dataOra.mid(t + 1, fine < 0 ? -1 : fine - t - 1);
    }
    gara.insert(QStringLiteral("DataOra"),
                m_scope.clock().now().date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + ora);

    qint64 id = 0;
    if (riusaGaraId) {
        id = *riusaGaraId;
    } else {
        const auto nuovo = _generaIdGaraTest();
        if (!nuovo)
            return fallisci(nuovo.errorMessage(), TipoErrore::database);
        id = *nuovo;
    }
    // Overwrites whatever id the document carries; both the built-in and the downloaded document
    // come with 0. The insert and the queued state below must refer to this same id.
    gara.insert(QStringLiteral("GaraId"), id);
    // Whatever the document says, a test match is marked as one and has no portal identifier, so
    // its items can never reach the portal under a negative identifier.
    gara.insert(QStringLiteral("CodiceSbloccoReferto"), QLatin1String(Gara::testMarker));
    gara.remove(QStringLiteral("GaraIdPortale"));

    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    // Deletion, insert and queued state belong together: when a match is re-created, a failing
    // insert must not cost the user the old one. Each step hands its error back as soon as it
    // occurs, and the later steps are not run.
    const DbStatus st = db.transaction([&]() -> DbStatus {
        // The old rows have to go before the insert, because the new match takes the same GaraId.
        if (riusaGaraId)
            if (auto s = _eliminaGaraInterna(*riusaGaraId, true); !s)
                return s;
        if (auto s = _inserisciGaraImportata(gara); !s)
            return s;
        // accodaStatoReferto reports just success or failure, so the error text for the log is
        // made up here.
        if (!accodaStatoReferto(id))
            return DbError{DbError::Kind::Sql, QStringLiteral("accodamento ModificaStatoReferto non riuscito")};
        return {};
    });
    // A Type error means a value of the document had the wrong type, so it is logged as a parse
    // problem; other errors count as database problems.
    if (!st)
        return fallisci(st.errorMessage(), st.error().kind == DbError::Kind::Type ? TipoErrore::parse : TipoErrore::database);

    // Selection waits for the transaction to succeed, so a match that was not stored is never
    // selected. The publish after it copies m_state as this call has left it.
    selezionaGara(id);
    publish(m_state.copyWith({.isLoading = false, .successMessage = QStringLiteral("Gara di test importata")}));
    return Esito::fatto();
}

// Downloads a test document by its code and keeps it in the configuration; no match is created
// here. documentoGaraTest later returns the stored text. The code is taken by value because the
// coroutine is suspended during the request and a reference might no longer be valid.
QCoro::Task<Esito> GareNotifier::caricaGaraTestDaServer(QString codice)
{
    const AuthState auth = m_scope.get<AuthNotifier>().state();
    // Checked before loading is switched on, so this early return has no state to restore.
    if (!auth.account || auth.account->valido != 1 || !auth.piattaforma)
        co_return Esito::rifiutato(QStringLiteral("Effettuare il login prima"));
    publish(m_state.copyWith({.isLoading = true, .clearError = true}));
    // The code is typed text and is percent-encoded, so that a character such as & inside it does
    // not start another parameter. The finished address is then read with fromEncoded, which keeps
    // those escapes.
    const QString indirizzo = Endpoints::caricaGaraTest(auth.piattaforma->dominio.value_or(QString()))
                              + queryBase(auth.account->utenteId.value_or(0)) + QStringLiteral("&CodiceGaraTest=")
                              + SyncItems::encodeComponent(codice);
    QPointer<GareNotifier> self(this);
    // Arguments are built before the co_await (GCC 12 mishandles temporaries inside it).
    const QUrl url_r = QUrl::fromEncoded(indirizzo.toUtf8());
    auto task_r = m_scope.get<ApiClient>().get(url_r);
    const ApiResult r = co_await std::move(task_r);
    // The notifier may have been destroyed while the request was running. From here on members are
    // used again, so this test has to come first after the await.
    if (!self)
        co_return Esito::rifiutato();
    // Loading ends before the answer is examined, so none of the returns below has to clear it.
    publish(m_state.copyWith({.isLoading = false}));
    if (!r.ok())
        co_return Esito::fallito(GareTesti::messaggioErroreRete(*r.error));
    if (r.response.statusCode != 200)
        co_return Esito::rifiutato(QStringLiteral("Errore server: ") + QString::number(r.response.statusCode));
    const QJsonDocument doc = QJsonDocument::fromJson(r.response.testo().toUtf8());
    // Text that cannot be parsed gives a null document, which is not an object either, so this one
    // test covers both cases.
    if (!doc.isObject())
        co_return Esito::rifiutato(QStringLiteral("Risposta server non valida"));
    QJsonObject o = doc.object();
    // The mere presence of "msg" marks the answer as a refusal, even with status 200; its text
    // goes to the caller and nothing is stored.
    if (o.contains(QStringLiteral("msg")))
        co_return Esito::rifiutato(GareJson::testo(o.value(QStringLiteral("msg"))).value_or(QString()));
    // Placeholder only: the real id is assigned by importaGaraTestLocale when the match is
    // created.
    o.insert(QStringLiteral("GaraId"), 0);
    // Stored as a test match whatever the server sent (see importaGaraTestLocale).
    o.insert(QStringLiteral("CodiceSbloccoReferto"), QLatin1String(Gara::testMarker));
    o.remove(QStringLiteral("GaraIdPortale"));
    ConfigNotifier& config = m_scope.get<ConfigNotifier>();
    config.updateVar(QStringLiteral("GaraTestJson"), QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    // The number is saved next to the document, as text, and both come from the same object. They
    // must be updated together or they would describe different matches.
    config.updateVar(QStringLiteral("GaraTestNumero"), GareJson::testo(o.value(QStringLiteral("Numero"))).value_or(QString()));
    co_return Esito::fatto();
}
