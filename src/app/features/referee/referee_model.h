#pragma once
// What the live scoring screen shows and decides, as pure functions of the engine state, the
// match, the rosters and the settings. The widgets only paint these values and forward presses;
// every decision (enabling, labels, what a change of the engine state opens) is made here, so it
// can be tested without widgets.

#include "features/referee/regole_campo.h"
#include "models/gara.h"
#include "models/regole_set.h"
#include "providers/config_provider.h"
#include "providers/giocatori_state.h"
#include "providers/referee_provider/referee_state.h"

#include <QDate>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QWidget;

// ---- compact layout and match date ------------------------------------------------------------

// True below 500 logical pixels of window height; the width plays no part.
bool _isCompact(const QWidget* context);
bool isCompactAltezza(int altezza);
// The first ten characters of `GaraDataOra` as a date; none when absent, short or not a date.
std::optional<QDate> _parseDataGara(const Gara& gara);

// ---- the screen's derived values ---------------------------------------------------------------

struct DatiSchermo {
    QString casaAB;
    QString ospiteAB;
    bool casaSx = true;
    QString sxAB, dxAB;
    QString sxCO, dxCO;
    QString sxNome, dxNome;
    int sxSetVinti = 0, dxSetVinti = 0;
    int sxPunti = 0, dxPunti = 0;
    bool sxServe = false, dxServe = false;
    bool sxFormazioneCompleta = false, dxFormazioneCompleta = false;
    bool setInGioco = false;
    bool setTerminato = false;
    bool capitaniFirmato = false;
    StatoRegoleSquadra regoleSx, regoleDx;
    bool regoleBloccate = false;
    bool goldenSet = false;
    bool sorteggioFatto = false;
    int numeroSet = 1; // RefereeState::currentSetNumber

    bool operator==(const DatiSchermo&) const = default;
};

// `livelloFirme` is the signature readiness level (below 2: both captains have signed).
DatiSchermo derivaSchermo(const Gara& gara, const RefereeState& stato, const GiocatoriState& giocatori,
                          int livelloFirme);

// The colour of a team name from its rule state: red when blocking, orange when only broken.
std::optional<QColor> coloreNomeRegole(const StatoRegoleSquadra& s);

// ---- centre area -------------------------------------------------------------------------------

struct DatiCentro {
    bool modoPunti = false;          // point buttons (set in play) rather than line-up buttons
    bool puntiAbilitati = false;     // point buttons enabled
    bool punteggioCliccabile = false;
    int numeroSet = 1;               // SetNumero of the current set, 1 without one
    bool primoServizioScelto = false;
    bool primoServizioDaScegliere = false;
    bool setPuoIniziare = false;
    bool mostraRigaInizio = false;   // the start row (neither in play nor finished)
    bool liberoSx = false, liberoDx = false;
    bool formazioneSxAbilitata = false, formazioneDxAbilitata = false;
    bool servizioAbilitato = false;

    bool operator==(const DatiCentro&) const = default;
};

DatiCentro derivaCentro(const DatiSchermo& d, const RefereeState& stato, const Gara& gara, bool pausaInCorso,
                        const QList<TipoRisultato>& tipiRisultato);

struct EtichetteCentro {
    QString puntoSx, puntoDx, formazioneSx, formazioneDx;
};
// Short labels when narrow: compact and narrower than 700.
EtichetteCentro etichetteCentro(bool stretto);
bool isStretto(bool compatto, int larghezzaFinestra);

// `SecondiPausaTraPunti`: 3 when missing or not a whole number; 0 or less means no pause.
int secondiPausa(const ConfigMap& vars);

// Whether a line-up of the current set has a libero on court.
bool liberoInCampo(const QList<Formazione>& formazione);

// ---- footer ------------------------------------------------------------------------------------

// The newest event of the set that is not chained; none when there is none.
std::optional<Scout> ultimoEventoNonConcatenato(const QList<Scout>& scouts);
QString testoConfermaAnnulla(const QString& descrizione);

// ---- the listener ------------------------------------------------------------------------------

// What one change of the engine state asks of the screen, in the order the screen acts.
enum class Reazione {
    DialogoLiberoAutoOut,     // "Libero in prima linea", then clear
    DialogoCapitano,          // "Attenzione!", then clear
    ClearCapitano,            // clear at once (the alert is off)
    AvviaSuggerimentoLibero,  // start the suggestion (the setting is on)
    ClearSuggerimentoLibero,  // always with a new suggestion
    GestisciFineSet,
    AssegnazioneCampo,
    DialogoCambioPalla,
    DialogoCambioCampo,
};

QList<Reazione> reazioniListener(const RefereeState& prima, const RefereeState& dopo, bool haGara,
                                 const ConfigMap& vars);

// Whether the current set is a deciding set whose sides have not been assigned.
bool serveAssegnazioneCampo(const RefereeState& stato);
// Whether undoing the previous set end may be offered in the court-side dialog.
bool offriAnnullaFineSetPrecedente(const SetGara& set, const Gara& gara);
// The names of team A and team B for the court-side dialog.
QPair<QString, QString> nomiSquadreAB(const Gara& gara);

// ---- the court ---------------------------------------------------------------------------------

struct GeometriaCampo {
    QRectF campo;   // the court rectangle
    QPointF palla;  // top-left corner of the ball
    qreal palla_b = 54;
};
// `servizioSx`: the left team serves (true), the right one (false), or nobody is known (none).
GeometriaCampo geometriaCampo(QSizeF area, qreal b, bool compatto, std::optional<bool> servizioSx);
qreal dimensionePalla(bool compatto);

// The cell (column, row) of zone 1..6 in a half court; column 0 at the half's left, row 0 on top.
QPoint cellaZona(int zona, bool metaSinistra);

// The other player of a place and whether it is struck through.
struct AltroGiocatore {
    std::optional<qint64> maglia;
    bool barrato = false;
    bool operator==(const AltroGiocatore&) const = default;
};
AltroGiocatore altroGiocatore(const Formazione& f);

// The first athlete whose shown or registered shirt is `maglia`; null when none.
const AtletaConPersona* atletaPerMaglia(const QList<AtletaConPersona>& atleti, qint64 maglia);

// What one tile shows.
struct DatiTessera {
    QString chiave;      // "C_3": side and position; a tile keeps it through rotations
    int zona = 1;
    QPoint cella;
    qint64 maglia = 0;   // the shirt shown
    QString marca;       // captain letter, "L1", "L2" or empty
    QString basso;       // age category or sex letter
    AltroGiocatore altro;
    bool liberoIn = false;
    QColor sfondo, testo;
    std::optional<QColor> bordoSesso; // the 3-wide border of "bordo" mode
    bool operator==(const DatiTessera&) const = default;
};

struct ContestoMeta {
    QList<AtletaConPersona> atleti;
    QList<Formazione> formazione;
    bool casa = true;
    bool sinistra = true;
    int offset = 0;
    QString ab;
    bool misto = false;
    QList<RegolaAtleti> regole;
    std::optional<QDate> dataGara;
};
QList<DatiTessera> tessereMeta(const ContestoMeta& c, const ConfigMap& vars);

// The age category of a tile: the first rule that applies (see `_categoriaTagsAtleta`).
QString categoriaTessera(const AtletaConPersona& a, const QList<RegolaAtleti>& regole,
                         const std::optional<QDate>& dataGara);
