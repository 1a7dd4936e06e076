/*
 * Holds the fixed result presets and the questions that screens ask of the setup state. The state
 * is changed by copying: copyWith returns a new value, which the notifier then publishes, while
 * the lookups and impostaGaraOk only read.
 */
#include "providers/imposta_gara_state.h"

const QList<PresetTipoRisultato>& presetTipiRisultato()
{
    // The position in this list is the index that salvaTipoRisultato receives, so reordering the
    // entries changes what a given index stores.
    static const QList<PresetTipoRisultato> presets = {
        {QStringLiteral("Al meglio dei 5 set"), {{3, 0}, {3, 1}, {3, 2}, {2, 3}, {1, 3}, {0, 3}}},
        {QStringLiteral("Al meglio dei 5 set con pareggio"), {{3, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 3}}},
        {QStringLiteral("Al meglio dei 3 set"), {{2, 0}, {2, 1}, {1, 2}, {0, 2}}},
        {QStringLiteral("5 set obbligatori"), {{5, 0}, {4, 1}, {3, 2}, {2, 3}, {1, 4}, {0, 5}}},
        {QStringLiteral("4 set obbligatori"), {{4, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 4}}},
        {QStringLiteral("3 set obbligatori"), {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
        {QStringLiteral("2 set obbligatori"), {{2, 0}, {1, 1}, {0, 2}}},
        {QStringLiteral("1 solo set"), {{1, 0}, {0, 1}}},
    };
    return presets;
}

ImpostaGaraState ImpostaGaraState::copyWith(const ImpostaGaraStateChanges& c) const
{
    ImpostaGaraState s = *this;
    if (c.gara)
        s.gara = *c.gara;
    if (c.tipiRisultato)
        s.tipiRisultato = *c.tipiRisultato;
    if (c.ufficialiGara)
        s.ufficialiGara = *c.ufficialiGara;
    if (c.personeDisponibili)
        s.personeDisponibili = *c.personeDisponibili;
    if (c.isLoading)
        s.isLoading = *c.isLoading;
    // Clearing wins: when a change sets both, the new error text is ignored.
    if (c.clearError)
        s.errorMessage.reset();
    else if (c.errorMessage)
        s.errorMessage = *c.errorMessage;
    return s;
}

QList<Persona> ImpostaGaraState::getPersonePerRuolo(const QString& ruolo) const
{
    // Pool entries carry a person type and not a role, so the role is translated first.
    const qint64 tipo = RuoloUfficiale::tipoPersonaPer(ruolo);
    QList<Persona> out;
    for (const Persona& p : personeDisponibili)
        if (p.rifTipoPersona == tipo)
            out.append(p);
    return out;
}

std::optional<UfficialeGara> ImpostaGaraState::getUfficiale(const QString& ruolo) const
{
    for (const UfficialeGara& u : ufficialiGara)
        if (u.ruolo == ruolo)
            return u;
    return std::nullopt;
}

// Ready means a first referee, a scorer and a valid toss letter; the second referee isn't
// required.
bool ImpostaGaraState::impostaGaraOk() const
{
    if (!gara)
        return false;
    if (!getUfficiale(RuoloUfficiale::primoArbitro) || !getUfficiale(RuoloUfficiale::segnapunti))
        return false;
    const auto& ab = gara->squadraCasaAB;
    if (!ab || (*ab != QLatin1String("A") && *ab != QLatin1String("B")))
        return false;
    // Where the court change is optional, an explicit choice is needed, and "no" counts as one.
    if (gara->campionatoCambioCampoOpzionale && !gara->conCambioCampo.has_value())
        return false;
    return true;
}
