#pragma once
// A modal dialog drawn inside the window it belongs to: a half-transparent black layer over the
// whole window that takes every click, with the dialog's panel in its centre. Opened with `open()`
// and answered through `finished`; deleted once finished. When `dismissible`, a click on the layer
// outside the panel (or Escape) counts as a refusal. On show it takes the keyboard focus (the
// default button, else the panel's first control) so that Enter and Escape reach it and not the
// screen underneath, and gives the focus back when it ends. Enter in one of its fields presses its
// default button (see `invioAlPredefinito`).

#include <QDialog>
#include <QPointer>

class QFrame;
class QPushButton;
class QVBoxLayout;

class OverlayDialog : public QDialog {
    Q_OBJECT
public:
    OverlayDialog(QWidget* context, bool dismissible, QWidget* parent = nullptr);

    // The panel in the centre; put the dialog's content in its layout.
    QFrame* panel() const { return m_panel; }
    QVBoxLayout* panelLayout() const { return m_panelLayout; }
    // Whether a click outside the panel or Escape refuses the dialog.
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    // Widest the panel may be (it keeps a margin from the window's edges).
    void setPanelMaxWidth(int width);

    // A confirmation with two buttons, refused by a click outside it; `onYes` runs on "yes" only.
    static OverlayDialog* confirm(QWidget* context, const QString& title, const QString& text,
                                  const QString& no, const QString& yes, std::function<void()> onYes);

    // Ends the dialog once: a second Enter or click before it is gone does nothing.
    void done(int result) override;

    // Enter for a dialog drawn as a layer inside its window (this one and the match dialogs' frame).
    // Qt gives a window dialog's default button its mark back whenever the focus leaves another
    // button; a layer is not a window, so the mark would be lost once the default button had the
    // focus and gave it to a field. From now on the default button keeps its mark wherever the focus
    // goes, and Enter that a field of `layer` leaves unused (a line edit, a time field, a check box)
    // presses it. A focused button still presses itself. Installed once per layer.
    static void invioAlPredefinito(QDialog* layer);
    // The default button under `root` that Enter would press (visible), or null.
    static QPushButton* predefinito(const QWidget* root);

protected:
    // Tab and Backtab go round the panel's controls and never leave it.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fit();
    // The panel's controls that Tab reaches, in focus-chain order.
    QList<QWidget*> focusable() const;

    QPointer<QWidget> m_host;
    QFrame* m_panel = nullptr;
    QVBoxLayout* m_panelLayout = nullptr;
    bool m_dismissible = false;
    int m_maxWidth = 480;
    bool m_done = false;
    // Where the focus was before the dialog took it; it goes back there when the dialog ends.
    QPointer<QWidget> m_previousFocus;
};
