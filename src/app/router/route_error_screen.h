#pragma once
// The page shown in place of a screen whose match identifier is not a whole number, and the page
// of a location that matches no route (which names no path: the path goes to the log).

#include <QWidget>

class ProviderScope;

class RouteErrorScreen : public QWidget {
    Q_OBJECT
public:
    explicit RouteErrorScreen(ProviderScope& scope, QWidget* parent = nullptr);
};

class RouteNotFoundScreen : public QWidget {
    Q_OBJECT
public:
    RouteNotFoundScreen(ProviderScope& scope, const QString& location, QWidget* parent = nullptr);
};
