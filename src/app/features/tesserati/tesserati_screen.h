#pragma once
// The page of the route; for now a placeholder with its title.

#include <QWidget>

class ProviderScope;

class TesseratiScreen : public QWidget {
    Q_OBJECT
public:
    explicit TesseratiScreen(ProviderScope& scope, QWidget* parent = nullptr);
};
