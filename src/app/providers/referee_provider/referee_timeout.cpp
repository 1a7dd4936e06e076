// Time-outs, injuries and the athletes' injured and excluded marks.

#include "providers/referee_provider/referee_provider.h"

#include "providers/referee_provider/referee_rules.h"

#include <QLocale>

using namespace RefereeRules;

// Takes effect while the current set has stato 1; with no match, no set or another stato it
// returns rifiutato and writes nothing. A time-out leaves the score alone, so undoing it amounts
// to deleting its event row. concludiRally runs after inTransazione has reported no error.
Esito RefereeNotifier::registraTimeout(const QString& co)
{
    if (!latoValido(co))
        return valoreNonValido(__func__, co);
    const auto gara = garaCorrente();
    const auto set = m_state.currentSet();
    if (!gara || !set || set->stato != 1)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    if (const auto errore = inTransazione(l, __func__, [&](RefereeDb&) {
            scriviEvento(l, eventoCorrente(l, QStringLiteral("TO"), co), statoSet(l), false);
        }))
        return *errore;
    return concludiRally(l);
}

// Accepts the current set in whatever state it is, unlike the time-out. Event, observation and
// athlete mark are written in one transaction, because the undo of an "IN" event reverses all
// three together.
Esito RefereeNotifier::registraInfortunio(const QString& descrizione, int maglia, const QString& ab, const QString& co)
{
    if (!letteraValida(ab))
        return valoreNonValido(__func__, ab);
    if (!latoValido(co))
        return valoreNonValido(__func__, co);
    const auto gara = garaCorrente();
    const auto set = m_state.currentSet();
    if (!gara || !set)
        return Esito::rifiutato();
    Lavoro l = nuovoLavoro(*gara);
    if (const auto errore = inTransazione(l, __func__, [&](RefereeDb& d) {
            // AtletaId holds the shirt number, not a row id; the undo reads it back as the maglia
            // to restore.
            scriviEvento(l, eventoCorrente(l, QStringLiteral("IN"), co, QStringLiteral("AtletaId=") + QString::number(maglia)),
                         statoSet(l), terminatoSet(l));
            // For shirt 7 and description "caviglia" the text is "n° 7 INF (caviglia)". The undo
            // finds the row with the pattern "%n° 7 INF (%", so the wording here and the pattern
            // there must change together.
            Osservazione o = osservazioneSet(l, ab, QStringLiteral("n° ") + QString::number(maglia) + QStringLiteral(" INF (")
                                                        + descrizione + QStringLiteral(")"));
            o.dataOra = QLocale::c().toString(adesso().time(), QStringLiteral("HH:mm"));
            scriviOsservazione(l, o);
            d.aggiornaAtleta(gara->id, co == QLatin1String("C"), maglia, QStringLiteral("AtletaInfortunato = 1"));
        }))
        return *errore;
    // The mark was written straight to the database, so the rosters are read again before
    // concludi.
    ricaricaRose(gara->id);
    return concludi(l);
}

// Sets one mark without recording an event, so annullaUltimoScout has nothing to take back for it;
// the matching clear method is the way to reset it.
Esito RefereeNotifier::_setFlagAtleta(const QString& co, int maglia, const QString& colonna, int valore)
{
    if (!latoValido(co))
        return valoreNonValido(__func__, co);
    const auto gara = garaCorrente();
    if (!gara)
        return Esito::rifiutato();
    // Only the two mark columns may be written here.
    if (colonna != QLatin1String("AtletaInfortunato") && colonna != QLatin1String("AtletaEscluso"))
        return valoreNonValido(__func__, colonna);
    try {
        // The column name is joined into the SQL text because a name cannot be a bound value;
        // valore is bound.
        db().aggiornaAtleta(gara->id, co == QLatin1String("C"), maglia, colonna + QStringLiteral(" = ?"), {valore});
    } catch (const RefereeErrore& e) {
        return fallimento(e, __func__);
    }
    ricaricaRose(gara->id);
    return Esito::fatto();
}

Esito RefereeNotifier::segnaAtletaInfortunato(int maglia, const QString& co)
{
    return _setFlagAtleta(co, maglia, QStringLiteral("AtletaInfortunato"), 1);
}

Esito RefereeNotifier::clearInfortunato(int maglia, const QString& co)
{
    return _setFlagAtleta(co, maglia, QStringLiteral("AtletaInfortunato"), 0);
}

Esito RefereeNotifier::segnaAtletaEscluso(int maglia, const QString& co)
{
    return _setFlagAtleta(co, maglia, QStringLiteral("AtletaEscluso"), 1);
}

Esito RefereeNotifier::clearEscluso(int maglia, const QString& co)
{
    return _setFlagAtleta(co, maglia, QStringLiteral("AtletaEscluso"), 0);
}

Esito RefereeNotifier::registraInfortunio(const InfortunioResult& infortunio, const QString& ab, const QString& co)
{
    return registraInfortunio(infortunio.descrizione, infortunio.numero, ab, co);
}
