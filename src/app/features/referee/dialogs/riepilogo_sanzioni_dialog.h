#pragma once
// The read-only summary of the match's sanctions, as the sanctions box of the paper scoresheet
// lists them: the improper requests of each team and one row per warning, penalty, expulsion or
// disqualification. A tap outside, "Chiudi" or the close button closes it.

#include "features/referee/dialogs/riepilogo_sanzioni_model.h"
#include "features/referee/dialogs/set_dialog_frame.h"
#include "models/gara.h"
#include "models/scout.h"
#include "models/set_gara.h"

#include <QCoroTask>
#include <QList>

class QPushButton;
class QWidget;

// The team mark of the improper-requests box: "SQUADRA " and the letter in a circle, crossed out
// in black when the team made an improper request, light grey otherwise.
class MarcaRichiestaImpropria : public QWidget
{
    Q_OBJECT
public:
    MarcaRichiestaImpropria(QString lettera, bool fatta, bool compatto, QWidget* parent);
    bool fatta() const { return m_fatta; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_lettera;
    bool m_fatta = false;
    bool m_compatto = false;
};

// The table of the sanctions: a grey header row and one line per row, every column as wide as its
// widest cell; a sanction of an athlete off the court is drawn inside an oval.
class TabellaSanzioni : public QWidget
{
    Q_OBJECT
public:
    TabellaSanzioni(QList<RiepilogoSanzioni::SanzioneRiga> righe, bool compatto, QWidget* parent);
    const QList<RiepilogoSanzioni::SanzioneRiga>& righe() const { return m_righe; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<int> larghezze() const;
    int altezzaIntestazione() const;
    int altezzaRiga() const;
    QFont fontIntestazione() const;
    QFont fontDati() const;

    QList<RiepilogoSanzioni::SanzioneRiga> m_righe;
    bool m_compatto = false;
};

class RiepilogoSanzioniDialog : public SetDialogFrame
{
    Q_OBJECT
public:
    RiepilogoSanzioniDialog(QWidget* contesto, QList<Scout> eventi, Gara gara, QList<SetGara> sets);

    const RiepilogoSanzioni::Dati& dati() const { return m_dati; }
    // The table; null when there is no row (the grey notice stands in its place).
    TabellaSanzioni* tabella() const { return m_tabella; }
    MarcaRichiestaImpropria* marca(const QString& lettera) const;
    QPushButton* bottoneChiudi() const { return m_chiudi; }

private:
    const QList<Scout> m_eventi;
    const Gara m_gara;
    const QList<SetGara> m_sets;
    RiepilogoSanzioni::Dati m_dati;
    TabellaSanzioni* m_tabella = nullptr;
    MarcaRichiestaImpropria* m_marcaA = nullptr;
    MarcaRichiestaImpropria* m_marcaB = nullptr;
    QPushButton* m_chiudi = nullptr;
};

// `eventi`: every event of the match, all sets, in the order of the event log; `sets`: the
// match's sets in set order. Completes when the dialog is closed.
QCoro::Task<void> showRiepilogoSanzioniDialog(
    QWidget* contesto, QList<Scout> eventi, Gara gara, QList<SetGara> sets);
