/*
 * Builds a service screen for the current match: it shows the match as JSON, lists, sends and
 * deletes its queued synchronisations, shows its notes, deletes the match and lists logged app
 * errors. The state lives in member fields; an action changes them and then calls costruisci,
 * which throws the old widgets away and builds new ones from the fields. Only the queue panel
 * survives a rebuild. Slow actions are coroutines started with fireAndForget, so after a wait they
 * check through a QPointer that the screen still exists before touching it. Database failures
 * reach the user as notices or leave the screen as it was.
 */
#include "features/utility/utility_screen.h"

#include "features/utility/coda_sincro_vista.h"
#include "features/utility/colori_utility.h"

#include "core/database/database_helper.h"
#include "core/documents/gara_json_export.h"
#include "core/documents/ordered_json.h"
#include "core/utils/error_logger.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/testo_archivio.h"
#include "features/auth/piattaforme_provider.h"
#include "providers/auth_provider.h"
#include "providers/gara_provider.h"
#include "providers/gare_provider.h"
#include "providers/provider_scope.h"
#include "core/constants/app_constants.h"
#include "core/network/api_client.h"
#include "core/network/endpoints.h"
#include "core/network/sync_items.h"
#include "core/theme/icone.h"
#include "widgets/login_guard.h"
#include "features/auth/overlay_dialog.h"
#include "features/referee/dialogs/set_dialog_frame.h"
#include "providers/config_provider.h"
#include "router/app_router.h"
#include "widgets/messenger.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcorotimer.h>

#include <stdexcept>

namespace {

using namespace ColoriUtility;

// The object name stays fixed while the text, and the accessible name copied from it, may change
// with the state, as with "JSON Gara" and "JSON Gara…". Code that looks a button up should use the
// object name.
QPushButton* bottone(const QString& testo, QWidget* parent, const QString& nome)
{
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(nome);
    b->setAccessibleName(testo);
    b->setMinimumHeight(36);
    return b;
}

QLabel* testoMono(const QString& t, QWidget* parent)
{
    auto* l = new QLabel(t, parent);
    l->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setWordWrap(true);
    return l;
}

// A missing column and a NULL both come back as an empty string, so callers need only test
// isEmpty.
QString valore(const QVariantMap& riga, const char* colonna)
{
    const QVariant v = riga.value(QLatin1String(colonna));
    return v.isNull() ? QString() : v.toString();
}

// Suspends once before throwing, so the exception surfaces on a later turn of the event loop, when
// the caller has already moved on. The text is taken by value because the coroutine outlives the
// call that started it.
QCoro::Task<void> eccezioneSimulata(QString ts)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    throw std::runtime_error(QStringLiteral("Eccezione async simulata da UTILITY [%1]").arg(ts).toStdString());
}

} // namespace

