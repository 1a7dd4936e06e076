/*
 * Encodes a text into a small two-colour image once, when the widget is constructed, and enlarges
 * that image by a whole factor at each repaint.
 */
#include "qr_code.h"

#include <QPainter>

#include <qrencode.h>

QImage qrModuli(const QString& testo)
{
    const QByteArray utf8 = testo.toUtf8();
    // Version 0 leaves the choice of symbol size to the library.
    QRcode* qr = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_L);
    if (!qr)
        return {};
    QImage img(qr->width, qr->width, QImage::Format_Mono);
    img.setColor(0, qRgb(255, 255, 255));
    img.setColor(1, qRgb(0, 0, 0));
    // The lowest bit of a module's byte is its colour; the other bits describe its role, hence the
    // mask.
    for (int y = 0; y < qr->width; ++y)
        for (int x = 0; x < qr->width; ++x)
            img.setPixel(x, y, (qr->data[y * qr->width + x] & 1) ? 1 : 0);
    QRcode_free(qr);
    return img;
}

QrCodeWidget::QrCodeWidget(const QString& testo, int lato, QWidget* parent)
    : QWidget(parent)
    , m_testo(testo)
    , m_moduli(qrModuli(testo))
{
    setFixedSize(lato, lato);
    setAccessibleName(QStringLiteral("QR code"));
}

void QrCodeWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (m_moduli.isNull())
        return;
    const int n = m_moduli.width();
    // Whole pixels per module, centred: a sharp code scans better than a smoothed one.
    const int modulo = std::max(1, std::min(width(), height()) / n);
    // A side of 180 with 33 modules gives 5 pixels each, 165 in all, and an offset of 7.
    const int lato = modulo * n;
    const int x0 = (width() - lato) / 2;
    const int y0 = (height() - lato) / 2;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (m_moduli.pixelIndex(x, y) == 1)
                p.fillRect(x0 + x * modulo, y0 + y * modulo, modulo, modulo, Qt::black);
}
