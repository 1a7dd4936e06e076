#pragma once
// The choice of one match official (first referee, second referee or scorer) from the match's pool:
// pick a listed person or no official, add a person who is not listed, delete a listed one. The
// choice is the dialog's own until "Conferma", which saves it through the setup state and closes;
// the close button saves nothing. The dialog follows the setup state and redraws its list.

#include "models/persona.h"
#include "widgets/draggable_dialog.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderScope;
class QFrame;
class QLabel;
class QLineEdit;
#include <QMessageBox>
class QPushButton;
class QVBoxLayout;
class QWidget;

class SelezioneArbitroDialog : public QDialog, public DraggableDialogMixin {
    Q_OBJECT
public:
    SelezioneArbitroDialog(ProviderScope& scope, const QString& ruolo, const QString& titolo, QWidget* parent = nullptr);

    // Compact below 600 logical pixels of width or 500 of height.
    static bool isCompatto(const QSize& finestra);
    bool compatto() const { return m_compatto; }

    // The persons offered for the role, sorted by name regardless of case.
    QList<Persona> _getDisponibili() const;
    const std::optional<QString>& matricolaSelezionata() const { return m_matricolaSelezionata; }
    bool nessunoSelezionato() const { return m_nessunoSelezionato; }
    QString errore() const { return m_errore.value_or(QString()); }
    // The delete confirmation open now, if any.
    QMessageBox* confermaEliminazione() const { return m_confermaBox; }

    void _selezionaPersona(const std::optional<QString>& matricola);
    void _salvaPersona();
    QCoro::Task<void> _eliminaPersona(Persona persona);
    void _conferma();
    QString _nomeMatricola() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();
    void _initializeSelection();
    void _clearError();
    void mostraErrore();
    void aggiornaSelezione();
    void setOccupato(bool occupato);
    QWidget* riga(const std::optional<Persona>& persona, int indice);

    ProviderScope& m_scope;
    QString m_ruolo;
    QString m_titolo;
    bool m_compatto = false;
    std::optional<QString> m_matricolaSelezionata;
    bool m_nessunoSelezionato = false;
    bool m_selezioneInizializzata = false;
    std::optional<QString> m_errore;
    bool m_occupato = false;

    QLineEdit* _nomeController = nullptr;
    QLineEdit* _matricolaController = nullptr;
    QLineEdit* _cittaController = nullptr;
    QPushButton* m_salva = nullptr;
    QPushButton* m_confermaBtn = nullptr;
    QLabel* m_erroreLabel = nullptr;
    QLabel* m_nessunaGara = nullptr;
    QWidget* m_contenuto = nullptr;
    QVBoxLayout* m_lista = nullptr;
    QList<std::pair<QWidget*, std::optional<QString>>> m_righe; // row, its membership number (none: no official)
    QList<QWidget*> m_eliminaBtn;
    QPointer<QMessageBox> m_confermaBox;
};
