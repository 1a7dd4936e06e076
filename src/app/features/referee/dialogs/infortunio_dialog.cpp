/*
 * Lets the scorer pick an injured player from two tabs, describe the injury and tick follow-up
 * options, then hands back a result through a coroutine. Choices live in m_stato: each control's
 * handler changes that state and calls aggiorna(), which writes it back to the widgets.
 * costruisciLista() creates the rows of the current tab and must run before aggiorna(), which
 * fills in their text and colours. Confirming stores m_risultato before accepting, and
 * showInfortunioDialog() copies it out when the dialog finishes.
 */
#include "features/referee/dialogs/infortunio_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/color_manager.h"
#include "widgets/dialog_header.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// A first-aid cross on a transparent ground: the header draws its icon in white.
QIcon iconaInfortunio()
{
    const int n = 48;
    QPixmap pm(n, n);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(6, 12, 36, 28), 5, 5);
    p.drawLine(QPointF(18, 12), QPointF(18, 7));
    p.drawLine(QPointF(18, 7), QPointF(30, 7));
    p.drawLine(QPointF(30, 7), QPointF(30, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(21, 18, 6, 16));
    p.drawRect(QRectF(16, 23, 16, 6));
    return QIcon(pm);
}

QString titoloScheda(const QString& nome, int n)
{
    return QStringLiteral("%1 (%2)").arg(nome).arg(n);
}

} // namespace

