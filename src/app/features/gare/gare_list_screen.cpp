/*
 * Shows the stored matches as a table or as cards and turns clicks on them into selections,
 * deletions, imports and route changes. The matches live in GareNotifier: its changed signal leads
 * to onState, which has ricostruisci throw the whole list away and build it again, so no row is
 * ever updated in place. resizeEvent reaches the same rebuild, but just when the window crosses a
 * size limit. Questions to the user go through domanda, which returns before the answer is given,
 * so what follows an answer sits in a callback that checks a QPointer to the screen first.
 */
#include "features/gare/gare_list_screen.h"

#include "core/responsive/responsive.h"
#include "core/theme/icone.h"
#include "core/utils/fire_and_forget.h"
#include "features/auth/overlay_dialog.h"
#include "features/gare/import_gare_dialog.h"
#include "providers/config_provider.h"
#include "providers/provider_scope.h"
#include "router/app_router.h"
#include "widgets/login_guard.h"
#include "widgets/messenger.h"
#include "widgets/tastiera.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kPrimario(0x1E, 0x88, 0xE5);
const QColor kContenitorePrimario(0xD6, 0xE9, 0xFB);
const QColor kErrore(0xD3, 0x2F, 0x2F);
const QColor kVerde(0x2E, 0x7D, 0x32);
const QColor kArancio(0xEF, 0x6C, 0x00);
// The orange of small text on the page: the mark's own orange reads too faintly at its size.
const QColor kArancioTesto(0xE6, 0x51, 0x00);

// Pairs with _statoLabel, which names the same codes. Code 0 and unknown codes share the grey of
// the default, so a new code needs a case in both functions.
QColor coloreStato(qint64 stato)
{
    switch (stato) {
    case 1: return kArancio;
    case 2: return kVerde;
    case 3: return QColor(0x15, 0x65, 0xC0);
    default: return QColor(0x75, 0x75, 0x75);
    }
}

// A text of at most two lines, the second cut with an ellipsis.
class TestoDueRighe : public QWidget {
public:
    TestoDueRighe(const QString& testo, QWidget* parent)
        : QWidget(parent)
        , m_testo(testo)
    {
        // The text is painted by hand, so a screen reader learns it from the accessible name.
        setAccessibleName(testo);
        // Mouse events go to the row beneath as if this widget were not there, so a click on the
        // text is a click on the row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString testo() const { return m_testo; }
    // Narrow by nature: the row's layout gives it its share of the width.
    QSize sizeHint() const override { return QSize(40, 2 * fontMetrics().lineSpacing()); }
    // Equal to the hint, so a layout does not squeeze the cell below two lines of height.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Works in two passes: QTextLayout finds where the lines break at the present width, then each
    // line is cut to that width and drawn.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics fm = fontMetrics();
        QTextLayout layout(m_testo, font());
        layout.beginLayout();
        QList<std::pair<int, int>> righe;
        while (righe.size() < 2) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The line takes in its text here, so start and length can be read only after this
            // call.
            line.setLineWidth(width());
            righe.append({line.textStart(), line.textLength()});
        }
        layout.endLayout();
        const int altezza = int(righe.size()) * fm.lineSpacing();
        // Centres the block vertically. With a height of 40 and a line spacing of 16, one line
        // starts at 12 and two lines start at 4.
        int y = (height() - altezza) / 2;
        for (int i = 0; i < righe.size(); ++i) {
            // The last line takes all the remaining text, not just its own length. The overflow
            // then reaches elidedText and yields the ellipsis; cut at its own length, a long text
            // would end with no sign that more follows.
            QString riga = i == righe.size() - 1 ? m_testo.mid(righe[i].first) : m_testo.mid(righe[i].first, righe[i].second);
            // Trimming drops the space left at the line break, so it does not count towards the
            // width.
            riga = fm.elidedText(riga.trimmed(), Qt::ElideRight, width());
            p.drawText(QRect(0, y, width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, riga);
            y += fm.lineSpacing();
        }
    }

private:
    QString m_testo;
};

