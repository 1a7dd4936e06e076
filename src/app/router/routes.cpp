/*
 * Turns a location into the screen to show, in two stages: the session's gate may first replace
 * the path, then the path reached is matched against the fixed routes and the routes that carry a
 * match number. resolve drives both stages, and splitLocation gives each of them a path free of
 * query and trailing slashes. No state is kept between calls apart from constant tables, so the
 * same location and gate give the same target.
 */
#include "router/routes.h"

#include "providers/auth_provider.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "core/utils/helpers.h"

namespace Routes {

// The platform test comes first and wins whatever puoUsareApp says. With a platform, a usable
// session is only moved away from "/piattaforma", while one that is not usable is held on "/".
std::optional<QString> redirect(const QString& path, SessionGate session)
{
    const QString piattaforma = QStringLiteral("/piattaforma");
    const QString home = QStringLiteral("/");
    if (!session.hasPlatform)
        return path == piattaforma ? std::nullopt : std::optional<QString>(piattaforma);
    if (session.puoUsareApp)
        return path == piattaforma ? std::optional<QString>(home) : std::nullopt;
    return path == home ? std::nullopt : std::optional<QString>(home);
}

SessionGate gateOf(const AuthState& state)
{
    return SessionGate{state.piattaforma.has_value(), state.puoUsareApp()};
}

std::optional<int> parseGaraId(const QString& text)
{
    // toInt alone would also accept surrounding blanks, so the pattern checks the form first;
    // toInt then rejects what does not fit an int, such as "2147483648".
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

namespace {

struct Split {
    QString path;
    QString query;
};

// "/gare/?a=1#x" gives the path "/gare" and the query "a=1".
Split splitLocation(const QString& location)
{
    const qsizetype q = location.indexOf(QLatin1Char('?'));
    Split s;
    s.path = q >= 0 ? location.left(q) : location;
    s.query = q >= 0 ? location.mid(q + 1) : QString();
    if (const qsizetype hash = s.query.indexOf(QLatin1Char('#')); hash >= 0)
        s.query.truncate(hash);
    if (s.path.isEmpty())
        s.path = QStringLiteral("/");
    // A trailing slash names the same route.
    while (s.path.size() > 1 && s.path.endsWith(QLatin1Char('/')))
        s.path.chop(1);
    return s;
}

void match(RouteTarget& t, const QString& query)
{
    static const QList<std::pair<QString, RouteId>> fixed{
        {QStringLiteral("/"), RouteId::home},
        {QStringLiteral("/gare"), RouteId::gare},
        {QStringLiteral("/giocatori"), RouteId::giocatori},
        {QStringLiteral("/tesserati"), RouteId::tesserati},
        {QStringLiteral("/firme"), RouteId::firme},
        {QStringLiteral("/utility"), RouteId::utility},
        {QStringLiteral("/config"), RouteId::config},
    };
    static const QList<std::pair<QString, RouteId>> withGara{
        {QStringLiteral("imposta-gara"), RouteId::impostaGara},
        {QStringLiteral("referee"), RouteId::referee},
        {QStringLiteral("risultato"), RouteId::risultato},
    };
    if (t.path == QLatin1String("/piattaforma")) {
        t.route = RouteId::piattaforma;
        return;
    }
    for (const auto& [p, id] : fixed) {
        if (t.path == p) {
            t.route = id;
            t.insideShell = true;
            if (id == RouteId::utility)
                t.sincro = Helpers::parseQueryString(query).value(QStringLiteral("sincro")) == QLatin1String("1");
            return;
        }
    }
    // Dropping the leading slash makes "/referee/12" two segments, "referee" and "12"; a missing
    // or extra segment ends in notFound.
    const QStringList segments = t.path.mid(1).split(QLatin1Char('/'));
    if (segments.size() == 2 && !segments[1].isEmpty()) {
        for (const auto& [p, id] : withGara) {
            if (segments[0] == p) {
                t.route = id;
                t.insideShell = true;
                // Decoded before parsing, so "%2B5" reads as 5. A bad number keeps its route and
                // only sets garaIdInvalid.
                t.garaId = parseGaraId(QUrl::fromPercentEncoding(segments[1].toUtf8()));
                t.garaIdInvalid = !t.garaId.has_value();
                return;
            }
        }
    }
    t.route = RouteId::notFound;
}

} // namespace

RouteTarget resolve(const QString& location, SessionGate session)
{
    QString current = location.isEmpty() ? QStringLiteral("/") : location;
    // A redirect leads to a path that the redirect lets through; a few rounds settle it.
    for (int round = 0; round < 5; ++round) {
        const auto next = redirect(splitLocation(current).path, session);
        // Without a platform, "/gare" becomes "/piattaforma" in the first round and the second
        // round stops here.
        if (!next || *next == current)
            break;
        // The whole location is replaced, so the original query does not survive a redirect.
        current = *next;
    }
    const Split s = splitLocation(current);
    RouteTarget t;
    t.location = current;
    t.path = s.path;
    match(t, s.query);
    return t;
}

RouteTarget resolve(const QString& location, const AuthState& state)
{
    return resolve(location, gateOf(state));
}

} // namespace Routes
