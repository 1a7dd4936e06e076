#pragma once
// The page of the route; for now a placeholder with its title.

#include <QWidget>

class ProviderScope;

class PlatformSelectionScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlatformSelectionScreen(ProviderScope& scope, QWidget* parent = nullptr);
};
