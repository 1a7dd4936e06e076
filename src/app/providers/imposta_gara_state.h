#pragma once
// The state of the match setup: the match being prepared, its admitted final results, its match
// officials and the pool of referees and scorers that can be chosen; and the eight result-type
// presets by whose index the setup rewrites a match's admitted results.

#include "models/gara.h"
#include "models/persona.h"
#include "models/regole_set.h"
#include "models/ufficiale_gara.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// One result-type preset: its name in the dropdown and its admitted results (home sets, away sets)
// in order.
struct PresetTipoRisultato {
    QString nome;
    QList<std::pair<int, int>> risultati;
};

// The eight presets; the position in the list is the preset's index.
const QList<PresetTipoRisultato>& presetTipiRisultato();

// Roles of the match officials and the person types of the pool.
namespace RuoloUfficiale {
inline const QString primoArbitro = QStringLiteral("1");
inline const QString secondoArbitro = QStringLiteral("2");
inline const QString segnapunti = QStringLiteral("S");
constexpr qint64 tipoSegnapunti = 4;
constexpr qint64 tipoArbitro = 7;
// The pool's person type offered for a role: scorers for "S", referees for any other role.
inline qint64 tipoPersonaPer(const QString& ruolo) { return ruolo == segnapunti ? tipoSegnapunti : tipoArbitro; }
} // namespace RuoloUfficiale

// The fields a copy may replace. The match can be replaced but never removed; the error is
// replaced by `errorMessage` or removed by `clearError`.
struct ImpostaGaraStateChanges {
    std::optional<Gara> gara;
    std::optional<QList<TipoRisultato>> tipiRisultato;
    std::optional<QList<UfficialeGara>> ufficialiGara;
    std::optional<QList<Persona>> personeDisponibili;
    std::optional<bool> isLoading;
    std::optional<QString> errorMessage;
    bool clearError = false;
};

struct ImpostaGaraState {
    std::optional<Gara> gara;
    QList<TipoRisultato> tipiRisultato;
    QList<UfficialeGara> ufficialiGara;
    QList<Persona> personeDisponibili;
    bool isLoading = false;
    std::optional<QString> errorMessage;

    ImpostaGaraState copyWith(const ImpostaGaraStateChanges& c) const;

    // The pool's persons offered for a role, in list order.
    QList<Persona> getPersonePerRuolo(const QString& ruolo) const;
    // The first official with that role, or none.
    std::optional<UfficialeGara> getUfficiale(const QString& ruolo) const;
    // First referee and scorer chosen, coin toss done, and the court-change preference given when
    // the championship leaves it to the match. The second referee is never required.
    bool impostaGaraOk() const;

    bool operator==(const ImpostaGaraState&) const = default;
};
