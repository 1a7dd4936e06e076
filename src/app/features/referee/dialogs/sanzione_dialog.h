#pragma once
// The sanction dialog: one sanction to one team, either to the team itself (improper request,
// delay warning, delay penalty) or to one of its athletes or officials (warning, penalty,
// expulsion, disqualification). It decides from the match's events which sanctions are still
// allowed, asks for a confirmation and returns the choice; it writes nothing (the caller passes
// the answer to the engine's `registraSanzione`).

#include "features/referee/dialogs/sanzione_model.h"
#include "features/referee/dialogs/set_dialog_frame.h"
#include "models/formazione.h"
#include "models/gara.h"
#include "models/persona.h"
#include "models/scout.h"
#include "providers/giocatori_state.h"
#include "providers/referee_provider/referee_risultati.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

// One row of a person list: the shown number, the name and the cards of the person's sanctions.
class RigaPersonaWidget : public QWidget
{
    Q_OBJECT
public:
    RigaPersonaWidget(SanzioneModel::PersonaRiga riga, bool misto, bool compatto, QWidget* parent);
    const SanzioneModel::PersonaRiga& riga() const { return m_riga; }
    void setSelezionata(bool s);
    bool selezionata() const { return m_selezionata; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void toccata();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SanzioneModel::PersonaRiga m_riga;
    bool m_misto = false;
    bool m_compatto = false;
    bool m_selezionata = false;
};

class SanzioneDialog : public SetDialogFrame
{
    Q_OBJECT
public:
    SanzioneDialog(QWidget* contesto, QList<Persona> altriTesserati, QList<AtletaConPersona> atleti,
        QList<Formazione> formazioni, Gara gara, QString letteraCapitano, QString nomeSquadra,
        QList<Scout> scouts, QString squadraAB, QString squadraCO);

    // ---- read by the tests and by the layout ----
    const SanzioneModel::Liste& liste() const { return m_liste; }
    const QList<SanzioneModel::PersonaRiga>& listaAttiva() const;
    std::optional<SanzioneModel::PersonaRiga> personaSelezionata() const;
    SanzioneModel::Abilitazioni abilitazioni() const;
    int tab() const { return m_tab; }
    std::optional<int> selezione() const { return m_selezione; }
    QPushButton* bottone(const QString& codice) const { return m_bottoni.value(codice); }
    QPushButton* bottoneAnnulla() const { return m_annulla; }
    QTabBar* tabBar() const { return m_tabBar; }
    // The row `indice` of tab `tab`; null past the end.
    RigaPersonaWidget* riga(int tab, int indice) const;
    const std::optional<SanzioneResult>& risultato() const { return m_risultato; }

    // Selects (or, on the selected row, clears) row `indice` of the current tab.
    void tocca(int indice);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* costruisciLista(const QList<SanzioneModel::PersonaRiga>& righe, int tab);
    void aggiorna();
    void dimensiona();
    QCoro::Task<void> confermaSquadra(QString codice);
    QCoro::Task<void> confermaIndividuale(QString codice);

    const QList<Persona> m_altriTesserati;
    const QList<AtletaConPersona> m_atleti;
    const QList<Formazione> m_formazioni;
    const Gara m_gara;
    const QString m_letteraCapitano;
    const QString m_nomeSquadra;
    const QList<Scout> m_scouts;
    const QString m_squadraAB;
    const QString m_squadraCO;
    const QList<Scout> m_scoutsSquadra;

    SanzioneModel::Liste m_liste;
    int m_tab = 0;
    std::optional<int> m_selezione;
    bool m_compatto = false;
    std::optional<SanzioneResult> m_risultato;

    QMap<QString, QPushButton*> m_bottoni;
    QPushButton* m_annulla = nullptr;
    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_pagine = nullptr;
    QList<QList<RigaPersonaWidget*>> m_righe;
    QWidget* m_corpo = nullptr;
};

// `altriTesserati`: the team's officials in the order A, VA, FT, M, D, AP; `atleti`: the team's
// athletes on the scoresheet; `formazioni`: the team's line-up rows of the current set (empty when
// it has none); `letteraCapitano`: the captain's mark ("C" when unset); `nomeSquadra`: the team's
// name ("Casa"/"Ospite" when the match has none); `scouts`: every event of the match, all sets;
// `squadraAB`, `squadraCO`: the team's letter and side.
// Completes with the confirmed sanction, or none when the dialog is closed without one.
QCoro::Task<std::optional<SanzioneResult>> showSanzioneDialog(QWidget* contesto,
    QList<Persona> altriTesserati, QList<AtletaConPersona> atleti, QList<Formazione> formazioni, Gara gara,
    QString letteraCapitano, QString nomeSquadra, QList<Scout> scouts, QString squadraAB, QString squadraCO);
