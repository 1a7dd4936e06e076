/*
 * Builds the court and bench lists of the injury dialog and keeps its choices consistent while the
 * user taps. buildPlayerLists makes the rows, tocca takes a tapped row into Stato, the toggles
 * change what that selection allows, and risultato turns the state into an answer. modoLibero,
 * copied from the row's liberoInCampo, decides which options count: the substitution for an
 * ordinary player, the exit, re-designation or exchange for a libero on court.
 */
#include "features/referee/dialogs/infortunio_model.h"

#include "features/referee/regole_campo.h"

#include <QSet>

#include <algorithm>

namespace Infortunio {

Liste buildPlayerLists(const QList<Formazione>& formazione, const QList<AtletaConPersona>& atleti)
{
    QSet<qint64> inCampo;
    QSet<qint64> liberiInCampo;
    for (const Formazione& r : formazione) {
        if (r.numeroMaglia < 1)
            continue;
        inCampo.insert(r.numeroMagliaInCampo());
        if (r.cambioNumeroMagliaLibero.value_or(0) >= 1)
            liberiInCampo.insert(*r.cambioNumeroMagliaLibero);
    }
    Liste l;
    for (const AtletaConPersona& a : atleti) {
        if (a.atleta.escluso)
            continue;
        const std::optional<qint64> mostrata = a.magliaEffettiva();
        if (!mostrata)
            continue;
        // Tests the athlete against a whole set through haMaglia, because the shirt in the line-up
        // may differ from the one shown in the row.
        const auto tra = [&](const QSet<qint64>& s) { return std::any_of(s.begin(), s.end(), [&](qint64 n) { return a.haMaglia(n); }); };
        PlayerInfo p;
        p.numero = static_cast<int>(*mostrata);
        p.nome = a.personaNome;
        p.capitano = a.atleta.capitano;
        p.libero1 = a.atleta.libero1;
        p.libero2 = a.atleta.libero2;
        p.annoNascita = annoNascita(a.personaDataNascita);
        if (tra(inCampo)) {
            // Both conditions are needed: the roster marks the athlete as a libero and the line-up
            // has one of his shirts as a libero's entry.
            p.liberoInCampo = (a.atleta.libero1 || a.atleta.libero2) && tra(liberiInCampo);
            l.inCampo.append(p);
        } else {
            l.panchina.append(p);
        }
    }
    const auto perMaglia = [](const PlayerInfo& a, const PlayerInfo& b) { return a.numero < b.numero; };
    // The stable sort keeps the roster order between athletes with the same shown shirt.
    std::stable_sort(l.inCampo.begin(), l.inCampo.end(), perMaglia);
    std::stable_sort(l.panchina.begin(), l.panchina.end(), perMaglia);
    return l;
}

std::optional<int> annoNascita(const std::optional<QString>& dataNascita)
{
    // The length check matters because left(4) returns a shorter text whole: "99" would otherwise
    // pass as the year 99.
    if (!dataNascita || dataNascita->size() < 4)
        return std::nullopt;
    bool ok = false;
    const int anno = dataNascita->left(4).toInt(&ok);
    return ok ? std::optional<int>(anno) : std::nullopt;
}

QString categoriaTags(const std::optional<int>& annoNascita, const QList<RegolaAtleti>& regole,
                      const std::optional<QDate>& dataGara)
{
    if (!annoNascita || regole.isEmpty())
        return {};
    return _categoriaTagsAtleta(*annoNascita, regole, dataGara);
}

void Stato::tocca(const PlayerInfo& giocatore)
{
    if (selezionato == giocatore.numero) {
        selezionato.reset();
        modoLibero = false;
        sostituzione = sostituzioneAbilitata;
        liberoOut = false;
    } else {
        selezionato = giocatore.numero;
        modoLibero = giocatore.liberoInCampo;
        // For a libero on court the substitution goes off and his exit is preset instead. On the
        // bench tab sostituzioneAbilitata is false, so it stays off there too.
        sostituzione = !modoLibero && sostituzioneAbilitata;
        liberoOut = modoLibero;
    }
    ridesignazione = false;
    scambioLibero = false;
}

void Stato::cambiaTab(Tab nuova)
{
    tab = nuova;
    selezionato.reset();
    modoLibero = false;
    sostituzioneAbilitata = nuova == Tab::inCampo;
    sostituzione = sostituzioneAbilitata;
    liberoOut = false;
    ridesignazione = false;
    scambioLibero = false;
}

void Stato::toggleSostituzione()
{
    if (modoLibero || !sostituzioneAbilitata)
        return;
    sostituzione = !sostituzione;
}

void Stato::toggleLiberoOut()
{
    if (!modoLibero)
        return;
    liberoOut = !liberoOut;
    // The exit excludes the other two options. Switching it off selects neither of them, so a
    // libero can be left with no follow-up.
    if (liberoOut) {
        ridesignazione = false;
        scambioLibero = false;
    }
}

void Stato::toggleRidesignazione()
{
    if (!modoLibero || !offreRidesignazione())
        return;
    ridesignazione = !ridesignazione;
    if (ridesignazione)
        liberoOut = false;
}

void Stato::toggleScambioLibero()
{
    if (!modoLibero || offreRidesignazione())
        return;
    scambioLibero = !scambioLibero;
    if (scambioLibero)
        liberoOut = false;
}

bool Stato::canConfirm() const
{
    return !descrizione.trimmed().isEmpty() && selezionato.has_value();
}

std::optional<InfortunioResult> Stato::risultato() const
{
    if (!canConfirm())
        return std::nullopt;
    InfortunioResult r;
    r.numero = *selezionato;
    r.descrizione = descrizione.trimmed();
    // The options are filtered again by modoLibero, so a flag left from the initial state, such as
    // liberoOut = true, does not reach the result of an ordinary player.
    r.eseguiSostituzione = sostituzione && !modoLibero;
    r.isInCampo = tab == Tab::inCampo;
    r.liberoOut = liberoOut && modoLibero;
    r.ridesignazione = ridesignazione && modoLibero;
    r.scambioLibero = scambioLibero && modoLibero;
    return r;
}

} // namespace Infortunio
