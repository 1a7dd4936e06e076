#pragma once
// The page of the route; for now a placeholder with its title.

#include <QWidget>

class ProviderScope;

class FirmeScreen : public QWidget {
    Q_OBJECT
public:
    explicit FirmeScreen(ProviderScope& scope, QWidget* parent = nullptr);
};
