/*
 * Lets the user pick a match on the portal and import it, one modal step after another.
 * `ImportGareDialog` redraws its body from the state of `PortaleNotifier` at each `changed`
 * signal; clicks on rows or buttons only ask the notifiers for something, and the answer comes
 * back as a new state. A chosen match passes a guard and an information request, both in
 * `_onGaraSelected`, before `ImportaGaraDialog` opens over the list and runs the import. Code that
 * resumes after a wait, or from a delayed click, tests a `QPointer` first, because its dialog may
 * be gone by then. The portal state must be reset on each way out of the list.
 */
#include "features/gare/import_gare_dialog.h"

#include "core/theme/icone.h"
#include "core/utils/fire_and_forget.h"
#include "features/auth/url_launcher.h"
#include "features/gare/html_portale.h"
#include "providers/auth_provider.h"
#include "providers/gare_provider.h"
#include "providers/provider_scope.h"
#include "widgets/dialog_header.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

// Either side being short is enough: 599 x 900 and 1200 x 450 are both compact, while 600 x 500 is
// not, since the limits themselves still count as large.
bool importCompatto(const QSize& finestra)
{
    return finestra.width() < 600 || finestra.height() < 500;
}

namespace {

const QColor kErrore(0xD3, 0x2F, 0x2F);

// The size the dialogs measure themselves against: the top-level window of the parent, not the
// parent widget itself, which may be only a small part of it. With no parent, 1280 x 800 stands
// in, which gives the large form.
QSize areaDi(const QWidget* parent)
{
    const QWidget* w = parent ? parent->window() : nullptr;
    return w ? w->size() : QSize(1280, 800);
}

// Labels for text that must appear exactly as it is. With the format fixed to plain text, Qt does
// not guess from the content, so a name that contains tags is shown with its tags instead of being
// rendered.
QLabel* testoSemplice(const QString& testo, QWidget* parent)
{
    auto* l = new QLabel(testo, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

// The portal's text as escaped rich text; links open only for http(s), in the user's browser.
QLabel* testoPortale(ProviderScope& scope, const QString& html, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::RichText);
    l->setText(HtmlPortale::toRichText(HtmlPortale::parseHtml(html)));
    l->setWordWrap(true);
    // Qt must not open links by itself, or the address test in the handler below would be skipped.
    // With this off, a click only emits `linkActivated`.
    l->setOpenExternalLinks(false);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The address is tested again at the moment of the click, so opening does not depend on what
    // `toRichText` let through. The label is the context object, which ends the connection with
    // it; the scope is held by reference and has to outlive the label.
    QObject::connect(l, &QLabel::linkActivated, l, [&scope](const QString& link) {
        if (HtmlPortale::linkApribile(link))
            scope.get<UrlLauncher>().openUrl(QUrl(link));
    });
    return l;
}

// A row of a list that acts when clicked.
class Riga : public QFrame {
public:
    Riga(std::function<void()> onClick, QWidget* parent)
        : QFrame(parent)
        , m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        // Takes focus by Tab as well as by click, so that the key handler below can be reached
        // without a mouse.
        setFocusPolicy(Qt::StrongFocus);
        setObjectName(QStringLiteral("rigaPortale"));
        // The selector is tied to the object name, so the border and the hover colour apply to the
        // row alone and are not inherited by the labels inside it.
        setStyleSheet(QStringLiteral("#rigaPortale { border-bottom: 1px solid #E0E0E0; }"
                                     "#rigaPortale:hover { background: #F5F5F5; }"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A release outside the row cancels the click, as with a button: the widget where the
        // press began still receives the release, so the position has to be tested here.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            QTimer::singleShot(0, this, m_onClick);
        QFrame::mouseReleaseEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
            QTimer::singleShot(0, this, m_onClick);
            // The key ends here. Passed on to the base class, Enter would travel up to the dialog,
            // which could press a button of its own as well.
            return;
        }
        QFrame::keyPressEvent(e);
    }

private:
    std::function<void()> m_onClick;
};

QLabel* badge(const QString& testo, const QColor& colore, QWidget* parent)
{
    auto* l = testoSemplice(testo, parent);
    l->setWordWrap(false);
    l->setAlignment(Qt::AlignCenter);
    // A fixed square of 36 with a corner radius of 18, half the side, comes out as a full circle;
    // change the two together.
    l->setFixedSize(36, 36);
    l->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 18px; font-weight: bold; }")
                         .arg(colore.name()));
    return l;
}

