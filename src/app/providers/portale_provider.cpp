/*
 * Asks the portal for championships or matches and turns its JSON answer into a published
 * PortaleState. After the login check and the request, `caricaGareDaPortale` tests the answer in a
 * fixed order: network error, status, valid JSON, version message, logout request, and only then
 * the lists. The reading helpers throw ErroreFormato on a wrong type, and a single catch turns
 * that into an error text. Changes are made on a copy of the state that is published when
 * complete, so listeners do not see half an answer.
 */
#include "providers/portale_provider.h"

#include "core/constants/app_constants.h"
#include "core/network/api_client.h"
#include "core/network/endpoints.h"
#include "core/network/sync_items.h"
#include "providers/auth_provider.h"
#include "providers/gare_json_reading.h"
#include "providers/gare_provider.h"
#include "providers/provider_scope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>

PortaleNotifier::PortaleNotifier(ProviderScope& scope)
    : m_scope(scope)
{
}

void PortaleNotifier::publish(PortaleState state)
{
    m_state = std::move(state);
    emit changed();
}

// Only records the text and signals it; the logout is carried out elsewhere. The text stays in the
// state until `logoutGestito` or `reset` removes it.
void PortaleNotifier::richiediLogout(const QString& testo)
{
    PortaleState s = m_state;
    s.messaggioLogout = testo;
    publish(s);
}

void PortaleNotifier::logoutGestito()
{
    PortaleState s = m_state;
    s.messaggioLogout.reset();
    publish(s);
}

void PortaleNotifier::reset()
{
    publish(PortaleState());
}

// A logout is requested only when the "js" text contains EseguiLogoff. The message is then the
// script's alert, else "msg" with a closing line, else a fixed text, so a request does not go by
// without a result.
std::optional<QString> PortaleNotifier::messaggioLogoutRichiesto(const QJsonValue& risposta)
{
    if (!risposta.isObject())
        return std::nullopt;
    const QJsonObject o = risposta.toObject();
    const QString js = GareJson::testo(o.value(QStringLiteral("js"))).value_or(QString());
    if (!js.contains(QStringLiteral("EseguiLogoff")))
        return std::nullopt;
    // The script is only searched for the text of its alert, never run.
    static const QRegularExpression alertx(QStringLiteral("alertx\\('((?:[^'\\\\]|\\\\.)*)'\\)"));
    // The pattern takes a backslash together with the character after it, so an escaped quote does
    // not end the text: alertx('L\'ora') captures L\'ora whole.
    const auto m = alertx.match(js);
    if (m.hasMatch()) {
        QString testo = m.captured(1);
        // Only the escaped line break and the escaped quote are converted; other escapes stay as
        // written.
        testo.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        testo.replace(QStringLiteral("\\'"), QStringLiteral("'"));
        return testo;
    }
    const QString msg = GareJson::testo(o.value(QStringLiteral("msg"))).value_or(QString());
    if (!msg.isEmpty())
        return msg + QStringLiteral("\nVerrà effettuato il Log-Out");
    return QStringLiteral("È necessario rifare il Log-In\nVerrà effettuato il Log-Out");
}

namespace {

// Not derived from std::exception, so it has to be caught by its own type, as
// `caricaGareDaPortale` does.
struct ErroreFormato {
    QString messaggio;
};

// A text key that must be a text when present.
QString testoRichiesto(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (GareJson::assente(v))
        return QString();
    if (!v.isString())
        throw ErroreFormato{QStringLiteral("'%1' non è un testo").arg(QLatin1String(key))};
    return v.toString();
}

// An absent list reads as an empty one, so an answer without the key empties the stored list,
// while a value of another type is an error.
QJsonArray listaRichiesta(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (GareJson::assente(v))
        return {};
    if (!v.isArray())
        throw ErroreFormato{QStringLiteral("'%1' non è una lista").arg(QLatin1String(key))};
    return v.toArray();
}

QJsonObject voce(const QJsonValue& v)
{
    if (!v.isObject())
        throw ErroreFormato{QStringLiteral("voce non valida")};
    return v.toObject();
}

// The id is read through `GareJson::testo` and falls back to an empty text, whereas a name or
// division of the wrong type throws.
CampionatoRemoto campionatoDa(const QJsonObject& o)
{
    CampionatoRemoto c;
    c.id = GareJson::testo(o.value(QStringLiteral("id"))).value_or(QString());
    c.nome = testoRichiesto(o, "nome");
    c.divisione = testoRichiesto(o, "divisione");
    const QJsonValue gare = o.value(QStringLiteral("gare"));
    if (!GareJson::assente(gare)) {
        const double d = gare.toDouble();
        if (!gare.isDouble() || d != std::trunc(d))
            throw ErroreFormato{QStringLiteral("'gare' non è un intero")};
        c.gare = static_cast<qint64>(d);
    }
    return c;
}

// An unreadable id or number becomes 0, and codice and giornata may stay unset; only the three
// texts read with `testoRichiesto` can throw.
GaraRemota garaRemotaDa(const QJsonObject& o)
{
    GaraRemota g;
    g.id = GareJson::intero(o.value(QStringLiteral("id"))).value_or(0);
    g.descrizione = testoRichiesto(o, "descrizione");
    g.numero = GareJson::intero(o.value(QStringLiteral("numero"))).value_or(0);
    g.codice = GareJson::testo(o.value(QStringLiteral("codice")));
    g.giornata = GareJson::testo(o.value(QStringLiteral("giornata")));
    g.dataora = testoRichiesto(o, "dataora");
    g.codicesbloccoreferto = testoRichiesto(o, "codicesbloccoreferto");
    return g;
}

} // namespace

