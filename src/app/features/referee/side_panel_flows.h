#pragma once
// The flows behind the side panel's buttons and the screen's flows that follow a sanction between
// sets or a libero suggestion: they open the dialogs through the presenter, record the answers
// through the engine and settle what a sanction or an injury forces (the libero leaves, the player
// is replaced regularly or exceptionally, or the team loses the set).
//
// After every awaited step a flow goes on only while its screen is still there; what the engine
// has stored by then stays stored. The libero moves and substitutions a sanction or an injury
// forces are chained to it, so one undo takes the whole action back.

#include "core/utils/esito.h"
#include "features/referee/referee_presenter.h"
#include "providers/config_provider.h"
#include "features/referee/side_panel_model.h"

#include <qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <optional>

class ProviderScope;
class RefereeNotifier;

namespace FlussiPannello {

// What a flow needs: the screen (its presence tells whether it is still shown), the state holders
// and the dialogs. The caller keeps the presenter alive for the flow's whole run.
struct Contesto {
    QPointer<QWidget> schermo;
    ProviderScope* scope = nullptr;
    RefereeScreenPresenter* presenter = nullptr;

    Contesto(QWidget* s, ProviderScope* sc, RefereeScreenPresenter* p)
        : schermo(s)
        , scope(sc)
        , presenter(p)
    {
    }
    bool mostrato() const { return !schermo.isNull(); }
    RefereeNotifier& motore() const;
    const GiocatoriState& giocatori() const;
    ConfigMap vars() const;
    std::optional<Gara> gara() const;
    // Shows a refusal's or a failure's text; true when the flow may go on (not a failure).
    bool prosegui(const Esito& e) const;
};

// The setting `LetteraCapitano`, "C" when missing.
QString letteraCapitano(const ConfigMap& vars);
// The sanctioned shirt: `ruolo` read as a whole number.
std::optional<int> magliaSanzionata(const std::optional<QString>& ruolo);
// "ESPULSO" for "ES", "SQUALIFICATO" for "SQ".
QString parolaSanzione(const QString& codice);

// ---- buttons ----
QCoro::Task<void> liberoOut(Contesto c, DatiPannello d, int indice);
QCoro::Task<void> scambioLibero(Contesto c, DatiPannello d, int indice);
QCoro::Task<void> sostituzione(Contesto c, DatiPannello d);

QCoro::Task<void> timeout(Contesto c, DatiPannello d);
QCoro::Task<void> osservazione(Contesto c, DatiPannello d);
// The libero entry of libero 1 or 2.
QCoro::Task<void> _handleLiberoIn(Contesto c, DatiPannello d, int indice);
// A sanction and what it forces: the libero out or exchange, the forced substitution (which the
// scorer may back out of, taking the sanction back) or the set lost by an incomplete team.
QCoro::Task<void> _handleSanzione(Contesto c, DatiPannello d);
// An injury and what the scorer asks to follow it.
QCoro::Task<void> _handleInfortunio(Contesto c, DatiPannello d);

// The captain alert of a libero move: "Entra in campo..." (`entra`) or "Esce..." when the player
// with shirt `maglia` is the captain and the setting `AvvisoCapitantoInCampo` is on.
QCoro::Task<void> _avvisoCapitanoLibero(Contesto c, QList<AtletaConPersona> atleti, bool entra, int maglia,
                                        QString nome);

// The question about an injured starter who might come back for `magliaOut` (his substitute):
// true (he may: his injury mark is cleared), false (he may not: he is excluded), none when
// nothing was asked or answered.
QCoro::Task<std::optional<bool>> _checkTitolareInfortunato(Contesto c, QList<AtletaConPersona> atleti,
                                                           QList<Formazione> formazione, int magliaOut, QString ab,
                                                           QString co);

// ---- the screen's flows ----
// The libero suggestion for the side that has just lost the serve.
QCoro::Task<void> _showSuggerimentoLibero(Contesto c, QString squadraCO, QString squadraAB);
// The sanction given between two sets to side `co`, with what it forces.
QCoro::Task<void> sanzioneTraSet(Contesto c, QString co);

} // namespace FlussiPannello
