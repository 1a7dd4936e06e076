#pragma once
// The team officials (staff) of both teams of the current match: for each team and staff role the
// persons of that role and the person assigned to it. Every change follows one sequence: database
// change, note pairs, queued item, match note (all in one transaction), then current match updated
// and reload; a failure rolls the whole change back and is kept in `errorMessage`.

#include "models/gara.h"
#include "models/persona.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class ProviderScope;

// The six staff roles, their person types, names and match-row columns.
namespace RuoliStaff {
// "A", "VA", "FT", "M", "D", "AP": the order of loading.
const QStringList& codici();
// The person type of a role code, over the whole table of person types ("Atl" 1, "A" 2, ...);
// none for a code outside it.
std::optional<int> tipoPersona(const QString& codice);
// The name shown for a code ("A" -> "Allenatore"); the code itself when it has none.
QString nome(const QString& codice);
// The staff column of tblGara for a team and role: one of twelve fixed names, none for any other
// role. Column names are never built from text.
std::optional<QString> colonna(bool casa, const QString& ruolo);
// The match row's value of that column (none or empty: not assigned).
std::optional<QString> matricolaDi(const Gara& gara, bool casa, const QString& ruolo);
} // namespace RuoliStaff

struct TesseratoAssegnato {
    QString matricola;
    QString nome;
    bool operator==(const TesseratoAssegnato&) const = default;
};

struct TesseratiStateChanges {
    std::optional<QMap<QString, QList<Persona>>> personeCasa;
    std::optional<QMap<QString, QList<Persona>>> personeOspite;
    std::optional<QMap<QString, std::optional<TesseratoAssegnato>>> assegnazioniCasa;
    std::optional<QMap<QString, std::optional<TesseratoAssegnato>>> assegnazioniOspite;
    std::optional<bool> isLoading;
    std::optional<QString> errorMessage;
    bool clearError = false;
};

struct TesseratiState {
    QMap<QString, QList<Persona>> personeCasa;
    QMap<QString, QList<Persona>> personeOspite;
    QMap<QString, std::optional<TesseratoAssegnato>> assegnazioniCasa;
    QMap<QString, std::optional<TesseratoAssegnato>> assegnazioniOspite;
    bool isLoading = false;
    std::optional<QString> errorMessage;

    TesseratiState copyWith(const TesseratiStateChanges& c) const;

    const QMap<QString, QList<Persona>>& persone(bool casa) const { return casa ? personeCasa : personeOspite; }
    const QMap<QString, std::optional<TesseratoAssegnato>>& assegnazioni(bool casa) const
    {
        return casa ? assegnazioniCasa : assegnazioniOspite;
    }
    // The assignment of a role, none when the role is free or not loaded.
    std::optional<TesseratoAssegnato> assegnazione(bool casa, const QString& ruolo) const
    {
        return assegnazioni(casa).value(ruolo);
    }
};

class TesseratiNotifier : public QObject {
    Q_OBJECT
public:
    explicit TesseratiNotifier(ProviderScope& scope);

    const TesseratiState& state() const { return m_state; }

    // The operations run on the UI thread and complete before returning (SQLite is synchronous
    // here); none throws.
    void caricaDati(qint64 garaId);
    void assegnaTesserato(const Gara& gara, bool casa, const QString& matricola, const QString& ruolo);
    void rimuoviTesserato(const Gara& gara, bool casa, const QString& ruolo);
    void aggiungiPersona(const Gara& gara, bool casa, const QString& matricola, const QString& nome,
                         const QString& ruolo, const std::optional<QString>& riferimentoCamp3 = std::nullopt);
    void eliminaPersona(const Gara& gara, bool casa, const QString& matricola, const QString& ruolo);

    // 0 when both coaches are assigned in the given match value, else 1.
    static int validazioneStatus(const Gara& gara);

    // The match with one staff field replaced (none clears it); unchanged for another role.
    static Gara copyGaraWithMatricola(const Gara& gara, const QString& ruolo, bool casa,
                                      const std::optional<QString>& matricola);

Q_SIGNALS:
    void changed();

private:
    void publish(TesseratiState s);
    void aggiornaGaraMatricola(const Gara& gara, const QString& ruolo, bool casa,
                               const std::optional<QString>& matricola);

    ProviderScope& m_scope;
    TesseratiState m_state;
};
