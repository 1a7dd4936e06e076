#pragma once
// QR codes for the scoreboard's address: error-correction level L, the smallest version that
// holds the text, black square modules on white.

#include <QImage>
#include <QString>
#include <QWidget>

// One pixel per module, without a quiet zone; a null image when the text cannot be encoded.
QImage qrModuli(const QString& testo);

// Draws the code scaled to its square side, modules kept square and sharp.
class QrCodeWidget : public QWidget {
    Q_OBJECT
public:
    QrCodeWidget(const QString& testo, int lato, QWidget* parent = nullptr);
    const QString& testo() const { return m_testo; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_testo;
    QImage m_moduli;
};
