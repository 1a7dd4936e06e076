#pragma once
// The signature pad: a white area on which a signer draws with the pointer (black pen, 3 pixels).
// It records, in order, a tap point on press, a move point for every movement while pressed and
// a tap point on release; positions outside the pad are not recorded, and the first point after
// the pointer comes back inside during the same drag is a tap point.
//
// `FirmaView` shows a stored signature value (see core/utils/signature_utils) fitted in its area,
// or a fallback when the value cannot be decoded.

#include "core/utils/signature_utils.h"

#include <QWidget>

#include <functional>

class SignaturePad : public QWidget {
    Q_OBJECT
public:
    explicit SignaturePad(QWidget* parent = nullptr);

    const QList<PuntoFirma>& punti() const { return m_punti; }
    bool isEmpty() const { return m_punti.isEmpty(); }
    void clear();
    // For tests and for replaying: records a point as the pointer would.
    void aggiungi(const PuntoFirma& p);

signals:
    // The recorded points changed (a point added, or the pad emptied).
    void puntiCambiati();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool dentro(QPointF p) const;
    QList<PuntoFirma> m_punti;
    bool m_premuto = false;
    bool m_fuori = false;
};

class FirmaView : public QWidget {
    Q_OBJECT
public:
    // `fallback` draws in the whole area when the value cannot be shown; none draws nothing.
    explicit FirmaView(QWidget* parent = nullptr);
    void setValore(const QString& valore);
    const QString& valore() const { return m_valore; }
    void setFallback(std::function<void(QPainter&, const QRect&)> fallback);
    void setMargine(int margine);
    // Whether the value itself is drawn (not the fallback).
    bool mostraFirma() const { return m_decodificabile; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_valore;
    bool m_decodificabile = false;
    int m_margine = 0;
    std::function<void(QPainter&, const QRect&)> m_fallback;
};
