/*
 * Builds the sample setup package the setup tests share. It lays out a setup file as the given
 * program bytes, then the package sspack writes from the spec, then any extra bytes.
 */
#include "tests/setup/SetupFixture.h"

namespace glimmerbox::testing {

sspack::SetupSpec SampleSetupSpec() {
    sspack::SetupSpec spec;
    spec.header.ScreensaverFile = "Sea.scr";
    spec.header.ProductName = "Sea";
    spec.header.LinkAddress = "https://example.org/sea";
    spec.header.AddUninstallEntry = true;
    spec.header.AddStartMenuGroup = true;
    spec.header.AddDesktopShortcut = true;
    spec.header.BaseFolder = "<Program Files>";
    spec.header.SubFolder = "\\Sea Shells\\";
    // Each of the 250000 screensaver bytes is i * 7 + i / 251 cut to a byte, so i = 300 gives
    // 2101, stored as 53.
    spec.screensaver.resize(250000);
    for (size_t i = 0; i < spec.screensaver.size(); ++i) {
        spec.screensaver[i] = static_cast<uint8_t>(i * 7 + i / 251);
    }
    spec.readme = "Sea read-me\r\nsecond line\r\n";
    spec.license = "Licence text\r\n";
    // The Cancel key appears both before and inside the Setup section.
    spec.language =
        "Screen Saver\r\nCancel=Nein\r\nSetup\r\nUninstall=Deinstallieren\r\n"
        "Cancel=Abbrechen\r\n";
    return spec;
}

Bytes SetupFileBytes(const Bytes& programPart, const sspack::SetupSpec& spec, const Bytes& extra) {
    Bytes file = programPart;
    Bytes package = sspack::WriteSetupPackage(spec);
    file.insert(file.end(), package.begin(), package.end());
    file.insert(file.end(), extra.begin(), extra.end());
    return file;
}

}  // namespace glimmerbox::testing
