#pragma once
// The bar across the top of every screen of the shell: platform logo, main menu, battery, account,
// connectivity, synchronisation, scoreboard, the screen's title and a clock. Its account dialog is
// the only place from which the hidden operator mode is switched.

#include "models/gara.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ProviderScope;
class QDialog;
class QHBoxLayout;
class QLabel;
class QToolButton;
class Clock;

// The battery level of this machine, as a whole percentage; none when there is no battery or it
// cannot be read. `scope.get<BatteryLevel>()`; tests replace the reader.
class BatteryLevel : public QObject {
    Q_OBJECT
public:
    explicit BatteryLevel(ProviderScope& scope);
    std::optional<int> read() const { return m_reader ? m_reader() : std::nullopt; }
    void setReader(std::function<std::optional<int>()> reader) { m_reader = std::move(reader); }
    // Linux: the first power supply of type "Battery" under `root` (/sys/class/power_supply).
    static std::optional<int> readPowerSupply(const QString& root);

private:
    std::function<std::optional<int>()> m_reader;
};

// Counts the taps on the account's user name: ten taps, each within 1500 ms of the previous one,
// complete a run.
class TamboTapCounter {
public:
    static constexpr qint64 kMaxPausaMs = 1500;
    static constexpr int kTapNecessari = 10;
    // One tap at `nowMs`: true when it completes a run (the counter then starts again).
    bool tap(qint64 nowMs);
    void reset();
    int count() const { return m_count; }

private:
    int m_count = 0;
    std::optional<qint64> m_last;
};

class AppTopBar : public QWidget {
    Q_OBJECT
public:
    AppTopBar(ProviderScope& scope, const QString& path, QWidget* parent = nullptr);
    ~AppTopBar() override;

    void setPath(const QString& path);
    QString path() const { return m_path; }

    // ---- pure rules, table-tested ----
    struct Titolo {
        QString label;
        bool home = false;       // the home title with the version
        bool test = false;       // " TEST" in yellow
        QString riferimento;     // empty: no suffix
        // The whole title as plain text.
        QString testo() const;
    };
    static Titolo titolo(const QString& path, const std::optional<Gara>& gara);
    // The highlighted square of the menu button; none on the home.
    static std::optional<int> _activeMenuIndex(const QString& path);
    // The gauge's colour for a level: green above 50, orange from 21 to 50, red at 20 or below.
    static QColor coloreBatteria(int level);
    // A badge's text: the number, "99+" from 100.
    static QString testoBadge(int count);
    static bool _isCompact(int windowHeight) { return windowHeight > 0 && windowHeight < 500; }
    static QString accountTooltip(ProviderScope& scope);

    // ---- what is shown (tests) ----
    bool isCompact() const { return m_compact; }
    int batteryLevel() const { return m_battery; }
    QWidget* batteryWidget() const;
    QWidget* syncWidget() const;
    QString syncTooltip() const;
    QString syncBadge() const;
    QString titleText() const;
    QString clockText() const;
    QDialog* accountDialog() const { return m_accountDialog; }
    // The tap on the user-name row of the account dialog.
    void _handleTamboTap(const QString& username);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void _updateTime();
    void _updateBattery();
    void _showAccountInfo();
    QColor background() const;

    ProviderScope& m_scope;
    QString m_path;
    bool m_compact = false;
    QString m_hhmm, m_ss;
    int m_battery = -1;
    QTimer m_clockTimer;
    QTimer m_batteryTimer;
    TamboTapCounter m_taps;
    QPointer<QDialog> m_accountDialog;

    QToolButton* m_logo = nullptr;
    QToolButton* m_menu = nullptr;
    QWidget* m_batteryBox = nullptr;
    QWidget* m_batteryGauge = nullptr;
    QLabel* m_batteryText = nullptr;
    QToolButton* m_account = nullptr;
    QLabel* m_net = nullptr;
    QToolButton* m_sync = nullptr;
    QLabel* m_syncBadge = nullptr;
    QToolButton* m_tabelloneBtn = nullptr;
    QLabel* m_tabelloneBadge = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_clock = nullptr;
};