// A padlock, closed or open, drawn in the given colour.
QPixmap lucchetto(bool chiuso, const QColor& colore)
{
    // Drawn on a 24 x 24 grid with a transparent ground, so the same shape works on the coloured
    // header and on a white row. `drawArc` counts in sixteenths of a degree: from 0 over 180 * 16
    // = 2880 is the upper half of the ellipse.
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colore, 2.2));
    p.setBrush(Qt::NoBrush);
    // The shackle: open ones are lifted to the right.
    if (chiuso)
        p.drawArc(QRectF(7, 3, 10, 12), 0, 180 * 16);
    else
        p.drawArc(QRectF(11, 1, 10, 12), 0, 180 * 16);
    if (chiuso) {
        // The closed arc spans x 7 to 17 and ends at half its height, y = 3 + 12 / 2 = 9. The two
        // legs carry it from there down to 11, where the body begins.
        p.drawLine(QPointF(7, 9), QPointF(7, 11));
        p.drawLine(QPointF(17, 9), QPointF(17, 11));
    } else {
        // The open arc ends at y = 1 + 12 / 2 = 7, and only its right end, at x = 21, gets a leg.
        // The left end at x = 11 hangs free above the body, which is what makes the lock look
        // open.
        p.drawLine(QPointF(21, 7), QPointF(21, 10));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colore);
    p.drawRoundedRect(QRectF(4, 11, 16, 11), 2, 2);
    return pm;
}

// A download arrow over a tray.
QPixmap download(const QColor& colore)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colore, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(12, 3), QPointF(12, 15));
    p.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
    p.drawPolyline(QPolygonF({QPointF(4, 16), QPointF(4, 20), QPointF(20, 20), QPointF(20, 16)}));
    return pm;
}

// The waiting body is a centred line of text with no animation, so nothing has to be stopped when
// the body is replaced.
QWidget* spinner(QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    auto* t = testoSemplice(QStringLiteral("Caricamento..."), w);
    t->setAlignment(Qt::AlignCenter);
    t->setAccessibleName(QStringLiteral("Caricamento"));
    l->addStretch(1);
    l->addWidget(t);
    l->addStretch(1);
    return w;
}

} // namespace

// ---------------------------------------------------------------- the match's dialog

QString ImportaGaraDialog::_garaDialogTitle(const GaraRemota& gara)
{
    return QStringLiteral("Gara ") + gara.riferimento() + QLatin1Char(' ') + gara.descrizione;
}

