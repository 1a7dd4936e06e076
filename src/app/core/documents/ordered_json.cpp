/*
 * Builds a tree of tagged values and turns it into JSON text by recursion. The factories set a
 * kind and the field that kind uses, while add and append put children into one shared list. Both
 * text forms run through write, which picks the output by kind and appends to a single string. The
 * level handed down carries either the nesting depth or the one-line mode.
 */
#include "core/documents/ordered_json.h"

#include <QLocale>

#include <cmath>

OrderedJson OrderedJson::flag(bool b)
{
    OrderedJson j;
    j.m_kind = Kind::Bool;
    j.m_bool = b;
    return j;
}

OrderedJson OrderedJson::num(qint64 n)
{
    OrderedJson j;
    j.m_kind = Kind::Int;
    j.m_int = n;
    return j;
}

OrderedJson OrderedJson::real(double d)
{
    OrderedJson j;
    j.m_kind = Kind::Double;
    j.m_double = d;
    return j;
}

OrderedJson OrderedJson::str(const QString& s)
{
    OrderedJson j;
    j.m_kind = Kind::String;
    j.m_string = s;
    return j;
}

OrderedJson OrderedJson::array()
{
    OrderedJson j;
    j.m_kind = Kind::Array;
    return j;
}

OrderedJson OrderedJson::object()
{
    OrderedJson j;
    j.m_kind = Kind::Object;
    return j;
}

OrderedJson OrderedJson::fromVariant(const QVariant& v)
{
    // Nulls must go first: a typed null, such as a null integer, would reach the switch below and
    // come out as 0.
    if (!v.isValid() || v.isNull())
        return null();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return flag(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return num(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return real(v.toDouble());
    default:
        return str(v.toString());
    }
}

// Call this on a value made by object(). The kind is not checked: write ignores the members of a
// scalar and writes those of an array without their keys. Returning the object itself lets calls
// be chained.
OrderedJson& OrderedJson::add(const QString& key, OrderedJson value)
{
    m_items.append({key, std::move(value)});
    return *this;
}

OrderedJson& OrderedJson::append(OrderedJson value)
{
    // The empty key gives items the same shape as members, so one loop in write serves both.
    m_items.append({QString(), std::move(value)});
    return *this;
}

QString OrderedJson::toText() const
{
    QString out;
    write(out, 0);
    return out;
}

QString OrderedJson::toCompactText() const
{
    QString out;
    write(out, kCompatto);
    return out;
}

// Serves keys as well as string values. It walks UTF-16 units, so both halves of a surrogate pair
// pass through unchanged.
void OrderedJson::writeString(QString& out, const QString& s)
{
    out += QLatin1Char('"');
    for (const QChar c : s) {
        const ushort u = c.unicode();
        switch (u) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (u < 0x20)
                out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

namespace {
QString realText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Whole values keep a ".0" so that they read back as reals.
    if (d == std::trunc(d) && std::fabs(d) < 1e21)
        return QLocale::c().toString(d, 'f', 0) + QStringLiteral(".0");
    // Reached by fractions and by magnitudes from 1e21 up. The shortest form keeps just the digits
    // needed to read back the same double, so 0.1 stays 0.1. The C locale keeps the decimal point
    // whatever the system language.
    return QLocale::c().toString(d, 'g', QLocale::FloatingPointShortest);
}
} // namespace

// Writes the value alone, with no blanks before it and no newline after it; the enclosing
// container places those.
void OrderedJson::write(QString& out, int level) const
{
    switch (m_kind) {
    case Kind::Null: out += QLatin1String("null"); return;
    case Kind::Bool: out += m_bool ? QLatin1String("true") : QLatin1String("false"); return;
    case Kind::Int: out += QString::number(m_int); return;
    case Kind::Double: out += realText(m_double); return;
    case Kind::String: writeString(out, m_string); return;
    case Kind::Array:
    case Kind::Object: {
        const bool isObject = m_kind == Kind::Object;
        const QChar open = isObject ? QLatin1Char('{') : QLatin1Char('[');
        const QChar close = isObject ? QLatin1Char('}') : QLatin1Char(']');
        if (m_items.isEmpty()) {
            out += open;
            out += close;
            return;
        }
        if (level == kCompatto) {
            out += open;
            for (qsizetype i = 0; i < m_items.size(); ++i) {
                if (i > 0)
                    out += QLatin1Char(',');
                if (isObject) {
                    writeString(out, m_items[i].first);
                    out += QLatin1Char(':');
                }
                // The mode is passed on unchanged: level + 1 would be 0 here and switch nested
                // values to the indented form.
                m_items[i].second.write(out, kCompatto);
            }
            out += close;
            return;
        }
        // At level 0 members get two blanks, at level 1 four; the closing bracket goes back to 2 *
        // level.
        const QString inner(2 * (level + 1), QLatin1Char(' '));
        out += open;
        out += QLatin1Char('\n');
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            out += inner;
            if (isObject) {
                writeString(out, m_items[i].first);
                out += QLatin1String(": ");
            }
            m_items[i].second.write(out, level + 1);
            if (i + 1 < m_items.size())
                out += QLatin1Char(',');
            // The last member gets a newline too, so the closing bracket stands on its own line.
            out += QLatin1Char('\n');
        }
        out += QString(2 * level, QLatin1Char(' '));
        out += close;
        return;
    }
    }
}
