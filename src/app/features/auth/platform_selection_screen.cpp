/*
 * Shows the platforms the user can work with and starts the switch to the chosen one, either as a
 * full screen or inside a dialog. The body listens to two providers: a session change rebuilds the
 * anonymous card and then the list, a list change rebuilds the list alone. Cards are thrown away
 * and created again rather than updated, so they hold copies of their entry and callback, and work
 * that outlives them goes through guarded pointers. A tap leads to a confirmation, whose callback
 * closes the dialog, if there is one, and hands the entry to AuthNotifier.
 */
#include "features/auth/platform_selection_screen.h"

#include "core/network/platform_logo_service.h"
#include "core/theme/color_manager.h"
#include "core/theme/icone.h"
#include "core/utils/app_log.h"
#include "core/utils/fire_and_forget.h"
#include "features/auth/overlay_dialog.h"
#include "features/auth/url_launcher.h"
#include "providers/auth_provider.h"
#include "providers/provider_scope.h"
#include "widgets/messenger.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {


// Starts from the label's own font, so only weight and size change; `px` is in pixels, not points.
QLabel* boldLabel(const QString& text, int px, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPixelSize(px);
    l->setFont(f);
    return l;
}

} // namespace

// --- Card ---

QColor PiattaformaCard::cardColor(const QString& colore)
{
    // "#1565c0" becomes "FF1565c0", an opaque colour. With eight digits the added FF moves above
    // the low 32 bits and the mask drops it, so "801565c0" keeps its own alpha of 80; that is why
    // the number is read into 64 bits. Fewer than six digits, or text that is not hexadecimal,
    // falls back to the application's blue.
    QString hex = colore;
    hex.remove(QLatin1Char('#'));
    if (hex.size() >= 6) {
        bool ok = false;
        const quint64 value = (QStringLiteral("FF") + hex).toULongLong(&ok, 16);
        if (ok)
            return QColor::fromRgba(static_cast<QRgb>(value & 0xFFFFFFFFu));
    }
    return ColorManager::appBlue();
}

PiattaformaCard::PiattaformaCard(ProviderScope& scope, const PiattaformaRemota& entry, bool inUso,
                                 std::function<void()> onTap, QWidget* parent)
    : QFrame(parent)
    , m_entry(entry)
    , m_inUso(inUso)
    , m_onTap(std::move(onTap))
    , m_color(cardColor(entry.colore))
{
    setObjectName(QStringLiteral("piattaformaCard"));
    setAccessibleName(entry.nome);
    setFixedHeight(100);
    // The parameter has already been moved from, so the member is the one to test. A card without
    // a callback is disabled and takes neither clicks nor keys.
    setEnabled(static_cast<bool>(m_onTap));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground, true);
    // name() gives "#rrggbb" without the alpha, so the border, stripe and title are opaque
    // whatever the entry's colour holds.
    const QString color = m_color.name();
    // The card with the keyboard focus has the application's blue round it.
    setStyleSheet(QStringLiteral("QFrame#piattaformaCard { background: white; border-radius: 12px; border: %1; }"
                                 "QFrame#piattaformaCard:focus { border: 3px solid %2; }")
                      .arg(inUso ? QStringLiteral("3px solid ") + color : QStringLiteral("1px solid #e0e0e0"),
                           ColorManager::appBlue().darker(130).name()));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 12, 0);
    row->setSpacing(12);
    auto* stripe = new QWidget(this);
    stripe->setObjectName(QStringLiteral("cardStripe"));
    stripe->setFixedWidth(inUso ? 8 : 6);
    stripe->setAttribute(Qt::WA_StyledBackground, true);
    stripe->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(color));
    row->addWidget(stripe);

    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("cardLogo"));
    m_logo->setFixedSize(44, 44);
    // The icon is shown at once and stays unless loadLogo later replaces it with a picture.
    Icone::suEtichetta(m_logo, entry.isAnonima() ? QStringLiteral("person") : QStringLiteral("sports_volleyball"), 30,
                       QColor(color));
    row->addWidget(m_logo);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addStretch(1);
    auto* nome = boldLabel(entry.nome, 16, this);
    nome->setObjectName(QStringLiteral("cardNome"));
    nome->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    texts->addWidget(nome);
    if (!entry.descrizione.isEmpty()) {
        auto* descr = new QLabel(entry.descrizione, this);
        descr->setObjectName(QStringLiteral("cardDescrizione"));
        descr->setWordWrap(true);
        // Leaves room for two lines of text plus 2 pixels: with a line spacing of 16 the limit is
        // 34. Longer descriptions are cut off, as the card's height is fixed.
        descr->setMaximumHeight(descr->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(descr);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);

    if (inUso) {
        auto* badge = new QLabel(Icone::html(QStringLiteral("check"), Qt::white) + QStringLiteral(" In uso"), this);
        badge->setObjectName(QStringLiteral("cardInUso"));
        badge->setStyleSheet(
            QStringLiteral("background: #2e7d32; color: white; border-radius: 10px; padding: 2px 8px;"));
        row->addWidget(badge);
    } else {
        auto* chevron = new QLabel(this);
        Icone::suEtichetta(chevron, QStringLiteral("chevron_right"), 24, QColor(0x9e, 0x9e, 0x9e));
        row->addWidget(chevron);
    }
    // The anonymous entry has no logo to fetch and keeps its person icon.
    if (!entry.isAnonima())
        loadLogo(scope);
}

