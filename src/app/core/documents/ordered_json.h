#pragma once
// A JSON value whose objects keep their members in the order they were added, and its writer.
// QJsonObject sorts its keys; the match data document has a fixed key order, so it is built here.
//
// Text form: two blanks of indentation per level, every member and item on its own line, ": "
// between key and value, "[]" and "{}" for empty containers, no newline at the end. Strings
// escape only the quotation mark, the backslash and control characters.

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>

class OrderedJson {
public:
    enum class Kind { Null, Bool, Int, Double, String, Array, Object };

    OrderedJson() = default; // null
    static OrderedJson null() { return {}; }
    static OrderedJson flag(bool b);
    static OrderedJson num(qint64 n);
    static OrderedJson real(double d);
    static OrderedJson str(const QString& s);
    static OrderedJson array();
    static OrderedJson object();
    // A stored value as it is: NULL or invalid gives null, integers a number, reals a number,
    // booleans true/false, anything else its text.
    static OrderedJson fromVariant(const QVariant& v);

    Kind kind() const { return m_kind; }

    // Objects: adds a member at the end (keys are not checked for repeats).
    OrderedJson& add(const QString& key, OrderedJson value);
    // Arrays: adds an item at the end.
    OrderedJson& append(OrderedJson value);
    qsizetype size() const { return m_items.size(); }

    QString toText() const;
    // The same members in the same order on one line, with no blanks between the tokens.
    QString toCompactText() const;

private:
    static constexpr int kCompatto = -1; // the level that writes without blanks
    void write(QString& out, int level) const;
    static void writeString(QString& out, const QString& s);

    Kind m_kind = Kind::Null;
    bool m_bool = false;
    qint64 m_int = 0;
    double m_double = 0;
    QString m_string;
    // Array items (keys empty) or object members, in order.
    QList<std::pair<QString, OrderedJson>> m_items;
};
