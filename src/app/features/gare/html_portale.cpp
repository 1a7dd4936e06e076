/*
 * Turns a fragment of HTML into a flat list of plain, bold and link pieces, and such a list into
 * rich text for display. parseHtml reduces the markup to line breaks and those pieces; toRichText
 * escapes every text again and writes its own tags, so leftover markup characters appear as text.
 */
#include "features/gare/html_portale.h"

#include <QRegularExpression>
#include <QUrl>

namespace HtmlPortale {

// Replaces just the entities in the table, in their exact case; others stay as written.
QString decodeHtmlEntities(QString t)
{
    static const std::pair<const char*, const char*> entita[] = {
        {"&egrave;", "è"}, {"&agrave;", "à"}, {"&ograve;", "ò"}, {"&ugrave;", "ù"},  {"&igrave;", "ì"}, {"&amp;", "&"},
        {"&nbsp;", " "},   {"&quot;", "\""},  {"&#39;", "'"},    {"&lt;", "<"},      {"&gt;", ">"},
    };
    for (const auto& [da, a] : entita)
        t.replace(QString::fromUtf8(da), QString::fromUtf8(a));
    return t;
}

QList<PezzoHtml> parseHtml(const QString& html)
{
    using RE = QRegularExpression;
    static const RE br(QStringLiteral("<br\\s*/?>"));
    static const RE pApre(QStringLiteral("<p[^>]*>"));
    static const RE aOnclick(QStringLiteral("<a\\s[^>]*onclick[^>]*>.*?</a>"), RE::CaseInsensitiveOption);
    static const RE aOnclick2(QStringLiteral("<a\\s[^>]*onclick[^>]*>[^<]*<a>"), RE::CaseInsensitiveOption);
    static const RE div(QStringLiteral("</?div[^>]*>"));
    static const RE span(QStringLiteral("</?span[^>]*>"));
    static const RE font(QStringLiteral("</?font[^>]*>"));
    static const RE troppiACapo(QStringLiteral("\\n{3,}"));
    static const RE bordi(QStringLiteral("^[ \\n]+|[ \\n]+$"));
    // Group 1 is bold text; groups 2 and 3 are a link's address and text.
    static const RE pezzi(QStringLiteral("<b>(.*?)</b>|<a\\s+href=[\"']([^\"']*)[\"'][^>]*>(.*?)</a>"),
                          RE::CaseInsensitiveOption);
    static const RE tag(QStringLiteral("<[^>]+>"));

    QString t = html;
    // Line breaks and paragraphs become newlines before the remaining tags are dropped, or their
    // lines would run together.
    t.replace(br, QStringLiteral("\n"));
    t.replace(pApre, QStringLiteral("\n"));
    t.replace(QStringLiteral("</p>"), QStringLiteral("\n"));
    // Links with an onclick go together with their text, before the search for pieces could pick
    // them up.
    t.remove(aOnclick);
    t.remove(aOnclick2);
    t.remove(div);
    t.remove(span);
    t.remove(font);
    t = decodeHtmlEntities(t);
    // Leaves at most one blank line in a row.
    t.replace(troppiACapo, QStringLiteral("\n\n"));
    t.remove(bordi);

    auto pulito = [](QString s) { return s.remove(tag); };
    QList<PezzoHtml> out;
    // Marks the end of the last piece. With da at 0 and a match starting at 2, characters 0 and 1
    // become a plain piece first.
    qsizetype da = 0;
    auto it = pezzi.globalMatch(t);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedStart() > da)
            out.append({PezzoHtml::Tipo::Testo, pulito(t.mid(da, m.capturedStart() - da)), {}});
        // The start is -1 when the bold branch did not match, so empty bold text is still told
        // apart from a link.
        if (m.capturedStart(1) >= 0)
            out.append({PezzoHtml::Tipo::Grassetto, pulito(m.captured(1)), {}});
        else
            out.append({PezzoHtml::Tipo::Link, pulito(m.captured(3)), m.captured(2)});
        da = m.capturedEnd();
    }
    if (da < t.size())
        out.append({PezzoHtml::Tipo::Testo, pulito(t.mid(da)), {}});
    return out;
}

// Needs a host and an http or https scheme, so relative addresses and mailto are refused.
bool linkApribile(const QString& indirizzo)
{
    const QUrl url(indirizzo, QUrl::StrictMode);
    const QString schema = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (schema == QLatin1String("http") || schema == QLatin1String("https"));
}

QString toRichText(const QList<PezzoHtml>& pezzi)
{
    // Escapes first: the other way round, the inserted line breaks would be escaped too.
    auto esc = [](const QString& s) { return s.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")); };
    QString out = QStringLiteral("<span style=\"font-size:13px\">");
    for (const PezzoHtml& p : pezzi) {
        switch (p.tipo) {
        case PezzoHtml::Tipo::Testo: out += esc(p.testo); break;
        case PezzoHtml::Tipo::Grassetto: out += QStringLiteral("<b>") + esc(p.testo) + QStringLiteral("</b>"); break;
        case PezzoHtml::Tipo::Link:
            // A link that may not be opened keeps its text but loses its address.
            if (linkApribile(p.indirizzo))
                out += QStringLiteral("<a href=\"") + p.indirizzo.toHtmlEscaped()
                       + QStringLiteral("\" style=\"color:#1565C0; text-decoration:underline\">") + esc(p.testo)
                       + QStringLiteral("</a>");
            else
                out += esc(p.testo);
            break;
        }
    }
    return out + QStringLiteral("</span>");
}

} // namespace HtmlPortale
