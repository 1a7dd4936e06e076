/*
 * Reads an athlete age rule from a row and describes it in words. The description has a head, with
 * the age or birth year, followed by the limits that apply to the kind of rule: minimums for an
 * under rule, maximums for an over rule.
 */
#include "models/regola_atleti.h"

#include "models/row_reader.h"

#include <QStringList>

DbResult<RegolaAtleti> RegolaAtleti::fromMap(const QVariantMap& row)
{
    RowReader r(row);
    RegolaAtleti g;
    r.optInt(QStringLiteral("RegolaAtletiId"));
    r.reqInt(QStringLiteral("RegolaAtletiRifGara"));
    g.tipoUnder = r.reqFlag(QStringLiteral("RegolaAtletiTipoUnder"));
    g.anno = r.reqInt(QStringLiteral("RegolaAtletiAnno"));
    g.minimoAReferto = r.optInt(QStringLiteral("RegolaAtletiMinimoAReferto"));
    g.sempreInCampo = r.optInt(QStringLiteral("RegolaAtletiSempreInCampo"));
    g.massimoAReferto = r.optInt(QStringLiteral("RegolaAtletiMassimoAReferto"));
    g.massimoInCampo = r.optInt(QStringLiteral("RegolaAtletiMassimoInCampo"));
    g.tipoBlocco = r.optInt(QStringLiteral("RegolaAtletiTipoBlocco"));
    return r.result(std::move(g));
}

QString RegolaAtleti::getDescrizione(const std::optional<QDateTime>& dataGara, bool includiInCampo) const
{
    QString head;
    // Without a valid match date no age can be worked out, so the birth year itself is shown, as
    // in "Under 2009".
    if (!dataGara || !dataGara->isValid()) {
        head = (tipoUnder ? QStringLiteral("Under ") : QStringLiteral("Over ")) + QString::number(anno);
    } else {
        const QDate d = dataGara->date();
        // A season counts as the year in which it ends, with July starting the next one. October
        // 2024 and March 2025 both give 2025, so a rule with anno 2009 reads "Under 16 (>=2009)"
        // at either date.
        const qint64 stagione = d.month() <= 6 ? d.year() : d.year() + 1;
        const qint64 eta = stagione - anno;
        head = tipoUnder ? QStringLiteral("Under %1 (>=%2)").arg(eta).arg(anno)
                         : QStringLiteral("Over %1 (<=%2)").arg(eta).arg(anno);
    }
    QStringList items;
    auto positive = [](const std::optional<qint64>& n) { return n && *n > 0; };
    if (tipoUnder) {
        if (positive(minimoAReferto))
            items << QStringLiteral("Min %1 a referto").arg(*minimoAReferto);
        if (includiInCampo && positive(sempreInCampo))
            items << QStringLiteral("Min %1 in campo").arg(*sempreInCampo);
    } else {
        // Unlike the other limits, this one is shown even when it is 0, giving "Max 0 a referto";
        // only an absent value leaves it out.
        if (massimoAReferto)
            items << QStringLiteral("Max %1 a referto").arg(*massimoAReferto);
        if (includiInCampo && positive(massimoInCampo))
            items << QStringLiteral("Max %1 in campo").arg(*massimoInCampo);
    }
    return head + QStringLiteral(": ") + items.join(QStringLiteral(", "));
}
