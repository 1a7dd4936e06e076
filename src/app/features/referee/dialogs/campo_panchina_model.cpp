/*
 * Builds the data of the court-and-bench dialog as plain values. Card events are first folded into
 * a map keyed by side and shirt. costruisciRighe then joins that map with the athletes and the
 * team's positions, and puts each athlete who has a shown shirt either on court or on the bench.
 * The on-court list it returns is the input of the title, the age-rule chips and the mixed
 * section, so their counts follow the lines displayed. Nothing is kept between calls: after a
 * change the rows have to be built again before the counts are.
 */
#include "features/referee/dialogs/campo_panchina_model.h"

#include "features/referee/rules/regole_campo.h"
#include "providers/referee_provider/scout_descriptions.h"

#include <algorithm>

namespace CampoPanchina
{

namespace
{

// Tests whether the stored shirt `x` belongs to an athlete, who may be recorded under the shown
// shirt `n` or the registered one `r`. With n = 12 and r = 7 both 12 and 7 match. Values below 1
// stand for "no shirt" and match nobody.
bool designa(const std::optional<qint64>& x, qint64 n, const std::optional<qint64>& r)
{
    return x && *x >= 1 && (*x == n || (r && *x == *r));
}

bool almenoUno(const std::optional<qint64>& x)
{
    return x && *x >= 1;
}

} // namespace

// Flags are only ever switched on, so two cards of the same kind leave the same entry as one, and
// the order of the events does not matter.
MappaSanzioni caricaSanzioni(const QList<Scout>& eventi)
{
    MappaSanzioni mappa;
    for (const Scout& e : eventi) {
        const QString& c = e.azioneTipo;
        if (c != QLatin1String("AV") && c != QLatin1String("PE") && c != QLatin1String("ES")
            && c != QLatin1String("SQ"))
            continue;
        const std::optional<QString> ruolo = ScoutDettagli::valore(e.azioneVars, QStringLiteral("Ruolo"));
        if (!ruolo || ruolo->isEmpty())
            continue;
        bool numero = false;
        ruolo->toLongLong(&numero);
        // Officials are named by their role code, not by a shirt.
        if (!numero)
            continue;
        // The first card creates the entry with all flags off, later ones add to it.
        // costruisciRighe rebuilds this key from the side code and the registered shirt, so both
        // places must change together. An event without a side is filed under the bare shirt.
        Cartellini& k = mappa[e.squadra.value_or(QString()) + *ruolo];
        if (c == QLatin1String("AV"))
            k.av = true;
        else if (c == QLatin1String("PE"))
            k.pe = true;
        else if (c == QLatin1String("ES"))
            k.es = true;
        else
            k.sq = true;
    }
    return mappa;
}

// Example with starter 5 and substitute 9. While the change is open, 9 is on court and gets 5;
// once it is closed, 5 is back and gets 9. A starter who was never replaced gets nothing.
std::optional<qint64> altroNumero(const Formazione& riga, qint64 n, std::optional<qint64> r)
{
    const qint64 s = riga.numeroMaglia;
    const std::optional<qint64>& c = riga.cambioNumeroMaglia;
    const bool chiusa = riga.haRientro();
    // Tested first because these two shirts stand in for whoever held the position, starter or
    // substitute. The answer is that player: 9 if 9 had replaced 5 and the change is open, 5 if it
    // is closed or there was none.
    if (designa(riga.cambioNumeroMagliaSZ, n, r) || designa(riga.cambioNumeroMagliaLibero, n, r))
        return almenoUno(c) && !chiusa ? *c : s;
    if (almenoUno(c) && !chiusa && designa(c, n, r))
        return s;
    if (!almenoUno(c))
        return std::nullopt;
    if (chiusa && (s == n || (r && s == *r)))
        return *c;
    return std::nullopt;
}

// An athlete matched through the SZ shirt is reported as closed even when the row itself is still
// open; everyone else takes the state of the row.
bool altroNumeroChiuso(const Formazione& riga, qint64 n, std::optional<qint64> r)
{
    return designa(riga.cambioNumeroMagliaSZ, n, r) || riga.haRientro();
}

Righe costruisciRighe(const QList<AtletaConPersona>& atleti, const QList<Formazione>& formazioni,
    const QString& co, const MappaSanzioni& sanzioni)
{
    // Indexed by the shirt now on court, not by the starter's, so a lookup finds the row whoever
    // occupies it. Rows with a starter below 1 are left out.
    QHash<qint64, Formazione> inCampo;
    for (const Formazione& f : formazioni) {
        if (f.numeroMaglia >= 1)
            inCampo.insert(f.numeroMagliaInCampo(), f);
    }

    Righe out;
    for (const AtletaConPersona& a : atleti) {
        const std::optional<qint64> mostrato = a.magliaEffettiva();
        if (!mostrato)
            continue;
        const qint64 n = *mostrato;
        const std::optional<qint64> r = a.atleta.numeroMaglia;
        GiocatoreRiga g;
        g.numero = n;
        // Filled only when the two shirts differ: shown 12 and registered 7 keep 7 here, while 7
        // and 7 leave it empty.
        if (r && *r != n)
            g.numeroOriginale = r;
        g.nome = a.personaNome;
        g.isLibero = a.atleta.libero1 || a.atleta.libero2;
        g.capitano = a.atleta.capitano;
        g.infortunato = a.atleta.infortunato;
        g.escluso = a.atleta.escluso;
        g.dataNascita = a.personaDataNascita;
        g.sesso = a.personaSesso;
        // Cards are looked up by the registered shirt and by the shown one only if none is
        // registered. A missing key yields a value with no card set.
        g.cartellini = sanzioni.value(co + QString::number(r.value_or(n)));

        std::optional<Formazione> posizione;
        // The shown shirt has precedence; the registered one is tried only when no position holds
        // the shown one.
        if (inCampo.contains(n))
            posizione = inCampo.value(n);
        else if (r && inCampo.contains(*r))
            posizione = inCampo.value(*r);
        if (posizione) {
            g.altroNumero = altroNumero(*posizione, n, r);
            g.altroNumeroChiuso = altroNumeroChiuso(*posizione, n, r);
            out.inCampo.append(g);
            continue;
        }

        // A bench athlete may be linked to a position he left or was covered in. All rows are
        // scanned without stopping, so a later match overwrites an earlier one, and within a row
        // the SZ link overrides the substitution and the libero link overrides both.
        for (const Formazione& f : formazioni) {
            const qint64 s = f.numeroMaglia;
            const std::optional<qint64>& c = f.cambioNumeroMaglia;
            const std::optional<qint64>& z = f.cambioNumeroMagliaSZ;
            const std::optional<qint64>& l = f.cambioNumeroMagliaLibero;
            const bool chiusa = f.haRientro();
            if (almenoUno(c) && !chiusa && n == s) {
                // He started there and his substitute plays.
                g.altroNumero = *c;
                g.altroNumeroChiuso = false;
            } else if (almenoUno(c) && chiusa && n == *c) {
                // The substitute went back out.
                g.altroNumero = s;
                g.altroNumeroChiuso = true;
            }
            if (almenoUno(z)) {
                // The player the SZ shirt covers: the starter, or the substitute while his change
                // is open.
                const qint64 p = !almenoUno(c) || chiusa ? s : *c;
                if (p == n) {
                    g.altroNumero = *z;
                    g.altroNumeroChiuso = false;
                }
            }
            if (almenoUno(l)) {
                // The libero covers the topmost of the others. With starter 5, open substitute 9,
                // SZ 14 and libero 2, the bench links form a chain: 5 shows 9, 9 shows 14 and 14
                // shows 2.
                const qint64 u = almenoUno(z) ? *z : (almenoUno(c) && !chiusa ? *c : s);
                if (u == n || (r && u == *r)) {
                    qint64 mostratoLibero = *l;
                    for (const AtletaConPersona& lib : atleti) {
                        // The row may hold a shirt other than the one displayed, so the athlete is
                        // found through haMaglia and his effective shirt is used. If nobody
                        // matches, the stored number is shown and no L1 or L2 tag is set.
                        if (lib.haMaglia(*l)) {
                            mostratoLibero = lib.magliaEffettiva().value_or(*l);
                            g.altroLibero = lib.atleta.libero1 ? QStringLiteral("L1") : QStringLiteral("L2");
                            break;
                        }
                    }
                    g.altroNumero = mostratoLibero;
                    g.altroNumeroChiuso = false;
                }
            }
        }
        out.panchina.append(g);
    }
    // Stable, so athletes with equal shirts keep the order of the input list.
    std::stable_sort(out.inCampo.begin(), out.inCampo.end(),
        [](const GiocatoreRiga& x, const GiocatoreRiga& y) { return x.numero < y.numero; });
    std::stable_sort(
        out.panchina.begin(), out.panchina.end(), [](const GiocatoreRiga& x, const GiocatoreRiga& y) {
            if (x.isLibero != y.isLibero)
                return !x.isLibero;
            return x.numero < y.numero;
        });
    return out;
}

bool isMisto(const Gara& gara)
{
    return gara.campionatoDivisione == QStringLiteral("X");
}

QString titolo(const Gara& gara, const QString& ab, const QList<GiocatoreRiga>& inCampo)
{
    // A match without a side for the home team is treated as if home were "A".
    const bool casa = ab == gara.squadraCasaAB.value_or(QStringLiteral("A"));
    QString t = casa ? gara.squadraCasaNome.value_or(QStringLiteral("Casa"))
                     : gara.squadraOspiteNome.value_or(QStringLiteral("Ospite"));
    if (isMisto(gara)) {
        // Athletes whose sex is missing or different enter neither count, so the two numbers can
        // add up to fewer than the players on court.
        const auto f = std::count_if(inCampo.begin(), inCampo.end(),
            [](const GiocatoreRiga& g) { return g.sesso == QStringLiteral("F"); });
        const auto m = std::count_if(inCampo.begin(), inCampo.end(),
            [](const GiocatoreRiga& g) { return g.sesso == QStringLiteral("M"); });
        t += QStringLiteral(" [F:%1 M:%2]").arg(f).arg(m);
    }
    return t;
}

// The part is returned as text without checking that it is a number: "3/5/2001" gives "2001".
// Slashes are tried before dashes.
std::optional<QString> estraiAnnoNascita(const std::optional<QString>& dataNascita)
{
    if (!dataNascita)
        return std::nullopt;
    const QStringList barre = dataNascita->split(QLatin1Char('/'));
    if (barre.size() == 3)
        return barre.last();
    const QStringList trattini = dataNascita->split(QLatin1Char('-'));
    if (trattini.size() == 3)
        return trattini.first();
    return std::nullopt;
}

QList<Chip> chipRegoleAtleti(const QList<GiocatoreRiga>& inCampo, const QList<RegolaAtleti>& regole,
    const std::optional<QDateTime>& dataGara)
{
    QList<Chip> out;
    for (const RegolaAtleti& regola : regole) {
        const std::optional<qint64> limite = RegoleCampo::limiteInCampo(regola);
        if (!limite)
            continue;
        int conta = 0;
        int senzaData = 0;
        for (const GiocatoreRiga& g : inCampo) {
            // An athlete without a readable birth year neither helps nor breaks the rule; he is
            // reported in the text as "(1s/d)".
            const std::optional<int> anno = RegoleCampo::annoNascitaInt(g.dataNascita);
            if (!anno)
                ++senzaData;
            else if (RegoleCampo::rientra(regola, *anno))
                ++conta;
        }
        Chip c;
        // An under rule sets a minimum, the others a maximum. With a limit of 2 and 1 player
        // counted, the under rule fails and the other kind holds.
        c.soddisfatta = regola.tipoUnder ? conta >= *limite : conta <= *limite;
        c.colore = QLatin1String(RegoleCampo::bloccaInCampo(regola) ? kRosso : kArancio);
        c.testo = regola.getDescrizione(dataGara, true) + QStringLiteral(" · In campo: %1").arg(conta);
        if (senzaData > 0)
            c.testo += QStringLiteral(" (%1s/d)").arg(senzaData);
        out.append(c);
    }
    return out;
}

std::optional<SezioneMisto> sezioneMisto(const Gara& gara, const QList<GiocatoreRiga>& inCampo)
{
    if (!RegoleCampo::regoleMistoAttive(gara))
        return std::nullopt;
    SezioneMisto s;
    for (const GiocatoreRiga& g : inCampo) {
        if (g.sesso == QStringLiteral("F"))
            ++s.femmine;
        else if (g.sesso == QStringLiteral("M"))
            ++s.maschi;
    }
    const QString colore = QLatin1String(gara.regoleMistoBloccante.value_or(false) ? kRosso : kArancio);
    // Adds one chip per limit that has a value. If none has, the section is still returned with
    // its counts and an empty chip list.
    auto aggiungi = [&](const std::optional<qint64>& n, const char* forma, int conta, bool minimo) {
        if (!n)
            return;
        s.chip.append({ QString::fromUtf8(forma).arg(*n), minimo ? conta >= *n : conta <= *n, colore });
    };
    aggiungi(gara.regoleMistoInCampoMinF, "Min %1 F in campo", s.femmine, true);
    aggiungi(gara.regoleMistoInCampoMaxF, "Max %1 F in campo", s.femmine, false);
    aggiungi(gara.regoleMistoInCampoMinM, "Min %1 M in campo", s.maschi, true);
    aggiungi(gara.regoleMistoInCampoMaxM, "Max %1 M in campo", s.maschi, false);
    return s;
}

} // namespace CampoPanchina
