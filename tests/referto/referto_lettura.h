#pragma once
// Scoresheets produced by the production entry and read back with poppler: the document's bytes,
// its pages, and each word with its box in millimetres from the page's top left.

#include "features/utility/referto_pdf_generator/referto_pdf_generator.h"

#include <poppler-qt6.h>

#include <QJsonObject>
#include <QList>
#include <QRectF>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace refertofix {

inline constexpr double kMm = 72.0 / 25.4;

// Runs a coroutine to its end (the outcome types have no empty state, so it is kept aside).
template <typename T>
T aspetta(QCoro::Task<T> task)
{
    std::optional<T> out;
    QCoro::waitFor([&]() -> QCoro::Task<void> { out.emplace(co_await std::move(task)); }());
    return std::move(*out);
}

inline void aspetta(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}

inline QByteArray genera(const QJsonObject& gara, bool anonimo = false)
{
    const EsitoDi<QByteArray> esito = aspetta(generaRefertoPdfDaGara(gara, anonimo));
    if (!esito)
        qFatal("generazione fallita: %s", qPrintable(esito.testo()));
    return *esito;
}

inline std::unique_ptr<Poppler::Document> apri(const QByteArray& pdf)
{
    auto doc = Poppler::Document::loadFromData(pdf);
    if (!doc || doc->isLocked())
        qFatal("PDF illeggibile");
    return doc;
}

// Every word of a page with its box in millimetres from the page's top left.
struct Parola {
    QString testo;
    QRectF mm;
};

inline QList<Parola> parole(Poppler::Page& pagina)
{
    QList<Parola> out;
    for (const auto& box : pagina.textList()) {
        const QRectF r = box->boundingBox();
        out.append({ box->text(), QRectF(r.x() / kMm, r.y() / kMm, r.width() / kMm, r.height() / kMm) });
    }
    return out;
}

inline QString testoPagina(Poppler::Page& pagina)
{
    QString t = pagina.text(QRectF());
    t.replace(QChar(0x00A0), QLatin1Char(' '));
    return t;
}

} // namespace refertofix
