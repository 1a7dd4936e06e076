#pragma once
// A match ready to be played on a real platform database: two teams of twelve athletes (with
// liberos and captains), the allowed results of a best-of-five match, both captains signed.

#include "core/database/database_helper.h"
#include "fake_platform.h"
#include "models/gara.h"
#include "models/scout.h"
#include "providers/gara_provider.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_provider.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>

#include <memory>

struct EngineFixture {
    // Home team: shirts 1..12, captain 4, libero1 10 (plays as 10), libero2 11.
    // Away team: shirts 21..32, captain 24, libero1 30.
    static constexpr qint64 kGaraId = 4242;

    std::shared_ptr<FakePlatform> platform = std::make_shared<FakePlatform>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 7), QTime(18, 0)));
    std::unique_ptr<ProviderScope> scope = std::make_unique<ProviderScope>(platform, clock);

    EngineFixture() = default;

    QSqlDatabase db() { return *scope->get<DatabaseHelper>().database(); }
    RefereeNotifier& engine() { return scope->get<RefereeNotifier>(); }

    // Opens the platform database and stores the match with the given extra match columns.
    bool crea(const QVariantMap& colonneGara = {});
    // Runs SQL (values bound in order); fails the test on error through the returned text.
    QString sql(const QString& testo, const QVariantList& valori = {});
    QList<QVariantMap> righe(const QString& testo, const QVariantList& valori = {});
    // The match row as stored, made the current match.
    void rendiCorrente();
    Gara gara();

    // Both six-player line-ups of a set (home shirts 1..6, away 21..26 at positions 1..6).
    void formazioni(int numeroSet);
    // Events of a set and of the whole match as stored.
    QList<Scout> eventi(int numeroSet = 0);
    // The queued items' texts, in order, from `dopo` (a SincroId) on.
    QStringList coda(qint64 dopo = 0);
    qint64 ultimoSincro();
    // A pair key=value of an item text (decoded), or a null text.
    static QString parametro(const QString& item, const QString& chiave);
};
