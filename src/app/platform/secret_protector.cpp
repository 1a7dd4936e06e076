/*
 * Turns secret text into its stored form and back: UTF-8 bytes, sealed by the subclass, then
 * base64 behind the prefix.
 */
#include "platform/secret_protector.h"

std::optional<QString> SecretProtector::protect(const QString& clear)
{
    const auto sealed = seal(clear.toUtf8());
    if (!sealed)
        return std::nullopt;
    return prefix() + QString::fromLatin1(sealed->toBase64());
}

std::optional<QString> SecretProtector::unprotect(const QString& stored)
{
    if (!isProtected(stored))
        return stored;
    // Strict decoding makes a damaged value fail here; the default would skip invalid characters
    // and pass wrong bytes to open().
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(prefix().size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const auto clear = open(*decoded);
    if (!clear)
        return std::nullopt;
    return QString::fromUtf8(*clear);
}
