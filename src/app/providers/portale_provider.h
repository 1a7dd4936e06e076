#pragma once
// Portal browsing (`portaleProvider`): what the portal offers the logged-in account for import,
// first its championships, then the matches of one championship; and the logout that any portal
// answer may order (read from its `js` text, which is searched, never run). Lives as long as the
// application; the import dialog brings it back to the initial state with `reset`.

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class ProviderScope;

struct CampionatoRemoto {
    QString id;
    QString nome;
    QString divisione;
    qint64 gare = 0;
    bool operator==(const CampionatoRemoto&) const = default;
};

struct GaraRemota {
    qint64 id = 0;
    QString descrizione;
    qint64 numero = 0;
    std::optional<QString> codice;
    std::optional<QString> giornata;
    QString dataora;
    QString codicesbloccoreferto;

    bool hasCodice() const { return codice && !codice->isEmpty(); }
    QString riferimento() const { return hasCodice() ? *codice : QString::number(numero); }
    bool operator==(const GaraRemota&) const = default;
};

struct PortaleState {
    QString tipo = QStringLiteral("idle");
    QList<CampionatoRemoto> campionati;
    QList<GaraRemota> gare;
    std::optional<QString> campionatoNome;
    bool soloUnCampionato = false;
    std::optional<QString> messaggio;
    bool isLoading = false;
    std::optional<QString> errorMessage;
    std::optional<QString> messaggioLogout;
    bool operator==(const PortaleState&) const = default;
};

class PortaleNotifier : public QObject {
    Q_OBJECT
public:
    explicit PortaleNotifier(ProviderScope& scope);

    const PortaleState& state() const { return m_state; }

    // Without `campionatoId` the portal answers with championships (or directly with matches);
    // with it, the matches of that championship.
    QCoro::Task<> caricaGareDaPortale(std::optional<QString> campionatoId = std::nullopt);
    void richiediLogout(const QString& testo);
    void logoutGestito();
    void reset();

    // The logout text a decoded portal answer orders, or none.
    static std::optional<QString> messaggioLogoutRichiesto(const QJsonValue& risposta);

    void publish(PortaleState state);

signals:
    void changed();

private:
    ProviderScope& m_scope;
    PortaleState m_state;
};