// A row or a card that chooses its match when clicked.
class Cliccabile : public QFrame {
public:
    // An empty callback is allowed: both event handlers test it before use.
    Cliccabile(std::function<void()> onClick, QWidget* parent)
        : QFrame(parent)
        , m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        // Lets Tab and clicks give the row the focus, without which keyPressEvent would not be
        // reached.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Acts on release and only inside the frame, so dragging off before letting go cancels the
        // click. The callback runs from the event loop, after this handler has returned, because
        // it can lead to a rebuild of the list that holds this very widget. With this as context,
        // the timer is dropped if the widget dies first.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onClick)
            QTimer::singleShot(0, this, m_onClick);
        QFrame::mouseReleaseEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Gives the keyboard the same deferred action as the mouse.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && m_onClick) {
            QTimer::singleShot(0, this, m_onClick);
            // The base class is skipped, so the key counts as handled and does not travel on to
            // the parent.
            return;
        }
        QFrame::keyPressEvent(e);
    }

private:
    std::function<void()> m_onClick;
};

// Names and messages come from data, and a QLabel left to itself guesses whether a text is rich.
// Plain format shows characters such as < and & as they are.
QLabel* testoSemplice(const QString& testo, QWidget* parent)
{
    auto* l = new QLabel(testo, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLabel* chip(const QString& testo, const QColor& colore, QWidget* parent)
{
    auto* l = testoSemplice(testo, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 8px; padding: 2px 8px;"
                                    " font-weight: bold; font-size: 11px; }")
                         .arg(colore.name()));
    // The fixed height keeps the coloured background around the text instead of letting it stretch
    // over a taller row.
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return l;
}

// The button has no text, so the tooltip also serves as its accessible name.
QToolButton* cestino(const QString& tooltip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setIcon(Icone::icona(QStringLiteral("delete"), QColor(0xE5, 0x39, 0x35)));
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(kErrore.name()));
    return b;
}

// A dialog of the screen: title, plain text and buttons; a click outside closes it as a no.
OverlayDialog* domanda(QWidget* context, const QString& titolo, const QString& testo, const QString& no,
                       const QString& si, std::function<void()> onSi, const QColor& coloreSi = QColor())
{
    auto* dialog = new OverlayDialog(context, true);
    dialog->setAccessibleName(titolo);
    auto* heading = testoSemplice(titolo, dialog->panel());
    QFont f = heading->font();
    f.setBold(true);
    f.setPixelSize(18);
    heading->setFont(f);
    auto* body = testoSemplice(testo, dialog->panel());
    body->setWordWrap(true);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    // An empty no text leaves a single button, which turns the question into a plain notice.
    if (!no.isEmpty()) {
        auto* noButton = new QPushButton(no, dialog->panel());
        buttons->addWidget(noButton);
        QObject::connect(noButton, &QPushButton::clicked, dialog, &QDialog::reject);
    }
    auto* siButton = new QPushButton(si, dialog->panel());
    // As the default button, this is the one that Enter presses in the dialog.
    siButton->setDefault(true);
    // The default argument is an invalid QColor, which leaves the button in its normal style.
    if (coloreSi.isValid())
        siButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: bold; }").arg(coloreSi.name()));
    buttons->addWidget(siButton);
    QObject::connect(siButton, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->panelLayout()->addWidget(heading);
    dialog->panelLayout()->addWidget(body);
    dialog->panelLayout()->addLayout(buttons);
    // Every way of closing ends in finished, but onSi runs for Accepted alone. The callback is
    // moved into the connection, so it must own what it needs: the caller's locals are gone by
    // then.
    QObject::connect(dialog, &QDialog::finished, dialog, [onSi = std::move(onSi)](int r) {
        if (r == QDialog::Accepted && onSi)
            onSi();
    });
    // Opens without waiting: the caller goes on while the dialog is still on screen, so work that
    // depends on the answer belongs in onSi.
    dialog->open();
    return dialog;
}

// Makes a missing name an empty text for the table and the delete question; the cards put a
// question mark there instead.
QString nomeOVuoto(const std::optional<QString>& s)
{
    return s.value_or(QString());
}

} // namespace

// An unknown code keeps its number, so 7 reads "Stato 7".
QString GareListScreen::_statoLabel(qint64 stato)
{
    switch (stato) {
    case 0: return QStringLiteral("Da iniziare");
    case 1: return QStringLiteral("In corso");
    case 2: return QStringLiteral("Completata");
    case 3: return QStringLiteral("Omologata");
    default: return QStringLiteral("Stato ") + QString::number(stato);
    }
}

// Joins only the parts that exist, so no separator is left hanging: "Coppa" and "B" give "Coppa -
// B", "B" alone gives "B", and neither gives an empty text.
QString GareListScreen::_campionatoLabel(const Gara& g)
{
    QStringList parti;
    if (g.campionatoNome && !g.campionatoNome->isEmpty())
        parti << *g.campionatoNome;
    if (g.campionatoSerie && !g.campionatoSerie->isEmpty())
        parti << *g.campionatoSerie;
    return parti.join(QStringLiteral(" - "));
}

