#pragma once
// The title bar of the application's dialogs: a blue band with an optional icon, the title in
// white and an optional close control (or other controls at its right end).

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QDialog;
class QLabel;
class QAbstractButton;

struct DialogHeaderOptions {
    QString title;
    bool compact = false;
    std::function<void()> onClose;     // none: no close control
    QIcon icon;                        // null: no icon
    std::optional<qreal> radius;       // none: 12, or 8 when compact
    bool centered = false;
    QList<QWidget*> trailing;          // right-end controls in place of the close control
    std::optional<qreal> fontSize;     // none: 16, or 13 when compact
};

class DialogHeader : public QWidget {
    Q_OBJECT
public:
    explicit DialogHeader(DialogHeaderOptions options, QWidget* parent = nullptr);

    const DialogHeaderOptions& options() const { return m_options; }
    // The sizes in use (logical pixels).
    qreal radius() const;
    qreal titleSize() const;
    int iconSize() const { return m_options.compact ? 16 : 24; }
    int closeIconSize() const { return m_options.compact ? 18 : 24; }

    // The close control, or null when there is none.
    QAbstractButton* closeButton() const { return m_close; }
    // Presses the close control of `dialog`'s own header when it has the keyboard focus (Escape on
    // a dialog that a click outside does not close: the scorer went to "Chiudi" on purpose); false
    // otherwise.
    static bool premiChiudiAFuoco(QDialog* dialog);
    QLabel* titleLabel() const { return m_title; }

    // The band's colour: the application's blue.
    static QColor bandColor();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QAbstractButton* makeCloseButton();
    void elideTitle();

    DialogHeaderOptions m_options;
    QLabel* m_title = nullptr;
    QAbstractButton* m_close = nullptr;
};
