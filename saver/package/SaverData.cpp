/*
 * Runs the start's reading: the package, then the translation table, then settings built from the
 * header with the user's stored values over them, then for a show the caller's steps in a fixed
 * order. Any exception ends in a trace, the failure message and a dropped package.
 * FindPreviewPicture reads the trailer alone.
 */
#include "saver/package/SaverData.h"

#include "common/Trace.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "saver/package/ProgramFile.h"

namespace glimmerbox {

const std::string_view kPackageReadMessage =
    "The screen saver can not run because of one of the following reasons:\r\n"
    "\r\n"
    "* The file is corrupted\r\n"
    "* Your computer is out of resources\r\n"
    "* Windows error";

namespace {

constexpr std::string_view kTranslationSection = "Screen Saver";

}  // namespace

bool SaverData::ReadData(ReadScope scope, bool presentationMode, ReadDataSteps* steps) {
    // A caller without steps gets the base class, whose steps do nothing.
    ReadDataSteps noSteps;
    if (steps == nullptr) {
        steps = &noSteps;
    }
    try {
        package_ = SaverPackage::Read(platform_.shell->ProgramPath(), scope);
        const TSCVarSizeInfo& strings = package_->Strings();
        // The translation text comes from the package's string block and is looked up under its
        // "Screen Saver" section.
        translation_.Load(strings[PackageString::Translation], kTranslationSection);

        settings_ = SettingsFromPackage(package_->Header(), strings);
        // Stored user values override what the package sets; a value of the wrong type fails the
        // whole reading.
        if (ReadUserSettings(*platform_.registry, strings[PackageString::SaverName], settings_) ==
            SettingsRead::WrongType) {
            throw FormatError("a stored setting has the wrong type");
        }
        // Set only once the reading has got this far, so an earlier failure shows the message
        // under the default title.
        applicationTitle_ = strings[PackageString::SaverName];

        if (scope == ReadScope::Show) {
            steps->ChooseBackgroundColours();
            items_.Assign(package_->Items());
            steps->PaintBackgrounds();
            steps->LayBackPicture();
            steps->LoadLogo();
            steps->PrepareMelodies();
            try {
                steps->AddEarlierUpdates();
            } catch (const std::exception& error) {
                Trace(std::string("Err: ") + error.what());
            }
        }
    } catch (const std::exception& error) {
        Trace(std::string("Err: ") + error.what());
        steps->BeforeFailureMessage();
        Fail();
        // Nothing of a failed reading is used: in particular no settings dialog opens over it,
        // whose close would write blank controls over the settings the user has stored.
        package_.reset();
        return false;
    }
    if (presentationMode) {
        // Applied only after a successful reading and after the user's stored settings, so the
        // presentation exit conditions win over them.
        ForcePresentationExitConditions(settings_);
    }
    return true;
}

void SaverData::Fail() {
    // Without a dialog service nothing is shown and the failure stays in the trace only.
    if (platform_.dialogs) {
        platform_.dialogs->ShowMessage(applicationTitle_, kPackageReadMessage, MessageIcon::Error,
                                       MessageButtons::Ok);
    }
}

std::optional<std::string> SaverData::WorkFolder() const {
    return platform_.shell->Folder(SpecialFolder::Work);
}

std::optional<EntryLocation> FindPreviewPicture(const std::string& programPath) {
    try {
        ProgramFile file(programPath);
        PackageHeader header = ReadTrailer(file);
        // A missing preview gives nothing, not an error; a failure reading the trailer or laying
        // out the sections also gives nothing.
        if (header.PreviewSectionSize <= 0) {
            return std::nullopt;
        }
        PackageLayout layout = PackageLayout::FromHeader(header, file.Size());
        SectionSpan section = layout.Section(PackageSection::Preview);
        // The preview is stored as is: the whole section is its unpacked size, its stored size is
        // 0 and it starts at the section start.
        return EntryLocation{EntryCompression::Stored, section.size, 0, section.start};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace glimmerbox
