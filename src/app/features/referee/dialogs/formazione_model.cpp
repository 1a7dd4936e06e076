/*
 * Turns the line-up rows and the athlete list into answers about who stands where, who may be
 * placed, and how the rules stand. Gestures go through pianifica, which returns a plan of erase
 * and insert operations, or a new selection, for the caller to carry out; nothing here changes the
 * rows or keeps state between calls. Placing, dropping and tapping share the same occupancy
 * lookups, so an occupied position is judged alike in all of them. The rule check counts the
 * athletes on court and grades each limit as met, warning or blocking.
 */
#include "features/referee/dialogs/formazione_model.h"

#include "features/referee/rules/regole_campo.h"

namespace FormazioneModel {

std::optional<qint64> magliaVisualizzata(const AtletaConPersona& a)
{
    return a.magliaEffettiva();
}

// The match is on the effective shirt, so an athlete without one is never found. If two athletes
// share a shirt, the first in list order wins.
std::optional<AtletaConPersona> atletaPerMaglia(const QList<AtletaConPersona>& atleti, qint64 n)
{
    for (const AtletaConPersona& a : atleti) {
        if (magliaVisualizzata(a) == n)
            return a;
    }
    return std::nullopt;
}

// A row whose shirt is zero or negative means an empty place, the same answer as having no row for
// p. The first row for p decides; later ones are not looked at.
std::optional<qint64> magliaPosizione(const QList<Formazione>& righe, int p)
{
    for (const Formazione& f : righe) {
        if (f.posizione == p)
            return f.numeroMaglia > 0 ? std::optional<qint64>(f.numeroMaglia) : std::nullopt;
    }
    return std::nullopt;
}

// Compares against numeroMagliaInCampo(), while magliaPosizione reports numeroMaglia. Where the
// two differ in a row, these functions are not inverses of each other, so don't swap one for the
// other.
std::optional<int> posizioneDiMaglia(const QList<Formazione>& righe, qint64 n)
{
    for (const Formazione& f : righe) {
        if (f.numeroMaglia > 0 && f.numeroMagliaInCampo() == n)
            return int(f.posizione);
    }
    return std::nullopt;
}

bool posizioneOccupata(const QList<Formazione>& righe, int p)
{
    return magliaPosizione(righe, p).has_value();
}

// With positions 1, 2 and 4 taken the answer is 3; with all six taken it is empty, and callers
// must handle that.
std::optional<int> primaPosLibera(const QList<Formazione>& righe)
{
    for (int p = 1; p <= 6; ++p) {
        if (!posizioneOccupata(righe, p))
            return p;
    }
    return std::nullopt;
}

QSet<qint64> maglieNonSchierabili(const QSet<int>& squalificate, const QSet<int>& espulseSetCorrente, bool setCorrente)
{
    QSet<qint64> out;
    for (int m : squalificate)
        out.insert(m);
    // Expulsions bar a shirt just for the set in which they apply, so they are left out when
    // another set is shown. Disqualifications count in both cases.
    if (setCorrente) {
        for (int m : espulseSetCorrente)
            out.insert(m);
    }
    return out;
}

// Keeps the order of atleti. An athlete drops out when they have no effective shirt, are already
// in a row, are marked as libero or excluded, or are unavailable given the barred shirts.
QList<AtletaConPersona> atletiDisponibili(const QList<AtletaConPersona>& atleti, const QList<Formazione>& righe,
                                          const QSet<qint64>& nonSchierabili)
{
    QSet<qint64> schierate;
    for (const Formazione& f : righe) {
        if (f.numeroMaglia > 0)
            schierate.insert(f.numeroMaglia);
    }
    QList<AtletaConPersona> out;
    for (const AtletaConPersona& a : atleti) {
        const auto m = magliaVisualizzata(a);
        if (!m || schierate.contains(*m) || a.atleta.libero1 || a.atleta.libero2 || a.atleta.escluso
            || a.isIndisponibile(nonSchierabili))
            continue;
        out.append(a);
    }
    return out;
}

bool haCapitano(const QList<AtletaConPersona>& atleti, const QList<Formazione>& righe)
{
    for (const Formazione& f : righe) {
        if (f.numeroMaglia <= 0)
            continue;
        const auto a = atletaPerMaglia(atleti, f.numeroMaglia);
        if (a && a->atleta.capitano)
            return true;
    }
    return false;
}

// One occupied position is enough to ask for a captain. An empty line-up returns false, so no
// warning appears before the first athlete is placed.
bool mancaCapitano(const QList<AtletaConPersona>& atleti, const QList<Formazione>& righe)
{
    bool piena = false;
    for (const Formazione& f : righe)
        piena = piena || f.numeroMaglia > 0;
    return piena && !haCapitano(atleti, righe);
}

// Without a birth year no rule can be matched, so there are no tags. An athlete can earn several,
// in the order of regole.
QStringList regolaTags(std::optional<int> annoNascita, const QList<RegolaAtleti>& regole, const Gara& gara)
{
    QStringList out;
    if (!annoNascita)
        return out;
    const auto data = RegoleCampo::dataGara(gara);
    for (const RegolaAtleti& r : regole) {
        if (!RegoleCampo::limiteInCampo(r) || !RegoleCampo::rientra(r, *annoNascita))
            continue;
        // With a match date the tag shows an age: season year 2025 and r.anno 2007 give 18, hence
        // "U18" for an under rule. Without a date it falls back to the year itself, "U2007".
        const qint64 valore = data ? RegoleCampo::annoStagione(data->date()) - r.anno : r.anno;
        out << (r.tipoUnder ? QStringLiteral("U") : QStringLiteral("O")) + QString::number(valore);
    }
    return out;
}

bool hasRegoleAttive(const QList<RegolaAtleti>& regole, const Gara& gara)
{
    for (const RegolaAtleti& r : regole) {
        if (RegoleCampo::limiteInCampo(r))
            return true;
    }
    // These limits are optionals, so a limit set to 0 still counts as present.
    return RegoleCampo::regoleMistoAttive(gara)
        && (gara.regoleMistoInCampoMinF || gara.regoleMistoInCampoMaxF || gara.regoleMistoInCampoMinM
            || gara.regoleMistoInCampoMaxM);
}

// ---- gestures -----------------------------------------------------------------------------------

PianoGesto pianoInserimento(const QList<Formazione>& righe, qint64 n, int p)
{
    PianoGesto piano;
    const auto occupante = magliaPosizione(righe, p);
    // Another athlete's place is never overwritten: the plan comes back refused and without
    // operations.
    if (occupante && *occupante != n) {
        piano.rifiutato = true;
        return piano;
    }
    const auto q = posizioneDiMaglia(righe, n);
    // A shirt already on court is moved, and the erase must precede the insert so that it never
    // holds two places. Moving 7 from position 2 to 5 gives erase (7, 2), then insert (7, 5).
    if (q && *q != p)
        piano.operazioni.append({Operazione::Tipo::cancella, n, *q});
    // Dropping a shirt on the place it already holds inserts nothing and leaves the selection
    // alone.
    if (occupante != n) {
        piano.operazioni.append({Operazione::Tipo::inserisci, n, p});
        piano.pulisciSelezioneDopo = true;
    }
    return piano;
}

// An empty position yields an empty plan, not a refusal.
PianoGesto pianoRimozione(const QList<Formazione>& righe, int p)
{
    PianoGesto piano;
    if (const auto n = magliaPosizione(righe, p))
        piano.operazioni.append({Operazione::Tipo::cancella, *n, p});
    return piano;
}

bool accettaSuPosizione(const QList<Formazione>& righe, qint64 n, int p)
{
    const auto occupante = magliaPosizione(righe, p);
    return !occupante || *occupante == n;
}

bool accettaSuElenco(const QList<Formazione>& righe, qint64 n)
{
    return posizioneDiMaglia(righe, n).has_value();
}

// Which arguments matter depends on the gesture: tapPosizione takes its shirt from selezione and
// ignores maglia, while the drops use maglia and ignore selezione.
PianoGesto pianifica(Gesto gesto, const QList<Formazione>& righe, std::optional<qint64> selezione, qint64 maglia,
                     int posizione)
{
    PianoGesto piano;
    switch (gesto) {
    case Gesto::tapAtleta:
        // Tapping the selected shirt again clears the selection; tapping another one replaces it.
        piano.selezione = selezione == maglia ? std::optional<qint64>() : std::optional<qint64>(maglia);
        return piano;
    case Gesto::doppioTapAtleta:
        if (const auto p = primaPosLibera(righe))
            return pianoInserimento(righe, maglia, *p);
        return piano;
    case Gesto::tapPosizione:
        // With nothing selected, or another athlete on the tile, the tap does nothing and is not
        // flagged as refused, unlike a drop on the same tile.
        if (selezione && accettaSuPosizione(righe, *selezione, posizione))
            return pianoInserimento(righe, *selezione, posizione);
        return piano;
    case Gesto::doppioTapPosizione:
        return pianoRimozione(righe, posizione);
    case Gesto::rilascioSuPosizione:
        if (!accettaSuPosizione(righe, maglia, posizione)) {
            piano.rifiutato = true;
            return piano;
        }
        return pianoInserimento(righe, maglia, posizione);
    case Gesto::rilascioSuElenco:
        // Dropping on the list means taking the athlete off court, so a shirt that holds no
        // position is refused.
        if (const auto q = posizioneDiMaglia(righe, maglia))
            return pianoRimozione(righe, *q);
        piano.rifiutato = true;
        return piano;
    }
    return piano;
}

// ---- the previous-set line-up ---------------------------------------------------------------------

bool isDisponibile(qint64 n, const QList<AtletaConPersona>& atleti, const QSet<qint64>& nonSchierabili)
{
    if (nonSchierabili.contains(n))
        return false;
    const auto a = atletaPerMaglia(atleti, n);
    if (!a)
        return false;
    // The athlete was found by effective shirt, which need not equal the registered number. Both
    // are checked: if 4 is barred and its holder now shows 14, asking for 14 also returns false.
    if (a->atleta.numeroMaglia && nonSchierabili.contains(*a->atleta.numeroMaglia))
        return false;
    return !a->atleta.escluso;
}

// Positions whose athlete can no longer play are simply absent from the map, so the result may
// hold fewer entries than the earlier line-up. If two valid rows name the same position, the later
// one replaces the earlier.
QMap<int, qint64> posizioniValide(const QList<Formazione>& righePrec, const QList<AtletaConPersona>& atleti,
                                  const QSet<qint64>& nonSchierabili)
{
    QMap<int, qint64> out;
    for (const Formazione& f : righePrec) {
        if (f.numeroMaglia >= 1 && isDisponibile(f.numeroMaglia, atleti, nonSchierabili))
            out.insert(int(f.posizione), f.numeroMaglia);
    }
    return out;
}

// ---- the rule check -------------------------------------------------------------------------------

VerificaRegole verificaRegole(const QList<AtletaConPersona>& atleti, const QList<Formazione>& righe, const Gara& gara,
                              const QList<RegolaAtleti>& regole)
{
    VerificaRegole v;
    const QList<AtletaConPersona> inCampo = RegoleCampo::atletiInCampo(atleti, righe);
    const auto data = RegoleCampo::dataGara(gara);
    for (const RegolaAtleti& r : regole) {
        const auto limite = RegoleCampo::limiteInCampo(r);
        if (!limite)
            continue;
        RigaRegola riga;
        riga.testo = r.getDescrizione(data, true);
        for (const AtletaConPersona& a : inCampo) {
            // An athlete with no usable birth year is counted apart and not towards the limit, so
            // the row can show that its count is incomplete.
            const auto anno = RegoleCampo::annoNascitaInt(a.personaDataNascita);
            if (!anno)
                ++riga.senzaData;
            else if (RegoleCampo::rientra(r, *anno))
                ++riga.inCampo;
        }
        // Under rules set a minimum on court and over rules a maximum. With a limit of 2 and one
        // matching athlete, an under rule fails (1 >= 2) while an over rule passes (1 <= 2).
        const bool rispettata = r.tipoUnder ? riga.inCampo >= *limite : riga.inCampo <= *limite;
        riga.esito = rispettata ? EsitoRegola::rispettata
                                : (RegoleCampo::bloccaInCampo(r) ? EsitoRegola::blocco : EsitoRegola::avviso);
        v.eta.append(riga);
    }
    if (RegoleCampo::regoleMistoAttive(gara)) {
        v.misto = true;
        int f = 0;
        int m = 0;
        for (const AtletaConPersona& a : inCampo) {
            // Athletes with any other or missing value enter neither count, so F and M may add up
            // to less than the number on court.
            if (a.personaSesso == QStringLiteral("F"))
                ++f;
            else if (a.personaSesso == QStringLiteral("M"))
                ++m;
        }
        v.titoloMisto = QStringLiteral("REGOLE MISTO — In campo: F:%1 M:%2").arg(f).arg(m);
        const EsitoRegola rotta = *gara.regoleMistoBloccante ? EsitoRegola::blocco : EsitoRegola::avviso;
        // A limit that isn't set produces no row. The callers test the optional before
        // dereferencing it, because their comparison is evaluated before this early return can
        // act.
        auto riga = [&](const std::optional<qint64>& limite, const QString& testo, bool rispettata) {
            if (!limite)
                return;
            RigaRegola r;
            r.testo = testo.arg(*limite);
            r.esito = rispettata ? EsitoRegola::rispettata : rotta;
            v.righeMisto.append(r);
        };
        const auto& g = gara;
        riga(g.regoleMistoInCampoMinF, QStringLiteral("Min %1 F in campo"), g.regoleMistoInCampoMinF && f >= *g.regoleMistoInCampoMinF);
        riga(g.regoleMistoInCampoMaxF, QStringLiteral("Max %1 F in campo"), g.regoleMistoInCampoMaxF && f <= *g.regoleMistoInCampoMaxF);
        riga(g.regoleMistoInCampoMinM, QStringLiteral("Min %1 M in campo"), g.regoleMistoInCampoMinM && m >= *g.regoleMistoInCampoMinM);
        riga(g.regoleMistoInCampoMaxM, QStringLiteral("Max %1 M in campo"), g.regoleMistoInCampoMaxM && m <= *g.regoleMistoInCampoMaxM);
    }
    return v;
}

} // namespace FormazioneModel
