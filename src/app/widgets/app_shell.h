#pragma once
// The frame of every route but the platform choice: a top bar above the content. The router keeps
// one shell while it moves among the shell's routes and replaces only its content. While the
// session may not use the application, a half-transparent layer with the login form covers it all.

#include <QPointer>
#include <QWidget>

class LoginDialog;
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

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void followSession();
    ProviderScope& m_scope;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
    QLabel* m_pathLabel = nullptr;
    QString m_path;
    QPointer<QWidget> m_loginLayer;
};
