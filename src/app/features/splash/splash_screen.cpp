#include "features/splash/splash_screen.h"

#include "core/constants/app_constants.h"
#include "providers/provider_scope.h"

#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

#include <png.h>

namespace {
constexpr int kLogoWidth = 200;
constexpr int kTitleTop = 118; // from the logo's top edge
constexpr int kTitleOverhang = 200;

// The logo decoded straight from its PNG bytes. Qt's image reader would first look through every
// image-format plugin installed on the system, on the way to the first frame; the PNG library is
// loaded with Qt's own anyway. A null image when the bytes are not a PNG.
QImage decodificaPng(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray dati = f.readAll();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, dati.constData(), static_cast<size_t>(dati.size())))
        return {};
    png.format = PNG_FORMAT_RGBA;
    QImage out(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_RGBA8888);
    if (out.isNull()
        || !png_image_finish_read(&png, nullptr, out.bits(), static_cast<png_int_32>(out.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return {};
    }
    return out;
}
} // namespace

SplashScreen::SplashScreen(ProviderScope& scope, std::function<void()> onDone, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("SplashScreen"));

    // The logo, 200 wide, in the centre of the page; the title block starts 118 below its top
    // edge and may reach 200 beyond each of its sides.
    auto* stack = new QWidget(this);
    auto* grid = new QGridLayout(stack);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    auto* logo = new QLabel(stack);
    logo->setObjectName(QStringLiteral("splashLogo"));
    // On an ordinary screen the logo comes from a copy stored at the size it is drawn (made once
    // by Qt's smooth scaling of the large one, and stored without PNG row filters): decoding the
    // large one and scaling it took over a millisecond of the first frame. Denser screens scale
    // the large one.
    const qreal dpr = devicePixelRatioF();
    const QPixmap source = QPixmap::fromImage(decodificaPng(dpr <= 1.0 ? QStringLiteral(":/assets/images/logo_dastrel_200.png")
                                                                       : QStringLiteral(":/assets/images/logo_dastrel.png")));
    if (!source.isNull()) {
        QPixmap pm = source.scaledToWidth(qRound(kLogoWidth * dpr), Qt::SmoothTransformation);
        pm.setDevicePixelRatio(dpr);
        logo->setPixmap(pm);
    }
    logo->setFixedWidth(kLogoWidth);
    logo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto* block = new QWidget(stack);
    block->setObjectName(QStringLiteral("splashTitleBlock"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Orvento"), block);
    title->setObjectName(QStringLiteral("splashTitle"));
    QFont tf = title->font();
    tf.setPixelSize(28);
    tf.setBold(true);
    tf.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: #424242; background: transparent;"));
    title->setAlignment(Qt::AlignHCenter);
    auto* version = new QLabel(AppConstants::versione(), block);
    version->setObjectName(QStringLiteral("splashVersion"));
    QFont vf = version->font();
    vf.setPixelSize(16);
    version->setFont(vf);
    version->setStyleSheet(QStringLiteral("color: #9e9e9e; background: transparent;"));
    version->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addWidget(version);
    block->setFixedWidth(kLogoWidth + 2 * kTitleOverhang);

    // Column 1 holds the logo; the title block spans the overhang on both sides.
    grid->setColumnMinimumWidth(0, kTitleOverhang);
    grid->setColumnMinimumWidth(2, kTitleOverhang);
    grid->addWidget(logo, 0, 1, 2, 1, Qt::AlignTop);
    grid->setRowMinimumHeight(0, kTitleTop);
    grid->addWidget(block, 1, 0, 1, 3, Qt::AlignTop);

    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    outer->addWidget(stack, 0, Qt::AlignCenter);
    outer->addStretch(1);

    m_fade = new QGraphicsOpacityEffect(block);
    m_fade->setOpacity(0.0);
    block->setGraphicsEffect(m_fade);
    m_animation = new QPropertyAnimation(m_fade, "opacity", this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    QEasingCurve easeIn(QEasingCurve::BezierSpline);
    easeIn.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
    m_animation->setEasingCurve(easeIn);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!isVisible() || !m_onDone)
            return;
        const auto done = std::exchange(m_onDone, nullptr);
        done();
    });
}

qreal SplashScreen::titleOpacity() const
{
    return m_fade ? m_fade->opacity() : 1.0;
}

void SplashScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    m_animation->setDuration(qMax(1, m_scope.clock().ms(kFadeMs)));
    m_animation->start();
    // The delay is fixed: it does not wait for whatever loads meanwhile.
    m_timer->start(m_scope.clock().ms(kDurataMs));
}

bool SplashScreen::isCounting() const
{
    return m_timer->isActive();
}

int SplashScreen::delayMs() const
{
    return m_timer->interval();
}

void SplashScreen::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::white);
}
