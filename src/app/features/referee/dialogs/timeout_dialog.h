#pragma once
// The time-out dialog: the scorer confirms the time-out of one team, which is recorded at once
// through the caller's action, and a 30-second countdown runs on a disc that empties like a clock,
// after which the dialog closes by itself. The dialog stores nothing.

#include "features/referee/dialogs/set_dialog_frame.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

class DialogHeader;
class QLabel;
class QPushButton;
class QTimer;
class QVariantAnimation;

// Completes with true when the dialog closes after the confirmation (end of the countdown,
// "Chiudi" or the close control once confirmed), false when it closes before ("Annulla" or the
// close control). `onConfermato` runs once, at the confirmation; its outcome is not awaited.
// `msPerSecondo`: the length of one countdown step (tests shorten it).
QCoro::Task<bool> showTimeoutDialog(QWidget* contesto, QString nomeSquadra, std::function<void()> onConfermato,
                                    int msPerSecondo = 1000);

// The disc of the countdown: a pale full circle with a coloured sector that starts as the whole
// disc and shrinks clockwise from the top as `progresso` goes from 0 to 1.
class DiscoTimeout : public QWidget {
    Q_OBJECT
public:
    explicit DiscoTimeout(QWidget* parent = nullptr);
    qreal progresso() const { return m_progresso; }
    // Repaints only when the value changes.
    void setProgresso(qreal progresso);
    // The sweep of the coloured sector, in radians: (1 - progress) x 2π.
    static qreal ampiezza(qreal progresso);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_progresso = 0;
};

class TimeoutDialog : public SetDialogFrame {
    Q_OBJECT
public:
    static constexpr int kSecondi = 30;

    // `msPerSecondo`: the length of one countdown step (a second; tests pass a few milliseconds).
    TimeoutDialog(QWidget* context, const QString& nomeSquadra, std::function<void()> onConfermato,
                  int msPerSecondo = 1000);
    ~TimeoutDialog() override;

    // The confirmation: starts the countdown and runs the caller's action; a second call does nothing.
    void conferma();
    bool confermato() const { return m_confermato; }
    int secondiRimasti() const { return m_secondi; }
    bool countdownAttivo() const;
    // One step of the countdown, as the timer runs it every second.
    void tick();

    DialogHeader* header() const { return m_header; }
    DiscoTimeout* disco() const { return m_disco; }
    QLabel* etichettaSecondi() const { return m_etichetta; }
    QPushButton* bottoneAnnulla() const { return m_annulla; }
    QPushButton* bottoneConferma() const { return m_conferma; }
    QPushButton* bottoneChiudi() const { return m_chiudi; }

    void done(int esito) override;

private:
    void ferma();

    std::function<void()> m_onConfermato;
    int m_msPerSecondo = 1000;
    bool m_confermato = false;
    int m_secondi = kSecondi;
    QTimer* m_timer = nullptr;
    QVariantAnimation* m_animazione = nullptr;
    DialogHeader* m_header = nullptr;
    DiscoTimeout* m_disco = nullptr;
    QLabel* m_etichetta = nullptr;
    QPushButton* m_annulla = nullptr;
    QPushButton* m_conferma = nullptr;
    QPushButton* m_chiudi = nullptr;
};
