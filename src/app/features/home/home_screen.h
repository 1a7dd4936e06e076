#pragma once
// The home menu: eight large tiles that lead to every feature, each showing at a glance whether
// its part of the current match is ready. It refreshes the current match and the setup, athletes
// and officials holders when it opens and whenever another match becomes current.

#include "models/gara.h"

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <optional>

class ProviderScope;
class QAbstractButton;

enum class StatusType { none, number, check };
enum class CheckStatus { ok, warning, error };

struct _MenuItem {
    int place = 0;
    QString icon; // the name of its icon (core/theme/icone)
    QString label;
    std::optional<QString> route;
    QColor color;
    StatusType statusType = StatusType::none;
    std::optional<CheckStatus> checkStatus;
    QString statusText;
    bool isTest = false;
    bool enabled = true;

    // Responds to a tap: the menu is usable, the tile enabled and it has a route.
    bool attivo(bool menuDisabled) const { return !menuDisabled && enabled && route.has_value(); }
};

// The grid's arithmetic for a window and the area available to the tiles.
struct MenuGridLayout {
    int columns = 4;
    int rows = 2;
    int margin = 16;
    int spacing = 12;
    QSizeF tile;
    static MenuGridLayout per(QSize window, QSize available);
};

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(ProviderScope& scope, QWidget* parent = nullptr);

    static CheckStatus checkStatusDi(int livello);
    // The eight tiles for the current match and the readiness values.
    static QList<_MenuItem> menuItems(const std::optional<Gara>& gara, bool impostata, int livelloGiocatori,
                                      int livelloTesserati, int livelloFirme);

    QList<_MenuItem> items() const { return m_items; }
    bool menuDisabled() const { return m_disabled; }
    QAbstractButton* tile(int place) const;
    MenuGridLayout gridLayout() const;

    // The refresh of the current match and of its holders (runs when the home opens and when a
    // match with another id becomes current). Counted for tests.
    void _refreshData();
    int refreshCount() const { return m_refreshes; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void placeTiles();
    void onCurrentGara();

    ProviderScope& m_scope;
    QList<_MenuItem> m_items;
    QList<QAbstractButton*> m_tiles;
    bool m_disabled = false;
    std::optional<qint64> m_lastGaraId;
    int m_refreshes = 0;
};
