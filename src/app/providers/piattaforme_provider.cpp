/*
 * Downloads the central server's list of platforms, reads it as JSON and publishes the outcome as
 * one state: loading, list or error. `invalidate` gives each fetch a new generation number and
 * aborts the one before; when the answer arrives, `fetch` compares its number with the current one
 * and leaves silently if they differ. The destructor and the last `unwatch` raise the number too,
 * which is how a running request is disowned. A change of the operator mode alters the address and
 * so starts a new fetch while somebody is watching.
 */
#include "providers/piattaforme_provider.h"

#include "core/constants/app_constants.h"
#include "core/network/api_client.h"
#include "core/network/endpoints.h"
#include "core/network/network_config.h"
#include "core/network/platform_logo_service.h"
#include "core/network/server_centrale.h"
#include "core/utils/app_log.h"
#include "core/utils/fire_and_forget.h"
#include "core/utils/json_text.h"
#include "providers/config_provider.h"
#include "providers/provider_scope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace {

const QString kTag = QStringLiteral("AUTH");

} // namespace

// The url stays empty, and that alone is what makes `isAnonima` true.
PiattaformaRemota PiattaformaRemota::anonima()
{
    PiattaformaRemota p;
    p.nome = QStringLiteral("Utilizzo Anonimo");
    p.colore = QStringLiteral("#606060");
    p.descrizione = QStringLiteral("Prova l'app senza account: gare di test, nessun invio al portale");
    p.nomedistinta = QStringLiteral("Distinta");
    p.nomematricola = QStringLiteral("Matricola");
    // Accepts 2 to 15 digits or unaccented letters: "A1" passes, "A" and "A-1" do not.
    p.regexpmatricola = QStringLiteral("^[\\da-zA-Z]{2,15}$");
    p.tipitesserati = QStringLiteral("A,VA,FT,M,D");
    return p;
}

// A single text of the wrong type rejects the entry, and `parse` then rejects the whole list.
std::optional<PiattaformaRemota> PiattaformaRemota::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    PiattaformaRemota p;
    if (!readJsonText(o, "nome", p.nome) || !readJsonText(o, "url", p.url)
        || !readJsonText(o, "colore", p.colore) || !readJsonText(o, "descrizione", p.descrizione)
        || !readJsonText(o, "nomedistinta", p.nomedistinta)
        || !readJsonText(o, "nomematricola", p.nomematricola)
        || !readJsonText(o, "regexpmatricola", p.regexpmatricola)
        || !readJsonText(o, "tipitesserati", p.tipitesserati))
        return std::nullopt;
    // Only the text "1" enables the digital signature; the import accepts true, "1" and 1.
    const QJsonValue firma = o.value(QLatin1String("firmadigitale"));
    p.firmadigitale = firma.isString() && firma.toString() == QLatin1String("1");
    const QJsonValue importa = o.value(QLatin1String("importadistinta"));
    p.importadistinta = (importa.isBool() && importa.toBool())
                        || (importa.isString() && importa.toString() == QLatin1String("1"))
                        || (importa.isDouble() && importa.toDouble() == 1.0);
    return p;
}

TamboModeProvider::TamboModeProvider(ProviderScope& scope)
    : m_word(defaultWord())
{
    (void)scope;
}

// Emits even when the value does not change, so a watched list is fetched again. `setWord` emits
// nothing: a new word counts from the next fetch.
void TamboModeProvider::set(bool on)
{
    m_on = on;
    emit changed();
}

PiattaformeProvider::PiattaformeProvider(ProviderScope& scope)
    : m_scope(scope)
{
    // Requests go through a client of our own, so that a list no longer wanted can be dropped
    // with its request (the HTTP client outlives this holder).
    m_client = scope.get<ApiClient>().createClient(this);
    // The operator mode changes the request: fetch again while someone shows the list.
    connect(&scope.get<TamboModeProvider>(), &TamboModeProvider::changed, this, [this] {
        if (m_watchers > 0)
            invalidate();
    });
}

PiattaformeProvider::~PiattaformeProvider()
{
    // The number goes up before the abort, because aborting can resume `fetch` at once. Its
    // QPointer is still set here, as it is cleared only in the QObject destructor, so the changed
    // number is what makes it leave.
    ++m_generation;
    abortPending();
}

void PiattaformeProvider::abortPending()
{
    // Replies are children of the access manager that made them, so this finds the requests sent
    // through our own client and no others.
    const auto replies = m_client->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : replies) {
        if (!reply->isFinished())
            reply->abort();
    }
}

// Only counts: the caller has to call `invalidate` to get a list.
void PiattaformeProvider::watch()
{
    ++m_watchers;
}

void PiattaformeProvider::unwatch()
{
    if (m_watchers > 0)
        --m_watchers;
    // Also reached by an `unwatch` without a matching `watch`, since the count stops at 0. The
    // state is emptied without `changed`, as nobody shows it.
    if (m_watchers == 0) {
        // Nobody shows the list: drop it, and forget a request still running.
        ++m_generation;
        abortPending();
        m_state = PiattaformeState{};
    }
}

