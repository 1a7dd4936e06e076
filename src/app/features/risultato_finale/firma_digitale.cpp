/*
 * Leads the user through the digital signature of a match, as a conversation steered by the
 * server. eseguiFirmaDigitale checks that no other signature is running, that the device is online
 * and that no synchronisation is pending, then calls the service in a loop. Each answer ends the
 * loop or asks for credentials or a one-time code, which chiediAliasPin and chiediOtp collect for
 * the next call. Server texts in those two dialogs pass through messaggioServer, which rebuilds
 * them as limited rich text. A single flag for the whole program marks the run, and widgets are
 * held by guarded pointers because they may vanish during a wait.
 */
#include "features/risultato_finale/firma_digitale.h"

#include "core/network/sync_service.h"
#include "features/auth/overlay_dialog.h"
#include "features/referee/dialogs/set_dialog_frame.h"
#include "providers/provider_scope.h"
#include "widgets/busy_indicator.h"
#include "widgets/dialog_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace FirmaDigitale {

namespace {

// Shared by the whole program, so one signature at a time can run, whatever window starts it.
bool g_inCorso = false;

const QString kRossoScuro = QStringLiteral("#B71C1C");

// The arguments are taken by value because the coroutine keeps them in its own frame while the
// notice is open.
QCoro::Task<void> avviso(QPointer<QWidget> contesto, QString testo)
{
    co_await SetDialogs::avviso(contesto, QStringLiteral("Firma digitale"), testo);
}

bool piccolo(QWidget* contesto)
{
    // Without a window a size of 1280 by 800 is assumed, which counts as large. A window of 700 by
    // 500 is large as well; 699 in width or 499 in height makes it small.
    const QSize f = contesto && contesto->window() ? contesto->window()->size() : QSize(1280, 800);
    return f.width() < 700 || f.height() < 500;
}

// The frame of the two dialogs: at most 460 wide, draggable by its header, whose close button
// closes it without a result; the body scrolls, the buttons stand at the right.
class ModaleFirmaDigitale : public SetDialogFrame {
public:
    // Builds an empty frame that the caller fills in order: the message, the fields, then
    // fineCorpo(). The error label is created here but joins the layout only in fineCorpo(), which
    // places it below the fields.
    ModaleFirmaDigitale(QWidget* contesto, const QString& titolo)
        : SetDialogFrame(contesto, false)
    {
        setAccessibleName(titolo);
        const bool p = piccolo(contesto);
        setPanelWidth(460);
        if (p)
            panel()->setStyleSheet(QStringLiteral("QFrame#setDialogPanel { background: white; border: 1px solid #74777f; border-radius: 8px; }"));
        DialogHeaderOptions o;
        o.title = titolo;
        o.compact = p;
        o.onClose = [this] { reject(); };
        panelLayout()->addWidget(draggableHeader(new DialogHeader(o, panel())));
        auto* corpo = new QWidget(panel());
        corpoLayout = new QVBoxLayout(corpo);
        const int m = p ? 12 : 20;
        corpoLayout->setContentsMargins(m, m, m, 0);
        corpoLayout->setSpacing(0);
        corpo->setObjectName(QStringLiteral("corpoFirmaDigitale"));
        corpo->setStyleSheet(QStringLiteral("QWidget#corpoFirmaDigitale { background: white; }"));
        scroll = new QScrollArea(panel());
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // With a resizable body and no horizontal bar, long texts wrap to the panel's width and
        // the body scrolls only downwards.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(corpo);
        panelLayout()->addWidget(scroll, 1);
        azioni = new QHBoxLayout();
        azioni->setContentsMargins(m, 0, m, 0);
        azioni->setSpacing(8);
        // The stretch goes in first, so the buttons added later gather at the right in the order
        // of the calls.
        azioni->addStretch(1);
        panelLayout()->addLayout(azioni);
        errore = new QLabel(corpo);
        errore->setObjectName(QStringLiteral("erroreFirmaDigitale"));
        // Plain text keeps characters such as "<" in an error from being read as markup.
        errore->setTextFormat(Qt::PlainText);
        errore->setWordWrap(true);
        errore->setStyleSheet(QStringLiteral("color: #D32F2F; margin-top: 12px;"));
        errore->hide();
    }
    QPushButton* bottone(const QString& testo, bool blu)
    {
        auto* b = SetDialogs::bottone(testo, blu ? QStringLiteral("#1565C0") : QString(), panel(), false);
        azioni->addWidget(b);
        return b;
    }
    // The text is shown as rich text, so callers pass it through messaggioServer first, which
    // escapes whatever is not markup of its own.
    void messaggio(const QString& html)
    {
        auto* l = new QLabel(html, panel());
        l->setObjectName(QStringLiteral("messaggioServer"));
        l->setTextFormat(Qt::RichText);
        l->setWordWrap(true);
        corpoLayout->addWidget(l);
        corpoLayout->addSpacing(16);
    }
    void mostraErrore(const QString& testo)
    {
        errore->setText(testo);
        // An empty text hides the line, which then takes no room in the body.
        errore->setVisible(!testo.isEmpty());
    }
    // Has to be the last call on the body: anything added after it would land below the error line
    // and the stretch, and would not count in the height.
    void fineCorpo()
    {
        corpoLayout->addWidget(errore);
        corpoLayout->addStretch(1);
        // The body asks for its whole height (the error line included); the window's height
        // bounds it and the body scrolls.
        const int altezza = corpoLayout->parentWidget()->sizeHint().height() + errore->sizeHint().height() + 12;
        // The error label is still hidden and the layout leaves it out of its own size, so its
        // height is added by hand with 12 for its top margin. A body of 300 with a label of 20
        // gives 332; a body of 340 would give 372 and is held at 360.
        scroll->setMinimumHeight(std::min(altezza, 360));
    }
    QScrollArea* scroll = nullptr;
    QVBoxLayout* corpoLayout = nullptr;
    QHBoxLayout* azioni = nullptr;
    QLabel* errore = nullptr;
};

// An eye, drawn here (the style has none).
QIcon iconaOcchio()
{
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x42, 0x42, 0x42), 3));
    // Two mirrored curves between (4, 20) and (36, 20). A quadratic curve goes only halfway to its
    // control point, so the outline spans 12 to 28 in height and the pupil, from 14 to 26, fits
    // inside.
    QPainterPath occhio;
    occhio.moveTo(4, 20);
    occhio.quadTo(20, 4, 36, 20);
    occhio.quadTo(20, 36, 4, 20);
    p.drawPath(occhio);
    p.setBrush(QColor(0x42, 0x42, 0x42));
    p.drawEllipse(QPointF(20, 20), 6, 6);
    return QIcon(pm);
}