// Rearranges the text without checking that it is a real date: YYYY-MM-DDTHH:MM:SS becomes
// DD/MM/YYYY HH:MM. Input of another shape is returned as received, and a missing value gives an
// empty text.
QString GareListScreen::_formatDataOra(const std::optional<QString>& dataOra)
{
    if (!dataOra || dataOra->isEmpty())
        return QString();
    const QString input = *dataOra;
    QString t = input;
    // Only the first T is replaced, so the form with T and the form with a space go through the
    // same split.
    if (const qsizetype i = t.indexOf(QLatin1Char('T')); i >= 0)
        t.replace(i, 1, QLatin1Char(' '));
    const QStringList pezzi = t.split(QLatin1Char(' '));
    if (pezzi.size() < 2)
        return input;
    const QStringList data = pezzi.at(0).split(QLatin1Char('-'));
    if (data.size() != 3)
        return input;
    QString ora = pezzi.at(1);
    // Five characters are HH:MM; seconds and whatever follows them are dropped, while a shorter
    // time stays whole.
    if (ora.size() >= 5)
        ora = ora.left(5);
    return data.at(2) + QLatin1Char('/') + data.at(1) + QLatin1Char('/') + data.at(0) + QLatin1Char(' ') + ora;
}

// The order matters: ricostruisci uses the buttons, the bar, the stack and the empty page, so all
// of them must exist before it is called or a signal can lead to it.
GareListScreen::GareListScreen(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
{
    Tastiera::invioPremeIlBottone(this);
    setObjectName(QStringLiteral("GareListScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 0);
    root->setSpacing(8);

    auto* azioni = new QBoxLayout(QBoxLayout::LeftToRight);
    // Kept because resizeEvent switches the direction of this layout.
    m_azioni = azioni;
    azioni->setSpacing(12);
    m_importa = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Importa Gara"), this);
    m_importa->setObjectName(QStringLiteral("importaGara"));
    m_importa->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 8px 16px;"
                                            " border-radius: 6px; font-weight: bold; }"
                                            "QPushButton:disabled { background: #BDBDBD; }")
                                 .arg(kVerde.name()));
    m_test = new QPushButton(Icone::icona(QStringLiteral("science"), Qt::white), QStringLiteral("Gara Test"), this);
    m_test->setObjectName(QStringLiteral("garaTest"));
    m_test->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 8px 16px;"
                                         " border-radius: 6px; font-weight: bold; }"
                                         "QPushButton:disabled { background: #BDBDBD; }")
                              .arg(kArancio.name()));
    azioni->addWidget(m_importa);
    azioni->addWidget(m_test);
    azioni->addStretch(1);
    root->addLayout(azioni);

    m_progress = new QProgressBar(this);
    // An empty range makes Qt show a busy bar without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    m_progress->setAccessibleName(QStringLiteral("Caricamento"));
    root->addWidget(m_progress);

    // The stack holds m_vuoto for good and at most one current list, which ricostruisci swaps.
    m_corpo = new QStackedWidget(this);
    root->addWidget(m_corpo, 1);

    m_vuoto = new QWidget(m_corpo);
    auto* vl = new QVBoxLayout(m_vuoto);
    // One part of free space above against two below puts the text a third of the way down the
    // spare height.
    vl->addStretch(1);
    auto* icona = new QLabel(m_vuoto);
    // ricostruisci finds the label by this name to set its picture, so the two strings must stay
    // equal.
    icona->setObjectName(QStringLiteral("iconaVuoto"));
    icona->setAlignment(Qt::AlignCenter);
    vl->addWidget(icona);
    auto* titolo = testoSemplice(QStringLiteral("Nessuna gara caricata"), m_vuoto);
    titolo->setAlignment(Qt::AlignCenter);
    QFont tf = titolo->font();
    tf.setPixelSize(20);
    tf.setBold(true);
    titolo->setFont(tf);
    vl->addWidget(titolo);
    auto* sotto = testoSemplice(QStringLiteral("Importa una gara dal portale per iniziare o usa la Gara Test"), m_vuoto);
    sotto->setAlignment(Qt::AlignCenter);
    sotto->setWordWrap(true);
    sotto->setStyleSheet(QStringLiteral("color: #616161;"));
    vl->addWidget(sotto);
    vl->addStretch(2);
    m_corpo->addWidget(m_vuoto);

    connect(m_importa, &QPushButton::clicked, this, &GareListScreen::_openImportDialog);
    connect(m_test, &QPushButton::clicked, this, &GareListScreen::_importaGaraTest);
    GareNotifier& gare = m_scope.get<GareNotifier>();
    // Taken before connecting, so a message already in the state when the screen opens counts as
    // old and onState does not show it again.
    m_precedente = gare.state();
    connect(&gare, &GareNotifier::changed, this, &GareListScreen::onState);
    // Configuration affects only the label of the test button, so this signal does not rebuild the
    // list.
    connect(&m_scope.get<ConfigNotifier>(), &ConfigNotifier::changed, this, &GareListScreen::aggiornaPulsanti);
    // The first build is made by hand, so the stack shows the right page before any signal
    // arrives.
    ricostruisci();
    // The list is loaded right after the screen exists, not while it is being built.
    QTimer::singleShot(0, this, [this] { m_scope.get<GareNotifier>().caricaGare(); });
}

