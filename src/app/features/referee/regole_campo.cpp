#include "features/referee/regole_campo.h"

#include <QSet>
#include <QStringList>

namespace {

// The shirts on court of a line-up: libero, else exceptional substitute, else an open regular
// substitute, else the starter; empty places are skipped.
QSet<qint64> maglieInCampo(const QList<Formazione>& formazione)
{
    QSet<qint64> out;
    for (const Formazione& f : formazione) {
        if (f.numeroMaglia < 1)
            continue;
        out.insert(f.numeroMagliaInCampo());
    }
    return out;
}

bool inCampo(const AtletaConPersona& a, const QSet<qint64>& maglie)
{
    const auto m = a.magliaEffettiva();
    return m && maglie.contains(*m);
}

} // namespace

StatoRegoleSquadra calcolaStatoRegole(const QList<AtletaConPersona>& atleti, const QList<Formazione>& formazione,
                                      const Gara& gara, const QList<RegolaAtleti>& regole)
{
    StatoRegoleSquadra stato;
    const QSet<qint64> maglie = maglieInCampo(formazione);
    QList<const AtletaConPersona*> campo;
    for (const AtletaConPersona& a : atleti) {
        if (inCampo(a, maglie))
            campo.append(&a);
    }

    for (const RegolaAtleti& r : regole) {
        const std::optional<qint64> limite = r.tipoUnder ? r.sempreInCampo : r.massimoInCampo;
        if (!limite || *limite < 1)
            continue;
        int conta = 0;
        for (const AtletaConPersona* a : campo) {
            const auto anno = _annoNascitaInt(a->personaDataNascita);
            if (!anno)
                continue;
            if (r.tipoUnder ? *anno >= r.anno : *anno <= r.anno)
                ++conta;
        }
        const bool violata = r.tipoUnder ? conta < *limite : conta > *limite;
        if (violata) {
            stato.violazione = true;
            const qint64 blocco = r.tipoBlocco.value_or(0);
            if (blocco == 2 || blocco == 3)
                stato.bloccante = true;
        }
    }

    if (gara.campionatoDivisione == QLatin1String("X") && gara.regoleMistoBloccante.has_value()) {
        int f = 0;
        int m = 0;
        for (const AtletaConPersona* a : campo) {
            if (a->personaSesso == QLatin1String("F"))
                ++f;
            else if (a->personaSesso == QLatin1String("M"))
                ++m;
        }
        const bool violata = (gara.regoleMistoInCampoMinF && f < *gara.regoleMistoInCampoMinF)
                             || (gara.regoleMistoInCampoMaxF && f > *gara.regoleMistoInCampoMaxF)
                             || (gara.regoleMistoInCampoMinM && m < *gara.regoleMistoInCampoMinM)
                             || (gara.regoleMistoInCampoMaxM && m > *gara.regoleMistoInCampoMaxM);
        if (violata) {
            stato.violazione = true;
            if (*gara.regoleMistoBloccante)
                stato.bloccante = true;
        }
    }
    return stato;
}

std::optional<int> _annoNascitaInt(const std::optional<QString>& data)
{
    if (!data)
        return std::nullopt;
    bool ok = false;
    int anno = 0;
    if (data->contains(QLatin1Char('/'))) {
        const QStringList parti = data->split(QLatin1Char('/'));
        if (parti.size() != 3)
            return std::nullopt;
        anno = parti[2].trimmed().toInt(&ok);
    } else if (data->contains(QLatin1Char('-'))) {
        const QStringList parti = data->split(QLatin1Char('-'));
        if (parti.size() != 3)
            return std::nullopt;
        anno = parti[0].trimmed().toInt(&ok);
    }
    if (!ok)
        return std::nullopt;
    return anno;
}

int annoStagione(const QDate& dataGara)
{
    return dataGara.year() + (dataGara.month() >= 7 ? 1 : 0);
}

QString _categoriaTagsAtleta(int annoNascita, const QList<RegolaAtleti>& regole, const std::optional<QDate>& dataGara)
{
    QStringList tags;
    for (const RegolaAtleti& r : regole) {
        const bool applica = r.tipoUnder ? annoNascita >= r.anno : annoNascita <= r.anno;
        if (!applica)
            continue;
        const qint64 n = dataGara ? annoStagione(*dataGara) - r.anno : r.anno;
        const QString tag = (r.tipoUnder ? QStringLiteral("U") : QStringLiteral("O")) + QString::number(n);
        if (!tags.contains(tag))
            tags.append(tag);
    }
    return tags.join(QLatin1Char(' '));
}
