#pragma once
// What the shell's widgets open that belongs to the layers above them: the router's locations, the
// platform choice and the scoreboard dialog. Reached as `scope.get<ShellNavigation>()`; the router
// serves it (ProviderScope::Serve).

class QString;
class QWidget;

class ShellNavigation {
public:
    virtual ~ShellNavigation() = default;

    // Goes to `location` (after the redirect), replacing the current page.
    virtual void go(const QString& location) = 0;
    // Opens the platform choice in a modal dialog over the window of `context`; returns at once.
    virtual void apriSceltaPiattaforma(QWidget* context) = 0;
    // Opens the scoreboard dialog over the window of `context`; returns at once.
    virtual void apriTabellone(QWidget* context) = 0;
};
