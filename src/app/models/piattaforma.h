#pragma once
// A platform (portal) chosen on this computer (tblPiattaforma of the application database).

#include "core/database/db_result.h"

#include <QColor>
#include <QString>
#include <QVariantMap>

#include <optional>

struct Piattaforma {
    std::optional<QString> nome;
    std::optional<QString> dominio;        // empty or missing for the anonymous use
    std::optional<QString> colore;         // "#" and six hexadecimal digits
    bool firmaDigitale = false;
    std::optional<QString> nomeDistinta;
    bool importaDistinta = false;
    std::optional<QString> nomeMatricola;
    std::optional<QString> regexpMatricola;
    std::optional<QString> tipiTesserati;  // comma-separated staff roles

    static DbResult<Piattaforma> fromMap(const QVariantMap& row);

    bool isAnonimo() const;
    // Always opaque; the default blue 0xFF1E88E5 for a missing or unusable colour text.
    QColor color() const;

    bool operator==(const Piattaforma&) const = default;
};