void PiattaformaCard::loadLogo(ProviderScope& scope)
{
    // The list may be rebuilt while the download runs, which deletes this card and its label. The
    // guarded pointer then turns null and the task ends without touching them.
    QPointer<QLabel> logo(m_logo);
    // Everything the coroutine needs is passed as a parameter, not captured: parameters are kept
    // in its frame, whereas captures would belong to the lambda object, which is gone once
    // loadLogo returns. The scope is still a reference and must outlive the download.
    auto task = [](ProviderScope& s, QString nome, QPointer<QLabel> target) -> QCoro::Task<> {
        const std::optional<QString> path = co_await s.get<PlatformLogoService>().downloadAndCacheLogo(nome);
        if (!target || !path)
            co_return;
        const QPixmap pm(*path);
        // A logo that cannot be read keeps the volleyball icon.
        if (pm.isNull())
            co_return;
        // Fits the picture inside the label without distorting it: 88x44 becomes 44x22.
        target->setPixmap(pm.scaled(44, 44, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    };
    fireAndForget(task(scope, m_entry.nome, logo));
}

void PiattaformaCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the card and released outside does nothing, which lets the user
    // change their mind.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        // The callback is copied first because running it may lead to this card being destroyed,
        // and a function object must not vanish during its own call. No member is touched
        // afterwards.
        auto tap = m_onTap;
        tap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void PiattaformaCard::keyPressEvent(QKeyEvent* event)
{
    // Key_Return is the main key and Key_Enter the one on the keypad. Other keys go on to QFrame,
    // so moving the focus with Tab still works.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && m_onTap) {
        // Copied for the same reason as in mouseReleaseEvent.
        auto tap = m_onTap;
        tap();
        return;
    }
    QFrame::keyPressEvent(event);
}

// --- Body ---

PlatformSelectionBody::PlatformSelectionBody(ProviderScope& scope, bool asDialog,
                                             std::function<void()> closeDialog, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_asDialog(asDialog)
    , m_closeDialog(std::move(closeDialog))
{
    setObjectName(QStringLiteral("PlatformSelectionBody"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(12);

    // Header.
    auto* header = new QHBoxLayout();
    auto* badge = new QLabel(this);
    badge->setFixedSize(48, 48);
    Icone::suEtichetta(badge, QStringLiteral("sports_volleyball"), 30, Qt::white);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 24px;").arg(ColorManager::appBlue().name()));
    header->addWidget(badge);
    auto* titles = new QVBoxLayout();
    auto* title = boldLabel(QStringLiteral("Orvento by Dastrel"), 22, this);
    title->setObjectName(QStringLiteral("platformTitle"));
    auto* subtitle = new QLabel(QStringLiteral("Selezionare una Piattaforma"), this);
    subtitle->setObjectName(QStringLiteral("platformSubtitle"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    // Only the dialog has a close button; the full screen has nothing to go back to and is built
    // with an empty close callback.
    if (m_asDialog) {
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("platformClose"));
        close->setIcon(Icone::icona(QStringLiteral("close"), QColor(0x61, 0x61, 0x61)));
        close->setIconSize(QSize(22, 22));
        close->setToolTip(QStringLiteral("Chiudi"));
        close->setAccessibleName(QStringLiteral("Chiudi"));
        connect(close, &QToolButton::clicked, this, [this] {
            if (m_closeDialog)
                m_closeDialog();
        });
        header->addWidget(close, 0, Qt::AlignTop);
    }
    outer->addLayout(header);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("authProgress"));
    // An equal minimum and maximum of 0 makes the bar a busy indicator with no percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    outer->addWidget(m_progress);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("authError"));
    m_error->setWordWrap(true);
    // Plain text, so that angle brackets in an error message are shown and not read as markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(
        QStringLiteral("background: #ffebee; color: #b71c1c; border: 1px solid #ef9a9a; border-radius: 8px; "
                       "padding: 8px;"));
    outer->addWidget(m_error);

    // The anonymous card sits outside the scroll area, so it stays in view however long the list
    // is, and also while the list is loading or has failed.
    m_anonHost = new QVBoxLayout();
    outer->addLayout(m_anonHost);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list shows the background of what holds it (the screen's or the dialog's gradient):
    // neither the scroll area's viewport nor the list fill anything, and both are marked as not
    // opaque so that the holder is painted beneath them on every update, scrolling included.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget#qt_scrollarea_viewport "
                                         "{ background: transparent; border: none; }"));
    scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    m_listArea = new QWidget();
    m_listArea->setObjectName(QStringLiteral("piattaformeArea"));
    m_listArea->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_listArea);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_listArea);
    outer->addWidget(scroll, 1);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("platformNotice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    m_notice->hide();
    outer->addWidget(m_notice);

    AuthNotifier& auth = scope.get<AuthNotifier>();
    PiattaformeProvider& list = scope.get<PiattaformeProvider>();
    // Connected before watch() and invalidate(), so that a change announced by either of them
    // already reaches this body.
    connect(&auth, &AuthNotifier::changed, this, &PlatformSelectionBody::refreshSession);
    connect(&list, &PiattaformeProvider::changed, this, &PlatformSelectionBody::refreshList);

    // Fetched afresh each time the body opens.
    m_list = &list;
    // Paired with the unwatch() in the destructor: each body must call both exactly once.
    list.watch();
    // Recorded before the first build, so that a later resize is compared with the orientation the
    // list was laid out for.
    m_lastLandscape = landscape();
    // Also fills the list, since refreshSession ends by calling refreshList.
    refreshSession();
    list.invalidate();
}