void GareListScreen::aggiornaPulsanti()
{
    // Read afresh at each call, so the label follows the configuration; without a number the plain
    // text is used.
    const QString numero =
        ConfigHelpers::getString(m_scope.get<ConfigNotifier>().vars(), QStringLiteral("GaraTestNumero"));
    m_test->setText(numero.isEmpty() ? QStringLiteral("Gara Test") : QStringLiteral("Gara Test ") + numero);
    // While a load is running both buttons are off, so neither action can be started from them a
    // second time.
    const bool loading = m_scope.get<GareNotifier>().state().isLoading;
    m_importa->setEnabled(!loading);
    m_test->setEnabled(!loading);
    m_progress->setVisible(loading);
}

void GareListScreen::onState()
{
    const GareState s = m_scope.get<GareNotifier>().state();
    // The old state is set aside and m_precedente replaced before anything else runs, so a further
    // change during the rebuild is compared with this state and not with an older one.
    const GareState prima = m_precedente;
    m_precedente = s;
    ricostruisci();
    Messenger* messenger = Messenger::of(this);
    // A message is shown when it differs from the one before. Other changes that carry the same
    // text along stay silent; the same text shows again only after the state has held another or
    // none. Without a messenger nothing is shown, but the list is already rebuilt.
    if (s.successMessage && s.successMessage != prima.successMessage && messenger) {
        messenger->showNotice(*s.successMessage, m_scope.clock().ms(3000), kVerde);
    }
    // Errors stay longer than successes, 5000 against 3000, and a state that carries both new
    // messages shows both.
    if (s.errorMessage && s.errorMessage != prima.errorMessage && messenger) {
        messenger->showNotice(*s.errorMessage, m_scope.clock().ms(5000), kErrore);
    }
}

void GareListScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The two actions stack when they no longer fit side by side.
    const int serve = m_importa->sizeHint().width() + m_test->sizeHint().width() + 12 + 48;
    // The 12 is the spacing between the buttons. With hints of 130 and 120 the sum is 130 + 120 +
    // 12 + 48 = 310: a width of 309 stacks them, 310 keeps them side by side.
    m_azioni->setDirection(width() < serve ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    const bool tabella = Responsive::isDesktop(this);
    // A window 499 high is compact, one of 500 is not. ricostruisci uses the same test, and the
    // two must agree or resizing would rebuild at the wrong moment.
    const bool compatta = Responsive::windowSize(this).height() < 500;
    // Rebuilds only when a limit is crossed, so ordinary resizing keeps the widgets and the scroll
    // position.
    if (tabella != m_tabella || compatta != m_compatta)
        ricostruisci();
}

