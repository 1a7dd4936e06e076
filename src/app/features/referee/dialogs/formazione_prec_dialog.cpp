/*
 * Builds one button for each set before the one being prepared and a six-cell court, then paints
 * them from the rows of the selected set. The constructor creates the widgets and calls
 * aggiorna(). selezionaSet() changes m_setSelezionato and calls it again, so the buttons, cells
 * and load button follow that one number. Cells are coloured shirt by shirt, while the load button
 * and carica() both rely on posizioniValide(). carica() hands that map to the caller's callback
 * and closes the dialog only on success.
 */
#include "features/referee/dialogs/formazione_prec_dialog.h"

#include "features/referee/dialogs/formazione_dialog.h"
#include "features/referee/dialogs/formazione_model.h"
#include "providers/referee_provider/referee_state.h"
#include "widgets/dialog_header.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A history mark (a clock inside a returning arrow) on a transparent ground: the header draws
// its icon in white.
QIcon iconaStorico()
{
    const int n = 48;
    QPixmap pm(n, n);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. This one
    // starts at 200° and sweeps 300° clockwise, leaving a 60° gap at the lower left. Its start
    // falls near (9, 29), where the tip of the arrowhead polygon below is placed.
    p.drawArc(QRectF(8, 8, 32, 32), 200 * 16, -300 * 16);
    p.drawLine(QPointF(24, 16), QPointF(24, 24));
    p.drawLine(QPointF(24, 24), QPointF(30, 28));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(4, 20), QPointF(14, 20), QPointF(8, 29)}));
    return QIcon(pm);
}

} // namespace

// The selection starts on the set just before the one being prepared. It is read from m_args
// because args has already been moved from, which works only while m_args is declared before
// m_setSelezionato in the class.
FormazionePrecDialog::FormazionePrecDialog(QWidget* context, FormazionePrecArgs args)
    : SetDialogFrame(context, true)
    , m_args(std::move(args))
    , m_setSelezionato(m_args.numeroSet - 1)
{
    const bool compatto = isCompact();
    setAccessibleName(QStringLiteral("FORMAZIONE PRECEDENTE"));
    DialogHeaderOptions o;
    o.title = QStringLiteral("FORMAZIONE PRECEDENTE");
    o.compact = compatto;
    o.icon = iconaStorico();
    o.onClose = [this] { reject(); };
    // This one is not dragged: a plain header.
    panelLayout()->addWidget(new DialogHeader(o, panel()));

    auto* corpo = new QVBoxLayout();
    const int m = compatto ? 10 : 20;
    corpo->setContentsMargins(m, 0, m, 0);
    corpo->setSpacing(compatto ? 6 : 10);
    auto* setRiga = new QHBoxLayout();
    setRiga->setSpacing(6);
    setRiga->addStretch(1);
    // Only earlier sets get a button: with numeroSet 3 these are "1° Set" and "2° Set", and with
    // numeroSet 1 the row stays empty.
    for (int n = 1; n < m_args.numeroSet; ++n) {
        auto* b = new QPushButton(QStringLiteral("%1° Set").arg(n), panel());
        b->setAutoDefault(false);
        b->setAccessibleName(b->text());
        connect(b, &QPushButton::clicked, this, [this, n] { selezionaSet(n); });
        m_bottoniSet.insert(n, b);
        setRiga->addWidget(b);
    }
    setRiga->addStretch(1);
    corpo->addLayout(setRiga);

    auto* griglia = new QGridLayout();
    griglia->setSpacing(compatto ? 6 : 10);
    // Court order as displayed, 4-3-2 above 5-6-1. Each position must appear exactly once, because
    // aggiorna() dereferences all six entries of m_celle, stored at p - 1.
    const int ordine[2][3] = {{4, 3, 2}, {5, 6, 1}};
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            const int p = ordine[r][c];
            auto* cella = new QLabel(panel());
            cella->setAlignment(Qt::AlignCenter);
            cella->setMinimumSize(compatto ? 64 : 90, compatto ? 48 : 70);
            m_celle[p - 1] = cella;
            griglia->addWidget(cella, r, c);
        }
    }
    corpo->addLayout(griglia);

    auto* azioni = new QHBoxLayout();
    azioni->setSpacing(12);
    azioni->addStretch(1);
    auto* chiudi = SetDialogs::bottone(QStringLiteral("Chiudi"), QStringLiteral("#757575"), panel(), compatto);
    m_carica = SetDialogs::bottone(QStringLiteral("Carica"), QStringLiteral("#2E7D32"), panel(), compatto);
    azioni->addWidget(chiudi);
    azioni->addWidget(m_carica);
    corpo->addLayout(azioni);
    panelLayout()->addLayout(corpo);
    setPanelWidth(compatto ? 320 : 420);

    connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_carica, &QPushButton::clicked, this, &FormazionePrecDialog::carica);
    // Has to come last: it uses the set buttons, the cells and m_carica created above.
    aggiorna();
}

