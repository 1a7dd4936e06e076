/*
 * Converts the text typed or stored for an athlete into checked values and back into display or
 * server form. The parsers share leggiIntero, so a part that isn't a whole number gives none
 * instead of 0. The functions keep no state between calls and can be used in any order.
 */
#include "models/atleti_helpers.h"

#include <QStringList>

namespace {

// The ok flag is what tells a real "0" from unreadable text, since toInt returns 0 for both. The
// empty text gives none.
std::optional<int> leggiIntero(const QString& s)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// Pads to two digits with a leading zero, 5 becoming "05"; longer numbers are not cut.
QString dueCifre(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<int> AtletiHelpers::estraiAnno(const QString& data)
{
    // The dash is tested first, so "2004-05-09" gives 2004 from its first part; "09/05/2004" gives
    // 2004 from its third.
    if (data.contains(QLatin1Char('-')))
        return leggiIntero(data.section(QLatin1Char('-'), 0, 0));
    const QStringList parti = data.split(QLatin1Char('/'));
    if (data.contains(QLatin1Char('/')) && parti.size() == 3)
        return leggiIntero(parti.at(2));
    return leggiIntero(data);
}

std::optional<QDate> AtletiHelpers::validaData(const QString& testo, const QDate& oggi)
{
    int giorno = 0, mese = 0, anno = 0;
    bool preso = false;
    // Each separator gets a try: a text that doesn't split into exactly three whole numbers on "/"
    // is tried again on "-".
    for (const QChar sep : {QLatin1Char('/'), QLatin1Char('-')}) {
        if (!testo.contains(sep))
            continue;
        const QStringList p = testo.split(sep);
        if (p.size() != 3)
            continue;
        // A first part of four characters means the year leads: "2004-5-9" is read as 9 May 2004,
        // and so is "9/5/2004" through the other branch.
        const bool annoPrima = p.at(0).size() == 4;
        const auto a = leggiIntero(annoPrima ? p.at(0) : p.at(2));
        const auto m = leggiIntero(p.at(1));
        const auto g = leggiIntero(annoPrima ? p.at(2) : p.at(0));
        if (a && m && g) {
            anno = *a;
            mese = *m;
            giorno = *g;
            preso = true;
            break;
        }
    }
    if (!preso)
        return std::nullopt;
    // This check must come before the table look-up below, which uses mese - 1 as an index and is
    // valid only for months 1 to 12.
    if (mese < 1 || mese > 12 || giorno < 1 || giorno > 31 || anno < 1900 || anno > oggi.year())
        return std::nullopt;
    static const int giorniMese[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not, so 29/02/1900 is refused.
    const bool bisestile = (anno % 4 == 0 && anno % 100 != 0) || anno % 400 == 0;
    const int massimo = mese == 2 && bisestile ? 29 : giorniMese[mese - 1];
    if (giorno > massimo)
        return std::nullopt;
    return QDate(anno, mese, giorno);
}

QString AtletiHelpers::formattaInputData(const QString& nuovo)
{
    QString cifre;
    // The text is rebuilt from its digits at each edit, so slashes already there are dropped and
    // put back in place.
    for (const QChar c : nuovo) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            cifre.append(c);
        if (cifre.size() == 8)
            break;
    }
    QString out;
    for (int i = 0; i < cifre.size(); ++i) {
        // The slash is added only when a further digit follows: "09" stays "09" and "090" becomes
        // "09/0", so the user can delete back over a separator.
        if (i == 2 || i == 4)
            out.append(QLatin1Char('/'));
        out.append(cifre.at(i));
    }
    return out;
}

QString AtletiHelpers::formattaData(const std::optional<QString>& data)
{
    if (!data || data->isEmpty())
        return QString();
    if (data->contains(QLatin1Char('/')))
        return *data;
    const QStringList p = data->split(QLatin1Char('-'));
    // The four-character test on the first part keeps a text such as "09-05-2004" from being
    // reversed.
    if (data->contains(QLatin1Char('-')) && p.size() == 3 && p.at(0).size() == 4)
        return p.at(2) + QLatin1Char('/') + p.at(1) + QLatin1Char('/') + p.at(0);
    return *data;
}

QString AtletiHelpers::formatDataNascitaAaaaammgg(const QString& data)
{
    std::optional<int> g, m, a;
    const QStringList barre = data.split(QLatin1Char('/'));
    const QStringList trattini = data.split(QLatin1Char('-'));
    if (data.contains(QLatin1Char('/')) && barre.size() == 3) {
        g = leggiIntero(barre.at(0));
        m = leggiIntero(barre.at(1));
        a = leggiIntero(barre.at(2));
    } else if (data.contains(QLatin1Char('-')) && trattini.size() == 3) {
        // With dashes the year comes first, with slashes last; "9/5/2004" and "2004-5-9" both end
        // as '20040509', quotes included.
        a = leggiIntero(trattini.at(0));
        m = leggiIntero(trattini.at(1));
        g = leggiIntero(trattini.at(2));
    } else {
        return data;
    }
    if (!g || !m || !a)
        return data;
    return QLatin1Char('\'') + QString::number(*a) + dueCifre(*m) + dueCifre(*g) + QLatin1Char('\'');
}

QString AtletiHelpers::normalizzaMatricola(const QString& testo)
{
    const QString t = testo.trimmed();
    int i = 0;
    // A text of zeros alone ends up empty, so callers must handle an empty result.
    while (i < t.size() && t.at(i) == QLatin1Char('0'))
        ++i;
    return t.mid(i);
}

QRegularExpression AtletiHelpers::patternMatricola(const std::optional<QString>& regexpPiattaforma)
{
    if (regexpPiattaforma && !regexpPiattaforma->isEmpty()) {
        QRegularExpression re(*regexpPiattaforma);
        if (re.isValid())
            return re;
    }
    return QRegularExpression(patternMatricolaPredefinito());
}

bool AtletiHelpers::nomeCompleto(const QString& nome)
{
    // The pattern isn't anchored, so further words are allowed: "Ab Cd Ef" passes, "A Cd" does
    // not.
    static const QRegularExpression re(QStringLiteral("\\S{2,}\\s+\\S{2,}"));
    return re.match(nome).hasMatch();
}

std::optional<int> AtletiHelpers::leggiNumeroMaglia(const QString& testo)
{
    int i = 0;
    // "07" gives 7. "0" and "00" leave the empty text, which leggiIntero refuses.
    while (i < testo.size() && testo.at(i) == QLatin1Char('0'))
        ++i;
    const auto n = leggiIntero(testo.mid(i));
    if (!n || *n < 1 || *n > 99)
        return std::nullopt;
    return n;
}