// A change of the current match or of the tambo mode rebuilds the whole screen. m_layout must
// exist before the first costruisci, which adds the content to it. The scope is kept by reference
// and has to outlive the screen.
UtilityScreen::UtilityScreen(ProviderScope& scope, bool sincro, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_sincro(sincro)
{
    setObjectName(QStringLiteral("UtilityScreen"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(16, 12, 16, 12);
    connect(&m_scope.get<CurrentGaraProvider>(), &CurrentGaraProvider::changed, this, &UtilityScreen::costruisci);
    connect(&m_scope.get<TamboModeProvider>(), &TamboModeProvider::changed, this, &UtilityScreen::costruisci);
    costruisci();
}

// Empty when no match is selected; the actions that need a match test this first and do nothing
// without one.
std::optional<qint64> UtilityScreen::garaId() const
{
    const std::optional<Gara>& g = m_scope.get<CurrentGaraProvider>().state();
    return g ? std::optional<qint64>(g->id) : std::nullopt;
}

void UtilityScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_contato)
        return;
    // Set before the timer fires, so a second show event in between does not queue another count.
    // Hiding the screen and showing it again does not count again either.
    m_contato = true;
    // The counts come after the first frame, so opening the screen is never held up by them.
    QTimer::singleShot(0, this, &UtilityScreen::contaIniziali);
}

// Sets the flags that decide which optional buttons costruisci shows. A query that fails counts as
// zero, so its button stays hidden and no notice appears.
void UtilityScreen::contaIniziali()
{
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    if (const std::optional<qint64> id = garaId()) {
        const auto coda = db.select(QStringLiteral("SELECT COUNT(*) AS n FROM tblSincro WHERE SincroRifGara = ?"), {*id});
        m_haCoda = coda && !coda->isEmpty() && coda->first().value(QStringLiteral("n")).toLongLong() > 0;
        const DbResult<qint64> note = db.countNoteGara(*id);
        m_haNote = note && *note > 0;
        // The screen was opened for the queue, so its panel opens at once, without a press of the
        // button.
        if (m_sincro)
            caricaSincronizzazioni();
    }
    // Errors belong to the app and not to a match, so they are counted even when none is selected.
    const auto errori = db.select(QStringLiteral("SELECT COUNT(*) AS n FROM tblErroreDb"));
    m_haErrori = errori && !errori->isEmpty() && errori->first().value(QStringLiteral("n")).toLongLong() > 0;
    costruisci();
}

// Without a Messenger around this widget the notice is dropped silently, so no caller may rely on
// the user having seen it.
void UtilityScreen::avviso(const QString& testo, int ms, const QColor& colore)
{
    if (Messenger* m = Messenger::of(this))
        m->showNotice(testo, ms, colore);
}

// The one source of the phrase: the hint in the deletion panel, the check and the error notice all
// use it, so they cannot drift apart. A reference of 123 gives "elimina gara 123".
QString UtilityScreen::testoConferma(const QString& riferimento)
{
    return QStringLiteral("elimina gara ") + riferimento;
}

// Case and outer spaces do not matter, but inner spacing does: for the reference 123, " Elimina
// Gara 123 " passes, while the same words with two spaces between them fail.
bool UtilityScreen::confermaValida(const QString& digitato, const QString& riferimento)
{
    // Both sides trimmed: a match without a reference must still be deletable by typing the words.
    return digitato.trimmed().compare(testoConferma(riferimento).trimmed(), Qt::CaseInsensitive) == 0;
}

// Rebuilds everything from the member fields, so anything the user typed or opened must be stored
// in one of them or it is lost here. It may be called at any time, even from a click on a button
// that it is about to replace.
void UtilityScreen::costruisci()
{
    if (m_pannelloCoda) {
        // The queue panel is built once and kept: only the frame around it is built again.
        m_pannelloCoda->hide();
        // This has to happen before the old content is scheduled for deletion: as a child of
        // m_contenuto the panel would be destroyed with it, and m_pannelloCoda would dangle.
        m_pannelloCoda->setParent(this);
    }
    if (m_contenuto) {
        // The old content may hold the button whose press rebuilds the screen: it goes later.
        m_layout->removeWidget(m_contenuto);
        m_contenuto->hide();
        // Once detached, the old widgets are no longer children of the screen while they wait for
        // deletion, so a search by object name finds only the new ones.
        m_contenuto->setParent(nullptr);
        m_contenuto->deleteLater();
    }
    // The line edit goes away with the old content. sezioneEliminazione sets the pointer again if
    // the deletion panel is open.
    m_campoConferma = nullptr;
    m_contenuto = new QWidget(this);
    auto* v = new QVBoxLayout(m_contenuto);
    v->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_contenuto);

    const std::optional<Gara>& g = m_scope.get<CurrentGaraProvider>().state();
    const bool anonimo = m_scope.get<AuthNotifier>().state().isAnonimo();
    const bool tambo = m_scope.get<TamboModeProvider>().state();

    auto* riga = new QHBoxLayout();
    auto* json = bottone(m_jsonInCaricamento ? QStringLiteral("JSON Gara…") : QStringLiteral("JSON Gara"), m_contenuto,
                         QStringLiteral("jsonGara"));
    // This button and the next are always present and merely disabled without a match; the ones
    // after them are added only when their condition holds.
    json->setEnabled(g && !m_jsonInCaricamento);
    connect(json, &QPushButton::clicked, this, [this] { fireAndForget(mostraJsonGara()); });
    riga->addWidget(json);
    auto* sincronizzazioni = bottone(QStringLiteral("Sincronizzazioni"), m_contenuto, QStringLiteral("sincronizzazioni"));
    sincronizzazioni->setEnabled(g.has_value());
    connect(sincronizzazioni, &QPushButton::clicked, this, &UtilityScreen::caricaSincronizzazioni);
    riga->addWidget(sincronizzazioni);
    if (g && m_haCoda) {
        auto* invia = bottone(m_invioInCorso ? QStringLiteral("Invia Sincronizzazioni…") : QStringLiteral("Invia Sincronizzazioni"),
                              m_contenuto, QStringLiteral("inviaSincronizzazioni"));
        invia->setEnabled(!m_invioInCorso);
        connect(invia, &QPushButton::clicked, this, [this] { fireAndForget(inviaSincronizzazioni()); });
        riga->addWidget(invia);
    }
    if (g && m_haNote) {
        auto* note = bottone(QStringLiteral("Note Gara"), m_contenuto, QStringLiteral("noteGara"));
        connect(note, &QPushButton::clicked, this, &UtilityScreen::caricaNoteGara);
        riga->addWidget(note);
    }
    if (g) {
        auto* elimina = bottone(QStringLiteral("Elimina Gara ") + g->riferimento(), m_contenuto, QStringLiteral("eliminaGara"));
        connect(elimina, &QPushButton::clicked, this, &UtilityScreen::toggleEliminazione);
        riga->addWidget(elimina);
    }
    if (tambo) {
        auto* simula = bottone(QStringLiteral("Simula errore"), m_contenuto, QStringLiteral("simulaErrore"));
        connect(simula, &QPushButton::clicked, this, [this] { fireAndForget(simulaErrore()); });
        riga->addWidget(simula);
    }
    // Anonymous users see neither this button nor the error panel. The number is the size of the
    // list loaded in memory, so "..." stands there until caricaErrori has read at least one row.
    if (m_haErrori && !anonimo) {
        const QString conta = m_errori.isEmpty() ? QStringLiteral("...") : QString::number(m_errori.size());
        auto* errori = bottone(QStringLiteral("Errori App (%1)").arg(conta), m_contenuto, QStringLiteral("erroriApp"));
        connect(errori, &QPushButton::clicked, this, &UtilityScreen::caricaErrori);
        riga->addWidget(errori);
    }
    if (m_json) {
        auto* copia = new QToolButton(m_contenuto);
        copia->setObjectName(QStringLiteral("copiaJson"));
        copia->setText(QStringLiteral("Copia"));
        copia->setToolTip(QStringLiteral("Copia negli appunti"));
        copia->setAccessibleName(QStringLiteral("Copia negli appunti"));
        connect(copia, &QToolButton::clicked, this, [this] {
            QApplication::clipboard()->setText(m_json.value_or(QString()));
            avviso(QStringLiteral("JSON copiato negli appunti"), 2000, kVerde);
        });
        riga->addWidget(copia);
        auto* chiudi = new QToolButton(m_contenuto);
        chiudi->setObjectName(QStringLiteral("chiudiJson"));
        chiudi->setText(QStringLiteral("Chiudi"));
        chiudi->setToolTip(QStringLiteral("Chiudi"));
        chiudi->setAccessibleName(QStringLiteral("Chiudi JSON"));
        connect(chiudi, &QToolButton::clicked, this, [this] {
            m_json.reset();
            costruisci();
        });
        riga->addWidget(chiudi);
    }
    riga->addStretch(1);
    v->addLayout(riga);

    // The open panels share the height that is left.
    if (m_json)
        v->addWidget(pannelloJson(), 1);
    if (m_codaAperta && m_pannelloCoda) {
        // The tambo mode implies full details, so the second flag is set by either the mode itself
        // or the ten taps counted in handleDettagliTap.
        m_pannelloCoda->setModi(tambo, tambo || m_dettagliCompleti);
        v->addWidget(m_pannelloCoda, 1);
        m_pannelloCoda->show();
    }
    // With an empty list no panel is built, even though m_noteAperte is set.
    if (m_noteAperte && !m_note.isEmpty())
        v->addWidget(pannelloNote(), 1);
    if (m_eliminazioneAperta && g)
        v->addWidget(sezioneEliminazione(), 1);
    if (m_erroriAperti && !anonimo)
        v->addWidget(pannelloErrori(), 1);
    // With stretch 0 the spacer keeps the buttons at the top when no panel is open, and leaves the
    // height to the panels, which have stretch 1.
    v->addStretch(0);
    // A widget created under a parent that is already visible stays hidden until it is shown.
    m_contenuto->show();
}

QWidget* UtilityScreen::pannelloJson()
{
    auto* testo = new QPlainTextEdit(m_contenuto);
    testo->setObjectName(QStringLiteral("testoJson"));
    testo->setAccessibleName(QStringLiteral("JSON della gara"));
    testo->setReadOnly(true);
    testo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    testo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    testo->setPlainText(m_json.value_or(QString()));
    return testo;
}

