#pragma once
// The team officials of the current match: one row per staff role with the official assigned for
// the home and for the away team; a slot opens the role's dialog, whose choice goes to the
// officials state holder.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class ProviderScope;
class TesseratoDialog;

class TesseratiScreen : public QWidget {
    Q_OBJECT
public:
    explicit TesseratiScreen(ProviderScope& scope, QWidget* parent = nullptr);

    // The roles shown: the platform's list (codes trimmed, empty ones dropped), else the five
    // roles without the apprentice coach.
    static QStringList ruoliDaMostrare(const std::optional<QString>& tipiTesserati);

    // The dialog open now, if any.
    TesseratoDialog* dialogAperto() const;

private:
    void ricostruisci();
    void onSlotTap(const QString& ruolo, bool casa);
    QWidget* costruisciContenuto();

    ProviderScope& m_scope;
    QPointer<QWidget> m_contenuto;
    QPointer<TesseratoDialog> m_dialog;
};
