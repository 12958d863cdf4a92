// What a process with more privilege than its caller takes out of its environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>
#include <string>

#include "hw/privileges.h"

namespace hw = tarnell::hw;

TEST(Privileges, TheCallersPathVariablesAreTakenOut) {
    struct Var {
        const char* name;
        const char* value;
        const char* after;  // nullptr: taken out
    };
    const Var vars[] = {
        {"QT_PLUGIN_PATH", "/tmp/p", nullptr},
        {"QT_QPA_PLATFORM_PLUGIN_PATH", "/tmp/p/platforms", nullptr},
        {"QT_QPA_PLATFORMTHEME", "bait", nullptr},
        {"QT_STYLE_OVERRIDE", "bait", nullptr},
        {"QT_QPA_GENERIC_PLUGINS", "evdevmouse", nullptr},
        {"QT_IM_MODULE", "bait", nullptr},
        {"QT_QPA_FONTDIR", "/tmp/f", nullptr},
        {"QT_LOGGING_CONF", "/tmp/l.ini", nullptr},
        {"QML_IMPORT_PATH", "/tmp/q", nullptr},
        {"LIBGL_DRIVERS_PATH", "/tmp/dri", nullptr},
        {"FONTCONFIG_FILE", "/tmp/fonts.conf", nullptr},
        {"TARNELL_UIR", "/tmp/Tarnell.uir", nullptr},
        {"TARNELL_SIMULATE", "/tmp/card.rom", nullptr},
        {"TARNELL_SIMULATE_STATE", "/tmp/card.state", nullptr},
        {"TARNELL_SYSFS_ROOT", "/tmp/sys", nullptr},
        // Kept: they name no path. The platform loses its arguments, which can.
        {"QT_QPA_PLATFORM", "offscreen:configfile=/tmp/c.json;xcb", "offscreen;xcb"},
        {"QT_SCALE_FACTOR", "2", "2"},
        {"DISPLAY", ":0", ":0"},
        {"HOME", "/home/someone", "/home/someone"},
    };
    // The test process's own values, put back at the end.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    // The old value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned. The optional keeps a variable that was not set apart from one that was set to an
    // empty string.
    for (const Var& v : vars) {
        const char* was = std::getenv(v.name);
        saved.emplace_back(v.name, was ? std::optional<std::string>(was) : std::nullopt);
        setenv(v.name, v.value, 1);
    }
    // The call changes the environment of this very process and returns the names it took out;
    // both effects are checked below.
    const std::vector<std::string> out = hw::IgnoreCallersPathVariables();
    for (const Var& v : vars) {
        const char* now = std::getenv(v.name);
        if (!v.after) {
            EXPECT_EQ(now, nullptr) << v.name;
            // A variable that is removed must also be reported, so a silent removal fails here.
            EXPECT_NE(std::find(out.begin(), out.end(), v.name), out.end()) << v.name;
        } else {
            ASSERT_NE(now, nullptr) << v.name;
            // For the platform list only the part from the colon up to the next semicolon goes:
            // "offscreen:configfile=/tmp/c.json;xcb" becomes "offscreen;xcb", with both platforms
            // still in their order.
            EXPECT_STREQ(now, v.after) << v.name;
        }
    }
    // Variables that were not set before are unset again; setting them to an empty string would
    // leave them present for later tests.
    for (const auto& [name, value] : saved) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
}