// Only builds the form. Nothing is checked while the user types; the phrase is compared in
// eseguiEliminazioneGara once the button is pressed.
QWidget* UtilityScreen::sezioneEliminazione()
{
    const std::optional<Gara>& g = m_scope.get<CurrentGaraProvider>().state();
    const QString rif = g ? g->riferimento() : QString();
    auto* w = new QFrame(m_contenuto);
    w->setObjectName(QStringLiteral("sezioneEliminazione"));
    auto* v = new QVBoxLayout(w);
    auto* riga = new QHBoxLayout();
    riga->addWidget(new QLabel(QStringLiteral("Richiesta eliminazione"), w));
    // The field starts from m_testoCampo and writes each change back to it. So the typed text
    // survives a rebuild, and eseguiEliminazioneGara can read it without touching the widget.
    m_campoConferma = new QLineEdit(m_testoCampo, w);
    m_campoConferma->setObjectName(QStringLiteral("campoConferma"));
    m_campoConferma->setAccessibleName(QStringLiteral("Richiesta eliminazione"));
    connect(m_campoConferma, &QLineEdit::textChanged, this, [this](const QString& t) { m_testoCampo = t; });
    riga->addWidget(m_campoConferma, 1);
    auto* conferma = bottone(QStringLiteral("CONFERMA ELIMINAZIONE"), w, QStringLiteral("confermaEliminazione"));
    conferma->setStyleSheet(QStringLiteral("QPushButton { background: #C62828; color: white; font-weight: bold; "
                                           "border-radius: 6px; padding: 6px 14px; }"));
    connect(conferma, &QPushButton::clicked, this, [this] { fireAndForget(eseguiEliminazioneGara()); });
    // Enter in the field goes through the button's own click, so both ways run the same check.
    connect(m_campoConferma, &QLineEdit::returnPressed, conferma, &QPushButton::click);
    riga->addWidget(conferma);
    v->addLayout(riga);
    auto* spiega = new QLabel(w);
    spiega->setAlignment(Qt::AlignCenter);
    spiega->setTextFormat(Qt::RichText);
    // The label is rich text, so the reference is escaped before it goes in. Passing both values
    // to one arg call fills them in a single pass: a "%2" inside the reference is not taken for a
    // placeholder.
    spiega->setText(QStringLiteral("Nel caso non sia possibile eliminare la gara %1 dall'elenco gare,<br>è possibile farlo "
                                   "da qui, scrivendo esplicitamente nel campo <b>Richiesta eliminazione</b>:<br><b>%2</b>"
                                   "<br>e cliccando il tasto \"CONFERMA ELIMINAZIONE\"")
                        .arg(rif.toHtmlEscaped(), testoConferma(rif).toHtmlEscaped()));
    v->addWidget(spiega);
    auto* attenzione = new QLabel(QStringLiteral("ATTENZIONE!!"), w);
    attenzione->setAlignment(Qt::AlignCenter);
    attenzione->setStyleSheet(QStringLiteral("color: #C62828; font-weight: bold;"));
    v->addWidget(attenzione);
    auto* avvertenza = new QLabel(QStringLiteral("Se si procede con l'eliminazione, verranno cancellati definitivamente\n"
                                                 "tutti i dati relativi alla gara presenti in questo dispositivo."),
                                  w);
    avvertenza->setAlignment(Qt::AlignCenter);
    v->addWidget(avvertenza);
    v->addStretch(1);
    return w;
}

// Shows the m_errori list as last loaded and does not query the database; "Aggiorna" calls
// caricaErrori to read it again. With an empty list the header and its buttons are still there,
// followed by a single line of text.
QWidget* UtilityScreen::pannelloErrori()
{
    auto* w = new QFrame(m_contenuto);
    w->setObjectName(QStringLiteral("pannelloErrori"));
    auto* v = new QVBoxLayout(w);
    auto* testa = new QHBoxLayout();
    auto* titolo = new QLabel(QStringLiteral("Errori in coda: %1").arg(m_errori.size()), w);
    titolo->setObjectName(QStringLiteral("titoloErrori"));
    titolo->setStyleSheet(QStringLiteral("font-weight: bold; color: #EF6C00;"));
    testa->addWidget(titolo);
    testa->addStretch(1);
    auto* invia = bottone(QStringLiteral("Invia ora al server"), w, QStringLiteral("inviaErrori"));
    connect(invia, &QPushButton::clicked, this, [this] { fireAndForget(inviaErroriOra()); });
    auto* aggiorna = bottone(QStringLiteral("Aggiorna"), w, QStringLiteral("aggiornaErrori"));
    connect(aggiorna, &QPushButton::clicked, this, &UtilityScreen::caricaErrori);
    auto* chiudi = bottone(QStringLiteral("Chiudi"), w, QStringLiteral("chiudiErrori"));
    connect(chiudi, &QPushButton::clicked, this, [this] {
        m_erroriAperti = false;
        costruisci();
    });
    testa->addWidget(invia);
    testa->addWidget(aggiorna);
    testa->addWidget(chiudi);
    v->addLayout(testa);
    if (m_errori.isEmpty()) {
        v->addWidget(new QLabel(QStringLiteral("Nessun errore in coda."), w));
        v->addStretch(1);
        return w;
    }
    auto* scroll = new QScrollArea(w);
    scroll->setWidgetResizable(true);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    auto* lista = new QWidget();
    auto* lv = new QVBoxLayout(lista);
    for (const QVariantMap& r : m_errori) {
        const QString modulo = valore(r, "ErroreDbModulo");
        auto* scheda = new QToolButton(lista);
        scheda->setObjectName(QStringLiteral("schedaErrore"));
        // The card works as a switch: its checked state drives the visibility of the details under
        // it, which start hidden. Cards are independent, so several can be open together.
        scheda->setCheckable(true);
        scheda->setToolButtonStyle(Qt::ToolButtonTextOnly);
        scheda->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        scheda->setText(QStringLiteral("[%1] %2\n%3")
                            .arg(valore(r, "ErroreDbTipoErrore"),
                                 modulo.isEmpty() ? QStringLiteral("(senza modulo)") : modulo,
                                 valore(r, "ErroreDbDataOra")));
        scheda->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding: 6px; background: #FAFAFA; "
                                             "border: 1px solid #E0E0E0; border-radius: 4px; }"));
        lv->addWidget(scheda);
        auto* dettagli = new QWidget(lista);
        auto* dv = new QVBoxLayout(dettagli);
        auto* messaggio = new QLabel(valore(r, "ErroreDbMessaggio"), dettagli);
        messaggio->setWordWrap(true);
        messaggio->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dv->addWidget(messaggio);
        // A section whose column is empty is left out, title included. Version, device and hash
        // below are shown in any case, with "-" where the value is empty.
        for (const auto& [titoloCampo, colonna] : {std::pair{"Widget", "ErroreDbWidget"},
                                                   std::pair{"Stack trace", "ErroreDbStackTrace"},
                                                   std::pair{"Contesto", "ErroreDbDatiContesto"}}) {
            const QString t = valore(r, colonna);
            if (t.isEmpty())
                continue;
            auto* h = new QLabel(QString::fromLatin1(titoloCampo), dettagli);
            h->setStyleSheet(QStringLiteral("font-weight: bold;"));
            dv->addWidget(h);
            dv->addWidget(testoMono(t, dettagli));
        }
        auto coppia = [](const QString& etichetta, const QString& v) {
            return etichetta + QStringLiteral(": ") + (v.isEmpty() ? QStringLiteral("-") : v);
        };
        QStringList chip{coppia(QStringLiteral("Versione"), valore(r, "ErroreDbVersioneApp")),
                         coppia(QStringLiteral("Device"), QStringLiteral("%1 (%2)").arg(valore(r, "ErroreDbModelloDevice"),
                                                                                       valore(r, "ErroreDbPiattaformaOS"))),
                         coppia(QStringLiteral("Hash"), valore(r, "ErroreDbHashErrore"))};
        if (!valore(r, "ErroreDbRifGara").isEmpty())
            chip << coppia(QStringLiteral("Gara"), valore(r, "ErroreDbRifGara"));
        if (!valore(r, "ErroreDbUtenteId").isEmpty())
            chip << coppia(QStringLiteral("Utente"), valore(r, "ErroreDbUtenteId"));
        auto* chips = new QLabel(chip.join(QStringLiteral("   ")), dettagli);
        chips->setWordWrap(true);
        chips->setStyleSheet(QStringLiteral("color: #546E7A;"));
        dv->addWidget(chips);
        dettagli->setVisible(false);
        connect(scheda, &QToolButton::toggled, dettagli, &QWidget::setVisible);
        lv->addWidget(dettagli);
    }
    lv->addStretch(1);
    scroll->setWidget(lista);
    v->addWidget(scroll, 1);
    return w;
}

