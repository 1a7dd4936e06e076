#pragma once
// A modal dialog drawn inside the window it belongs to: a half-transparent black layer over the
// whole window that takes every click, with the dialog's panel in its centre. Opened with `open()`
// and answered through `finished`; deleted once finished. When `dismissible`, a click on the layer
// outside the panel (or Escape) counts as a refusal.

#include <QDialog>
#include <QPointer>

class QFrame;
class QVBoxLayout;

class OverlayDialog : public QDialog {
    Q_OBJECT
public:
    OverlayDialog(QWidget* context, bool dismissible, QWidget* parent = nullptr);

    // The panel in the centre; put the dialog's content in its layout.
    QFrame* panel() const { return m_panel; }
    QVBoxLayout* panelLayout() const { return m_panelLayout; }
    // Widest the panel may be (it keeps a margin from the window's edges).
    void setPanelMaxWidth(int width);

    // A confirmation with two buttons, refused by a click outside it; `onYes` runs on "yes" only.
    static OverlayDialog* confirm(QWidget* context, const QString& title, const QString& text,
                                  const QString& no, const QString& yes, std::function<void()> onYes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fit();

    QPointer<QWidget> m_host;
    QFrame* m_panel = nullptr;
    QVBoxLayout* m_panelLayout = nullptr;
    bool m_dismissible = false;
    int m_maxWidth = 480;
};
