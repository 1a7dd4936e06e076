#pragma once
// The set start dialog: the proposed start time, changed with the time picker, confirmed or left
// from the header's close button. It returns the chosen time and writes nothing.

#include "features/referee/dialogs/set_dialog_frame.h"
#include "features/referee/dialogs/set_dialogs_model.h"

#include <QTime>

#include <optional>

class QPushButton;

class InizioSetDialog : public SetDialogFrame {
    Q_OBJECT
public:
    // `adesso`: the device's time, used when the proposal has no default.
    InizioSetDialog(QWidget* context, InizioSetProposta proposta, QTime adesso);

    QTime orarioSelezionato() const { return m_orario; }
    void setOrario(QTime t);
    // The chosen time once "Conferma" was pressed.
    const std::optional<QTime>& risultato() const { return m_risultato; }

    QPushButton* boxOrario() const { return m_box; }
    QPushButton* bottoneConferma() const { return m_conferma; }

private:
    QCoro::Task<void> apriPicker();

    InizioSetProposta m_proposta;
    QTime m_orario;
    std::optional<QTime> m_risultato;
    QPushButton* m_box = nullptr;
    QPushButton* m_conferma = nullptr;
};