InfortunioDialog::InfortunioDialog(QWidget* context, InfortunioArgs args)
    : SetDialogFrame(context, false)
    , m_args(std::move(args))
{
    m_compatto = isCompact();
    const bool compatto = m_compatto;
    // The two player lists are computed once here, so the counts in the tab titles stay valid for
    // the life of the dialog.
    m_liste = Infortunio::buildPlayerLists(m_args.formazione, m_args.atleti);
    m_stato.liberiUtilizzabili = m_args.liberiUtilizzabili;

    const QString titolo = QStringLiteral("INFORTUNIO PER ") + m_args.nomeSquadra.toUpper();
    m_header = aggiungiIntestazione(titolo, iconaInfortunio());

    m_contenuto = new QWidget(panel());
    auto* corpo = new QVBoxLayout(m_contenuto);
    const int m = compatto ? 10 : 16;
    corpo->setContentsMargins(m, 0, m, 0);
    corpo->setSpacing(compatto ? 4 : 8);

    auto* etichetta = new QLabel(QStringLiteral("DESCRIZIONE INFORTUNIO"), m_contenuto);
    QFont fe = etichetta->font();
    fe.setPixelSize(compatto ? 11 : 12);
    fe.setBold(true);
    etichetta->setFont(fe);
    etichetta->setStyleSheet(QStringLiteral("color: #546E7A;"));
    corpo->addWidget(etichetta);
    m_descrizione = new QPlainTextEdit(m_contenuto);
    m_descrizione->setObjectName(QStringLiteral("descrizioneInfortunio"));
    m_descrizione->setAccessibleName(QStringLiteral("DESCRIZIONE INFORTUNIO"));
    // Tab moves on to the next control instead of inserting a tab character in the description.
    m_descrizione->setTabChangesFocus(true);
    QFont fd = m_descrizione->font();
    fd.setPixelSize(compatto ? 13 : 15);
    m_descrizione->setFont(fd);
    m_descrizione->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid #90A4AE; border-radius: 6px; }"
                                                "QPlainTextEdit:focus { border: 2px solid #1565C0; }"));
    const int righe = compatto ? 2 : 3;
    // The height follows the font: with a line spacing of 18 pixels, three lines give 18 * 3 + 14
    // = 68 pixels.
    m_descrizione->setFixedHeight(QFontMetrics(fd).lineSpacing() * righe + 14);
    corpo->addWidget(m_descrizione);
    // Each edit is copied into the state and the dialog refreshed, so the confirm button is
    // evaluated again at every keystroke. aggiorna() never writes to this editor, so the signal
    // does not feed back into itself.
    connect(m_descrizione, &QPlainTextEdit::textChanged, this, [this] {
        m_stato.descrizione = m_descrizione->toPlainText();
        aggiorna();
    });

    m_schede = new QTabBar(m_contenuto);
    m_schede->setObjectName(QStringLiteral("schedeInfortunio"));
    m_schede->setExpanding(true);
    m_schede->setDrawBase(true);
    m_schede->addTab(titoloScheda(QStringLiteral("IN CAMPO"), static_cast<int>(m_liste.inCampo.size())));
    m_schede->addTab(titoloScheda(QStringLiteral("PANCHINA"), static_cast<int>(m_liste.panchina.size())));
    QFont ft = m_schede->font();
    ft.setBold(true);
    ft.setPixelSize(compatto ? 12 : 14);
    m_schede->setFont(ft);
    corpo->addWidget(m_schede);
    // Connected only after both tabs are added, because adding the first tab already emits
    // currentChanged and m_listaLayout does not exist at that point. In the handler the state
    // changes first, since listaCorrente() picks the list from m_stato.tab.
    connect(m_schede, &QTabBar::currentChanged, this, [this](int i) {
        m_stato.cambiaTab(i == 1 ? Infortunio::Tab::panchina : Infortunio::Tab::inCampo);
        costruisciLista();
        aggiorna();
    });

    m_scorrimento = new QScrollArea(m_contenuto);
    m_scorrimento->setWidgetResizable(true);
    m_scorrimento->setFrameShape(QFrame::NoFrame);
    m_lista = new QWidget();
    m_lista->setObjectName(QStringLiteral("listaGiocatori"));
    // The selector names this widget, so the white background is not inherited by the rows, which
    // get their own style in aggiorna().
    m_lista->setStyleSheet(QStringLiteral("QWidget#listaGiocatori { background: white; }"));
    m_listaLayout = new QVBoxLayout(m_lista);
    m_listaLayout->setContentsMargins(0, 0, 0, 0);
    m_listaLayout->setSpacing(compatto ? 2 : 4);
    // The scroll area takes ownership of m_lista here, which is why it was created without a
    // parent.
    m_scorrimento->setWidget(m_lista);
    corpo->addWidget(m_scorrimento, 1);

    auto* fondo = new QHBoxLayout();
    fondo->setSpacing(compatto ? 6 : 12);
    const auto opzione = [this, compatto](const QString& testo) {
        auto* c = new QCheckBox(testo, m_contenuto);
        QFont f = c->font();
        f.setPixelSize(compatto ? 12 : 14);
        c->setFont(f);
        return c;
    };
    m_sostituzione = opzione(QStringLiteral("Esegui Sostituzione"));
    m_liberoOut = opzione(QStringLiteral("Esegui Libero Out"));
    m_ridesignazione = opzione(QStringLiteral("Ridesignazione"));
    m_scambio = opzione(QStringLiteral("Esegui Scambio Libero"));
    for (QCheckBox* c : {m_sostituzione, m_liberoOut, m_ridesignazione, m_scambio})
        fondo->addWidget(c);
    // The four options use clicked rather than toggled: aggiorna() calls setChecked(), which emits
    // toggled when the value changes and would run the handlers again. The state decides the final
    // tick, whatever the click itself did to the box.
    connect(m_sostituzione, &QCheckBox::clicked, this, [this] { m_stato.toggleSostituzione(); aggiorna(); });
    connect(m_liberoOut, &QCheckBox::clicked, this, [this] { m_stato.toggleLiberoOut(); aggiorna(); });
    connect(m_ridesignazione, &QCheckBox::clicked, this, [this] { m_stato.toggleRidesignazione(); aggiorna(); });
    connect(m_scambio, &QCheckBox::clicked, this, [this] { m_stato.toggleScambioLibero(); aggiorna(); });
    fondo->addStretch(1);
    m_annulla = new QPushButton(QStringLiteral("Annulla"), m_contenuto);
    m_annulla->setAutoDefault(false);
    AppTheme::bottoneTesto(m_annulla);
    m_conferma = SetDialogs::bottone(QStringLiteral("Conferma"), ColorManager::appBlue().name(), m_contenuto, compatto);
    fondo->addWidget(m_annulla);
    fondo->addWidget(m_conferma);
    corpo->addLayout(fondo);
    connect(m_annulla, &QPushButton::clicked, this, [this] { reject(); });
    // The result is stored before accept() because the finished handler in showInfortunioDialog()
    // reads it from the dialog. When the state yields no result, the dialog stays open.
    connect(m_conferma, &QPushButton::clicked, this, [this] {
        m_risultato = m_stato.risultato();
        if (m_risultato)
            accept();
    });

    panelLayout()->addWidget(m_contenuto, 1);
    // The rows must exist before aggiorna() can fill them, and dimensiona() needs m_header and
    // m_contenuto, both set above.
    costruisciLista();
    aggiorna();
    dimensiona();
    m_descrizione->setFocus();
}