// Builds one of two forms. With `conCodice` the code field, its label and the buttons share a row,
// with the error under it; without it `m_codice` stays null, which the other methods have to allow
// for, and the error stands above the buttons. The match is taken by value and kept, since the
// list it came from may be rebuilt while this dialog is open.
ImportaGaraDialog::ImportaGaraDialog(ProviderScope& scope, GaraRemota gara, std::optional<QString> info,
                                     bool conCodice, QWidget* parent)
    : QDialog(parent)
    , m_scope(scope)
    , m_gara(std::move(gara))
    , m_conCodice(conCodice)
{
    setObjectName(conCodice ? QStringLiteral("DialogoCodiceSblocco") : QStringLiteral("DialogoConfermaImport"));
    setModal(true);
    setWindowFlag(Qt::FramelessWindowHint);
    const QSize area = areaDi(parent);
    const bool compatto = importCompatto(area);
    // The compact form uses nearly the whole window but never less than 240: a window 320 wide
    // gives 304, one 250 wide gives 240 instead of 234. The large form stops at 550, so a window
    // 1280 wide gives 550. A wide but low window, such as 1200 x 450, is compact too and gives
    // 1184.
    setFixedWidth(compatto ? std::max(240, area.width() - 16) : std::min(550, area.width() - 16));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    root->setSpacing(10);
    DialogHeaderOptions opt;
    opt.title = _garaDialogTitle(m_gara);
    opt.compact = compatto;
    opt.centered = true;
    opt.icon = QIcon(conCodice ? lucchetto(true, Qt::white) : download(Qt::white));
    opt.onClose = [this] {
        // The header's close action has to test the flag itself, since it does not pass through
        // the disabled Annulla button.
        if (!m_busy)
            reject();
    };
    m_header = draggableHeader(new DialogHeader(opt, this));
    root->addWidget(m_header);
    wrapDraggable(this);

    // Missing and empty information are treated alike: no box at all, rather than an empty
    // coloured frame.
    if (info && !info->isEmpty()) {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("infoGara"));
        scroll->setWidgetResizable(true);
        // Long information scrolls inside this height, so the buttons below stay within reach
        // however much text the portal sends.
        scroll->setMaximumHeight(compatto ? 120 : 220);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: #FFF3E0; border: 1px solid #FFCC80;"
                                             " border-radius: 6px; } QScrollArea > QWidget > QWidget { background: #FFF3E0; }"));
        auto* box = new QWidget(scroll);
        auto* bl = new QVBoxLayout(box);
        bl->addWidget(testoPortale(scope, *info, box));
        scroll->setWidget(box);
        auto* wrap = new QHBoxLayout();
        wrap->setContentsMargins(12, 0, 12, 0);
        wrap->addWidget(scroll);
        root->addLayout(wrap);
    }

    m_errore = testoSemplice(QString(), this);
    m_errore->setObjectName(QStringLiteral("erroreImport"));
    m_errore->setAlignment(Qt::AlignCenter);
    m_errore->setStyleSheet(QStringLiteral("color: %1;").arg(kErrore.name()));
    m_errore->hide();

    m_importa = new QPushButton(QStringLiteral("Importa"), this);
    // In the form without a code, Enter starts the import through this default button.
    m_importa->setDefault(true);
    m_annulla = new QPushButton(QStringLiteral("Annulla"), this);
    connect(m_annulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_importa, &QPushButton::clicked, this, &ImportaGaraDialog::importa);

    if (conCodice) {
        auto* riga = new QHBoxLayout();
        riga->setContentsMargins(12, 0, 12, 0);
        riga->addStretch(1);
        auto* etichetta = testoSemplice(QStringLiteral("Codice Sblocco Referto"), this);
        etichetta->setWordWrap(false);
        m_codice = new QLineEdit(this);
        m_codice->setObjectName(QStringLiteral("codiceSblocco"));
        m_codice->setAccessibleName(QStringLiteral("Codice Sblocco Referto"));
        etichetta->setBuddy(m_codice);
        m_codice->setFixedWidth(120);
        // Six is also the length `importa()` asks for, so the two numbers must change together.
        // What that test turns away is therefore a code that is too short.
        m_codice->setMaxLength(6);
        m_codice->setAlignment(Qt::AlignCenter);
        m_codice->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhPreferNumbers);
        QFont f = m_codice->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 4);
        f.setPixelSize(16);
        m_codice->setFont(f);
        connect(m_codice, &QLineEdit::returnPressed, this, &ImportaGaraDialog::importa);
        riga->addWidget(etichetta);
        riga->addWidget(m_codice);
        riga->addWidget(m_importa);
        riga->addWidget(m_annulla);
        riga->addStretch(1);
        root->addLayout(riga);
        root->addWidget(m_errore);
        m_codice->setFocus();
    } else {
        root->addWidget(m_errore);
        auto* riga = new QHBoxLayout();
        riga->addStretch(1);
        riga->addWidget(m_annulla);
        riga->addWidget(m_importa);
        riga->addStretch(1);
        root->addLayout(riga);
    }
}

// The error now shown, or an empty string. A child of a hidden dialog counts as not visible, so
// the text itself is tested too and can be read even while the dialog is not on screen.
QString ImportaGaraDialog::errore() const
{
    return m_errore->isVisible() || !m_errore->text().isEmpty() ? m_errore->text() : QString();
}

// An empty text clears the error and hides its label. The dialog is then fitted again, so it grows
// by the error line and shrinks back when the line goes.
void ImportaGaraDialog::setErrore(const QString& testo)
{
    m_errore->setText(testo);
    m_errore->setVisible(!testo.isEmpty());
    adjustSize();
}

// Locks or frees the form as a whole while an import runs. Each way for the user to close the
// dialog has its own lock: Annulla is disabled, the close button is hidden, and its action and
// Escape test `m_busy`. A new way of closing needs one as well.
void ImportaGaraDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_importa->setEnabled(!busy);
    m_annulla->setEnabled(!busy);
    // Null in the form without a code.
    if (m_codice)
        m_codice->setEnabled(!busy);
    if (m_header->closeButton())
        m_header->closeButton()->setVisible(!busy);
    m_importa->setText(busy ? QStringLiteral("…") : QStringLiteral("Importa"));
}

