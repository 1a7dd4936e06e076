#pragma once
// The host of the short notices at the bottom of the window (a snack bar). The root owns one;
// screens reach it with `Messenger::of(this)`.

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QTimer;

class Messenger : public QWidget {
    Q_OBJECT
public:
    // Lies over `host` (usually the root), along its bottom edge.
    explicit Messenger(QWidget* host);

    // Shows `text` for `durationMs`, replacing the notice shown now.
    void showNotice(const QString& text, int durationMs);
    // The same on a background of its own (green for a success, the error colour for a failure);
    // the text is shown as plain text.
    void showNotice(const QString& text, int durationMs, const QColor& background);
    // A notice with one action that stays until it is dismissed (its "Chiudi") or the action is
    // used; the action runs after the notice has gone.
    void showNoticeWithAction(const QString& text, const QColor& background, const QString& actionLabel,
                              std::function<void()> action);
    // A notice whose text can be selected and copied (an address), for `durationMs`.
    void showSelectableNotice(const QString& text, int durationMs, const QColor& background);
    // Hides the notice shown now, if any.
    void hideCurrent();
    // The text shown now; empty when none is.
    QString currentText() const;

    // The messenger of the window that holds `widget`; null when it has none (e.g. the splash).
    static Messenger* of(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QLabel* m_label = nullptr;
    class QPushButton* m_action = nullptr;
    class QPushButton* m_dismiss = nullptr;
    std::function<void()> m_onAction;
    QTimer* m_timer = nullptr;
};
