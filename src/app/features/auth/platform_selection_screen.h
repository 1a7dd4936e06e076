#pragma once
// The platform choice: the list of the central server's platforms as cards, with the built-in
// anonymous entry above them, a confirmation, and the switch through the session. The same body
// serves the full screen of "/piattaforma" and the dialog opened from the top bar and the login
// guard (`showPlatformDialog`). When the list cannot be loaded, a failure view explains why.

#include "features/auth/piattaforme_provider.h"

#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>

class ProviderScope;
class QGridLayout;
class QLabel;
class QProgressBar;
class QVBoxLayout;

// One platform's card; clicking it runs the tap action (none: disabled).
class PiattaformaCard : public QFrame {
    Q_OBJECT
public:
    PiattaformaCard(ProviderScope& scope, const PiattaformaRemota& entry, bool inUso,
                    std::function<void()> onTap, QWidget* parent = nullptr);

    const PiattaformaRemota& entry() const { return m_entry; }
    bool inUso() const { return m_inUso; }
    QColor color() const { return m_color; }

    // The card's colour: "#" removed, at least six hexadecimal digits read as "FF" + digits (an
    // ARGB number), otherwise the theme's primary colour.
    static QColor cardColor(const QString& colore);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void loadLogo(ProviderScope& scope);

    PiattaformaRemota m_entry;
    bool m_inUso = false;
    std::function<void()> m_onTap;
    QColor m_color;
    QLabel* m_logo = nullptr;
};

// The body of the screen and of the dialog.
class PlatformSelectionBody : public QWidget {
    Q_OBJECT
public:
    PlatformSelectionBody(ProviderScope& scope, bool asDialog, std::function<void()> closeDialog,
                          QWidget* parent = nullptr);
    ~PlatformSelectionBody() override;

    // The platforms in the order shown: the one in use first, then the server's order.
    static QList<PiattaformaRemota> sortedPlatforms(const QList<PiattaformaRemota>& list,
                                                    const std::optional<QString>& nomeInUso);

    // The text that "Copia dettagli" puts on the clipboard.
    static QString testoDettagli(const QString& messaggio, const QString& dettagli, const QDateTime& now,
                                 const QString& tail);

    QList<PiattaformaCard*> cards() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshSession();
    void refreshList();
    QWidget* buildErrorView(const ErrorePiattaforme& errore);
    void selectPlatform(const PiattaformaRemota& entry);
    void copiaDettagli(const QString& messaggio, const QString& dettagli);
    // A short notice: the shell's messenger when there is one, else the screen's own line.
    void avvisa(const QString& notice, int ms);
    bool landscape() const;

    ProviderScope& m_scope;
    QPointer<PiattaformeProvider> m_list;
    bool m_asDialog = false;
    std::function<void()> m_closeDialog;
    QProgressBar* m_progress = nullptr;
    QLabel* m_error = nullptr;
    QVBoxLayout* m_anonHost = nullptr;
    QWidget* m_listArea = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QLabel* m_notice = nullptr;
    bool m_lastLandscape = false;
};

// The page of "/piattaforma": the body on a light grey gradient, without a close button.
class PlatformSelectionScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlatformSelectionScreen(ProviderScope& scope, QWidget* parent = nullptr);
    PlatformSelectionBody* body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlatformSelectionBody* m_body = nullptr;
};

// Opens the body in a modal dialog over the window of `context`; returns at once.
QWidget* showPlatformDialog(QWidget* context, ProviderScope& scope);
