#pragma once
// The match list (`gareProvider`): the matches stored in the open platform database and every
// operation on a stored match that is not play itself: loading the list, choosing the current
// match (kept in GaraSelezionata, so it survives a restart), deleting a match with all its rows,
// the questions the import dialog asks before an import, the import of a portal match and the test
// matches. `scope.get<GareNotifier>()`; a platform switch brings it back to its initial state.
//
// Operations that a screen calls return an `Esito`; the list's own progress and messages are
// published in `GareState`.

#include "core/utils/esito.h"
#include "models/gara.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoroTask>

#include <optional>

class ProviderScope;
struct NetError;

struct GareState {
    QList<Gara> gare;
    bool isLoading = false;
    std::optional<QString> errorMessage;
    std::optional<QString> successMessage;

    struct Changes {
        std::optional<QList<Gara>> gare;
        std::optional<bool> isLoading;
        std::optional<QString> errorMessage;
        bool clearError = false;
        std::optional<QString> successMessage;
        bool clearSuccess = false;
    };
    GareState copyWith(const Changes& c) const;
    bool operator==(const GareState&) const = default;
};

// May a stored match be deleted: the answer of the check that the list screen runs first.
struct VerificaEliminazione {
    bool eliminabile = false;
    std::optional<QString> messaggio;
};

// A stored test match found by its number.
struct GaraTestTrovata {
    qint64 garaId = 0;
    qint64 rifStatoReferto = 0;
    QString statoLabel;
    // From scoresheet state 2 on: the regular sets (no golden set) by number, every column.
    std::optional<QList<QVariantMap>> sets;
};

class GareNotifier : public QObject {
    Q_OBJECT
public:
    explicit GareNotifier(ProviderScope& scope);

    static constexpr int kMaxGareTest = 5;
    static constexpr qint64 kNumeroGaraTest = 99992;

    const GareState& state() const { return m_state; }

    // ---- the list ----
    // Reads every stored match, by GaraDataOra and then GaraNumero.
    void caricaGare();
    // Marks `garaId` as the chosen match, reloads the list, makes it current and, when its
    // scoresheet state is 0, queues "ModificaStatoReferto". Failures end it silently.
    void selezionaGara(qint64 garaId);
    // At start: the match marked as chosen becomes current again (the list is not reloaded).
    void caricaGaraSelezionata();
    // Deletes the match and all its rows in one transaction; publishes "Gara eliminata".
    Esito eliminaGara(qint64 garaId);
    // Deletes every row of the match from its 13 tables and tblGara. Inside the caller's
    // transaction when `inTransazione` (the caller commits or rolls back), else in one of its own.
    DbStatus _eliminaGaraInterna(qint64 garaId, bool inTransazione = false);
    // Asks, in order: test match, pending items, internet, session, then the portal's server.
    QCoro::Task<VerificaEliminazione> verificaEliminazioneGara(Gara gara);
    // Import guard: refused with the text to show when a stored copy of the portal match still has
    // unsent items; failed when the database cannot be read.
    Esito controllaGaraConSincroPendenti(qint64 garaIdPortale);
    // The portal's information text about a match, or none (also on any failure).
    QCoro::Task<std::optional<QString>> infoGara(qint64 garaId);

    // ---- import of a portal match ----
    // Downloads the match's document and stores it (replacing an earlier portal copy), has the
    // portal confirm the unlock code when the document asks for it, and makes the match current.
    // Done, or refused/failed with the text to show.
    QCoro::Task<Esito> importaGara(qint64 garaId, std::optional<QString> codiceSblocco = std::nullopt);
    // Writes one match object into every match table inside the caller's open transaction.
    // Fails (with a message naming what was wrong) on a malformed entry or a refused statement.
    DbStatus _inserisciGaraImportata(const QJsonObject& gara);

    // ---- test matches ----
    // The number of stored test matches.
    DbResult<qint64> contaGareTest();
    // The stored test match with that number, or none (also on any failure).
    std::optional<GaraTestTrovata> trovaGaraTestPerNumero(qint64 numero);
    // Creates (or, with `riusaGaraId`, re-creates in place) a test match from a document's text.
    Esito importaGaraTestLocale(const QString& json, std::optional<qint64> riusaGaraId = std::nullopt);
    DbResult<qint64> _generaIdGaraTest();
    // Downloads the test document of a code into the settings; done, or refused with the text.
    QCoro::Task<Esito> caricaGaraTestDaServer(QString codice);
    // The document the next test match is made from: the downloaded one, else the built-in one.
    QString documentoGaraTest() const;
    // The built-in test match document (one match object).
    static QString documentoGaraTestIntegrato();
    static QString statoLabelTest(qint64 rifStatoReferto);

    void publish(GareState state);

signals:
    void changed();

private:
    // Queues "ModificaStatoReferto" for a stored match in scoresheet state 0, inside the caller's
    // transaction; false when it could not be queued.
    bool accodaStatoReferto(qint64 garaId);
    // The same for a match in state 0, in a transaction of its own.
    bool accodaStatoRefertoAtomico(const Gara& gara);
    QString queryBase(qint64 utenteId) const;

    ProviderScope& m_scope;
    GareState m_state;
};

namespace GareTesti {
// The user text of a failed portal request (network, time limit, TLS...).
QString messaggioErroreRete(const NetError& error);
// The text of a failed import for a local failure (format, type, database).
QString messaggioErroreImport();
} // namespace GareTesti
