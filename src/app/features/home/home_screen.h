#pragma once
// The page of the route; for now a placeholder with its title.

#include <QWidget>

class ProviderScope;

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(ProviderScope& scope, QWidget* parent = nullptr);
};