QLineEdit* campoCifre(QWidget* parent, const QString& nome)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setAccessibleName(nome);
    e->setMaxLength(8);
    // The pattern accepts fewer than 8 digits on purpose of the Enter key: QLineEdit sends
    // returnPressed only for acceptable input, so a short code still reaches the check that
    // explains what is missing.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,8}")), e));
    return e;
}

QLabel* etichettaCampo(const QString& testo, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(testo, parent);
    l->setBuddy(buddy);
    return l;
}

// Runs a call under a waiting dialog that neither a click outside nor Escape closes.
template <typename T>
QCoro::Task<T> conAttesa(QPointer<QWidget> contesto, QCoro::Task<T> chiamata)
{
    // Without a context the call runs with no waiting dialog. The guarded pointer matters because
    // the dialog may be destroyed with its parent before the call ends.
    QPointer<OverlayDialog> attesa;
    if (contesto) {
        attesa = new OverlayDialog(contesto, false);
        attesa->setObjectName(QStringLiteral("attesaInfoCert"));
        attesa->setAccessibleName(QStringLiteral("In attesa di risposta da InfoCert..."));
        auto* riga = new QHBoxLayout();
        riga->addWidget(new BusyIndicator(28, attesa->panel()));
        riga->addWidget(new QLabel(QStringLiteral("In attesa di risposta da InfoCert..."), attesa->panel()), 1);
        attesa->panelLayout()->addLayout(riga);
        attesa->open();
    }
    // The result is kept so that the waiting dialog can be closed before the caller goes on and
    // opens its own.
    T r = co_await std::move(chiamata);
    if (attesa)
        attesa->done(QDialog::Accepted);
    co_return r;
}

} // namespace