void ImportaGaraDialog::importa()
{
    // Enter in the code field can arrive here twice, once through `returnPressed` and once through
    // the default button. The flag set by the first call turns the second into nothing, so one
    // import runs at a time.
    if (m_busy)
        return;
    if (m_conCodice) {
        if (m_codice->text().size() != 6) {
            setErrore(QStringLiteral("Inserire 6 cifre"));
            return;
        }
        std::optional<QString> codice = m_codice->text();
        fireAndForget(_doImport(std::move(codice)));
    } else {
        std::optional<QString> nessuno;
        fireAndForget(_doImport(std::move(nessuno)));
    }
}

// Runs the import and closes the dialog only when it succeeds. The code is taken by value, so it
// lives in the coroutine's own frame and does not depend on the caller, which has long returned
// when the answer comes.
QCoro::Task<> ImportaGaraDialog::_doImport(std::optional<QString> codice)
{
    // The lock comes before the request starts, so no second click can fall in between. An error
    // from an earlier attempt is cleared at the same time.
    setBusy(true);
    setErrore(QString());
    QPointer<ImportaGaraDialog> self(this);
    auto importa = m_scope.get<GareNotifier>().importaGara(m_gara.id, codice);
    const Esito esito = co_await std::move(importa);
    // The dialog may have been destroyed during the wait, for example by a logout notice that
    // closes everything. From here on no member may be touched without this test.
    if (!self)
        co_return;
    if (esito.isFatto()) {
        accept();
        co_return;
    }
    // After a failure the form is freed first and the reason shown in it. The typed code is left
    // in place, so the user can correct it and try again.
    setBusy(false);
    setErrore(esito.testo());
}

void ImportaGaraDialog::keyPressEvent(QKeyEvent* e)
{
    // While an import runs the dialog cannot be closed.
    if (m_busy && e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- the logout notice

AvvisoLogoutDialog::AvvisoLogoutDialog(const QString& messaggio, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AvvisoLogout"));
    setModal(true);
    setWindowFlag(Qt::FramelessWindowHint);
    const QSize area = areaDi(parent);
    const bool compatto = importCompatto(area);
    setFixedWidth(std::min(420, area.width() - 16));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    DialogHeaderOptions opt;
    opt.title = QStringLiteral("Log-Out");
    opt.compact = compatto;
    opt.centered = true;
    opt.icon = style()->standardIcon(QStyle::SP_DialogCloseButton);
    // Closing by the header, by OK or by Escape all end in the `finished` signal, which is what
    // `_avvisaEFaiLogout` waits for. The result code therefore plays no part: the notice can be
    // read, but not declined.
    opt.onClose = [this] { accept(); };
    root->addWidget(draggableHeader(new DialogHeader(opt, this)));
    wrapDraggable(this);
    auto* testo = testoSemplice(messaggio, this);
    testo->setObjectName(QStringLiteral("messaggioLogout"));
    testo->setAlignment(Qt::AlignCenter);
    testo->setContentsMargins(16, 8, 16, 8);
    root->addWidget(testo);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* riga = new QHBoxLayout();
    riga->addStretch(1);
    riga->addWidget(ok);
    riga->addStretch(1);
    root->addLayout(riga);
}

// ---------------------------------------------------------------- the import dialog

ImportGareDialog::ImportGareDialog(ProviderScope& scope, QWidget* parent)
    : QDialog(parent)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("ImportGareDialog"));
    setModal(true);
    setWindowFlag(Qt::FramelessWindowHint);
    const QSize area = areaDi(parent);
    const bool compatto = importCompatto(area);
    resize(std::min(600, area.width() - 16), compatto ? std::min(500, area.height() - 16) : std::min(500, area.height() - 16));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    DialogHeaderOptions opt;
    opt.title = QStringLiteral("Importa Gara dal Portale");
    opt.compact = compatto;
    opt.centered = true;
    opt.icon = QIcon(download(Qt::white));
    opt.onClose = [this] { chiudi(); };
    m_header = draggableHeader(new DialogHeader(opt, this));
    root->addWidget(m_header);
    wrapDraggable(this);
    m_corpoLayout = new QVBoxLayout();
    m_corpoLayout->setContentsMargins(0, 0, 0, 0);
    root->addLayout(m_corpoLayout, 1);

    PortaleNotifier& portale = m_scope.get<PortaleNotifier>();
    // Connected before the first load below, so that no change of state is missed. A demanded
    // logout goes before everything else: the body is then left as it is and the notice opened
    // instead.
    connect(&portale, &PortaleNotifier::changed, this, [this] {
        const PortaleState& s = m_scope.get<PortaleNotifier>().state();
        if (s.messaggioLogout) {
            _avvisaEFaiLogout(*s.messaggioLogout);
            return;
        }
        _buildContent();
    });
    // Gives the dialog a body and a title at once, from the state as it stands, without waiting
    // for the first `changed`.
    _buildContent();
    fireAndForget(portale.caricaGareDaPortale());
}

