/*
 * Turns the manifest's optional "clock" and "calendar" objects into named data entries. Each known
 * key is checked and then read as a file, a 32-bit integer, a Windows-1252 text or a
 * colour-and-size style, and written under a fixed entry name. NamedWriter does this reading for
 * one object: it resolves file paths against the manifest's folder and starts error messages with
 * the object's path, such as "calendar.month.size". Its entries gather in a separate list. They
 * join the caller's list only after each name has been checked against the entries already there.
 */
#include "tools/sspack/ClockCalendarManifest.h"

#include <filesystem>
#include <fstream>
#include <set>

#include "common/Bytes.h"
#include "saver/overlays/ClockCalendarEntries.h"
#include "saver/package/PackageRecords.h"

namespace glimmerbox::sspack {

namespace {

namespace fs = std::filesystem;

// One calendar text style: the manifest key of its object and the two entry names that its colour
// and size are written under.
struct TextStyleKeys {
    const char* key;
    std::string_view colour;
    std::string_view size;
};

// Each style's key is also accepted as a calendar key, and the styles are written in this order.
constexpr TextStyleKeys kCalendarStyles[] = {
    {"month", entries::kCalendarMonthColour, entries::kCalendarMonthSize},
    {"dayName", entries::kCalendarDayNameColour, entries::kCalendarDayNameSize},
    {"day7Name", entries::kCalendarDay7NameColour, entries::kCalendarDay7NameSize},
    {"outDate", entries::kCalendarOutDateColour, entries::kCalendarOutDateSize},
    {"date", entries::kCalendarDateColour, entries::kCalendarDateSize},
    {"date7", entries::kCalendarDate7Colour, entries::kCalendarDate7Size},
};

// A manifest key that maps straight to one 32-bit integer entry.
struct IntegerKey {
    const char* key;
    std::string_view entry;
};

// Writes entries for the keys of one manifest object, and each method does nothing when its key is
// absent. It holds references to the object, the base folder and the output list, so it must not
// outlive them.
class NamedWriter {
  public:
    NamedWriter(const Json& object, const fs::path& base, std::string where,
                std::vector<PackageSpec::Named>& named)
        : object_(object), base_(base), where_(std::move(where)), named_(named) {}

