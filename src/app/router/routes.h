#pragma once
// The routes of the application and the redirect by the session, as pure functions: which screen
// a location shows and where a location leads instead.

#include <QString>

#include <optional>

struct AuthState;

enum class RouteId {
    piattaforma, // "/piattaforma", outside the shell
    home,        // "/"
    gare,        // "/gare"
    impostaGara, // "/imposta-gara/:garaId"
    giocatori,   // "/giocatori"
    tesserati,   // "/tesserati"
    firme,       // "/firme"
    utility,     // "/utility?sincro=1"
    referee,     // "/referee/:garaId"
    risultato,   // "/risultato/:garaId"
    config,      // "/config"
    notFound,    // no route matches
};

// What the redirect reads of the session.
struct SessionGate {
    bool hasPlatform = false;
    bool puoUsareApp = false;
};

// Where a location leads and what it shows.
struct RouteTarget {
    QString location; // the location reached, after the redirect (with its query)
    QString path;     // its path
    RouteId route = RouteId::notFound;
    bool insideShell = false;
    // Routes with a match identifier: the number, or none when the parameter is not a whole
    // number (the error page is shown then).
    std::optional<int> garaId;
    bool garaIdInvalid = false;
    // "/utility": opened on the synchronisation queue ("sincro" is "1").
    bool sincro = false;

    bool operator==(const RouteTarget&) const = default;
};

namespace Routes {

// The redirect for the path of a location (its query is ignored): the path to go to instead, or
// none to let the navigation proceed.
std::optional<QString> redirect(const QString& path, SessionGate session);

// The session's gate as the redirect reads it.
SessionGate gateOf(const AuthState& state);

// A location, after the redirect, and the screen it shows.
RouteTarget resolve(const QString& location, SessionGate session);
RouteTarget resolve(const QString& location, const AuthState& state);

// A whole number with an optional sign ("-3", "+12"); none otherwise (also out of range).
std::optional<int> parseGaraId(const QString& text);

} // namespace Routes
