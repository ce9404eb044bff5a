// Parser of INI text. Any text parses; what it renders must parse back to the same store.
#include "FuzzSupport.h"
#include "rtl/IniFile.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rtl::TMemIniFile ini;
    try {
        ini.SetText(fuzzsupport::Input(data, size));
    } catch (const rtl::EPlatformError&) {
        // Refusing the input with EPlatformError passes; any other exception leaves the function
        // and ends the run as a finding.
        return 0;
    }
    const std::string text = ini.Text();
    rtl::TMemIniFile again;
    // Stands outside the try, so rendered text that the parser refuses also ends the run.
    again.SetText(text);
    Check(again.Text() == text, "render-parse-render is not stable");
    Check(again.ReadSections() == ini.ReadSections(), "sections differ after a round trip");
    for (const auto& section : ini.ReadSections()) {
        Check(again.ReadSection(section) == ini.ReadSection(section), "keys differ after a round trip");
        // The two defaults differ on purpose: a listed key that neither store can look up compares
        // "\x01" with "\x02" and fails instead of passing as equal.
        for (const auto& key : ini.ReadSection(section))
            Check(again.ReadString(section, key, "\x01") == ini.ReadString(section, key, "\x02"),
                  "a value differs after a round trip");
    }
    return 0;
}
