#pragma once
// The one router of the application (`scope.get<AppRouter>()`): maps every location to its screen
// inside a host QStackedWidget, wraps all screens but the platform choice in the application
// shell, and redirects by the session. Screens navigate only with `go` (no stack of pages).
// Every change of the session throws the current pages away and starts again at "/".

#include "router/routes.h"

#include "widgets/app_shell.h"
#include "widgets/shell_navigation.h"

#include <QObject>
#include <QPointer>
#include <QStackedWidget>

class ProviderScope;

class AppRouter : public QObject, public ShellNavigation {
    Q_OBJECT
public:
    explicit AppRouter(ProviderScope& scope);
    ~AppRouter() override;

    // Gives the router its host and starts it at "/". Until then `go` only records the location.
    void attach(QStackedWidget* host);
    bool isAttached() const { return m_host != nullptr; }

    // Goes to `location` (after the redirect), replacing the current page.
    void go(const QString& location) override;

    // What the shell opens over the page.
    void apriSceltaPiattaforma(QWidget* context) override;
    void apriTabellone(QWidget* context) override;

    // The location shown and what it resolved to.
    QString location() const { return m_current.location; }
    const RouteTarget& current() const { return m_current; }
    // The page of the current route (inside the shell when it has one), and the shell.
    QWidget* currentPage() const { return m_page; }
    AppShell* shell() const { return m_shell; }

    // The session as the redirect reads it, followed from `AuthNotifier`. Setting a new one
    // rebuilds the router (the pages are discarded and navigation starts again at "/").
    SessionGate session() const { return m_session; }
    void setSession(SessionGate session);

    // Builds the page of a target (without the shell).
    static QWidget* buildPage(ProviderScope& scope, const RouteTarget& target);

signals:
    void navigated(const QString& location);
    void rebuilt();

private:
    void rebuild();
    void show(const RouteTarget& target);
    void discardPages();

    ProviderScope& m_scope;
    QPointer<QStackedWidget> m_host;
    QPointer<AppShell> m_shell;
    QPointer<QWidget> m_top; // the widget in the host: the shell or an outside page
    QPointer<QWidget> m_page;
    RouteTarget m_current;
    SessionGate m_session;
};
