// Linux: AES-256-GCM with a random per-user key kept in a file readable only by its owner.
// Sealed form: 12-byte nonce, cipher text, 16-byte tag.
//
// The cipher comes from the system's libcrypto, loaded the first time a secret is sealed or
// opened (after the first frame, when the saved session is read) rather than with the
// application: it is a large library that nothing on the way to the first frame uses. When it
// cannot be loaded, nothing is sealed or opened, as with any other failure of the cipher.

#include "platform/platform.h"
#include "platform/secret_protector.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <type_traits>

namespace {

constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
const QByteArray kAad = QByteArrayLiteral("orvento-secret-v1");

#define ORVENTO_STR2(x) #x
#define ORVENTO_STR(x) ORVENTO_STR2(x)
// The library of the version whose headers this file was compiled with.
constexpr const char* kLibCrypto = "libcrypto.so." ORVENTO_STR(OPENSSL_VERSION_MAJOR);

// The functions of libcrypto that the protector calls.
#define ORVENTO_CRYPTO_FUNCTIONS(X)                                                                              \
    X(RAND_bytes)                                                                                                \
    X(EVP_aes_256_gcm)                                                                                           \
    X(EVP_CIPHER_CTX_new)                                                                                        \
    X(EVP_CIPHER_CTX_free)                                                                                       \
    X(EVP_CIPHER_CTX_ctrl)                                                                                       \
    X(EVP_EncryptInit_ex)                                                                                        \
    X(EVP_EncryptUpdate)                                                                                         \
    X(EVP_EncryptFinal_ex)                                                                                       \
    X(EVP_DecryptInit_ex)                                                                                        \
    X(EVP_DecryptUpdate)                                                                                         \
    X(EVP_DecryptFinal_ex)

// Those functions, resolved once: all or none.
struct Crypto {
#define ORVENTO_CRYPTO_MEMBER(name) decltype(&::name) name = nullptr;
    ORVENTO_CRYPTO_FUNCTIONS(ORVENTO_CRYPTO_MEMBER)
#undef ORVENTO_CRYPTO_MEMBER

    // Null when the library or one of its functions is missing.
    static const Crypto* get()
    {
        static const std::optional<Crypto> loaded = load();
        return loaded ? &*loaded : nullptr;
    }

private:
    static std::optional<Crypto> load()
    {
        // Never unloaded: the process keeps it, as it would a linked library.
        void* lib = ::dlopen(kLibCrypto, RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return std::nullopt;
        Crypto c;
        bool all = true;
        auto resolve = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
            all = all && fn;
        };
#define ORVENTO_CRYPTO_RESOLVE(name) resolve(c.name, #name);
        ORVENTO_CRYPTO_FUNCTIONS(ORVENTO_CRYPTO_RESOLVE)
#undef ORVENTO_CRYPTO_RESOLVE
        if (!all)
            return std::nullopt;
        return c;
    }
};

class KeyFileSecretProtector : public SecretProtector {
public:
    explicit KeyFileSecretProtector(QString path)
        : m_path(std::move(path))
    {
    }

    std::optional<QByteArray> seal(const QByteArray& clear) override
    {
        const Crypto* c = Crypto::get();
        if (!c)
            return std::nullopt;
        const auto key = loadKey(*c, true);
        if (!key)
            return std::nullopt;
        QByteArray nonce(kNonceSize, '\0');
        if (c->RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceSize) != 1)
            return std::nullopt;
        QByteArray out(clear.size(), '\0');
        QByteArray tag(kTagSize, '\0');
        EVP_CIPHER_CTX* ctx = c->EVP_CIPHER_CTX_new();
        if (!ctx)
            return std::nullopt;
        int len = 0;
        bool ok = c->EVP_EncryptInit_ex(ctx, c->EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
            && c->EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
            && c->EVP_EncryptInit_ex(ctx, nullptr, nullptr, uc(*key), uc(nonce)) == 1
            && c->EVP_EncryptUpdate(ctx, nullptr, &len, uc(kAad), int(kAad.size())) == 1
            && c->EVP_EncryptUpdate(ctx, uc(out), &len, uc(clear), int(clear.size())) == 1
            && c->EVP_EncryptFinal_ex(ctx, uc(out) + len, &len) == 1
            && c->EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
        c->EVP_CIPHER_CTX_free(ctx);
        if (!ok)
            return std::nullopt;
        return nonce + out + tag;
    }

    std::optional<QByteArray> open(const QByteArray& sealed) override
    {
        if (sealed.size() < kNonceSize + kTagSize)
            return std::nullopt;
        const Crypto* c = Crypto::get();
        if (!c)
            return std::nullopt;
        const auto key = loadKey(*c, false);
        if (!key)
            return std::nullopt;
        const QByteArray nonce = sealed.left(kNonceSize);
        const QByteArray cipher = sealed.mid(kNonceSize, sealed.size() - kNonceSize - kTagSize);
        QByteArray tag = sealed.right(kTagSize);
        QByteArray out(cipher.size(), '\0');
        EVP_CIPHER_CTX* ctx = c->EVP_CIPHER_CTX_new();
        if (!ctx)
            return std::nullopt;
        int len = 0;
        bool ok = c->EVP_DecryptInit_ex(ctx, c->EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
            && c->EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1
            && c->EVP_DecryptInit_ex(ctx, nullptr, nullptr, uc(*key), uc(nonce)) == 1
            && c->EVP_DecryptUpdate(ctx, nullptr, &len, uc(kAad), int(kAad.size())) == 1
            && c->EVP_DecryptUpdate(ctx, uc(out), &len, uc(cipher), int(cipher.size())) == 1
            && c->EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1
            && c->EVP_DecryptFinal_ex(ctx, uc(out) + len, &len) == 1;
        c->EVP_CIPHER_CTX_free(ctx);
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
    std::optional<QByteArray> loadKey(const Crypto& c, bool create)
    {
        if (!m_key.isEmpty())
            return m_key;
        const QByteArray path = QFile::encodeName(m_path);
        int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0 && create) {
            QDir().mkpath(QFileInfo(m_path).absolutePath());
            QByteArray key(kKeySize, '\0');
            if (c.RAND_bytes(uc(key), kKeySize) != 1)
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