// Replaces the list with a new one built from the current state. m_tabella and m_compatta are set
// on every path, the empty one included, because resizeEvent compares against them.
void GareListScreen::ricostruisci()
{
    aggiornaPulsanti();
    const GareState& s = m_scope.get<GareNotifier>().state();
    m_tabella = Responsive::isDesktop(this);
    m_compatta = Responsive::windowSize(this).height() < 500;
    const int lato = m_tabella ? 96 : 64;
    if (auto* icona = m_vuoto->findChild<QLabel*>(QStringLiteral("iconaVuoto")))
        icona->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(lato, lato));
    // Deletion is deferred because the rebuild may have been set off by a button inside this list.
    // m_lista is a QPointer, so on the path that builds no new list it turns null by itself once
    // the old one is gone.
    if (m_lista) {
        m_corpo->removeWidget(m_lista);
        m_lista->deleteLater();
    }
    // The empty page waits until loading is over. During a load without matches an empty list is
    // shown, so the screen does not claim too early that there are none.
    if (s.gare.isEmpty() && !s.isLoading) {
        m_corpo->setCurrentWidget(m_vuoto);
        return;
    }
    m_lista = m_tabella ? costruisciTabella(s.gare) : costruisciCards(s.gare, m_compatta);
    m_corpo->addWidget(m_lista);
    // Adding a page does not bring it to the front, since m_vuoto is already in the stack.
    m_corpo->setCurrentWidget(m_lista);
}

// Used by both layouts: an outlined TEST mark for test matches, then the coloured state chip.
QWidget* GareListScreen::statoCella(const Gara& g, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    if (g.isTest()) {
        auto* test = testoSemplice(QStringLiteral("TEST"), w);
        test->setObjectName(QStringLiteral("markTest"));
        test->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %1; border-radius: 4px;"
                                           " padding: 1px 3px; font-weight: bold; font-size: 10px; }")
                                .arg(kArancioTesto.name()));
        test->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        l->addWidget(test, 0, Qt::AlignVCenter);
    }
    auto* c = chip(_statoLabel(g.rifStatoReferto), coloreStato(g.rifStatoReferto), w);
    c->setObjectName(QStringLiteral("chipStato"));
    l->addWidget(c, 0, Qt::AlignVCenter);
    // Takes up the spare width, so the marks stay at the left of the cell.
    l->addStretch(1);
    return w;
}

