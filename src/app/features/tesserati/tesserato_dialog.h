#pragma once
// The dialog of one staff role of one team: choose one of the role's persons, clear the role,
// enter a new person at the venue (sub judice) or delete such a person. It returns its choice;
// the screen carries it out.

#include "models/gara.h"
#include "models/persona.h"
#include "providers/tesserati_provider.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QMessageBox;

enum class TesseratoAzione { assegna, rimuovi, aggiungiEAssegna, elimina };

struct TesseratoDialogResult {
    TesseratoAzione azione;
    std::optional<QString> matricola;
    std::optional<QString> nome;
};

struct TesseratoDialogArgs {
    QString ruolo;
    bool casa = true;
    Gara gara;
    TesseratiState tesseratiState;
    QList<Persona> giocatoriCasa;
    QList<Persona> giocatoriOspite;
    QString nomeMatricola = QStringLiteral("Matricola");
    std::optional<QString> regexpMatricola;
};

class TesseratoDialog : public QDialog {
    Q_OBJECT
public:
    explicit TesseratoDialog(TesseratoDialogArgs args, QWidget* parent = nullptr);

    // What the dialog closed with; none when closed without a choice.
    const std::optional<TesseratoDialogResult>& risultato() const { return m_risultato; }

    // The checks of a new person: the error text, or the trimmed number and the name in capitals.
    struct NuovoTesserato {
        std::optional<QString> errore;
        QString matricola;
        QString nome;
    };
    static NuovoTesserato validaNuovoTesserato(const TesseratoDialogArgs& args, const QString& nomeInput,
                                               const QString& numeroInput);

    // The selection (registration number) or none.
    const std::optional<QString>& selezione() const { return m_selezione; }
    void seleziona(const std::optional<QString>& matricola);
    QString erroreMostrato() const;

    static bool isCompatto(const QSize& finestra);

private:
    void conferma();
    void salvaNuovoTesserato();
    void chiediEliminazione(const Persona& p);
    void chiudiCon(std::optional<TesseratoDialogResult> r);
    void aggiornaSfondi();
    void mostraErrore(const std::optional<QString>& errore);
    QString nomeSquadra() const;
    std::optional<QString> assegnato() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    TesseratoDialogArgs m_args;
    std::optional<TesseratoDialogResult> m_risultato;
    std::optional<QString> m_selezione;
    QLineEdit* m_nome = nullptr;
    QLineEdit* m_numero = nullptr;
    QFrame* m_erroreBox = nullptr;
    QLabel* m_errore = nullptr;
    QButtonGroup* m_gruppo = nullptr;
    QRadioButton* m_nessuno = nullptr;
    QFrame* m_rigaNessuno = nullptr;
    QList<std::pair<QFrame*, QString>> m_righe; // row, its registration number
    QPointer<QMessageBox> m_conferma;
};
