#pragma once
// The list of platforms published by the central server (`piattaformeProvider`), fetched on
// demand while a platform choice shows it, and the built-in entry of the anonymous use.
// `scope.get<PiattaformeProvider>()`; bodies that show the list `watch()` it and `unwatch()` it
// when they go away, which drops the list.

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class ProviderScope;
class QNetworkAccessManager;
struct NetError;

// One entry of the central list: one field per key of the entry, under the same name.
struct PiattaformaRemota {
    QString nome;
    QString url; // the platform server's domain (scheme and host); blank for the anonymous use
    QString colore;
    QString descrizione;
    bool firmadigitale = false;
    QString nomedistinta;
    bool importadistinta = false;
    QString nomematricola;
    QString regexpmatricola;
    QString tipitesserati;

    bool isAnonima() const { return url.trimmed().isEmpty(); }
    bool operator==(const PiattaformaRemota&) const = default;

    // The entry of the anonymous use; never comes from the server.
    static PiattaformaRemota anonima();
    // Reads one element of the list; none when a present value has another type.
    static std::optional<PiattaformaRemota> fromJson(const QJsonValue& value);
};

// The failure of the list: a message for the user and the technical details (several lines).
struct ErrorePiattaforme {
    QString messaggio;
    QString dettagli;
    bool operator==(const ErrorePiattaforme&) const = default;
};

struct PiattaformeState {
    bool isLoading = false;
    QList<PiattaformaRemota> piattaforme;
    std::optional<ErrorePiattaforme> errore;
    bool operator==(const PiattaformeState&) const = default;
};

// The hidden operator mode (`tamboModeProvider`): one flag for the run, never stored, and its word,
// a setting sent to the central server while the mode is on.
class TamboModeProvider : public QObject {
    Q_OBJECT
public:
    explicit TamboModeProvider(ProviderScope& scope);

    static QString defaultWord() { return QStringLiteral("tambo"); }

    bool state() const { return m_on; }
    void set(bool on);
    void toggle() { set(!m_on); }

    QString word() const { return m_word; }
    void setWord(const QString& word) { m_word = word; }

signals:
    void changed();

private:
    bool m_on = false;
    QString m_word;
};

class PiattaformeProvider : public QObject {
    Q_OBJECT
public:
    explicit PiattaformeProvider(ProviderScope& scope);
    ~PiattaformeProvider() override;

    // Nominal time limit of the list request.
    static constexpr int kTimeoutMs = 15000;

    const PiattaformeState& state() const { return m_state; }

    // A body that shows the list starts and stops watching it; the last one to stop drops it.
    void watch();
    void unwatch();
    int watchers() const { return m_watchers; }

    // Fetches the list afresh (a request still running is forgotten).
    void invalidate();

    // The list's address: the central server's page with the version and, while the operator mode
    // is on, its word (or `ioShown` in its place when given, for the details).
    QString address(const std::optional<QString>& ioShown = std::nullopt) const;

    // Reads the central server's answer body; the failure's text when it is not a list of entries.
    static std::optional<QList<PiattaformaRemota>> parse(const QString& body, QString* error = nullptr);

signals:
    void changed();

private:
    QCoro::Task<> fetch(int generation);
    ErrorePiattaforme fail(const NetError& error);
    void publish(PiattaformeState state);
    // Ends the request still running, if any (its answer is no longer wanted).
    void abortPending();

    ProviderScope& m_scope;
    PiattaformeState m_state;
    int m_generation = 0;
    int m_watchers = 0;
    QNetworkAccessManager* m_client = nullptr;
};
