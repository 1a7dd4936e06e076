#pragma once
// The rules of the observations dialog, without widgets: the list's filter and texts, the form's
// defaults and checks, the actions offered on saving and the previews of what each action will do
// (the same arithmetic as the engine's set and match loss).

#include "models/gara.h"
#include "models/osservazione.h"
#include "models/regole_set.h"
#include "providers/referee_provider/referee_state.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QTime>

#include <optional>

namespace OsservazioneModel
{

// The home letter ("A" when unset), the side of a letter and a letter's team name.
QString casaAB(const Gara& gara);
QString altraLettera(const QString& ab);
QString ab2co(const QString& ab, const Gara& gara);
QString nomeSquadra(const QString& ab, const Gara& gara);

// The observations of the golden set when `goldenSet`, the others otherwise (no flag counts as
// not the golden set).
QList<Osservazione> filtra(const QList<Osservazione>& osservazioni, bool goldenSet);
// The list line: "<set>° set <h>-<a> ore <time> sq. <letter> <text>", each part when it applies.
QString formatta(const Osservazione& o);

// The form of the insert tab.
struct Form {
    std::optional<QString> squadraAB;
    bool oraAttiva = false;
    QString ora;
    bool setAttivo = false;
    std::optional<int> numeroSet;
    QString puntiCasa;
    QString puntiOspite;
    QString testo;
    int azione = 0; // 0 none, 1 set lost, 2 match lost, 3 end of the match as it stands
    bool operator==(const Form&) const = default;
};

// "HH:MM" of a time.
QString testoOra(const QTime& t);
// The defaults of an empty form: the time now when no set is in play, else the current set with
// its score.
void applicaDefault(Form& f, const RefereeState& state, const QTime& adesso);
// The empty form with its defaults (the preselected team is not restored).
Form formVuoto(const RefereeState& state, const QTime& adesso);
// The form of a stored observation being edited.
Form daOsservazione(const Osservazione& o);
// The points of the current set ("0" when empty) when `numeroSet` is the current set; none for
// any other set (the fields keep their text).
std::optional<QPair<QString, QString>> punteggioPrecompilato(const RefereeState& state, int numeroSet);
// The set numbers offered: those of the match's sets in order, or 1 alone without sets.
QList<int> numeriSet(const RefereeState& state);

// The actions offered on saving a new observation.
struct AzioniOfferte {
    bool setPerso = false; // 1
    bool garaPersa = false; // 2
    bool terminaGara = false; // 3
    bool nessuna() const { return !setPerso && !garaPersa && !terminaGara; }
    bool operator==(const AzioniOfferte&) const = default;
};
bool tuttiISetTerminati(const RefereeState& state);
AzioniOfferte azioniOfferte(const RefereeState& state, const std::optional<QString>& squadraAB);

// The final (home, away) score of the current set when team `ab` loses it.
QPair<int, int> nuovoPunteggioSetPerso(const Gara& gara, const RefereeState& state, const QString& ab);
QString labelAzione1(const Gara& gara, const RefereeState& state, const QString& ab);
QString labelAzione2(
    const Gara& gara, const RefereeState& state, const QString& ab, const QList<TipoRisultato>& risultati);
QString labelAzione3(const RefereeState& state);
// The label of action 1, 2 or 3 for the form's team (empty for 0).
QString labelAzione(int azione, const Gara& gara, const RefereeState& state, const std::optional<QString>& ab,
    const QList<TipoRisultato>& risultati);

// The alert shown when action 3 is ticked with a team chosen.
QString testoTerminaConSquadra();

// The first failed check of the form, or none.
std::optional<QString> valida(const Form& f);

// The observation to save. `vecchia`: the observation being edited (none while inserting).
Osservazione costruisci(
    const Form& f, const Gara& gara, const std::optional<Osservazione>& vecchia, bool goldenSet);

} // namespace OsservazioneModel