ImportGareDialog::~ImportGareDialog() = default;

void ImportGareDialog::chiudi()
{
    reject();
}

// Annulment by the close button and by Escape both come through this override, so the reset is
// written once. `accept()` and `done()` do not pass here; the code that uses them resets the state
// itself.
void ImportGareDialog::reject()
{
    m_scope.get<PortaleNotifier>().reset();
    QDialog::reject();
}

QString ImportGareDialog::titolo() const
{
    const PortaleState& s = m_scope.get<PortaleNotifier>().state();
    if (s.tipo == QLatin1String("campionati"))
        return QStringLiteral("Seleziona Campionato");
    // The name of the chosen championship serves as title of its matches, with a general title
    // when the state carries no name.
    if (s.tipo == QLatin1String("gare"))
        return s.campionatoNome.value_or(QStringLiteral("Seleziona Gara"));
    return QStringLiteral("Importa Gara dal Portale");
}

// Replaces the whole body by one that fits the state. The order of the tests is the rule: loading
// hides an error left from before, an error hides any list, and a kind that is none of the known
// ones shows the waiting text.
void ImportGareDialog::_buildContent()
{
    // A copy, so that the building below works on one fixed state even if the notifier changes its
    // own.
    const PortaleState s = m_scope.get<PortaleNotifier>().state();
    m_header->titleLabel()->setText(titolo());
    m_header->titleLabel()->setAccessibleName(titolo());
    if (m_corpo) {
        m_corpoLayout->removeWidget(m_corpo);
        // Deleted later and not at once, because the change may have been set off by a button
        // inside the old body, such as Riprova, whose click is still being handled.
        m_corpo->deleteLater();
    }
    QWidget* corpo = nullptr;
    if (s.isLoading) {
        corpo = spinner(this);
    } else if (s.errorMessage) {
        corpo = new QWidget(this);
        auto* l = new QVBoxLayout(corpo);
        l->addStretch(1);
        auto* icona = new QLabel(corpo);
        icona->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(40, 40));
        icona->setAlignment(Qt::AlignCenter);
        l->addWidget(icona);
        auto* t = testoSemplice(*s.errorMessage, corpo);
        t->setObjectName(QStringLiteral("erroreElenco"));
        t->setAlignment(Qt::AlignCenter);
        l->addWidget(t);
        auto* riprova = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("Riprova"), corpo);
        // Retrying asks with no championship, the same call as at opening, even when the request
        // that failed was for a single one.
        connect(riprova, &QPushButton::clicked, this,
                [this] { fireAndForget(m_scope.get<PortaleNotifier>().caricaGareDaPortale()); });
        auto* rl = new QHBoxLayout();
        rl->addStretch(1);
        rl->addWidget(riprova);
        rl->addStretch(1);
        l->addLayout(rl);
        l->addStretch(1);
    } else if (s.tipo == QLatin1String("campionati")) {
        corpo = _buildCampionatiList(s);
    } else if (s.tipo == QLatin1String("gare")) {
        corpo = _buildGareList(s);
    } else if (s.tipo.isEmpty()) {
        corpo = new QWidget(this);
        auto* l = new QVBoxLayout(corpo);
        l->addStretch(1);
        // A message of the portal may carry markup and links and goes through the conversion; the
        // fixed text used in its absence is plain.
        QLabel* t = s.messaggio ? testoPortale(m_scope, *s.messaggio, corpo)
                                : testoSemplice(QStringLiteral("Nessuna gara disponibile"), corpo);
        t->setObjectName(QStringLiteral("messaggioPortale"));
        t->setAlignment(Qt::AlignCenter);
        t->setContentsMargins(16, 0, 16, 0);
        l->addWidget(t);
        l->addStretch(1);
    } else {
        corpo = spinner(this);
    }
    m_corpo = corpo;
    m_corpoLayout->addWidget(corpo);
}

