#pragma once
// Window-size tests with which screens choose their layout. Two families with different
// breakpoints, used by different screens: `Responsive` (ScreenType) and `ResponsiveSize`
// (DeviceType). Both read the size of the window that holds the given widget.

#include <QSize>

class QWidget;

enum class ScreenType { phone, tablet, desktop };
enum class DeviceType { mobile, tablet, desktop };

class Responsive {
public:
    // Width below 768: phone; 1280 and above: desktop; otherwise tablet.
    static ScreenType getScreenType(const QWidget* context);
    static ScreenType getScreenType(QSize window);
    static bool isDesktop(const QWidget* context) { return getScreenType(context) == ScreenType::desktop; }
    // One size per screen type: 96 on a desktop, 64 otherwise.
    static int value(const QWidget* context);
    static int value(QSize window);

    // The size of the window holding `context` (its own size when it is a window).
    static QSize windowSize(const QWidget* context);
};

class ResponsiveSize {
public:
    explicit ResponsiveSize(const QWidget* context);
    explicit ResponsiveSize(QSize window) : m_size(window) {}

    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }
    bool isLandscape() const { return m_size.width() > m_size.height(); }
    bool isPortrait() const { return m_size.height() > m_size.width(); }
    bool isMobile() const { return m_size.width() < 600; }
    // Width below 600: mobile; below 1024: tablet; otherwise desktop.
    DeviceType deviceType() const;

    template <typename T>
    T responsiveValue(const T& mobile, const T& tablet, const T& desktop) const
    {
        switch (deviceType()) {
        case DeviceType::mobile: return mobile;
        case DeviceType::tablet: return tablet;
        case DeviceType::desktop: return desktop;
        }
        return desktop;
    }

private:
    QSize m_size;
};

// The shortcuts screens use on their own widget.
namespace ResponsiveExtensions {
inline ResponsiveSize responsive(const QWidget* context) { return ResponsiveSize(context); }
inline bool isLandscape(const QWidget* context) { return ResponsiveSize(context).isLandscape(); }
inline bool isPortrait(const QWidget* context) { return ResponsiveSize(context).isPortrait(); }
inline bool isMobile(const QWidget* context) { return ResponsiveSize(context).isMobile(); }
template <typename T>
T responsiveValue(const QWidget* context, const T& mobile, const T& tablet, const T& desktop)
{
    return ResponsiveSize(context).responsiveValue(mobile, tablet, desktop);
}
} // namespace ResponsiveExtensions
