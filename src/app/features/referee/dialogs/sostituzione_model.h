#pragma once
// The substitution dialog without widgets: its inputs, the candidates on court and on the bench,
// the steps, the taps and the confirmations, and the score shown when a team refuses an
// exceptional substitution. The dialog only paints this and forwards taps.

#include "models/formazione.h"
#include "models/regola_atleti.h"
#include "models/regole_set.h"
#include "providers/giocatori_state.h"
#include "providers/referee_provider/coppia_sostituzione.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The inputs of `showSostituzioneDialog`, in the dialog's order.
struct InputSostituzione {
    QList<AtletaConPersona> atleti;
    std::optional<QDate> dataGara;
    QList<Formazione> formazioni;
    bool isMisto = false;
    QString letteraCapitano = QStringLiteral("C");
    QSet<int> maglieIndisponibili;
    int maxSostituzioni = 6;
    QString nomeSquadra;
    QList<RegolaAtleti> regoleAtleti;
    int sostituzioniEffettuate = 0;
    QString squadraAB;
    QString squadraCO;
    std::optional<int> lockedFieldMaglia;
    std::optional<QString> forzaTipoSostituzione;
    int puntiCasa = 0;
    int puntiOspite = 0;
    std::optional<RegoleSet> regoleSet;
};

// A candidate on court or on the bench.
struct CandidatoSostituzione {
    int maglia = 0;
    QString nome;
    std::optional<int> partner; // court: the starter who may come back; bench: the substitute he replaces
    bool bloccato = false;      // court: a libero stands in his place; bench: his partner is blocked
    std::optional<int> annoNascita;
    std::optional<QString> sesso;
    bool capitano = false;
    bool infortunato = false;
    bool operator==(const CandidatoSostituzione&) const = default;
};

struct CandidatiSostituzione {
    QList<CandidatoSostituzione> campo;
    QList<CandidatoSostituzione> panchina;
};

class SostituzioneModello {
public:
    enum class Step { selectCount, selectPair, confirmAll };

    explicit SostituzioneModello(InputSostituzione input);

    const InputSostituzione& input() const { return m_in; }
    bool eccezionale() const { return m_in.forzaTipoSostituzione == QLatin1String("SZ"); }
    QString tipo() const { return m_in.forzaTipoSostituzione.value_or(QStringLiteral("SO")); }

    Step step() const { return _step; }
    int totalSubs() const { return _totalSubs; }
    int currentIndex() const { return _currentIndex; }
    const QList<CoppiaSostituzione>& coppie() const { return _coppie; }
    std::optional<int> selectedIn() const { return _selectedIn; }
    std::optional<int> selectedOut() const { return _selectedOut; }
    const QList<Formazione>& localFormazioni() const { return _localFormazioni; }

    CandidatiSostituzione _getAvailablePlayers() const;
    int _computeMaxAvailable() const;

    // "selectCount": how many substitutions; "Continua".
    void scegliNumero(int n);
    void continua();
    // Taps on a row; a blocked row does nothing.
    void tapCampo(int maglia);
    void tapPanchina(int maglia);
    bool puoConfermare() const { return _selectedIn && _selectedOut; }
    // Confirms the current pair; true when the dialog must close with `coppie()` at once (a fixed
    // leaving player).
    bool _confirmCurrentPair();

    // The score of the set if the dialog's team refuses the exceptional substitution: home, away.
    QPair<int, int> punteggioRifiuto() const;
    QString testoRifiuto() const;
    static QList<CoppiaSostituzione> marcatoreRifiuto();

private:
    const AtletaConPersona* atleta(int maglia) const;
    bool isLiberoMaglia(qint64 maglia) const;
    CandidatoSostituzione candidato(int maglia, bool panchina) const;

    InputSostituzione m_in;
    Step _step = Step::confirmAll;
    int _totalSubs = 0;
    int _currentIndex = 0;
    QList<CoppiaSostituzione> _coppie;
    std::optional<int> _selectedIn;
    std::optional<int> _selectedOut;
    QList<Formazione> _localFormazioni;
};