void PiattaformeProvider::publish(PiattaformeState state)
{
    m_state = std::move(state);
    emit changed();
}

// The loading state replaces the old list and error before the request starts, so they are not
// shown while waiting.
void PiattaformeProvider::invalidate()
{
    const int generation = ++m_generation;
    abortPending();
    PiattaformeState loading;
    loading.isLoading = true;
    publish(loading);
    fireAndForget(fetch(generation));
}

// The word is percent-encoded, "a b" becoming "a%20b", while `ioShown` goes in as given. The "&"
// relies on the endpoint's address already having a query.
QString PiattaformeProvider::address(const std::optional<QString>& ioShown) const
{
    const QString central = m_scope.get<PlatformLogoService>().centralServer();
    TamboModeProvider& tambo = m_scope.get<TamboModeProvider>();
    QString url = Endpoints::elencoPiattaforme(central, AppConstants::versioneServer());
    if (tambo.state()) {
        url += QStringLiteral("&io=")
               + (ioShown ? *ioShown : QString::fromLatin1(QUrl::toPercentEncoding(tambo.word())));
    }
    return url;
}

// All or nothing: one bad entry discards those read before it. `error` may be null and is written
// only on failure.
std::optional<QList<PiattaformaRemota>> PiattaformeProvider::parse(const QString& body, QString* error)
{
    auto failed = [error](const QString& text) -> std::optional<QList<PiattaformaRemota>> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &pe);
    if (pe.error != QJsonParseError::NoError)
        return failed(QStringLiteral("JSON non valido: ") + pe.errorString());
    // On a document that is not an object, `object()` gives an empty one, so this lookup is
    // harmless and the next test decides.
    const QJsonValue list = doc.object().value(QLatin1String("piattaforme"));
    if (!doc.isObject() || !list.isArray())
        return failed(QStringLiteral("\"piattaforme\" assente o non e' un elenco"));
    QList<PiattaformaRemota> out;
    const QJsonArray array = list.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto p = PiattaformaRemota::fromJson(array.at(i));
        if (!p)
            return failed(QStringLiteral("elemento %1 dell'elenco non valido").arg(i));
        out.append(*p);
    }
    return out;
}

// Builds the error and logs it, but does not publish; `fetch` puts the result into the state.
ErrorePiattaforme PiattaformeProvider::fail(const NetError& error)
{
    ErrorePiattaforme e;
    e.messaggio = ApiClient::descriviErrore(error);
    QStringList lines;
    // The mask stands in for the operator word, so the details can be shown without it.
    lines << QStringLiteral("URL: ") + address(QStringLiteral("***"))
          << QStringLiteral("Eccezione: ") + error.typeName
          << QStringLiteral("Messaggio: ") + error.text()
          << QStringLiteral("Server centrale: ") + m_scope.get<PlatformLogoService>().centralServer()
                 + QStringLiteral(" [origine: ")
                 + ServerCentrale::origine(ServerCentrale::memorizzato(m_scope), m_scope.get<ConfigNotifier>().vars())
                 + QLatin1Char(']')
          << QString()
          << m_scope.get<NetworkConfig>().getDiagnostica();
    e.dettagli = lines.join(QLatin1Char('\n'));
    m_scope.get<AppLog>().logError(QStringLiteral("Caricamento piattaforme fallito"), error.typeName,
                                   error.text(), QString(), kTag);
    return e;
}

QCoro::Task<> PiattaformeProvider::fetch(int generation)
{
    QPointer<PiattaformeProvider> self(this);
    const QString url = address();
    m_scope.get<AppLog>().log(QStringLiteral("Caricamento elenco piattaforme..."), kTag);

    ApiGetOptions options;
    options.timeout = std::chrono::milliseconds(kTimeoutMs);
    // Sending through our own client is what lets `abortPending` find the reply.
    options.client = m_client;
    const ApiResult r = co_await m_scope.get<ApiClient>().get(QUrl(url), options);
    // `self` has to be tested first: the generation is a member and cannot be read once the object
    // is gone.
    if (!self || generation != m_generation)
        co_return;

    std::optional<NetError> error = r.error;
    QList<PiattaformaRemota> list;
    if (!error) {
        // A status such as 404 is turned into a NetError, so that `fail` handles it like a network
        // failure.
        if (r.response.statusCode != 200) {
            NetError e;
            e.kind = NetErrorKind::Http;
            e.typeName = QStringLiteral("HttpException");
            e.message = QStringLiteral("Il server ha risposto %1").arg(r.response.statusCode);
            error = e;
        } else {
            QString text;
            auto parsed = parse(r.response.testo(), &text);
            if (parsed)
                list = *parsed;
            else
                error = NetError::format(text);
        }
    }
    // Starts from an empty state, so loading is off and only one of list and error is filled.
    PiattaformeState done;
    if (error)
        done.errore = fail(*error);
    else
        done.piattaforme = list;
    publish(done);
}
