#pragma once
// The rules of play as pure functions: no database, no state holder. The match engine applies
// them to its state; the live screen and the dialogs use the same functions so that the court
// drawing, the service marker and the engine never disagree.

#include "models/gara.h"
#include "models/regole_set.h"
#include "models/set_gara.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace RefereeRules {

// ---- Team identity ------------------------------------------------------------------------------

// The home team's scoresheet letter: the match's `GaraSquadraCasaAB`, "A" when unset or empty.
QString letteraCasa(const std::optional<QString>& garaSquadraCasaAB);
// The other letter: "A" gives "B", anything else gives "A".
QString altraLettera(const QString& ab);
// The letter of side code `co` ("C" home, anything else away).
QString letteraDiLato(const QString& casaAB, const QString& co);
// The side code ("C"/"O") of letter `ab`.
QString latoDiLettera(const QString& casaAB, const QString& ab);

// ---- Rotation and zones ---------------------------------------------------------------------------

// Zone (1..6) where the player of line-up position `posizione` stands for rotation offset `offset`.
int zona(int posizione, int offset);
// Zones 2, 3 and 4.
bool isPrimaLinea(int zona);
// One rotation more: 5 becomes 0.
int avanzaOffset(int offset);

// The effect of a rally won by side `co`.
struct EsitoPunto {
    int puntiCasa = 0;
    int puntiOspite = 0;
    int offsetCasa = 0;
    int offsetOspite = 0;
    QString possessoPallaAB; // the scoring team's letter
    bool ruotato = false; // the scoring team rotated (side-out that does not end the set)
    bool cambioPalla = false; // the server changed (the scoring team was not serving)
};
// `possessoPrima` is the serving letter before the rally (may be empty); `chiudeSet` says whether
// the new score ends the set, in which case no rotation is applied even on a side-out.
EsitoPunto calcolaPunto(const QString& co, const QString& casaAB, int puntiCasa, int puntiOspite,
                        const QString& possessoPrima, int offsetCasa, int offsetOspite, bool chiudeSet);

// ---- Set and match end ------------------------------------------------------------------------------

// Whether a score ends the set in play (`SetStato` 1) under the set's rules.
bool isSetEndingPoint(const Gara& gara, const SetGara& set, int puntiCasa, int puntiOspite);

// Whether winning the current set ends the match. A golden set always ends the match; otherwise
// the sets won with this one added must equal one of the allowed results (with none allowed the
// match never ends through a set end).
bool isGaraTerminata(bool goldenSet, int setVintiCasa, int setVintiOspite, bool vinceCasa,
                     const QList<TipoRisultato>& risultati);

// Whether the set about to start is a deciding set played after a coin toss (its sides and first
// server are chosen at the toss): a golden set, or the last possible set when the toss applies.
bool isSetConSorteggio(const SetGara& set, const QList<TipoRisultato>& risultati, bool conCambioCampo);

// ---- Sanctions -----------------------------------------------------------------------------------------

// Whether an event's code is a sanction ("RI", "AR", "RG" of a team; "AV", "PE", "ES", "SQ" of a
// person). The events' partial index names the same kinds in its own words (ORVENTO_SCOUT_SANZIONE).
bool isCodiceSanzione(const QString& codice);

// ---- Court change and serve limit ---------------------------------------------------------------------

// The score at which the teams change court in the current set, or none for no change: in a
// golden set `GaraGoldenSetCambioCampo`; in a deciding set of a match with a court change
// `GaraCambioCampoUltimoSet`; never otherwise. A value of 0 or less is no change.
std::optional<int> punteggioCambioCampo(bool goldenSet, bool decisivo, bool conCambioCampo,
                                        std::optional<qint64> cambioCampoUltimoSet,
                                        std::optional<qint64> goldenSetCambioCampo);
// Whether this score triggers the (single) court change of the set.
bool isCambioCampo(std::optional<int> punteggio, int puntiCasa, int puntiOspite, bool giaCambiato);

// Whether the serving team has reached the serve limit `maxBattute` (0 or less: no limit).
bool isLimiteBattute(int maxBattute, int battuteTurno, int setStato, bool setTerminato,
                     const QString& possessoPallaAB);

// ---- Next set ---------------------------------------------------------------------------------------------

struct PianoSetSuccessivo {
    int numero = 0;
    bool decisivo = false;
    bool sorteggio = false; // a new coin toss: sides and first server stay empty
    QString squadraSxAB;
    QString possessoPallaAB;
};
// The plan of set n + 1 after set `numeroFinito` ended. `sxFinito` is the finished set's left
// letter and `primoServizioFinito` its first server (the serving letter of its SS event, else its
// `SetPossessoPallaAB`).
PianoSetSuccessivo pianoSetSuccessivo(int numeroFinito, const QList<TipoRisultato>& risultati,
                                      bool conCambioCampo, const QString& sxFinito,
                                      const QString& primoServizioFinito);

// ---- Texts and times ------------------------------------------------------------------------------------

// An event time as stored: "yyyy-MM-ddTHH:mm:ss.zzz" (local, no zone).
QString formatDataOraEvento(const QDateTime& t);
// The same moment as the server receives it: "yyyyMMdd HH:mm:ss".
QString formatDataOraSync(const QDateTime& t);
// Parses a stored time and formats it as above; returns the text unchanged when it is not a time.
QString formatDataOraSyncFromString(const QString& stored);
// Parses the time forms the log holds ("yyyy-MM-ddTHH:mm:ss[.f]" and "yyyy-MM-dd HH:mm[:ss]").
std::optional<QDateTime> parseDataOra(const QString& text);
// The stored time of a confirmed set end: "yyyy-MM-dd " + end time + ":00".
QString testoFineSet(const QDate& oggi, const QString& oraFine);
// A text as an SQL string literal for the server: wrapped in single quotes, inner quotes doubled.
QString sqlLiteral(const QString& value);
// A score text "<home>:<away>" as the line-up columns hold it.
QString testoPunteggio(int puntiCasa, int puntiOspite);

// The value of detail `key` in a details text (pairs joined by "&", each split at its first "=");
// none when absent.
std::optional<QString> valoreDettaglio(const QString& dettagli, const QString& key);

} // namespace RefereeRules
