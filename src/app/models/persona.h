#pragma once
// A registered person of a match (tblPersona): athletes and staff of both teams and the pool of
// match officials; and the names of the person types.

#include "core/database/db_result.h"

#include <QString>
#include <QVariantMap>

#include <optional>

struct Persona {
    std::optional<qint64> id;
    qint64 rifTipoPersona = 0;   // person-type code (see tipoPersonaLettere)
    bool sj = false;             // sub judice: entered by hand at the venue
    QString nome;
    QString matricola;
    std::optional<QString> dataNascita;
    std::optional<QString> sesso;  // "M" or "F"
    QString comitato;
    std::optional<QString> passwordCrypt;

    static DbResult<Persona> fromMap(const QVariantMap& row);

    bool operator==(const Persona&) const = default;
};

namespace TipoPersona {
// The letters of a person-type code (1 "Atl", 2 "A", 3 "D", ...); the code itself when unknown.
QString lettere(qint64 codice);
// The name shown for a function's letters ("A" -> "Allenatore"); the letters when unknown.
QString nome(const QString& lettere);
// The name shown for a person-type code; the code itself when unknown.
QString nomeDaCodice(qint64 codice);
} // namespace TipoPersona
