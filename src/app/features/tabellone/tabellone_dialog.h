#pragma once
// The scoreboard dialog, "Tabellone risultato": turns the scoreboard on and off, chooses how the
// teams are placed on the displays, and shows the address a display must open, also as a QR code.
// Everything comes from the scoreboard's state holder, plus a network check of its own while off.
// Closing the dialog does not change the scoreboard.

#include "core/tabellone/indirizzi_locali.h"
#include "widgets/draggable_dialog.h"

#include <QDialog>
#include <QList>

#include <optional>

class ProviderScope;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class TabelloneNotifier;

class TabelloneDialog : public QDialog, public DraggableDialogMixin {
    Q_OBJECT
public:
    TabelloneDialog(ProviderScope& scope, QWidget* parent);

    // The network check's result: none until the first check has finished.
    const std::optional<QList<IndirizzoTabellone>>& reti() const { return m_reti; }
    bool isCompatto() const;
    // Runs the network check now (the timer runs it every 3 seconds).
    void controllaReti();

protected:
    // A window without a frame: its own edge keeps its white body apart from a white page.
    void paintEvent(QPaintEvent* event) override;

private:
    void ricostruisci();
    QWidget* vistaSpento();
    QWidget* vistaAttivo();
    QWidget* statoRete();
    QWidget* posizione();
    void copiaUrl(const QString& url);
    int latoQr() const;

    ProviderScope& m_scope;
    TabelloneNotifier& m_notifier;
    std::optional<QList<IndirizzoTabellone>> m_reti;
    QTimer* m_timer = nullptr;
    QScrollArea* m_area = nullptr;
};

// Opens the scoreboard dialog, modal; a click outside it does not close it.
void showTabelloneDialog(QWidget* context);