// Nests a table of limited width inside the scroll area's widget and fills it with one heading and
// one row per match, all laid out by riempi so that the columns line up.
QWidget* GareListScreen::costruisciTabella(const QList<Gara>& gare)
{
    auto* scroll = new QScrollArea(m_corpo);
    scroll->setObjectName(QStringLiteral("tabellaGare"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* esterno = new QWidget(scroll);
    auto* centro = new QHBoxLayout(esterno);
    centro->setContentsMargins(0, 0, 0, 0);
    auto* tabella = new QWidget(esterno);
    // Beyond 1200 the extra width goes to the stretches on both sides, which centres the table: in
    // an area of 1600 about 200 stay free at each side.
    tabella->setMaximumWidth(1200);
    centro->addStretch(0);
    centro->addWidget(tabella, 1);
    centro->addStretch(0);
    auto* righe = new QVBoxLayout(tabella);
    righe->setContentsMargins(0, 0, 0, 0);
    righe->setSpacing(0);

    // Fixed columns have a width, flexible ones a share of the rest (2 : 1.2 : 1.2).
    auto riempi = [](QHBoxLayout* l, const QList<QWidget*>& celle) {
        // Both arrays are indexed by column, and -1 marks a flexible one. Each list passed in must
        // hold at most seven cells in this order. The fixed columns add up to 450; if 440 remain
        // for the flexible ones, shares of 20, 12 and 12 give 200, 120 and 120.
        const int fissi[] = {100, 160, -1, -1, -1, 140, 50};
        const int quote[] = {0, 0, 20, 12, 12, 0, 0};
        for (int i = 0; i < celle.size(); ++i) {
            if (fissi[i] > 0) {
                celle[i]->setFixedWidth(fissi[i]);
                celle[i]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            } else {
                // An explicit minimum overrides the one a heading label would ask for, so a long
                // heading cannot push its column out of line with the rows.
                celle[i]->setMinimumWidth(40);
                celle[i]->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            }
            l->addWidget(celle[i], quote[i]);
        }
    };

    auto* testata = new QFrame(tabella);
    testata->setObjectName(QStringLiteral("testataGare"));
    // The selector names the frame, because a bare border rule would also apply to the labels
    // inside it.
    testata->setStyleSheet(QStringLiteral("#testataGare { border-bottom: 2px solid #BDBDBD; }"));
    auto* tl = new QHBoxLayout(testata);
    // The rows use the same left and right margins; a change here alone would shift the headings
    // off their columns.
    tl->setContentsMargins(8, 8, 8, 8);
    QList<QWidget*> intestazioni;
    // The last heading is empty and stands above the delete buttons, so the heading has as many
    // cells as a row.
    for (const char* t : {"Rif.", "Data/Ora", "Campionato", "Squadra Casa", "Squadra Ospite", "Stato", ""}) {
        auto* l = testoSemplice(QString::fromUtf8(t), testata);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        intestazioni << l;
    }
    riempi(tl, intestazioni);
    righe->addWidget(testata);

    for (const Gara& g : gare) {
        // The callback keeps only the id, since g refers to an element of the list passed in and
        // must not be used after this method returns.
        const qint64 id = g.id;
        QPointer<GareListScreen> self(this);
        auto* riga = new Cliccabile([self, id] { if (self) self->_onGaraTap(id); }, tabella);
        riga->setObjectName(QStringLiteral("rigaGara"));
        riga->setProperty("garaId", id);
        riga->setAccessibleName(QStringLiteral("Gara ") + g.riferimento());
        // A selected row has no hover rule, so its highlight stays under the pointer.
        riga->setStyleSheet(g.selezionata ? QStringLiteral("#rigaGara { background: %1; border-bottom: 1px solid #E0E0E0; }")
                                                .arg(kContenitorePrimario.name())
                                          : QStringLiteral("#rigaGara { border-bottom: 1px solid #E0E0E0; }"
                                                           "#rigaGara:hover { background: #F5F5F5; }"));
        auto* rl = new QHBoxLayout(riga);
        rl->setContentsMargins(8, 4, 8, 4);
        auto* elimina = cestino(QStringLiteral("Elimina gara"), riga);
        // Captures a copy of the match, because the list it comes from may have changed by the
        // time of the click. The button takes its own mouse events, so deleting does not also
        // select the row.
        connect(elimina, &QToolButton::clicked, this, [this, g] { _confirmDelete(g); });
        // The order must follow the headings and the width arrays in riempi.
        riempi(rl, {new TestoDueRighe(g.riferimento(), riga), new TestoDueRighe(_formatDataOra(g.dataOra), riga),
                    new TestoDueRighe(_campionatoLabel(g), riga), new TestoDueRighe(nomeOVuoto(g.squadraCasaNome), riga),
                    new TestoDueRighe(nomeOVuoto(g.squadraOspiteNome), riga), statoCella(g, riga), elimina});
        righe->addWidget(riga);
    }
    // Keeps a short list at the top instead of spreading the rows over the height.
    righe->addStretch(1);
    scroll->setWidget(esterno);
    return scroll;
}

// Builds one card per match: reference badge, teams with their details, state and delete button.
// The compact form is for low windows and saves height with thinner margins and a single line of
// details.
QWidget* GareListScreen::costruisciCards(const QList<Gara>& gare, bool compatta)
{
    auto* scroll = new QScrollArea(m_corpo);
    scroll->setObjectName(QStringLiteral("cardsGare"));
    scroll->setWidgetResizable(true);
    // With no sideways scrolling the content has to fit the width, which is why the long labels
    // below wrap and ignore their own width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* lista = new QWidget(scroll);
    auto* col = new QVBoxLayout(lista);
    col->setContentsMargins(0, 0, 0, 8);
    col->setSpacing(8);
    for (const Gara& g : gare) {
        const qint64 id = g.id;
        QPointer<GareListScreen> self(this);
        auto* card = new Cliccabile([self, id] { if (self) self->_onGaraTap(id); }, lista);
        card->setObjectName(QStringLiteral("cardGara"));
        card->setProperty("garaId", id);
        card->setAccessibleName(QStringLiteral("Gara ") + g.riferimento());
        // The inner arg fills in the colour first; the outer one then inserts the whole border
        // rule, or nothing for a match that is not selected.
        card->setStyleSheet(QStringLiteral("#cardGara { background: white; border: 1px solid #E0E0E0; border-radius: 8px;%1 }")
                                .arg(g.selezionata ? QStringLiteral(" border-left: 4px solid %1;").arg(kPrimario.name())
                                                   : QString()));
        auto* cl = new QHBoxLayout(card);
        cl->setContentsMargins(10, compatta ? 4 : 8, 6, compatta ? 4 : 8);
        cl->setSpacing(10);
        // A match without a reference shows a dash, so its badge is not blank.
        const QString rif = g.riferimento().isEmpty() ? QStringLiteral("-") : g.riferimento();
        auto* badge = testoSemplice(rif, card);
        badge->setObjectName(QStringLiteral("badgeRif"));
        badge->setAlignment(Qt::AlignCenter);
        badge->setMinimumWidth(56);
        badge->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; padding: 6px;"
                                            " font-weight: bold; }")
                                 .arg(kContenitorePrimario.name(), kPrimario.darker(130).name()));
        cl->addWidget(badge, 0, Qt::AlignVCenter);
        auto* centro = new QVBoxLayout();
        centro->setSpacing(2);
        // Missing team names become question marks, so a card with neither reads "? vs ?".
        const QString squadre = g.squadraCasaNome.value_or(QStringLiteral("?")) + QStringLiteral(" vs ")
                                + g.squadraOspiteNome.value_or(QStringLiteral("?"));
        const QString data = _formatDataOra(g.dataOra);
        // The compact card puts the date beside the teams, since the separate lines further down
        // are left out.
        auto* nomi = testoSemplice(compatta && !data.isEmpty() ? squadre + QStringLiteral("   ") + data : squadre, card);
        nomi->setObjectName(QStringLiteral("squadre"));
        nomi->setWordWrap(true);
        // The label's own width is not asked for, so long names wrap inside the card instead of
        // widening it.
        nomi->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QFont nf = nomi->font();
        nf.setBold(true);
        nomi->setFont(nf);
        centro->addWidget(nomi);
        if (!compatta) {
            if (g.campionatoNome && !g.campionatoNome->isEmpty()) {
                auto* camp = testoSemplice(*g.campionatoNome, card);
                camp->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                camp->setStyleSheet(QStringLiteral("color: #616161;"));
                camp->setWordWrap(true);
                centro->addWidget(camp);
            }
            if (!data.isEmpty()) {
                auto* d = testoSemplice(data, card);
                d->setStyleSheet(QStringLiteral("color: #616161;"));
                centro->addWidget(d);
            }
        }
        cl->addLayout(centro, 1);
        auto* stato = statoCella(g, card);
        // Holds the state cell to the width of its content, leaving the rest to the middle column.
        stato->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        cl->addWidget(stato);
        auto* elimina = cestino(QStringLiteral("Elimina"), card);
        // Copies the match for the same reason as in the table.
        connect(elimina, &QToolButton::clicked, this, [this, g] { _confirmDelete(g); });
        cl->addWidget(elimina);
        col->addWidget(card);
    }
    col->addStretch(1);
    scroll->setWidget(lista);
    return scroll;
}

