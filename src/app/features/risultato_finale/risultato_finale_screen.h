#pragma once
// The final result screen ("/risultato/:garaId"), where a finished match is closed: the result
// table, the approval panel with the three post-match signatures, the golden-set question when
// the match foresees one, the first referee's digital signature when the platform requires it,
// the end-of-match processing by the platform's server, and five buttons to review the match.
//
// The processing belongs to the screen: once the first referee has signed it waits for the
// match's queue to be sent (giving up after a stall without progress) and asks the server to
// process the match; leaving the screen drops it, and opening the screen again starts it again
// when still due.

#include "core/network/sync_service.h"
#include "features/risultato_finale/risultato_finale_data.h"
#include "models/scout.h"
#include "models/set_gara.h"

#include <qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class ProviderScope;
class RefereeScreenPresenter;
class QLabel;
class QPushButton;
class QScrollArea;

// The phase of the end-of-match processing shown in the status box.
enum class ElaboraFaseUI { inCorso, ok, blocco, errore, codaInAttesa };

// The pauses of the wait for the queue (milliseconds); tests shorten them.
struct AttesaCodaConfig {
    int pollMs = 1000;
    qint64 forzaDopoMs = 30'000;
    qint64 abbandonaDopoMs = 60'000;
};

class RisultatoFinaleScreen : public QWidget {
    Q_OBJECT
public:
    explicit RisultatoFinaleScreen(ProviderScope& scope, int garaId, QWidget* parent = nullptr);
    ~RisultatoFinaleScreen() override;
    int garaId() const { return m_garaId; }

    void setPresenter(std::shared_ptr<RefereeScreenPresenter> presenter);
    static AttesaCodaConfig& attesaCoda();

    // What the screen shows now (read by the tests).
    std::optional<ElaboraFaseUI> fase() const { return m_fase; }
    std::optional<QString> messaggio() const { return m_messaggio; }
    bool attesaFirmaDigitale() const { return m_attesaFirmaDigitale; }
    std::optional<bool> rispostaGoldenSet() const { return m_rispostaGoldenSet; }
    bool goldenSetConfermato() const { return m_goldenSetConfermato; }

    // The text of a phase (its own, or the message where the phase lets one replace it).
    static QString testoFase(ElaboraFaseUI fase, const std::optional<QString>& messaggio);
    static QString testoMancanti(qint64 n);
    static bool richiedeFirmaDigitale(const Gara& gara, bool piattaformaFirmaDigitale);
    static bool elaboraRichiesta(const RisultatoFinaleData& data);

    // The golden-set chip tapped (asks for confirmation first).
    void handleGoldenSetChoice(bool si);

protected:
    void resizeEvent(QResizeEvent* event) override;

public:
    // One processing attempt (also the retry actions).
    void eseguiElabora(const Gara& gara);

private:
    void onDati();
    void pianificaRicostruzione();
    void ricostruisci();
    QWidget* costruisci();
    QWidget* bottoniRiquadri(const RisultatoFinaleData& data, bool mostraGoldenSet);
    QWidget* colonnaAzioni(const RisultatoFinaleData& data, bool mostraGoldenSet);
    QWidget* statoBox();
    bool mostraGoldenSetAttuale(const RisultatoFinaleData& data) const;
    bool haFirme(const RisultatoFinaleData& data, bool mostraGoldenSet) const;
    void maybeAvviaElabora(const RisultatoFinaleData& data);
    void onFirma1Saved(bool creatoGoldenSet);
    void ensureDepsLoaded(const RisultatoFinaleData& data);

    QCoro::Task<void> eseguiElaboraImpl(Gara gara);
    QCoro::Task<bool> attendiCodaInviata(Gara gara);
    QCoro::Task<void> mostraAlertElabora(Gara gara, ElaboraResult risultato);
    QCoro::Task<void> firmaDigitale(RisultatoFinaleData data);
    QCoro::Task<void> avviaFirmaDigitaleAutomatica(Gara gara);
    QCoro::Task<void> apriRiquadriSet(RisultatoFinaleData data);
    QCoro::Task<void> apriSanzioni(RisultatoFinaleData data);
    QCoro::Task<void> apriCronologia(RisultatoFinaleData data, bool mostraGoldenSet);
    QCoro::Task<void> apriOsservazioni(RisultatoFinaleData data, bool mostraGoldenSet);
    QCoro::Task<void> apriPdf();

    ProviderScope& m_scope;
    int m_garaId;
    std::shared_ptr<void> m_watch;
    std::shared_ptr<RefereeScreenPresenter> m_presenter;
    QWidget* m_contenuto = nullptr;
    bool m_ricostruzionePendente = false;
    bool m_ampio = true;

    std::optional<bool> m_rispostaGoldenSet;
    bool m_goldenSetConfermato = false;
    std::optional<bool> m_mostraGoldenSet;
    std::optional<ElaboraFaseUI> m_fase;
    std::optional<QString> m_messaggio;
    bool m_alertMostrato = false;
    bool m_attesaFirmaDigitale = false;
    bool m_firmaInCorso = false;
    bool m_avvioPianificato = false;
    int m_scrollSinistra = 0;
    int m_scrollDestra = 0;
};
