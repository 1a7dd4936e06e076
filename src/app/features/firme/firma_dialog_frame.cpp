/*
 * Builds the layout shared by the signature dialogs, from top to bottom: title bar, bordered
 * drawing area, hidden notice and button bar. The window size is read once, at construction, and
 * m_piccolo keeps the outcome for the margins, the area height and the buttons added later.
 * Derived dialogs fill the area and the bar, and report problems through the notice, which a
 * single-shot timer hides again.
 */
#include "features/firme/firma_dialog_frame.h"

#include "widgets/dialog_header.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Without a context the fallback of 1280 x 800 selects the large layout.
QSize finestraDi(QWidget* context)
{
    return context && context->window() ? context->window()->size() : QSize(1280, 800);
}
} // namespace

// One short side is enough: 1000 x 480 is small because of its height, while exactly 700 x 500 is
// not.
bool FirmaDialogFrame::schermoPiccolo(const QSize& f)
{
    return f.width() < 700 || f.height() < 500;
}

// The size is evaluated twice because the base class is constructed before m_piccolo has a value.
FirmaDialogFrame::FirmaDialogFrame(QWidget* context, const QString& titolo)
    : SetDialogFrame(context, false, schermoPiccolo(finestraDi(context)) ? Forma::riempie : Forma::centrata)
    , m_piccolo(schermoPiccolo(finestraDi(context)))
{
    setAccessibleName(titolo);
    setObjectName(QStringLiteral("firmaDialog"));
    if (m_piccolo)
        panel()->setStyleSheet(QStringLiteral("QFrame#setDialogPanel { background: white; border: 1px solid #74777f; border-radius: 8px; }"));
    // In the large layout the panel leaves 32 pixels of the window width free, up to a limit of
    // 900: a window 800 wide gives 768, one of 1280 gives 900.
    setPanelWidth(m_piccolo ? 10000 : std::min(900, finestraDi(context).width() - 32));
    DialogHeaderOptions o;
    o.title = titolo;
    o.compact = m_piccolo;
    o.onClose = [this] { reject(); };
    m_header = draggableHeader(new DialogHeader(o, panel()));
    panelLayout()->addWidget(m_header);

    m_area = new QFrame(panel());
    m_area->setObjectName(QStringLiteral("areaFirma"));
    m_area->setAttribute(Qt::WA_StyledBackground, true);
    m_area->setStyleSheet(QStringLiteral("QFrame#areaFirma { background: white; border: 1px solid #BDBDBD; }"));
    // In the small layout no height is fixed, and the stretch factor below lets the area take the
    // spare height.
    if (!m_piccolo)
        m_area->setFixedHeight(300);
    auto* contenitore = new QHBoxLayout();
    contenitore->setContentsMargins(m_piccolo ? 8 : 16, 0, m_piccolo ? 8 : 16, 0);
    contenitore->addWidget(m_area);
    panelLayout()->addLayout(contenitore, 1);

    m_avviso = new QLabel(panel());
    m_avviso->setObjectName(QStringLiteral("avvisoFirma"));
    m_avviso->setAlignment(Qt::AlignCenter);
    m_avviso->setWordWrap(true);
    m_avviso->setStyleSheet(QStringLiteral("background: #323232; color: white; padding: 8px; border-radius: 4px;"));
    m_avviso->hide();
    panelLayout()->addWidget(m_avviso);
    m_timerAvviso = new QTimer(this);
    m_timerAvviso->setSingleShot(true);
    connect(m_timerAvviso, &QTimer::timeout, m_avviso, &QLabel::hide);

    m_barra = new QHBoxLayout();
    m_barra->setContentsMargins(m_piccolo ? 8 : 16, 0, m_piccolo ? 8 : 16, 0);
    m_barra->setSpacing(8);
    panelLayout()->addLayout(m_barra);
}

QPushButton* FirmaDialogFrame::bottone(const QString& testo, const QString& colore)
{
    return SetDialogs::bottone(testo, colore, panel(), m_piccolo);
}

void FirmaDialogFrame::mostraAvviso(const QString& testo, int durataMs)
{
    m_avviso->setText(testo);
    m_avviso->show();
    // Starting a running timer restarts it, so a second notice gets its full duration.
    m_timerAvviso->start(durataMs);
}

QString FirmaDialogFrame::avviso() const
{
    // isHidden looks at the label's own state, so the text is also returned while the dialog
    // itself is not on screen.
    return m_avviso->isHidden() ? QString() : m_avviso->text();
}
