/*
 * Derives small status values for the current match, plus the selected platform, from the state
 * other providers hold. Each constructor subscribes to its sources and computes a first value, and
 * later signals recompute it from their current state. Listeners are told only when the value
 * differs, except for the started-match state, which is announced on every recompute.
 */
#include "providers/home_providers.h"

#include "core/database/database_helper.h"
#include "providers/auth_provider.h"
#include "providers/gara_provider.h"
#include "providers/giocatori_provider.h"
#include "providers/imposta_gara_provider.h"
#include "providers/tesserati_provider.h"
#include "providers/provider_scope.h"

namespace {

// An absent text and an empty one are treated alike; a text of blanks still counts as present.
bool present(const std::optional<QString>& text)
{
    return text.has_value() && !text->isEmpty();
}

} // namespace

SelectedPiattaformaProvider::SelectedPiattaformaProvider(ProviderScope& scope)
{
    AuthNotifier& auth = scope.get<AuthNotifier>();
    m_value = auth.state().piattaforma;
    // The reference to auth is usable here because auth is the sender, and passing this as context
    // ends the connection with this object.
    connect(&auth, &AuthNotifier::changed, this, [this, &auth] {
        if (auth.state().piattaforma == m_value)
            return;
        m_value = auth.state().piattaforma;
        emit changed();
    });
}

GaraIniziataProvider::GaraIniziataProvider(ProviderScope& scope)
    : m_scope(scope)
{
    connect(&scope.get<CurrentGaraProvider>(), &CurrentGaraProvider::changed, this,
            &GaraIniziataProvider::recompute);
    recompute();
}

void GaraIniziataProvider::recompute()
{
    GaraIniziataState s;
    const auto& gara = m_scope.get<CurrentGaraProvider>().state();
    if (!gara) {
        s.value = false;
    } else {
        // One set at SetStato 1 or above is enough: a count of 0 gives false, 2 gives true. A
        // failed query fills error instead of value, so readers must check error first.
        auto rows = m_scope.get<DatabaseHelper>().select(
            QStringLiteral("SELECT COUNT(*) AS n FROM tblSet WHERE SetRifGara = ? AND SetStato >= 1"), {gara->id});
        if (!rows)
            s.error = rows.errorMessage();
        else
            s.value = !rows->isEmpty() && rows->first().value(QStringLiteral("n")).toLongLong() > 0;
    }
    m_state = s;
    emit changed();
}

IsGaraImpostataProvider::IsGaraImpostataProvider(ProviderScope& scope)
    : m_scope(scope)
{
    connect(&scope.get<CurrentGaraProvider>(), &CurrentGaraProvider::changed, this,
            &IsGaraImpostataProvider::recompute);
    // Both sources are needed. If match 7 is chosen while the setup still holds 5, the row
    // decides; once the setup signals with 7 loaded, its own verdict takes over.
    connect(&scope.get<ImpostaGaraNotifier>(), &ImpostaGaraNotifier::changed, this,
            &IsGaraImpostataProvider::recompute);
    recompute();
}

void IsGaraImpostataProvider::recompute()
{
    const auto& gara = m_scope.get<CurrentGaraProvider>().state();
    const ImpostaGaraState& setup = m_scope.get<ImpostaGaraNotifier>().state();
    bool value = false;
    if (gara) {
        // The setup's verdict counts for the match it holds; a match it has not loaded (another
        // match chosen since) is judged by the coin toss recorded on its row.
        if (setup.gara && setup.gara->id == gara->id)
            value = setup.impostaGaraOk();
        else
            value = present(gara->squadraCasaAB);
    }
    if (value == m_value)
        return;
    m_value = value;
    emit changed();
}

ValidazioneGiocatoriStatusProvider::ValidazioneGiocatoriStatusProvider(ProviderScope& scope)
    : m_scope(scope)
{
    connect(&scope.get<CurrentGaraProvider>(), &CurrentGaraProvider::changed, this,
            &ValidazioneGiocatoriStatusProvider::recompute);
    // The level is asked of the athletes notifier, so it can change with the rosters while the
    // match stays the same.
    connect(&scope.get<GiocatoriNotifier>(), &GiocatoriNotifier::changed, this,
            &ValidazioneGiocatoriStatusProvider::recompute);
    recompute();
}

int ValidazioneGiocatoriStatusProvider::livello(ProviderScope& scope, const Gara& gara)
{
    return scope.get<GiocatoriNotifier>().validazioneStatus(gara);
}

void ValidazioneGiocatoriStatusProvider::recompute()
{
    const auto& gara = m_scope.get<CurrentGaraProvider>().state();
    // No chosen match gives 2, the same value the signatures level uses for its worst case.
    const int value = gara ? livello(m_scope, *gara) : 2;
    if (value == m_value)
        return;
    m_value = value;
    emit changed();
}

ValidazioneTesseratiStatusProvider::ValidazioneTesseratiStatusProvider(ProviderScope& scope)
    : m_scope(scope)
{
    connect(&scope.get<CurrentGaraProvider>(), &CurrentGaraProvider::changed, this,
            &ValidazioneTesseratiStatusProvider::recompute);
    connect(&scope.get<TesseratiNotifier>(), &TesseratiNotifier::changed, this,
            &ValidazioneTesseratiStatusProvider::recompute);
    recompute();
}

// Works from the match passed in alone, through a static call, so no notifier instance is
// consulted.
int ValidazioneTesseratiStatusProvider::livello(const Gara& gara)
{
    return TesseratiNotifier::validazioneStatus(gara);
}

void ValidazioneTesseratiStatusProvider::recompute()
{
    const auto& gara = m_scope.get<CurrentGaraProvider>().state();
    // Without a match the level is 1 here, not the 2 used for athletes and signatures.
    const int value = gara ? livello(*gara) : 1;
    if (value == m_value)
        return;
    m_value = value;
    emit changed();
}

ValidazioneFirmeStatusProvider::ValidazioneFirmeStatusProvider(ProviderScope& scope)
    : m_scope(scope)
{
    connect(&scope.get<CurrentGaraProvider>(), &CurrentGaraProvider::changed, this,
            &ValidazioneFirmeStatusProvider::recompute);
    recompute();
}

// Returns the most serious gap: 2 without a match or with either captain's signature missing, 1
// for a missing coach signature, 0 otherwise. Captains are tested first so that a coach gap cannot
// hide theirs.
int ValidazioneFirmeStatusProvider::livello(const std::optional<Gara>& gara)
{
    if (!gara)
        return 2;
    if (!present(gara->squadraCasaFirmaCapitano) || !present(gara->squadraOspiteFirmaCapitano))
        return 2;
    // The coach's signature is required only when squadraCasaMatricolaA is filled. With both
    // captains signed, a filled one and no signature give 1; an empty one moves on to the
    // visitors' check.
    if (present(gara->squadraCasaMatricolaA) && !present(gara->squadraCasaFirmaAllenatore))
        return 1;
    if (present(gara->squadraOspiteMatricolaA) && !present(gara->squadraOspiteFirmaAllenatore))
        return 1;
    return 0;
}

void ValidazioneFirmeStatusProvider::recompute()
{
    const int value = livello(m_scope.get<CurrentGaraProvider>().state());
    if (value == m_value)
        return;
    m_value = value;
    emit changed();
}
