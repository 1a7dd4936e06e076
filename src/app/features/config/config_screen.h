#pragma once
// The page of the route; for now a placeholder with its title.

#include <QWidget>

class ProviderScope;

class ConfigScreen : public QWidget {
    Q_OBJECT
public:
    explicit ConfigScreen(ProviderScope& scope, QWidget* parent = nullptr);
};
