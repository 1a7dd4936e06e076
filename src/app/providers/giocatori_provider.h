#pragma once
// The two teams' athletes of the current match, as the match engine and the live screen read them.
// This holder loads the scoresheet athletes (joined with their registered person) and the match's
// age rules; the roster writes extend it.

#include "models/atleta.h"
#include "models/regola_atleti.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class ProviderScope;

// One athlete on the scoresheet with the registered person's name, birth date and sex.
struct AtletaConPersona {
    Atleta atleta;
    QString personaNome;
    std::optional<QString> personaDataNascita;
    std::optional<QString> personaSesso;
    bool personaSJ = false;

    // True when the registered or the displayed shirt is among `maglie`.
    bool isIndisponibile(const QSet<int>& maglie) const;

    bool operator==(const AtletaConPersona&) const = default;
};

struct GiocatoriState {
    std::optional<qint64> garaId;
    QList<AtletaConPersona> atletiCasa;
    QList<AtletaConPersona> atletiOspite;
    QList<RegolaAtleti> regoleAtleti;
    bool isLoading = false;
    std::optional<QString> errorMessage;
};

class GiocatoriNotifier : public QObject {
    Q_OBJECT
public:
    explicit GiocatoriNotifier(ProviderScope& scope);

    const GiocatoriState& state() const { return m_state; }

    // Reloads the rosters of match `garaId`; a failure is stored in the state.
    void caricaDati(qint64 garaId);

Q_SIGNALS:
    void changed();

private:
    void publish(const GiocatoriState& s);

    ProviderScope& m_scope;
    GiocatoriState m_state;
};