bool inCorso()
{
    return g_inCorso;
}

QString entita(QString t)
{
    t.replace(QStringLiteral("&deg;"), QStringLiteral("°"));
    t.replace(QStringLiteral("&egrave;"), QStringLiteral("è"));
    t.replace(QStringLiteral("&agrave;"), QStringLiteral("à"));
    t.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    // The ampersand is decoded last. Done earlier, "&amp;egrave;" would become "&egrave;" and then
    // "è", while it stands for the literal text "&egrave;".
    t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return t;
}

// Makes rich text whose only tags are the bold and line break written here. A text that sounds
// like an error and has no span is highlighted whole, so "PIN errato" becomes all bold red. Other
// texts are cut into tags and plain pieces, and a span that mentions a colour or bold highlights
// the pieces inside it.
QString messaggioServer(const QString& m)
{
    static const QRegularExpression reErrore(QStringLiteral("non (è |&egrave; )?corrett|impossibile|non valid|errat"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression reBr(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression reTag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression rePezzi(QStringLiteral("<[^>]*>|[^<]+"));
    // Escaping comes before the line breaks are inserted, or the "<br>" tags would be escaped too
    // and shown as text.
    auto evidenza = [](const QString& testo) {
        return QStringLiteral("<b style='color:#B71C1C'>") + testo.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))
               + QStringLiteral("</b>");
    };
    if (reErrore.match(m).hasMatch() && !m.contains(QLatin1String("<span"))) {
        QString t = m;
        // Line breaks become newlines before the tags are removed, which would otherwise lose
        // them; evidenza turns them back into tags.
        t.replace(reBr, QStringLiteral("\n"));
        t.remove(reTag);
        // Entities are decoded before evidenza escapes the text. In the other order "&egrave;"
        // would reach the screen as those letters.
        return evidenza(entita(t.trimmed()));
    }
    QString out;
    // Tells whether the current piece lies in a highlighted span. There is no nesting count: each
    // opening span sets it anew and each closing one clears it. "Codice <span
    // style='color:red'>123</span> ok" gives bold for "123" only.
    bool acceso = false;
    auto it = rePezzi.globalMatch(m);
    while (it.hasNext()) {
        const QString pezzo = it.next().captured(0);
        if (pezzo.startsWith(QLatin1Char('<'))) {
            const QString basso = pezzo.toLower();
            if (basso.startsWith(QLatin1String("<br")))
                out += QStringLiteral("<br>");
            else if (basso.startsWith(QLatin1String("<span")))
                acceso = pezzo.contains(QLatin1String("color")) || pezzo.contains(QLatin1String("bold"));
            else if (basso.startsWith(QLatin1String("</span")))
                acceso = false;
            // Tags never reach the output themselves; those other than line breaks and spans
            // vanish while the text between them stays.
            continue;
        }
        const QString testo = entita(pezzo);
        out += acceso ? evidenza(testo) : testo.toHtmlEscaped();
    }
    return out;
}

// An empty result means valid input. Both checks run, so alias "ABC" with PIN "1234" gives two
// lines at once; the alias needs at least 10 characters after trimming.
QString erroreAliasPin(const QString& alias, const QString& pin)
{
    static const QRegularExpression reCifre(QStringLiteral("^\\d{8}$"));
    QStringList errori;
    if (alias.trimmed().size() < 10)
        errori << QStringLiteral("- Inserire un ALIAS valido");
    if (!reCifre.match(pin.trimmed()).hasMatch())
        errori << QStringLiteral("- Inserire il PIN di 8 cifre");
    return errori.join(QLatin1Char('\n'));
}

// As with erroreAliasPin, an empty result means that the code is accepted.
QString erroreOtp(const QString& otp)
{
    static const QRegularExpression reCifre(QStringLiteral("^\\d{8}$"));
    return reCifre.match(otp.trimmed()).hasMatch() ? QString() : QStringLiteral("Inserire codice OTP di 8 cifre");
}

// Completes with a checked, trimmed pair, or with nothing when the user cancels or closes the
// dialog. The given alias and PIN only fill in the fields and can be edited.
QCoro::Task<std::optional<AliasPin>> chiediAliasPin(QWidget* contesto, std::optional<QString> messaggio,
                                                    std::optional<QString> alias, std::optional<QString> pin)
{
    if (!contesto)
        co_return std::nullopt;
    QPointer<ModaleFirmaDigitale> d = new ModaleFirmaDigitale(contesto, QStringLiteral("Credenziali InfoCert"));
    d->setObjectName(QStringLiteral("dialogAliasPin"));
    QWidget* corpo = d->corpoLayout->parentWidget();
    if (messaggio && !messaggio->isEmpty())
        d->messaggio(messaggioServer(*messaggio));
    auto* campoAlias = new QLineEdit(alias.value_or(QString()), corpo);
    campoAlias->setObjectName(QStringLiteral("Alias"));
    campoAlias->setAccessibleName(QStringLiteral("Alias"));
    d->corpoLayout->addWidget(etichettaCampo(QStringLiteral("Alias"), campoAlias, corpo));
    d->corpoLayout->addWidget(campoAlias);
    d->corpoLayout->addSpacing(12);
    auto* campoPin = campoCifre(corpo, QStringLiteral("PIN (8 cifre)"));
    campoPin->setText(pin.value_or(QString()));
    campoPin->setEchoMode(QLineEdit::Password);
    auto* occhio = new QToolButton(corpo);
    occhio->setIcon(iconaOcchio());
    occhio->setToolTip(QStringLiteral("Mostra PIN"));
    occhio->setAccessibleName(QStringLiteral("Mostra PIN"));
    // The tooltip and the accessible name tell what the next click does, so both change with the
    // echo mode.
    QObject::connect(occhio, &QToolButton::clicked, campoPin, [campoPin, occhio] {
        const bool mostra = campoPin->echoMode() == QLineEdit::Password;
        campoPin->setEchoMode(mostra ? QLineEdit::Normal : QLineEdit::Password);
        const QString t = mostra ? QStringLiteral("Nascondi PIN") : QStringLiteral("Mostra PIN");
        occhio->setToolTip(t);
        occhio->setAccessibleName(t);
    });
    d->corpoLayout->addWidget(etichettaCampo(QStringLiteral("PIN (8 cifre)"), campoPin, corpo));
    auto* rigaPin = new QHBoxLayout();
    rigaPin->addWidget(campoPin, 1);
    rigaPin->addWidget(occhio);
    d->corpoLayout->addLayout(rigaPin);
    d->fineCorpo();
    auto* annulla = d->bottone(QStringLiteral("Annulla"), false);
    auto* invia = d->bottone(QStringLiteral("Invia"), true);
    // The dialog deletes itself on closing, so the answer lives outside it, shared by the handler
    // that writes it and the coroutine that reads it.
    auto risultato = std::make_shared<std::optional<AliasPin>>();
    // Runs for both the button and Enter in the PIN field. The answer is written only after the
    // check passes; on an error the dialog stays open with the typed text.
    auto conferma = [d, campoAlias, campoPin, risultato] {
        const QString a = campoAlias->text().trimmed(), p = campoPin->text().trimmed();
        const QString e = erroreAliasPin(a, p);
        if (!e.isEmpty()) {
            d->mostraErrore(e);
            return;
        }
        *risultato = AliasPin{a, p};
        d->accept();
    };
    QObject::connect(annulla, &QPushButton::clicked, d.data(), &QDialog::reject);
    QObject::connect(invia, &QPushButton::clicked, d.data(), conferma);
    QObject::connect(campoPin, &QLineEdit::returnPressed, d.data(), conferma);
    // Enter in the alias field moves on to the PIN instead of sending a form that is half filled.
    QObject::connect(campoAlias, &QLineEdit::returnPressed, campoPin, [campoPin] { campoPin->setFocus(); });
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
    if (campoAlias->text().isEmpty())
        campoAlias->setFocus();
    // From here on the dialog and its fields may be gone, so only risultato is read.
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(d.data()));
    co_return *risultato;
}

