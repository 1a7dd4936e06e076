/*
 * Judges a team's roster from ready-made counts, the athletes' birth years and the limits stored
 * in the match. Each check adds a text to one of two lists, blocking errors or warnings, and goes
 * on, so the user sees all findings at once. Nothing is stored or changed; the result depends on
 * the arguments alone.
 */
#include "providers/validazione_giocatori_check.h"

namespace {

// Reads the year from text that begins with it: "2024-10-05" gives 2024, while "12/05/2008" gives
// none because "12/0" is not a number.
std::optional<int> annoDaPrefisso(const std::optional<QString>& testo)
{
    if (!testo || testo->size() < 4)
        return std::nullopt;
    bool ok = false;
    const int v = testo->left(4).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString n(qint64 v)
{
    return QString::number(v);
}

} // namespace

// The base limit is 14 when the match has none. With two or more liberos and no maxGiocatori2 the
// base applies, not maxGiocatori1.
qint64 ValidazioneGiocatoriCheck::maxGiocatori(const Gara& gara, int liberi)
{
    qint64 massimo = gara.maxGiocatori.value_or(14);
    if (liberi == 1 && gara.maxGiocatori1)
        massimo = *gara.maxGiocatori1;
    else if (liberi >= 2 && gara.maxGiocatori2)
        massimo = *gara.maxGiocatori2;
    return massimo;
}

ValidazioneGiocatori ValidazioneGiocatoriCheck::valida(const ConteggiSquadra& c, const QList<RegolaAtleti>& regole,
                                                       const QList<AtletaConPersona>& atleti, const Gara& gara,
                                                       int annoCorrente)
{
    QStringList errori;
    QStringList avvisi;

    const qint64 massimo = maxGiocatori(gara, c.liberi);
    if (c.regolari() < 6)
        errori << QStringLiteral("Servono almeno 6 giocatori regolari (attualmente %1)").arg(c.regolari());
    if (c.totale > massimo)
        errori << QStringLiteral("Troppi giocatori: %1/%2").arg(n(c.totale), n(massimo));
    // A match without a libero limit allows none, so a single libero is already an error.
    const qint64 maxLiberi = gara.maxLiberi.value_or(0);
    if (c.liberi > maxLiberi)
        errori << QStringLiteral("Troppi liberi: %1/%2").arg(n(c.liberi), n(maxLiberi));
    if (c.libero2Attivi > 0 && c.libero1Attivi == 0)
        errori << QStringLiteral("Libero 2 richiede Libero 1");
    // Once the match has a start time, a missing captain is no longer reported; an empty roster
    // does not report it either.
    const bool iniziata = gara.dataOraInizio && !gara.dataOraInizio->isEmpty();
    if (!iniziata && c.capitani == 0 && c.totale > 0)
        errori << QStringLiteral("Nessun capitano designato");

    if (!regole.isEmpty()) {
        const int annoGara = annoDaPrefisso(gara.dataOra).value_or(annoCorrente);
        // Parsed once for all rules. An unreadable birth date stays as none and counts towards no
        // rule.
        QList<std::optional<int>> anniNascita;
        for (const auto& a : atleti)
            anniNascita << annoDaPrefisso(a.personaDataNascita);
        for (const auto& r : regole) {
            const qint64 blocco = r.tipoBlocco.value_or(0);
            // Values 1 and 3 block; any other, or a missing one, only warns.
            QStringList& dove = (blocco == 1 || blocco == 3) ? errori : avvisi;
            int conta = 0;
            for (const auto& anno : anniNascita) {
                if (!anno)
                    continue;
                // With limit year 2008, an under rule counts births in 2008 or later, an over rule
                // births in 2008 or earlier.
                if (r.tipoUnder ? *anno >= r.anno : *anno <= r.anno)
                    ++conta;
            }
            // Used for the text only: a 2025 match and limit year 2008 show as "U17".
            const qint64 eta = annoGara - r.anno;
            if (r.tipoUnder) {
                const qint64 minimo = r.minimoAReferto.value_or(0);
                if (minimo >= 1 && conta < minimo)
                    dove << QStringLiteral("U%1: %2/%3 a referto").arg(n(eta), n(conta), n(minimo));
            } else if (r.massimoAReferto && conta > *r.massimoAReferto) {
                dove << QStringLiteral("O%1: %2/%3 a referto").arg(n(eta), n(conta), n(*r.massimoAReferto));
            }
        }
    }

    // Without the blocking flag the mixed limits are skipped entirely; false turns them into
    // warnings. Each limit is optional.
    if (gara.campionatoDivisione == QStringLiteral("X") && gara.regoleMistoBloccante) {
        QStringList& dove = *gara.regoleMistoBloccante ? errori : avvisi;
        if (gara.regoleMistoMinF && c.femmine < *gara.regoleMistoMinF)
            dove << QStringLiteral("Femmine: %1 (minimo %2)").arg(n(c.femmine), n(*gara.regoleMistoMinF));
        if (gara.regoleMistoMaxF && c.femmine > *gara.regoleMistoMaxF)
            dove << QStringLiteral("Femmine: %1 (massimo %2)").arg(n(c.femmine), n(*gara.regoleMistoMaxF));
        if (gara.regoleMistoMinM && c.maschi < *gara.regoleMistoMinM)
            dove << QStringLiteral("Maschi: %1 (minimo %2)").arg(n(c.maschi), n(*gara.regoleMistoMinM));
        if (gara.regoleMistoMaxM && c.maschi > *gara.regoleMistoMaxM)
            dove << QStringLiteral("Maschi: %1 (massimo %2)").arg(n(c.maschi), n(*gara.regoleMistoMaxM));
    }

    ValidazioneGiocatori v;
    v.isValid = errori.isEmpty();
    v.errori = errori;
    v.avvisi = avvisi;
    return v;
}
