/*
 * Writes the per-user registry keys that register the running executable as a browser and as the
 * handler of HTML files and web links. registration_steps lists each key as a step opened either
 * under HKEY_CURRENT_USER or under the key of an earlier step, and register_browser creates them
 * in list order, setting each step's string values. A step must come after its parent, since the
 * parent's handle is looked up by index among the keys already opened.
 */
#include "platform/browser_registration.hpp"

#include <windows.h>

#include <array>
#include <vector>

#include "base/try.hpp"
#include "platform/error.hpp"
#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "platform/windows/handle.hpp"
#include "platform/windows/text.hpp"

namespace kiv::platform {

namespace {

using windows::UniqueKey;

// Marks a step as opened directly under HKEY_CURRENT_USER instead of under an earlier step's key.
constexpr int kUnderCurrentUser = -1;

struct Value {
    const wchar_t* name; // nullptr: the key's unnamed (default) value
    std::wstring data;
};

struct Step {
    int parent; // index of an earlier step, or kUnderCurrentUser
    const wchar_t* subkey;
    std::vector<Value> values;
};

std::vector<Step> registration_steps(const std::wstring& exe) {
    const std::wstring icon = exe + L",0";
    // Quoted so a path with blanks stays one argument; %1 receives the file or link being opened.
    const std::wstring open_command = L"\"" + exe + L"\" \"%1\"";
    const std::wstring browser_command = L"\"" + exe + L"\"";
    // Parent indices point into this list: 0 is the KivHTML class key, 3 the StartMenuInternet
    // client key, 6 its Capabilities key, so reordering the entries means renumbering them.
    return {
        {kUnderCurrentUser, L"Software\\Classes\\KivHTML", {{nullptr, L"Kiv HTML Document"}}},
        {0, L"DefaultIcon", {{nullptr, icon}}},
        {0, L"shell\\open\\command", {{nullptr, open_command}}},
        {kUnderCurrentUser, L"Software\\Clients\\StartMenuInternet\\Kiv", {{nullptr, L"Kiv"}}},
        {3, L"DefaultIcon", {{nullptr, icon}}},
        {3, L"shell\\open\\command", {{nullptr, browser_command}}},
        {3,
         L"Capabilities",
         {{L"ApplicationName", L"Kiv"},
          {L"ApplicationDescription", L"Kiv — тихий браузер, построенный вокруг фокуса"},
          {L"ApplicationIcon", icon}}},
        {6, L"URLAssociations", {{L"http", L"KivHTML"}, {L"https", L"KivHTML"}}},
        {6, L"FileAssociations", {{L".htm", L"KivHTML"}, {L".html", L"KivHTML"}}},
        {kUnderCurrentUser,
         L"Software\\RegisteredApplications",
         {{L"Kiv", L"Software\\Clients\\StartMenuInternet\\Kiv\\Capabilities"}}},
    };
}

} // namespace

std::expected<void, std::string> register_browser() {
    auto exe = TRY(executable_path());
    const std::wstring exe_text = windows::lossy_utf16(exe.native());

    const auto steps = registration_steps(exe_text);
    // Every key stays open until the end (or the first failure), then all close together.
    std::vector<UniqueKey> keys(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        // The parent's key is still open in keys, having been created at a lower index.
        HKEY parent = step.parent == kUnderCurrentUser
                          ? HKEY_CURRENT_USER
                          : keys[static_cast<std::size_t>(step.parent)].get();
        // Creates the key or opens it when it already exists, so running this again overwrites the
        // values in place.
        LSTATUS status = RegCreateKeyExW(parent, step.subkey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_ALL_ACCESS, nullptr, keys[i].out(), nullptr);
        if (status != ERROR_SUCCESS)
            return std::unexpected(display_text(static_cast<int>(status)));
        for (const Value& value : step.values) {
            // REG_SZ data is UTF-16 with its terminating NUL counted in the size.
            auto bytes = static_cast<DWORD>((value.data.size() + 1) * sizeof(wchar_t));
            status = RegSetValueExW(keys[i].get(), value.name, 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(value.data.c_str()), bytes);
            if (status != ERROR_SUCCESS)
                return std::unexpected(display_text(static_cast<int>(status)));
        }
    }
    return {};
}

std::expected<void, std::string> open_default_apps_settings() {
    // "start" takes its first quoted argument as a window title, hence the empty one.
    return spawn_detached("cmd", {"/C", "start", "", "ms-settings:defaultapps"});
}

} // namespace kiv::platform