const QList<Infortunio::PlayerInfo>& InfortunioDialog::listaCorrente() const
{
    // Returns a reference into m_liste, which is not rebuilt after construction, so callers can
    // iterate over it while refreshing the rows.
    return m_stato.tab == Infortunio::Tab::inCampo ? m_liste.inCampo : m_liste.panchina;
}

QLabel* InfortunioDialog::testoRiga(int numero) const
{
    return m_testi.value(numero);
}

// Replaces all the rows with those of the current tab. The labels are created without text or
// colours, so a call to aggiorna() has to follow.
void InfortunioDialog::costruisciLista()
{
    // takeAt() hands over the layout item but not its widget, so the two are released separately;
    // a stretch item has no widget. The widgets go through deleteLater() and may outlive this call
    // for a moment, hence the maps are cleared at once so that no lookup returns an old row.
    while (QLayoutItem* item = m_listaLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_righe.clear();
    m_cerchi.clear();
    m_testi.clear();
    m_vuoto = nullptr;
    const QList<Infortunio::PlayerInfo>& lista = listaCorrente();
    if (lista.isEmpty()) {
        m_vuoto = new QLabel(QStringLiteral("Nessun giocatore"), m_lista);
        m_vuoto->setAlignment(Qt::AlignCenter);
        m_vuoto->setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: %1px; padding: 16px;").arg(m_compatto ? 13 : 15));
        m_listaLayout->addWidget(m_vuoto);
        m_listaLayout->addStretch(1);
        return;
    }
    const int diametro = m_compatto ? 26 : 34;
    for (const Infortunio::PlayerInfo& p : lista) {
        auto* riga = new QWidget(m_lista);
        riga->setObjectName(QStringLiteral("rigaGiocatore"));
        // Makes the plain QWidget paint the background that its style sheet sets, which is how the
        // selected row is highlighted.
        riga->setAttribute(Qt::WA_StyledBackground, true);
        riga->setCursor(Qt::PointingHandCursor);
        riga->setAccessibleName(QStringLiteral("Maglia %1").arg(p.numero));
        auto* h = new QHBoxLayout(riga);
        h->setContentsMargins(m_compatto ? 4 : 8, m_compatto ? 2 : 4, m_compatto ? 4 : 8, m_compatto ? 2 : 4);
        h->setSpacing(m_compatto ? 6 : 10);
        auto* cerchio = new QLabel(QString::number(p.numero), riga);
        cerchio->setAlignment(Qt::AlignCenter);
        cerchio->setFixedSize(diametro, diametro);
        auto* testo = new QLabel(riga);
        testo->setTextFormat(Qt::RichText);
        h->addWidget(cerchio);
        h->addWidget(testo, 1);
        // The labels cover most of the row and receive the mouse events themselves, so the filter
        // is installed on them as well as on the row.
        riga->installEventFilter(this);
        testo->installEventFilter(this);
        cerchio->installEventFilter(this);
        m_righe.insert(p.numero, riga);
        m_cerchi.insert(p.numero, cerchio);
        m_testi.insert(p.numero, testo);
        m_listaLayout->addWidget(riga);
    }
    m_listaLayout->addStretch(1);
}

// Builds the row as rich text, in the order name, birth year, libero mark, age tags, captain's
// letter, leaving out the parts that do not apply. Names, tags and the captain's letter are
// escaped so that characters such as "<" or "&" show as text rather than being read as markup.
QString InfortunioDialog::testoGiocatore(const Infortunio::PlayerInfo& p, bool selezionato) const
{
    QString s = selezionato ? QStringLiteral("<b>%1</b>").arg(p.nome.toHtmlEscaped()) : p.nome.toHtmlEscaped();
    if (p.annoNascita)
        s += QStringLiteral(" <span style=\"color:#607D8B;\">(%1)</span>").arg(*p.annoNascita);
    if (p.libero1 || p.libero2)
        s += QStringLiteral(" <b style=\"color:#00796B;\">%1</b>").arg(p.libero1 ? QStringLiteral("L1") : QStringLiteral("L2"));
    const QString tags = Infortunio::categoriaTags(p.annoNascita, m_args.regole, m_args.dataGara);
    if (!tags.isEmpty())
        s += QStringLiteral(" <b style=\"color:#6A1B9A;\">%1</b>").arg(tags.toHtmlEscaped());
    if (p.capitano)
        s += QStringLiteral(" <b style=\"color:#EF6C00;\">(%1)</b>").arg(m_args.letteraCapitano.toHtmlEscaped());
    return s;
}

// Brings the visible rows, the options and the confirm button in line with m_stato. It is called
// after every change of state and only touches existing widgets, so it never adds or removes rows.
void InfortunioDialog::aggiorna()
{
    // Must match the circle size used in costruisciLista(): half of it is the corner radius, so 34
    // gives 17 and a full circle.
    const int diametro = m_compatto ? 26 : 34;
    for (const Infortunio::PlayerInfo& p : listaCorrente()) {
        const bool sel = m_stato.selezionato == p.numero;
        if (QLabel* t = m_testi.value(p.numero)) {
            t->setText(testoGiocatore(p, sel));
            t->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; background: transparent; }").arg(m_compatto ? 13 : 15));
        }
        if (QLabel* c = m_cerchi.value(p.numero)) {
            c->setStyleSheet(QStringLiteral("QLabel { border-radius: %1px; font-weight: bold; font-size: %2px; %3 }")
                                 .arg(diametro / 2)
                                 .arg(m_compatto ? 12 : 14)
                                 .arg(sel ? QStringLiteral("background: #1565C0; color: white;")
                                          : QStringLiteral("background: #E0E0E0; color: #212121;")));
        }
        if (QWidget* r = m_righe.value(p.numero)) {
            r->setStyleSheet(sel ? QStringLiteral("QWidget#rigaGiocatore { background: #E3F2FD; border-radius: 6px; }")
                                 : QStringLiteral("QWidget#rigaGiocatore { background: transparent; }"));
        }
    }
    // The options depend on the mode. Outside libero mode only the substitution shows. In libero
    // mode "Esegui Libero Out" shows together with either the re-designation or the exchange,
    // never both, as offreRidesignazione() decides.
    const bool libero = m_stato.modoLibero;
    m_sostituzione->setVisible(!libero);
    m_sostituzione->setEnabled(m_stato.sostituzioneAbilitata);
    m_sostituzione->setChecked(m_stato.sostituzione);
    m_liberoOut->setVisible(libero);
    m_liberoOut->setChecked(m_stato.liberoOut);
    m_ridesignazione->setVisible(libero && m_stato.offreRidesignazione());
    m_ridesignazione->setChecked(m_stato.ridesignazione);
    m_scambio->setVisible(libero && !m_stato.offreRidesignazione());
    m_scambio->setChecked(m_stato.scambioLibero);
    m_conferma->setEnabled(m_stato.canConfirm());
}

