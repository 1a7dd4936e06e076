#pragma once
// A match ready for its line-ups on a real platform database (the engine's fixture), with the
// athletes' persons, the rosters and settings loaded, the engine loaded on the match, and a window
// for the dialogs to open over.

#include "engine_fixture.h"

#include "providers/config_provider.h"
#include "providers/giocatori_provider.h"

#include <QWidget>

struct SetDialogsFixture : EngineFixture {
    QWidget finestra;

    // `nascite`: birth dates by shirt; `sessi`: sexes by shirt.
    bool prepara(const QVariantMap& colonneGara = {}, const QMap<int, QString>& nascite = {},
                 const QMap<int, QString>& sessi = {}, QSize dimensione = QSize(1280, 800))
    {
        if (!crea(colonneGara))
            return false;
        for (int casa = 1; casa >= 0; --casa) {
            for (int i = 1; i <= 12; ++i) {
                const int maglia = (casa ? 0 : 20) + i;
                const QString errore = sql(
                    QStringLiteral("INSERT INTO tblPersona (PersonaRifGara, PersonaRifTipoPersona, PersonaSJ, PersonaCasa, "
                                   "PersonaNome, PersonaMatricola, PersonaDataNascita, PersonaSesso, PersonaComitato) "
                                   "VALUES (?, 1, 0, ?, ?, ?, ?, ?, '')"),
                    {kGaraId, casa, QStringLiteral("%1 ATLETA%2").arg(casa ? QStringLiteral("ROSSI") : QStringLiteral("VERDI")).arg(maglia),
                     QStringLiteral("M%1").arg(maglia), nascite.contains(maglia) ? QVariant(nascite.value(maglia)) : QVariant(),
                     sessi.contains(maglia) ? QVariant(sessi.value(maglia)) : QVariant()});
                if (!errore.isEmpty()) {
                    qWarning() << errore;
                    return false;
                }
            }
        }
        ricarica();
        finestra.resize(dimensione);
        finestra.show();
        return true;
    }

    // Reloads the rosters, the settings and the engine from the database.
    void ricarica()
    {
        rendiCorrente();
        scope->get<ConfigNotifier>().build();
        scope->get<GiocatoriNotifier>().caricaDati(kGaraId);
        engine().loadGaraData(kGaraId);
    }

    // Line-up rows of a team in a set as "position:shirt", ascending.
    QStringList righeFormazione(const QString& ab, int numeroSet)
    {
        QStringList out;
        for (const QVariantMap& r : righe(QStringLiteral("SELECT FormazionePosizione AS p, FormazioneNumeroMaglia AS m FROM "
                                                         "tblFormazione WHERE FormazioneRifGara = ? AND FormazioneSquadraAB = ? "
                                                         "AND FormazioneSetNumero = ? ORDER BY FormazionePosizione"),
                                          {kGaraId, ab, numeroSet}))
            out << QStringLiteral("%1:%2").arg(r.value("p").toInt()).arg(r.value("m").toInt());
        return out;
    }

    // The kinds ("cosa") of the items queued after `dopo`.
    QStringList cose(qint64 dopo)
    {
        QStringList out;
        for (const QString& item : coda(dopo))
            out << parametro(item, QStringLiteral("cosa"));
        return out;
    }
};
