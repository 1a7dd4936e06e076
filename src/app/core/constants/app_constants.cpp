/*
 * Keeps one mutable version string, seeded with the built-in value, and derives from it the
 * four-part form the servers take.
 */
#include "core/constants/app_constants.h"

#include <QStringList>

namespace {

// Built on first call and returned by reference, so an assignment through it changes what later
// reads see.
QString& versioneCorrente()
{
    static QString v = AppConstants::versioneIntegrata();
    return v;
}

} // namespace

QString AppConstants::versionePacchetto()
{
#ifdef ORVENTO_VERSION
    return QStringLiteral(ORVENTO_VERSION).trimmed();
#else
    return {};
#endif
}

void AppConstants::initVersione()
{
    initVersioneDa(versionePacchetto());
}

void AppConstants::initVersioneDa(const QString& installata)
{
    if (!installata.isEmpty())
        versioneCorrente() = installata;
}

QString AppConstants::versione()
{
    return versioneCorrente();
}

QString AppConstants::versioneServerDa(const QString& versione)
{
    QString base = versione;
    const qsizetype plus = base.indexOf(QLatin1Char('+'));
    const qsizetype minus = base.indexOf(QLatin1Char('-'));
    qsizetype cut = -1;
    // An absent mark gives -1, so the minimum works only when both exist: "4.2.7-rc+5" is cut at
    // 5.
    if (plus >= 0 && minus >= 0)
        cut = qMin(plus, minus);
    else
        cut = plus >= 0 ? plus : minus;
    if (cut >= 0)
        base = base.left(cut);
    base = base.trimmed();

    const QStringList parti = base.split(QLatin1Char('.'));
    if (parti.size() != 3)
        return base;
    QString c = parti[2];
    while (c.size() < 2)
        c.prepend(QLatin1Char('0'));
    return parti[0] + QLatin1Char('.') + parti[1] + QLatin1Char('.') + c.left(c.size() - 1)
        + QLatin1Char('.') + c.right(1);
}