QWidget* ImportGareDialog::_buildCampionatiList(const PortaleState& s)
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("listaCampionati"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* lista = new QWidget(scroll);
    auto* col = new QVBoxLayout(lista);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (const CampionatoRemoto& c : s.campionati) {
        QPointer<ImportGareDialog> self(this);
        // The click comes long after this function has returned, and `s` is only a reference to a
        // local of `_buildContent()`. The row must therefore hold its own copy of the id.
        const QString id = c.id;
        auto* riga = new Riga(
            [self, id] {
                if (self) {
                    std::optional<QString> campionato = id;
                    fireAndForget(self->m_scope.get<PortaleNotifier>().caricaGareDaPortale(std::move(campionato)));
                }
            },
            lista);
        riga->setAccessibleName(c.nome);
        auto* rl = new QHBoxLayout(riga);
        rl->setContentsMargins(12, 8, 12, 8);
        // Pink for F, light blue for M, and violet for any other value, an empty one included.
        const QColor colore = c.divisione == QLatin1String("F")   ? QColor(0xEC, 0x40, 0x7A)
                              : c.divisione == QLatin1String("M") ? QColor(0x4F, 0xC3, 0xF7)
                                                                  : QColor(0x8E, 0x24, 0xAA);
        QLabel* segno = badge(QString(), colore, riga);
        Icone::suEtichetta(segno, QStringLiteral("sports_volleyball"), 22, Qt::white);
        rl->addWidget(segno);
        auto* testi = new QVBoxLayout();
        auto* nome = testoSemplice(c.nome, riga);
        QFont f = nome->font();
        f.setBold(true);
        nome->setFont(f);
        testi->addWidget(nome);
        testi->addWidget(testoSemplice(QStringLiteral("N. gare: ") + QString::number(c.gare), riga));
        rl->addLayout(testi, 1);
        auto* freccia = new QLabel(riga);
        freccia->setPixmap(style()->standardIcon(QStyle::SP_ArrowRight).pixmap(18, 18));
        rl->addWidget(freccia);
        col->addWidget(riga);
    }
    // Takes up the space left over, so a short list stays at the top instead of spreading its rows
    // over the height.
    col->addStretch(1);
    scroll->setWidget(lista);
    return scroll;
}

