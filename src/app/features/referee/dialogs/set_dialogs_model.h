#pragma once
// What the set start, set end and court side dialogs decide, as pure functions and plain values:
// the proposed start time and the check of a chosen time, the texts of a set end, the pairing of
// the court sides. The dialogs only draw these values and hand the results back.

#include "models/gara.h"
#include "models/set_gara.h"
#include "providers/config_provider.h"
#include "providers/referee_provider/referee_state.h"

#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>
#include <variant>

// ---- set start ---------------------------------------------------------------------------------

struct InizioSetProposta {
    int numeroSet = 1;
    std::optional<QDateTime> fineSetPrecedente;
    std::optional<int> numeroSetPrecedente;
    std::optional<QTime> orarioPredefinito; // hour and minute only

    // "Inizio Set 3 (fine set 2 ore 19:07)".
    QString titolo() const;
};

// Reads the engine's state and the interval settings (`SecondiIntervalloSet`,
// `SecondiIntervalloGoldenSet`).
InizioSetProposta propostaInizioSet(const RefereeState& stato, const ConfigMap& config);

enum class VerificaOrario {
    accetta,  // the device's own hour and minute: start at once
    conferma, // another time: ask before starting
    rifiuta,  // too far ahead of the device's clock
};
// Only the minutes of the day are compared: a time from before midnight chosen after midnight is
// far ahead. A tolerance below 0 counts as 0.
VerificaOrario verificaOrarioInizio(const QTime& scelto, const QTime& dispositivo, int tolleranzaMinuti);

// The start as stored: the device's date with the chosen hour and minute, 0 seconds.
QDateTime inizioSet(const QDateTime& adesso, const QTime& scelto);

QString testoOrarioDiverso(const QTime& scelto, const QTime& dispositivo);
QString testoOrarioFuturo();

// ---- set end -----------------------------------------------------------------------------------

struct FineSetConferma {
    QString orarioFine; // "HH:MM"
    bool operator==(const FineSetConferma&) const = default;
};
struct FineSetAnnulla {
    bool operator==(const FineSetAnnulla&) const = default;
};
struct FineSetSanzioneStessa {
    QString squadraCO; // the penalised team
    bool operator==(const FineSetSanzioneStessa&) const = default;
};
struct FineSetSanzioneAltra {
    QString squadraCO; // the other team
    bool operator==(const FineSetSanzioneAltra&) const = default;
};
using FineSetAction = std::variant<FineSetConferma, FineSetAnnulla, FineSetSanzioneStessa, FineSetSanzioneAltra>;

// Everything the set end dialog shows, derived from the pending set end and the home letter.
struct FineSetTesti {
    QString titolo;          // "Fine 2° Set" or "Fine Gara"
    QString risultato;       // "Sq. A vince il set 25-23"
    bool penalita = false;   // the shaded box with the penalty message
    QString messaggioPenalita;
    std::optional<QString> bottoneAltra;   // "Sanzione anche\na sq. B", only when the penalised team lost
    QString bottoneStessa;                 // "Ulteriore Sanzione\na sq. A"
    std::optional<FineSetAction> azioneAltra;
    std::optional<FineSetAction> azioneStessa;
};
FineSetTesti testiFineSet(const FineSetInfo& fine, const QString& casaAB);

// ---- court sides -------------------------------------------------------------------------------

enum class AssegnazioneCampoAction { conferma = 0, annullaFineSetPrecedente = 1 };

struct AssegnazioneCampoResult {
    AssegnazioneCampoAction azione = AssegnazioneCampoAction::conferma;
    std::optional<QString> squadraSxAB; // "A" or "B" with `conferma`, none otherwise
    bool operator==(const AssegnazioneCampoResult&) const = default;
};

namespace LatiCampo {
// "SX" and "DX"; none is no side.
std::optional<QString> opposto(const std::optional<QString>& lato);
// Team A's side after a tap on side `lato` in the box of team `squadraAB`.
std::optional<QString> latoAPerTocco(const QString& squadraAB, const QString& lato);
// The letter on the left: "A" when A has "SX", "B" when A has "DX", empty otherwise.
QString squadraSxAB(const std::optional<QString>& latoA);
} // namespace LatiCampo

// Whether the court side dialog offers the undo of the previous set end: from set 2, not in a
// golden set, and before the first referee has signed (any non-empty text counts as signed).
bool puoAnnullareFineSet(int numeroSet, const std::optional<SetGara>& set, const Gara& gara);

// ---- the dialogs' shared look ------------------------------------------------------------------

namespace SetDialogsLook {
// Dialogs of this family take their compact form when the window is lower than 500 pixels.
bool isCompact(const QSize& finestra);
} // namespace SetDialogsLook
