#pragma once
// Settings as a package gives them before the user has changed anything: values away from the
// zero defaults, so that a reading or writing that loses one shows.

#include "saver/package/PackageHeader.h"
#include "saver/package/PackageRecords.h"
#include "saver/package/UserSettings.h"

namespace glimmerbox::testing {

inline ShowSettings SomeDefaults() {
    PackageHeader header;
    header.Seconds = 5;
    header.Stretch = 2;
    header.EffectSpeed = 4;
    header.Loop = true;
    header.ExitMouseMove = true;
    header.ExitESC = true;
    header.HideClock = true;
    TSCVarSizeInfo strings;
    strings[PackageString::Effect] = "\x01\x73";
    return SettingsFromPackage(header, strings);
}

}  // namespace glimmerbox::testing
