#pragma once
// What a start of the run time reads: the package, the translation table, the user settings and
// the item table, with the start's failure message. The show's own steps of reading (colours,
// backgrounds, logo, melodies) run in the order of the package reading through ReadDataSteps.

#include <optional>
#include <string>
#include <string_view>

#include "common/TranslationTable.h"
#include "platform/Platform.h"
#include "saver/package/ItemTable.h"
#include "saver/package/SaverPackage.h"
#include "saver/package/UserSettings.h"

namespace glimmerbox {

// The message a start shows when its package cannot be read.
extern const std::string_view kPackageReadMessage;

// The application's title before the package names it.
constexpr std::string_view kDefaultApplicationTitle = "Screen Saver";

class ReadDataSteps {
  public:
    virtual ~ReadDataSteps() = default;
    // After the tables are read, in this order; an exception fails the reading, except in
    // AddEarlierUpdates, whose errors are ignored.
    virtual void ChooseBackgroundColours() {}
    virtual void PaintBackgrounds() {}
    virtual void LayBackPicture() {}
    virtual void LoadLogo() {}
    virtual void PrepareMelodies() {}
    virtual void AddEarlierUpdates() {}
    // The failure message is about to be shown.
    virtual void BeforeFailureMessage() {}
};

class SaverData {
  public:
    explicit SaverData(Platform& platform) : platform_(platform) {}

    // Reads the package of the program's own file and the user settings. On failure the cursor
    // is shown, the package-read message is shown, and false is returned: the program ends.
    bool ReadData(ReadScope scope, bool presentationMode, ReadDataSteps* steps = nullptr);

    const SaverPackage& Package() const { return *package_; }
    SaverPackage& Package() { return *package_; }
    bool HasPackage() const { return package_.has_value(); }
    const ShowSettings& Settings() const { return settings_; }
    ShowSettings& Settings() { return settings_; }
    ItemTable& Items() { return items_; }
    const ItemTable& Items() const { return items_; }
    const std::string& ApplicationTitle() const { return applicationTitle_; }

    std::string Translate(std::string_view text) const { return translation_.Translate(text); }
    // The work folder, ending in a path separator; nothing when no safe folder is available.
    std::optional<std::string> WorkFolder() const;

  private:
    void Fail();

    Platform& platform_;
    std::optional<SaverPackage> package_;
    ShowSettings settings_;
    TranslationTable translation_;
    ItemTable items_;
    std::string applicationTitle_{kDefaultApplicationTitle};
};

// The preview picture's entry, read from the trailer alone (the preview reads nothing else).
std::optional<EntryLocation> FindPreviewPicture(const std::string& programPath);

}  // namespace glimmerbox
