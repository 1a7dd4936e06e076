/*
 * Drives the scoreboard server from start to stop and feeds it documents built from the referee
 * state, the current match and the team position. start brings the server up, then subscribes to
 * both sources and starts a periodic check of addresses and displays. spegni undoes all of this,
 * for stop as well as for a failed start. Screens follow the separate TabelloneState, replaced
 * through pubblica.
 */
#include "tabellone_provider.h"

#include "core/database/database_helper.h"
#include "core/tabellone/tabellone_server.h"
#include "core/utils/app_log.h"
#include "providers/gara_provider.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_provider.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

namespace {

const QString kTag = QStringLiteral("TABELLONE");
const QString kSettingPosizione = QStringLiteral("TabellonePosizioneSquadre");
const QString kPagina = QStringLiteral(":/assets/tabellone/tabellone.html");
constexpr int kControlloMs = 5000;

QString urlUniti(const QList<IndirizzoTabellone>& indirizzi, const QString& separatore)
{
    QStringList urls;
    for (const IndirizzoTabellone& i : indirizzi)
        urls.append(i.url());
    return urls.join(separatore);
}

// Each duration is scaled by name, so one added to the config runs unscaled until it gets a line
// here. The input must be unscaled, or the factor applies twice.
TabelloneConfig scalata(TabelloneConfig c, const Clock& clock)
{
    using ms = std::chrono::milliseconds;
    c.attesaMax = ms(clock.ms(c.attesaMax));
    c.pulizia = ms(clock.ms(c.pulizia));
    c.scadenzaSchermo = ms(clock.ms(c.scadenzaSchermo));
    c.inattivita = ms(clock.ms(c.inattivita));
    c.avvioMax = ms(clock.ms(c.avvioMax));
    c.stopMax = ms(clock.ms(c.stopMax));
    c.inVoloMax = ms(clock.ms(c.inVoloMax));
    return c;
}

} // namespace

TabelloneNotifier::TabelloneNotifier(ProviderScope& scope)
    : m_scope(scope)
    , m_server(new TabelloneServer(scalata({}, scope.clock()), this))
    , m_fonteIndirizzi(&getIndirizziLocali)
{
}

// Both subscriptions are cut before the server is deleted, so that no change signal can reach
// pubblicaStato with a dead pointer.
TabelloneNotifier::~TabelloneNotifier()
{
    // Disposal while running stops the server (its destructor waits for the worker).
    QObject::disconnect(m_subReferee);
    QObject::disconnect(m_subGara);
    delete m_server;
    m_server = nullptr;
}

void TabelloneNotifier::setConfig(const TabelloneConfig& config)
{
    m_server->setConfig(scalata(config, m_scope.clock()));
}

void TabelloneNotifier::setIndirizziLocali(std::function<QList<IndirizzoTabellone>(int)> fonte)
{
    m_fonteIndirizzi = std::move(fonte);
}

std::optional<int> TabelloneNotifier::porta() const
{
    return m_server->porta();
}

// Any exception from the source becomes an empty list, with ok set to false so that a caller can
// tell failure from a machine without addresses.
QList<IndirizzoTabellone> TabelloneNotifier::leggiIndirizzi(int porta, bool* ok) const
{
    if (ok)
        *ok = true;
    try {
        return m_fonteIndirizzi(porta);
    } catch (...) {
        if (ok)
            *ok = false;
        return {};
    }
}

// The state is replaced before the signal, so listeners that call state() see the new one. Equal
// states are announced too.
void TabelloneNotifier::pubblica(TabelloneState s)
{
    m_state = std::move(s);
    emit changed();
}

QString TabelloneNotifier::documento()
{
    const RefereeState& referee = m_scope.get<RefereeNotifier>().state();
    const std::optional<Gara>& gara = m_scope.get<CurrentGaraProvider>().state();
    return buildStatoTabellone(referee, gara, m_posizione).toJson();
}

// Without a port there is no running server to update; start therefore hands over its first
// document directly.
void TabelloneNotifier::pubblicaStato()
{
    if (!m_server->porta())
        return;
    m_server->updateStato(documento());
}

