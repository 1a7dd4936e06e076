#pragma once
// The login form of the platform in use. The application shell lays it over the home screen while
// the session may not use the application; it goes away when a login succeeds. The last user name
// typed is remembered for the rest of the run (never stored) and fills the next form.

#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class ProviderScope;
class QLabel;
class QLineEdit;
class BusyIndicator;
class QPushButton;
class QToolButton;

// The last user name typed in a login form during this run.
class UltimoUsername : public QObject {
    Q_OBJECT
public:
    explicit UltimoUsername(ProviderScope&) {}
    QString value;
};

class LoginDialog : public QFrame {
    Q_OBJECT
public:
    explicit LoginDialog(ProviderScope& scope, QWidget* parent = nullptr);
    ~LoginDialog() override;

    // Below this window height the form is laid out in one compact row.
    static constexpr int kCompactHeight = 400;
    static bool compactFor(int windowHeight) { return windowHeight < kCompactHeight; }
    bool isCompact() const { return m_compact; }

    // Where the dialog stands in an area of that size (the window's): compact at the top centre,
    // otherwise centred.
    static QRect placement(const QSize& area, bool compact, int preferredHeight);

    // The form's check and the login; what a press of "Accedi" does.
    void submit();

    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* passwordField() const { return m_password; }
    QPushButton* loginButton() const { return m_login; }

    // Lays the form out again for the window's height when that changes its class.
    void adaptTo(int windowHeight);

protected:
    // The user name field takes the focus when the form appears (unless a field has it already).
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void refresh();
    // After a message appears or goes: the form is laid out again at its new height, in the
    // place the window gives it.
    void relayout();
    void refreshLogo();
    void loadLogo();

    ProviderScope& m_scope;
    bool m_compact = false;
    QWidget* m_content = nullptr;
    QLabel* m_logo = nullptr;
    QLabel* m_nome = nullptr;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_password = nullptr;
    QToolButton* m_eye = nullptr;
    QLabel* m_usernameError = nullptr;
    QLabel* m_passwordError = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_login = nullptr;
    BusyIndicator* m_spinner = nullptr;
    bool m_hidePassword = true;
    std::optional<QString> m_logoPath;
};
