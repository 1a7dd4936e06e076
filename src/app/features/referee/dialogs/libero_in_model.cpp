/*
 * Turns line-up rows into the players a libero may replace and works out the year and age category
 * shown next to a name. candidati converts each position to a zone with zona, keeps those from
 * zoneOfferte, finds the athlete by shirt and sorts by the court as drawn. The functions share no
 * state.
 */
#include "features/referee/dialogs/libero_in_model.h"

#include "features/referee/rules/regole_campo.h"

#include <algorithm>

namespace LiberoIn {

int zona(qint64 posizione, int offset)
{
    // The second modulo brings negative remainders back into range. Position 1 with offset 2 gives
    // -2, then 4, so zone 5.
    const qint64 z = ((posizione - offset - 1) % 6 + 6) % 6;
    return static_cast<int>(z) + 1;
}

QList<int> zoneOfferte(bool inServizio)
{
    return inServizio ? QList<int>{5, 6} : QList<int>{1, 5, 6};
}

int magliaMostrata(const AtletaConPersona& a)
{
    return static_cast<int>(a.magliaEffettiva().value_or(0));
}

QList<Candidato> candidati(const QList<AtletaConPersona>& atleti, const QList<Formazione>& formazione, int offset,
                           bool inServizio, bool aSinistra)
{
    const QList<int> offerte = zoneOfferte(inServizio);
    QList<Candidato> lista;
    for (const Formazione& riga : formazione) {
        if (riga.numeroMaglia < 1)
            continue;
        // A row where a libero has already gone in is no candidate.
        if (riga.cambioNumeroMagliaLibero.value_or(0) >= 1)
            continue;
        const int z = zona(riga.posizione, offset);
        if (!offerte.contains(z))
            continue;
        Candidato c;
        c.riga = riga;
        c.zona = z;
        c.maglia = static_cast<int>(riga.numeroMagliaSottoLibero());
        for (const AtletaConPersona& a : atleti) {
            // Liberos are skipped, so the name found is that of the replaced player.
            if (a.atleta.libero1 || a.atleta.libero2)
                continue;
            if (magliaMostrata(a) == c.maglia) {
                c.atleta = a;
                break;
            }
        }
        // Added even when no athlete was found; atleta then stays empty.
        lista.append(c);
    }
    const QList<int> ordine = aSinistra ? QList<int>{5, 6, 1} : QList<int>{1, 6, 5};
    // The index in ordine is the sort key: on the left, zones 5, 6 and 1 give 0, 1 and 2.
    std::stable_sort(lista.begin(), lista.end(), [&ordine](const Candidato& a, const Candidato& b) {
        return ordine.indexOf(a.zona) < ordine.indexOf(b.zona);
    });
    return lista;
}

QString categoriaLabel(int annoNascita, const QList<RegolaAtleti>& regole, const std::optional<QDate>& dataGara)
{
    for (const RegolaAtleti& r : regole) {
        // The rule's own year counts in both directions. The first match ends the search, so the
        // order of the rules matters.
        const bool applica = r.tipoUnder ? annoNascita >= r.anno : annoNascita <= r.anno;
        if (!applica)
            continue;
        // Season year 2024 and rule year 2005 give 19, hence "U19".
        const qint64 n = dataGara ? RegoleCampo::annoStagione(*dataGara) - r.anno : r.anno;
        return (r.tipoUnder ? QStringLiteral("U") : QStringLiteral("O")) + QString::number(n);
    }
    return {};
}

Anagrafica anagrafica(const std::optional<QString>& dataNascita, const QList<RegolaAtleti>& regole,
                      const std::optional<QDate>& dataGara)
{
    Anagrafica a;
    if (regole.isEmpty() || !dataNascita || dataNascita->size() < 4)
        return a;
    a.anno = dataNascita->left(4);
    bool ok = false;
    const int anno = a.anno.toInt(&ok);
    if (ok)
        a.categoria = categoriaLabel(anno, regole, dataGara);
    return a;
}

} // namespace LiberoIn
