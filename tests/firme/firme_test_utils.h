#pragma once
// Small helpers of the signature tests: the queue items' operations, finding a dialog or a button
// on screen, drawing on a pad and grabbing a screen to look at.

#include "engine_fixture.h"

#include "widgets/signature_pad.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QUrlQuery>
#include <QtTest>

namespace FirmeTest {

// "cosa" of every queued item (query form or form body), in order.
inline QStringList operazioni(EngineFixture& f, qint64 dopo = 0)
{
    QStringList out;
    for (const QString& item : f.coda(dopo)) {
        const QString query = item.section(QStringLiteral("|POST|"), 0, 0);
        out << QUrlQuery(query).queryItemValue(QStringLiteral("cosa"), QUrl::FullyDecoded);
    }
    return out;
}

// The form-body value of a field of a POST item.
inline QString campoPost(const QString& item, const QString& nome)
{
    const QString body = item.section(QStringLiteral("|POST|"), 1);
    return QUrlQuery(body).queryItemValue(nome, QUrl::FullyDecoded);
}

template <typename T = QDialog>
T* dialogAperto(const QString& nomeOggetto = {})
{
    for (QWidget* w : QApplication::allWidgets()) {
        auto* d = qobject_cast<T*>(w);
        if (d && d->isVisible() && (nomeOggetto.isEmpty() || d->objectName() == nomeOggetto))
            return d;
    }
    return nullptr;
}

// A visible child of that name (a rebuilt screen keeps its old content until the event loop turns).
template <typename T = QWidget>
T* visibile(QWidget* dentro, const QString& nome)
{
    if (!dentro)
        return nullptr;
    for (T* w : dentro->findChildren<T*>(nome))
        if (w->isVisible())
            return w;
    return nullptr;
}

// The text of a visible label or button of that name; empty when there is none.
inline QString testoDi(QWidget* dentro, const QString& nome)
{
    for (QWidget* w : dentro->findChildren<QWidget*>(nome)) {
        if (!w->isVisible())
            continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->text();
    }
    return {};
}

// A visible button with that text, or whose text begins with it when it ends in "*".
inline QAbstractButton* bottone(QWidget* dentro, const QString& testo)
{
    if (!dentro)
        return nullptr;
    const bool prefisso = testo.endsWith(QLatin1Char('*'));
    const QString base = prefisso ? testo.chopped(1) : testo;
    for (QAbstractButton* b : dentro->findChildren<QAbstractButton*>())
        if ((prefisso ? b->text().startsWith(base) : b->text() == testo) && b->isVisible())
            return b;
    return nullptr;
}

// The button of a visible overlay (alert, confirmation) with that text.
inline QAbstractButton* bottoneAperto(const QString& testo)
{
    for (QWidget* w : QApplication::allWidgets()) {
        auto* d = qobject_cast<QDialog*>(w);
        if (d && d->isVisible())
            if (QAbstractButton* b = bottone(d, testo))
                return b;
    }
    return nullptr;
}

// Waits (up to 5 s) for a visible overlay with that button and presses it. It acts: use it in
// QVERIFY, never inside QTRY_* (which evaluates its expression again).
inline bool rispondi(const QString& testo)
{
    for (int i = 0; i < 250; ++i) {
        if (QAbstractButton* b = bottoneAperto(testo)) {
            b->click();
            return true;
        }
        QTest::qWait(20);
    }
    return false;
}

inline void disegna(SignaturePad* pad)
{
    for (const PuntoFirma& p : {PuntoFirma{QPointF(20, 60), PuntoFirma::Tipo::tap}, PuntoFirma{QPointF(80, 20), PuntoFirma::Tipo::move},
                                PuntoFirma{QPointF(140, 70), PuntoFirma::Tipo::move}, PuntoFirma{QPointF(200, 30), PuntoFirma::Tipo::tap}})
        pad->aggiungi(p);
}

// Renders a window to a PNG under /tmp for looking at (never committed).
inline void guarda(QWidget* w, const QString& nome)
{
    QDir().mkpath(QStringLiteral("/tmp/firme_png"));
    w->grab().save(QStringLiteral("/tmp/firme_png/%1.png").arg(nome));
}

} // namespace FirmeTest
