#pragma once
// The start-up splash: logo, product title and version on a white page. The title block fades in;
// 3 seconds after the splash is first shown it calls its completion action, if it is still shown.
// Nothing else ends it.

#include <QWidget>

#include <functional>

class ProviderScope;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QTimer;

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    SplashScreen(ProviderScope& scope, std::function<void()> onDone, QWidget* parent = nullptr);

    // Nominal durations (scaled by the scope's clock).
    static constexpr int kDurataMs = 3000;
    static constexpr int kFadeMs = 1200;

    // The opacity of the title block now (0 to 1).
    qreal titleOpacity() const;
    // Whether the 3-second count runs, and its length in milliseconds after scaling.
    bool isCounting() const;
    int delayMs() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ProviderScope& m_scope;
    std::function<void()> m_onDone;
    bool m_started = false;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QPropertyAnimation* m_animation = nullptr;
    QTimer* m_timer = nullptr;
};
