#pragma once
// The page of the route; for now a placeholder with its title.

#include <QWidget>

class ProviderScope;

class ImpostaGaraScreen : public QWidget {
    Q_OBJECT
public:
    explicit ImpostaGaraScreen(ProviderScope& scope, int garaId, QWidget* parent = nullptr);
    int garaId() const { return m_garaId; }

private:
    int m_garaId;
};
