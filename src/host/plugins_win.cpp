// Native plug-ins of the Windows host: battery level, connectivity kinds, URL launching.
#include "kestro_window.h"

// clang-format off
#include <winsock2.h>
#include <iphlpapi.h>
#include <shellapi.h>
// clang-format on

#include <cstring>
#include <string>
#include <vector>

namespace {

// The text needs its size plus one byte for the terminating null: "100" fits in 4 bytes, and with
// 3 the result is 2 and nothing is written. Code 0 means that the reply holds the whole text.
int writeReply(const std::string& text, char* reply, int replySize)
{
    if (!reply || replySize <= 0 || static_cast<int>(text.size()) >= replySize)
        return 2;
    std::memcpy(reply, text.c_str(), text.size() + 1);
    return 0;
}

// Battery: the charge in percent; -1 when the system has no battery or does not know.
int batteryHandler(const char* method, const char*, char* reply, int replySize, void*)
{
    if (std::strcmp(method, "getBatteryLevel") != 0)
        return 1;
    SYSTEM_POWER_STATUS status{};
    int level = -1;
    // Flag 128 is the system's mark for no battery, and an unknown charge is reported as 255,
    // which the limit of 100 filters out. In both cases, as when the call fails, the level stays
    // -1.
    if (GetSystemPowerStatus(&status) && status.BatteryFlag != 128 && status.BatteryLifePercent <= 100)
        level = status.BatteryLifePercent;
    return writeReply(std::to_string(level), reply, replySize);
}

// Connectivity: the kinds of the adapters that are up, as a JSON array of
// "wifi", "ethernet", "vpn", "other".
int connectivityHandler(const char* method, const char*, char* reply, int replySize, void*)
{
    if (std::strcmp(method, "check") != 0)
        return 1;
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    // Starts as an overflow so that the loop below makes its first attempt.
    ULONG rc = ERROR_BUFFER_OVERFLOW;
    // On an overflow the call stores the size it needs in `size`, and the next pass enlarges the
    // buffer to it. The adapters can change between two calls, hence more than one retry; the
    // limit keeps the loop finite.
    for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        rc = GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    std::string json = "[";
    bool first = true;
    // After any other result, such as no adapters or a third overflow, the list is not walked and
    // the reply is [].
    if (rc == NO_ERROR) {
        // The entries are linked inside `buffer`, which must not be resized or released during the
        // walk.
        for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
            if (a->OperStatus != IfOperStatusUp || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK)
                continue;
            const char* kind = "other";
            if (a->IfType == IF_TYPE_IEEE80211)
                kind = "wifi";
            else if (a->IfType == IF_TYPE_ETHERNET_CSMACD)
                kind = "ethernet";
            else if (a->IfType == IF_TYPE_PPP || a->IfType == IF_TYPE_TUNNEL)
                kind = "vpn";
            // The first operand must be a std::string, since two character pointers cannot be
            // added. Wi-Fi followed by a tunnel gives ["wifi","vpn"]; two adapters of one kind
            // give it twice.
            json += std::string(first ? "\"" : ",\"") + kind + "\"";
            first = false;
        }
    }
    json += "]";
    return writeReply(json, reply, replySize);
}

// URL launching: http(s) only, opened by the shell's association for the link, never as a command.
int urlHandler(const char* method, const char* arguments, char* reply, int replySize, void*)
{
    if (std::strcmp(method, "launch") != 0 || !arguments)
        return 1;
    const std::string url = arguments;
    // This test must stay ahead of ShellExecuteW, which would also open a file or start a program
    // given by its path.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return writeReply("false", reply, replySize);
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, url.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return writeReply("false", reply, replySize);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, url.c_str(), -1, wide.data(), n);
    // The returned handle is really a number: above 32 the launch succeeded, any other value is an
    // error code.
    const auto rc = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return writeReply(rc > 32 ? "true" : "false", reply, replySize);
}

} // namespace

// Called once the engine is known to run, since registerPlugin only returns 1 without one. The
// handlers need no user data.
void registerNativePlugins(ViewController& engine)
{
    engine.registerPlugin(ORVENTO_PLUGIN_BATTERY, batteryHandler, nullptr);
    engine.registerPlugin(ORVENTO_PLUGIN_CONNECTIVITY, connectivityHandler, nullptr);
    engine.registerPlugin(ORVENTO_PLUGIN_URL_LAUNCHER, urlHandler, nullptr);
}