// The selection is asked for before the route changes, not after this screen has been left.
void GareListScreen::_onGaraTap(qint64 garaId)
{
    m_scope.get<GareNotifier>().selezionaGara(garaId);
    m_scope.get<AppRouter>().go(QStringLiteral("/"));
}

// A clicked signal cannot await, so the coroutine is started here and left to finish on its own.
void GareListScreen::_confirmDelete(const Gara& gara)
{
    fireAndForget(confermaEliminazione(gara));
}

// Asks the notifier whether the match may be deleted, waits, then shows either the question or the
// refusal. The match is taken by value because the coroutine goes on after its caller has
// returned, when a reference could point to nothing.
QCoro::Task<> GareListScreen::confermaEliminazione(Gara gara)
{
    QPointer<GareListScreen> self(this);
    auto verifica = m_scope.get<GareNotifier>().verificaEliminazioneGara(gara);
    const VerificaEliminazione v = co_await std::move(verifica);
    // The screen may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    if (v.eliminabile) {
        const QString testo = QStringLiteral("Eliminare la gara ") + gara.riferimento() + QLatin1Char('\n')
                              + nomeOVuoto(gara.squadraCasaNome) + QStringLiteral(" vs ")
                              + nomeOVuoto(gara.squadraOspiteNome) + QLatin1Char('?');
        const qint64 id = gara.id;
        domanda(
            this, QStringLiteral("Elimina Gara"), testo, QStringLiteral("Annulla"), QStringLiteral("Elimina"),
            [self, id] {
                // Checked again, because the screen can also go away while the question is open.
                if (self)
                    (void)self->m_scope.get<GareNotifier>().eliminaGara(id);
            },
            kErrore);
    } else {
        // Shows the reason that came with the refusal, or a fixed text if there is none. The empty
        // no text and empty callback make it a notice with one button.
        domanda(this, QStringLiteral("Impossibile eliminare"), v.messaggio.value_or(QStringLiteral("Eliminazione non consentita")),
                QString(), QStringLiteral("OK"), {});
    }
}