QCoro::Task<> TabelloneNotifier::start()
{
    // The avvio flag is published before the first suspension, so a second call during a slow
    // start returns here.
    if (m_server->porta() || m_state.avvio)
        co_return;
    // This object may be destroyed while the coroutine is suspended; after each wait, self is
    // checked before any member is touched.
    QPointer<TabelloneNotifier> self(this);
    pubblica({.attivo = false, .avvio = true, .posizione = m_posizione});

    QString errore;
    QFile file(kPagina);
    if (!file.open(QIODevice::ReadOnly)) {
        errore = QStringLiteral("pagina del tabellone mancante");
    } else {
        const QString pagina = QString::fromUtf8(file.readAll());
        // The worker starts with the document of this moment, so that its first answer is the
        // score and never an empty body.
        m_server->updateStato(documento());
        const std::optional<QString> esito = co_await m_server->start(pagina);
        if (!self)
            co_return;
        // The prefix is removed because the error state below adds it again; otherwise the scorer
        // would read it twice.
        if (esito) {
            // The worker's own text already begins with the scorer's words.
            errore = esito->startsWith(QStringLiteral("Impossibile attivare il tabellone: "))
                ? esito->mid(int(std::strlen("Impossibile attivare il tabellone: ")))
                : *esito;
        }
    }
    if (!errore.isEmpty()) {
        m_scope.get<AppLog>().log(QStringLiteral("Avvio fallito: ") + errore, kTag);
        // The clean-up ends before the error is published, so avvio stays set and blocks a new
        // start until the server has stopped.
        co_await spegni();
        if (!self)
            co_return;
        pubblica({.errore = QStringLiteral("Impossibile attivare il tabellone: ") + errore,
                  .posizione = m_posizione});
        co_return;
    }

    m_subReferee = connect(&m_scope.get<RefereeNotifier>(), &RefereeNotifier::changed, this,
                           &TabelloneNotifier::pubblicaStato);
    m_subGara = connect(&m_scope.get<CurrentGaraProvider>(), &CurrentGaraProvider::changed, this,
                        &TabelloneNotifier::pubblicaStato);
    // The subscriptions did not exist during the wait, so a score changed meanwhile is sent now.
    pubblicaStato();

    const QList<IndirizzoTabellone> indirizzi = leggiIndirizzi(*m_server->porta());
    pubblica({.attivo = true, .indirizzi = indirizzi, .posizione = m_posizione});

    m_controllo = new QTimer(this);
    m_controllo->setInterval(m_scope.clock().ms(kControlloMs));
    connect(m_controllo, &QTimer::timeout, this, &TabelloneNotifier::controlla);
    m_controllo->start();

    m_scope.get<AppLog>().log(QStringLiteral("Tabellone attivo: ") + urlUniti(indirizzi, QStringLiteral(", ")),
                              kTag);
}

void TabelloneNotifier::controlla()
{
    const std::optional<int> porta = m_server->porta();
    if (!porta)
        return;
    bool ok = true;
    QList<IndirizzoTabellone> indirizzi = leggiIndirizzi(*porta, &ok);
    // A failed reading keeps the last known addresses instead of emptying the dialog.
    if (!ok)
        indirizzi = m_state.indirizzi;
    // The port is asked again after the reading, so that a server gone down meanwhile is not
    // published as active.
    if (!m_server->porta())
        return;
    const int schermi = m_server->schermi();
    // Addresses are compared through their joined URLs, so a change of order also counts as a
    // change.
    if (schermi == m_state.schermi && urlUniti(indirizzi, {}) == urlUniti(m_state.indirizzi, {}))
        return;
    pubblica({.attivo = true, .indirizzi = indirizzi, .schermi = schermi, .posizione = m_posizione});
}

// Timer and subscriptions go first, so neither acts while the server is stopping. Calling it
// again, or before a start has completed, is harmless to them: the timer pointer is null and
// disconnecting an empty connection does nothing.
QCoro::Task<> TabelloneNotifier::spegni()
{
    if (m_controllo) {
        m_controllo->stop();
        m_controllo->deleteLater();
        m_controllo = nullptr;
    }
    QObject::disconnect(m_subReferee);
    QObject::disconnect(m_subGara);
    co_await m_server->stop();
}

QCoro::Task<> TabelloneNotifier::stop()
{
    QPointer<TabelloneNotifier> self(this);
    co_await spegni();
    if (!self)
        co_return;
    // Everything but the position returns to its default, which also clears an earlier error, the
    // addresses and the display count.
    pubblica({.posizione = m_posizione});
    m_scope.get<AppLog>().log(QStringLiteral("Tabellone disattivato"), kTag);
}

void TabelloneNotifier::setPosizione(PosizioneSquadre p)
{
    // Set before pubblicaStato, because documento reads this member and not the published state.
    m_posizione = p;
    pubblica(m_state.copyWith(p));
    pubblicaStato();
    // A failure to store is ignored: the position in memory stays as set.
    (void)m_scope.get<DatabaseHelper>().setVar(kSettingPosizione, nomePosizione(p));
}

void TabelloneNotifier::loadPosizione()
{
    const auto vars = m_scope.get<DatabaseHelper>().getAllVars();
    if (!vars.ok())
        return;
    // A missing or unknown name gives no position, and the current one stays. A loaded value is
    // not written back to the database.
    const std::optional<PosizioneSquadre> p = posizioneDaNome(vars->value(kSettingPosizione));
    if (!p || *p == m_posizione)
        return;
    m_posizione = *p;
    pubblica(m_state.copyWith(*p));
    pubblicaStato();
}
