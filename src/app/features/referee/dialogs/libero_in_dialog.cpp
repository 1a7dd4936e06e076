/*
 * Lists the players a libero may replace as rows with a radio button and returns the shirt of the
 * one confirmed. showLiberoInDialog works out the candidates, opens the dialog and waits for it to
 * close. Clicks on a row or its text arrive through eventFilter, the radio buttons through their
 * group, and both end in scegli, which sets m_selezionata; aggiorna then redraws the rows from it.
 * The lists of buttons, texts and rows share the index of m_candidati and must stay in the same
 * order.
 */
#include "features/referee/dialogs/libero_in_dialog.h"

#include "core/theme/color_manager.h"
#include "widgets/dialog_header.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kRosa = QStringLiteral("#F8BBD0");
const QString kAzzurro = QStringLiteral("#B3E5FC");
const QString kVerdeChiaro = QStringLiteral("#C8E6C9");

// Any value other than "F" or "M", a missing one included, gives an empty string, which the
// callers read as no background.
QString coloreSesso(const std::optional<QString>& sesso)
{
    if (sesso == QStringLiteral("F"))
        return kRosa;
    if (sesso == QStringLiteral("M"))
        return kAzzurro;
    return {};
}

// Vertical arrows both ways on a transparent ground: the header draws its icon in white.
QIcon iconaScambio()
{
    const int n = 48;
    QPixmap pm(n, n);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(17, 40), QPointF(17, 10));
    p.drawLine(QPointF(31, 8), QPointF(31, 38));
    p.setPen(Qt::NoPen);
    // Each head overlaps the end of its shaft, so the round line ends do not show. The y axis
    // points down: the left tip at y 4 points up, the right one at y 44 points down.
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(9, 14), QPointF(17, 4), QPointF(25, 14)}));
    p.drawPolygon(QPolygonF({QPointF(23, 34), QPointF(31, 44), QPointF(39, 34)}));
    return QIcon(pm);
}

// " (2005) U19" in the dialog's colours; empty when nothing is shown.
QString anagraficaHtml(const LiberoIn::Anagrafica& a)
{
    // Each part brings its own leading blank, so the text can be put straight after a name. The
    // values are escaped because the result goes into rich text labels.
    QString s;
    if (!a.anno.isEmpty())
        s += QStringLiteral(" <span style=\"color:#607D8B;\">(%1)</span>").arg(a.anno.toHtmlEscaped());
    if (!a.categoria.isEmpty())
        s += QStringLiteral(" <b style=\"color:#4A148C;\">%1</b>").arg(a.categoria.toHtmlEscaped());
    return s;
}

} // namespace