// Reads the number from the test document and picks one of three dialogs: the limit is reached, a
// new match will be created, or an existing one will be replaced. Nothing is imported before the
// user agrees, except that an unusable document is handed on at once.
void GareListScreen::_importaGaraTest()
{
    GareNotifier& gare = m_scope.get<GareNotifier>();
    const QString documento = gare.documentoGaraTest();
    const QJsonDocument doc = QJsonDocument::fromJson(documento.toUtf8());
    const QJsonValue numeroV = doc.object().value(QStringLiteral("Numero"));
    const QVariant nv = numeroV.toVariant();
    // Requires an object whose Numero is a whole JSON number: 12 passes, while 12.5, the text "12"
    // and a missing key do not. For 12.5 the conversion gives 12, which differs.
    if (!doc.isObject() || !numeroV.isDouble() || numeroV.toDouble() != double(qint64(numeroV.toDouble()))) {
        // A downloaded document that cannot be used ends the action; the failure is recorded.
        (void)gare.importaGaraTestLocale(documento);
        return;
    }
    const qint64 numero = nv.toLongLong();
    QPointer<GareListScreen> self(this);
    const auto trovata = gare.trovaGaraTestPerNumero(numero);
    if (!trovata) {
        const auto conta = gare.contaGareTest();
        // The limit matters only for a new match, as replacing one does not raise the count. A
        // count without a value does not block. The dialog spells out 5, so a change of
        // kMaxGareTest needs that text changed too.
        if (conta && *conta >= GareNotifier::kMaxGareTest) {
            domanda(this, QStringLiteral("Limite raggiunto"),
                    QStringLiteral("È stato raggiunto il limite massimo di 5 gare di test.\nEliminare almeno una gara "
                                   "di test prima di crearne una nuova."),
                    QString(), QStringLiteral("OK"), {});
            return;
        }
        // The callback owns a copy of the document, so what is imported is the text whose number
        // was shown, even if the configuration changes meanwhile.
        domanda(this, QStringLiteral("Gara di Test"), QStringLiteral("Verrà creata la gara di test N. %1.").arg(numero),
                QStringLiteral("Annulla"), QStringLiteral("Continua"), [self, documento] {
                    if (self)
                        (void)self->m_scope.get<GareNotifier>().importaGaraTestLocale(documento);
                });
        return;
    }
    // The number is filled in before the state label is appended, so a percent sign in the label
    // is not taken for a placeholder.
    QString testo = QStringLiteral("La gara di test N. %1 è già presente nel dispositivo.\nStato attuale: ").arg(numero)
                    + trovata->statoLabel.toUpper();
    if (trovata->rifStatoReferto >= 2 && trovata->sets) {
        for (const QVariantMap& s : *trovata->sets) {
            const qint64 n = s.value(QStringLiteral("SetNumero")).toLongLong();
            const qint64 casa = s.value(QStringLiteral("SetPuntiCasa")).toLongLong();
            const qint64 ospite = s.value(QStringLiteral("SetPuntiOspite")).toLongLong();
            // Set 1 with 25 and 20 reads "Set 1: 25 - 20 (terminato)" when the flag is 1. A
            // missing key converts to 0 and so gives the "in corso" form.
            if (s.value(QStringLiteral("SetTerminato")).toLongLong() == 1)
                testo += QStringLiteral("\nSet %1: %2 - %3 (terminato)").arg(n).arg(casa).arg(ospite);
            else
                testo += QStringLiteral("\nSet %1 in corso: %2 - %3").arg(n).arg(casa).arg(ospite);
        }
    }
    testo += QStringLiteral("\n\nProseguendo tutti i dati saranno eliminati.");
    // Passed along with the document in the callback, this names the match to replace; the call
    // for a new match leaves it out.
    const qint64 id = trovata->garaId;
    domanda(this, QStringLiteral("Gara di Test"), testo, QStringLiteral("Annulla"), QStringLiteral("Continua"),
            [self, documento, id] {
                if (self)
                    (void)self->m_scope.get<GareNotifier>().importaGaraTestLocale(documento, id);
            });
}

void GareListScreen::_openImportDialog()
{
    if (bloccaSeAnonimo(this, m_scope))
        return;
    auto* dialog = new ImportGareDialog(m_scope, this);
    // Nobody keeps a pointer to the dialog, so it deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<GareListScreen> self(this);
    // Only an accepted import leaves for the home route; after a cancel the list stays on screen.
    connect(dialog, &QDialog::finished, this, [self](int r) {
        if (r == QDialog::Accepted && self)
            self->m_scope.get<AppRouter>().go(QStringLiteral("/"));
    });
    dialog->open();
}