// Has three outcomes: nothing when cancelled or closed, a code of 8 digits, or the word "RIMANDA"
// when a new code is asked for. The word cannot be mistaken for a code, since erroreOtp lets only
// digits through.
QCoro::Task<std::optional<QString>> chiediOtp(QWidget* contesto, std::optional<QString> messaggio)
{
    if (!contesto)
        co_return std::nullopt;
    QPointer<ModaleFirmaDigitale> d = new ModaleFirmaDigitale(contesto, QStringLiteral("Codice OTP"));
    d->setObjectName(QStringLiteral("dialogOtp"));
    QWidget* corpo = d->corpoLayout->parentWidget();
    d->messaggio(messaggioServer(messaggio && !messaggio->isEmpty() ? *messaggio
                                                                   : QStringLiteral("Inserire il codice OTP ricevuto per SMS")));
    auto* campo = campoCifre(corpo, QStringLiteral("OTP (8 cifre)"));
    campo->setAlignment(Qt::AlignCenter);
    QFont f = campo->font();
    f.setPixelSize(28);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    campo->setFont(f);
    d->corpoLayout->addWidget(etichettaCampo(QStringLiteral("OTP (8 cifre)"), campo, corpo));
    d->corpoLayout->addWidget(campo);
    d->fineCorpo();
    auto* rimanda = d->bottone(QStringLiteral("Rimanda OTP"), false);
    auto* annulla = d->bottone(QStringLiteral("Annulla"), false);
    auto* conferma = d->bottone(QStringLiteral("Conferma"), true);
    auto risultato = std::make_shared<std::optional<QString>>();
    auto confermaFn = [d, campo, risultato] {
        const QString e = erroreOtp(campo->text());
        if (!e.isEmpty()) {
            d->mostraErrore(e);
            return;
        }
        *risultato = campo->text().trimmed();
        d->accept();
    };
    // Asking for a new code skips the check, because the field may well be empty then.
    QObject::connect(rimanda, &QPushButton::clicked, d.data(), [d, risultato] {
        *risultato = QStringLiteral("RIMANDA");
        d->accept();
    });
    QObject::connect(annulla, &QPushButton::clicked, d.data(), &QDialog::reject);
    QObject::connect(conferma, &QPushButton::clicked, d.data(), confermaFn);
    QObject::connect(campo, &QLineEdit::returnPressed, d.data(), confermaFn);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
    campo->setFocus();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(d.data()));
    co_return *risultato;
}

