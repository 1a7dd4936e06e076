/*
 * Shows how a line-up fares against the rules for athletes, as a scrolling list of coloured boxes
 * with a close button under it. The constructor keeps the result of the check and turns it into
 * widgets once: first the rows for the single rules, then the mixed-team block when there is one.
 * The free functions map an outcome to its colours and build one box from a row. No rule is worked
 * out here, and nothing rebuilds the list after construction.
 */
#include "features/referee/dialogs/regole_dialog.h"

#include "core/theme/icone.h"
#include "widgets/dialog_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

using namespace FormazioneModel;

namespace {

// Colour of the border, the icon and the rule's text. The return after the switch serves a value
// outside the three cases, which then looks like a met rule; `sfondoEsito` falls back in the same
// way, so the two stay matched.
QString coloreEsito(EsitoRegola e)
{
    switch (e) {
    case EsitoRegola::rispettata: return QStringLiteral("#2E7D32");
    case EsitoRegola::avviso: return QStringLiteral("#EF6C00");
    case EsitoRegola::blocco: return QStringLiteral("#C62828");
    }
    return QStringLiteral("#2E7D32");
}

QString sfondoEsito(EsitoRegola e)
{
    switch (e) {
    case EsitoRegola::rispettata: return QStringLiteral("#E8F5E9");
    case EsitoRegola::avviso: return QStringLiteral("#FFF3E0");
    case EsitoRegola::blocco: return QStringLiteral("#FFEBEE");
    }
    return QStringLiteral("#E8F5E9");
}

// `avviso` and `blocco` share the warning icon and the accessible name, so only the colours and
// the `esito` property tell them apart. An empty `dettaglio` leaves out the second label.
QWidget* riga(const RigaRegola& r, const QString& dettaglio, QWidget* parent)
{
    auto* w = new QFrame(parent);
    w->setObjectName(QStringLiteral("rigaRegola"));
    w->setProperty("esito", int(r.esito));
    // The selector names this one frame because QLabel derives from QFrame: a bare QFrame rule
    // would also draw the box around the labels inside.
    w->setStyleSheet(QStringLiteral("QFrame#rigaRegola { background: %1; border: 1px solid %2; border-radius: 6px; }")
                         .arg(sfondoEsito(r.esito), coloreEsito(r.esito)));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(8, 6, 8, 6);
    auto* icona = new QLabel(w);
    icona->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    Icone::suEtichetta(icona, r.esito == EsitoRegola::rispettata ? QStringLiteral("check_circle") : QStringLiteral("warning"),
                       20, QColor(coloreEsito(r.esito)));
    icona->setAccessibleName(r.esito == EsitoRegola::rispettata ? QStringLiteral("Rispettata")
                                                                : QStringLiteral("Non rispettata"));
    h->addWidget(icona);
    auto* v = new QVBoxLayout();
    v->setSpacing(2);
    auto* testo = new QLabel(r.testo, w);
    testo->setObjectName(QStringLiteral("testoRegola"));
    testo->setWordWrap(true);
    testo->setStyleSheet(QStringLiteral("border: none; background: transparent; color: %1; font-weight: bold;")
                             .arg(coloreEsito(r.esito)));
    v->addWidget(testo);
    if (!dettaglio.isEmpty()) {
        auto* d = new QLabel(dettaglio, w);
        d->setObjectName(QStringLiteral("dettaglioRegola"));
        d->setStyleSheet(QStringLiteral("border: none; background: transparent; color: #424242;"));
        v->addWidget(d);
    }
    h->addLayout(v, 1);
    return w;
}

} // namespace

RegoleDialog::RegoleDialog(QWidget* context, const QString& titolo, VerificaRegole verifica)
    : SetDialogFrame(context, true)
    , m_verifica(std::move(verifica))
{
    const bool compatto = isCompact();
    setAccessibleName(titolo);
    DialogHeaderOptions o;
    o.title = titolo;
    o.compact = compatto;
    panelLayout()->addWidget(draggableHeader(new DialogHeader(o, panel())));

    auto* scroll = new QScrollArea(panel());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setObjectName(QStringLiteral("viewportRegole"));
    scroll->viewport()->setStyleSheet(QStringLiteral("QWidget#viewportRegole { background: white; }"));
    // Created without a parent; `setWidget` below hands it to the scroll area, after its layout
    // has been filled.
    auto* corpo = new QWidget();
    corpo->setObjectName(QStringLiteral("corpoRegole"));
    corpo->setStyleSheet(QStringLiteral("QWidget#corpoRegole { background: white; }"));
    auto* v = new QVBoxLayout(corpo);
    const int m = compatto ? 10 : 20;
    v->setContentsMargins(m, 0, m, 0);
    v->setSpacing(6);
    if (m_verifica.vuota()) {
        v->addWidget(new QLabel(QStringLiteral("Nessuna regola attiva"), corpo));
    }
    for (const RigaRegola& r : m_verifica.eta) {
        QString dettaglio = QStringLiteral("In campo: %1").arg(r.inCampo);
        // Athletes without a date are added only when there are some: 4 on court with 2 of them
        // gives "In campo: 4 (2s/d)".
        if (r.senzaData > 0)
            dettaglio += QStringLiteral(" (%1s/d)").arg(r.senzaData);
        v->addWidget(riga(r, dettaglio, corpo));
    }
    if (m_verifica.misto) {
        auto* titoloMisto = new QLabel(m_verifica.titoloMisto, corpo);
        titoloMisto->setObjectName(QStringLiteral("titoloMisto"));
        titoloMisto->setStyleSheet(QStringLiteral("font-weight: bold; color: #37474F; padding-top: 6px;"));
        v->addWidget(titoloMisto);
        for (const RigaRegola& r : m_verifica.righeMisto)
            v->addWidget(riga(r, QString(), corpo));
    }
    v->addStretch(1);
    scroll->setWidget(corpo);
    corpo->adjustSize();
    // The list asks for its full height up to a cap and scrolls beyond it: a content of 150 gets
    // 150, one of 700 gets 420, or 220 in the compact layout.
    scroll->setMinimumHeight(std::min(corpo->sizeHint().height(), compatto ? 220 : 420));
    panelLayout()->addWidget(scroll, 1);

    auto* azioni = new QHBoxLayout();
    azioni->addStretch(1);
    auto* chiudi = SetDialogs::bottone(QStringLiteral("CHIUDI"), QStringLiteral("#1565C0"), panel(), compatto);
    azioni->addWidget(chiudi);
    azioni->setContentsMargins(m, 0, m, 0);
    panelLayout()->addLayout(azioni);
    setPanelWidth(compatto ? 360 : 480);
    connect(chiudi, &QPushButton::clicked, this, &QDialog::accept);
}
