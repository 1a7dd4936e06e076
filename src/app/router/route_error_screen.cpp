/*
 * Builds two full-page messages that share one layout: an icon painted at run time, a centred
 * sentence and a button that navigates to "/". Both constructors set their object name and hand
 * themselves with a fixed text to buildErrorPage; the not-found page first writes the requested
 * location to the log. The button's handler keeps a reference to the scope, so the scope must
 * outlive the page.
 */
#include "router/route_error_screen.h"

#include "core/utils/app_log.h"
#include "providers/provider_scope.h"
#include "router/app_router.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A red error icon: a filled circle with an exclamation mark.
QPixmap errorIcon(int size, qreal dpr)
{
    // The pixmap is size * dpr physical pixels, and setting the ratio lets the painter work in
    // logical units: size 48 at ratio 2 gives 96 x 96 pixels, still drawn on as 48 x 48.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD3, 0x2F, 0x2F));
    // At size 48 the margin is about 4, which leaves a circle about 40 across.
    const qreal m = size * 0.083;
    p.drawEllipse(QRectF(m, m, size - 2 * m, size - 2 * m));
    p.setBrush(Qt::white);
    const qreal w = size * 0.09;
    p.drawRoundedRect(QRectF(size / 2.0 - w / 2, size * 0.25, w, size * 0.32), w / 2, w / 2);
    p.drawEllipse(QPointF(size / 2.0, size * 0.7), w * 0.65, w * 0.65);
    return pm;
}

void buildErrorPage(QWidget* page, ProviderScope& scope, const QString& text)
{
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto* icon = new QLabel(page);
    icon->setPixmap(errorIcon(48, page->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addSpacing(16);
    auto* label = new QLabel(text, page);
    label->setObjectName(QStringLiteral("routeErrorText"));
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPixelSize(18);
    label->setFont(f);
    layout->addWidget(label);
    layout->addSpacing(16);
    auto* back = new QPushButton(QStringLiteral("Torna alla home"), page);
    back->setObjectName(QStringLiteral("routeErrorHome"));
    // The page is the connection's context, so the handler is dropped when the page is destroyed.
    QObject::connect(back, &QPushButton::clicked, page, [&scope] { scope.get<AppRouter>().go(QStringLiteral("/")); });
    layout->addWidget(back, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

} // namespace

RouteErrorScreen::RouteErrorScreen(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RouteErrorScreen"));
    buildErrorPage(this, scope, QStringLiteral("ID gara non valido"));
}

RouteNotFoundScreen::RouteNotFoundScreen(ProviderScope& scope, const QString& location, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RouteNotFoundScreen"));
    // The path is for the developers' log: the user gets a plain Italian sentence.
    scope.get<AppLog>().log(QStringLiteral("Pagina non trovata: ") + location, QStringLiteral("ROUTER"));
    buildErrorPage(this, scope, QStringLiteral("Pagina non trovata"));
}