PlatformSelectionBody::~PlatformSelectionBody()
{
    // The pointer is tested first, so nothing is called when no provider is held.
    if (m_list)
        m_list->unwatch();
}

bool PlatformSelectionBody::landscape() const
{
    // Measures the whole window, not this widget, whose own shape depends on the dialog or screen
    // round it. A square window counts as portrait: 800x600 is landscape, 600x600 is not.
    const QWidget* w = window();
    return w && w->width() > w->height();
}

void PlatformSelectionBody::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only a change of orientation alters the number of columns, so other resizes keep the
    // existing cards and do not start their logo loading again.
    if (landscape() != m_lastLandscape) {
        m_lastLandscape = landscape();
        refreshList();
    }
}

QList<PiattaformaRemota> PlatformSelectionBody::sortedPlatforms(const QList<PiattaformaRemota>& list,
                                                                const std::optional<QString>& nomeInUso)
{
    // Moves the platform in use to the front and keeps the others in their given order: A, B, C
    // with B in use gives B, A, C. A name that is not in the list leaves the order unchanged.
    if (!nomeInUso)
        return list;
    QList<PiattaformaRemota> first;
    QList<PiattaformaRemota> rest;
    for (const auto& p : list)
        (p.nome == *nomeInUso ? first : rest).append(p);
    return first + rest;
}

QList<PiattaformaCard*> PlatformSelectionBody::cards() const
{
    // Searches the whole tree, so the anonymous card is included. Cards replaced by a rebuild
    // remain children until their deferred deletion runs, so they can still appear in a result
    // taken straight after it.
    return findChildren<PiattaformaCard*>();
}

