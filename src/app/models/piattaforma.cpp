/*
 * Reads a platform row and answers two questions from it: whether the use is anonymous, and which
 * colour to show. The domain and colour are kept as text and interpreted at each call, so a bad
 * colour does not surface until color() replaces it with the default.
 */
#include "models/piattaforma.h"

#include "models/row_reader.h"

DbResult<Piattaforma> Piattaforma::fromMap(const QVariantMap& row)
{
    RowReader r(row);
    Piattaforma p;
    r.optInt(QStringLiteral("PiattaformaId"));
    p.nome = r.optText(QStringLiteral("PiattaformaNome"));
    r.optText(QStringLiteral("PiattaformaDatabase"));
    p.dominio = r.optText(QStringLiteral("PiattaformaDominio"));
    r.optText(QStringLiteral("PiattaformaDataOra"));
    r.optInt(QStringLiteral("PiattaformaInUso"));
    p.colore = r.optText(QStringLiteral("PiattaformaColore"));
    p.firmaDigitale = r.flag0(QStringLiteral("PiattaformaFirmaDigitale"));
    p.nomeDistinta = r.optText(QStringLiteral("PiattaformaNomeDistinta"));
    p.importaDistinta = r.flag0(QStringLiteral("PiattaformaImportaDistinta"));
    p.nomeMatricola = r.optText(QStringLiteral("PiattaformaNomeMatricola"));
    p.regexpMatricola = r.optText(QStringLiteral("PiattaformaRegexpMatricola"));
    p.tipiTesserati = r.optText(QStringLiteral("PiattaformaTipiTesserati"));
    return r.result(std::move(p));
}

bool Piattaforma::isAnonimo() const
{
    return !dominio || dominio->trimmed().isEmpty();
}

QColor Piattaforma::color() const
{
    const QColor fallback = QColor::fromRgba(0xFF1E88E5);
    if (!colore || colore->isEmpty())
        return fallback;
    QString hex = *colore;
    // Every "#" is dropped, so "1E88E5" works as well as "#1E88E5"; a three-digit short form then
    // fails the length test.
    hex.remove(QLatin1Char('#'));
    if (hex.size() != 6)
        return fallback;
    bool ok = false;
    const uint rgb = hex.toUInt(&ok, 16);
    // toUInt alone is not enough, because in base 16 it accepts a "0x" prefix: "0x12AB" has six
    // characters and would parse.
    for (QChar c : hex) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            ok = false;
    }
    if (!ok)
        return fallback;
    // Six digits fill the low 24 bits, and the OR sets the alpha byte to 255.
    return QColor::fromRgba(0xFF000000u | rgb);
}
