#pragma once
// The dialog of one athlete of one team: edit an athlete on the scoresheet, put an available
// person on it, or enter a Sub Judice athlete by hand (with the team's archive beside the form when
// the team has one). It writes nothing: it hands a typed result back to the screen.

#include "models/gara.h"
#include "models/persona.h"
#include "providers/giocatori_state.h"
#include "widgets/draggable_dialog.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

struct AtletaDialogResult {
    QString matricola;
    QString nome;
    int numero = 0; // 1..99; -1 delete the athlete; -2 take it off the scoresheet
    bool capitano = false;
    bool libero1 = false;
    bool libero2 = false;
    std::optional<QString> sesso;
    std::optional<QString> dataNascita;
};

struct AtletaDialogArgs {
    bool isCasa = true;
    Gara gara;
    GiocatoriState giocatoriState;
    // Whether another athlete of this team already shows the shirt.
    std::function<bool(qint64 numero, std::optional<QString> escludiMatricola)> magliaDuplicata;
    QString nomeMatricola = QStringLiteral("Matricola");
    std::optional<QString> regexpMatricola;
    std::optional<AtletaConPersona> atletaEsistente;
    std::optional<Persona> personaDisponibile;
    QDate oggi = QDate::currentDate();
};

class AtletaDialog : public QDialog, public DraggableDialogMixin {
    Q_OBJECT
public:
    AtletaDialog(AtletaDialogArgs args, QWidget* parent);

    const std::optional<AtletaDialogResult>& risultato() const { return m_risultato; }
    bool isArchivioLayout() const { return m_archivioLayout; }

    // The checks of "Salva": closes with a result when they pass, else shows the errors.
    void salva();
    // Closes with a result when the checks pass; otherwise changes nothing. True when it closed.
    bool salvaSeValido();
    // Whether any text input differs from what it held when the dialog opened.
    bool datiDigitati() const;

    // Sort of the archive table by a column key ("nome", "matricola", "dataNascita", "sesso").
    void ordinaPer(const QString& colonna);
    void selezionaRigaArchivio(int riga);
    QString titoloArchivio() const;
    QString colonnaOrdinamento() const { return m_sortColonna; }
    bool ordinamentoCrescente() const { return m_sortAsc; }

    // Archive rows shown, after the filter and the sort.
    QList<AtletaArchivio> archivioFiltrato() const;

Q_SIGNALS:
    // The delete confirmation was answered (tests).
    void confermaEliminaMostrata(QDialog* conferma);
    // Escape with typed data asked whether to close without saving (tests).
    void confermaAbbandonoMostrata(QDialog* conferma);

protected:
    // Escape closes at once when nothing was typed, else asks first; Enter saves (see the .cpp).
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool isModifica() const { return m_args.atletaEsistente.has_value(); }
    bool isDisponibile() const { return m_args.personaDisponibile.has_value(); }
    bool isSJ() const { return !isModifica() && !isDisponibile(); }
    bool isMisto() const { return m_args.gara.campionatoDivisione == QStringLiteral("X"); }
    bool haRegoleEta() const { return !m_args.giocatoriState.regoleAtleti.isEmpty(); }
    qint64 maxLiberi() const { return m_args.gara.maxLiberi.value_or(0); }
    bool mostraSessoInModifica() const { return isModifica() && isMisto() && m_args.gara.isTest(); }
    QString nomeSquadra(bool casa) const;
    bool isSmallScreen() const;
    std::pair<int, int> conteggiLiberi() const;

    void costruisciCampi();
    void costruisciStandard();
    void costruisciArchivio();
    QWidget* rigaNumeroERuolo(bool compatta);
    QWidget* infoAtleta();
    QWidget* selettoreSesso(bool modifica);
    void aggiorna();
    void aggiornaTabella();
    void apriDatePicker();
    void chiediElimina();
    void chiudiCon(AtletaDialogResult r);
    void chiediAbbandono();
    struct ErroriAtleta {
        std::optional<QString> nome, matricola, data, numero;
    };
    // The checks of "Salva" without touching the dialog: the result, or none with `e` filled in.
    std::optional<AtletaDialogResult> controlla(ErroriAtleta& e) const;
    std::optional<QString> verificaMatricolaDuplicata(const QString& matricola) const;

    AtletaDialogArgs m_args;
    bool m_archivioLayout = false;
    std::optional<AtletaDialogResult> m_risultato;

    bool m_capitano = false;
    QString m_ruolo = QStringLiteral("Atl");
    std::optional<QString> m_sesso;
    std::optional<QString> m_errNome, m_errMatricola, m_errData, m_errNumero;
    QString m_sortColonna = QStringLiteral("nome");
    bool m_sortAsc = true;

    QLineEdit* m_nome = nullptr;
    QLineEdit* m_matricola = nullptr;
    QLineEdit* m_data = nullptr;
    QLineEdit* m_numero = nullptr;
    QToolButton* m_calendario = nullptr;
    QPushButton* m_chipC = nullptr;
    QPushButton* m_chipL1 = nullptr;
    QPushButton* m_chipL2 = nullptr;
    QPushButton* m_sessoM = nullptr;
    QPushButton* m_sessoF = nullptr;
    QLabel* m_lblErrNome = nullptr;
    QLabel* m_lblErrMatricola = nullptr;
    QLabel* m_lblErrData = nullptr;
    QLabel* m_lblErrNumero = nullptr;
    QPushButton* m_salva = nullptr;
    QPushButton* m_annulla = nullptr;
    QPushButton* m_elimina = nullptr;
    QPushButton* m_rimuovi = nullptr;
    QTableWidget* m_tabella = nullptr;
    QLabel* m_titoloArchivio = nullptr;
    QList<AtletaArchivio> m_righeMostrate;
    // Name, registration number, birth date, shirt as they were when the dialog opened.
    QStringList m_testiIniziali;
};

// Opens the dialog (modal, not closed by a click outside) and calls `onResult` once it closes:
// the result, or none when closed without saving. Returns the dialog, which deletes itself.
AtletaDialog* mostraAtletaDialog(QWidget* parent, AtletaDialogArgs args,
                                 std::function<void(std::optional<AtletaDialogResult>)> onResult);