// Looks the number up in the current tab only; a shirt that is not listed there changes nothing.
void InfortunioDialog::tocca(int numero)
{
    for (const Infortunio::PlayerInfo& p : listaCorrente()) {
        if (p.numero == numero) {
            m_stato.tocca(p);
            aggiorna();
            return;
        }
    }
}

bool InfortunioDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The type is checked before the cast because only mouse events may be treated as QMouseEvent.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // A release on the row or on either of its labels counts as a tap on that player. tocca()
        // leaves the maps unchanged, so the iterator stays valid.
        for (auto it = m_righe.cbegin(); it != m_righe.cend(); ++it) {
            if (watched == it.value() || watched == m_testi.value(it.key()) || watched == m_cerchi.value(it.key())) {
                tocca(it.key());
                // Consuming the event keeps a release on a label from travelling up to the row,
                // whose filter would handle the same tap a second time.
                return true;
            }
        }
    }
    return SetDialogFrame::eventFilter(watched, event);
}

// Sizes the panel as a share of the host window. The content height is what remains after the
// header, the layout spacing and the bottom margin: in a 1000 pixel high window in normal mode,
// 850 less those three. The list takes up the slack through its stretch.
void InfortunioDialog::dimensiona()
{
    if (!host())
        return;
    const QSize finestra = host()->size();
    const double fl = m_compatto ? 0.70 : 0.50;
    // High enough that the six players on court are all in view on a common laptop screen.
    const double fa = m_compatto ? 0.92 : 0.85;
    const int altezza = static_cast<int>(finestra.height() * fa) - m_header->sizeHint().height()
        - panelLayout()->spacing() - panelLayout()->contentsMargins().bottom();
    // The floor of 120 pixels keeps the height positive in a very low window.
    m_contenuto->setFixedHeight(std::max(120, altezza));
    setPanelWidth(static_cast<int>(finestra.width() * fl));
}

