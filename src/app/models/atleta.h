#pragma once
// An athlete on the scoresheet of a match (tblAtleta) and an athlete of a team's archive
// (tblArchivioAtleta).

#include "core/database/db_result.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <utility>

// Whether the shirt `n` names the athlete with these two numbers: his registered number or the one
// he plays with. Line-up rows hold the number an athlete plays with, the libero columns, sanctions
// and the flags' look-ups his registered one: every comparison of an athlete with a stored shirt
// goes through here, so that an athlete with a changed shirt is found by either.
inline bool maglieDesignano(std::optional<qint64> registrato, std::optional<qint64> cambiato, qint64 n)
{
    return n >= 1 && ((registrato && *registrato == n) || (cambiato && *cambiato == n));
}

struct Atleta {
    QString matricola;
    std::optional<qint64> numeroMaglia;
    bool capitano = false;
    bool libero1 = false;
    bool libero2 = false;
    bool infortunato = false;
    bool escluso = false;
    std::optional<qint64> numeroMagliaCambiato;

    static DbResult<Atleta> fromMap(const QVariantMap& row);
    // The shirt the rosters, line-ups and live screen compare by: the changed number when set.
    std::optional<qint64> numeroMagliaEffettivo() const
    {
        return numeroMagliaCambiato ? numeroMagliaCambiato : numeroMaglia;
    }
    bool haMaglia(qint64 n) const { return maglieDesignano(numeroMaglia, numeroMagliaCambiato, n); }

    bool operator==(const Atleta&) const = default;
};

struct AtletaArchivio {
    QString matricola;
    QString nome;
    std::optional<QString> dataNascita;
    std::optional<QString> sesso;

    static DbResult<AtletaArchivio> fromMap(const QVariantMap& row);
    // "Matricola", "Nome", "DataNascita", "Sesso" in this order; none as JSON null.
    QList<std::pair<QString, QJsonValue>> toJson() const;

    bool operator==(const AtletaArchivio&) const = default;
};