void PlatformSelectionBody::refreshSession()
{
    const AuthState& s = m_scope.get<AuthNotifier>().state();
    m_progress->setVisible(s.isLoading);
    const QString error = s.errorMessage.value_or(QString());
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());

    // The anonymous card, always; in use while the session is anonymous.
    while (QLayoutItem* item = m_anonHost->takeAt(0)) {
        // Deletion is deferred because this may run while the old card is still inside its own
        // event handler. The layout item is a separate object that takeAt() hands over, so it is
        // deleted here.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const PiattaformaRemota anon = PiattaformaRemota::anonima();
    std::function<void()> tap;
    // While the session is loading the callback stays empty, which disables the card and prevents
    // a second choice from starting in the meantime.
    if (!s.isLoading)
        tap = [this, anon] { selectPlatform(anon); };
    m_anonHost->addWidget(new PiattaformaCard(m_scope, anon, s.isAnonimo(), tap, this));
    // The list depends on the session too: which card is in use, and whether the cards can be
    // tapped.
    refreshList();
}

void PlatformSelectionBody::refreshList()
{
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (item->widget()) {
            // Hidden at once, since a widget taken out of the layout would otherwise stay painted
            // at its old place until the deferred deletion. Stretch items have no widget, hence
            // the test.
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    const PiattaformeState& st = m_scope.get<PiattaformeProvider>().state();
    const AuthState& s = m_scope.get<AuthNotifier>().state();

    // The order of the cases matters: an error wins over loading, and loading over an empty list,
    // so "no platform available" appears only once a fetch is neither failed nor under way.
    if (st.errore) {
        m_listLayout->addWidget(buildErrorView(*st.errore));
        m_listLayout->addStretch(1);
        return;
    }
    if (st.isLoading) {
        auto* spinner = new QProgressBar(m_listArea);
        spinner->setObjectName(QStringLiteral("piattaformeLoading"));
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setMaximumWidth(160);
        m_listLayout->addWidget(spinner, 0, Qt::AlignHCenter);
        m_listLayout->addStretch(1);
        return;
    }
    if (st.piattaforme.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("Nessuna piattaforma disponibile"), m_listArea);
        empty->setObjectName(QStringLiteral("piattaformeVuoto"));
        empty->setAlignment(Qt::AlignCenter);
        m_listLayout->addWidget(empty);
        m_listLayout->addStretch(1);
        return;
    }

    // Stays empty when the session has no platform; the list then keeps its order and no card is
    // marked.
    const std::optional<QString> inUso = s.piattaforma ? s.piattaforma->nome : std::nullopt;
    const QList<PiattaformaRemota> ordered = sortedPlatforms(st.piattaforme, inUso);
    const int perRow = landscape() ? 2 : 1;
    auto* gridHost = new QWidget(m_listArea);
    gridHost->setObjectName(QStringLiteral("piattaformeGrid"));
    auto* grid = new QGridLayout(gridHost);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    // Equal stretch gives the columns the same width. In landscape a single card therefore fills
    // the left half and not the whole row.
    for (int c = 0; c < perRow; ++c)
        grid->setColumnStretch(c, 1);
    for (int i = 0; i < ordered.size(); ++i) {
        // A copy, because the callback below keeps the entry after this function and its sorted
        // list are gone.
        const PiattaformaRemota entry = ordered.at(i);
        std::function<void()> tap;
        if (!s.isLoading)
            tap = [this, entry] { selectPlatform(entry); };
        const bool used = inUso && entry.nome == *inUso;
        // Fills row by row: with two columns, index 3 goes to row 1, column 1.
        grid->addWidget(new PiattaformaCard(m_scope, entry, used, tap, gridHost), i / perRow, i % perRow);
    }
    m_listLayout->addWidget(gridHost);
    m_listLayout->addStretch(1);
}

