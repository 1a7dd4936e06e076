/*
 * Sorts a window's width into layout classes, always measuring the whole window rather than the
 * widget given. The two scales disagree at some widths: 1100 is a tablet for `Responsive` and a
 * desktop for `ResponsiveSize`.
 */
#include "core/responsive/responsive.h"

#include <QWidget>

QSize Responsive::windowSize(const QWidget* context)
{
    // The default QSize is -1 by -1, so without a widget the answers are phone and mobile.
    if (!context)
        return {};
    const QWidget* window = context->window();
    return window ? window->size() : context->size();
}

ScreenType Responsive::getScreenType(QSize window)
{
    if (window.width() < 768)
        return ScreenType::phone;
    if (window.width() >= 1280)
        return ScreenType::desktop;
    return ScreenType::tablet;
}

ScreenType Responsive::getScreenType(const QWidget* context)
{
    return getScreenType(windowSize(context));
}

int Responsive::value(QSize window)
{
    return getScreenType(window) == ScreenType::desktop ? 96 : 64;
}

int Responsive::value(const QWidget* context)
{
    return value(windowSize(context));
}

ResponsiveSize::ResponsiveSize(const QWidget* context)
    : m_size(Responsive::windowSize(context))
{
}

DeviceType ResponsiveSize::deviceType() const
{
    if (m_size.width() < 600)
        return DeviceType::mobile;
    if (m_size.width() < 1024)
        return DeviceType::tablet;
    return DeviceType::desktop;
}
