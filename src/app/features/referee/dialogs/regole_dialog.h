#pragma once
// The rule check of a line-up: each athlete rule that limits the court, with the count on court
// and whether it is met, and the mixed-team section. It only reads, on the values given when it
// opens.

#include "features/referee/dialogs/formazione_model.h"
#include "features/referee/dialogs/set_dialog_frame.h"

class RegoleDialog : public SetDialogFrame {
    Q_OBJECT
public:
    RegoleDialog(QWidget* context, const QString& titolo, FormazioneModel::VerificaRegole verifica);

    const FormazioneModel::VerificaRegole& verifica() const { return m_verifica; }

private:
    FormazioneModel::VerificaRegole m_verifica;
};