// Selects nothing by itself: it picks the wording for the anonymous or the named case and leaves
// the switch to the callback given to the confirmation.
void PlatformSelectionBody::selectPlatform(const PiattaformaRemota& entry)
{
    QString title;
    QString text;
    if (entry.isAnonima()) {
        title = QStringLiteral("Conferma Utilizzo Anonimo");
        text = QStringLiteral("Utilizzo Anonimo: potrai provare l'app senza account, solo con le gare di test.\n"
                              "Nessun dato verr\u00e0 inviato al portale e i referti PDF riporteranno la dicitura "
                              "\"Utilizzo Anonimo\".\n\nContinuare?");
    } else {
        title = QStringLiteral("Conferma Piattaforma");
        text = QStringLiteral("Questa APP utilizzer\u00e0 la piattaforma:\n") + entry.nome
               + QStringLiteral("\n\nContinuare?");
    }
    QPointer<PlatformSelectionBody> self(this);
    // Held separately from the body, because closing the dialog in the callback may destroy the
    // body before the scope is used.
    ProviderScope* scope = &m_scope;
    OverlayDialog::confirm(this, title, text, QStringLiteral("Annulla"), QStringLiteral("Conferma"),
                           [self, scope, entry] {
                               // Only while the body is still shown.
                               if (!self)
                                   return;
                               // The dialog closes before the selection starts, so it is not left
                               // open over the screens while the session changes.
                               if (self->m_asDialog && self->m_closeDialog)
                                   self->m_closeDialog();
                               // Uses only the captured scope and entry, not `self`, which may
                               // already be null at this point. The selection runs on by itself
                               // and nothing here waits for it.
                               fireAndForget(scope->get<AuthNotifier>().selectPlatform(entry));
                           });
}

