#include "features/utility/utility_screen.h"

#include "core/database/database_helper.h"
#include "core/documents/gara_json_export.h"
#include "core/utils/error_logger.h"
#include "core/utils/fire_and_forget.h"
#include "features/auth/piattaforme_provider.h"
#include "providers/auth_provider.h"
#include "providers/gara_provider.h"
#include "providers/gare_provider.h"
#include "providers/provider_scope.h"
#include "router/app_router.h"
#include "widgets/messenger.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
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

const QColor kRosso(0xC6, 0x28, 0x28);
const QColor kVerde(0x2E, 0x7D, 0x32);
const QColor kArancio(0xEF, 0x6C, 0x00);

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

QString valore(const QVariantMap& riga, const char* colonna)
{
    const QVariant v = riga.value(QLatin1String(colonna));
    return v.isNull() ? QString() : v.toString();
}

QCoro::Task<void> eccezioneSimulata(QString ts)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    throw std::runtime_error(QStringLiteral("Eccezione async simulata da UTILITY [%1]").arg(ts).toStdString());
}

} // namespace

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
    m_contato = true;
    // The counts come after the first frame, so opening the screen is never held up by them.
    QTimer::singleShot(0, this, &UtilityScreen::contaIniziali);
}

void UtilityScreen::contaIniziali()
{
    DatabaseHelper& db = m_scope.get<DatabaseHelper>();
    if (const std::optional<qint64> id = garaId()) {
        const auto coda = db.select(QStringLiteral("SELECT COUNT(*) AS n FROM tblSincro WHERE SincroRifGara = ?"), {*id});
        m_haCoda = coda && !coda->isEmpty() && coda->first().value(QStringLiteral("n")).toLongLong() > 0;
        const DbResult<qint64> note = db.countNoteGara(*id);
        m_haNote = note && *note > 0;
        if (m_sincro)
            avviso(QStringLiteral("Coda di sincronizzazione: disponibile in una prossima versione."), 4000, kArancio);
    }
    const auto errori = db.select(QStringLiteral("SELECT COUNT(*) AS n FROM tblErroreDb"));
    m_haErrori = errori && !errori->isEmpty() && errori->first().value(QStringLiteral("n")).toLongLong() > 0;
    costruisci();
}

void UtilityScreen::avviso(const QString& testo, int ms, const QColor& colore)
{
    if (Messenger* m = Messenger::of(this))
        m->showNotice(testo, ms, colore);
}

QString UtilityScreen::testoConferma(const QString& riferimento)
{
    return QStringLiteral("elimina gara ") + riferimento;
}

bool UtilityScreen::confermaValida(const QString& digitato, const QString& riferimento)
{
    // Both sides trimmed: a match without a reference must still be deletable by typing the words.
    return digitato.trimmed().compare(testoConferma(riferimento).trimmed(), Qt::CaseInsensitive) == 0;
}

