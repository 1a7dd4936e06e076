#pragma once
// The encipherment of the portal password: the form in which the login stores it and sends it to
// the platform's server, which deciphers it with the same key. There is no decipherment here.

#include <QString>

class XorCipher {
public:
    // Upper-case hexadecimal: the random byte, then one value per UTF-16 unit of `text`.
    // The empty text gives the empty text.
    static QString encrypt(const QString& text);

    // The same with the random byte and the key given (tests, and `encrypt` itself).
    static QString encryptWith(const QString& text, quint8 random, const QString& key);

    // The key: a build-time setting (ORVENTO_XOR_KEY); `setKey` overrides it for the process.
    static QString key();
    static void setKey(const QString& key);
};
