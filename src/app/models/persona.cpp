/*
 * Reads persons from database rows and translates person-type codes into letters and display
 * names. The three lookups scan one shared table, two by code and one by letters. Each returns its
 * own input as text when no entry matches, so an unknown type is passed on instead of being
 * reported as an error.
 */
#include "models/persona.h"

#include "models/row_reader.h"

#include <array>

DbResult<Persona> Persona::fromMap(const QVariantMap& row)
{
    RowReader r(row);
    Persona p;
    p.id = r.optInt(QStringLiteral("PersonaId"));
    // Read without being kept, like PersonaCasa and PersonaRiferimentoCamp3 below: Persona has no
    // field for them.
    r.reqInt(QStringLiteral("PersonaRifGara"));
    p.rifTipoPersona = r.reqInt(QStringLiteral("PersonaRifTipoPersona"));
    p.sj = r.flag0(QStringLiteral("PersonaSJ"));
    r.optInt(QStringLiteral("PersonaCasa"));
    p.nome = r.reqText(QStringLiteral("PersonaNome"));
    p.matricola = r.reqText(QStringLiteral("PersonaMatricola"));
    p.dataNascita = r.optText(QStringLiteral("PersonaDataNascita"));
    p.sesso = r.optText(QStringLiteral("PersonaSesso"));
    p.comitato = r.reqText(QStringLiteral("PersonaComitato"));
    p.passwordCrypt = r.optText(QStringLiteral("PersonaPasswordCrypt"));
    r.optText(QStringLiteral("PersonaRiferimentoCamp3"));
    return r.result(std::move(p));
}

namespace {
struct Tipo {
    qint64 codice;
    const char* lettere;
    const char* nome;
};
// The array size must equal the number of rows, because a missing row would leave an entry with
// code 0 and null strings. Codes and letters have to stay unique, as each lookup stops at the
// first match.
constexpr std::array<Tipo, 10> tipi{{
    {1, "Atl", "Atleta"},
    {2, "A", "Allenatore"},
    {3, "D", "Dirigente"},
    {4, "S", "Segnapunti"},
    {5, "AA", "Arbitro Associato"},
    {6, "VA", "Vice Allenatore"},
    {7, "U", "Ufficiale di gara"},
    {8, "FT", "Fisioterapista"},
    {9, "M", "Medico"},
    {10, "AP", "Allenatore Praticante"},
}};
} // namespace

namespace TipoPersona {

QString lettere(qint64 codice)
{
    for (const Tipo& t : tipi) {
        if (t.codice == codice)
            return QLatin1String(t.lettere);
    }
    return QString::number(codice);
}

QString nome(const QString& l)
{
    // The comparison is case-sensitive: "A" gives "Allenatore", but "a" comes back unchanged.
    for (const Tipo& t : tipi) {
        if (l == QLatin1String(t.lettere))
            return QString::fromUtf8(t.nome);
    }
    return l;
}

QString nomeDaCodice(qint64 codice)
{
    for (const Tipo& t : tipi) {
        if (t.codice == codice)
            return QString::fromUtf8(t.nome);
    }
    return QString::number(codice);
}

} // namespace TipoPersona