void UtilityScreen::costruisci()
{
    if (m_contenuto) {
        // The old content may hold the button whose press rebuilds the screen: it goes later.
        m_layout->removeWidget(m_contenuto);
        m_contenuto->hide();
        m_contenuto->setParent(nullptr);
        m_contenuto->deleteLater();
    }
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
    json->setEnabled(g && !m_jsonInCaricamento);
    connect(json, &QPushButton::clicked, this, [this] { fireAndForget(mostraJsonGara()); });
    riga->addWidget(json);
    auto* sincronizzazioni = bottone(QStringLiteral("Sincronizzazioni"), m_contenuto, QStringLiteral("sincronizzazioni"));
    sincronizzazioni->setEnabled(g.has_value());
    connect(sincronizzazioni, &QPushButton::clicked, this, [this] {
        avviso(QStringLiteral("Coda di sincronizzazione: disponibile in una prossima versione."), 4000, kArancio);
    });
    riga->addWidget(sincronizzazioni);
    if (g && m_haCoda) {
        auto* invia = bottone(QStringLiteral("Invia Sincronizzazioni"), m_contenuto, QStringLiteral("inviaSincronizzazioni"));
        connect(invia, &QPushButton::clicked, this, [this] {
            avviso(QStringLiteral("Invio di tutte le sincronizzazioni: disponibile in una prossima versione."), 4000,
                   kArancio);
        });
        riga->addWidget(invia);
    }
    if (g && m_haNote) {
        auto* note = bottone(QStringLiteral("Note Gara"), m_contenuto, QStringLiteral("noteGara"));
        connect(note, &QPushButton::clicked, this, [this] {
            avviso(QStringLiteral("Note gara: disponibile in una prossima versione."), 4000, kArancio);
        });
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
    if (m_eliminazioneAperta && g)
        v->addWidget(sezioneEliminazione(), 1);
    if (m_erroriAperti && !anonimo)
        v->addWidget(pannelloErrori(), 1);
    v->addStretch(0);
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

QWidget* UtilityScreen::sezioneEliminazione()
{
    const std::optional<Gara>& g = m_scope.get<CurrentGaraProvider>().state();
    const QString rif = g ? g->riferimento() : QString();
    auto* w = new QFrame(m_contenuto);
    w->setObjectName(QStringLiteral("sezioneEliminazione"));
    auto* v = new QVBoxLayout(w);
    auto* riga = new QHBoxLayout();
    riga->addWidget(new QLabel(QStringLiteral("Richiesta eliminazione"), w));
    m_campoConferma = new QLineEdit(m_testoCampo, w);
    m_campoConferma->setObjectName(QStringLiteral("campoConferma"));
    m_campoConferma->setAccessibleName(QStringLiteral("Richiesta eliminazione"));
    connect(m_campoConferma, &QLineEdit::textChanged, this, [this](const QString& t) { m_testoCampo = t; });
    riga->addWidget(m_campoConferma, 1);
    auto* conferma = bottone(QStringLiteral("CONFERMA ELIMINAZIONE"), w, QStringLiteral("confermaEliminazione"));
    conferma->setStyleSheet(QStringLiteral("QPushButton { background: #C62828; color: white; font-weight: bold; "
                                           "border-radius: 6px; padding: 6px 14px; }"));
    connect(conferma, &QPushButton::clicked, this, [this] { fireAndForget(eseguiEliminazioneGara()); });
    connect(m_campoConferma, &QLineEdit::returnPressed, conferma, &QPushButton::click);
    riga->addWidget(conferma);
    v->addLayout(riga);
    auto* spiega = new QLabel(w);
    spiega->setAlignment(Qt::AlignCenter);
    spiega->setTextFormat(Qt::RichText);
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
    auto* lista = new QWidget();
    auto* lv = new QVBoxLayout(lista);
    for (const QVariantMap& r : m_errori) {
        const QString modulo = valore(r, "ErroreDbModulo");
        auto* scheda = new QToolButton(lista);
        scheda->setObjectName(QStringLiteral("schedaErrore"));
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

void UtilityScreen::toggleEliminazione()
{
    m_json.reset();
    m_eliminazioneAperta = !m_eliminazioneAperta;
    m_testoCampo.clear();
    costruisci();
}

QCoro::Task<void> UtilityScreen::mostraJsonGara()
{
    const std::optional<qint64> id = garaId();
    if (!id || m_jsonInCaricamento)
        co_return;
    m_jsonInCaricamento = true;
    m_json.reset();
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
    const std::optional<Gara> g = m_scope.get<CurrentGaraProvider>().state();
    if (!g)
        co_return;
    const QString rif = g->riferimento();
    if (!confermaValida(m_testoCampo, rif)) {
        avviso(QStringLiteral("Scrivi esattamente \"%1\" per confermare").arg(testoConferma(rif)), 4000, kRosso);
        co_return;
    }
    const Esito e = m_scope.get<GareNotifier>().eliminaGara(g->id);
    m_eliminazioneAperta = false;
    m_testoCampo.clear();
    if (!e.isFatto() && e.haMessaggio()) {
        // The scorer must not read "Gara eliminata" when the match is still on this device.
        avviso(e.testo(), 6000, kRosso);
        costruisci();
        co_return;
    }
    avviso(QStringLiteral("Gara eliminata"), 4000, kVerde);
    m_scope.get<AppRouter>().go(QStringLiteral("/"));
}

void UtilityScreen::caricaErrori()
{
    const auto righe = m_scope.get<DatabaseHelper>().select(
        QStringLiteral("SELECT * FROM tblErroreDb ORDER BY ErroreDbId DESC"));
    if (!righe)
        return;
    m_errori = *righe;
    m_json.reset();
    m_eliminazioneAperta = false;
    m_erroriAperti = true;
    costruisci();
}

QCoro::Task<void> UtilityScreen::inviaErroriOra()
{
    QPointer<UtilityScreen> self(this);
    QCoro::Task<SincroErroriResult> invio = m_scope.get<ErrorLogger>().sincronizzaErrori();
    const SincroErroriResult r = co_await std::move(invio);
    if (!self)
        co_return;
    caricaErrori();
    const int restano = int(m_errori.size());
    QString testo;
    QColor colore;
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
    if (r.url)
        testo += QStringLiteral("\nEndpoint: ") + *r.url;
    avviso(testo, 8000, colore);
}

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