QList<Formazione> FormazionePrecDialog::righeSetSelezionato() const
{
    // A set with no stored line-up yields an empty list, which aggiorna() paints as six empty
    // cells.
    return m_args.formazioni.value(RefereeState::chiaveFormazione(m_args.squadraAB, m_setSelezionato));
}

QMap<int, qint64> FormazionePrecDialog::posizioniValide() const
{
    return FormazioneModel::posizioniValide(righeSetSelezionato(), m_args.atleti, m_args.nonSchierabili);
}

void FormazionePrecDialog::selezionaSet(int numero)
{
    m_setSelezionato = numero;
    aggiorna();
}

void FormazionePrecDialog::carica()
{
    const QMap<int, qint64> posizioni = posizioniValide();
    // carica() is public, so it cannot count on the disabled button to keep out an empty map or an
    // unset callback.
    if (posizioni.isEmpty() || !m_args.carica)
        return;
    // The callback is outside code and the dialog may be destroyed while it runs. The guarded
    // pointer is therefore tested before accept(). A failed result leaves the dialog open, so
    // another set can be chosen or the load tried again.
    QPointer<FormazionePrecDialog> self(this);
    const Esito e = m_args.carica(posizioni);
    if (self && e)
        accept();
}

void FormazionePrecDialog::aggiorna()
{
    for (auto it = m_bottoniSet.cbegin(); it != m_bottoniSet.cend(); ++it) {
        const bool scelto = it.key() == m_setSelezionato;
        // The chosen set's button is disabled as well as highlighted, so it cannot be clicked
        // again.
        it.value()->setEnabled(!scelto);
        it.value()->setStyleSheet(scelto ? QStringLiteral("QPushButton { background: #1565C0; color: white; border-radius: 6px; "
                                                          "padding: 6px 12px; font-weight: bold; }")
                                         : QStringLiteral("QPushButton { background: #ECEFF1; color: #263238; border-radius: 6px; "
                                                          "padding: 6px 12px; }"));
    }
    const QList<Formazione> righe = righeSetSelezionato();
    for (int p = 1; p <= 6; ++p) {
        QLabel* cella = m_celle[p - 1];
        std::optional<qint64> maglia;
        for (const Formazione& f : righe) {
            // A shirt number of 0 or less counts as an empty position. The loop does not stop at a
            // match, so the last matching row wins.
            if (f.posizione == p && f.numeroMaglia > 0)
                maglia = f.numeroMaglia;
        }
        QString sfondo = QStringLiteral("#EEEEEE");
        QString bordo = QStringLiteral("#BDBDBD");
        QString colore = QStringLiteral("#757575");
        QString stato = QStringLiteral("vuota");
        if (maglia) {
            const bool ok = FormazioneModel::isDisponibile(*maglia, m_args.atleti, m_args.nonSchierabili);
            sfondo = ok ? QStringLiteral("#C8E6C9") : QStringLiteral("#FFCDD2");
            bordo = ok ? QStringLiteral("#2E7D32") : QStringLiteral("#C62828");
            colore = ok ? QStringLiteral("black") : QStringLiteral("#C62828");
            stato = ok ? QStringLiteral("disponibile") : QStringLiteral("non disponibile");
        }
        cella->setProperty("stato", stato);
        // The position is filled in first; the colour and shirt then go in together through the
        // two-argument arg(). An empty cell keeps its "P4" style label with nothing under it.
        cella->setText(QStringLiteral("<div style='font-size:11px;color:#616161'>P%1</div>"
                                      "<div style='font-size:22px;font-weight:bold;color:%2'>%3</div>")
                           .arg(p)
                           .arg(colore, maglia ? QString::number(*maglia) : QString()));
        cella->setAccessibleName(maglia ? QStringLiteral("P%1: %2, %3").arg(p).arg(*maglia).arg(stato)
                                        : QStringLiteral("P%1: vuota").arg(p));
        cella->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 2px solid %2; border-radius: 8px; }")
                                 .arg(sfondo, bordo));
    }
    m_carica->setEnabled(!posizioniValide().isEmpty());
}
