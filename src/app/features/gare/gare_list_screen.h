#pragma once
// The screen of "/gare": the matches stored on the device, where the scorer chooses the current
// match, deletes one (after the portal's consent), creates or replaces a test match, and opens the
// import dialog. A table when the window is at least 1280 wide, cards below that.

#include "providers/gare_provider.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class ProviderScope;
class QBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

class GareListScreen : public QWidget {
    Q_OBJECT
public:
    explicit GareListScreen(ProviderScope& scope, QWidget* parent = nullptr);

    // The texts both layouts share.
    static QString _statoLabel(qint64 rifStatoReferto);
    static QString _campionatoLabel(const Gara& gara);
    static QString _formatDataOra(const std::optional<QString>& dataOra);

    // Whether the table (rather than the cards) is shown now.
    bool isTabella() const { return m_tabella; }

    // The actions, as the buttons and rows start them (tests call them too).
    void _onGaraTap(qint64 garaId);
    void _confirmDelete(const Gara& gara);
    void _importaGaraTest();
    void _openImportDialog();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onState();
    void ricostruisci();
    QWidget* costruisciTabella(const QList<Gara>& gare);
    QWidget* costruisciCards(const QList<Gara>& gare, bool compatta);
    QWidget* statoCella(const Gara& gara, QWidget* parent);
    QCoro::Task<> confermaEliminazione(Gara gara);
    void aggiornaPulsanti();

    ProviderScope& m_scope;
    GareState m_precedente;
    QBoxLayout* m_azioni = nullptr;
    QPushButton* m_importa = nullptr;
    QPushButton* m_test = nullptr;
    QProgressBar* m_progress = nullptr;
    QStackedWidget* m_corpo = nullptr;
    QWidget* m_vuoto = nullptr;
    QPointer<QWidget> m_lista;
    bool m_tabella = false;
    bool m_compatta = false;
    bool m_costruita = false;
};
