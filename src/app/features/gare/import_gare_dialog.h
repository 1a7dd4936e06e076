#pragma once
// The import dialog: the portal's championships, then the matches of one championship; a tapped
// match is checked (pending items of a stored copy), its information fetched, and then imported
// through a confirmation dialog, or an unlock-code dialog when the portal lists a code for it.
// Answers Accepted after a successful import (the match is then stored, chosen and current).
// A logout demanded by the portal shows its notice, closes everything and logs the user out.

#include "providers/portale_provider.h"
#include "widgets/draggable_dialog.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>

class ProviderScope;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class DialogHeader;

// The confirmation dialog and the unlock-code dialog (`conCodice`) of one portal match.
class ImportaGaraDialog : public QDialog, public DraggableDialogMixin {
    Q_OBJECT
public:
    ImportaGaraDialog(ProviderScope& scope, GaraRemota gara, std::optional<QString> info, bool conCodice,
                      QWidget* parent);

    static QString _garaDialogTitle(const GaraRemota& gara);

    bool isBusy() const { return m_busy; }
    QString errore() const;
    QLineEdit* campoCodice() const { return m_codice; }
    QPushButton* pulsanteImporta() const { return m_importa; }

    // "Importa" (or Enter in the code field).
    void importa();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QCoro::Task<> _doImport(std::optional<QString> codice);
    void setBusy(bool busy);
    void setErrore(const QString& testo);

    ProviderScope& m_scope;
    GaraRemota m_gara;
    bool m_conCodice = false;
    bool m_busy = false;
    DialogHeader* m_header = nullptr;
    QLabel* m_errore = nullptr;
    QLineEdit* m_codice = nullptr;
    QPushButton* m_importa = nullptr;
    QPushButton* m_annulla = nullptr;
};

// The notice of a logout the portal demands.
class AvvisoLogoutDialog : public QDialog, public DraggableDialogMixin {
    Q_OBJECT
public:
    AvvisoLogoutDialog(const QString& messaggio, QWidget* parent);
};

class ImportGareDialog : public QDialog, public DraggableDialogMixin {
    Q_OBJECT
public:
    ImportGareDialog(ProviderScope& scope, QWidget* parent);
    ~ImportGareDialog() override;

    // The title for the current portal state.
    QString titolo() const;
    // The dialog opened for the chosen match, if any (tests drive it).
    ImportaGaraDialog* dialogoGara() const { return m_dialogoGara; }
    AvvisoLogoutDialog* avvisoLogout() const { return m_avviso; }

    // A tapped match of the list.
    QCoro::Task<> _onGaraSelected(GaraRemota gara);

    // Closing without an import (close button, Escape) leaves the portal state reset.
    void reject() override;

private:
    void _buildContent();
    QWidget* _buildCampionatiList(const PortaleState& s);
    QWidget* _buildGareList(const PortaleState& s);
    void _avvisaEFaiLogout(const QString& testo);
    void chiudi();

    ProviderScope& m_scope;
    DialogHeader* m_header = nullptr;
    QVBoxLayout* m_corpoLayout = nullptr;
    QPointer<QWidget> m_corpo;
    QPointer<ImportaGaraDialog> m_dialogoGara;
    QPointer<AvvisoLogoutDialog> m_avviso;
};

// Whether the import dialogs take their compact form in a window of that size.
bool importCompatto(const QSize& finestra);
