#pragma once
// What the host hands to the UI engine: where the application library is, and the arguments.
// Relative paths are resolved against the folder that holds the program.

#include <string>
#include <vector>

struct EngineProject {
    std::wstring projectFolder;
    std::wstring applicationLibrary;
    std::vector<std::string> entryPointArguments;

    // The project in `folder`: the application library is `folder`\app.dll.
    static EngineProject inFolder(const std::wstring& folder)
    {
        EngineProject p;
        p.projectFolder = folder;
        p.applicationLibrary = folder + L"\\app.dll";
        return p;
    }
};