// Builds a new panel for one failure: the message in plain sight, the technical details folded
// away, and buttons to retry, copy and, when there is a log folder, open it. The caller places it
// in the list layout, and the next refreshList removes it.
QWidget* PlatformSelectionBody::buildErrorView(const ErrorePiattaforme& errore)
{
    auto* view = new QFrame(m_listArea);
    view->setObjectName(QStringLiteral("piattaformeErrore"));
    view->setAttribute(Qt::WA_StyledBackground, true);
    view->setStyleSheet(QStringLiteral("QFrame#piattaformeErrore { background: white; border-radius: 12px; }"));
    auto* col = new QVBoxLayout(view);
    col->setContentsMargins(16, 16, 16, 16);
    auto* icon = new QLabel(view);
    Icone::suEtichetta(icon, QStringLiteral("cloud_off"), 48, QColor(0x9e, 0x9e, 0x9e));
    col->addWidget(icon);
    auto* title = boldLabel(QStringLiteral("Impossibile caricare le piattaforme"), 16, view);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* message = new QLabel(errore.messaggio, view);
    message->setObjectName(QStringLiteral("piattaformeErroreMessaggio"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    col->addWidget(message);

    auto* toggle = new QToolButton(view);
    toggle->setObjectName(QStringLiteral("dettagliTecnici"));
    toggle->setText(QStringLiteral("Dettagli tecnici"));
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(Qt::RightArrow);
    col->addWidget(toggle);
    auto* details = new QPlainTextEdit(errore.dettagli, view);
    details->setObjectName(QStringLiteral("dettagliTesto"));
    details->setReadOnly(true);
    details->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    details->setMinimumHeight(140);
    details->hide();
    col->addWidget(details);
    // Both widgets belong to the same panel, and `details` as the context object ends the
    // connection when it is destroyed.
    connect(toggle, &QToolButton::toggled, details, [toggle, details](bool on) {
        details->setVisible(on);
        toggle->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    });

    auto* buttons = new QHBoxLayout();
    auto* riprova = new QPushButton(QStringLiteral("Riprova"), view);
    // Only asks for a new fetch; the panel is replaced when the provider announces a change and
    // refreshList runs.
    connect(riprova, &QPushButton::clicked, this, [this] { m_scope.get<PiattaformeProvider>().invalidate(); });
    buttons->addWidget(riprova);
    auto* copia = new QPushButton(QStringLiteral("Copia dettagli"), view);
    // Copied into the callback because `errore` refers to the provider's state, which a later
    // fetch may replace while the button still exists.
    const QString messaggio = errore.messaggio;
    const QString dettagli = errore.dettagli;
    connect(copia, &QPushButton::clicked, this, [this, messaggio, dettagli] { copiaDettagli(messaggio, dettagli); });
    buttons->addWidget(copia);
    AppLog& log = m_scope.get<AppLog>();
    // Without a log folder the button is not created at all.
    if (const auto folder = log.folderPath()) {
        auto* apri = new QPushButton(QStringLiteral("Apri cartella log"), view);
        const QString path = *folder;
        connect(apri, &QPushButton::clicked, this, [this, path] {
            // A successful opening needs no message. A failure is logged and the path is shown, in
            // the notation of the operating system.
            if (m_scope.get<UrlLauncher>().openUrl(QUrl::fromLocalFile(path)))
                return;
            m_scope.get<AppLog>().log(QStringLiteral("Apertura cartella log fallita: ") + path, QStringLiteral("LOG"));
            // Nothing on this computer opens folders: the scorer can still go there by hand.
            avvisa(QStringLiteral("Impossibile aprire la cartella dei log: nessun programma per aprire le cartelle. "
                                  "La cartella è %1")
                       .arg(QDir::toNativeSeparators(path)),
                   m_scope.clock().ms(8000));
        });
        buttons->addWidget(apri);
    }
    col->addLayout(buttons);
    return view;
}

QString PlatformSelectionBody::testoDettagli(const QString& messaggio, const QString& dettagli,
                                             const QDateTime& now, const QString& tail)
{
    // The empty strings become blank lines between the heading with its time, the message, the
    // details and the log lines. Time and log tail come in as arguments, so the text depends on
    // nothing else.
    return QStringList{QStringLiteral("Orvento - errore caricamento piattaforme"),
                       now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                       QString(),
                       messaggio,
                       QString(),
                       dettagli,
                       QString(),
                       QStringLiteral("--- ultime righe di log ---"),
                       tail}
        .join(QLatin1Char('\n'));
}

void PlatformSelectionBody::copiaDettagli(const QString& messaggio, const QString& dettagli)
{
    // Read at the moment of copying, so the text includes what was logged after the failure
    // appeared.
    const QString tail = m_scope.get<AppLog>().getTail();
    QApplication::clipboard()->setText(testoDettagli(messaggio, dettagli, m_scope.clock().now(), tail));
    avvisa(QStringLiteral("Dettagli copiati negli appunti"), m_scope.clock().ms(2000));
}

void PlatformSelectionBody::avvisa(const QString& notice, int ms)
{
    // The messenger found from this widget is preferred; the body's own label at the bottom is the
    // fallback when there is none.
    if (Messenger* messenger = Messenger::of(this)) {
        messenger->showNotice(notice, ms);
        return;
    }
    m_notice->setText(notice);
    m_notice->show();
    QPointer<QLabel> label(m_notice);
    // With the label as context, the timer's callback is dropped if the label is destroyed before
    // the time is up.
    QTimer::singleShot(ms, m_notice, [label] {
        if (label)
            label->hide();
    });
}

// --- Screen and dialog ---

PlatformSelectionScreen::PlatformSelectionScreen(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PlatformSelectionScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // No dialog and an empty close callback: confirming a platform here only starts the selection.
    m_body = new PlatformSelectionBody(scope, false, {}, this);
    layout->addWidget(m_body);
}

void PlatformSelectionScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Runs from top to bottom over the current height. The body's transparent list lets it show
    // through, and the dialog repeats the same two greys in its style sheet.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0xF5, 0xF5, 0xF5));
    g.setColorAt(1, QColor(0xE0, 0xE0, 0xE0));
    p.fillRect(rect(), g);
}

QWidget* showPlatformDialog(QWidget* context, ProviderScope& scope)
{
    auto* dialog = new OverlayDialog(context, true);
    dialog->setObjectName(QStringLiteral("platformDialog"));
    dialog->setAccessibleName(QStringLiteral("Selezionare una Piattaforma"));
    dialog->setPanelMaxWidth(900);
    dialog->panel()->setStyleSheet(QStringLiteral(
        "QFrame#overlayPanel { border-radius: 20px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
        "stop:0 #f5f5f5, stop:1 #e0e0e0); }"));
    dialog->panelLayout()->setContentsMargins(0, 0, 0, 0);
    // The body keeps this callback, so it holds a guarded pointer and does nothing once the dialog
    // is gone.
    QPointer<OverlayDialog> guard(dialog);
    auto* body = new PlatformSelectionBody(scope, true, [guard] {
        if (guard)
            guard->reject();
    }, dialog->panel());
    // The list scrolls and could shrink to almost nothing, so a minimum height keeps some cards
    // visible in the panel.
    body->setMinimumHeight(420);
    dialog->panelLayout()->addWidget(body);
    dialog->open();
    return dialog;
}
