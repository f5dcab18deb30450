/*
 * Tests the sspack packaging tool as a library, through ManifestToSpec, WritePackage,
 * InspectPackage and the entry readers, and as a command run through popen with its output and
 * exit status captured. Most tests write their inputs into a per-test TempFolder, build a package
 * from a JSON manifest and read it back with inspect or SaverPackage, checking that header fields,
 * strings, items and named entries survive, that sections follow the runtime end to end, and that
 * compression, previews and extensions follow the tool's rules. Others cover the error messages
 * for bad manifests and damaged packages, how build finds a runtime beside the tool, the help
 * text, and the quick command that makes a screensaver from a folder of pictures.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "gfx/codecs/PictureDecoder.h"
#include "gfx/codecs/PictureWriter.h"
#include "saver/package/SaverPackage.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/HandPackage.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPictures.h"
#include "tools/sspack/EntryBlocks.h"
#include "tools/sspack/Manifest.h"
#include "tools/sspack/PackageJson.h"
#include "tools/sspack/PreviewPicture.h"

namespace glimmerbox::sspack {
namespace {

using testing::HandPackage;
using testing::TempFolder;

// Repeatable filler that differs by seed: seed 1 starts 31, 44, 57; the i / 7 term breaks the
// 13-step cycle yet leaves enough repetition for zlib to shrink it.
Bytes Pattern(size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed * 31 + i * 13 + i / 7);
    }
    return bytes;
}

struct CommandResult {
    // -1 stays when popen fails or the command did not exit normally.
    int status = -1;
    std::string output;
};

CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    // Stderr is merged into the pipe so error messages are captured and counted with the rest.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return result;
    }
    char buffer[4096];
    size_t got = 0;
    // Read to end of file, so all output is in hand before pclose waits for the command.
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, got);
    }
    int status = ::pclose(pipe);
    // Only a normal exit gives its status; a signal gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A value in the field's range, different for each n where the range allows.
int32_t InRange(std::span<const FieldRange> ranges, std::string_view field, int32_t value) {
    if (const FieldRange* range = FindRange(ranges, field)) {
        int32_t span = range->max - range->min + 1;
        // The double modulo keeps negatives in range: for 1 to 1000 and -37, span 1000, (-37 %
        // 1000 + 1000) % 1000 = 963, giving 964.
        return range->min + (value % span + span) % span;
    }
    return value;
}

// A value unique to each header field where its range allows, in the manifest's JSON form.
Json HeaderValue(const HeaderField& field, int n) {
    switch (field.kind) {
        case FieldKind::Integer:
            // n * 3 - 40 starts negative, so fields with a range are wrapped into it and fields
            // without keep the raw value.
            return InRange(HeaderRanges(), field.name, n * 3 - 40);
        case FieldKind::Colour:
            // Colour 0x102030 + n gives each colour field its own value.
            return 0x00102030u + static_cast<uint32_t>(n);
        case FieldKind::Flag:
            // Every third flag is false, so both values make the round trip.
            return n % 3 != 0;
        case FieldKind::Extension:
            return "." + std::to_string(n);
        case FieldKind::ShortString:
            // A non-ASCII letter checks that short strings survive encoding and decoding.
            return "Fönt " + std::to_string(n);
        case FieldKind::EffectString:
            return Json::array({1, n});
    }
    // Kinds the switch does not list give JSON null.
    return nullptr;
}

class Sspack : public ::testing::Test {
  protected:
    std::string Put(const std::string& name, const Bytes& bytes) {
        // The bare name is returned because the manifest in the same folder names files relative
        // to it.
        testing::WriteFile(temp.File(name), bytes);
        return name;
    }

    // Builds out.scr from the manifest on the runtime, with the files as they are, and returns
    // what inspect prints of it; empty (with the failure noted) when either command fails.
    std::string BuildAndInspect(const Json& manifest, const Bytes& runtime) {
        // The manifest goes beside the files it names, so the bare names resolve.
        testing::WriteFile(temp.File("manifest.json"), manifest.dump(2));
        Put("runtime", runtime);
        // --files-as-is skips the check that a file's bytes match its extension, so pattern bytes
        // may go under picture names.
        CommandResult build = RunCommand(
            std::string(SSPACK_PATH) + " build " + temp.File("manifest.json") + " -o " +
            temp.File("out.scr") + " --runtime " + temp.File("runtime") + " --files-as-is");
        if (build.status != 0) {
            ADD_FAILURE() << build.output;
            return {};
        }
        CommandResult inspect =
            RunCommand(std::string(SSPACK_PATH) + " inspect " + temp.File("out.scr"));
        if (inspect.status != 0) {
            ADD_FAILURE() << inspect.output;
            return {};
        }
        return inspect.output;
    }

    TempFolder temp;
};

// A manifest that sets every field goes through build and inspect unchanged.
TEST_F(Sspack, BuildThenInspectRoundTripsEveryField) {
    Json manifest;
    Json header = Json::object();
    int n = 0;
    for (const HeaderField& field : HeaderFields()) {
        // Only author fields are set, n counting just those so each gets its own value; counts the
        // builder fills are checked after the build.
        if (field.source == FieldSource::Author) {
            header[std::string(field.name)] = HeaderValue(field, ++n);
        }
    }
    manifest["header"] = header;
    Json strings = Json::object();
    for (const PackageStringName& name : PackageStringNames()) {
        // Effect is a list of effect numbers; every other string is text with non-ASCII
        // characters.
        strings[std::string(name.name)] = name.id == PackageString::Effect
                                              ? Json::array({1, 50, 115, 120})
                                              : Json(std::string(name.name) + " – text €");
    }
    manifest["strings"] = strings;

    Json items = Json::array();
    for (int i = 0; i < 3; ++i) {
        Json item;
        // Item 1 gets a .jpeg name and "stored": true, so it is the one kept uncompressed.
        item["file"] = Put("item" + std::to_string(i) + (i == 1 ? ".jpeg" : ".png"),
                           Pattern(1000 + i * 777, static_cast<uint8_t>(i)));
        item["stored"] = i == 1;
        int k = 0;
        for (const ItemField& field : ItemFields()) {
            // Ext follows the file name and is checked after the build instead.
            if (field.source != FieldSource::Author || field.name == "Ext") {
                continue;
            }
            ++k;
            if (field.kind == FieldKind::ShortString) {
                item[std::string(field.name)] = "Ünïcode " + std::to_string(i * 100 + k);
            } else if (field.kind == FieldKind::EffectString) {
                item[std::string(field.name)] = Json::array({i + 1, 115});
            } else if (field.name == "MaskIndex") {
                // Two masks and one enter sound are listed later, so the indexes stay within them.
                item[std::string(field.name)] = i % 2;
            } else if (field.name == "EnterSoundIndex") {
                item[std::string(field.name)] = 0;
            } else if (field.kind == FieldKind::Integer) {
                item[std::string(field.name)] = InRange(ItemRanges(), field.name, i * 100 + k);
            } else {
                item[std::string(field.name)] = i * 100 + k;
            }
        }
        items.push_back(item);
    }
    manifest["items"] = items;
    // One mask as a bare name, one as an object with Kind and stored.
    manifest["masks"] = Json::array(
        {Put("mask.bmp", Pattern(300, 9)),
         {{"file", Put("mask2.png", Pattern(200, 10))}, {"Kind", 7}, {"stored", true}}});
    manifest["enterSounds"] = Json::array({Put("ding.wav", Pattern(400, 11))});
    manifest["melodies"] =
        Json::array({Put("song.mp3", Pattern(900, 12)),
                     {{"file", Put("tune.mid", Pattern(90, 13))}, {"stored", true}}});
    // The second name has 17 characters and comes back cut to 16.
    manifest["named"] = Json::array({
        {{"name", "o:clock:face"}, {"file", Put("face.png", Pattern(120, 14))}},
        {{"name", "o:cld:marginright"}, {"integer", -7}},
        {{"name", "o:cld:text"}, {"text", "Grüße"}},
    });
    manifest["preview"] = Put("preview.bmp", Pattern(150, 15));
    manifest["banner"] = Put("banner.bmp", Pattern(151, 16));
    manifest["exitBanner"] = Put("exit.jpg", Pattern(152, 17));
    manifest["logo"] = Put("logo.png", Pattern(153, 18));
    manifest["backPicture"] = Put("back.gif", Pattern(154, 19));
    manifest["flashPlayer"] = Put("flash.ocx", Pattern(155, 20));
    // The entries are patterns, not pictures: this is about the layout, so they go in as is.
    const std::string inspected = BuildAndInspect(manifest, Pattern(4096, 21));
    ASSERT_FALSE(inspected.empty());
    Json out = Json::parse(inspected);
    // Written a piece at a time, and laid out as one dump of the whole would be.
    EXPECT_EQ(inspected, out.dump(2) + "\n");

    EXPECT_EQ(out["PackageStart"], 4096);
    EXPECT_EQ(out["FileSize"], std::filesystem::file_size(temp.File("out.scr")));
    for (const auto& [key, value] : header.items()) {
        EXPECT_EQ(out["Header"][key], value) << key;
    }
    // The counts are not in the manifest; the builder sets them from the lists.
    EXPECT_EQ(out["Header"]["ItemCount"], 3);
    EXPECT_EQ(out["Header"]["MelodyCount"], 2);
    EXPECT_EQ(out["Header"]["MaskCount"], 2);
    EXPECT_EQ(out["Header"]["EnterSoundCount"], 1);
    for (const auto& [key, value] : strings.items()) {
        EXPECT_EQ(out["Strings"][key], value) << key;
    }
    // Twelve sections, each starting where the one before ends, so there are no gaps or overlaps.
    ASSERT_EQ(out["Sections"].size(), 12u);
    EXPECT_EQ(out["Sections"][0]["Start"], 4096);
    for (size_t no = 1; no < 12; ++no) {
        EXPECT_EQ(out["Sections"][no]["Start"].get<int64_t>(),
                  out["Sections"][no - 1]["Start"].get<int64_t>() +
                      out["Sections"][no - 1]["Size"].get<int64_t>());
    }
    ASSERT_EQ(out["Items"].size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Json& item = out["Items"][i];
        for (const auto& [key, value] : items[i].items()) {
            // file and stored are manifest-only keys with no record field.
            if (key != "file" && key != "stored") {
                EXPECT_EQ(item[key], value) << "item " << i << " " << key;
            }
        }
        Bytes data = testing::ReadFile(temp.File(items[i]["file"].get<std::string>()));
        EXPECT_EQ(item["Sha256"], Sha256Hex(data));
        EXPECT_EQ(item["UnpackedSize"], data.size());
        // StoredSize 0 marks an uncompressed entry; only item 1 was asked to be stored.
        EXPECT_EQ(item["StoredSize"].get<int>() == 0, i == 1);
    }
    EXPECT_EQ(out["Items"][1]["Ext"], ".jpeg");
    // A mask without Kind gets 0.
    EXPECT_EQ(out["Masks"][0]["Kind"], 0);
    EXPECT_EQ(out["Masks"][1]["Kind"], 7);
    EXPECT_EQ(out["Masks"][1]["StoredSize"], 0);
    EXPECT_EQ(out["EnterSounds"][0]["Ext"], ".wav");
    EXPECT_EQ(out["Melodies"][1]["Ext"], ".mid");
    // Offsets count from the section's start, and two 840-byte records precede the first melody's
    // data.
    EXPECT_EQ(out["Melodies"][0]["Offset"], 2 * 840);  // from the melody section's start
    EXPECT_EQ(out["Melodies"][0]["Sha256"], Sha256Hex(Pattern(900, 12)));
    ASSERT_EQ(out["Named"].size(), 3u);
    EXPECT_EQ(out["Named"][0]["Name"], "o:clock:face");
    EXPECT_EQ(out["Named"][1]["Name"], "o:cld:marginrigh");
    // An integer entry takes 4 bytes.
    EXPECT_EQ(out["Named"][1]["Size"], 4);
    // The text is stored one byte per character, ü as 0xFC and ß as 0xDF.
    EXPECT_EQ(out["Named"][2]["Sha256"], Sha256Hex(Bytes{'G', 'r', 0xFC, 0xDF, 'e'}));
    EXPECT_EQ(out["Logo"]["Size"], 153);
    EXPECT_EQ(out["Logo"]["Sha256"], Sha256Hex(Pattern(153, 18)));
    EXPECT_EQ(out["FlashPlayer"]["Sha256"], Sha256Hex(Pattern(155, 20)));
    EXPECT_EQ(out["Preview"]["Sha256"], Sha256Hex(Pattern(150, 15)));
    // The runtime is copied unchanged in front of the package.
    Bytes built = testing::ReadFile(temp.File("out.scr"));
    EXPECT_TRUE(std::equal(built.begin(), built.begin() + 4096, Pattern(4096, 21).begin()));
}

// Without "stored", a file is compressed only when that makes it at least 1% smaller, so a
// photo is not inflated each time it is shown for nothing; "stored" still decides when it is set.
TEST_F(Sspack, CompressesAnEntryOnlyWhenItShrinks) {
    // Noise from a linear congruential generator, keeping each top byte, so zlib gains next to
    // nothing on it.
    Bytes noise(20000);
    uint32_t state = 12345;
    for (uint8_t& byte : noise) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    // A run of zeros at the start: 150 make the stream 0.5% smaller, 400 make it 1.7% smaller.
    auto zeroed = [&noise](size_t zeros) {
        Bytes bytes = noise;
        std::fill(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(zeros), 0);
        return bytes;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        Json stored;  // null: not set
        bool compressed;
    };
    // Only the 1.7% case passes the 1% threshold; an empty file stays stored; "stored": false
    // forces noise to be compressed and true keeps a pattern as is.
    const Case cases[] = {
        {"a pattern", Pattern(20000, 1), nullptr, true},
        {"noise, as a photo's bytes are", noise, nullptr, false},
        {"noise that shrinks by 0.5%", zeroed(150), nullptr, false},
        {"noise that shrinks by 1.7%", zeroed(400), nullptr, true},
        {"an empty file", Bytes{}, nullptr, false},
        {"noise asked to be compressed", noise, false, true},
        {"a pattern asked to be kept", Pattern(20000, 1), true, false},
    };
    Json items = Json::array();
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Every file gets a .jpg name whatever its bytes, since BuildAndInspect packs files as is.
        Json item = {{"file", Put("item" + std::to_string(i) + ".jpg", cases[i].bytes)}};
        // Null means the key is left out of the item.
        if (!cases[i].stored.is_null()) {
            item["stored"] = cases[i].stored;
        }
        items.push_back(item);
    }
    const std::string inspected = BuildAndInspect(Json{{"items", items}}, Pattern(100, 2));
    ASSERT_FALSE(inspected.empty());
    Json out = Json::parse(inspected);
    ASSERT_EQ(out["Items"].size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Json& item = out["Items"][i];
        // StoredSize above 0 means compressed; the hash checks the bytes come back the same either
        // way.
        EXPECT_EQ(item["StoredSize"].get<int64_t>() > 0, cases[i].compressed) << cases[i].what;
        EXPECT_EQ(item["Sha256"], Sha256Hex(cases[i].bytes)) << cases[i].what;
    }
}

TEST_F(Sspack, ExtensionsOfThePicturesFollowTheirFilesUnlessSet) {
    Json manifest = {{"logo", Put("logo.PNG", Pattern(10, 1))},
                     {"exitBanner", Put("exit.jpeg", Pattern(10, 2))},
                     {"backPicture", Put("back.gif", Pattern(10, 3))},
                     {"header", {{"BackPictureExt", ".bmp"}}}};
    // FileChecks::AsIs lets pattern bytes pass; the logo keeps its upper-case extension, and
    // BackPictureExt given in the header wins over back.gif.
    PackageSpec spec = ManifestToSpec(manifest, temp.Path().string(), FileChecks::AsIs);
    EXPECT_EQ(spec.header.LogoExt, ".PNG");
    EXPECT_EQ(spec.header.ExitBannerExt, ".jpeg");
    EXPECT_EQ(spec.header.BackPictureExt, ".bmp");
}

TEST_F(Sspack, AnEmptyManifestMakesAReadablePackage) {
    // No runtime in front, so the package starts at 0; an empty manifest still gets the defaults
    // EffectSpeed 4 and ExitESC.
    Bytes package = WritePackage(ManifestToSpec(Json::object(), temp.Path().string()));
    testing::WriteFile(temp.File("empty.scr"), package);
    SaverPackage read = SaverPackage::Read(temp.File("empty.scr"), ReadScope::Show);
    EXPECT_EQ(read.Layout().PackageStart(), 0);
    EXPECT_TRUE(read.Items().empty());
    EXPECT_EQ(read.Header().EffectSpeed, 4);
    EXPECT_TRUE(read.Header().ExitESC);
}

// Each mistake is refused with a message naming the manifest's element; the texts go through
// the same parser as a manifest file, so keys given twice are seen.
TEST_F(Sspack, ManifestMistakesAreReportedByName) {
    std::filesystem::copy_file(testing::PictureFixture("progressive.jpg"), temp.File("a.jpg"));
    // photo.png is the same JPEG under a PNG name, for the mismatch cases.
    std::filesystem::copy_file(testing::PictureFixture("progressive.jpg"), temp.File("photo.png"));
    Put("notes.txt", testing::BytesOf("not a picture"));
    Put("clip.avi", testing::BytesOf("RIFF video"));
    std::filesystem::create_directory(temp.File("sub"));
    // Each pair is a manifest text and a piece its error message must contain: unknown keys,
    // counts the builder sets, wrong types, values out of range, unreadable files, keys given
    // twice and folders.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"itmes": []})", "itmes"},
        {R"({"header": {"Secnods": 5}})", "Secnods"},
        {R"({"header": {"ItemCount": 5}})", "ItemCount"},
        {R"({"header": {"Seconds": "five"}})", "header.Seconds"},
        {R"({"header": {"Loop": 1}})", "header.Loop"},
        {R"({"header": {"LogoExt": ".toolong"}})", "header.LogoExt"},
        {R"({"header": {"BackColor1": "#12345"}})", "header.BackColor1"},
        {R"({"strings": {"SaverName": "中文"}})", "strings.SaverName"},
        {R"({"strings": {"Reserved4": "x"}})", "Reserved4"},
        {R"({"items": [{"Caption": "no file"}]})", "items[0]"},
        {R"({"items": [{"file": "a.jpg", "Offset": 1}]})", "items[0].Offset"},
        {R"({"items": [{"file": "a.jpg", "Colour": 1}]})", "Colour"},
        {R"({"items": [{"file": "missing.jpg"}]})", "missing.jpg"},
        {Json{{"items", {{{"file", "a.jpg"}, {"Caption", std::string(251, 'c')}}}}}.dump(),
         "items[0].Caption"},
        {R"({"named": [{"name": "x", "text": "a", "integer": 1}]})", "named[0]"},
        {R"({"named": [{"name": "x", "integer": 1.5}]})", "named[0].integer"},
        {R"({"masks": [{"file": "a.jpg", "Kind": 300}]})", "masks[0].Kind"},
        // Values the run time would misread.
        {R"({"header": {"Seconds": -5}})", "header.Seconds must be 1 to 1000"},
        {R"({"header": {"Seconds": 0}})", "header.Seconds"},
        {R"({"header": {"Seconds": 1001}})", "header.Seconds"},
        {R"({"header": {"DisplayOrder": 3}})", "header.DisplayOrder"},
        {R"({"header": {"Stretch": 7}})", "header.Stretch"},
        {R"({"header": {"EffectSpeed": 0}})", "header.EffectSpeed"},
        {R"({"header": {"GradientStyle": 9}})", "header.GradientStyle"},
        {R"({"header": {"LogoPosition": 7}})", "header.LogoPosition"},
        {R"({"header": {"RssPosition": -1}})", "header.RssPosition"},
        {R"({"strings": {"Effect": [0]}})", "strings.Effect"},
        {R"({"strings": {"Effect": [121]}})", "strings.Effect"},
        {R"({"strings": {"Effect": ["Slide From Nowhere"]}})", "Slide From Nowhere"},
        {R"({"items": [{"file": "a.jpg", "ItemEffect": [5, 200]}]})", "items[0].ItemEffect"},
        {R"({"items": [{"file": "a.jpg", "SizeMode": 7}]})", "items[0].SizeMode"},
        {R"({"items": [{"file": "a.jpg", "LabelPosition": 7}]})", "items[0].LabelPosition"},
        {R"({"items": [{"file": "a.jpg", "LabelX": 1001}]})", "items[0].LabelX"},
        {R"({"items": [{"file": "a.jpg", "LabelY": -1}]})", "items[0].LabelY"},
        {R"({"items": [{"file": "a.jpg", "ItemEffectSpeed": 0}]})", "items[0].ItemEffectSpeed"},
        {R"({"items": [{"file": "a.jpg", "Duration": 5000}]})", "items[0].Duration"},
        {R"({"items": [{"file": "a.jpg", "PictureEffects": 16}]})", "items[0].PictureEffects"},
        {R"({"items": [{"file": "a.jpg", "MaskIndex": 0}]})", "items[0].MaskIndex"},
        {R"({"items": [{"file": "a.jpg", "EnterSoundIndex": 1}], "enterSounds": ["clip.avi"]})",
         "items[0].EnterSoundIndex"},
        // Files whose bytes the run time would not read as the manifest says.
        {R"({"items": [{"file": "a.jpg"}, {"file": "notes.txt"}]})",
         "items[1]: notes.txt is not a JPEG, PNG, GIF or BMP picture"},
        {R"({"items": [{"file": "photo.png"}]})", "items[0]: photo.png is a JPEG picture"},
        {R"({"items": [{"file": "a.jpg", "Ext": ".gif"}]})", "items[0]"},
        {R"({"logo": "notes.txt"})", "logo: notes.txt"},
        {R"({"backPicture": "photo.png"})", "backPicture: photo.png"},
        {R"({"exitBanner": "a.jpg", "header": {"ExitBannerExt": ".bmp"}})", "exitBanner"},
        {R"({"masks": ["a.jpg"]})", "masks[0]"},
        {R"({"preview": "notes.txt"})", "preview: notes.txt"},
        // Keys given twice, at every depth.
        {R"({"header": {"Seconds": 5, "Seconds": 6}})",
         "header: the key \"Seconds\" is given twice"},
        {R"({"items": [], "items": []})", "the manifest: the key \"items\""},
        {R"({"items": [{"file": "a.jpg"}, {"file": "a.jpg", "Caption": "x", "Caption": "y"}]})",
         "items[1]: the key \"Caption\""},
        {R"({"header": {"Seconds": 5}, "strings": {"Effect": [1, {"a": 1, "a": 2}]}})",
         "strings.Effect[1]: the key \"a\""},
        // A folder where a file belongs.
        {R"({"items": [{"file": "sub"}]})", "items[0]: "},
        {R"({"preview": "sub"})", "preview: "},
        {R"({"melodies": [{"file": "sub"}]})", "melodies[0]: "},
        {R"({"named": [{"name": "x", "file": "sub"}]})", "named[0]: "},
    };
    for (const auto& [text, mention] : cases) {
        // Parsing the text, not a Json value, is what makes duplicate keys visible; an accepted
        // case is a failure.
        try {
            std::istringstream in(text);
            ManifestToSpec(ParseManifest(in, "manifest.json"), temp.Path().string());
            ADD_FAILURE() << "accepted " << text;
        } catch (const ManifestError& error) {
            EXPECT_NE(std::string(error.what()).find(mention), std::string::npos)
                << error.what() << " should mention " << mention;
        }
    }
    // A folder is named as such, not as a failed stream.
    try {
        // Here the folder check must give its own wording rather than an error from opening the
        // stream.
        ManifestToSpec(Json{{"items", {{{"file", "sub"}}}}}, temp.Path().string());
        ADD_FAILURE() << "a folder was taken as an item";
    } catch (const ManifestError& error) {
        EXPECT_NE(std::string(error.what()).find("is a folder"), std::string::npos) << error.what();
    }
}

TEST_F(Sspack, EffectsMayBeGivenByNameOrNumber) {
    std::filesystem::copy_file(testing::PictureFixture("progressive.jpg"), temp.File("a.jpg"));
    // "Slide From Left" is 5; 120 and "fade unfold from bottom" both give 120, each one byte:
    // 0x05, 0x78, 0x78.
    Json manifest = {{"strings", {{"Effect", {"Slide From Left", 120, "fade unfold from bottom"}}}},
                     {"items",
                      {{{"file", "a.jpg"},
                        {"ItemEffect", Json::array({"door open"})},
                        {"ItemEffectSpeed", 3}}}}};
    PackageSpec spec = ManifestToSpec(manifest, temp.Path().string());
    EXPECT_EQ(spec.strings[PackageString::Effect], std::string("\x05\x78\x78"));
    // "door open" becomes the single byte 10.
    EXPECT_EQ(spec.items[0].record.ItemEffect, std::string("\x0A"));
}

// The preview section's bitmap, read back the way the run time reads a picture.
std::unique_ptr<PictureDecoder> PreviewOf(const std::string& file) {
    SaverPackage package = SaverPackage::Read(file, ReadScope::Show);
    // Where the section lies comes from the package's layout.
    SectionSpan span = package.Layout().Section(PackageSection::Preview);
    Bytes bytes = testing::ReadFile(file);
    Bytes bmp(bytes.begin() + span.start, bytes.begin() + span.start + span.size);
    // Offset 28 of a BMP holds its bits per pixel; a file too short for it compares 0 and fails.
    EXPECT_EQ(bmp.size() > 30 ? LoadUInt16(bmp, 28) : 0, 32) << "bits per pixel";
    return DecodePicture(".bmp", bmp);
}

TEST_F(Sspack, APngPreviewBecomesTheBitmapTheRunTimeReads) {
    Bitmap32 halves(40, 30, MakeColor32(220, 20, 20));
    halves.FillRect({20, 0, 40, 30}, MakeColor32(20, 20, 220));
    // 40 x 30, left half red and right half blue.
    Put("preview.png", testing::PicturePng(halves));
    testing::WriteFile(temp.File("manifest.json"), Json{{"preview", "preview.png"}}.dump());

    CommandResult build =
        RunCommand(std::string(SSPACK_PATH) + " build " + temp.File("manifest.json") + " -o " +
                   temp.File("p.scr") + " --package-only");
    ASSERT_EQ(build.status, 0) << build.output;
    std::unique_ptr<PictureDecoder> preview = PreviewOf(temp.File("p.scr"));
    ASSERT_TRUE(preview);
    ASSERT_EQ(preview->Width(), kPreviewWidth);
    ASSERT_EQ(preview->Height(), kPreviewHeight);
    // Stretched over the whole preview: red on the left, blue on the right, opaque.
    EXPECT_EQ(preview->Picture().Pixel(10, 56), MakeColor32(220, 20, 20));
    EXPECT_EQ(preview->Picture().Pixel(141, 56), MakeColor32(20, 20, 220));
    // The corners show the picture fills the whole preview with no border.
    EXPECT_EQ(preview->Picture().Pixel(0, 0), MakeColor32(220, 20, 20));
    EXPECT_EQ(preview->Picture().Pixel(151, 111), MakeColor32(20, 20, 220));
}

// Without a preview, the first picture of the show (a video before it is passed over) is fitted
// into it on the background colour.
TEST_F(Sspack, WithoutAPreviewTheFirstPictureMakesOne) {
    // Bytes that are not a picture under a video name, first in the list.
    Put("clip.avi", testing::BytesOf("RIFF, not a picture"));
    Put("green.png", testing::SolidPng(64, 48, MakeColor32(0, 200, 0)));
    Put("red.png", testing::SolidPng(64, 48, MakeColor32(200, 0, 0)));
    Json manifest = {
        {"header", {{"BackColor1", "#102030"}}},
        {"items", {{{"file", "clip.avi"}}, {{"file", "green.png"}}, {{"file", "red.png"}}}}};
    testing::WriteFile(temp.File("manifest.json"), manifest.dump());

    CommandResult build =
        RunCommand(std::string(SSPACK_PATH) + " build " + temp.File("manifest.json") + " -o " +
                   temp.File("p.scr") + " --package-only");
    ASSERT_EQ(build.status, 0) << build.output;
    std::unique_ptr<PictureDecoder> preview = PreviewOf(temp.File("p.scr"));
    ASSERT_TRUE(preview);
    ASSERT_EQ(preview->Width(), kPreviewWidth);
    ASSERT_EQ(preview->Height(), kPreviewHeight);
    // 64 x 48 fits as 149 x 112, one column of background to its left.
    EXPECT_EQ(preview->Picture().Pixel(76, 56), MakeColor32(0, 200, 0));
    EXPECT_EQ(preview->Picture().Pixel(2, 0), MakeColor32(0, 200, 0));
    EXPECT_EQ(preview->Picture().Pixel(0, 56), MakeColor32(0x10, 0x20, 0x30));
}

TEST_F(Sspack, APhotoManyTimesThePreviewSizeIsAveragedNotSampled) {
    // One-pixel stripes alternate black and white: sampled they would alias into bands of one
    // colour, averaged they are an even grey.
    Bitmap32 stripes(1000, 800, kBlack32);
    // Even columns white, odd ones black.
    for (int32_t x = 0; x < stripes.Width(); x += 2) {
        stripes.FillRect({x, 0, x + 1, stripes.Height()}, kWhite32);
    }
    Bitmap32 small = ResizePicture(stripes, {kPreviewWidth, kPreviewHeight});
    for (int32_t x = 0; x < small.Width(); x += 7) {
        // An even mix of black and white is about 128 in red; every seventh column is checked.
        EXPECT_NEAR(RedOf(small.Pixel(x, 50)), 128, 2) << x;
    }
}

// A package laid out by another writer: absent sections, a stored item with a five-character
// extension, a compressed item, long and short names.
TEST_F(Sspack, InspectReadsPackagesOfAnyCorrectWriter) {
    HandPackage hand;
    Bytes jpeg = Pattern(333, 1);
    Bytes png = Pattern(4444, 2);
    Bytes packed = testing::Deflate(png);
    // Records are 840 bytes, so behind a table of two the first data starts at 2 * 840; this item
    // is stored, size 0, with a five-character extension.
    Bytes items = HandPackage::Record840(2 * 840, 333, 0, ".jpeg");
    // The second starts after the first's 333 bytes and is compressed, so its stored size is the
    // deflated length.
    Bytes second = HandPackage::Record840(static_cast<int32_t>(2 * 840 + 333), 4444,
                                          static_cast<int32_t>(packed.size()), ".png");
    items.insert(items.end(), second.begin(), second.end());
    items.insert(items.end(), jpeg.begin(), jpeg.end());
    items.insert(items.end(), packed.begin(), packed.end());
    hand.sections[6] = items;
    hand.sections[11] = HandPackage::StringBlock({"Hand"});
    // integers[8] is set to the number of records in the item section.
    hand.integers[8] = 2;
    // One name of the full 16 characters and one short.
    hand.named = {{"o:cld:marginbott", testing::BytesOf("abcd")}, {"short", testing::BytesOf("x")}};
    // A 77-byte runtime in front.
    testing::WriteFile(temp.File("hand.scr"), hand.Build(Pattern(77, 3)));

    Json out = InspectPackage(temp.File("hand.scr"));
    EXPECT_EQ(out["PackageStart"], 77);
    EXPECT_EQ(out["Strings"]["SaverName"], "Hand");
    ASSERT_EQ(out["Items"].size(), 2u);
    EXPECT_EQ(out["Items"][0]["Ext"], ".jpeg");
    EXPECT_EQ(out["Items"][0]["Sha256"], Sha256Hex(jpeg));
    EXPECT_EQ(out["Items"][1]["Sha256"], Sha256Hex(png));
    EXPECT_EQ(out["Named"][0]["Name"], "o:cld:marginbott");
    EXPECT_EQ(out["Named"][1]["Name"], "short");
    for (const char* absent :
         {"Preview", "Banner", "ExitBanner", "Logo", "BackPicture", "FlashPlayer"}) {
        EXPECT_TRUE(out[absent].is_null()) << absent;
    }
    // Absent sections read as null and absent tables as empty.
    EXPECT_TRUE(out["Masks"].empty());
    // Absent sections take no bytes, so section 5 still starts at the package start.
    EXPECT_EQ(out["Sections"][5]["Start"], 77);
    // Empty tables and absent sections are laid out as one dump of the whole would be too.
    std::ostringstream text;
    WriteInspection(temp.File("hand.scr"), text);
    // The library writer adds no trailing newline, unlike the command.
    EXPECT_EQ(text.str(), out.dump(2));
}

// Inspect inflates with its own, faster inflater; what it hands over and how it ends must be
// what the run time's extraction gives for the same entry, damaged or not.
TEST_F(Sspack, EntryBlocksMatchTheRunTimesExtraction) {
    const Bytes plain = Pattern(1'300'000, 5);  // more than two blocks
    const Bytes packed = testing::Deflate(plain);
    const int64_t stored = static_cast<int64_t>(packed.size());
    const int64_t unpacked = static_cast<int64_t>(plain.size());
    Bytes flipped = packed;
    // One changed byte in the middle spoils the deflate stream.
    flipped[flipped.size() / 2] ^= 0x55;
    Bytes badChecksum = packed;
    // The last byte belongs to zlib's Adler-32 checksum.
    badChecksum.back() ^= 1;
    // Dropping the two-byte zlib header leaves a raw deflate stream.
    Bytes noHeader(packed.begin() + 2, packed.end());
    struct Case {
        const char* what;
        Bytes data;
        int64_t unpackedSize;
        int64_t storedSize;
    };
    const Case cases[] = {
        {"whole", packed, unpacked, stored},
        {"declared shorter than the stream", packed, unpacked - 1000, stored},
        {"declared longer than the stream", packed, unpacked + 1000, stored},
        {"stored bytes cut", packed, unpacked, stored / 2},
        {"damaged in the middle", flipped, unpacked, stored},
        {"wrong checksum", badChecksum, unpacked, stored},
        {"no zlib header", noHeader, unpacked, stored - 2},
        {"beyond the inflate ratio", packed, kMaxInflateRatio * stored + 65, stored},
        {"past the end of the file", packed, unpacked, stored + 1},
        {"empty", testing::Deflate({}), 0, static_cast<int64_t>(testing::Deflate({}).size())},
    };
    for (const Case& c : cases) {
        // 100 bytes in front so the entry's offset is not 0.
        Bytes file = Pattern(100, 1);
        file.insert(file.end(), c.data.begin(), c.data.end());
        testing::WriteFile(temp.File("entry.bin"), file);
        EntryLocation entry{EntryCompression::Compressed, c.unpackedSize, c.storedSize, 100};
        Bytes expected;
        Bytes got;
        ExtractResult runTime =
            ExtractInBlocks(temp.File("entry.bin"), entry, [&](std::span<const uint8_t> block) {
                expected.insert(expected.end(), block.begin(), block.end());
                // Returning true asks for the next block, so both readers go to the end or the
                // first error.
                return true;
            });
        ExtractResult inspect =
            ReadEntryBlocks(temp.File("entry.bin"), entry, [&](std::span<const uint8_t> block) {
                got.insert(got.end(), block.begin(), block.end());
                return true;
            });
        EXPECT_EQ(inspect, runTime) << c.what;
        // After a failure the blocks already handed over may differ, so only the result is
        // compared.
        if (runTime != ExtractResult::Failed) {
            EXPECT_EQ(got, expected) << c.what;
        }
    }
}

TEST_F(Sspack, InspectOfADamagedFileSaysWhatIsWrongInOneLine) {
    HandPackage hand;
    Bytes png = Pattern(4444, 2);
    Bytes packed = testing::Deflate(png);
    // The stream is cut in half and the record declares the cut size, so the data ends before the
    // stream does.
    packed.resize(packed.size() / 2);
    // A table of one record, so the data starts at 840.
    Bytes items = HandPackage::Record840(840, 4444, static_cast<int32_t>(packed.size()), ".png");
    items.insert(items.end(), packed.begin(), packed.end());
    hand.sections[6] = items;
    hand.sections[11] = HandPackage::StringBlock({"Hand"});
    hand.integers[8] = 1;
    const Bytes cut = hand.Build({});
    // Damage in the second item, behind an intact first one: still just the one line.
    Bytes fine = Pattern(500, 3);
    Bytes fineFirst = HandPackage::Record840(2 * 840, 500, 0, ".png");
    Bytes cutSecond =
        HandPackage::Record840(2 * 840 + 500, 4444, static_cast<int32_t>(packed.size()), ".png");
    fineFirst.insert(fineFirst.end(), cutSecond.begin(), cutSecond.end());
    fineFirst.insert(fineFirst.end(), fine.begin(), fine.end());
    fineFirst.insert(fineFirst.end(), packed.begin(), packed.end());
    hand.sections[6] = fineFirst;
    hand.integers[8] = 2;
    // A cut first item, a cut item behind an intact one, bytes that are no package, and an empty
    // file.
    const std::pair<std::string, Bytes> files[] = {
        {"cut.scr", cut},
        {"cut-second.scr", hand.Build({})},
        {"plain.scr", Pattern(3000, 1)},
        {"empty.scr", Bytes{}},
    };
    for (const auto& [name, bytes] : files) {
        testing::WriteFile(temp.File(name), bytes);
        CommandResult result = RunCommand(std::string(SSPACK_PATH) + " inspect " + temp.File(name));
        EXPECT_EQ(result.status, 1) << name;
        // Exactly one newline, so the whole message is one line.
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
        // The message names the file.
        EXPECT_NE(result.output.find(name), std::string::npos) << result.output;
    }
}

// A copy of sspack in a folder of the test's own, so that what lies beside it is the test's
// choice.
std::string PlaceSspack(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::filesystem::path copy = folder / "sspack";
    std::filesystem::copy_file(SSPACK_PATH, copy);
    // The copy keeps the original's permissions so it stays executable.
    std::filesystem::permissions(copy, std::filesystem::status(SSPACK_PATH).permissions());
    return copy.string();
}

void PutExecutable(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    testing::WriteFile(path.string(), bytes);
    // owner_all: read, write and execute for the owner only.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

bool StartsWith(const Bytes& bytes, const Bytes& prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Without --runtime, the run time beside sspack goes in front of the package: installed in the
// same folder, or in the build tree; the stripped copy is preferred.
TEST_F(Sspack, BuildTakesTheRunTimeBesideSspack) {
    // "{}" is an empty manifest.
    testing::WriteFile(temp.File("manifest.json"), std::string("{}"));
    const Bytes plain = Pattern(3000, 1);
    const Bytes stripped = Pattern(2000, 2);
    struct Layout {
        const char* sspackFolder;
        std::vector<std::pair<const char*, const Bytes*>> runtimes;
        const Bytes* expected;
    };
    // Installed: saver beside sspack; both: saver-release wins over saver; build tree: sspack in
    // tools/sspack with the runtime in saver/ two levels up.
    const Layout layouts[] = {
        {"installed", {{"installed/saver", &plain}}, &plain},
        {"both", {{"both/saver", &plain}, {"both/saver-release", &stripped}}, &stripped},
        {"tree/tools/sspack",
         {{"tree/saver/saver", &plain}, {"tree/saver/saver-release", &stripped}},
         &stripped},
        {"tree2/tools/sspack", {{"tree2/saver/saver", &plain}}, &plain},
    };
    int index = 0;
    for (const Layout& layout : layouts) {
        std::string sspack = PlaceSspack(temp.Path() / layout.sspackFolder);
        for (const auto& [path, bytes] : layout.runtimes) {
            PutExecutable(temp.Path() / path, *bytes);
        }
        // A new output name for each layout.
        std::string out = temp.File("out" + std::to_string(++index) + ".scr");
        CommandResult build =
            RunCommand(sspack + " build " + temp.File("manifest.json") + " -o " + out);
        ASSERT_EQ(build.status, 0) << layout.sspackFolder << ": " << build.output;
        Bytes built = testing::ReadFile(out);
        EXPECT_TRUE(StartsWith(built, *layout.expected)) << layout.sspackFolder;
        // After the runtime comes exactly the package of an empty manifest.
        EXPECT_EQ(built.size() - layout.expected->size(),
                  WritePackage(ManifestToSpec(Json::object(), temp.Path().string())).size());
        EXPECT_TRUE((std::filesystem::status(out).permissions() &
                     std::filesystem::perms::owner_exec) != std::filesystem::perms::none)
            << layout.sspackFolder;
    }
}

TEST_F(Sspack, WithoutARunTimeBuildRefusesUnlessThePackageGoesAlone) {
    std::string sspack = PlaceSspack(temp.Path() / "lone");
    testing::WriteFile(temp.File("manifest.json"), std::string("{}"));
    // quick takes a folder where build takes a manifest.
    for (const char* command : {" build ", " quick "}) {
        std::string input =
            std::string(command) == " build " ? temp.File("manifest.json") : temp.Path().string();
        CommandResult refused = RunCommand(sspack + command + input + " -o " + temp.File("x.scr"));
        EXPECT_EQ(refused.status, 1) << command;
        // The refusal names both ways out, --runtime and --package-only.
        EXPECT_NE(refused.output.find("--runtime"), std::string::npos) << refused.output;
        EXPECT_NE(refused.output.find("--package-only"), std::string::npos) << refused.output;
        EXPECT_FALSE(std::filesystem::exists(temp.File("x.scr")));
        // Neither the output nor its ".part" file is left behind.
        EXPECT_FALSE(std::filesystem::exists(temp.File("x.scr.part")));
    }

    CommandResult alone = RunCommand(sspack + " build " + temp.File("manifest.json") + " -o " +
                                     temp.File("alone.pkg") + " --package-only");
    ASSERT_EQ(alone.status, 0) << alone.output;
    // Byte for byte, the package alone.
    EXPECT_EQ(testing::ReadFile(temp.File("alone.pkg")),
              WritePackage(ManifestToSpec(Json::object(), temp.Path().string())));

    // A runtime that is not a file is refused as well, before anything is written.
    CommandResult folder = RunCommand(sspack + " build " + temp.File("manifest.json") + " -o " +
                                      temp.File("x.scr") + " --runtime " + temp.Path().string());
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.output.find("is not a file"), std::string::npos) << folder.output;
}

TEST_F(Sspack, HelpIsAnsweredForEveryCommand) {
    // Help answers at the top level, for each command and even after a command's arguments, with
    // exit 0 and the full usage.
    for (const char* args : {" --help", " -h", " build --help", " quick --help", " inspect --help",
                             " build manifest.json --help"}) {
        CommandResult help = RunCommand(std::string(SSPACK_PATH) + args);
        EXPECT_EQ(help.status, 0) << args;
        EXPECT_NE(help.output.find("sspack quick FOLDER -o NAME.scr"), std::string::npos) << args;
        EXPECT_NE(help.output.find("--package-only"), std::string::npos) << args;
    }
}

// A folder of pictures of three formats (one with a name that says nothing of its format), a
// text file and a sub-folder becomes a screensaver of the pictures in the order of their names.
TEST_F(Sspack, QuickMakesAScreensaverOfEveryPictureInAFolder) {
    std::filesystem::path photos = temp.Path() / "photos";
    // more is a sub-folder; its picture must not be taken.
    std::filesystem::create_directories(photos / "more");
    testing::WriteFile((photos / "a.bmp").string(),
                       EncodeBmp(Bitmap32(30, 20, MakeColor32(0, 0, 230)), BmpDepth::Bits24));
    std::filesystem::copy_file(testing::PictureFixture("progressive.jpg"), photos / "b.JPG");
    // A PNG under an unknown extension, so its format can come only from its bytes.
    testing::WriteFile((photos / "c.picture").string(),
                       testing::SolidPng(16, 16, MakeColor32(0, 200, 0)));
    // Sorts first but is no picture, so it is skipped.
    testing::WriteFile((photos / "0-notes.txt").string(), std::string("not a picture"));
    testing::WriteFile((photos / "more" / "d.png").string(),
                       testing::SolidPng(8, 8, MakeColor32(9, 9, 9)));
    Put("runtime", Pattern(5000, 3));
    std::filesystem::permissions(temp.File("runtime"), std::filesystem::perms::owner_all);

    std::string out = temp.File("My Photos.scr");
    // The output name has a space, so it is quoted for the shell.
    CommandResult quick = RunCommand(std::string(SSPACK_PATH) + " quick " + photos.string() +
                                     " -o '" + out + "' --runtime " + temp.File("runtime"));
    ASSERT_EQ(quick.status, 0) << quick.output;
    EXPECT_TRUE(StartsWith(testing::ReadFile(out), Pattern(5000, 3)));
    EXPECT_TRUE((std::filesystem::status(out).permissions() & std::filesystem::perms::owner_exec) !=
                std::filesystem::perms::none);

    Json package = InspectPackage(out);
    // The saver's name is the output file's name without ".scr".
    EXPECT_EQ(package["Strings"]["SaverName"], "My Photos");
    EXPECT_EQ(package["Header"]["Stretch"], 0);
    Json all = Json::array();
    // quick uses every effect, 1 to 120.
    for (int effect = 1; effect <= 120; ++effect) {
        all.push_back(effect);
    }
    EXPECT_EQ(package["Strings"]["Effect"], all);
    ASSERT_EQ(package["Items"].size(), 3u);
    // A picture extension is kept as written, case included; c.picture gets ".png" from its
    // content.
    const std::pair<const char*, const char*> expected[] = {
        {"a.bmp", ".bmp"}, {"b.JPG", ".JPG"}, {"c.picture", ".png"}};
    for (size_t i = 0; i < 3; ++i) {
        const Json& item = package["Items"][i];
        EXPECT_EQ(item["Ext"], expected[i].second) << i;
        EXPECT_EQ(item["Sha256"],
                  Sha256Hex(testing::ReadFile((photos / expected[i].first).string())))
            << i;
        EXPECT_EQ(item["Caption"], "") << i;
        // Each item has an empty caption and SizeMode -1.
        EXPECT_EQ(item["SizeMode"], -1) << i;
    }
    // The preview shows the first picture, the blue bitmap.
    std::unique_ptr<PictureDecoder> preview = PreviewOf(out);
    ASSERT_TRUE(preview);
    // This pixel lies inside the fitted picture.
    EXPECT_EQ(preview->Picture().Pixel(76, 56), MakeColor32(0, 0, 230));

    // A folder without pictures is refused with its name.
    std::filesystem::create_directory(temp.File("nothing"));
    testing::WriteFile(temp.File("nothing/notes.txt"), std::string("not a picture"));
    // Refused with exit 1 even with --package-only, since a lone text file is no picture.
    CommandResult empty = RunCommand(std::string(SSPACK_PATH) + " quick " + temp.File("nothing") +
                                     " -o " + temp.File("none.scr") + " --package-only");
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.output.find("holds no JPEG, PNG, GIF or BMP picture"), std::string::npos)
        << empty.output;
}

}  // namespace
}  // namespace glimmerbox::sspack
