#pragma once
// The portal's short HTML texts (match information, messages) turned into pieces of plain, bold
// and link text. Nothing of the server's markup reaches a widget as markup: `toRichText` escapes
// every piece and writes the only tags itself; links are kept only for http and https addresses.

#include <QList>
#include <QString>

struct PezzoHtml {
    enum class Tipo { Testo, Grassetto, Link };
    Tipo tipo = Tipo::Testo;
    QString testo;
    QString indirizzo; // links only
    bool operator==(const PezzoHtml&) const = default;
};

namespace HtmlPortale {
// The entity decoding, one entity after the other in a fixed order.
QString decodeHtmlEntities(QString text);
// The conversion of a portal text into pieces.
QList<PezzoHtml> parseHtml(const QString& html);
// Whether a link's address may be opened (http or https only).
bool linkApribile(const QString& indirizzo);
// Escaped rich text for a QLabel (font size 13): bold pieces in <b>, openable links as anchors,
// other links as their plain text.
QString toRichText(const QList<PezzoHtml>& pezzi);
} // namespace HtmlPortale
