#pragma once
// The set end dialog: who won the set and how, the penalty box with its sanction buttons, the end
// time. It returns the scorer's decision as a `FineSetAction` and writes nothing.

#include "features/referee/dialogs/set_dialog_frame.h"
#include "features/referee/dialogs/set_dialogs_model.h"

#include <QTime>

#include <optional>

class QLabel;
class QPushButton;

class FineSetDialog : public SetDialogFrame {
    Q_OBJECT
public:
    FineSetDialog(QWidget* context, const FineSetInfo& fine, const QString& casaAB, QTime adesso);

    const FineSetTesti& testi() const { return m_testi; }
    QTime orarioSelezionato() const { return m_orario; }
    void setOrario(QTime t);
    const std::optional<FineSetAction>& risultato() const { return m_risultato; }

    QPushButton* boxOrario() const { return m_box; }

private:
    void chiudiCon(FineSetAction a);
    QCoro::Task<void> apriPicker();

    FineSetTesti m_testi;
    QTime m_orario;
    std::optional<FineSetAction> m_risultato;
    QPushButton* m_box = nullptr;
};
