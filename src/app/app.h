#pragma once
// The root of the UI: the splash for a fixed 3 seconds while the saved platform loads, then the
// router's pages for the rest of the process. It also swallows the system Back action (on a
// desktop: the mouse Back button and Alt+Left) and kicks the synchroniser when the application
// returns to the foreground.

#include <QPointer>
#include <QWidget>

#include "features/splash/splash_screen.h"

class Messenger;
class OverlayDialog;
class ProviderScope;
class QStackedWidget;

class Orvento : public QWidget {
    Q_OBJECT
public:
    explicit Orvento(ProviderScope& scope, QWidget* parent = nullptr);
    ~Orvento() override;

    // True once the splash has ended (never reset).
    bool isReady() const { return m_ready; }
    SplashScreen* splash() const { return m_splash; }
    Messenger* messenger() const { return m_messenger; }
    // The notice about the local storage shown now, if any.
    OverlayDialog* avvisoArchivio() const;

    // The notice shown for the system Back action.
    static QString avvisoIndietro()
    {
        return QStringLiteral("Il tasto Indietro non \u00e8 attivo: usa i pulsanti dell'app");
    }
    // Handles one system Back action: always consumed.
    void handleBack();
    // The application's life cycle (connected to the application's state changes): returning to
    // the foreground re-applies the system UI mode and kicks the synchroniser.
    void onApplicationStateChanged(Qt::ApplicationState state);

signals:
    void ready();
    // The first frame is on the screen (or the root was not painted in time): the start-up steps
    // that the first frame does not need run now, before the storage is checked and the session
    // loaded.
    void primoFrame();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void deferredStart();
    void onSplashDone();
    // Shows the storage's pending notices once the router is up, one panel at a time.
    void mostraAvvisiArchivio();

    ProviderScope& m_scope;
    QStackedWidget* m_stack = nullptr;
    QPointer<SplashScreen> m_splash;
    Messenger* m_messenger = nullptr;
    QPointer<OverlayDialog> m_avvisoArchivio;
    bool m_ready = false;
    bool m_started = false;      // the deferred step has run
    bool m_startQueued = false;  // the first frame has been painted
    static constexpr int kAvvioSenzaFrameMs = 250;
    Qt::ApplicationState m_lastState;
};
