#pragma once
// A match official (tblUfficialeGara): role "1" first referee, "2" second referee, "S" scorer.

#include "core/database/db_result.h"

#include <QString>
#include <QVariantMap>

struct UfficialeGara {
    QString nome;
    QString ruolo;
    QString matricola;
    QString comitato;

    static DbResult<UfficialeGara> fromMap(const QVariantMap& row);

    bool operator==(const UfficialeGara&) const = default;
};
