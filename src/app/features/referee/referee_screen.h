#pragma once
// The live scoring screen of a match in play ("/referee/:garaId"): the team bar, the two side
// panels, the centre area with the score and the court, and the footer. It loads the match into
// the engine, follows the engine's state and runs the flows that need the scorer: the engine's
// one-shot notices, the set-end cycle, the court sides of a deciding set.
//
// What it shows and enables comes from the pure functions of referee_model.h; the widgets are
// built once and only told the new values, so a point repaints the score and moves the tiles
// without rebuilding anything.

#include "features/referee/referee_model.h"
#include "core/utils/esito.h"
#include "features/referee/referee_presenter.h"

#include <qcorotask.h>

#include <QWidget>

#include <memory>
#include <optional>

class BottoneScalato;
class Footer;
class ProviderScope;
class PunteggioCliccabile;
class QStackedLayout;
class SidePanel;
class QHBoxLayout;
class QVBoxLayout;
class RefereeNotifier;
class TeamBar;
class VolleyballCourt;

// The centre area: the score row, the court and, before a set, the start row.
class CenterArea : public QWidget {
    Q_OBJECT
public:
    explicit CenterArea(QWidget* parent = nullptr);

    struct Valori {
        DatiSchermo schermo;
        DatiCentro centro;
        bool compatto = false;
        bool stretto = false;
        bool punteggioSottoCampo = false;
    };
    void imposta(const Valori& v);

    BottoneScalato* puntoSx() const { return m_puntoSx; }
    BottoneScalato* puntoDx() const { return m_puntoDx; }
    BottoneScalato* formazioneSx() const { return m_formSx; }
    BottoneScalato* formazioneDx() const { return m_formDx; }
    BottoneScalato* pallaSx() const { return m_pallaSx; }
    BottoneScalato* pallaDx() const { return m_pallaDx; }
    BottoneScalato* iniziaSet() const { return m_inizia; }
    PunteggioCliccabile* punteggio() const { return m_punteggio; }
    VolleyballCourt* campo() const { return m_campo; }
    QWidget* rigaInizio() const { return m_rigaInizio; }

Q_SIGNALS:
    void punto(const QString& co);
    void formazione(const QString& ab);
    void palla(const QString& ab);
    void inizia();
    void correzionePunteggio();

private:
    QVBoxLayout* m_layout;
    QWidget* m_rigaPunteggio;
    QHBoxLayout* m_layoutPunteggio;
    BottoneScalato* m_puntoSx;
    BottoneScalato* m_puntoDx;
    BottoneScalato* m_formSx;
    BottoneScalato* m_formDx;
    PunteggioCliccabile* m_punteggio;
    VolleyballCourt* m_campo;
    QWidget* m_rigaInizio;
    BottoneScalato* m_pallaSx;
    BottoneScalato* m_inizia;
    BottoneScalato* m_pallaDx;
    Valori m_valori;
    std::optional<bool> m_sottoCampo;
};

class RefereeScreen : public QWidget {
    Q_OBJECT
public:
    explicit RefereeScreen(ProviderScope& scope, int garaId, QWidget* parent = nullptr);
    RefereeScreen(ProviderScope& scope, int garaId, std::shared_ptr<RefereeScreenPresenter> presenter,
                  QWidget* parent = nullptr);
    ~RefereeScreen() override;

    int garaId() const { return m_garaId; }

    // ---- what the screen shows (read by tests and by the side panels) ----
    TeamBar* teamBar() const { return m_teamBar; }
    CenterArea* centro() const { return m_centro; }
    Footer* footer() const { return m_footer; }
    // The side panel of the left-hand or right-hand team.
    SidePanel* pannelloLaterale(bool sinistra) const { return sinistra ? m_pannelloSx : m_pannelloDx; }
    const DatiSchermo& datiSchermo() const { return m_dati; }
    const DatiCentro& datiCentro() const { return m_datiCentro; }
    bool dataLoaded() const { return _dataLoaded; }
    // "contenuto", "caricamento" or "nessunaGara".
    QString paginaMostrata() const;

    // ---- actions ----
    // A point for side `co`, through the single-action guard, with the configured pause.
    void registraPuntoConPausa(const QString& co);
    // The first server.
    void onPallaPressed(const QString& ab);
    // The undo confirmation of the footer's last event.
    void _confermaAnnulla();

    QCoro::Task<void> _loadData();
    QCoro::Task<void> _handleFineSet(Gara gara);
    QCoro::Task<void> _cicloFineSet(Gara gara);
    QCoro::Task<void> _maybeShowAssegnazioneCampo(Gara gara);
    QCoro::Task<void> _apriRiassuntoSet();
    QCoro::Task<void> _apriRiepilogoSanzioni();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void costruisci();
    void aggiorna();
    void suCambioMotore();
    void esegui(Reazione r, const RefereeState& stato);
    QCoro::Task<void> avvisoEPoi(QString titolo, QString testo, void (RefereeNotifier::*clear)());
    QCoro::Task<void> correzionePunteggio();
    void mostraEsito(const Esito& e);
    // A tap on button `indice` of a side panel: starts its action with the panel's values.
    void azionePannello(bool sinistra, int indice);
    // Every event of the match; none (recorded and shown) when it cannot be read.
    std::optional<QList<Scout>> tuttiGliEventi();
    std::optional<Gara> gara() const;

    ProviderScope& m_scope;
    RefereeNotifier& m_motore;
    int m_garaId;
    std::shared_ptr<RefereeScreenPresenter> m_presenter;

    bool _dataLoaded = false;
    bool _showingAssegnazioneCampo = false;
    bool _handlingFineSet = false;
    bool m_avviato = false;

    RefereeState m_precedente;
    QList<TipoRisultato> m_tipiRisultato;
    DatiSchermo m_dati;
    DatiCentro m_datiCentro;
    std::optional<bool> m_compattoMostrato;
    std::optional<bool> m_strettoMostrato;

    QStackedLayout* m_pagine = nullptr;
    QWidget* m_nessunaGara = nullptr;
    QWidget* m_caricamento = nullptr;
    QWidget* m_contenuto = nullptr;
    QHBoxLayout* m_riga = nullptr;
    TeamBar* m_teamBar = nullptr;
    SidePanel* m_pannelloSx = nullptr;
    SidePanel* m_pannelloDx = nullptr;
    CenterArea* m_centro = nullptr;
    Footer* m_footer = nullptr;
};