QCoro::Task<> PortaleNotifier::caricaGareDaPortale(std::optional<QString> campionatoId)
{
    const AuthState auth = m_scope.get<AuthNotifier>().state();
    // Any `valido` other than 1 counts as not logged in. The lists already loaded are kept and
    // only the error is set.
    if (!auth.account || auth.account->valido != 1 || !auth.piattaforma) {
        PortaleState s = m_state;
        s.errorMessage = QStringLiteral("Effettuare il login prima");
        publish(s);
        co_return;
    }
    {
        // This copy ends with its block: the state may change during the wait, for instance
        // through `richiediLogout`, so later steps copy `m_state` again.
        PortaleState s = m_state;
        s.isLoading = true;
        s.errorMessage.reset();
        publish(s);
    }
    const QString dominio = auth.piattaforma->dominio.value_or(QString());
    // Password, version and championship are encoded, since a raw "&" in one of them would start a
    // new parameter.
    QString indirizzo = Endpoints::datiPerReferto(dominio) + QStringLiteral("?versione=")
                        + SyncItems::encodeComponent(AppConstants::versioneServer())
                        + QStringLiteral("&act=visGare&UtenteId=")
                        + QString::number(auth.account->utenteId.value_or(0)) + QStringLiteral("&pc=")
                        + SyncItems::encodeComponent(auth.account->password.value_or(QString()));
    if (campionatoId)
        indirizzo += QStringLiteral("&CampionatoId=") + SyncItems::encodeComponent(*campionatoId);

    QPointer<PortaleNotifier> self(this);
    // Arguments are built before the co_await (GCC 12 mishandles temporaries inside it).
    const QUrl url_r = QUrl::fromEncoded(indirizzo.toUtf8());
    auto task_r = m_scope.get<ApiClient>().get(url_r);
    const ApiResult r = co_await std::move(task_r);
    // Has to come before any use of a member, and before the lambda below, which captures `this`.
    if (!self)
        co_return;

    // Ends the loading flag and keeps the lists. Each failing exit after the request has to pass
    // here, or the state would stay loading.
    auto fallisci = [this](const QString& testo) {
        PortaleState s = m_state;
        s.isLoading = false;
        s.errorMessage = testo;
        publish(s);
    };
    if (!r.ok()) {
        fallisci(GareTesti::messaggioErroreRete(*r.error));
        co_return;
    }
    if (r.response.statusCode != 200) {
        fallisci(QStringLiteral("Errore server: ") + QString::number(r.response.statusCode));
        co_return;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(r.response.testo().toUtf8(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        fallisci(GareTesti::messaggioErroreRete(NetError::format(QStringLiteral("FormatException: ") + pe.errorString())));
        co_return;
    }
    const QJsonObject o = doc.object();
    // A version message ends the reading even if the answer also carries lists; one that is not
    // readable as text gives an empty error text.
    if (!GareJson::assente(o.value(QStringLiteral("msgVersione")))) {
        fallisci(GareJson::testo(o.value(QStringLiteral("msgVersione"))).value_or(QString()));
        co_return;
    }
    // The text goes into two fields because `logoutGestito` clears only messaggioLogout; messaggio
    // keeps it afterwards.
    if (const auto logout = messaggioLogoutRichiesto(o)) {
        PortaleState s = m_state;
        s.tipo = QString();
        s.messaggio = *logout;
        s.messaggioLogout = *logout;
        s.isLoading = false;
        publish(s);
        co_return;
    }
    try {
        const QString tipo = GareJson::testo(o.value(QStringLiteral("tipo"))).value_or(QString());
        // A throw further down discards this copy with whatever it already holds, so the previous
        // lists survive a bad entry.
        PortaleState s = m_state;
        if (tipo == QLatin1String("campionati")) {
            QList<CampionatoRemoto> lista;
            for (const QJsonValue& e : listaRichiesta(o, "campionati"))
                lista.append(campionatoDa(voce(e)));
            s.campionati = lista;
            s.tipo = tipo;
        } else if (tipo == QLatin1String("gare")) {
            QList<GaraRemota> lista;
            for (const QJsonValue& e : listaRichiesta(o, "gare"))
                lista.append(garaRemotaDa(voce(e)));
            s.gare = lista;
            s.tipo = tipo;
            // An answer without a name keeps the championship name from before.
            if (const auto nome = GareJson::testo(o.value(QStringLiteral("campionato"))))
                s.campionatoNome = *nome;
            // Only a JSON true counts; 1, "1" or a missing key give false.
            s.soloUnCampionato = o.value(QStringLiteral("solouncampionato")) == QJsonValue(true);
        } else {
            // Any other type, or none, is not an error: the lists stay, the type is emptied, and a
            // message is taken over if there is one.
            s.tipo = QString();
            if (const auto msg = GareJson::testo(o.value(QStringLiteral("msg"))))
                s.messaggio = *msg;
        }
        s.isLoading = false;
        publish(s);
    } catch (const ErroreFormato& e) {
        // A wrong type is reported the same way as invalid JSON.
        fallisci(GareTesti::messaggioErroreRete(NetError::format(e.messaggio)));
    }
}
