#pragma once
// A small turning arc that says "working": it turns only while visible, so a hidden indicator
// costs nothing.

#include <QColor>
#include <QTimer>
#include <QWidget>

class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int diameter, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    // The arc's start angle in degrees (advances while visible).
    int angle() const { return m_angle; }
    bool isTurning() const { return m_timer.isActive(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    int m_angle = 0;
    QColor m_color = QColor(0x15, 0x65, 0xC0);
    QTimer m_timer;
};