// Closes the JSON, queue and note panels but leaves the error panel as it is. The typed text is
// cleared on opening and on closing, so a phrase written earlier cannot confirm a later request.
void UtilityScreen::toggleEliminazione()
{
    m_json.reset();
    m_codaAperta = false;
    m_noteAperte = false;
    m_eliminazioneAperta = !m_eliminazioneAperta;
    m_testoCampo.clear();
    costruisci();
}

// m_jsonInCaricamento turns away a second start while an export is running. The previous JSON is
// dropped before the export, so after a failure no older text is left on show beside the error
// notice.
QCoro::Task<void> UtilityScreen::mostraJsonGara()
{
    const std::optional<qint64> id = garaId();
    if (!id || m_jsonInCaricamento)
        co_return;
    m_jsonInCaricamento = true;
    m_json.reset();
    m_codaAperta = false;
    m_noteAperte = false;
    costruisci();
    const EsitoDi<QString> r = esportaGaraJson(m_scope, *id);
    m_jsonInCaricamento = false;
    if (r.isFatto()) {
        m_json = r.valore();
    } else {
        avviso(QStringLiteral("Errore: ") + r.testo(), 4000, kRosso);
    }
    costruisci();
}

QCoro::Task<void> UtilityScreen::eseguiEliminazioneGara()
{
    // A copy, not a reference as in costruisci: the match is still needed for its reference and id
    // while eliminaGara works on the stored data.
    const std::optional<Gara> g = m_scope.get<CurrentGaraProvider>().state();
    if (!g)
        co_return;
    const QString rif = g->riferimento();
    // Compared with the reference of the match that is current now, not the one for which the
    // panel was drawn. If the match has changed in the meantime, the old phrase fails.
    if (!confermaValida(m_testoCampo, rif)) {
        avviso(QStringLiteral("Scrivi esattamente \"%1\" per confermare").arg(testoConferma(rif)), 4000, kRosso);
        co_return;
    }
    const Esito e = m_scope.get<GareNotifier>().eliminaGara(g->id);
    // The form is closed and emptied before the result is looked at, so after a refused deletion
    // the phrase has to be typed again.
    m_eliminazioneAperta = false;
    m_testoCampo.clear();
    if (!e.isFatto() && e.haMessaggio()) {
        // The scorer must not read "Gara eliminata" when the match is still on this device.
        avviso(e.testo(), 6000, kRosso);
        costruisci();
        co_return;
    }
    avviso(QStringLiteral("Gara eliminata"), 4000, kVerde);
    // The screen has no match to show any more, so it leaves for the start page instead of
    // rebuilding itself.
    m_scope.get<AppRouter>().go(QStringLiteral("/"));
}

// Newest errors first. If the read fails, the function returns before changing anything, so the
// list and the open panels stay as they were. On success it closes the other panels and opens its
// own.
void UtilityScreen::caricaErrori()
{
    const auto righe = m_scope.get<DatabaseHelper>().select(
        QStringLiteral("SELECT * FROM tblErroreDb ORDER BY ErroreDbId DESC"));
    if (!righe)
        return;
    m_errori = *righe;
    m_json.reset();
    m_codaAperta = false;
    m_noteAperte = false;
    m_eliminazioneAperta = false;
    m_erroriAperti = true;
    costruisci();
}

QCoro::Task<void> UtilityScreen::inviaErroriOra()
{
    QPointer<UtilityScreen> self(this);
    QCoro::Task<SincroErroriResult> invio = m_scope.get<ErrorLogger>().sincronizzaErrori();
    const SincroErroriResult r = co_await std::move(invio);
    // The screen can be closed while the send is under way; from here on its members may be used
    // only if it is still alive.
    if (!self)
        co_return;
    // Reloading after the send makes m_errori hold what is still in the queue, which is the number
    // reported as left over.
    caricaErrori();
    const int restano = int(m_errori.size());
    QString testo;
    QColor colore;
    // With 3 sent and no failure the notice is green; with none sent it is red and gives the error
    // text, if there is one. With 2 sent and then a failure it is orange and reads "Inviati 2,
    // fallito al 3".
    if (r.inviati > 0 && r.falliti == 0) {
        testo = QStringLiteral("Inviati %1 errori, ne restano %2").arg(r.inviati).arg(restano);
        colore = kVerde;
    } else if (r.inviati == 0) {
        testo = r.errore.value_or(QStringLiteral("Nessun errore inviato"));
        colore = kRosso;
    } else {
        testo = QStringLiteral("Inviati %1, fallito al %2: %3")
                    .arg(r.inviati)
                    .arg(r.inviati + 1)
                    .arg(r.errore.value_or(QStringLiteral("?")));
        colore = kArancio;
    }
    Messenger* m = Messenger::of(this);
    if (!m)
        co_return;
    // Without an address there is nothing more to show, so a plain notice lasting 8 seconds is
    // enough.
    if (!r.url) {
        m->showNotice(testo, 8000, colore);
        co_return;
    }
    // With the address of the error page: the notice stays until it is dismissed, and its action
    // shows the address, selectable, for 12 seconds.
    m->showNoticeWithAction(testo, colore, QStringLiteral("Endpoint"),
                            [m = QPointer<Messenger>(m), url = *r.url] {
                                if (m)
                                    m->showSelectableNotice(url, 12000, QColor(0x37, 0x47, 0x4F));
                            });
}

// Exercises both routes by which an error can arise: one logged directly, with module, match and
// context, and one thrown in a coroutine that nobody awaits. The same timestamp in both texts lets
// them be paired later.
QCoro::Task<void> UtilityScreen::simulaErrore()
{
    QPointer<UtilityScreen> self(this);
    const QString ts = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    ErrorLogOptions o;
    o.modulo = QStringLiteral("UtilityScreen._simulaErrore");
    o.gareId = garaId();
    o.datiContesto = QJsonObject{{QStringLiteral("origine"), QStringLiteral("modalita_tambo")},
                                 {QStringLiteral("timestamp"), ts}};
    m_scope.get<ErrorLogger>().logError(QStringLiteral("Errore simulato manualmente da UTILITY [%1]").arg(ts),
                                        QStringLiteral("UtilityScreen::simulaErrore"), TipoErrore::unhandled, o);
    fireAndForget(eccezioneSimulata(ts));
    // Gives the thrown exception time to be handled before the rows are counted, since it surfaces
    // only on a later turn of the event loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(200));
    if (!self)
        co_return;
    const auto errori = m_scope.get<DatabaseHelper>().select(QStringLiteral("SELECT COUNT(*) AS n FROM tblErroreDb"));
    m_haErrori = errori && !errori->isEmpty() && errori->first().value(QStringLiteral("n")).toLongLong() > 0;
    costruisci();
    avviso(QStringLiteral("Errori simulati: 1 manuale + 1 async non gestito. Verranno inviati al server alla prossima "
                          "sync."),
           4000, kRosso);
}