QWidget* ImportGareDialog::_buildGareList(const PortaleState& s)
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("listaGare"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* lista = new QWidget(scroll);
    auto* col = new QVBoxLayout(lista);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The way back is offered only where there is another championship to go back to.
    if (!s.soloUnCampionato) {
        auto* indietro = new QPushButton(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Altri campionati"), lista);
        indietro->setObjectName(QStringLiteral("altriCampionati"));
        connect(indietro, &QPushButton::clicked, this,
                [this] { fireAndForget(m_scope.get<PortaleNotifier>().caricaGareDaPortale()); });
        auto* il = new QHBoxLayout();
        il->setContentsMargins(8, 8, 8, 8);
        il->addWidget(indietro);
        il->addStretch(1);
        col->addLayout(il);
    }
    for (const GaraRemota& g : s.gare) {
        QPointer<ImportGareDialog> self(this);
        // As in the championships list, the row owns a copy of its data: the whole match is
        // captured, because the state it was read from may be replaced before the click.
        auto* riga = new Riga(
            [self, g] {
                if (self)
                    fireAndForget(self->_onGaraSelected(g));
            },
            lista);
        riga->setAccessibleName(g.descrizione);
        riga->setProperty("garaId", g.id);
        auto* rl = new QHBoxLayout(riga);
        rl->setContentsMargins(12, 8, 12, 8);
        // A code listed for the match is what makes it locked. `_onGaraSelected` applies the same
        // test to choose the form of the dialog, so the padlock and the form agree.
        const bool bloccata = !g.codicesbloccoreferto.isEmpty();
        auto* icona = new QLabel(riga);
        icona->setObjectName(bloccata ? QStringLiteral("lucchettoChiuso") : QStringLiteral("lucchettoAperto"));
        icona->setAccessibleName(bloccata ? QStringLiteral("Codice di sblocco richiesto") : QStringLiteral("Libera"));
        icona->setPixmap(lucchetto(bloccata, bloccata ? QColor(0xEF, 0x6C, 0x00) : QColor(0x2E, 0x7D, 0x32)));
        rl->addWidget(icona);
        auto* testi = new QVBoxLayout();
        auto* titolo = testoSemplice(g.descrizione, riga);
        QFont f = titolo->font();
        f.setBold(true);
        titolo->setFont(f);
        testi->addWidget(titolo);
        // The second text of the row, on two lines. With reference 12, round 3 and a date it reads
        // "12 - Giornata: 3" and the date below; without a round the first line is just the
        // reference.
        QString sotto = g.riferimento();
        if (g.giornata)
            sotto += QStringLiteral(" - Giornata: ") + *g.giornata;
        sotto += QLatin1Char('\n') + g.dataora;
        testi->addWidget(testoSemplice(sotto, riga));
        rl->addLayout(testi, 1);
        auto* freccia = new QLabel(riga);
        freccia->setPixmap(style()->standardIcon(QStyle::SP_ArrowRight).pixmap(18, 18));
        rl->addWidget(freccia);
        col->addWidget(riga);
    }
    col->addStretch(1);
    scroll->setWidget(lista);
    return scroll;
}

// Takes the match by value: the coroutine waits below, and by the time it goes on the row that
// held the match may have been deleted.
QCoro::Task<> ImportGareDialog::_onGaraSelected(GaraRemota gara)
{
    QPointer<ImportGareDialog> self(this);
    GareNotifier& gare = m_scope.get<GareNotifier>();
    const Esito guardia = gare.controllaGaraConSincroPendenti(gara.id);
    // Any message from the guard stops the selection here, before information is requested and
    // before an import can begin.
    if (guardia.haMessaggio()) {
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Attenzione"), guardia.testo(),
                                    QMessageBox::Ok, this);
        box->setAccessibleName(QStringLiteral("Attenzione"));
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        co_return;
    }
    const bool conCodice = !gara.codicesbloccoreferto.isEmpty();
    auto richiesta = gare.infoGara(gara.id);
    const std::optional<QString> info = co_await std::move(richiesta);
    // The list may have been closed while the information was on its way; there is then no parent
    // for the next dialog.
    if (!self)
        co_return;
    auto* dialogo = new ImportaGaraDialog(m_scope, gara, info, conCodice, this);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    // A guarded pointer: the dialog deletes itself on closing and this returns to null by itself,
    // so `dialogoGara()` never hands out a dead one.
    m_dialogoGara = dialogo;
    connect(dialogo, &QDialog::finished, this, [self](int r) {
        if (r == QDialog::Accepted && self) {
            // A successful import closes the list through `accept()`, which does not run the reset
            // in `reject()`, so it is done here first. A cancelled match dialog changes nothing
            // and leaves the list open for another choice.
            self->m_scope.get<PortaleNotifier>().reset();
            self->accept();
        }
    });
    dialogo->open();
}

void ImportGareDialog::_avvisaEFaiLogout(const QString& testo)
{
    // Reported as taken before the test below, so that a repeated demand is answered too while the
    // first notice is still open. There is at most one notice at a time.
    m_scope.get<PortaleNotifier>().logoutGestito();
    if (m_avviso)
        return;
    auto* avviso = new AvvisoLogoutDialog(testo, this);
    avviso->setAttribute(Qt::WA_DeleteOnClose);
    m_avviso = avviso;
    QPointer<ImportGareDialog> self(this);
    // Held apart from `self`, because the last two steps of the handler are needed even if the
    // list has gone by then and must not reach the scope through it.
    ProviderScope* scope = &m_scope;
    connect(avviso, &QDialog::finished, this, [self, scope] {
        if (self) {
            // What was open above the list closes with no answer, then the dialog itself.
            if (self->m_dialogoGara) {
                // The handler set in `_onGaraSelected` is cut before the match dialog is closed,
                // so that this closing cannot act on the list. `done()` also works during an
                // import, when the dialog's own buttons are locked.
                self->m_dialogoGara->disconnect(self);
                self->m_dialogoGara->done(QDialog::Rejected);
            }
            // `done()` goes around the override of `reject()`, so the reset happens once, just
            // below, and the logout starts only after the dialogs are closed.
            self->done(QDialog::Rejected);
        }
        scope->get<PortaleNotifier>().reset();
        fireAndForget(scope->get<AuthNotifier>().logout());
    });
    avviso->open();
}
