// Windows: the data protection API bound to the user's logon (no key of our own).

#include "platform/platform.h"
#include "platform/secret_protector.h"

#include <windows.h>
#include <dpapi.h>

namespace {

// Mixed into both sealing and opening, so changing a single byte makes every value stored before
// impossible to open. The calls pass sizeof minus one, 17 of 18 bytes, which leaves out the
// terminating zero.
const char kEntropy[] = "orvento-secret-v1";

class DpapiSecretProtector : public SecretProtector {
public:
    std::optional<QByteArray> seal(const QByteArray& clear) override
    {
        DATA_BLOB in{DWORD(clear.size()), reinterpret_cast<BYTE*>(const_cast<char*>(clear.constData()))};
        DATA_BLOB entropy{DWORD(sizeof(kEntropy) - 1), reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy))};
        DATA_BLOB out{};
        if (!CryptProtectData(&in, L"orvento", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            return std::nullopt;
        QByteArray result(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
        // The API allocates the output block and the caller must free it with LocalFree; the byte
        // array above already holds its own copy.
        LocalFree(out.pbData);
        return result;
    }

    std::optional<QByteArray> open(const QByteArray& sealed) override
    {
        DATA_BLOB in{DWORD(sealed.size()), reinterpret_cast<BYTE*>(const_cast<char*>(sealed.constData()))};
        DATA_BLOB entropy{DWORD(sizeof(kEntropy) - 1), reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy))};
        DATA_BLOB out{};
        if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
            return std::nullopt;
        QByteArray result(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
        // The block holds the clear secret, so it is wiped before the memory goes back to the
        // heap.
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
        return result;
    }
};

} // namespace

// The folders are not used, since Windows keeps the key material itself.
std::shared_ptr<SecretProtector> createSystemSecretProtector(const std::shared_ptr<UserFolders>&)
{
    return std::make_shared<DpapiSecretProtector>();
}
