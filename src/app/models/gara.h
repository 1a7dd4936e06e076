#pragma once
// One match: the in-memory form of a tblGara row, one field per column in column order.

#include "core/database/db_result.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// A field change of a copy-with: absent (keep), a value, or std::nullopt (clear).
template <typename T>
class Change {
public:
    Change() = default;
    Change(std::nullopt_t)
        : m_given(true)
    {
    }
    Change(T value)
        : m_given(true)
        , m_value(std::move(value))
    {
    }
    Change(std::optional<T> value)
        : m_given(true)
        , m_value(std::move(value))
    {
    }
    template <typename U>
        requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::decay_t<U>, T>)
                 && (!std::is_same_v<std::decay_t<U>, std::optional<T>>)
                 && (!std::is_same_v<std::decay_t<U>, std::nullopt_t>)
    Change(U&& value)
        : m_given(true)
        , m_value(T(std::forward<U>(value)))
    {
    }
    bool given() const { return m_given; }
    void applyTo(std::optional<T>& field) const
    {
        if (m_given)
            field = m_value;
    }

private:
    bool m_given = false;
    std::optional<T> m_value;
};

// The fields that a copy of a match may replace or clear. Designated initialisers in this order:
// gara.copyWith({.squadraCasaAB = std::nullopt}) clears the home team's letter.
struct GaraChanges {
    Change<bool> conCambioCampo;
    Change<QString> firmaGsPrimoArbitro;
    Change<QString> firmaGsSecondoArbitro;
    Change<QString> firmaGsSegnapunti;
    Change<QString> firmaPrimoArbitro;
    Change<QString> firmaSecondoArbitro;
    Change<QString> firmaSegnapunti;
    Change<qint64> goldenSet;
    Change<qint64> goldenSetCambioCampo;
    Change<qint64> goldenSetDistanzaVincitaSet;
    Change<qint64> goldenSetPointLimit;
    Change<QString> squadraCasaAB;
    Change<QString> squadraCasaFirmaAllenatore;
    Change<QString> squadraCasaFirmaCapitano;
    Change<QString> squadraCasaMatricolaA;
    Change<QString> squadraCasaMatricolaAP;
    Change<QString> squadraCasaMatricolaD;
    Change<QString> squadraCasaMatricolaFT;
    Change<QString> squadraCasaMatricolaM;
    Change<QString> squadraCasaMatricolaVA;
    Change<QString> squadraOspiteFirmaAllenatore;
    Change<QString> squadraOspiteFirmaCapitano;
    Change<QString> squadraOspiteMatricolaA;
    Change<QString> squadraOspiteMatricolaAP;
    Change<QString> squadraOspiteMatricolaD;
    Change<QString> squadraOspiteMatricolaFT;
    Change<QString> squadraOspiteMatricolaM;
    Change<QString> squadraOspiteMatricolaVA;
};

