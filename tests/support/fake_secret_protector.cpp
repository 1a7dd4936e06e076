/*
 * Seals bytes as the tag FAKE, 8 bytes of SHA-256 digest and the XORed text; opening reverses the
 * XOR, which is its own inverse, and compares digests.
 */
#include "fake_secret_protector.h"

#include <QCryptographicHash>

namespace {
QByteArray scramble(QByteArray b)
{
    for (char& c : b)
        c = char(c ^ 0x5A);
    return b;
}
QByteArray digest(const QByteArray& b)
{
    return QCryptographicHash::hash(b, QCryptographicHash::Sha256).left(8);
}
} // namespace

std::optional<QByteArray> FakeSecretProtector::seal(const QByteArray& clear)
{
    if (failSeal)
        return std::nullopt;
    return QByteArrayLiteral("FAKE") + digest(clear) + scramble(clear);
}

std::optional<QByteArray> FakeSecretProtector::open(const QByteArray& sealed)
{
    // The header takes 4 + 8 = 12 bytes, so a sealed empty text is exactly 12 long.
    if (failOpen || !sealed.startsWith("FAKE") || sealed.size() < 12)
        return std::nullopt;
    const QByteArray clear = scramble(sealed.mid(12));
    if (digest(clear) != sealed.mid(4, 8))
        return std::nullopt;
    return clear;
}
