/*
 * Turns the roster and the line-up into a proposal: it filters the liberos, picks one, keeps the
 * back-row positions without a libero, pairs them with athletes, orders them and picks the one in
 * zone 1. If either filter leaves nothing, there is no proposal. The two row functions then format
 * its entries as text and work on the values they are given.
 */
#include "features/referee/dialogs/suggerimento_libero_model.h"

#include "features/referee/regole_sostituzione.h"

#include <algorithm>

namespace {

int maglia(const AtletaConPersona& a)
{
    return static_cast<int>(a.magliaEffettiva().value_or(0));
}

// Each part brings its own leading space, so a captain born in "2001-05-03" gives " (C) (2001)"
// and a null athlete gives nothing.
QString coda(const AtletaConPersona* a, bool mostraAnno)
{
    QString t;
    if (!a)
        return t;
    if (a->atleta.capitano)
        t += QStringLiteral(" (C)");
    if (mostraAnno && a->personaDataNascita && a->personaDataNascita->size() >= 4)
        t += QStringLiteral(" (%1)").arg(a->personaDataNascita->left(4));
    return t;
}

} // namespace

std::optional<PropostaLibero> propostaLibero(const QList<AtletaConPersona>& atleti,
                                             const QList<Formazione>& formazioni, bool isSinistra, int utilizziL1,
                                             int utilizziL2, const QSet<int>& maglieIndisponibili, int offset)
{
    PropostaLibero p;
    for (const AtletaConPersona& a : atleti) {
        if (!(a.atleta.libero1 || a.atleta.libero2) || a.atleta.escluso || !a.magliaEffettiva())
            continue;
        if (a.isIndisponibile(maglieIndisponibili))
            continue;
        p.liberi.append(a);
    }
    if (p.liberi.isEmpty())
        return std::nullopt;
    if (p.liberi.size() == 1) {
        p.preselezionato = p.liberi.first();
    } else {
        // The libero with the higher count is proposed, and a tie goes to the first: counts 1 and
        // 3 give l2, while 3 and 1 or 2 and 2 give l1. Without one of each kind, roster order
        // decides.
        const auto l1 = std::find_if(p.liberi.begin(), p.liberi.end(), [](const auto& a) { return a.atleta.libero1; });
        const auto l2 = std::find_if(p.liberi.begin(), p.liberi.end(), [](const auto& a) { return a.atleta.libero2; });
        if (l1 == p.liberi.end() || l2 == p.liberi.end())
            p.preselezionato = p.liberi.first();
        else
            p.preselezionato = utilizziL1 < utilizziL2 ? *l2 : *l1;
    }

    for (const Formazione& f : formazioni) {
        if (f.numeroMaglia <= 0 || RegoleSostituzione::presente(f.cambioNumeroMagliaLibero))
            continue;
        // The remainder can be negative in C++, hence the added 6: position 1 with offset 2 gives
        // -2, then 4, so zone 5.
        const int zona = static_cast<int>(((f.posizione - offset - 1) % 6 + 6) % 6) + 1;
        if (zona != 1 && zona != 5 && zona != 6)
            continue;
        const qint64 inCampo = f.numeroMagliaSottoLibero();
        PosizioneLibero pos;
        pos.form = f;
        pos.visualPos = zona;
        for (const AtletaConPersona& a : atleti) {
            if (a.magliaEffettiva() == inCampo && !a.atleta.libero1 && !a.atleta.libero2) {
                pos.atleta = a;
                break;
            }
        }
        // Added even when no athlete matched; its row then shows the shirt without a name.
        p.posizioni.append(pos);
    }
    if (p.posizioni.isEmpty())
        return std::nullopt;
    const QList<int> ordine = isSinistra ? QList<int>{5, 6, 1} : QList<int>{1, 6, 5};
    std::stable_sort(p.posizioni.begin(), p.posizioni.end(), [&](const PosizioneLibero& x, const PosizioneLibero& y) {
        return ordine.indexOf(x.visualPos) < ordine.indexOf(y.visualPos);
    });
    // Without a free zone 1 the shirt stays unset and the user must choose.
    for (const PosizioneLibero& pos : p.posizioni) {
        if (pos.visualPos == 1)
            p.magliaOut = static_cast<int>(pos.form.numeroMagliaInCampo());
    }
    return p;
}

QString rigaLibero(const AtletaConPersona& a, bool mostraAnno)
{
    return QStringLiteral("%1: %2 - %3%4")
        .arg(a.atleta.libero1 ? QStringLiteral("L1") : QStringLiteral("L2"))
        .arg(maglia(a))
        .arg(a.personaNome, coda(&a, mostraAnno));
}

QString rigaPosizione(const PosizioneLibero& p, bool mostraAnno)
{
    const AtletaConPersona* a = p.atleta ? &*p.atleta : nullptr;
    return QStringLiteral("P%1: %2 - %3%4")
        .arg(p.visualPos)
        .arg(p.form.numeroMagliaInCampo())
        .arg(a ? a->personaNome : QString(), coda(a, mostraAnno));
}
