// The typed reading of conf.ini's switches, port and limits that every reader shares.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "TestSupport.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

using namespace testsupport;

namespace {

// A store holding `text` under [CONFIG]; nothing is written back.
struct Loaded {
    // Each Loaded overwrites the same conf.ini in dir and parses it at once, so every instance
    // keeps the values of its own text even after a later Loaded has replaced the file.
    Loaded(const TempDir& dir, const std::string& text) {
        WriteFile(dir / "conf.ini", "[CONFIG]\n" + text);
        ini.SetFileName(dir / "conf.ini");
        ini.ReadIniFile();
    }
    // This conversion lets a temporary Loaded be passed straight to getters that take a const
    // CIniFile&.
    operator const CIniFile&() const { return ini; }
    CIniFile ini;
};

}  // namespace

TEST(SettingValues, PortAndLimits) {
    TempDir dir;
    EXPECT_EQ(GetListenPort(Loaded(dir, "")), 0);
    EXPECT_EQ(GetListenPort(Loaded(dir, "port=6881\n")), 6881);
    // 70000 and -5 both give 0; out-of-range ports are not clamped to the nearest bound.
    EXPECT_EQ(GetListenPort(Loaded(dir, "port=70000\n")), 0);
    EXPECT_EQ(GetListenPort(Loaded(dir, "port=-5\n")), 0);
    const Loaded limits(dir, "maxDownSpeed=无限制\nmaxUploadSpeed=50kb\n");
    // The 无限制 text reads as 0 under atoi, and "50kb" reads as 50.
    EXPECT_EQ(GetDownloadLimitKb(limits), 0);
    EXPECT_EQ(GetUploadLimitKb(limits), 50);
}

TEST(SettingSwitches, OnOnlyWhenTheKeyReadsItsOnValue) {
    TempDir dir;
    const struct {
        Switch which;
        const char* key;
        bool absent;         // what an absent key means
        const char* onText;  // the one value that is on
    } switches[] = {
        {Switch::Dht, "DHT", true, "1"},
        {Switch::Upnp, "UPnP", true, "1"},
        {Switch::Lsd, "LSD", true, "1"},
        {Switch::Firewall, "ICF", true, "1"},
        {Switch::CloseToTray, "directClose", true, "0"},
        {Switch::AutoLogin, "autoLogin", false, "1"},
        {Switch::SoundPrompt, "soundPrompt", true, "1"},
    };
    for (const auto& s : switches) {
        // An absent key gives each switch's own default, which is the absent column.
        EXPECT_EQ(GetSwitch(Loaded(dir, ""), s.which), s.absent) << s.key;
        // Stored texts and the number each reads as (as atoi gives it).
        const std::pair<const char*, int> stored[] = {{"0", 0}, {"1", 1}, {"2", 2},   {"-1", -1},
                                                      {"x", 0}, {"", 0},  {"1abc", 1}};
        for (auto [text, reads] : stored) {
            // A switch is on exactly when the stored number equals atoi of its on text: for
            // directClose the texts "0", "x" and "" all read as 0 and are on, while for DHT "2"
            // and "-1" are off and "1abc" is on.
            const bool on = reads == std::atoi(s.onText);
            EXPECT_EQ(GetSwitch(Loaded(dir, std::string(s.key) + "=" + text + "\n"), s.which), on)
                << s.key << "=" << text;
        }
        for (bool on : {false, true}) {
            Loaded loaded(dir, "");
            CIniFile& ini = loaded.ini;
            SetSwitch(ini, s.which, on);
            EXPECT_EQ(GetSwitch(ini, s.which), on) << s.key;
            // SetSwitch stores the on text when on and the other digit when off: DHT off stores
            // "0", while directClose off stores "1".
            EXPECT_EQ(ini.GetString(kConfigSection, s.key, "?"),
                      on ? s.onText : (*s.onText == '1' ? "0" : "1"))
                << s.key;
        }
    }
}