// Completes with true only when the server answers elaboraGaraTerminata; refusals, errors,
// cancelled dialogs and a vanished context give false. The arguments are taken by value since the
// coroutine uses them across many waits.
QCoro::Task<bool> eseguiFirmaDigitale(QString matricola, QString nome, QWidget* contestoRaw, Gara gara,
                                      ProviderScope& scope)
{
    QPointer<QWidget> contesto(contestoRaw);
    if (g_inCorso) {
        co_await avviso(contesto, QStringLiteral("ATTENDERE PREGO\nIn attesa di risposta da InfoCert"));
        co_return false;
    }
    SyncService& sync = scope.get<SyncService>();
    if (sync.isOffline()) {
        co_await avviso(contesto, QStringLiteral("ATTENZIONE!\nPer la firma digitale è necessario disporre di una linea "
                                                 "dati attiva"));
        co_return false;
    }
    const auto pendenti = sync.contaSincronizzazioniPendenti(gara.id);
    if (!contesto)
        co_return false;
    // A count that cannot be read is treated like pending work, and ok() is tested before the
    // value is used. A single pending synchronisation is enough to stop.
    if (!pendenti.ok() || *pendenti >= 1) {
        co_await avviso(contesto, QStringLiteral("ATTENZIONE!\nPer la firma digitale è necessario attendere che tutte le "
                                                 "sincronizzazioni col server siano terminate"));
        co_return false;
    }
    // Raised only after the checks above, so a second attempt that is turned away does not clear
    // the flag of the running one. The guard object lowers it on every way out of the coroutine,
    // exceptions included.
    g_inCorso = true;
    struct Reset {
        ~Reset() { g_inCorso = false; }
    } reset;
    // All three are empty for the first call. Later rounds carry either alias and PIN or the code,
    // never both.
    std::optional<QString> alias, pin, otp;
    // The service may be destroyed while a dialog is open, so each round tests this pointer before
    // calling.
    QPointer<SyncService> syncVivo(&sync);
    // A full run may go like this: an empty call gets richiestaAliasPin, the call with alias and
    // PIN gets richiestaOtp, and the call with the code gets elaboraGaraTerminata. The number of
    // rounds has no limit; the server or the user ends it.
    while (true) {
        if (!syncVivo)
            co_return false;
        const SyncGaraRef rif = gara;
        const FirmaDigitaleEsito esito =
            co_await conAttesa(contesto, syncVivo->firmaDigitale(rif, nome, matricola, alias, pin, otp));
        // Covers a call that brought no usable answer, and must come before esito.risposta is
        // read. The user has to start again from the beginning.
        if (!esito.ok()) {
            if (contesto)
                co_await avviso(contesto, QStringLiteral("Si è verificato un errore.\nSi prega di riprovare"));
            co_return false;
        }
        // Once the context is gone the result is false, even if the answer was the successful one.
        if (!contesto)
            co_return false;
        // The reference points into esito, which lives until the end of this round and so stays
        // valid while the dialogs below are open.
        const FirmaDigitaleRisposta& r = *esito.risposta;
        switch (r.azione) {
        case FirmaDigitaleAzione::elaboraGaraTerminata:
            co_return true;
        case FirmaDigitaleAzione::errore: {
            // Named first: a temporary inside a co_await expression is destroyed twice by this compiler.
            const QString testo = r.messaggio && !r.messaggio->isEmpty() ? *r.messaggio : QStringLiteral("Errore firma digitale");
            co_await avviso(contesto, testo);
            co_return false;
        }
        case FirmaDigitaleAzione::richiestaOtp: {
            const auto codice = co_await chiediOtp(contesto.data(), r.messaggio);
            if (!codice || !contesto)
                co_return false;
            // The credentials are dropped once the server has moved on to the code. After
            // "RIMANDA" the code is empty too, so the next call has the same arguments as the
            // first.
            alias.reset();
            pin.reset();
            otp = *codice == QLatin1String("RIMANDA") ? std::nullopt : std::optional<QString>(*codice);
            break;
        }
        case FirmaDigitaleAzione::richiestaAliasPin: {
            // Values sent back by the server fill in the dialog, so the user can correct them
            // instead of typing them again.
            const auto credenziali = co_await chiediAliasPin(contesto.data(), r.messaggio, r.alias, r.pin);
            if (!credenziali || !contesto)
                co_return false;
            alias = credenziali->alias;
            pin = credenziali->pin;
            // An earlier code does not go along with new credentials.
            otp.reset();
            break;
        }
        }
    }
}

} // namespace FirmaDigitale