// ---- the queue panel ------------------------------------------------------------------------------

void UtilityScreen::caricaSincronizzazioni()
{
    // Reads the first slice of the queue at once and hands the rest to the model, which asks for
    // it through the same function. It serves for the first opening and also to refresh the list
    // after a deletion.
    const std::optional<qint64> id = garaId();
    if (!id)
        return;
    m_codaAperta = true;
    m_json.reset();
    m_noteAperte = false;
    // One walk over the match's items keeps what each row needs, a slice at a time (the first
    // now, the others on the next turns of the event loop); the rows themselves are read and
    // decoded when they are shown.
    QPointer<DatabaseHelper> helper(&m_scope.get<DatabaseHelper>());
    const qint64 gara = *id;
    // Reads up to `quante` rows into the index, starting from the given id or, when that is empty,
    // from the beginning, and returns how many it read. It captures a QPointer and the match id by
    // value, because the model may call it long after this function has returned.
    const CodaSincroModello::Indicizzatore indicizza =
        [helper, gara](std::optional<qint64> primaDi, int quante, IndiceCoda& indice) -> DbResult<int> {
        // Later slices run on later turns of the event loop, when the database helper may be gone;
        // the model then receives an error instead of a dangling pointer.
        if (!helper)
            return DbError{DbError::Kind::State, QStringLiteral("database_closed")};
        int letti = 0;
        const DbStatus st = helper->scorriSincronizzazioniForGara(
            gara,
            [&](qint64 sincroId, QByteArrayView dati, bool completata, bool errore) {
                ++letti;
                indice.aggiungi(sincroId, dati, completata, errore);
            },
            primaDi, quante);
        if (!st.ok())
            return st.error();
        return letti;
    };
    IndiceCoda indice;
    // Run here, not in the model, so that a failure is reported before the model's current
    // contents are replaced.
    const DbResult<int> letti = indicizza(std::nullopt, CodaSincroModello::kFetta, indice);
    if (!letti) {
        avviso(testoErroreArchivio(m_scope, QStringLiteral("Errore lettura sincronizzazioni"), letti.errorMessage(),
                                   QStringLiteral("utility_screen")),
               4000, kRosso);
        costruisci();
        return;
    }
    const std::optional<Gara>& g = m_scope.get<CurrentGaraProvider>().state();
    const QString capitano =
        ConfigHelpers::getString(m_scope.get<ConfigNotifier>().vars(), QStringLiteral("LetteraCapitano"), QStringLiteral("C"));
    // Created on the first load and reused afterwards. The connections belong inside this block:
    // made on every load, they would pile up and one tap would count several times.
    if (!m_pannelloCoda) {
        m_pannelloCoda = new CodaSincroVista(this);
        m_pannelloCoda->hide();
        connect(m_pannelloCoda, &CodaSincroVista::statisticheToccate, this,
                [this] { handleDettagliTap(QDateTime::currentMSecsSinceEpoch()); });
        // The row number is turned into its data at the moment of the click, and the coroutine
        // keeps that copy, so a reload of the model cannot change the entry the dialog is about.
        connect(m_pannelloCoda, &CodaSincroVista::rigaScelta, this,
                [this](int row) { fireAndForget(mostraDettaglioSincro(m_pannelloCoda->modello().riga(row))); });
        // Reports a failure in one of the later slices, after this function has returned; a
        // failure in the first slice is handled above.
        connect(&m_pannelloCoda->modello(), &CodaSincroModello::indiceInterrotto, this, [this](const QString& errore) {
            avviso(testoErroreArchivio(m_scope, QStringLiteral("Errore lettura sincronizzazioni"), errore,
                                       QStringLiteral("utility_screen")),
                   4000, kRosso);
        });
    }
    // The model takes the index, a function that reads full rows between two ids, the home team's
    // letter and the indexer for the rest. If the first slice came back shorter than kFetta there
    // are no more rows, so an empty indexer is passed. A slice of exactly kFetta still passes the
    // real one, and the next read finds out whether anything is left.
    m_pannelloCoda->modello().carica(
        std::move(indice),
        [helper, gara](qint64 dal, qint64 al) -> DbResult<QList<Sincro>> {
            if (!helper)
                return DbError{DbError::Kind::State, QStringLiteral("database_closed")};
            return helper->getSincronizzazioniTra(gara, dal, al);
        },
        g ? g->squadraCasaAB : std::nullopt, capitano,
        *letti < CodaSincroModello::kFetta ? CodaSincroModello::Indicizzatore() : indicizza);
    m_pannelloCoda->aggiorna();
    costruisci();
}

// Null until the queue has been loaded for the first time, because the panel that owns the model
// does not exist before that.
const CodaSincroModello* UtilityScreen::modelloCoda() const
{
    return m_pannelloCoda ? &m_pannelloCoda->modello() : nullptr;
}

CodaSincroVista* UtilityScreen::pannelloCoda() const
{
    return m_pannelloCoda;
}

// Ten taps, each within 1500 ms of the one before, switch the full details on or off. Taps at 0,
// 1000, 2000 and so on do it at 9000. A gap of 1501 ms starts again, with the late tap counting as
// the first. The time is passed in, so the count does not depend on the clock.
void UtilityScreen::handleDettagliTap(qint64 oraMs)
{
    if (m_ultimoTocco && oraMs - *m_ultimoTocco > 1500)
        m_tocchi = 0;
    m_ultimoTocco = oraMs;
    if (++m_tocchi < 10)
        return;
    // Starting from zero again means that switching back takes ten more taps, not just one.
    m_tocchi = 0;
    m_dettagliCompleti = !m_dettagliCompleti;
    avviso(m_dettagliCompleti ? QStringLiteral("Dettagli completi attivati") : QStringLiteral("Dettagli completi disattivati"),
           1000, kVerde);
    costruisci();
}

QString UtilityScreen::ricostruisciUrl(const Sincro& item) const
{
    const AuthState& auth = m_scope.get<AuthNotifier>().state();
    const QString dominio = auth.piattaforma && auth.piattaforma->dominio && !auth.piattaforma->dominio->isEmpty()
                                ? *auth.piattaforma->dominio
                                : QStringLiteral("???");
    const QString utente = auth.account && auth.account->utenteId ? QString::number(*auth.account->utenteId)
                                                                  : QStringLiteral("?");
    const QString dati = item.dati.value_or(QString());
    const QStringList parti = dati.split(QStringLiteral("|POST|"));
    const QString carico = parti.value(0);
    QString url = Endpoints::sync(dominio) + QStringLiteral("?versione=") +
                  SyncItems::encodeComponent(AppConstants::versioneServer()) +
                  QStringLiteral("&SincroId=%1&UtenteId=%2").arg(item.id.value_or(0)).arg(utente);
    if (!carico.isEmpty())
        url += QLatin1Char('&') + carico;
    if (parti.size() >= 2)
        url += QStringLiteral("\n\n[POST BODY]\n") + parti.value(1);
    // Applied to the finished text, so that the query and the body both pass through it.
    return CodaSincro::maschera(url);
}

