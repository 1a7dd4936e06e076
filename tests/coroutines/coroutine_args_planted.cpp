// Not built: the coroutine-argument check reads it and must find every call marked "finding".
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace {

QCoro::Task<int> eseguiTesto(QString testo) { co_return int(testo.size()); }
QCoro::Task<> eseguiFunzione(std::function<void()> f) { f(); co_return; }
QCoro::Task<> eseguiOggetto(QPointer<QObject> o) { co_return; }

QCoro::Task<> chiamante(QObject* padre, bool scelta)
{
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    co_await eseguiTesto(scelta ? a : b);                      // finding: conditional
    co_await eseguiFunzione([a] { (void)a; });                 // finding: lambda converted
    co_await eseguiTesto(QLatin1String("testo"));              // finding: QLatin1String converted
    co_await eseguiOggetto(padre);                             // finding: pointer converted
    co_await eseguiTesto(a);                                   // named: fine
    QString c = a;
    co_await eseguiTesto(std::move(c));                        // named and moved: fine
    co_await eseguiTesto(QStringLiteral("esatto"));            // exact type: fine
    co_await eseguiOggetto(QPointer<QObject>(padre));          // exact type: fine
    std::function<void()> f = [a] { (void)a; };
    co_await eseguiFunzione(f);                                // named: fine
}

} // namespace
