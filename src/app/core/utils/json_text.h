#pragma once
// Reading of text keys from the JSON objects the portal answers with.

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>

// A text key: absent or null gives the empty text; a value of another type fails (false, `out`
// left as it was).
inline bool readJsonText(const QJsonObject& o, const char* key, QString& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        out.clear();
        return true;
    }
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}