// The row is taken by value and `s` refers into that copy, so it stays valid across the waits
// below, even if the list is reloaded meanwhile.
QCoro::Task<void> UtilityScreen::mostraDettaglioSincro(SincroRowData riga)
{
    QPointer<UtilityScreen> self(this);
    const bool tambo = m_scope.get<TamboModeProvider>().state();
    const bool puoEliminare = tambo || m_dettagliCompleti;
    const Sincro& s = riga.item;
    // The dialog is a child of the screen and dies with it, hence the QPointer and the test before
    // deleteLater.
    QPointer<OverlayDialog> d = new OverlayDialog(this, true);
    const QString titolo = QStringLiteral("%1 (ID: %2)").arg(riga.etichetta).arg(s.id.value_or(0));
    d->setAccessibleName(titolo);
    d->setPanelMaxWidth(640);
    auto* t = new QLabel(titolo, d->panel());
    t->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    d->panelLayout()->addWidget(t);
    // The line is built as HTML, so label and value are escaped, and the three values are filled
    // in one pass: a "%3" in an error text stays as it is.
    auto linea = [&](const QString& etichetta, const QString& valore, const QString& colore = QString()) {
        auto* l = new QLabel(QStringLiteral("<b>%1:</b>&nbsp;&nbsp;<span style='color:%3'>%2</span>")
                                 .arg(etichetta.toHtmlEscaped(), valore.toHtmlEscaped(),
                                      colore.isEmpty() ? QStringLiteral("#212121") : colore),
                             d->panel());
        l->setWordWrap(true);
        d->panelLayout()->addWidget(l);
    };
    linea(QStringLiteral("Stato"), s.completata ? QStringLiteral("Completata") : QStringLiteral("In attesa"));
    linea(QStringLiteral("Tentativo"), QString::number(s.tentativo));
    if (s.error && !s.error->isEmpty())
        linea(QStringLiteral("Errore"), *s.error, QStringLiteral("#C62828"));
    linea(QStringLiteral("DataOra"), s.dataOra);
    if (s.dataOraFineElaborazione)
        linea(QStringLiteral("Fine elab."), *s.dataOraFineElaborazione);
    if (!riga.dettaglio.isEmpty())
        linea(QStringLiteral("Dettaglio"), riga.dettaglio);
    auto blocco = [&](const QString& titoloBlocco, const QString& testo, const char* nome) {
        auto* h = new QLabel(titoloBlocco, d->panel());
        h->setStyleSheet(QStringLiteral("font-weight: bold; padding-top: 6px;"));
        d->panelLayout()->addWidget(h);
        QLabel* m = testoMono(testo, d->panel());
        m->setObjectName(QLatin1String(nome));
        d->panelLayout()->addWidget(m);
    };
    // The two blocks have separate conditions: the URL needs the tambo mode, the raw data needs
    // the details switched on with the taps. Both, one or neither can appear.
    if (tambo)
        blocco(QStringLiteral("URL:"), ricostruisciUrl(s), "urlSincro");
    if (m_dettagliCompleti)
        blocco(QStringLiteral("Dati grezzi:"), CodaSincro::formatSincroDati(s.dati.value_or(QString())), "datiGrezzi");
    auto* azioni = new QHBoxLayout();
    azioni->addStretch(1);
    // Captured by reference in the click handler below. This holds because the variable lives in
    // the coroutine's frame, which stays in place while the dialog is awaited.
    bool elimina = false;
    if (puoEliminare) {
        auto* e = new QPushButton(QStringLiteral("Elimina"), d->panel());
        e->setObjectName(QStringLiteral("eliminaSincro"));
        e->setStyleSheet(QStringLiteral("QPushButton { background: #C62828; color: white; border-radius: 6px; "
                                        "padding: 6px 14px; font-weight: bold; }"));
        connect(e, &QPushButton::clicked, d.data(), [d, &elimina] {
            elimina = true;
            d->accept();
        });
        azioni->addWidget(e);
    }
    auto* chiudi = new QPushButton(QStringLiteral("Chiudi"), d->panel());
    chiudi->setObjectName(QStringLiteral("chiudiSincro"));
    connect(chiudi, &QPushButton::clicked, d.data(), &QDialog::reject);
    azioni->addWidget(chiudi);
    d->panelLayout()->addLayout(azioni);
    d->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(d.data()));
    if (d)
        d->deleteLater();
    // Runs only after the dialog has closed, and eliminaSincro then asks for confirmation, so two
    // presses are needed before anything is deleted.
    if (self && elimina)
        co_await self->eliminaSincro(s);
}

QCoro::Task<void> UtilityScreen::eliminaSincro(Sincro item)
{
    // An item without an id has no row to delete, so not even the question is asked.
    if (!item.id)
        co_return;
    QPointer<UtilityScreen> self(this);
    const std::optional<bool> si = co_await SetDialogs::conferma(
        QPointer<QWidget>(this), QStringLiteral("Elimina sincronizzazione"),
        QStringLiteral("Eliminare la sincronizzazione #%1?").arg(*item.id), QStringLiteral("Annulla"),
        QStringLiteral("Elimina"), QStringLiteral("#C62828"));
    // The answer is optional: closing the question without choosing and pressing "Annulla" both
    // stop here.
    if (!self || si != true)
        co_return;
    const DbStatus st = m_scope.get<DatabaseHelper>().deleteSincronizzazione(*item.id);
    if (!st) {
        avviso(testoErroreArchivio(m_scope, QStringLiteral("Errore eliminazione sincronizzazione"), st.errorMessage(),
                                   QStringLiteral("utility_screen")),
               4000, kRosso);
        co_return;
    }
    // Reads the queue again, so the deleted row disappears from the list. Without a current match
    // there is nothing to reload.
    if (garaId())
        caricaSincronizzazioni();
}

// ---- everything at once, and the notes ----------------------------------------------------------

QString UtilityScreen::html2text(const QString& html)
{
    // The order of the steps matters. Line breaks become newlines before the other tags are
    // removed, or they would vanish with them. Entities are decoded after that, or an escaped
    // "&lt;b&gt;" would turn into a tag and be stripped. For example, "OK<br/>3 &lt; 5" gives
    // "OK", a newline and "3 < 5".
    static const QRegularExpression br(QStringLiteral("<br\\s*/?>"));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString t = html;
    t.replace(br, QStringLiteral("\n"));
    t.remove(tag);
    t.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    return t.trimmed();
}

