#pragma once
// The final result of a match as the paper result box shows it, computed from the local database:
// each set's points, whether it was won, substitutions, time-outs and duration, the totals (never
// including the golden set), the golden set apart, how many set rows the box shows, and the
// match officials by role.
//
// `RisultatoFinaleProvider` (`risultatoFinaleProvider`) keeps one value per match while at least
// one watcher holds a watch on it and drops it with the last one; `invalida` computes it again
// for the watchers (after a signature, a processing attempt or the chronology).

#include "core/database/db_result.h"
#include "models/gara.h"
#include "models/ufficiale_gara.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>

#include <memory>
#include <optional>

class DatabaseHelper;
class ProviderScope;

struct SetRiepilogo {
    int numero = 0;
    int puntiCasa = 0;
    int puntiOspite = 0;
    int vintoCasa = 0;
    int vintoOspite = 0;
    int sostituzioniCasa = 0;
    int sostituzioniOspite = 0;
    int timeoutCasa = 0;
    int timeoutOspite = 0;
    std::optional<int> durataMinuti;
    bool operator==(const SetRiepilogo&) const = default;
};

struct RisultatoFinaleData {
    Gara gara;
    QList<SetRiepilogo> sets;
    std::optional<SetRiepilogo> goldenSet;
    int numeroRigheSet = 5;
    QMap<QString, UfficialeGara> ufficiali;
    int puntiTotaliCasa = 0;
    int puntiTotaliOspite = 0;
    int setVintiCasa = 0;
    int setVintiOspite = 0;
    int sostituzioniTotaliCasa = 0;
    int sostituzioniTotaliOspite = 0;
    int timeoutTotaliCasa = 0;
    int timeoutTotaliOspite = 0;
    std::optional<int> durataTotaleMinuti;

    // The home team's scoresheet letter ("A" when none).
    QString letteraCasa() const;
};

// Minutes from a start to an end text (stored "yyyy-MM-dd HH:mm:ss" or ISO-8601), truncated;
// none when either is missing, unreadable, or the end is before the start.
std::optional<int> calcDurataMinuti(const std::optional<QString>& inizio, const std::optional<QString>& fine);
// A stored date-time text read as local time (the first blank taken as "T"); invalid when unreadable.
QDateTime leggiDataOra(const std::optional<QString>& testo);

struct RisultatoFinaleStato {
    bool loading = true;
    std::optional<QString> errore;
    std::optional<RisultatoFinaleData> data;
};

class RisultatoFinaleProvider : public QObject {
    Q_OBJECT
public:
    explicit RisultatoFinaleProvider(ProviderScope& scope);
    ~RisultatoFinaleProvider() override;

    // Computes the final result of a match. "Gara G non trovata" when the match has no row.
    static DbResult<RisultatoFinaleData> calcola(DatabaseHelper& db, qint64 garaId);

    // Holding the returned watch keeps the match's value; the value is computed on the first one.
    std::shared_ptr<void> watch(qint64 garaId);
    RisultatoFinaleStato stato(qint64 garaId) const;
    // Computes the value again when it is watched (else there is nothing to keep).
    void invalida(qint64 garaId);
    bool isWatched(qint64 garaId) const { return m_voci.contains(garaId); }

signals:
    void changed(qint64 garaId);

private:
    struct Voce {
        int watchers = 0;
        RisultatoFinaleStato stato;
    };
    void calcolaVoce(qint64 garaId);
    void rilascia(qint64 garaId);

    ProviderScope& m_scope;
    QHash<qint64, Voce> m_voci;
    std::shared_ptr<bool> m_vivo = std::make_shared<bool>(true);
};
