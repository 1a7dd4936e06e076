/*
 * Turns a birth year into category tags by testing it against each age rule in turn.
 */
#include "features/referee/regole_campo.h"

#include <QStringList>

QString _categoriaTagsAtleta(int annoNascita, const QList<RegolaAtleti>& regole, const std::optional<QDate>& dataGara)
{
    QStringList tags;
    for (const RegolaAtleti& r : regole) {
        const bool applica = r.tipoUnder ? annoNascita >= r.anno : annoNascita <= r.anno;
        if (!applica)
            continue;
        // For a match on 10 March 2025, an Under rule of year 2009 gives 2025 - 2009, so U16.
        const qint64 n = dataGara ? annoStagione(*dataGara) - r.anno : r.anno;
        const QString tag = (r.tipoUnder ? QStringLiteral("U") : QStringLiteral("O")) + QString::number(n);
        if (!tags.contains(tag))
            tags.append(tag);
    }
    return tags.join(QLatin1Char(' '));
}
