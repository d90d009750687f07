/*
 * Runs RegisterPlugins against a fake engine API of two functions that log to globals, then
 * compares the log with the name list. Nothing clears the globals, so the expected content holds
 * for one run of the test in a process.
 */
#include "windows_host/runner/plugins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::host {
namespace {

struct FakeRegistrar {
    std::string name;
};

std::vector<FakeRegistrar> g_registrars;
std::vector<std::string> g_registered;

VelmoraPluginRegistrarRef fakeGetRegistrar(VelmoraEngineRef, const char* name) {
    if (std::string(name) == "velmora.clipboard") {
        return nullptr; // an engine without this plugin's registrar
    }
    g_registrars.push_back({name});
    // The handle is the new entry's position counted from 1, so the first one is not null;
    // fakeRegister subtracts 1 to find the name again.
    return reinterpret_cast<VelmoraPluginRegistrarRef>(g_registrars.size());
}

void fakeRegister(VelmoraPluginRegistrarRef registrar) {
    g_registered.push_back(g_registrars[reinterpret_cast<std::size_t>(registrar) - 1].name);
}

TEST(PluginsTest, RegistersEveryPluginInOrderAndSkipsMissingRegistrars) {
    g_registrars.reserve(kPluginRegistrarNames.size());
    VelmoraEngineApi api{};
    api.engine_get_plugin_registrar = &fakeGetRegistrar;
    api.plugin_registrar_register_plugin = &fakeRegister;

    RegisterPlugins(api, reinterpret_cast<VelmoraEngineRef>(1));

    std::vector<std::string> expected;
    for (std::string_view name : kPluginRegistrarNames) {
        if (name != "velmora.clipboard") {
            expected.emplace_back(name);
        }
    }
    EXPECT_EQ(g_registered, expected);
    // 13 names less the clipboard.
    EXPECT_EQ(g_registered.size(), 12u);
    EXPECT_EQ(g_registered.front(), "velmora.audio_playback");
    EXPECT_EQ(g_registered.back(), "velmora.url_launching");
}

} // namespace
} // namespace velmora::host
