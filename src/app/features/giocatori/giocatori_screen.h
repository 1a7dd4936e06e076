#pragma once
// The page of the route; for now a placeholder with its title.

#include <QWidget>

class ProviderScope;

class GiocatoriScreen : public QWidget {
    Q_OBJECT
public:
    explicit GiocatoriScreen(ProviderScope& scope, QWidget* parent = nullptr);
};
