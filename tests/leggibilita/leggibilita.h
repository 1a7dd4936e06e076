#pragma once
// What the scorer can read of a window, measured on its pixels: every visible button and label
// that has a text is drawn twice, with and without its text, and the pixels that change are the
// text's. Their contrast against the same pixels without the text is the legibility (accessibility
// guidelines' ratio: 3 or more reads at a glance). A text that changes no pixel is not drawn at all
// (white on white). Beside the pixels, the geometry: a text wider or taller than the box it is
// drawn in is cut; one shortened with an ellipsis while its whole form is at hand is elided.

#include "core/theme/color_manager.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>
#include <QWidget>

#include <algorithm>

namespace Leggibilita {

// Enabled text: 3:1. A disabled text is meant to look inactive, yet it must still be seen.
constexpr double kMinimo = 3.0;
constexpr double kMinimoDisattivo = 2.0;

inline QString testo(const QWidget* w)
{
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    return {};
}

inline void imposta(QWidget* w, const QString& t)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
}

// The text as it reads: mnemonics and markup dropped.
inline QString leggibile(const QWidget* w)
{
    QString t = testo(w);
    if (const auto* l = qobject_cast<const QLabel*>(w); l && (l->textFormat() == Qt::RichText ||
                                                              (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(t)))) {
        QTextDocument d;
        d.setHtml(t);
        return d.toPlainText();
    }
    if (qobject_cast<const QAbstractButton*>(w))
        t.replace(QLatin1String("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
    return t;
}

inline QString nome(const QWidget* w)
{
    QString t = leggibile(w).simplified();
    if (t.size() > 40)
        t = t.left(38) + QStringLiteral("..");
    return QStringLiteral("%1%2 \"%3\"")
        .arg(QString::fromLatin1(w->metaObject()->className()),
             w->objectName().isEmpty() ? QString() : QLatin1Char('#') + w->objectName(), t);
}

// The contrast of the text's pixels: the fourth highest among the pixels that the text changes
// (a lone stray pixel does not make a text legible); 0 when the text changes no pixel.
inline double contrastoTesto(QWidget* w)
{
    QWidget* finestra = w->window();
    const QRect r(w->mapTo(finestra, QPoint(0, 0)), w->size());
    const QString originale = testo(w);
    const QImage con = finestra->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
    imposta(w, QString());
    const QImage senza = finestra->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
    imposta(w, originale);
    if (con.size() != senza.size())
        return 0;
    QList<double> valori;
    for (int y = 0; y < con.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(con.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(senza.constScanLine(y));
        for (int x = 0; x < con.width(); ++x)
            if (a[x] != b[x])
                valori << ColorManager::contrasto(QColor(a[x]), QColor(b[x]));
    }
    if (valori.isEmpty())
        return 0;
    const qsizetype k = std::min<qsizetype>(3, valori.size() - 1);
    std::nth_element(valori.begin(), valori.begin() + k, valori.end(), std::greater<double>());
    return valori.at(k);
}

// The box the text is laid out in, for the widgets whose style can tell it.
inline QRect scatolaTesto(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w)) {
        const int m = l->margin();
        return l->contentsRect().adjusted(m, m, -m, -m);
    }
    auto* b = qobject_cast<QAbstractButton*>(w);
    QStyleOptionButton opt;
    opt.initFrom(w);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QRect r = w->rect();
    if (qobject_cast<QPushButton*>(w))
        r = w->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, w);
    else if (qobject_cast<QCheckBox*>(w))
        r = w->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, w);
    else if (qobject_cast<QRadioButton*>(w))
        r = w->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, w);
    if (!b->icon().isNull())
        r.setLeft(r.left() + b->iconSize().width() + 4);
    return r;
}

