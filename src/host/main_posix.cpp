// POSIX host: loads data/libapp.so beside the program, registers the native plug-ins and runs.
#include "orvento_app.h"

#include <dlfcn.h>
#include <libgen.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

void orventoRegisterPosixPlugins(OrventoAppRegisterPluginFn registerPlugin);

namespace {

std::string programDir(const char* argv0)
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n > 0) {
        buf[n] = '\0';
    } else {
        std::strncpy(buf, argv0, sizeof(buf) - 1);
        buf[sizeof(buf) - 1] = '\0';
    }
    return dirname(buf);
}

template <typename F>
F symbol(void* lib, const char* name)
{
    return reinterpret_cast<F>(dlsym(lib, name));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string libPath = programDir(argv[0]) + "/data/libapp.so";
    // Lazy binding: each function the library calls is resolved on its first call, not all of them
    // before the first frame (most are never called in a session). The entry points are checked
    // just below all the same.
    void* lib = dlopen(libPath.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "orvento: cannot load %s: %s\n", libPath.c_str(), dlerror());
        return 1;
    }
    auto create = symbol<OrventoAppCreateFn>(lib, "orvento_app_create");
    auto registerPlugin = symbol<OrventoAppRegisterPluginFn>(lib, "orvento_app_register_plugin");
    auto run = symbol<OrventoAppRunFn>(lib, "orvento_app_run");
    auto shutdown = symbol<OrventoAppShutdownFn>(lib, "orvento_app_shutdown");
    if (!create || !registerPlugin || !run || !shutdown) {
        std::fprintf(stderr, "orvento: %s lacks the application entry\n", libPath.c_str());
        return 1;
    }
    if (create(argc, argv, nullptr, "orvento", 1280, 800) != 0) {
        std::fprintf(stderr, "orvento: the application could not be created\n");
        return 1;
    }
    orventoRegisterPosixPlugins(registerPlugin);
    const int rc = run();
    shutdown();
    // The library is not unloaded: Qt's plugins may still hold code of it at exit.
    return rc;
}
