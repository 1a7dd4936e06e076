#pragma once
// The athletes of both teams for the chosen match: loading, every roster write (database change,
// note pairs, queued item, match note, reload) and the questions screens ask about the rosters.

#include "providers/giocatori_state.h"

#include "core/database/db_result.h"
#include "models/gara.h"
#include "models/validazione_giocatori.h"

#include "core/network/sync_items.h"

#include <QObject>
#include <QSqlDatabase>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderScope;

class GiocatoriNotifier : public QObject {
    Q_OBJECT
public:
    explicit GiocatoriNotifier(ProviderScope& scope);

    const GiocatoriState& state() const { return m_state; }

    // Rebuilds the state of the match from the database; the published state holds the rows
    // when the call returns. Never fails: a failure is stored in the state.
    void caricaDati(qint64 garaId);

    // The writes never throw. Each writes its rows, its queued items and its match notes in one
    // transaction: a failure of any of them (a queue that cannot be written among others) rolls
    // the whole write back and is stored in `errorMessage`, which the screen shows.
    QCoro::Task<void> aggiungiAReferto(bool capitano, bool isCasa, const Gara& gara, bool libero1, bool libero2,
                                       const QString& matricola, qint64 numeroMaglia);
    QCoro::Task<void> aggiungiPersonaSJ(bool capitano, bool isCasa, const std::optional<QString>& dataNascita,
                                        const Gara& gara, bool libero1, bool libero2, const QString& matricola,
                                        const QString& nome, qint64 numeroMaglia,
                                        const std::optional<QString>& sesso);
    QCoro::Task<void> modificaAtleta(bool capitano, bool isCasa, const Gara& gara, bool libero1, bool libero2,
                                     const QString& matricola, qint64 numeroMaglia,
                                     const std::optional<QString>& sesso);
    QCoro::Task<void> rimuoviDaReferto(bool isCasa, const Gara& gara, const QString& matricola);
    QCoro::Task<void> eliminaAtleta(bool isCasa, const Gara& gara, const QString& matricola);

    // The staff assigned to a team, in role order; a database failure is returned.
    DbResult<QList<Persona>> caricaAltriTesserati(qint64 garaId, bool isCasa);
    // Whether an athlete has not yet taken part in the match (line-ups, libero entries, injury,
    // sanctions); a database failure is returned.
    DbResult<bool> isAtletaModificabileDopoFirme(bool isCasa, qint64 garaId, const QString& matricola,
                                                 qint64 numeroMaglia);

    bool magliaDuplicata(qint64 numero, bool isCasa,
                         const std::optional<QString>& escludiMatricola = std::nullopt) const;

    ValidazioneGiocatori validaGiocatori(bool isCasa, const Gara& gara) const;
    int validazioneStatus(const Gara& gara) const;

Q_SIGNALS:
    void changed();

private:
    // The writes themselves: synchronous, never throwing.
    void _aggiungiAReferto(bool capitano, bool isCasa, const Gara& gara, bool libero1, bool libero2,
                           const QString& matricola, qint64 numeroMaglia);
    void _aggiungiPersonaSJ(bool capitano, bool isCasa, const std::optional<QString>& dataNascita, const Gara& gara,
                            bool libero1, bool libero2, const QString& matricola, const QString& nome, qint64 numeroMaglia,
                            const std::optional<QString>& sesso);
    void _modificaAtleta(bool capitano, bool isCasa, const Gara& gara, bool libero1, bool libero2,
                         const QString& matricola, qint64 numeroMaglia, const std::optional<QString>& sesso);
    void _rimuoviDaReferto(bool isCasa, const Gara& gara, const QString& matricola);
    void _eliminaAtleta(bool isCasa, const Gara& gara, const QString& matricola);
    void publish(GiocatoriState s);
    void reset();
    void fallito(const QString& prefisso, const QString& errore);
    QString nomeDisponibile(bool isCasa, const QString& matricola) const;
    QSqlDatabase db() const;

    // The note pairs, the queued items and the match notes of the writes (one place that speaks to
    // the synchroniser and the notes service).
    std::optional<SyncPairs> noteParams(bool isCasa, const Gara& gara, const QString& vars);
    void accodaInsertPersonaSJ(const Gara& gara, bool isCasa, const QString& matricola, const QString& nome,
                                            const std::optional<QString>& sesso, const std::optional<QString>& dataNascita,
                                            const std::optional<SyncPairs>& note);
    void accodaInsertAtleta(const Gara& gara, bool isCasa, const QString& matricola, qint64 numero, bool c,
                                         bool l1, bool l2, const std::optional<SyncPairs>& note);
    void accodaModificaAtleta(const Gara& gara, bool isCasa, const QString& matricola, qint64 numero, bool c,
                                           bool l1, bool l2, const std::optional<SyncPairs>& note);
    void accodaTogliAtleta(const Gara& gara, bool isCasa, const QString& matricola,
                                        const std::optional<SyncPairs>& note);
    void accodaEliminaAtleta(const Gara& gara, bool isCasa, const QString& matricola,
                                          const std::optional<SyncPairs>& note);
    void notaInsertPersonaSJ(bool isCasa, const std::optional<QString>& dataNascita, const Gara& gara,
                                          const QString& matricola, const QString& nome, const std::optional<QString>& sesso);
    void notaInsertAtleta(bool isCasa, const Gara& gara, const QString& matricola, const QString& nome,
                                       qint64 numero, bool c, bool l1, bool l2);
    void notaModificaAtleta(bool isCasa, const Gara& gara, const QString& matricola, qint64 numero, bool c,
                                         bool l1, bool l2);
    void notaTogliAtleta(bool isCasa, const Gara& gara, const QString& matricola);
    void notaEliminaAtleta(bool isCasa, const Gara& gara, const QString& matricola);

    ProviderScope& m_scope;
    GiocatoriState m_state;
};
