#pragma once
// The frame shared by the set and line-up dialogs: a modal layer over the window that opened it,
// with the dialog's panel at its centre (or filling the window but for a margin), a title bar by
// which the panel can be dragged, and the compact form for low windows. Plus the small pieces the
// dialogs await: the close of a dialog, the alerts and the 24-hour time picker.

#include "widgets/draggable_dialog.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QTime>

#include <optional>

class DialogHeader;
class QFrame;
class QIcon;
class QPushButton;
class QVBoxLayout;

class SetDialogFrame : public QDialog, public DraggableDialogMixin {
    Q_OBJECT
public:
    enum class Forma { centrata, riempie };

    // `dismissible`: a click outside the panel (or Escape) closes the dialog without a result.
    SetDialogFrame(QWidget* context, bool dismissible, Forma forma = Forma::centrata);

    QFrame* panel() const { return m_panel; }
    QVBoxLayout* panelLayout() const { return m_panelLayout; }
    // The panel's width in the centred form (it never exceeds the window less the margins).
    void setPanelWidth(int width);
    // The panel's height in the centred form (none: as its content asks).
    void setPanelHeight(int height);
    // The panel takes these fractions of the window's width and height, centred.
    void setPanelFrazione(double larghezza, double altezza);
    // The window is lower than 500 pixels.
    bool isCompact() const;
    // The header at the top of the panel: the title (also the dialog's accessible name), an icon,
    // and a close control that closes the dialog without an answer; the panel is dragged by it.
    DialogHeader* aggiungiIntestazione(const QString& titolo, const QIcon& icona);
    DialogHeader* aggiungiIntestazione(const QString& titolo);
    // The window the dialog lies over.
    QWidget* host() const { return m_host; }
    // The control that takes the keyboard focus when the dialog opens (when it can); without one,
    // the enabled default button, else the panel.
    void setFuocoIniziale(QWidget* control) { m_fuocoIniziale = control; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void posiziona();

    QPointer<QWidget> m_host;
    QFrame* m_panel = nullptr;
    QVBoxLayout* m_panelLayout = nullptr;
    bool m_dismissible = false;
    // The control that had the focus when the dialog was opened: it gets it back at the close.
    QPointer<QWidget> m_origineFocus;
    QPointer<QWidget> m_fuocoIniziale;
    Forma m_forma = Forma::centrata;
    int m_larghezza = 420;
    std::optional<std::pair<double, double>> m_frazione;
    std::optional<int> m_altezza;
};

namespace SetDialogs {

// Waits until `dialog` finishes; its result code, or none when it was destroyed without finishing.
QCoro::Task<std::optional<int>> attendiChiusura(QPointer<QDialog> dialog);

// "ATTENZIONE!"-style alert with one "OK" button; completes when it closes.
QCoro::Task<void> avviso(QPointer<QWidget> context, QString titolo, QString testo);
// A question with two buttons, closed without an answer by a click outside: true for `si`, false
// for `no`, none without an answer.
// `coloreSi`, when given, paints the `si` button (red for what cannot be taken back).
QCoro::Task<std::optional<bool>> conferma(QPointer<QWidget> context, QString titolo, QString testo, QString no,
                                          QString si, QString coloreSi = QString());
// The same question for a choice that only the scorer may make (a signature that commits the match,
// whether a golden set is played): it closes only by its two buttons, never by a click outside or
// Escape. None only when it was destroyed without an answer.
QCoro::Task<std::optional<bool>> confermaEsplicita(QPointer<QWidget> context, QString titolo, QString testo, QString no,
                                                   QString si);
// The 24-hour time picker, starting at `iniziale`; none when cancelled.
QCoro::Task<std::optional<QTime>> scegliOrario(QPointer<QWidget> context, QTime iniziale, QString titolo);

// The bordered box with a time in large bold figures that opens the picker when tapped.
QPushButton* boxOrario(const QString& nomeAccessibile, bool compatto, QWidget* parent);
QString testoOrario(const QTime& t);

// A plain action button of these dialogs.
QPushButton* bottone(const QString& testo, const QString& colore, QWidget* parent, bool compatto);

} // namespace SetDialogs