// Finishes when the user closes the dialog. After the wait it touches only the dialog, through its
// QPointer, and nothing of the screen, so it needs no check on the screen itself.
QCoro::Task<void> UtilityScreen::mostraRispostaServer(QString testo)
{
    QPointer<OverlayDialog> d = new OverlayDialog(this, true);
    d->setAccessibleName(QStringLiteral("Risposta del server"));
    d->setPanelMaxWidth(560);
    auto* l = new QLabel(testo, d->panel());
    l->setObjectName(QStringLiteral("rispostaServer"));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    d->panelLayout()->addWidget(l);
    auto* ok = new QPushButton(QStringLiteral("OK"), d->panel());
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, d.data(), &QDialog::accept);
    d->panelLayout()->addWidget(ok, 0, Qt::AlignHCenter);
    d->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(d.data()));
    if (d)
        d->deleteLater();
}

QCoro::Task<void> UtilityScreen::inviaSincronizzazioni()
{
    QPointer<UtilityScreen> self(this);
    // A copy, because the current match may change during the waits below; the rows read and the
    // fields sent must all belong to the match the user confirmed.
    const std::optional<Gara> g = m_scope.get<CurrentGaraProvider>().state();
    // The login guard is evaluated last, so it comes into play only when there is a match and no
    // send is running.
    if (!g || m_invioInCorso || bloccaSeAnonimo(this, m_scope))
        co_return;
    const std::optional<bool> si = co_await SetDialogs::conferma(
        QPointer<QWidget>(this), QStringLiteral("Invia Sincronizzazioni"),
        QStringLiteral("Verranno inviate al server tutte le sincronizzazioni della gara %1.\nConfermi?").arg(g->riferimento()),
        QStringLiteral("Annulla"), QStringLiteral("Conferma"));
    if (!self || si != true)
        co_return;
    // Set only after the confirmation. From here each exit with the screen still alive must go
    // through `fine`, or the button would stay disabled.
    m_invioInCorso = true;
    costruisci();
    // Frees the button before it shows the result, so the screen is usable again once the dialog
    // closes. The text is a reference, which is valid because each call is awaited in the same
    // expression that creates it.
    auto fine = [this](const QString& testo) -> QCoro::Task<void> {
        m_invioInCorso = false;
        costruisci();
        co_await mostraRispostaServer(testo);
    };
    const AuthState& auth = m_scope.get<AuthNotifier>().state();
    const QString dominio = auth.piattaforma ? auth.piattaforma->dominio.value_or(QString()) : QString();
    const qint64 utente = auth.account && auth.account->utenteId ? *auth.account->utenteId : 0;
    if (dominio.isEmpty()) {
        co_await fine(QStringLiteral("Errore: nessuna piattaforma selezionata"));
        co_return;
    }
    // Takes all the rows of the match, those already completed included, in the order of their
    // timestamps.
    const auto righe = m_scope.get<DatabaseHelper>().select(
        QStringLiteral("SELECT * FROM tblSincro WHERE SincroRifGara = ? ORDER BY SincroDataOra"), {g->id});
    if (!righe) {
        const QString testo = testoErroreArchivio(m_scope, QStringLiteral("Sincronizzazioni NON inviate"),
                                                  righe.errorMessage(), QStringLiteral("utility_screen"));
        co_await fine(testo);
        co_return;
    }
    if (righe->isEmpty()) {
        co_await fine(QStringLiteral("Nessuna sincronizzazione da inviare"));
        co_return;
    }
    // Only the columns listed here are sent, so a new column in the table has to be added here to
    // reach the server.
    static const char* const kColonne[] = {"SincroId", "SincroRifGara", "SincroDataOra", "SincroDati",
                                           "SincroInElaborazione", "SincroDataOraInizioElaborazione",
                                           "SincroDataOraFineElaborazione", "SincroTentativo", "SincroError",
                                           "SincroProgressivo", "SincroCompletata"};
    // Each row's columns in the table's order (a plain JSON object would sort them).
    OrderedJson elenco = OrderedJson::array();
    for (const QVariantMap& r : *righe) {
        OrderedJson o = OrderedJson::object();
        for (const char* c : kColonne) {
            const QLatin1String colonna(c);
            // For a test match the local id is replaced by the portal id, or by null if it has
            // none. The GaraId field below follows the same split and sends 0 for a test match.
            if (g->isTest() && colonna == QLatin1String("SincroRifGara"))
                o.add(colonna, g->idPortale ? OrderedJson::num(*g->idPortale) : OrderedJson::null());
            else
                o.add(colonna, OrderedJson::fromVariant(r.value(colonna)));
        }
        elenco.append(std::move(o));
    }
    FormFields campi{{QStringLiteral("GaraId"), g->isTest() ? QStringLiteral("0") : QString::number(g->id)},
                     {QStringLiteral("UtenteId"), QString::number(utente)},
                     {QStringLiteral("CSR"), g->codiceSbloccoReferto.value_or(QString())},
                     {QStringLiteral("json"), elenco.toCompactText()}};
    const QUrl indirizzo(Endpoints::sincronizzazioni(dominio));
    QCoro::Task<ApiResult> invio = m_scope.get<ApiClient>().post(indirizzo, campi);
    const ApiResult risposta = co_await std::move(invio);
    // The screen may have been closed during the request; the answer is then dropped, since there
    // is nowhere to show it.
    if (!self)
        co_return;
    if (!risposta.ok()) {
        co_await fine(QStringLiteral("Sincronizzazioni NON inviate\n") + risposta.error->text());
        co_return;
    }
    co_await fine(html2text(risposta.response.testo()));
}

// A failed read leaves the screen as it was. On success the notes replace the old list and the
// JSON, queue and deletion panels close.
void UtilityScreen::caricaNoteGara()
{
    const std::optional<qint64> id = garaId();
    if (!id)
        return;
    const auto righe = m_scope.get<DatabaseHelper>().select(
        QStringLiteral("SELECT * FROM tblNoteGara WHERE NoteGaraRifGara = ? ORDER BY NoteGaraId"), {*id});
    if (!righe)
        return;
    QList<NotaGara> note;
    for (const QVariantMap& r : *righe) {
        // Rows that cannot be turned into a note are skipped, so the list may be shorter than the
        // table.
        if (const auto n = NotaGara::fromMap(r))
            note.append(*n);
    }
    m_note = note;
    m_noteAperte = true;
    m_json.reset();
    m_codaAperta = false;
    m_eliminazioneAperta = false;
    costruisci();
}

