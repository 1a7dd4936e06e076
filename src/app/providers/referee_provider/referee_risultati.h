#pragma once
// What the sanction, injury and score-correction dialogs answer; the engine takes them as they are.

#include <QString>

#include <optional>

// The sanction chosen in the sanction dialog. For a team sanction ("RI", "AR", "RG") the person
// fields are empty and `panchina` is false.
struct SanzioneResult {
    QString codice;                     // "AV", "PE", "ES", "SQ" (a person) or "RI", "AR", "RG" (the team)
    std::optional<QString> tipoPersona; // "A" athlete, "T" team official; none for a team sanction
    std::optional<QString> ruolo;       // athlete: registered shirt as text; official: role code
    std::optional<QString> numero;      // athlete: the shirt shown; official: empty
    bool panchina = false;              // picked on the bench or among the other officials
    bool operator==(const SanzioneResult&) const = default;
};

// The injured player and the follow-up the scorer asked for. At most one of `liberoOut`,
// `ridesignazione` and `scambioLibero` is true, and none of them together with
// `eseguiSostituzione`.
struct InfortunioResult {
    int numero = 0;       // the injured player's shown shirt
    QString descrizione;  // never empty, trimmed
    bool eseguiSostituzione = false;
    bool isInCampo = false;
    bool liberoOut = false;
    bool ridesignazione = false;
    bool scambioLibero = false;
    bool operator==(const InfortunioResult&) const = default;
};

// The corrected score of the current set and the reason.
struct ModificaPunteggioResult {
    int puntiCasa = 0;
    int puntiOspite = 0;
    QString motivazione;
    bool operator==(const ModificaPunteggioResult&) const = default;
};
