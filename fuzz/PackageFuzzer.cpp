// Feeds arbitrary bytes to the package reader as a program file: the trailer, the header, the
// section layout, the record tables, the string block, the translation table, the named data
// and the extraction of every entry. Nothing may crash, hang or read out of bounds.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/TranslationTable.h"
#include "saver/package/SaverData.h"
#include "saver/package/SaverPackage.h"

namespace {

std::string ScratchFile() {
    const char* folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/glimmerbox-fuzz-" + std::to_string(::getpid()) + ".scr";
}

void Exercise(const glimmerbox::SaverPackage& package) {
    using namespace glimmerbox;
    TranslationTable table;
    table.Load(package.Strings()[PackageString::Translation], "Screen Saver");
    table.Translate("&Display each image for");

    MemoryStream stream;
    for (const ShowItem& item : package.Items()) {
        ExtractToStream(stream, package.ProgramPath(), package.ItemEntry(item));
    }
    for (const MaskRecord& mask : package.Masks()) {
        ExtractToStream(stream, package.ProgramPath(), package.MaskEntry(mask));
    }
    for (const EnterSoundRecord& sound : package.EnterSounds()) {
        ExtractToStream(stream, package.ProgramPath(), package.EnterSoundEntry(sound));
    }
    for (const MelodyRecord& melody : package.Melodies()) {
        ExtractToStream(stream, package.ProgramPath(), package.MelodyEntry(melody));
    }
    for (const EntryLocation& entry :
         {package.PreviewEntry(), package.LogoEntry(), package.ExitBannerEntry(),
          package.BackPictureEntry(), package.FlashPlayerEntry(), package.BannerEntry()}) {
        ExtractToStream(stream, package.ProgramPath(), entry);
    }
    for (const NamedDataRecord& record : package.NamedRecords()) {
        int32_t value = 0;
        std::string text;
        package.LoadInteger(value, record.Name);
        package.LoadString(text, record.Name);
        package.HasEntry(record.Name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = ScratchFile();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    try {
        Exercise(glimmerbox::SaverPackage::Read(path, glimmerbox::ReadScope::Show));
    } catch (const glimmerbox::FormatError&) {
        // A refused package is the expected outcome for most inputs.
    }
    glimmerbox::FindPreviewPicture(path);
    return 0;
}
