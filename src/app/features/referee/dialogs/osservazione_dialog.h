#pragma once
// The observations of the open match: the list, and the form that inserts, edits and deletes them.
// Saving a new observation can also run a match action on the engine (the set lost by a team, the
// match lost by a team, the end of the match as it stands). Unlike the other rally dialogs it
// writes, through the engine's observation operations.

#include "features/referee/dialogs/osservazione_model.h"
#include "features/referee/dialogs/set_dialog_frame.h"
#include "models/gara.h"
#include "models/osservazione.h"
#include "models/regole_set.h"
#include "providers/referee_provider/referee_state.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class ProviderScope;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class QWidget;

class OsservazioneDialog : public SetDialogFrame
{
    Q_OBJECT
public:
    OsservazioneDialog(QWidget* contesto, ProviderScope& scope, Gara gara, bool goldenSet, RefereeState state,
        std::optional<QString> preselectedSquadraAB, bool readOnly);

    // ---- what the tests read and drive ----
    const QList<Osservazione>& osservazioni() const { return m_osservazioni; }
    const QList<TipoRisultato>& risultati() const { return m_risultati; }
    // The form as the widgets hold it now.
    OsservazioneModel::Form form() const;
    bool inModifica() const { return m_modifica.has_value(); }
    int tab() const;
    bool occupato() const { return m_occupato; }
    // True once a save whose action ended the match has closed the dialog.
    bool garaTerminata() const { return m_garaTerminata; }

    QTabBar* tabBar() const { return m_tabBar; }
    QComboBox* squadra() const { return m_squadra; }
    QCheckBox* oraAttiva() const { return m_oraAttiva; }
    QLineEdit* ora() const { return m_ora; }
    QCheckBox* setAttivo() const { return m_setAttivo; }
    QComboBox* numeroSet() const { return m_numeroSet; }
    QLineEdit* puntiCasa() const { return m_puntiCasa; }
    QLineEdit* puntiOspite() const { return m_puntiOspite; }
    QPlainTextEdit* testo() const { return m_testo; }
    // The check line of action 1..3; null when not offered.
    QCheckBox* azione(int numero) const;
    QPushButton* bottoneSalva() const { return m_salva; }
    QPushButton* bottoneElimina() const { return m_elimina; }
    QPushButton* bottoneAnnullaModifica() const { return m_annullaModifica; }
    QPushButton* bottoneChiudi() const { return m_chiudi; }
    // The list line of observation `indice`; null past the end.
    QWidget* riga(int indice) const;

    // The same as a tap on the list line / on "SALVA OSSERVAZIONE" / on "ELIMINA".
    void modifica(int indice);
    QCoro::Task<void> salva();
    QCoro::Task<void> elimina();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* costruisciTabInserimento();
    void caricaOsservazioni();
    void caricaRisultati();
    void ricostruisciElenco();
    void ricostruisciAzioni();
    void applicaForm(const OsservazioneModel::Form& f);
    void resetForm();
    void aggiornaModo();
    void aggiornaAbilitazioni();
    void precompila(int numeroSet);
    void sceltaAzione(int numero, bool spuntata);
    void dimensiona();
    bool isNarrow() const;
    void disponiOraSet();
    // Runs one save or delete at a time; a request while one runs is ignored.
    QCoro::Task<void> inEsclusiva(QCoro::Task<void> (OsservazioneDialog::*operazione)());
    QCoro::Task<void> salvaImpl();
    QCoro::Task<void> eliminaImpl();
    QCoro::Task<void> mostraErrore(QString testo);

    ProviderScope& m_scope;
    const Gara m_gara;
    const bool m_goldenSet;
    RefereeState m_state;
    const bool m_readOnly;
    bool m_compatto = false;

    QList<Osservazione> m_osservazioni;
    QList<TipoRisultato> m_risultati;
    std::optional<Osservazione> m_modifica;
    std::optional<Osservazione> m_vecchia;
    int m_azione = 0;
    bool m_occupato = false;
    bool m_garaTerminata = false;

    QWidget* m_header = nullptr;
    QWidget* m_paginaInserimento = nullptr;
    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_pagine = nullptr;
    QVBoxLayout* m_elenco = nullptr;
    QWidget* m_elencoContenuto = nullptr;
    QList<QWidget*> m_righe;
    QComboBox* m_squadra = nullptr;
    QWidget* m_boxOra = nullptr;
    QWidget* m_boxSet = nullptr;
    QWidget* m_oraSetContenitore = nullptr;
    QCheckBox* m_oraAttiva = nullptr;
    QLineEdit* m_ora = nullptr;
    QCheckBox* m_setAttivo = nullptr;
    QComboBox* m_numeroSet = nullptr;
    QLineEdit* m_puntiCasa = nullptr;
    QLineEdit* m_puntiOspite = nullptr;
    QPlainTextEdit* m_testo = nullptr;
    QFrame* m_boxAzioni = nullptr;
    QVBoxLayout* m_azioniLayout = nullptr;
    QList<QPair<int, QCheckBox*>> m_azioni;
    QPushButton* m_salva = nullptr;
    QPushButton* m_elimina = nullptr;
    QPushButton* m_annullaModifica = nullptr;
    QPushButton* m_chiudi = nullptr;
    bool m_stretto = false;
};

// `goldenSet`: the observations of the golden set are meant (the others when false); `state`:
// the engine's state as it is now (the dialog does not follow later changes);
// `preselectedSquadraAB`: the team chosen in advance in the form; `readOnly`: only the list.
// Completes with true when the dialog closed itself after a save whose action ended the match,
// false otherwise. The engine is the one of `ProviderScope::of(contesto)`.
QCoro::Task<bool> showOsservazioneDialog(QWidget* contesto, Gara gara, bool goldenSet, RefereeState state,
    std::optional<QString> preselectedSquadraAB = std::nullopt, bool readOnly = false);
// The same with the engine of `scope`.
QCoro::Task<bool> showOsservazioneDialog(ProviderScope& scope, QWidget* contesto, Gara gara, bool goldenSet,
    RefereeState state, std::optional<QString> preselectedSquadraAB = std::nullopt, bool readOnly = false);
