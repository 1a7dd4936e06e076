#pragma once
// The frame of the two signature dialogs (captains and coaches before the match, officials after
// it): a modal layer over the window, not closed by a click outside, with a draggable title bar
// carrying a close button, the signature area and a bar of buttons. On a small window (narrower
// than 700 or lower than 500 pixels) it fills the window but for a margin of 8 pixels, with a
// compact title bar; otherwise it is centred, with a 16-pixel margin.
//
// A short notice (an empty pad, a failure) shows for 4 seconds along the bottom of the panel.

#include "features/referee/dialogs/set_dialog_frame.h"

class DialogHeader;
class QHBoxLayout;
class QLabel;
class QTimer;

class FirmaDialogFrame : public SetDialogFrame {
    Q_OBJECT
public:
    FirmaDialogFrame(QWidget* context, const QString& titolo);

    static bool schermoPiccolo(const QSize& finestra);
    bool piccolo() const { return m_piccolo; }
    // Where the dialog puts its signature area (a white box with a grey border).
    QWidget* area() const { return m_area; }
    QHBoxLayout* barra() const { return m_barra; }
    DialogHeader* header() const { return m_header; }
    void mostraAvviso(const QString& testo, int durataMs = 4000);
    QString avviso() const;

    QPushButton* bottone(const QString& testo, const QString& colore);

private:
    bool m_piccolo = false;
    DialogHeader* m_header = nullptr;
    QWidget* m_area = nullptr;
    QHBoxLayout* m_barra = nullptr;
    QLabel* m_avviso = nullptr;
    QTimer* m_timerAvviso = nullptr;
};
