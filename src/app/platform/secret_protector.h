#pragma once
// Protection of secrets at rest with the operating system's per-user means: on Windows the data
// protection API of the user's logon, on Linux an AES-256-GCM key in a file that only the user
// can read. A protected value is stored as text with a recognisable prefix, so that a value from
// an older file, stored in clear, can still be read and then written again protected.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class UserFolders;

class SecretProtector {
public:
    virtual ~SecretProtector() = default;

    // Seals bytes for this user; none when it cannot (no key, system failure).
    virtual std::optional<QByteArray> seal(const QByteArray& clear) = 0;
    // Opens sealed bytes; none when they were altered or sealed for another user or key.
    virtual std::optional<QByteArray> open(const QByteArray& sealed) = 0;

    // The prefix of every stored protected value.
    static QString prefix() { return QStringLiteral("orvsec1:"); }
    static bool isProtected(const QString& stored) { return stored.startsWith(prefix()); }

    // The stored form of a secret text: the prefix and the sealed bytes in base64; none when it
    // cannot be sealed (the caller then stores nothing rather than the clear text).
    std::optional<QString> protect(const QString& clear);
    // The clear text of a stored value. A protected value that can no longer be opened gives
    // none; a value without the prefix is a legacy clear value and comes back unchanged.
    std::optional<QString> unprotect(const QString& stored);
};

// The protector of the system the library runs on; its key (where it needs one) lives in the
// per-user application-support folder.
std::shared_ptr<SecretProtector> createSystemSecretProtector(const std::shared_ptr<UserFolders>& folders);

#ifndef _WIN32
// The Linux protector on an explicit key file (created 0600 on first use).
std::shared_ptr<SecretProtector> createKeyFileSecretProtector(const QString& keyFilePath);
#endif
