/*
 * Builds in-memory line-ups, rosters and events for tests that need no database. The list builders
 * call the single-row ones, and rows and events share match 1, so they fit together without
 * further set-up.
 */
#pragma once
// Small builders of line-up rows, athletes and events for the side-panel tests.

#include "models/formazione.h"
#include "models/scout.h"
#include "providers/giocatori_state.h"

#include <QList>
#include <QString>

#include <optional>

namespace Rally {

// A row: position, starter, then the optional columns.
inline Formazione riga(int posizione, int titolare, std::optional<qint64> cambio = std::nullopt,
                       std::optional<QString> punteggio2 = std::nullopt, std::optional<qint64> sz = std::nullopt,
                       std::optional<qint64> libero = std::nullopt)
{
    Formazione f;
    f.rifGara = 1;
    f.squadraAB = QStringLiteral("A");
    f.setNumero = 1;
    f.posizione = posizione;
    f.numeroMaglia = titolare;
    f.cambioNumeroMaglia = cambio;
    // A substitute always comes with a first score, fixed at "3:2"; the second score stays empty
    // unless the caller passes one.
    if (cambio)
        f.cambioPunteggio = QStringLiteral("3:2");
    f.cambioPunteggio2 = punteggio2;
    f.cambioNumeroMagliaSZ = sz;
    f.cambioNumeroMagliaLibero = libero;
    return f;
}

// Six rows with starters 1..6.
inline QList<Formazione> sestetto()
{
    QList<Formazione> out;
    // Position and shirt are the same number here, so shirt 4 stands in position 4.
    for (int p = 1; p <= 6; ++p)
        out << riga(p, p);
    return out;
}

// Optional traits for atleta(); a default Flag is a plain player, neither libero nor captain.
struct Flag {
    bool libero1 = false, libero2 = false, infortunato = false, escluso = false, capitano = false;
    std::optional<qint64> cambiato;
    QString nascita;
    QString sesso;
};

inline AtletaConPersona atleta(qint64 maglia, Flag f = {})
{
    AtletaConPersona a;
    a.atleta.matricola = QStringLiteral("M%1").arg(maglia);
    a.atleta.numeroMaglia = maglia;
    a.atleta.libero1 = f.libero1;
    a.atleta.libero2 = f.libero2;
    a.atleta.infortunato = f.infortunato;
    a.atleta.escluso = f.escluso;
    a.atleta.capitano = f.capitano;
    a.atleta.numeroMagliaCambiato = f.cambiato;
    a.personaNome = QStringLiteral("Atleta %1").arg(maglia);
    // An empty string means not given: the field is left as it was created instead of being set to
    // an empty text. The same goes for the sex below.
    if (!f.nascita.isEmpty())
        a.personaDataNascita = f.nascita;
    if (!f.sesso.isEmpty())
        a.personaSesso = f.sesso;
    return a;
}

// Shirts 1..12, 10 first libero and 11 second libero.
inline QList<AtletaConPersona> rosa()
{
    QList<AtletaConPersona> out;
    for (int m = 1; m <= 12; ++m) {
        Flag f;
        // Shirts 1 to 6 match the starters of sestetto(), so 7 to 12 are the bench, with the
        // liberos 10 and 11 among them and the captain, 4, on court.
        f.libero1 = m == 10;
        f.libero2 = m == 11;
        f.capitano = m == 4;
        out << atleta(m, f);
    }
    return out;
}

// Sets no id and no time, so tests must not rely on either.
inline Scout evento(const QString& tipo, const QString& squadra, int set, const QString& vars = QString(),
                    bool ricorsivo = false)
{
    Scout s;
    s.rifGara = 1;
    s.numeroSet = set;
    s.azioneTipo = tipo;
    s.squadra = squadra;
    s.azioneVars = vars;
    s.ricorsivo = ricorsivo;
    return s;
}

} // namespace Rally
