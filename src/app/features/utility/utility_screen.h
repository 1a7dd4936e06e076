#pragma once
// The page of the route; for now a placeholder with its title.

#include <QWidget>

class ProviderScope;

class UtilityScreen : public QWidget {
    Q_OBJECT
public:
    explicit UtilityScreen(ProviderScope& scope, bool sincro, QWidget* parent = nullptr);
    // Opened on the synchronisation queue.
    bool sincro() const { return m_sincro; }

private:
    bool m_sincro;
};