// "tagliato" when the text does not fit its box, "abbreviato" when it is shown with an ellipsis
// while its whole form is only in the accessible name; empty when it is whole.
inline QString geometria(QWidget* w)
{
    const QString t = leggibile(w);
    // A text cut with an ellipsis whose whole form shows on hover (its tooltip) is cut on purpose
    // (names in a list); one whose whole form only a screen reader gets is lost to the scorer.
    const QString intero = w->toolTip().isEmpty() ? w->accessibleName() : QString();
    for (const QString& puntini : {QStringLiteral("\u2026"), QStringLiteral("...")}) {
        if (t.endsWith(puntini) && intero.size() > t.size() && intero.startsWith(t.chopped(puntini.size()).trimmed()))
            return QStringLiteral("abbreviato (intero: \"%1\")").arg(intero);
    }
    const QRect box = scatolaTesto(w);
    const QFontMetrics fm(w->font());
    auto* l = qobject_cast<QLabel*>(w);
    if (l && l->wordWrap()) {
        if (l->heightForWidth(l->width()) > l->height() + 1)
            return QStringLiteral("tagliato (alto %1, serve %2)").arg(l->height()).arg(l->heightForWidth(l->width()));
        return {};
    }
    if (l && (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))) {
        // Rich text (lines of their own sizes and weights): laid out as the label lays it out.
        QTextDocument d;
        d.setDocumentMargin(0);
        d.setDefaultFont(l->font());
        d.setHtml(l->text());
        // The height down to the last line's descent (the spacing under it is not drawn).
        qreal alto = d.size().height();
        const QTextBlock ultimo = d.lastBlock();
        if (const QTextLayout* layout = ultimo.layout(); layout && layout->lineCount() > 0) {
            const QTextLine riga = layout->lineAt(layout->lineCount() - 1);
            alto = layout->position().y() + riga.y() + riga.ascent() + riga.descent();
        }
        const qreal largo = d.idealWidth();
        if (largo > box.width() + 1 || alto > box.height() + 1)
            return QStringLiteral("tagliato (testo %1x%2, spazio %3x%4)")
                .arg(qCeil(largo)).arg(qCeil(alto)).arg(box.width()).arg(box.height());
        return {};
    }
    int largo = 0;
    const QStringList righe = t.split(QLatin1Char('\n'));
    for (const QString& riga : righe)
        largo = std::max(largo, fm.horizontalAdvance(riga));
    const int alto = righe.size() == 1 ? fm.tightBoundingRect(t).height() : fm.height() * int(righe.size());
    if (largo > box.width() + 1 || alto > box.height() + 1)
        return QStringLiteral("tagliato (testo %1x%2, spazio %3x%4)").arg(largo).arg(alto).arg(box.width()).arg(box.height());
    return {};
}

// Every fault of the texts shown in the window of `radice`, one line each.
inline QStringList difetti(QWidget* radice)
{
    QStringList out;
    QList<QWidget*> candidati{radice};
    candidati += radice->findChildren<QWidget*>();
    for (QWidget* w : candidati) {
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLabel*>(w))
            continue;
        if (leggibile(w).trimmed().isEmpty() || !w->isVisible() || w->width() <= 0 || w->height() <= 0)
            continue;
        if (auto* l = qobject_cast<QLabel*>(w); l && (!l->pixmap().isNull() || l->movie()))
            continue;
        // Only what is entirely in view: a row scrolled away is not a fault of its text.
        if (w->visibleRegion() != QRegion(w->rect()))
            continue;
        const double minimo = w->isEnabled() ? kMinimo : kMinimoDisattivo;
        const double c = contrastoTesto(w);
        if (c == 0)
            out << nome(w) + QStringLiteral(": non disegnato");
        else if (c < minimo)
            out << nome(w) + QStringLiteral(": contrasto %1").arg(c, 0, 'f', 2);
        // The box is known for Qt's own buttons and labels; a subclass that paints its text itself
        // is judged by its pixels only.
        const QMetaObject* m = w->metaObject();
        const bool diQt = m == &QLabel::staticMetaObject || m == &QPushButton::staticMetaObject
            || m == &QCheckBox::staticMetaObject || m == &QRadioButton::staticMetaObject;
        const QString g = diQt ? geometria(w) : QString();
        if (!g.isEmpty())
            out << nome(w) + QStringLiteral(": ") + g;
    }
    return out;
}

// A picture of the window for a person to look at, when ORVENTO_SHOTS names a folder.
inline void foto(QWidget* w, const QString& nome)
{
    const QByteArray cartella = qgetenv("ORVENTO_SHOTS");
    if (!cartella.isEmpty())
        w->window()->grab().save(QDir(QString::fromLocal8Bit(cartella)).filePath(nome + QStringLiteral(".png")));
}

} // namespace Leggibilita
