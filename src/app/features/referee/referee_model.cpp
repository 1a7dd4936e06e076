/*
 * Turns the engine state, the match, the rosters and the settings into plain values for the live
 * scoring screen, and keeps no state of its own between calls. derivaSchermo comes first: it maps
 * home and guest onto left and right, and derivaCentro builds the button states on its result.
 * reazioniListener compares the state before and after a change and returns an ordered list of
 * things to open or clear. For the court, geometriaCampo places the rectangle and the ball, while
 * tessereMeta builds the tiles of one half from the line-up, the roster and the colour settings.
 */
#include "features/referee/referee_model.h"

#include "core/responsive/responsive.h"
#include "providers/referee_provider/referee_rules.h"

#include <QColor>
#include <QWidget>

#include <cmath>

// ---- compact layout and match date ------------------------------------------------------------

bool isCompactAltezza(int altezza)
{
    // A height of zero or less does not count as compact; 499 does, 500 does not.
    return altezza > 0 && altezza < 500;
}

bool _isCompact(const QWidget* context)
{
    return isCompactAltezza(Responsive::windowSize(context).height());
}

std::optional<QDate> _parseDataGara(const Gara& gara)
{
    if (!gara.dataOra || gara.dataOra->size() < 10)
        return std::nullopt;
    const QDate d = QDate::fromString(gara.dataOra->left(10), QStringLiteral("yyyy-MM-dd"));
    // Ten characters can still be no real date: "2024-02-30" ends here.
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// ---- the screen's derived values ---------------------------------------------------------------

DatiSchermo derivaSchermo(const Gara& gara, const RefereeState& stato, const GiocatoriState& giocatori,
                          int livelloFirme)
{
    DatiSchermo d;
    d.casaAB = RefereeRules::letteraCasa(gara.squadraCasaAB);
    d.ospiteAB = RefereeRules::altraLettera(d.casaAB);
    const std::optional<SetGara> set = stato.currentSet();
    // Everything with an sx or dx prefix follows from this flag. Without a set the home team is on
    // the left. With home team "B" and "A" on the left it is false, so sxAB is "A", sxCO is "O"
    // and the left name, points and sets are the guest's.
    d.casaSx = !set || set->squadraSxAB == d.casaAB;
    d.sxAB = d.casaSx ? d.casaAB : d.ospiteAB;
    d.dxAB = d.casaSx ? d.ospiteAB : d.casaAB;
    d.sxCO = d.casaSx ? QStringLiteral("C") : QStringLiteral("O");
    d.dxCO = d.casaSx ? QStringLiteral("O") : QStringLiteral("C");
    const QString nomeCasa = gara.squadraCasaNome.value_or(QStringLiteral("Casa"));
    const QString nomeOspite = gara.squadraOspiteNome.value_or(QStringLiteral("Ospite"));
    d.sxNome = d.casaSx ? nomeCasa : nomeOspite;
    d.dxNome = d.casaSx ? nomeOspite : nomeCasa;
    const int vintiCasa = stato.setVintiCasa();
    const int vintiOspite = stato.setVintiOspite();
    d.sxSetVinti = d.casaSx ? vintiCasa : vintiOspite;
    d.dxSetVinti = d.casaSx ? vintiOspite : vintiCasa;
    const int puntiCasa = set ? static_cast<int>(set->puntiCasa.value_or(0)) : 0;
    const int puntiOspite = set ? static_cast<int>(set->puntiOspite.value_or(0)) : 0;
    d.sxPunti = d.casaSx ? puntiCasa : puntiOspite;
    d.dxPunti = d.casaSx ? puntiOspite : puntiCasa;
    const QString servizio = stato.possessoPallaAB();
    // With no known server neither side is marked, hence the test for an empty letter.
    d.sxServe = !servizio.isEmpty() && servizio == d.sxAB;
    d.dxServe = !servizio.isEmpty() && servizio == d.dxAB;
    d.sxFormazioneCompleta = stato.isFormazioneCompleta(d.sxAB);
    d.dxFormazioneCompleta = stato.isFormazioneCompleta(d.dxAB);
    // Being in play and being finished come from separate fields, so derivaCentro tests both
    // before it enables points.
    d.setInGioco = set && set->stato == 1;
    d.setTerminato = set && set->terminato;
    d.capitaniFirmato = livelloFirme < 2;
    // The rules are worked out per team, with that team's own roster and line-ups, and only then
    // assigned to a side.
    const StatoRegoleSquadra casa = calcolaStatoRegole(giocatori.atletiCasa, stato.formazioniSquadra(d.casaAB), gara,
                                                       giocatori.regoleAtleti);
    const StatoRegoleSquadra ospite = calcolaStatoRegole(giocatori.atletiOspite, stato.formazioniSquadra(d.ospiteAB),
                                                         gara, giocatori.regoleAtleti);
    d.regoleSx = d.casaSx ? casa : ospite;
    d.regoleDx = d.casaSx ? ospite : casa;
    // One blocking team is enough to disable the point buttons of both sides in derivaCentro.
    d.regoleBloccate = casa.bloccante || ospite.bloccante;
    d.goldenSet = set && set->goldenSet.value_or(false);
    d.sorteggioFatto = gara.squadraCasaAB.has_value();
    d.numeroSet = stato.currentSetNumber;
    return d;
}

std::optional<QColor> coloreNomeRegole(const StatoRegoleSquadra& s)
{
    // Tested first, so a state that is both blocking and broken comes out red.
    if (s.bloccante)
        return QColor(0xFF, 0x66, 0x66);
    if (s.violazione)
        return QColor(0xFF, 0x98, 0x00);
    return std::nullopt;
}

// ---- centre area -------------------------------------------------------------------------------

bool liberoInCampo(const QList<Formazione>& formazione)
{
    for (const Formazione& f : formazione) {
        // A shirt number of 0 means no libero, just like a missing value.
        if (f.cambioNumeroMagliaLibero && *f.cambioNumeroMagliaLibero >= 1)
            return true;
    }
    return false;
}

DatiCentro derivaCentro(const DatiSchermo& d, const RefereeState& stato, const Gara& gara, bool pausaInCorso,
                        const QList<TipoRisultato>& tipiRisultato)
{
    DatiCentro c;
    const std::optional<SetGara> set = stato.currentSet();
    c.modoPunti = d.setInGioco;
    c.puntiAbilitati = d.setInGioco && !d.setTerminato && !pausaInCorso && !d.regoleBloccate;
    // Neither the pause nor a blocking rule matters here, unlike for the point buttons, but one
    // side must have scored: 0-0 is not clickable, 1-0 is.
    c.punteggioCliccabile = d.setInGioco && !d.setTerminato && !stato.fineSetPending
                            && (d.sxPunti >= 1 || d.dxPunti >= 1);
    c.numeroSet = set ? static_cast<int>(set->numero) : 1;
    c.primoServizioScelto = set && !set->possessoPallaAB.isEmpty();
    const qint64 ultimo = TipoRisultato::ultimoSetPossibile(tipiRisultato);
    // True only in the last possible set, and only if the result types ask for a draw there; an
    // ultimo of 0 never matches.
    const bool sorteggioUltimo = ultimo > 0 && ultimo == c.numeroSet
                                 && TipoRisultato::isSorteggioUltimoSet(tipiRisultato, gara.conCambioCampo.value_or(false));
    c.primoServizioDaScegliere = (set && set->goldenSet.value_or(false)) || c.numeroSet == 1 || sorteggioUltimo;
    // Both line-ups must be complete, while a missing first server holds back only the sets that
    // need a choice. An ordinary set 2 starts without one; set 1 does not.
    c.setPuoIniziare = d.sxFormazioneCompleta && d.dxFormazioneCompleta
                       && (c.primoServizioScelto || !c.primoServizioDaScegliere);
    c.mostraRigaInizio = !d.setInGioco && !d.setTerminato;
    c.liberoSx = liberoInCampo(stato.formazioniSquadra(d.sxAB));
    c.liberoDx = liberoInCampo(stato.formazioniSquadra(d.dxAB));
    // A libero on court locks the line-up button of that side only; the other side keeps its own
    // state.
    c.formazioneSxAbilitata = d.capitaniFirmato && !c.liberoSx;
    c.formazioneDxAbilitata = d.capitaniFirmato && !c.liberoDx;
    c.servizioAbilitato = d.capitaniFirmato;
    return c;
}

EtichetteCentro etichetteCentro(bool stretto)
{
    if (stretto)
        return {QStringLiteral("PT SX"), QStringLiteral("PT DX"), QStringLiteral("FORM. SX"), QStringLiteral("FORM. DX")};
    return {QStringLiteral("PUNTO SX"), QStringLiteral("PUNTO DX"), QStringLiteral("FORMAZIONE SX"),
            QStringLiteral("FORMAZIONE DX")};
}

bool isStretto(bool compatto, int larghezzaFinestra)
{
    // Both conditions are needed: a window 650 wide and 480 high is narrow, one 650 wide and 900
    // high is not.
    return compatto && larghezzaFinestra < 700;
}

int secondiPausa(const ConfigMap& vars)
{
    return ConfigHelpers::getInt(vars, QStringLiteral("SecondiPausaTraPunti"), 3);
}

// ---- footer ------------------------------------------------------------------------------------

std::optional<Scout> ultimoEventoNonConcatenato(const QList<Scout>& scouts)
{
    // Walks from the back, so the list must run from oldest to newest.
    for (auto it = scouts.crbegin(); it != scouts.crend(); ++it) {
        if (!it->ricorsivo)
            return *it;
    }
    return std::nullopt;
}

QString testoConfermaAnnulla(const QString& descrizione)
{
    return QStringLiteral("Verra annullato lo scout:\n%1\n\nContinuare?").arg(descrizione);
}

// ---- the listener ------------------------------------------------------------------------------

namespace {

// True when a value appears or changes. Clearing it does not count, nor does the same value again,
// so a repeated message is noticed only if it was cleared in between.
template <typename T>
bool nuovo(const std::optional<T>& prima, const std::optional<T>& dopo)
{
    return dopo.has_value() && dopo != prima;
}

} // namespace

bool serveAssegnazioneCampo(const RefereeState& stato)
{
    const auto set = stato.currentSet();
    return set && set->decisivo && set->squadraSxAB.isEmpty();
}

QList<Reazione> reazioniListener(const RefereeState& prima, const RefereeState& dopo, bool haGara,
                                 const ConfigMap& vars)
{
    QList<Reazione> out;
    if (nuovo(prima.liberoAutoOutMessage, dopo.liberoAutoOutMessage))
        out << Reazione::DialogoLiberoAutoOut;
    if (nuovo(prima.capitanoAutoAlertMessage, dopo.capitanoAutoAlertMessage)) {
        // A new captain message yields exactly one reaction, so with the alert off it is still
        // cleared.
        out << (ConfigHelpers::getBool(vars, QStringLiteral("AvvisoCapitantoInCampo")) ? Reazione::DialogoCapitano
                                                                                       : Reazione::ClearCapitano);
    }
    // The start is queued before the clear, and the clear is queued even when the setting is off.
    if (nuovo(prima.suggerimentoLibero, dopo.suggerimentoLibero)) {
        if (ConfigHelpers::getBool(vars, QStringLiteral("SuggerimentoLibero")))
            out << Reazione::AvviaSuggerimentoLibero;
        out << Reazione::ClearSuggerimentoLibero;
    }
    // Fires only on the step from false to true, so later changes during the same pending set end
    // do not ask again.
    if (dopo.fineSetPending && !prima.fineSetPending && haGara)
        out << Reazione::GestisciFineSet;
    // Looks at the new state alone, so it is returned at each change until the left side has a
    // letter or the set stops being current.
    if (serveAssegnazioneCampo(dopo) && haGara)
        out << Reazione::AssegnazioneCampo;
    if (nuovo(prima.cambioPallaAutoMessage, dopo.cambioPallaAutoMessage))
        out << Reazione::DialogoCambioPalla;
    if (nuovo(prima.cambioCampoAutoMessage, dopo.cambioCampoAutoMessage))
        out << Reazione::DialogoCambioCampo;
    return out;
}

bool offriAnnullaFineSetPrecedente(const SetGara& set, const Gara& gara)
{
    // Set 1 has no set before it, golden sets are excluded, and a non-empty signature of the first
    // referee rules the offer out. An empty signature counts as unsigned.
    return set.numero >= 2 && !set.goldenSet.value_or(false)
           && (!gara.firmaPrimoArbitro || gara.firmaPrimoArbitro->isEmpty());
}

QPair<QString, QString> nomiSquadreAB(const Gara& gara)
{
    // Any home letter other than "A" makes the guest team A.
    const bool casaA = RefereeRules::letteraCasa(gara.squadraCasaAB) == QLatin1String("A");
    const std::optional<QString> a = casaA ? gara.squadraCasaNome : gara.squadraOspiteNome;
    const std::optional<QString> b = casaA ? gara.squadraOspiteNome : gara.squadraCasaNome;
    return {a.value_or(QStringLiteral("Squadra A")), b.value_or(QStringLiteral("Squadra B"))};
}

// ---- the court ---------------------------------------------------------------------------------

qreal dimensionePalla(bool compatto)
{
    return compatto ? 30 : 54;
}

// Fits a 2:1 court into the area, leaving room for the ball and 4 more on both sides. For 800 x
// 400 with b = 54, not compact, the width is 800 - 116 = 684 and the height 342, which just fits
// 400 - 2 x 29. The court starts at (58, 29); the ball goes to (2, 287) for a left server and
// (744, 59) for a right one.
GeometriaCampo geometriaCampo(QSizeF area, qreal b, bool compatto, std::optional<bool> servizioSx)
{
    const qreal W = area.width();
    const qreal H = area.height();
    qreal w = W - 2 * (b + 4);
    qreal h = w / 2;
    const qreal m = compatto ? 2 : b / 2 + 2;
    const qreal d = H - 2 * m;
    // When the height is the tighter limit the width follows from it, which keeps the 2:1 shape.
    if (std::isnan(h) || h > d) {
        h = d;
        w = 2 * d;
    }
    const qreal e = (W - w) / 2;
    const qreal f = (H - h) / 2;
    GeometriaCampo g;
    g.campo = QRectF(e, f, w, h);
    g.palla_b = b;
    if (!servizioSx)
        g.palla = QPointF((W - b) / 2, (H - b) / 2);
    else if (*servizioSx)
        g.palla = QPointF((e - b) / 2, f + 5 * h / 6 - b / 2);
    else
        g.palla = QPointF(e + w + (e - b) / 2, f + h / 6 - b / 2);
    return g;
}

QPoint cellaZona(int zona, bool metaSinistra)
{
    // The right half is the left one turned by 180 degrees, (c, r) becoming (1 - c, 2 - r): zone 1
    // is (0, 2) on the left and (1, 0) on the right. Change both tables together.
    static const QPoint sx[6] = {{0, 2}, {1, 2}, {1, 1}, {1, 0}, {0, 0}, {0, 1}};
    static const QPoint dx[6] = {{1, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}};
    // The fallback is also the cell of a real zone, so callers cannot tell a bad zone from the
    // result.
    if (zona < 1 || zona > 6)
        return {0, 0};
    return metaSinistra ? sx[zona - 1] : dx[zona - 1];
}

// Picks the second number of a tile from up to three replacement shirts, where 0 counts as absent.
// With titolare 7 and cambioNumeroMaglia 12 alone, the result is 7 unstruck, or 12 struck once
// haRientro() is true. With a libero in as well it is 12 unstruck, or 7 struck.
AltroGiocatore altroGiocatore(const Formazione& f)
{
    const bool libero = f.cambioNumeroMagliaLibero && *f.cambioNumeroMagliaLibero >= 1;
    const bool sz = f.cambioNumeroMagliaSZ && *f.cambioNumeroMagliaSZ >= 1;
    const bool so = f.cambioNumeroMaglia && *f.cambioNumeroMaglia >= 1;
    const bool rientro = f.haRientro();
    const qint64 titolare = f.numeroMaglia;
    if (libero) {
        // The SZ shirt is tested before the ordinary change, so it wins whenever both are set.
        if (sz)
            return {*f.cambioNumeroMagliaSZ, true};
        if (!so)
            return {titolare, false};
        return rientro ? AltroGiocatore{titolare, true} : AltroGiocatore{*f.cambioNumeroMaglia, false};
    }
    if (sz) {
        if (so && !rientro)
            return {*f.cambioNumeroMaglia, true};
        return {titolare, true};
    }
    if (!so)
        return {};
    return rientro ? AltroGiocatore{*f.cambioNumeroMaglia, true} : AltroGiocatore{titolare, false};
}

// The pointer leads into the caller's list and is valid only while that list lives unchanged.
const AtletaConPersona* atletaPerMaglia(const QList<AtletaConPersona>& atleti, qint64 maglia)
{
    for (const AtletaConPersona& a : atleti) {
        if (a.haMaglia(maglia))
            return &a;
    }
    return nullptr;
}

// List order decides when several rules fit. With an under rule for 2008, a player born in 2009
// matches; if annoStagione gives 2025 the label is "U17", and without a match date it is "U2008".
QString categoriaTessera(const AtletaConPersona& a, const QList<RegolaAtleti>& regole,
                         const std::optional<QDate>& dataGara)
{
    if (regole.isEmpty() || !a.personaDataNascita || a.personaDataNascita->size() < 4)
        return {};
    bool ok = false;
    const int anno = a.personaDataNascita->left(4).toInt(&ok);
    if (!ok)
        return {};
    for (const RegolaAtleti& r : regole) {
        const bool applica = r.tipoUnder ? anno >= r.anno : anno <= r.anno;
        if (!applica)
            continue;
        const qint64 n = dataGara ? annoStagione(*dataGara) - r.anno : r.anno;
        return (r.tipoUnder ? QStringLiteral("U") : QStringLiteral("O")) + QString::number(n);
    }
    return {};
}

QList<DatiTessera> tessereMeta(const ContestoMeta& c, const ConfigMap& vars)
{
    // The lower-case letter completes the setting names, as in "--colore-squadra-a"; each colour
    // has a fallback when the setting gives none.
    const QString l = c.ab.toLower();
    const QColor sfondo = ConfigHelpers::getColor(vars, QStringLiteral("--colore-squadra-") + l,
                                                  QColor::fromRgba(l == QLatin1String("a") ? 0xFFBCFDF7 : 0xFFEEEEEE));
    const QColor testo = ConfigHelpers::getColor(vars, QStringLiteral("--colore-testo-squadra-") + l,
                                                 QColor::fromRgba(0xFF666666));
    const QColor sfondoLibero = ConfigHelpers::getColor(vars, QStringLiteral("--colore-libero-") + l,
                                                        QColor::fromRgba(0xFF9BC1FF));
    const QColor testoLibero = ConfigHelpers::getColor(vars, QStringLiteral("--colore-testo-libero-") + l,
                                                       QColor::fromRgba(0xFF666666));
    const QString capitano = ConfigHelpers::getString(vars, QStringLiteral("LetteraCapitano"), QStringLiteral("C"));
    const bool bordo = ConfigHelpers::sessoConBordo(vars);

    QList<DatiTessera> out;
    for (const Formazione& f : c.formazione) {
        // A place without a starting shirt gets no tile, so the result can be shorter than the
        // line-up.
        if (f.numeroMaglia < 1)
            continue;
        DatiTessera t;
        // Built from the position, not the zone: a rotation changes the offset and so the cell,
        // but not this key.
        t.chiave = (c.casa ? QStringLiteral("C_") : QStringLiteral("O_")) + QString::number(f.posizione);
        t.zona = RefereeRules::zona(static_cast<int>(f.posizione), c.offset);
        t.cella = cellaZona(t.zona, c.sinistra);
        const qint64 inCampo = f.numeroMagliaInCampo();
        const AtletaConPersona* a = atletaPerMaglia(c.atleti, inCampo);
        // A shirt missing from the roster still gets its tile, with the number from the line-up
        // but no mark, category or sex.
        t.maglia = a ? a->magliaEffettiva().value_or(inCampo) : inCampo;
        t.liberoIn = f.cambioNumeroMagliaLibero && *f.cambioNumeroMagliaLibero >= 1;
        t.sfondo = t.liberoIn ? sfondoLibero : sfondo;
        t.testo = t.liberoIn ? testoLibero : testo;
        if (a) {
            // One mark only: the captain's letter hides L1, and L1 hides L2.
            if (a->atleta.capitano)
                t.marca = capitano;
            else if (a->atleta.libero1)
                t.marca = QStringLiteral("L1");
            else if (a->atleta.libero2)
                t.marca = QStringLiteral("L2");
            t.basso = categoriaTessera(*a, c.regole, c.dataGara);
            if (c.misto) {
                // Mixed matches show the sex either as a border or as a letter. The letter shares
                // its spot with the age category, so it is used only when there are no age rules.
                if (bordo) {
                    if (a->personaSesso == QLatin1String("M"))
                        t.bordoSesso = QColor::fromRgba(0xFF29B6F6);
                    else if (a->personaSesso == QLatin1String("F"))
                        t.bordoSesso = QColor::fromRgba(0xFFF06292);
                } else if (c.regole.isEmpty() && a->personaSesso
                           && (*a->personaSesso == QLatin1String("M") || *a->personaSesso == QLatin1String("F"))) {
                    t.basso = *a->personaSesso;
                }
            }
        }
        t.altro = altroGiocatore(f);
        out.append(t);
    }
    return out;
}
