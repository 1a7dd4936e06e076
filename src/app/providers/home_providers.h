#pragma once
// Shared readiness values: the platform in use and the levels that the home menu, the signatures
// and the live screen show. Each is a holder in the scope (`scope.get<T>()`) with `state()` and
// `changed()`, recomputed from the values it follows whenever one of them publishes.
//
// Levels: 0 complete, 1 something to check (a warning), 2 missing or wrong (an error).

#include "models/gara.h"
#include "models/piattaforma.h"

#include <QObject>
#include <QString>

#include <optional>

class ProviderScope;

// `selectedPiattaformaProvider`: the session's platform, or none.
class SelectedPiattaformaProvider : public QObject {
    Q_OBJECT
public:
    explicit SelectedPiattaformaProvider(ProviderScope& scope);
    const std::optional<Piattaforma>& state() const { return m_value; }
signals:
    void changed();

private:
    std::optional<Piattaforma> m_value;
};

// `garaIniziataProvider`: whether the current match has a set in play or finished. It follows the
// current match only (not later changes of the sets); a failed read is an error, not a value.
struct GaraIniziataState {
    std::optional<bool> value;
    std::optional<QString> error;
    bool operator==(const GaraIniziataState&) const = default;
};

class GaraIniziataProvider : public QObject {
    Q_OBJECT
public:
    explicit GaraIniziataProvider(ProviderScope& scope);
    const GaraIniziataState& state() const { return m_state; }
    // The value, false while it is an error.
    bool value() const { return m_state.value.value_or(false); }
signals:
    void changed();

private:
    void recompute();
    ProviderScope& m_scope;
    GaraIniziataState m_state;
};

// `isGaraImpostataProvider`: the current match is set up.
class IsGaraImpostataProvider : public QObject {
    Q_OBJECT
public:
    explicit IsGaraImpostataProvider(ProviderScope& scope);
    bool state() const { return m_value; }
signals:
    void changed();

private:
    void recompute();
    ProviderScope& m_scope;
    bool m_value = false;
};

// `validazioneGiocatoriStatusProvider`: the athletes of both teams (0, 1 or 2).
class ValidazioneGiocatoriStatusProvider : public QObject {
    Q_OBJECT
public:
    explicit ValidazioneGiocatoriStatusProvider(ProviderScope& scope);
    int state() const { return m_value; }
    // The roster checks of both teams' athletes as the athletes' holder has them loaded.
    static int livello(ProviderScope& scope, const Gara& gara);
signals:
    void changed();

private:
    void recompute();
    ProviderScope& m_scope;
    int m_value = 2;
};

// `validazioneTesseratiStatusProvider`: the officials of both teams (0 or 1; 1 without a match).
class ValidazioneTesseratiStatusProvider : public QObject {
    Q_OBJECT
public:
    explicit ValidazioneTesseratiStatusProvider(ProviderScope& scope);
    int state() const { return m_value; }
    // 0 when both coaches are assigned, else 1.
    static int livello(const Gara& gara);
signals:
    void changed();

private:
    void recompute();
    ProviderScope& m_scope;
    int m_value = 1;
};

// `validazioneFirmeStatusProvider`: the pre-match signatures (0, 1 or 2).
class ValidazioneFirmeStatusProvider : public QObject {
    Q_OBJECT
public:
    explicit ValidazioneFirmeStatusProvider(ProviderScope& scope);
    int state() const { return m_value; }
    static int livello(const std::optional<Gara>& gara);
signals:
    void changed();

private:
    void recompute();
    ProviderScope& m_scope;
    int m_value = 2;
};
