// Linux: AES-256-GCM with a random per-user key kept in a file readable only by its owner.
// Sealed form: 12-byte nonce, cipher text, 16-byte tag.

#include "platform/platform.h"
#include "platform/secret_protector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
const QByteArray kAad = QByteArrayLiteral("orvento-secret-v1");

class KeyFileSecretProtector : public SecretProtector {
public:
    explicit KeyFileSecretProtector(QString path)
        : m_path(std::move(path))
    {
    }

    std::optional<QByteArray> seal(const QByteArray& clear) override
    {
        const auto key = loadKey(true);
        if (!key)
            return std::nullopt;
        QByteArray nonce(kNonceSize, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceSize) != 1)
            return std::nullopt;
        QByteArray out(clear.size(), '\0');
        QByteArray tag(kTagSize, '\0');
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        if (!ctx)
            return std::nullopt;
        int len = 0;
        bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
            && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
            && EVP_EncryptInit_ex(ctx, nullptr, nullptr, uc(*key), uc(nonce)) == 1
            && EVP_EncryptUpdate(ctx, nullptr, &len, uc(kAad), int(kAad.size())) == 1
            && EVP_EncryptUpdate(ctx, uc(out), &len, uc(clear), int(clear.size())) == 1
            && EVP_EncryptFinal_ex(ctx, uc(out) + len, &len) == 1
            && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
        EVP_CIPHER_CTX_free(ctx);
        if (!ok)
            return std::nullopt;
        return nonce + out + tag;
    }

    std::optional<QByteArray> open(const QByteArray& sealed) override
    {
        if (sealed.size() < kNonceSize + kTagSize)
            return std::nullopt;
        const auto key = loadKey(false);
        if (!key)
            return std::nullopt;
        const QByteArray nonce = sealed.left(kNonceSize);
        const QByteArray cipher = sealed.mid(kNonceSize, sealed.size() - kNonceSize - kTagSize);
        QByteArray tag = sealed.right(kTagSize);
        QByteArray out(cipher.size(), '\0');
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        if (!ctx)
            return std::nullopt;
        int len = 0;
        bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
            && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
            && EVP_DecryptInit_ex(ctx, nullptr, nullptr, uc(*key), uc(nonce)) == 1
            && EVP_DecryptUpdate(ctx, nullptr, &len, uc(kAad), int(kAad.size())) == 1
            && EVP_DecryptUpdate(ctx, uc(out), &len, uc(cipher), int(cipher.size())) == 1
            && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1
            && EVP_DecryptFinal_ex(ctx, uc(out) + len, &len) == 1;
        EVP_CIPHER_CTX_free(ctx);
        if (!ok)
            return std::nullopt;
        return out;
    }

private:
    static unsigned char* uc(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }
    static const unsigned char* uc(const QByteArray& b)
    {
        return reinterpret_cast<const unsigned char*>(b.constData());
    }

    // The key, read once; created (owner-only) when missing and `create` is set.
    std::optional<QByteArray> loadKey(bool create)
    {
        if (!m_key.isEmpty())
            return m_key;
        const QByteArray path = QFile::encodeName(m_path);
        int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 && create) {
            QDir().mkpath(QFileInfo(m_path).absolutePath());
            QByteArray key(kKeySize, '\0');
            if (RAND_bytes(uc(key), kKeySize) != 1)
                return std::nullopt;
            // O_EXCL: never write through a file someone else placed there.
            const int wfd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (wfd >= 0) {
                const bool written = ::write(wfd, key.constData(), kKeySize) == kKeySize;
                const bool synced = ::fsync(wfd) == 0;
                ::close(wfd);
                if (!written || !synced) {
                    ::unlink(path.constData());
                    return std::nullopt;
                }
            }
            fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        }
        if (fd < 0)
            return std::nullopt;
        struct stat st {};
        QByteArray key(kKeySize, '\0');
        const bool valid = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid()
            && (st.st_mode & 077) == 0 && st.st_size == kKeySize
            && ::read(fd, key.data(), kKeySize) == kKeySize;
        ::close(fd);
        if (!valid)
            return std::nullopt;
        m_key = key;
        return m_key;
    }

    QString m_path;
    QByteArray m_key;
};

} // namespace

std::shared_ptr<SecretProtector> createKeyFileSecretProtector(const QString& keyFilePath)
{
    return std::make_shared<KeyFileSecretProtector>(keyFilePath);
}

std::shared_ptr<SecretProtector> createSystemSecretProtector(const std::shared_ptr<UserFolders>& folders)
{
    const QString dir = folders ? folders->applicationSupport() : QDir::homePath();
    return createKeyFileSecretProtector(QDir(dir).filePath(QStringLiteral("secret.key")));
}
