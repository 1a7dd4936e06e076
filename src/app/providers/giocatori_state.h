#pragma once
// The athletes of both teams for one match, as the athletes state holder publishes them.

#include "models/atleta.h"
#include "models/persona.h"
#include "models/regola_atleti.h"

#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <optional>

// One athlete on the scoresheet joined with its registered person.
struct AtletaConPersona {
    Atleta atleta;
    QString personaNome;
    std::optional<QString> personaDataNascita;
    std::optional<QString> personaSesso;
    bool personaSJ = false;

    // The changed shirt when one is recorded, else the shirt.
    std::optional<qint64> magliaEffettiva() const
    {
        return atleta.numeroMagliaCambiato ? atleta.numeroMagliaCambiato : atleta.numeroMaglia;
    }
    // Whether the shirt `n` names this athlete, by his registered or his changed number.
    bool haMaglia(qint64 n) const { return atleta.haMaglia(n); }
    // Whether `maglie` (shirts expelled or disqualified) holds a shirt that names the athlete.
    bool isIndisponibile(const QSet<qint64>& maglie) const
    {
        return std::any_of(maglie.begin(), maglie.end(), [this](qint64 n) { return haMaglia(n); });
    }
    bool isIndisponibile(const QSet<int>& maglie) const
    {
        QSet<qint64> m;
        for (int x : maglie)
            m.insert(x);
        return isIndisponibile(m);
    }

    bool operator==(const AtletaConPersona&) const = default;
};

// The counts of one team's scoresheet list.
struct ConteggiSquadra {
    int totale = 0;
    int liberi = 0;
    int libero1Attivi = 0;
    int libero2Attivi = 0;
    int capitani = 0;
    int maschi = 0;
    int femmine = 0;
    int regolari() const { return totale - liberi; }

    static ConteggiSquadra di(const QList<AtletaConPersona>& atleti);
};

// The fields a copy replaces; an absent field keeps its value.
struct GiocatoriStateChanges {
    std::optional<std::optional<qint64>> garaId;
    std::optional<QList<AtletaConPersona>> atletiCasa;
    std::optional<QList<AtletaConPersona>> atletiOspite;
    std::optional<QList<Persona>> disponibiliCasa;
    std::optional<QList<Persona>> disponibiliOspite;
    std::optional<QList<AtletaArchivio>> archivioCasa;
    std::optional<QList<AtletaArchivio>> archivioOspite;
    std::optional<QList<RegolaAtleti>> regoleAtleti;
    std::optional<bool> isLoading;
    std::optional<QString> errorMessage;
    bool clearError = false;
};

struct GiocatoriState {
    std::optional<qint64> garaId;
    QList<AtletaConPersona> atletiCasa;
    QList<AtletaConPersona> atletiOspite;
    QList<Persona> disponibiliCasa;
    QList<Persona> disponibiliOspite;
    QList<AtletaArchivio> archivioCasa;
    QList<AtletaArchivio> archivioOspite;
    QList<RegolaAtleti> regoleAtleti;
    bool isLoading = false;
    std::optional<QString> errorMessage;

    GiocatoriState copyWith(const GiocatoriStateChanges& c) const;

    const QList<AtletaConPersona>& atleti(bool casa) const { return casa ? atletiCasa : atletiOspite; }
    const QList<Persona>& disponibili(bool casa) const { return casa ? disponibiliCasa : disponibiliOspite; }
    const QList<AtletaArchivio>& archivio(bool casa) const { return casa ? archivioCasa : archivioOspite; }

    ConteggiSquadra conteggi(bool casa) const { return ConteggiSquadra::di(atleti(casa)); }
};
