#pragma once
// The page of the route; for now a placeholder with its title.

#include <QWidget>

class ProviderScope;

class GareListScreen : public QWidget {
    Q_OBJECT
public:
    explicit GareListScreen(ProviderScope& scope, QWidget* parent = nullptr);
};
