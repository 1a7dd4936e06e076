#pragma once
// The match setup (`impostaGaraProvider`): one application-wide holder of the match being prepared
// and every write the setup makes: match data of a test match, result type, golden set, coin toss,
// court-change preference, officials, and persons added to the pool of officials.
//
// Each write is one transaction that holds the rows AND the synchronisation items the server must
// receive (an action and its items reach the disk together or not at all); only after the commit
// is the state rebuilt and the new match row handed to the current match. The operations run on
// the UI thread from start to end, so two of them never overlap: each one starts from the row as
// the previous one left it, also when a dialog saves at every keystroke.
//
// Operations never throw. A failure is recorded in the error log, stored as an Italian text in
// `errorMessage` and returned as a failed `Esito`; a refusal by the rules comes back as a refused
// `Esito` (silent, or with the text the scorer sees).

#include "providers/imposta_gara_state.h"

#include "core/database/db_result.h"
#include "core/utils/esito.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class ProviderScope;

class ImpostaGaraNotifier : public QObject {
    Q_OBJECT
public:
    explicit ImpostaGaraNotifier(ProviderScope& scope);

    const ImpostaGaraState& state() const { return m_state; }

    // Loads the match, its admitted results, its officials and its pool; the loaded row becomes the
    // current match. "Gara non trovata" when the match has no row (a match held before stays).
    Esito caricaDatiGara(qint64 garaId);
    // Writes match columns (names from `colonneModificabili` only), then re-reads the row.
    Esito aggiornaCampoGara(const QVariantMap& valori);
    // Replaces the admitted results with the preset of that index; outside 0..7 a silent refusal.
    Esito salvaTipoRisultato(int indice);
    Esito salvaGoldenSet(bool goldenSet, std::optional<qint64> pointLimit, std::optional<qint64> distanzaVincitaSet,
                         std::optional<qint64> cambioCampo);
    // The coin toss: the home team's letter, "A" or "B".
    Esito salvaSquadraAB(const QString& lettera);
    // Silently refused once set 1 has a start time.
    Esito salvaPreferenzaCambioCampo(bool conCambioCampo);
    Esito salvaUfficialeGara(const Persona& persona, const QString& ruolo);
    Esito rimuoviUfficialeGara(const QString& ruolo);
    // A person entered at the venue (sub judice); refused with "Matricola già presente" when any
    // person of the match has that membership number.
    Esito aggiungiPersonaDisponibile(const QString& nome, const QString& matricola, const QString& comitato,
                                     int tipoPersona);
    // Deletes a person of this match's pool only (a referee or scorer entered for this match, with
    // no team): an athlete's or a staff member's row is never touched.
    Esito rimuoviPersonaDisponibile(qint64 personaId);

    // The match columns the setup may write: the match data of a test match and the championship
    // values. Any other name is refused before anything is written.
    static const QStringList& colonneModificabili();

signals:
    void changed();

private:
    void publish(ImpostaGaraState s);
    void reset();
    // Records the failure in the error log and in the state; the text is the prefix and a short
    // Italian reason, never the driver's own message.
    Esito fallito(const QString& prefisso, const DbError& errore);
    void _syncCurrentGara(const Gara& gara);
    void _ricaricaUfficiali();
    void _ricaricaPersoneDisponibili();
    DbResult<QList<UfficialeGara>> leggiUfficiali(qint64 garaId);
    DbResult<QList<Persona>> leggiPool(qint64 garaId);

    ProviderScope& m_scope;
    ImpostaGaraState m_state;
};
