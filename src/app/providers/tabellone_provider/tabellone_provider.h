#pragma once
// The scoreboard's state holder (`tabelloneProvider`): starts and stops the scoreboard server,
// republishes the document whenever the engine's state or the current match changes, keeps the
// local addresses and the display count up to date, and keeps the team position with its setting.
// It lives as long as the application: closing the dialog does not stop the scoreboard.

#include "core/tabellone/indirizzi_locali.h"
#include "core/tabellone/tabellone_config.h"
#include "stato_tabellone.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class ProviderScope;
class QTimer;
class TabelloneServer;

struct TabelloneState {
    bool attivo = false;
    bool avvio = false;
    QList<IndirizzoTabellone> indirizzi;
    int schermi = 0;
    std::optional<QString> errore;
    PosizioneSquadre posizione = PosizioneSquadre::casaSinistra;

    TabelloneState copyWith(PosizioneSquadre p) const
    {
        TabelloneState s = *this;
        s.posizione = p;
        return s;
    }
    bool operator==(const TabelloneState&) const = default;
};

class TabelloneNotifier : public QObject {
    Q_OBJECT
public:
    explicit TabelloneNotifier(ProviderScope& scope);
    ~TabelloneNotifier() override;

    const TabelloneState& state() const { return m_state; }

    QCoro::Task<> start();
    QCoro::Task<> stop();
    void setPosizione(PosizioneSquadre p);
    void loadPosizione();

    // Test seams: ports, limits and durations of the server (the durations are scaled by the
    // scope's clock), and where the local addresses come from.
    void setConfig(const TabelloneConfig& config);
    void setIndirizziLocali(std::function<QList<IndirizzoTabellone>(int)> fonte);
    // The server's port while running.
    std::optional<int> porta() const;
    // The machine's local addresses with `porta` (the same source as the server's), best first.
    QList<IndirizzoTabellone> indirizziLocali(int porta) const { return leggiIndirizzi(porta); }

signals:
    void changed();

private:
    void pubblica(TabelloneState s);
    void pubblicaStato();
    QString documento();
    void controlla();
    QCoro::Task<> spegni();
    QList<IndirizzoTabellone> leggiIndirizzi(int porta, bool* ok = nullptr) const;

    ProviderScope& m_scope;
    TabelloneState m_state;
    TabelloneServer* m_server = nullptr;
    QTimer* m_controllo = nullptr;
    QMetaObject::Connection m_subReferee;
    QMetaObject::Connection m_subGara;
    PosizioneSquadre m_posizione = PosizioneSquadre::casaSinistra;
    std::function<QList<IndirizzoTabellone>(int)> m_fonteIndirizzi;
};