    // The path is relative to the base folder, and the whole file, whatever it holds, becomes the
    // entry's bytes.
    void File(const char* key, std::string_view entry) {
        if (!object_.contains(key)) {
            return;
        }
        const Json& value = object_[key];
        if (!value.is_string()) {
            throw ManifestError(Where(key) + " must be a path");
        }
        fs::path path = base_ / value.get<std::string>();
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            throw ManifestError(Where(key) + ": cannot read " + path.string());
        }
        Add(entry, Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

    // The value is stored as four bytes through AddInteger; a non-integer or a value outside the
    // 32-bit range throws.
    void Integer(const char* key, std::string_view entry) {
        if (object_.contains(key)) {
            AddInteger(entry, IntegerFromJson(object_[key], Where(key)));
        }
    }

    // At most 255 Windows-1252 bytes, stored without a terminator or length prefix.
    void Text(const char* key, std::string_view entry) {
        if (object_.contains(key)) {
            std::string text = TextFromJson(object_[key], Where(key), 255);
            Add(entry, Bytes(text.begin(), text.end()));
        }
    }

    // {"colour": "#RRGGBB" or a Windows colour value, "size": points}
    void Style(const TextStyleKeys& style) {
        // Only "colour" and "size" are allowed inside a style object. Either may be left out, and
        // then no entry is written for it.
        if (!object_.contains(style.key)) {
            return;
        }
        const Json& value = object_[style.key];
        const std::string where = Where(style.key);
        if (!value.is_object()) {
            throw ManifestError(where + " must be an object");
        }
        for (const auto& [key, ignored] : value.items()) {
            if (key != "colour" && key != "size") {
                throw ManifestError(where + ": unknown key \"" + key + "\"");
            }
        }
        if (value.contains("colour")) {
            // Named colours hold red in bits 16-23, the other way round from a Windows value.
            uint32_t windows = ColourFromJson(value["colour"], where + ".colour");
            // Swaps the low and high bytes, keeps green and drops bits 24-31. For "#112233",
            // ColourFromJson gives 0x332211 and this stores 0x112233; a plain number 0x0000FF
            // stores 0xFF0000.
            uint32_t stored =
                (windows & 0xFF00u) | (windows & 0xFFu) << 16 | (windows >> 16 & 0xFFu);
            AddInteger(style.colour, static_cast<int32_t>(stored));
        }
        if (value.contains("size")) {
            AddInteger(style.size, IntegerFromJson(value["size"], where + ".size"));
        }
    }

  private:
    // Prefixes messages with the object's path, for example "clock.face".
    std::string Where(const char* key) const { return where_ + "." + key; }

    void AddInteger(std::string_view entry, int32_t value) {
        Bytes bytes(4);
        StoreInt32(bytes, 0, value);
        Add(entry, std::move(bytes));
    }

    void Add(std::string_view entry, Bytes bytes) {
        named_.push_back({std::string(entry), std::move(bytes)});
    }

    const Json& object_;
    const fs::path& base_;
    std::string where_;
    std::vector<PackageSpec::Named>& named_;
};

// Checks three things in order: that the value is an object, that it has no key outside `known`,
// and that `required` is present. A misspelled key is therefore reported before a missing one.
void RequireKeys(const Json& object, const std::set<std::string>& known, const std::string& where,
                 const char* required) {
    if (!object.is_object()) {
        throw ManifestError(where + " must be an object");
    }
    for (const auto& [key, ignored] : object.items()) {
        if (!known.contains(key)) {
            throw ManifestError(where + ": unknown key \"" + key + "\"");
        }
    }
    if (!object.contains(required)) {
        throw ManifestError(where + std::string(" needs a \"") + required + "\"");
    }
}

}  // namespace

// Nothing is added when the manifest has neither object; paths inside them resolve from
// baseFolder.
void ClockCalendarToNamed(const Json& manifest, const std::string& baseFolder,
                          std::vector<PackageSpec::Named>& named) {
    const fs::path base(baseFolder);
    // Kept apart from `named` so that each new entry can be checked against the names the caller
    // already holds.
    std::vector<PackageSpec::Named> added;
    if (manifest.contains("clock")) {
        const Json& clock = manifest["clock"];
        RequireKeys(clock, {"face", "secondHand", "minuteHand", "hourHand", "position", "spacing"},
                    "clock", "face");
        NamedWriter write(clock, base, "clock", added);
        write.File("face", entries::kClockFace);
        write.File("secondHand", entries::kClockSecondHand);
        write.File("minuteHand", entries::kClockMinuteHand);
        write.File("hourHand", entries::kClockHourHand);
        write.Integer("position", entries::kClockPosition);
        write.Integer("spacing", entries::kClockSpacing);
    }
    if (manifest.contains("calendar")) {
        const Json& calendar = manifest["calendar"];
        // The calendar accepts these keys plus every style key from kCalendarStyles.
        std::set<std::string> known{"background", "aspect",      "font",
                                    "position",   "spacing",     "marginLeft",
                                    "marginTop",  "marginRight", "marginBottom"};
        for (const TextStyleKeys& style : kCalendarStyles) {
            known.insert(style.key);
        }
        RequireKeys(calendar, known, "calendar", "background");
        NamedWriter write(calendar, base, "calendar", added);
        write.File("background", entries::kCalendarBackground);
        write.Integer("aspect", entries::kCalendarAspect);
        write.Text("font", entries::kCalendarFont);
        for (const TextStyleKeys& style : kCalendarStyles) {
            write.Style(style);
        }
        for (const IntegerKey& key : {IntegerKey{"position", entries::kCalendarPosition},
                                      IntegerKey{"spacing", entries::kCalendarSpacing},
                                      IntegerKey{"marginLeft", entries::kCalendarMarginLeft},
                                      IntegerKey{"marginTop", entries::kCalendarMarginTop},
                                      IntegerKey{"marginRight", entries::kCalendarMarginRight},
                                      IntegerKey{"marginBottom", entries::kCalendarMarginBottom}}) {
            write.Integer(key.key, key.entry);
        }
    }
    // The run time takes the first entry of a name: a second one would be silently ignored.
    std::set<std::string> taken;
    // Names are compared after PadNamedDataName, so two names that pad to the same text count as
    // one.
    for (const PackageSpec::Named& entry : named) {
        taken.insert(PadNamedDataName(entry.name));
    }
    // Only clashes with the caller's earlier entries are looked for, and the new entries are
    // appended in the order they were written.
    for (PackageSpec::Named& entry : added) {
        if (taken.contains(PadNamedDataName(entry.name))) {
            throw ManifestError("named: \"" + entry.name +
                                "\" is also given by the manifest's clock or calendar");
        }
        named.push_back(std::move(entry));
    }
}

}  // namespace glimmerbox::sspack
