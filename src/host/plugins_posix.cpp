// Native plug-ins of the POSIX host: battery level, connectivity kinds, URL launching.
#include "orvento_app.h"

#include <dirent.h>
#include <net/if.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Shared end of the three handlers: 0 when the text was copied with its terminating null, 2 when
// it does not fit, with nothing written. "-1" needs a `replySize` of at least 3: with 2, the test
// 2 >= 2 refuses it.
int writeReply(const std::string& text, char* reply, int replySize)
{
    if (!reply || replySize <= 0 || static_cast<int>(text.size()) >= replySize)
        return 2;
    std::memcpy(reply, text.c_str(), text.size() + 1);
    return 0;
}

// Battery: the first power-supply of type Battery under /sys; -1 when there is none.
int batteryHandler(const char* method, const char*, char* reply, int replySize, void*)
{
    // A method the handler does not know gives 1 and leaves the reply untouched; the other
    // handlers follow the same rule.
    if (std::strcmp(method, "getBatteryLevel") != 0)
        return 1;
    int level = -1;
    if (DIR* d = opendir("/sys/class/power_supply")) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            const std::string base = std::string("/sys/class/power_supply/") + e->d_name;
            std::ifstream type(base + "/type");
            std::string t;
            // Reading with >> takes a single word without the line's end, so the comparison is
            // exact; an entry whose type cannot be read is passed over.
            if (!(type >> t) || t != "Battery")
                continue;
            std::ifstream cap(base + "/capacity");
            // Only a capacity that was read ends the search; otherwise the next battery is tried.
            if (cap >> level)
                break;
        }
        closedir(d);
    }
    return writeReply(std::to_string(level), reply, replySize);
}

// Connectivity: the kinds of the interfaces that are up, as a JSON array of
// "wifi", "ethernet", "vpn", "other".
int connectivityHandler(const char* method, const char*, char* reply, int replySize, void*)
{
    if (std::strcmp(method, "check") != 0)
        return 1;
    std::string json = "[";
    bool first = true;
    if (DIR* d = opendir("/sys/class/net")) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || name == "lo")
                continue;
            const std::string base = "/sys/class/net/" + name;
            std::ifstream oper(base + "/operstate");
            std::string state;
            oper >> state;
            // Tunnel interfaces commonly report "unknown" while they work, so that state counts as
            // up. An unreadable state stays empty and the interface is left out.
            if (state != "up" && state != "unknown")
                continue;
            struct stat st {};
            // The order of the tests decides: a "wireless" entry wins over the name, and the name
            // over the missing "device" entry that marks a virtual interface. So "wg0" is "vpn"
            // although it has no device, while a bridge "br0" without one is "other".
            std::string kind = "ethernet";
            if (stat((base + "/wireless").c_str(), &st) == 0)
                kind = "wifi";
            else if (name.rfind("tun", 0) == 0 || name.rfind("tap", 0) == 0 || name.rfind("wg", 0) == 0)
                kind = "vpn";
            else if (stat((base + "/device").c_str(), &st) != 0)
                kind = "other";
            // The comma goes before each item but the first: a wireless and a tunnel interface
            // give ["wifi","vpn"], no interface gives []. Kinds are not merged, so two wired
            // interfaces give "ethernet" twice.
            json += (first ? "\"" : ",\"") + kind + "\"";
            first = false;
        }
        closedir(d);
    }
    json += "]";
    return writeReply(json, reply, replySize);
}

// URL launching: http(s) only, handed to xdg-open without a shell.
int urlHandler(const char* method, const char* arguments, char* reply, int replySize, void*)
{
    if (std::strcmp(method, "launch") != 0 || !arguments)
        return 1;
    const std::string url = arguments;
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return writeReply("false", reply, replySize);
    const pid_t pid = fork();
    if (pid == 0) {
        // The address is passed as one argument, so characters special to a shell have no effect
        // in it.
        execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
        // Reached only when execlp failed. _exit leaves the child without running the exit
        // handlers or flushing the stream buffers it copied from the host.
        _exit(127);
    }
    // "true" means that the child process was started, not that xdg-open found a program for the
    // link.
    return writeReply(pid > 0 ? "true" : "false", reply, replySize);
}

} // namespace

void orventoRegisterPosixPlugins(OrventoAppRegisterPluginFn registerPlugin)
{
    // The handlers keep no state between calls, so their user data is null.
    registerPlugin(ORVENTO_PLUGIN_BATTERY, batteryHandler, nullptr);
    registerPlugin(ORVENTO_PLUGIN_CONNECTIVITY, connectivityHandler, nullptr);
    registerPlugin(ORVENTO_PLUGIN_URL_LAUNCHER, urlHandler, nullptr);
}
