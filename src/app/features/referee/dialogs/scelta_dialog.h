#pragma once
// An alert with a title, a text and a row of buttons, awaited until it closes: the flows of the
// live screen ask their questions with it ("Libero Out" / "Scambio Libero", "Torna alla
// sostituzione" / "Chiudi senza sanzione", ...).

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

struct OpzioneScelta {
    QString testo;
    QString colore; // the button's ground ("#C62828"); empty: a plain button
    bool operator==(const OpzioneScelta&) const = default;
};

// The index of the button pressed, or -1 when the alert closed otherwise (a tap outside, when
// `chiudibileFuori`, or the screen going away).
QCoro::Task<int> showScelta(QPointer<QWidget> contesto, QString titolo, QString testo, QList<OpzioneScelta> opzioni,
                            bool chiudibileFuori);
