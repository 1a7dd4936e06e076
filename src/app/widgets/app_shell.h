#pragma once
// The frame of every route but the platform choice: a top bar above the content. The router keeps
// one shell while it moves among the shell's routes and replaces only its content. While the
// session may not use the application, a half-transparent layer with the login form covers it all.
// The shell also makes the match chosen at the last run current again once the session is usable,
// and shows the synchroniser's two blocking alerts ("Gara bloccata", "Aggiornare l'app").

#include <QPointer>
#include <QWidget>

#include <optional>

class AppTopBar;
class LoginDialog;
class QDialog;
class ProviderScope;
class QLabel;
class QVBoxLayout;

class AppShell : public QWidget {
    Q_OBJECT
public:
    // `content` is the page of the current route; `path` the path of the current location.
    AppShell(ProviderScope& scope, QWidget* content, const QString& path, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // Puts `content` in place of the current page (the old one is deleted later).
    void setContent(QWidget* content);

    QString path() const { return m_path; }
    void setPath(const QString& path);

    // The layer over everything (top bar included) with the login form, present while the session
    // may not use the application; null otherwise.
    QWidget* loginLayer() const { return m_loginLayer; }
    LoginDialog* loginDialog() const;

    AppTopBar* topBar() const { return m_bar; }

    // The start-up load of the current match: once while the session is usable and no match is
    // current, until a qualifying session change allows it again.
    void _caricaGaraSeNecessario();
    bool caricamentoAvviato() const { return m_caricamentoAvviato; }
    // The two modal alerts; only their "OK" closes them. Server text is shown as plain text.
    QDialog* _mostraAlertBlocco(const QString& testo);
    QDialog* _mostraAlertVersione(const QString& testo);
    // Server text in simple HTML as plain text (line breaks, a few entities, tags removed).
    static QString _htmlToText(const QString& html);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void followSession();
    void onSessionChanged();
    void onBlockMessage();
    void onVersioneMessage();
    QDialog* alert(const QString& objectName, const QString& icon, const QColor& color,
                   const QString& title, const QString& text);
    ProviderScope& m_scope;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
    AppTopBar* m_bar = nullptr;
    bool m_caricamentoAvviato = false;
    struct Sessione {
        bool puoUsare = false;
        std::optional<QString> nome;
        bool isLoading = false;
    };
    std::optional<Sessione> m_sessione;
    std::optional<QString> m_ultimoBlocco;
    QString m_path;
    QPointer<QWidget> m_loginLayer;
};
