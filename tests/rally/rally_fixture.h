#pragma once
// A match on a real platform database, its window, and the small helpers that drive the rally
// dialogs as a scorer would: find the open dialog, press a button by its text, tap a row, answer
// a confirmation, and save a picture of the window when ORVENTO_SHOTS names a folder.

#include "engine_fixture.h"

#include "features/auth/overlay_dialog.h"
#include "providers/giocatori_provider.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>
#include <QtTest>

#include <qcorotask.h>

namespace Rally
{

template <typename D> D* aperto(QWidget& finestra)
{
    for (D* d : finestra.findChildren<D*>()) {
        if (d->isVisible())
            return d;
    }
    return nullptr;
}

// The confirmation or alert shown with that title.
inline OverlayDialog* avviso(QWidget& finestra, const QString& titolo)
{
    for (OverlayDialog* d : finestra.findChildren<OverlayDialog*>()) {
        if (d->isVisible() && d->accessibleName() == titolo)
            return d;
    }
    return nullptr;
}

inline int avvisiAperti(QWidget& finestra)
{
    int n = 0;
    for (OverlayDialog* d : finestra.findChildren<OverlayDialog*>())
        n += d->isVisible() ? 1 : 0;
    return n;
}

inline QString testoAvviso(OverlayDialog* d)
{
    for (QLabel* l : d->findChildren<QLabel*>()) {
        if (l->objectName() == QLatin1String("overlayText") || (l->wordWrap() && l->objectName().isEmpty()))
            return l->text();
    }
    return {};
}

inline QPushButton* bottone(QWidget* radice, const QString& testo)
{
    for (QPushButton* b : radice->findChildren<QPushButton*>()) {
        if ((b->text() == testo || b->accessibleName() == testo) && b->isVisibleTo(radice))
            return b;
    }
    return nullptr;
}

inline void tocca(QWidget* w)
{
    const QPoint c = w->rect().center();
    const QPoint g = w->mapToGlobal(c);
    QMouseEvent p(
        QEvent::MouseButtonPress, QPointF(c), QPointF(g), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &p);
    QMouseEvent r(
        QEvent::MouseButtonRelease, QPointF(c), QPointF(g), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &r);
}

// Presses the button `testo` of the confirmation titled `titolo`, once it is shown.
inline bool rispondi(QWidget& finestra, const QString& titolo, const QString& testo)
{
    OverlayDialog* d = nullptr;
    if (!QTest::qWaitFor([&] { return (d = avviso(finestra, titolo)) != nullptr; }, 3000))
        return false;
    QPushButton* b = bottone(d, testo);
    if (!b)
        return false;
    b->click();
    return QTest::qWaitFor([&] { return avviso(finestra, titolo) == nullptr; }, 3000);
}

inline void foto(QWidget& finestra, const QString& nome)
{
    const QByteArray cartella = qgetenv("ORVENTO_SHOTS");
    if (cartella.isEmpty())
        return;
    QApplication::processEvents();
    finestra.grab().save(QString::fromLocal8Bit(cartella) + QLatin1Char('/') + nome + QStringLiteral(".png"));
}

// Coroutine helpers take what they need as parameters (a lambda's captures would die at the first
// suspension).
template <typename T> QCoro::Task<void> raccogli(QCoro::Task<T> task, std::optional<T>* esito)
{
    *esito = co_await std::move(task);
}

inline QCoro::Task<void> attendi(QCoro::Task<void> task, bool* finito)
{
    co_await std::move(task);
    *finito = true;
}

// The match with names, birth dates and sexes for the home athletes, a coach and an assistant for
// the home team, and set 1 started with both six-player line-ups.
struct Partita {
    EngineFixture f;
    QWidget finestra;

    bool prepara(const QVariantMap& colonneGara = {}, bool inizia = true)
    {
        if (!f.crea(colonneGara))
            return false;
        QString errore;
        const QStringList nomi { "Rossi Anna", "Bianchi Marta", "Verdi Luca", "Neri Paolo", "Gialli Sara",
            "Blu Carlo", "Marrone Elisa", "Viola Piero", "Rosa Giulia", "Grigi Marco", "Bruni Ugo",
            "Celeste Ilaria Maria Beatrice" };
        for (int i = 1; i <= 12; ++i) {
            errore
                += f.sql(QStringLiteral(
                             "INSERT INTO tblPersona (PersonaRifGara, PersonaRifTipoPersona, PersonaSJ, "
                             "PersonaCasa, PersonaNome, PersonaMatricola, PersonaSesso, PersonaDataNascita, "
                             "PersonaComitato) VALUES (?, 1, 0, 1, ?, ?, ?, ?, '')"),
                    { EngineFixture::kGaraId, nomi.at(i - 1), QStringLiteral("M%1").arg(i),
                        i % 2 ? QStringLiteral("F") : QStringLiteral("M"),
                        i <= 3 ? QVariant(QStringLiteral("0%1/03/2009").arg(i))
                               : QVariant(QStringLiteral("1995-05-0%1").arg(i % 9 + 1)) });
        }
        for (const auto& [matricola, tipo, nome] : QList<std::tuple<QString, int, QString>> {
                 { "ALL1", 2, "Ferri Bruno" }, { "VAL1", 6, "Sarti Ivo" } }) {
            errore += f.sql(
                QStringLiteral("INSERT INTO tblPersona (PersonaRifGara, PersonaRifTipoPersona, PersonaSJ, "
                               "PersonaCasa, PersonaNome, PersonaMatricola, PersonaComitato) "
                               "VALUES (?, ?, 0, 1, ?, ?, '')"),
                { EngineFixture::kGaraId, tipo, nome, matricola });
        }
        errore += f.sql(QStringLiteral("UPDATE tblGara SET GaraSquadraCasaMatricolaA = 'ALL1', "
                                       "GaraSquadraCasaMatricolaVA = 'VAL1' WHERE GaraId = ?"),
            { EngineFixture::kGaraId });
        if (!errore.isEmpty()) {
            qWarning() << errore;
            return false;
        }
        f.rendiCorrente();
        f.scope->get<GiocatoriNotifier>().caricaDati(EngineFixture::kGaraId);
        f.formazioni(1);
        f.engine().loadGaraData(EngineFixture::kGaraId);
        if (inizia) {
            f.clock->advanceMs(1000);
            if (!f.engine().iniziaSet(f.clock->now()).isFatto())
                return false;
        }
        ProviderScope::attach(&finestra, f.scope.get());
        finestra.resize(1280, 800);
        finestra.show();
        return QTest::qWaitForWindowExposed(&finestra);
    }

    void punti(const QString& sequenza)
    {
        for (QChar c : sequenza) {
            f.clock->advanceMs(1000);
            (void)f.engine().registraPunto(c == QLatin1Char('C') ? QStringLiteral("C") : QStringLiteral("O"));
        }
    }

    QList<Scout> eventi() { return f.engine().loadAllScouts().valore(); }
};

} // namespace Rally
