#include "core/crypto/xor_cipher.h"

#include <QRandomGenerator>

namespace {

QString& chiave()
{
#ifdef ORVENTO_XOR_KEY
    static QString k = QStringLiteral(ORVENTO_XOR_KEY);
#else
    static QString k;
#endif
    return k;
}

QString hex2(uint v)
{
    return QString::number(v, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString XorCipher::key()
{
    return chiave();
}

void XorCipher::setKey(const QString& key)
{
    chiave() = key;
}

QString XorCipher::encrypt(const QString& text)
{
    if (text.isEmpty())
        return {};
    // One generator per process, seeded by the system on first use.
    static QRandomGenerator generator(QRandomGenerator::system()->generate());
    const auto r = static_cast<quint8>(generator.bounded(256));
    return encryptWith(text, r, key());
}

QString XorCipher::encryptWith(const QString& text, quint8 random, const QString& key)
{
    if (text.isEmpty())
        return {};
    // The key has five letters; a key of another length still cycles over its own letters, and
    // with no key configured the units are only mixed with the random byte.
    const qsizetype period = key.size();
    QString out = hex2(random);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uint c = text.at(i).unicode();
        const uint k = period ? key.at(i % period).unicode() : 0u;
        out += hex2(random ^ c ^ k);
    }
    return out;
}
