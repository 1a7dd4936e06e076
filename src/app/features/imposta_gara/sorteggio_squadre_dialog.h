#pragma once
// The coin toss: the scoresheet letter of each team. Choosing a letter for one team gives the other
// team the other letter; "Conferma" saves the home team's letter through the setup state and
// closes; the close button closes without saving.

#include "models/gara.h"
#include "widgets/draggable_dialog.h"

#include <QDialog>
#include <QString>

#include <optional>

class ProviderScope;
class QPushButton;

class SorteggioSquadreDialog : public QDialog, public DraggableDialogMixin {
    Q_OBJECT
public:
    SorteggioSquadreDialog(ProviderScope& scope, const Gara& gara, QWidget* parent = nullptr);

    const std::optional<QString>& letteraCasa() const { return m_casa; }
    const std::optional<QString>& letteraOspite() const { return m_ospite; }

    void _onCasaSelected(const QString& lettera);
    void _onOspiteSelected(const QString& lettera);
    void _conferma();

private:
    static QString altra(const QString& lettera);
    void aggiorna();

    ProviderScope& m_scope;
    std::optional<QString> m_casa;
    std::optional<QString> m_ospite;
    QPushButton* m_casaA = nullptr;
    QPushButton* m_casaB = nullptr;
    QPushButton* m_ospiteA = nullptr;
    QPushButton* m_ospiteB = nullptr;
    QPushButton* m_conferma = nullptr;
};
