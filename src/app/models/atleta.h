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