void InfortunioDialog::resizeEvent(QResizeEvent* event)
{
    // The new size is set first, so the base class handles the event with the panel already
    // resized.
    dimensiona();
    SetDialogFrame::resizeEvent(event);
}

// The arguments are taken by value because a coroutine copies them into its frame, where they
// outlive the caller's variables across the wait.
QCoro::Task<std::optional<InfortunioResult>>
showInfortunioDialog(QWidget* contesto, QString nomeSquadra, QList<Formazione> formazione,
                     QList<AtletaConPersona> atleti, QString letteraCapitano, int liberiUtilizzabili,
                     QList<RegolaAtleti> regole, std::optional<QDate> dataGara)
{
    if (!contesto)
        co_return std::nullopt;
    InfortunioArgs args;
    args.nomeSquadra = nomeSquadra;
    args.formazione = formazione;
    args.atleti = atleti;
    args.letteraCapitano = letteraCapitano;
    args.liberiUtilizzabili = liberiUtilizzabili;
    args.regole = regole;
    args.dataGara = dataGara;
    // Shared between the finished handler and this coroutine, so the answer survives the dialog,
    // which deletes itself. It starts empty and is filled only on acceptance, so every other way
    // of closing returns none.
    auto esito = std::make_shared<std::optional<InfortunioResult>>();
    QPointer<InfortunioDialog> dialog = new InfortunioDialog(contesto, std::move(args));
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [d = dialog.data(), esito](int r) {
        if (r == QDialog::Accepted)
            *esito = d->risultato();
        d->deleteLater();
    });
    // open() returns at once, so the wait happens in the co_await below and the event loop keeps
    // running meanwhile.
    dialog->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(dialog.data()));
    co_return *esito;
}
