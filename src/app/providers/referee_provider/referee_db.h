#pragma once
// The match engine's statements on the platform database. Synchronous (SQLite on the UI thread);
// every value is bound. A failing statement throws `RefereeErrore`, which the engine's operations
// catch at their edge and turn into their error text: nothing escapes an operation.

#include "models/atleta.h"
#include "models/formazione.h"
#include "models/gara.h"
#include "models/osservazione.h"
#include "models/regole_set.h"
#include "models/scout.h"
#include "models/set_gara.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <exception>
#include <optional>
#include <utility>

// A failed statement or queue insert inside an operation; the operation turns it into its
// failed outcome at its edge. Never crosses an operation's boundary.
class RefereeErrore : public std::exception {
public:
    // `AtletaMancante`: a shirt that names no athlete of the team; its text is the scorer's.
    enum class Tipo { Database, Sincronizzazione, AtletaMancante };
    explicit RefereeErrore(QString testo, Tipo tipo = Tipo::Database)
        : testo(std::move(testo))
        , tipo(tipo)
        , m_what(this->testo.toUtf8())
    {
    }
    const char* what() const noexcept override { return m_what.constData(); }
    QString testo;
    Tipo tipo;

private:
    QByteArray m_what;
};

// One athlete of a team as the engine reads it (shirts and flags only).
struct AtletaMotore {
    qint64 id = 0;
    std::optional<qint64> numeroMaglia;
    std::optional<qint64> numeroMagliaCambiato;
    bool capitano = false;
    bool libero1 = false;
    bool libero2 = false;
    bool escluso = false;
    // The shirt screens show: the changed one when set, else the registered one.
    std::optional<qint64> magliaVisualizzata() const { return numeroMagliaCambiato ? numeroMagliaCambiato : numeroMaglia; }
    bool haMaglia(qint64 n) const { return maglieDesignano(numeroMaglia, numeroMagliaCambiato, n); }
};

class DatabaseHelper;

// Every statement runs through the helper's prepared statements (one per text and connection,
// prepared once, reset after each use), so that a rally parses nothing.
class RefereeDb {
public:
    RefereeDb(QSqlDatabase db, DatabaseHelper& helper)
        : m_db(std::move(db))
        , m_helper(helper)
    {
    }

    QSqlDatabase& database() { return m_db; }

    // Generic statements (values bound in order).
    QList<QVariantMap> seleziona(const QString& sql, const QVariantList& valori = {});
    // Runs a statement; returns the number of rows it changed.
    int esegui(const QString& sql, const QVariantList& valori = {});
    // Inserts a row of column values (in the map's order); returns the new row id.
    qint64 inserisci(const QString& tabella, const QList<QPair<QString, QVariant>>& colonne);

    std::optional<Gara> leggiGara(qint64 garaId);
    QList<SetGara> leggiSets(qint64 garaId);
    QMap<QString, QList<Formazione>> leggiFormazioni(qint64 garaId);
    QList<Formazione> leggiFormazioniSquadra(qint64 garaId, const QString& ab, int numeroSet);
    QList<Scout> leggiScoutSet(qint64 garaId, int numeroSet);
    QList<Scout> leggiSanzioni(qint64 garaId);
    QList<Scout> leggiTuttiScout(qint64 garaId);
    QList<Osservazione> leggiOsservazioni(qint64 garaId);
    QList<TipoRisultato> leggiRisultati(qint64 garaId);
    QList<AtletaMotore> leggiAtleti(qint64 garaId, bool casa);
    // Only the team's liberos (the athletes flagged libero 1 or 2), as `leggiAtleti` reads them.
    QList<AtletaMotore> leggiLiberi(qint64 garaId, bool casa);

    // The team's athlete that the shirt names (`maglieDesignano`): the one who plays with it, else
    // the one registered with it; none when no athlete has it.
    std::optional<AtletaMotore> atletaDellaMaglia(qint64 garaId, bool casa, qint64 maglia);
    // The same athlete for an operation that must find him: a shirt that names no athlete of the
    // team throws, so that the operation fails instead of succeeding with nothing changed.
    AtletaMotore atletaRichiesto(qint64 garaId, bool casa, qint64 maglia);
    // Sets `assegnazioni` (a fixed text of "Colonna = ?" items, values bound in order) on the
    // athlete of `atletaRichiesto`.
    void aggiornaAtleta(qint64 garaId, bool casa, qint64 maglia, const QString& assegnazioni,
                        const QVariantList& valori = {});
    // As `aggiornaAtleta`, for an undo: an athlete no longer on the roster leaves nothing to restore.
    void ripristinaAtleta(qint64 garaId, bool casa, qint64 maglia, const QString& assegnazioni,
                          const QVariantList& valori = {});

    // Inserts a set not yet started: no server, no points, `sx` on the left.
    void inserisciSetNuovo(qint64 garaId, int numero, const QString& sx);
    // Inserts an event without its id; returns the stored row (with its id).
    Scout inserisciScout(const Scout& s);

private:
    QList<AtletaMotore> atleti(const QString& sql, qint64 garaId, bool casa);

    QSqlDatabase m_db;
    DatabaseHelper& m_helper;
};

// An operation's transaction on the engine's connection, rolled back unless committed. BEGIN,
// COMMIT and ROLLBACK run as the helper's prepared statements, like the operation's own rows:
// QtSql would parse them anew for every rally.
class RefereeTransazione {
public:
    explicit RefereeTransazione(RefereeDb& db);
    ~RefereeTransazione();
    RefereeTransazione(const RefereeTransazione&) = delete;
    RefereeTransazione& operator=(const RefereeTransazione&) = delete;
    void commit();

private:
    RefereeDb& m_db;
    bool m_aperta = false;
    bool m_dentroAltra = false;
};