// Keeps only the time of day: a time part of 18:30:05.250 shows as 18:30:05. Text that cannot be
// read as a date is returned unchanged, and a missing value gives an empty cell.
QString UtilityScreen::formatNotaDataOra(const std::optional<QString>& dataOra)
{
    if (!dataOra || dataOra->isEmpty())
        return QString();
    QDateTime d = QDateTime::fromString(*dataOra, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(*dataOra, Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("HH:mm:ss")) : *dataOra;
}

// Turns a note's code and its "key=value&key=value" text into a label and a detail for the table.
// Missing keys come out as empty strings, so an incomplete note still gets its row.
UtilityScreen::SpiegazioneNota UtilityScreen::spiegaNotaGara(const std::optional<QString>& cosa,
                                                             const std::optional<QString>& vars)
{
    QHash<QString, QString> p;
    for (const QString& pezzo : vars.value_or(QString()).split(QLatin1Char('&'))) {
        // A piece without "=" or with nothing before it is ignored. Only the first "=" separates,
        // so "A=b=c" gives the value "b=c". Values are kept as stored, without percent decoding,
        // and if a key is repeated the last one wins.
        const qsizetype i = pezzo.indexOf(QLatin1Char('='));
        if (i > 0)
            p.insert(pezzo.left(i), pezzo.mid(i + 1));
    }
    const QString nome = p.value(QStringLiteral("Nome"));
    const QString matricola = p.value(QStringLiteral("Matricola"));
    const QString k = cosa.value_or(QString());
    const QString maglia = QStringLiteral(" [Maglia N.%1]").arg(p.value(QStringLiteral("NumeroMaglia")));
    if (k == QLatin1String("InsertPersonaSJ")) {
        QString d = QStringLiteral("(%1) %2").arg(matricola, nome);
        QString nascita = p.value(QStringLiteral("DataNascita"));
        nascita.remove(QLatin1Char('\''));
        // The quotes are removed first because they would shift the positions and the length. The
        // text must begin with yyyyMMdd, which is printed as dd/MM/yyyy; with 15 characters or
        // fewer the birth date is left out.
        if (!nascita.isEmpty() && nascita != QLatin1String("null") && nascita.size() > 15)
            d += QStringLiteral(" (%1/%2/%3)").arg(nascita.mid(6, 2), nascita.mid(4, 2), nascita.left(4));
        return {QStringLiteral("Inserito Sub Judice"), d};
    }
    if (k == QLatin1String("InsertAtleta"))
        return {QStringLiteral("Inserito Atleta"), QStringLiteral("(%1) %2").arg(matricola, nome) + maglia};
    if (k == QLatin1String("ModificaAtleta"))
        return {QStringLiteral("Mod. Atleta"), QStringLiteral("Matr. ") + matricola + maglia};
    if (k == QLatin1String("ModificaFormazioneAtleta"))
        return {QStringLiteral("Mod. Formazione"), QStringLiteral("N.%1 al posto di N.%2")
                                                       .arg(p.value(QStringLiteral("AtletaId_In")),
                                                            p.value(QStringLiteral("AtletaId_Out")))};
    if (k == QLatin1String("TogliAtleta"))
        return {QStringLiteral("Tolto Atleta"), QStringLiteral("Matricola ") + p.value(QStringLiteral("AtletaMatricola"))};
    if (k == QLatin1String("TogliTuttiAtleti"))
        return {QStringLiteral("Tolti Tutti Atleti"), QString()};
    if (k == QLatin1String("EliminaAtleta"))
        return {QStringLiteral("Eliminato Atleta"), QStringLiteral("Matricola ") + p.value(QStringLiteral("AtletaMatricola"))};
    static const QHash<QString, QString> kTesserati{
        {QStringLiteral("AssegnaTesseratoA"), QStringLiteral("Inserito Allenatore")},
        {QStringLiteral("AssegnaTesseratoVA"), QStringLiteral("Inserito Vice Allenatore")},
        {QStringLiteral("AssegnaTesseratoD"), QStringLiteral("Inserito Dirigente")},
        {QStringLiteral("AssegnaTesseratoFT"), QStringLiteral("Inserito Fisioterapista")},
        {QStringLiteral("AssegnaTesseratoM"), QStringLiteral("Inserito Medico")},
        {QStringLiteral("AssegnaTesseratoAP"), QStringLiteral("Inserito All. Praticante")},
    };
    if (kTesserati.contains(k))
        return {kTesserati.value(k), QStringLiteral("%1 [%2]").arg(nome, matricola)};
    // A code not handled above is shown as it is, with its raw variables, so no note disappears
    // from the list.
    return {k, vars.value_or(QString())};
}

QWidget* UtilityScreen::pannelloNote()
{
    const std::optional<Gara>& g = m_scope.get<CurrentGaraProvider>().state();
    const std::optional<QString> casa = g ? g->squadraCasaAB : std::nullopt;
    auto* w = new QFrame(m_contenuto);
    w->setObjectName(QStringLiteral("pannelloNote"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    // Builds the header and the rows alike, so the fixed widths keep the columns aligned although
    // the header sits outside the scroll area. The first five take 334 pixels; the -1 marks the
    // last, which takes the remaining width and wraps.
    auto riga = [&](QWidget* parent, const QStringList& celle, bool intestazione) {
        auto* r = new QFrame(parent);
        r->setObjectName(intestazione ? QStringLiteral("intestazioneNote") : QStringLiteral("rigaNota"));
        // The style is bound to the object name, so the bottom border applies to the row's frame
        // and is not inherited by the labels inside it.
        r->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border-bottom: 1px solid #E0E0E0; }")
                             .arg(r->objectName()));
        auto* h = new QHBoxLayout(r);
        h->setContentsMargins(6, 3, 6, 3);
        static const int kLarghezze[] = {70, 32, 48, 24, 160, -1};
        for (int i = 0; i < 6; ++i) {
            auto* l = new QLabel(celle.value(i), r);
            l->setStyleSheet(intestazione ? QStringLiteral("font-weight: bold; color: #37474F; border: none;")
                                          : (i >= 3 ? QStringLiteral("color: #1565C0; border: none;")
                                                    : QStringLiteral("border: none;")));
            if (kLarghezze[i] > 0) {
                l->setFixedWidth(kLarghezze[i]);
                h->addWidget(l);
            } else {
                l->setWordWrap(true);
                h->addWidget(l, 1);
            }
        }
        return r;
    };
    v->addWidget(riga(w,
                      {QStringLiteral("Orario"), QStringLiteral("Set"), QStringLiteral("Pun."), QStringLiteral("CO"),
                       QStringLiteral("Cosa"), QStringLiteral("Dettaglio")},
                      true));
    auto* scroll = new QScrollArea(w);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* lista = new QWidget();
    auto* lv = new QVBoxLayout(lista);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    for (const NotaGara& n : m_note) {
        // The home flag wins if it is set, giving C or O directly. Otherwise the team letter is
        // translated using the home team's letter, and with neither the cell stays empty.
        QString co;
        if (n.casa)
            co = *n.casa ? QStringLiteral("C") : QStringLiteral("O");
        else if (n.ab && !n.ab->isEmpty())
            co = CodaSincro::ab2co(*n.ab, casa);
        const SpiegazioneNota s = spiegaNotaGara(n.cosa, n.vars);
        // The quotes are stripped from the copy that value_or returns, so the stored note keeps
        // its score as it was.
        lv->addWidget(riga(lista,
                           {formatNotaDataOra(n.dataOra), n.setNumero ? QString::number(*n.setNumero) : QString(),
                            n.punteggio.value_or(QString()).remove(QLatin1Char('\'')), co, s.etichetta, s.dettaglio},
                           false));
    }
    lv->addStretch(1);
    scroll->setWidget(lista);
    v->addWidget(scroll, 1);
    return w;
}
