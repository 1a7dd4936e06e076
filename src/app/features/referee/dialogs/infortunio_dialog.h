#pragma once
// The injury dialog: which player of one team is injured, with a required description, and which
// follow-up the scorer wants (a substitution, or for a libero on court its leaving the court, a
// re-designation or an exchange with the other libero). It writes nothing and answers an
// `InfortunioResult`.

#include "features/referee/dialogs/infortunio_model.h"
#include "features/referee/dialogs/set_dialog_frame.h"
#include "models/formazione.h"
#include "models/regola_atleti.h"
#include "providers/giocatori_state.h"
#include "providers/referee_provider/referee_risultati.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class DialogHeader;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabBar;
class QVBoxLayout;
class QWidget;

// `formazione`: the team's line-up rows of the current set (empty when there are none);
// `liberiUtilizzabili`: the team's liberos neither excluded nor unavailable in the current set.
// None when the dialog is closed with "Annulla" or its close control.
QCoro::Task<std::optional<InfortunioResult>>
showInfortunioDialog(QWidget* contesto, QString nomeSquadra, QList<Formazione> formazione,
                     QList<AtletaConPersona> atleti, QString letteraCapitano, int liberiUtilizzabili,
                     QList<RegolaAtleti> regole, std::optional<QDate> dataGara);

struct InfortunioArgs {
    QString nomeSquadra;
    QList<Formazione> formazione;
    QList<AtletaConPersona> atleti;
    QString letteraCapitano = QStringLiteral("C");
    int liberiUtilizzabili = 0;
    QList<RegolaAtleti> regole;
    std::optional<QDate> dataGara;
};

class InfortunioDialog : public SetDialogFrame {
    Q_OBJECT
public:
    InfortunioDialog(QWidget* context, InfortunioArgs args);

    const Infortunio::Stato& stato() const { return m_stato; }
    const Infortunio::Liste& liste() const { return m_liste; }
    const std::optional<InfortunioResult>& risultato() const { return m_risultato; }

    // A tap on the row of shirt `numero` in the list shown.
    void tocca(int numero);

    DialogHeader* header() const { return m_header; }
    QPlainTextEdit* descrizione() const { return m_descrizione; }
    QTabBar* schede() const { return m_schede; }
    // The row of shirt `numero` in the list shown; null when it is not there.
    QWidget* riga(int numero) const { return m_righe.value(numero); }
    QLabel* testoRiga(int numero) const;
    QLabel* vuoto() const { return m_vuoto; }
    QCheckBox* opzioneSostituzione() const { return m_sostituzione; }
    QCheckBox* opzioneLiberoOut() const { return m_liberoOut; }
    QCheckBox* opzioneRidesignazione() const { return m_ridesignazione; }
    QCheckBox* opzioneScambio() const { return m_scambio; }
    QPushButton* bottoneConferma() const { return m_conferma; }
    QPushButton* bottoneAnnulla() const { return m_annulla; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const QList<Infortunio::PlayerInfo>& listaCorrente() const;
    void costruisciLista();
    void aggiorna();
    QString testoGiocatore(const Infortunio::PlayerInfo& p, bool selezionato) const;
    void dimensiona();

    InfortunioArgs m_args;
    bool m_compatto = false;
    Infortunio::Liste m_liste;
    Infortunio::Stato m_stato;
    std::optional<InfortunioResult> m_risultato;
    QWidget* m_contenuto = nullptr;
    DialogHeader* m_header = nullptr;
    QPlainTextEdit* m_descrizione = nullptr;
    QTabBar* m_schede = nullptr;
    QScrollArea* m_scorrimento = nullptr;
    QWidget* m_lista = nullptr;
    QVBoxLayout* m_listaLayout = nullptr;
    QMap<int, QWidget*> m_righe;
    QMap<int, QLabel*> m_cerchi;
    QMap<int, QLabel*> m_testi;
    QLabel* m_vuoto = nullptr;
    QCheckBox* m_sostituzione = nullptr;
    QCheckBox* m_liberoOut = nullptr;
    QCheckBox* m_ridesignazione = nullptr;
    QCheckBox* m_scambio = nullptr;
    QPushButton* m_conferma = nullptr;
    QPushButton* m_annulla = nullptr;
};