struct Gara {
    qint64 id = 0; // The match id: the portal's match id; negative for a test match.
    std::optional<qint64> idPortale; // The match's id on the portal, sent to the server in its place when present.
    qint64 rifStatoReferto = 0; // State of the scoresheet.
    qint64 stato = 0; // State of the match.
    std::optional<qint64> maxSostituzioni; // Maximum number of substitutions.
    std::optional<qint64> maxTimeout; // Maximum number of time-outs.
    std::optional<qint64> maxGiocatori; // Maximum number of athletes on the scoresheet for a team without libero.
    std::optional<qint64> maxGiocatori1; // The same for a team with one libero.
    std::optional<qint64> maxGiocatori2; // The same for a team with two liberos.
    std::optional<qint64> maxLiberi; // Maximum number of liberos.
    std::optional<qint64> maxBattutePerTurno; // Maximum number of serves in one service turn; none means no limit.
    std::optional<qint64> cambioCampoUltimoSet; // Points at which the teams change court in the deciding set.
    std::optional<QString> campionatoNome; // Championship name.
    std::optional<QString> campionatoSerie; // Championship series.
    std::optional<QString> campionatoManifestazione; // Championship event.
    std::optional<QString> campionatoDivisione; // Championship division.
    std::optional<QString> campionatoFase; // Championship phase.
    std::optional<qint64> pointLimit; // Points to win a set.
    std::optional<qint64> pointLimitUltimoSet; // Points to win the deciding set.
    std::optional<qint64> scartoVincita; // Winning margin of a set.
    std::optional<qint64> goldenSet; // 1 when a golden set is provided for.
    std::optional<qint64> goldenSetPointLimit; // Points to win the golden set.
    std::optional<qint64> goldenSetDistanzaVincitaSet; // Winning margin of the golden set.
    std::optional<qint64> goldenSetCambioCampo; // Points at which the teams change court in the golden set.
    std::optional<qint64> pointLimitMax; // Cap of a set's score.
    std::optional<qint64> pointLimitMaxUltimoSet; // Cap of the deciding set's score.
    std::optional<qint64> goldenSetPointLimitMax; // Cap of the golden set's score.
    std::optional<QString> dataOra; // Scheduled date and time, as the server sent it.
    std::optional<QString> dataOraInizio; // Start of the match.
    std::optional<QString> dataOraFine; // End of the match.
    std::optional<qint64> numero; // Match number.
    std::optional<QString> codice; // Match code.
    std::optional<QString> impiantoNome; // Venue name.
    std::optional<QString> impiantoCodice; // Venue code.
    std::optional<QString> impiantoLuogo; // Venue town.
    std::optional<QString> societaCasaCodice; // Home club code.
    std::optional<qint64> squadraCasaId; // Home team id.
    std::optional<QString> squadraCasaNome; // Home team name.
    std::optional<QString> squadraCasaNome2; // Home team second name.
    std::optional<QString> societaOspiteCodice; // Away club code.
    std::optional<qint64> squadraOspiteId; // Away team id.
    std::optional<QString> squadraOspiteNome; // Away team name.
    std::optional<QString> squadraOspiteNome2; // Away team second name.
    std::optional<qint64> arbitro1RifPersona; // First referee (a tblPersona id).
    std::optional<qint64> arbitro2RifPersona; // Second referee (a tblPersona id).
    std::optional<qint64> segnapuntiRifPersona; // Scorer (a tblPersona id).
    std::optional<QString> squadraCasaAB; // Scoresheet letter of the home team, "A" or "B".
    std::optional<QString> squadraCasaMatricolaA; // Registration number of the home coach.
    std::optional<QString> squadraCasaMatricolaVA; // Registration number of the home assistant coach.
    std::optional<QString> squadraCasaMatricolaFT; // Registration number of the home physiotherapist.
    std::optional<QString> squadraCasaMatricolaM; // Registration number of the home doctor.
    std::optional<QString> squadraCasaMatricolaD; // Registration number of the home team manager.
    std::optional<QString> squadraCasaMatricolaAP; // Registration number of the home apprentice coach.
    std::optional<QString> squadraOspiteMatricolaA; // Registration number of the away coach.
    std::optional<QString> squadraOspiteMatricolaVA; // Registration number of the away assistant coach.
    std::optional<QString> squadraOspiteMatricolaFT; // Registration number of the away physiotherapist.
    std::optional<QString> squadraOspiteMatricolaM; // Registration number of the away doctor.
    std::optional<QString> squadraOspiteMatricolaD; // Registration number of the away team manager.
    std::optional<QString> squadraOspiteMatricolaAP; // Registration number of the away apprentice coach.
    qint64 puntiCasa = 0; // Sets won by the home team.
    qint64 puntiOspite = 0; // Sets won by the away team.
    bool selezionata = false; // The match chosen as the current match.
    std::optional<QString> squadraCasaFirmaCapitano; // Signature of the home captain.
    std::optional<QString> squadraOspiteFirmaCapitano; // Signature of the away captain.
    std::optional<QString> squadraCasaFirmaAllenatore; // Signature of the home coach.
    std::optional<QString> squadraOspiteFirmaAllenatore; // Signature of the away coach.
    std::optional<QString> firmaPrimoArbitro; // Signature of the first referee.
    std::optional<QString> firmaSecondoArbitro; // Signature of the second referee.
    std::optional<QString> firmaSegnapunti; // Signature of the scorer.
    std::optional<qint64> goldenSetCasa; // Home points of the golden set.
    std::optional<qint64> goldenSetOspite; // Away points of the golden set.
    std::optional<QString> firmaGsPrimoArbitro; // Signature of the first referee for the golden set.
    std::optional<QString> firmaGsSecondoArbitro; // Signature of the second referee for the golden set.
    std::optional<QString> firmaGsSegnapunti; // Signature of the scorer for the golden set.
    std::optional<QString> codiceSbloccoReferto; // Scoresheet unlock code; the test-match marker (isTest).
    bool campionatoCambioCampoOpzionale = false; // The championship makes the court change optional.
    std::optional<bool> conCambioCampo; // The match is played with court changes; none when not decided.
    std::optional<bool> conAllenatorePraticante; // The match has an apprentice coach; none when not decided.
    std::optional<qint64> regoleMistoMinF; // Mixed-team rule: minimum women on the scoresheet.
    std::optional<qint64> regoleMistoMaxF; // Mixed-team rule: maximum women on the scoresheet.
    std::optional<qint64> regoleMistoInCampoMinF; // Mixed-team rule: minimum women on court.
    std::optional<qint64> regoleMistoInCampoMaxF; // Mixed-team rule: maximum women on court.
    std::optional<qint64> regoleMistoMinM; // Mixed-team rule: minimum men on the scoresheet.
    std::optional<qint64> regoleMistoMaxM; // Mixed-team rule: maximum men on the scoresheet.
    std::optional<qint64> regoleMistoInCampoMinM; // Mixed-team rule: minimum men on court.
    std::optional<qint64> regoleMistoInCampoMaxM; // Mixed-team rule: maximum men on court.
    std::optional<bool> regoleMistoBloccante; // A broken mixed-team rule blocks; none when not given.

    // The test-match marker held in GaraCodiceSbloccoReferto.
    static constexpr const char* testMarker = "482917";

    static DbResult<Gara> fromMap(const QVariantMap& row);
    Gara copyWith(const GaraChanges& changes) const;

    // The match reference shown to users: the code when present, else the number, else "".
    QString riferimento() const;
    bool hasCodice() const;
    bool isTest() const;

    bool operator==(const Gara&) const = default;
};