LiberoInDialog::LiberoInDialog(QWidget* context, LiberoInArgs args, QList<LiberoIn::Candidato> candidati)
    : SetDialogFrame(context, true)
    , m_args(std::move(args))
    , m_candidati(std::move(candidati))
{
    const bool compatto = isCompact();
    const QString titolo = QStringLiteral("Libero IN per %1").arg(m_args.nomeSquadra);
    m_header = aggiungiIntestazione(titolo, iconaScambio());

    auto* corpo = new QVBoxLayout();
    const int m = compatto ? 10 : 16;
    corpo->setContentsMargins(m, 0, m, 0);
    corpo->setSpacing(compatto ? 4 : 8);
    const int testo = compatto ? 13 : 15;

    const LiberoIn::Anagrafica anaLibero
        = LiberoIn::anagrafica(m_args.dataNascitaLibero, m_args.regole, m_args.dataGara);
    m_rigaLibero = new QLabel(panel());
    m_rigaLibero->setObjectName(QStringLiteral("rigaLibero"));
    m_rigaLibero->setTextFormat(Qt::RichText);
    m_rigaLibero->setAlignment(Qt::AlignCenter);
    m_rigaLibero->setWordWrap(true);
    // The name and the details go in with a single arg call, after the numbers. In separate calls
    // a "%4" inside the name would be taken for a placeholder.
    m_rigaLibero->setText(QStringLiteral("<b>L%1: %2 - %3</b>%4 al posto di:")
                              .arg(m_args.indiceLibero)
                              .arg(m_args.numeroLibero)
                              .arg(m_args.nomeLibero.toHtmlEscaped(), anagraficaHtml(anaLibero)));
    // The sex colour is used only in a mixed match; otherwise the row has no ground of its own.
    const QString sfondoLibero = m_args.misto ? coloreSesso(m_args.sessoLibero) : QString();
    m_rigaLibero->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; padding: %2px; border-radius: 6px; %3 }")
                                    .arg(testo)
                                    .arg(compatto ? 3 : 6)
                                    .arg(sfondoLibero.isEmpty() ? QString() : QStringLiteral("background: %1;").arg(sfondoLibero)));
    corpo->addWidget(m_rigaLibero);

    m_gruppo = new QButtonGroup(this);
    m_gruppo->setExclusive(true);
    for (int i = 0; i < m_candidati.size(); ++i) {
        auto* riga = new QWidget(panel());
        riga->setObjectName(QStringLiteral("rigaCandidato"));
        // A plain QWidget paints the background and border of its style sheet only with this
        // attribute.
        riga->setAttribute(Qt::WA_StyledBackground, true);
        riga->setCursor(Qt::PointingHandCursor);
        auto* h = new QHBoxLayout(riga);
        h->setContentsMargins(compatto ? 4 : 8, compatto ? 2 : 4, compatto ? 4 : 8, compatto ? 2 : 4);
        h->setSpacing(compatto ? 4 : 8);
        auto* radio = new QRadioButton(riga);
        radio->setAccessibleName(QStringLiteral("Maglia %1").arg(m_candidati.at(i).maglia));
        auto* etichetta = new QLabel(riga);
        etichetta->setTextFormat(Qt::RichText);
        etichetta->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; background: transparent; }").arg(testo));
        h->addWidget(radio);
        h->addWidget(etichetta, 1);
        // The button's id is the candidate's index, which idToggled later passes to scegli.
        m_gruppo->addButton(radio, i);
        // Row and label are both watched, because a click on the text goes to the label first. The
        // radio button is not watched and handles its own clicks.
        riga->installEventFilter(this);
        etichetta->installEventFilter(this);
        m_righe.append(radio);
        m_testi.append(etichetta);
        m_contenitori.append(riga);
        corpo->addWidget(riga);
    }
    // One path for a click, a key and an accessibility action: the choice that becomes checked.
    connect(m_gruppo, &QButtonGroup::idToggled, this, [this](int id, bool scelto) {
        // The group also reports the button that loses its check; that one is ignored, or the old
        // choice could be set again.
        if (scelto)
            scegli(id);
    });

    if (m_candidati.isEmpty()) {
        m_nessuno = new QLabel(QStringLiteral("Nessun giocatore sostituibile in seconda linea."), panel());
        m_nessuno->setAlignment(Qt::AlignCenter);
        m_nessuno->setWordWrap(true);
        m_nessuno->setStyleSheet(QStringLiteral("color: #C62828; font-size: %1px; padding: 8px;").arg(testo));
        corpo->addWidget(m_nessuno);
    }

    m_conferma = SetDialogs::bottone(QStringLiteral("Conferma"), ColorManager::appBlue().name(), panel(), compatto);
    corpo->addSpacing(compatto ? 2 : 6);
    corpo->addWidget(m_conferma);
    connect(m_conferma, &QPushButton::clicked, this, [this] {
        // A second guard next to the disabled button: the dialog is not accepted without a shirt.
        if (m_selezionata)
            accept();
    });
    panelLayout()->addLayout(corpo);
    setPanelWidth(compatto ? 340 : 400);
    // The first call fills the row texts, which are empty until now, and disables "Conferma" as
    // nothing is selected yet.
    aggiorna();
}

bool LiberoInDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The choice falls on the release, and only for the left button. The release of another button
    // on a row is consumed without effect, while events that match no row go on to the base class.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < m_contenitori.size(); ++i) {
            if (watched == m_contenitori.at(i) || watched == m_testi.at(i)) {
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                    scegli(i);
                return true;
            }
        }
    }
    return SetDialogFrame::eventFilter(watched, event);
}

void LiberoInDialog::scegli(int indice)
{
    // An index out of range leaves the selection as it is; this also covers an empty candidate
    // list.
    if (indice < 0 || indice >= m_candidati.size())
        return;
    // The shirt is kept rather than the index, since it is the value the dialog returns.
    m_selezionata = m_candidati.at(indice).maglia;
    aggiorna();
}

