#pragma once
// The match engine's immutable state of the open match and its current set, with the values the
// screens derive from it. The state is only ever replaced by a copy (`copyWith`).

#include "models/formazione.h"
#include "models/scout.h"
#include "models/set_gara.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// A set end waiting for the scorer's confirmation.
struct FineSetInfo {
    int numeroSet = 0;
    bool garaTerminata = false;
    int puntiCasa = 0;
    int puntiOspite = 0;
    std::optional<QString> squadraSanzionataCO;
    int puntiNextSetCasa = 0;
    int puntiNextSetOspite = 0;

    struct Changes {
        std::optional<bool> garaTerminata;
        std::optional<int> puntiCasa;
        std::optional<int> puntiOspite;
        std::optional<std::optional<QString>> squadraSanzionataCO;
        std::optional<int> puntiNextSetCasa;
        std::optional<int> puntiNextSetOspite;
    };
    // Every field but `numeroSet` may be replaced.
    FineSetInfo copyWith(const Changes& c) const;

    bool operator==(const FineSetInfo&) const = default;
};

// The team that has just lost the serve, to whom a libero may be suggested.
struct SuggerimentoLibero {
    QString squadraAB;
    QString squadraCO;
    bool operator==(const SuggerimentoLibero&) const = default;
};

struct RefereeStateChanges;

struct RefereeState {
    std::optional<qint64> garaId;
    QList<SetGara> sets;
    int currentSetNumber = 1;
    // Line-up rows by "<letter>_<set>" (B_3), each list by position.
    QMap<QString, QList<Formazione>> formazioni;
    QList<Scout> currentScouts;
    bool isLoading = false;
    std::optional<QString> errorMessage;
    std::optional<QString> liberoAutoOutMessage;
    std::optional<QString> capitanoAutoAlertMessage;
    std::optional<QString> cambioCampoAutoMessage;
    std::optional<QString> cambioPallaAutoMessage;
    std::optional<SuggerimentoLibero> suggerimentoLibero;
    std::optional<FineSetInfo> fineSetPending;
    bool hasSanzioni = false;
    QList<Scout> scoutSanzioni;

    RefereeState copyWith(const RefereeStateChanges& c) const;

    // ---- derived values (computed on each read) ----
    static QString chiaveFormazione(const QString& ab, int numeroSet);
    std::optional<SetGara> currentSet() const;
    QString possessoPallaAB() const;
    int setVintiCasa() const;
    int setVintiOspite() const;
    QList<Formazione> formazioniSquadra(const QString& ab) const;
    bool isFormazioneCompleta(const QString& ab) const;
    int timeoutSquadra(const QString& co) const;
    int sostituzioniSquadra(const QString& co) const;
    QSet<int> maglieEspulseSetCorrente(const QString& co) const;
    QSet<int> maglieSqualificate(const QString& co) const;
    QSet<int> maglieIndisponibiliSetCorrente(const QString& co) const;
    int formazioneCasaOffset() const;
    int formazioneOspiteOffset() const;
    bool haFattoSostDaUltimoPunto(const QString& co) const;
    int battuteTurnoCorrente() const;
};

// The fields a copy may replace, and the clear flags (a set flag wins over a given value).
struct RefereeStateChanges {
    std::optional<std::optional<qint64>> garaId;
    std::optional<QList<SetGara>> sets;
    std::optional<int> currentSetNumber;
    std::optional<QMap<QString, QList<Formazione>>> formazioni;
    std::optional<QList<Scout>> currentScouts;
    std::optional<bool> isLoading;
    std::optional<QString> errorMessage;
    std::optional<QString> liberoAutoOutMessage;
    std::optional<QString> capitanoAutoAlertMessage;
    std::optional<QString> cambioCampoAutoMessage;
    std::optional<QString> cambioPallaAutoMessage;
    std::optional<SuggerimentoLibero> suggerimentoLibero;
    std::optional<FineSetInfo> fineSetPending;
    std::optional<bool> hasSanzioni;
    std::optional<QList<Scout>> scoutSanzioni;
    bool clearError = false;
    bool clearLiberoMsg = false;
    bool clearCapitanoMsg = false;
    bool clearCambioCampoMsg = false;
    bool clearCambioPallaMsg = false;
    bool clearSuggerimentoLibero = false;
    bool clearFineSetPending = false;
};

// Derivations over an event list, shared by the state and by the engine while it writes a
// sequence of events (where the list grows before the state is published).
namespace RefereeScouts {
// The serving letter: the last unchained event with a non-empty letter, else `primoServizio`.
QString possessoPallaAB(const QList<Scout>& scouts, const QString& primoServizio);
// The points won on serve in the present serving turn of `possesso`.
int battuteTurnoCorrente(const QList<Scout>& scouts, const QString& possesso);
// Offsets of the last event; 0 and 0 without events.
int offsetCasa(const QList<Scout>& scouts);
int offsetOspite(const QList<Scout>& scouts);
// Penalty points carried from a finished set: walks its events newest first, reading ppsc/ppso
// of PE and RG events, and stops after the first unchained event.
QPair<int, int> puntiRiportati(const QList<Scout>& scoutsDelSet);
} // namespace RefereeScouts