QString LiberoInDialog::testoCandidato(const LiberoIn::Candidato& c, bool selezionato) const
{
    // A candidate without a roster athlete is still offered, with the shirt and an empty name, as
    // in "7 - ".
    const QString nome = c.atleta ? c.atleta->personaNome : QString();
    QString corpo = QStringLiteral("%1 - %2").arg(c.maglia).arg(nome.toHtmlEscaped());
    if (c.atleta)
        corpo += anagraficaHtml(LiberoIn::anagrafica(c.atleta->personaDataNascita, m_args.regole, m_args.dataGara));
    if (c.atleta && c.atleta->atleta.capitano)
        corpo += QStringLiteral(" <b style=\"color:#EF6C00;\">(%1)</b>").arg(m_args.letteraCapitano.toHtmlEscaped());
    // On a selected row of a mixed match the text keeps the athlete's sex colour as its own ground.
    const QString sesso = m_args.misto && c.atleta ? coloreSesso(c.atleta->personaSesso) : QString();
    if (selezionato && !sesso.isEmpty())
        return QStringLiteral("<span style=\"background-color:%1;\">&nbsp;%2&nbsp;</span>").arg(sesso, corpo);
    return corpo;
}

void LiberoInDialog::aggiorna()
{
    for (int i = 0; i < m_candidati.size(); ++i) {
        const LiberoIn::Candidato& c = m_candidati.at(i);
        // An empty selection equals no shirt, so at the start no row is marked.
        const bool sel = m_selezionata == c.maglia;
        {
            // With the group's signals blocked, setChecked does not call scegli and through it
            // this method again. In an exclusive group the old button goes off when the new one is
            // checked, so the order of the rows does not matter.
            const QSignalBlocker b(m_gruppo);
            m_righe.at(i)->setChecked(sel);
        }
        m_testi.at(i)->setText(testoCandidato(c, sel));
        const QString sesso = m_args.misto && c.atleta ? coloreSesso(c.atleta->personaSesso) : QString();
        // Green for the selected row wins over the sex colour, which testoCandidato then puts
        // behind the text.
        const QString sfondo = sel ? kVerdeChiaro : sesso;
        // The selector names the row itself, so that the border and ground are not passed on to
        // the label and the radio button inside it.
        m_contenitori.at(i)->setStyleSheet(
            QStringLiteral("QWidget#rigaCandidato { border-radius: 6px; border: 1px solid %1; %2 }")
                .arg(sel ? QStringLiteral("#2E7D32") : QStringLiteral("#E0E0E0"),
                     sfondo.isEmpty() ? QString() : QStringLiteral("background: %1;").arg(sfondo)));
    }
    m_conferma->setEnabled(m_selezionata.has_value());
}

QCoro::Task<std::optional<int>>
showLiberoInDialog(QWidget* contesto, QList<AtletaConPersona> atleti, std::optional<QDate> dataGara,
                   QList<Formazione> formazione, bool misto, bool aSinistra, QString letteraCapitano,
                   std::optional<QString> dataNascitaLibero, int numeroLibero, QString nomeLibero, int indiceLibero,
                   std::optional<QString> sessoLibero, QString nomeSquadra, int offset, QString possessoPallaAB,
                   QList<RegolaAtleti> regole, QString squadraAB)
{
    if (!contesto)
        co_return std::nullopt;
    // The libero's side serves when the two letters are equal; zone 1 is then not offered.
    const bool inServizio = possessoPallaAB == squadraAB;
    QList<LiberoIn::Candidato> candidati = LiberoIn::candidati(atleti, formazione, offset, inServizio, aSinistra);
    LiberoInArgs args;
    args.nomeSquadra = nomeSquadra;
    args.indiceLibero = indiceLibero;
    args.numeroLibero = numeroLibero;
    args.nomeLibero = nomeLibero;
    args.dataNascitaLibero = dataNascitaLibero;
    args.sessoLibero = sessoLibero;
    args.misto = misto;
    args.letteraCapitano = letteraCapitano;
    args.regole = regole;
    args.dataGara = dataGara;
    // The coroutine and the handler share this value, so it can still be read after the dialog has
    // been deleted.
    auto esito = std::make_shared<std::optional<int>>();
    QPointer<LiberoInDialog> dialog = new LiberoInDialog(contesto, std::move(args), std::move(candidati));
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [d = dialog.data(), esito](int r) {
        // Closing in another way leaves the value empty, and the caller gets none.
        if (r == QDialog::Accepted)
            *esito = d->selezionata();
        // Deletion is put off to the event loop, because the dialog is still emitting finished
        // here.
        d->deleteLater();
    });
    // open() returns at once; the coroutine waits on the next line without blocking the event
    // loop.
    dialog->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(dialog.data()));
    co_return *esito;
}
