#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "saver/package/SaverPackage.h"
#include "tests/support/HandPackage.h"
#include "tests/support/TempFolder.h"
#include "tools/sspack/PackageJson.h"
#include "tools/sspack/Manifest.h"

namespace glimmerbox::sspack {
namespace {

using testing::HandPackage;
using testing::TempFolder;

Bytes Pattern(size_t size, uint8_t seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(seed * 31 + i * 13 + i / 7);
    }
    return bytes;
}

struct CommandResult {
    int status = -1;
    std::string output;
};

CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return result;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, got);
    }
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A value unique to each header field, in the manifest's JSON form.
Json HeaderValue(const HeaderField& field, int n) {
    switch (field.kind) {
        case FieldKind::Integer:
            return n * 3 - 40;
        case FieldKind::Colour:
            return 0x00102030u + static_cast<uint32_t>(n);
        case FieldKind::Flag:
            return n % 3 != 0;
        case FieldKind::Extension:
            return "." + std::to_string(n);
        case FieldKind::ShortString:
            return "Fönt " + std::to_string(n);
        case FieldKind::EffectString:
            return Json::array({1, n});
    }
    return nullptr;
}

class Sspack : public ::testing::Test {
  protected:
    std::string Put(const std::string& name, const Bytes& bytes) {
        testing::WriteFile(temp.File(name), bytes);
        return name;
    }

    TempFolder temp;
};

// A manifest that sets every field goes through build and inspect unchanged.
TEST_F(Sspack, BuildThenInspectRoundTripsEveryField) {
    Json manifest;
    Json header = Json::object();
    int n = 0;
    for (const HeaderField& field : HeaderFields()) {
        if (field.source == FieldSource::Author) {
            header[std::string(field.name)] = HeaderValue(field, ++n);
        }
    }
    manifest["header"] = header;
    Json strings = Json::object();
    for (const PackageStringName& name : PackageStringNames()) {
        strings[std::string(name.name)] = name.id == PackageString::Effect
                                              ? Json::array({1, 50, 115, 120})
                                              : Json(std::string(name.name) + " – text €");
    }
    manifest["strings"] = strings;

    Json items = Json::array();
    for (int i = 0; i < 3; ++i) {
        Json item;
        item["file"] = Put("item" + std::to_string(i) + (i == 1 ? ".jpeg" : ".png"),
                           Pattern(1000 + i * 777, static_cast<uint8_t>(i)));
        item["stored"] = i == 1;
        int k = 0;
        for (const ItemField& field : ItemFields()) {
            if (field.source != FieldSource::Author || field.name == "Ext") {
                continue;
            }
            ++k;
            if (field.kind == FieldKind::ShortString) {
                item[std::string(field.name)] = "Ünïcode " + std::to_string(i * 100 + k);
            } else if (field.kind == FieldKind::EffectString) {
                item[std::string(field.name)] = Json::array({i + 1, 115});
            } else {
                item[std::string(field.name)] = i * 100 + k;
            }
        }
        items.push_back(item);
    }
    manifest["items"] = items;
    manifest["masks"] = Json::array(
        {Put("mask.bmp", Pattern(300, 9)),
         {{"file", Put("mask2.png", Pattern(200, 10))}, {"Kind", 7}, {"stored", true}}});
    manifest["enterSounds"] = Json::array({Put("ding.wav", Pattern(400, 11))});
    manifest["melodies"] =
        Json::array({Put("song.mp3", Pattern(900, 12)),
                     {{"file", Put("tune.mid", Pattern(90, 13))}, {"stored", true}}});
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
    testing::WriteFile(temp.File("manifest.json"), manifest.dump(2));
    Put("runtime", Pattern(4096, 21));

    CommandResult build =
        RunCommand(std::string(SSPACK_PATH) + " build " + temp.File("manifest.json") + " -o " +
                   temp.File("out.scr") + " --runtime " + temp.File("runtime"));
    ASSERT_EQ(build.status, 0) << build.output;
    CommandResult inspect =
        RunCommand(std::string(SSPACK_PATH) + " inspect " + temp.File("out.scr"));
    ASSERT_EQ(inspect.status, 0) << inspect.output;
    Json out = Json::parse(inspect.output);

    EXPECT_EQ(out["PackageStart"], 4096);
    EXPECT_EQ(out["FileSize"], std::filesystem::file_size(temp.File("out.scr")));
    for (const auto& [key, value] : header.items()) {
        EXPECT_EQ(out["Header"][key], value) << key;
    }
    EXPECT_EQ(out["Header"]["ItemCount"], 3);
    EXPECT_EQ(out["Header"]["MelodyCount"], 2);
    EXPECT_EQ(out["Header"]["MaskCount"], 2);
    EXPECT_EQ(out["Header"]["EnterSoundCount"], 1);
    for (const auto& [key, value] : strings.items()) {
        EXPECT_EQ(out["Strings"][key], value) << key;
    }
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
            if (key != "file" && key != "stored") {
                EXPECT_EQ(item[key], value) << "item " << i << " " << key;
            }
        }
        Bytes data = testing::ReadFile(temp.File(items[i]["file"].get<std::string>()));
        EXPECT_EQ(item["Sha256"], Sha256Hex(data));
        EXPECT_EQ(item["UnpackedSize"], data.size());
        EXPECT_EQ(item["StoredSize"].get<int>() == 0, i == 1);
    }
    EXPECT_EQ(out["Items"][1]["Ext"], ".jpeg");
    EXPECT_EQ(out["Masks"][0]["Kind"], 0);
    EXPECT_EQ(out["Masks"][1]["Kind"], 7);
    EXPECT_EQ(out["Masks"][1]["StoredSize"], 0);
    EXPECT_EQ(out["EnterSounds"][0]["Ext"], ".wav");
    EXPECT_EQ(out["Melodies"][1]["Ext"], ".mid");
    EXPECT_EQ(out["Melodies"][0]["Offset"], 2 * 840);  // from the melody section's start
    EXPECT_EQ(out["Melodies"][0]["Sha256"], Sha256Hex(Pattern(900, 12)));
    ASSERT_EQ(out["Named"].size(), 3u);
    EXPECT_EQ(out["Named"][0]["Name"], "o:clock:face");
    EXPECT_EQ(out["Named"][1]["Name"], "o:cld:marginrigh");
    EXPECT_EQ(out["Named"][1]["Size"], 4);
    EXPECT_EQ(out["Named"][2]["Sha256"], Sha256Hex(Bytes{'G', 'r', 0xFC, 0xDF, 'e'}));
    EXPECT_EQ(out["Logo"]["Size"], 153);
    EXPECT_EQ(out["Logo"]["Sha256"], Sha256Hex(Pattern(153, 18)));
    EXPECT_EQ(out["FlashPlayer"]["Sha256"], Sha256Hex(Pattern(155, 20)));
    EXPECT_EQ(out["Preview"]["Sha256"], Sha256Hex(Pattern(150, 15)));
    // The runtime is copied unchanged in front of the package.
    Bytes built = testing::ReadFile(temp.File("out.scr"));
    EXPECT_TRUE(std::equal(built.begin(), built.begin() + 4096, Pattern(4096, 21).begin()));
}

TEST_F(Sspack, ExtensionsOfThePicturesFollowTheirFilesUnlessSet) {
    Json manifest = {{"logo", Put("logo.PNG", Pattern(10, 1))},
                     {"exitBanner", Put("exit.jpeg", Pattern(10, 2))},
                     {"backPicture", Put("back.gif", Pattern(10, 3))},
                     {"header", {{"BackPictureExt", ".bmp"}}}};
    PackageSpec spec = ManifestToSpec(manifest, temp.Path().string());
    EXPECT_EQ(spec.header.LogoExt, ".PNG");
    EXPECT_EQ(spec.header.ExitBannerExt, ".jpeg");
    EXPECT_EQ(spec.header.BackPictureExt, ".bmp");
}

TEST_F(Sspack, AnEmptyManifestMakesAReadablePackage) {
    Bytes package = WritePackage(ManifestToSpec(Json::object(), temp.Path().string()));
    testing::WriteFile(temp.File("empty.scr"), package);
    SaverPackage read = SaverPackage::Read(temp.File("empty.scr"), ReadScope::Show);
    EXPECT_EQ(read.Layout().PackageStart(), 0);
    EXPECT_TRUE(read.Items().empty());
    EXPECT_EQ(read.Header().EffectSpeed, 4);
    EXPECT_TRUE(read.Header().ExitESC);
}

TEST_F(Sspack, ManifestMistakesAreReportedByName) {
    Put("a.jpg", Pattern(5, 1));
    const std::pair<Json, const char*> cases[] = {
        {{{"itmes", Json::array()}}, "itmes"},
        {{{"header", {{"Secnods", 5}}}}, "Secnods"},
        {{{"header", {{"ItemCount", 5}}}}, "ItemCount"},
        {{{"header", {{"Seconds", "five"}}}}, "header.Seconds"},
        {{{"header", {{"Loop", 1}}}}, "header.Loop"},
        {{{"header", {{"LogoExt", ".toolong"}}}}, "header.LogoExt"},
        {{{"header", {{"BackColor1", "#12345"}}}}, "header.BackColor1"},
        {{{"strings", {{"SaverName", "中文"}}}}, "strings.SaverName"},
        {{{"strings", {{"Reserved4", "x"}}}}, "Reserved4"},
        {{{"strings", {{"Effect", Json::array({0})}}}}, "strings.Effect"},
        {{{"items", Json::array({{{"Caption", "no file"}}})}}, "items[0]"},
        {{{"items", Json::array({{{"file", "a.jpg"}, {"Offset", 1}}})}}, "items[0].Offset"},
        {{{"items", Json::array({{{"file", "a.jpg"}, {"Colour", 1}}})}}, "Colour"},
        {{{"items", Json::array({{{"file", "missing.jpg"}}})}}, "missing.jpg"},
        {{{"items", Json::array({{{"file", "a.jpg"}, {"Caption", std::string(251, 'c')}}})}},
         "items[0].Caption"},
        {{{"named", Json::array({{{"name", "x"}, {"text", "a"}, {"integer", 1}}})}}, "named[0]"},
        {{{"named", Json::array({{{"name", "x"}, {"integer", 1.5}}})}}, "named[0].integer"},
        {{{"masks", Json::array({{{"file", "a.jpg"}, {"Kind", 300}}})}}, "masks[0].Kind"},
    };
    for (const auto& [manifest, mention] : cases) {
        try {
            ManifestToSpec(manifest, temp.Path().string());
            ADD_FAILURE() << "accepted " << manifest.dump();
        } catch (const ManifestError& error) {
            EXPECT_NE(std::string(error.what()).find(mention), std::string::npos)
                << error.what() << " should mention " << mention;
        }
    }
}

// A package laid out by another writer: absent sections, a stored item with a five-character
// extension, a compressed item, long and short names.
TEST_F(Sspack, InspectReadsPackagesOfAnyCorrectWriter) {
    HandPackage hand;
    Bytes jpeg = Pattern(333, 1);
    Bytes png = Pattern(4444, 2);
    Bytes packed = testing::Deflate(png);
    Bytes items = HandPackage::Record840(2 * 840, 333, 0, ".jpeg");
    Bytes second = HandPackage::Record840(static_cast<int32_t>(2 * 840 + 333), 4444,
                                          static_cast<int32_t>(packed.size()), ".png");
    items.insert(items.end(), second.begin(), second.end());
    items.insert(items.end(), jpeg.begin(), jpeg.end());
    items.insert(items.end(), packed.begin(), packed.end());
    hand.sections[6] = items;
    hand.sections[11] = HandPackage::StringBlock({"Hand"});
    hand.integers[8] = 2;
    hand.named = {{"o:cld:marginbott", testing::BytesOf("abcd")}, {"short", testing::BytesOf("x")}};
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
    EXPECT_TRUE(out["Masks"].empty());
    EXPECT_EQ(out["Sections"][5]["Start"], 77);
}

TEST_F(Sspack, InspectOfADamagedFileSaysWhatIsWrongInOneLine) {
    HandPackage hand;
    Bytes png = Pattern(4444, 2);
    Bytes packed = testing::Deflate(png);
    packed.resize(packed.size() / 2);
    Bytes items = HandPackage::Record840(840, 4444, static_cast<int32_t>(packed.size()), ".png");
    items.insert(items.end(), packed.begin(), packed.end());
    hand.sections[6] = items;
    hand.sections[11] = HandPackage::StringBlock({"Hand"});
    hand.integers[8] = 1;
    const std::pair<std::string, Bytes> files[] = {
        {"cut.scr", hand.Build({})},
        {"plain.scr", Pattern(3000, 1)},
        {"empty.scr", Bytes{}},
    };
    for (const auto& [name, bytes] : files) {
        testing::WriteFile(temp.File(name), bytes);
        CommandResult result = RunCommand(std::string(SSPACK_PATH) + " inspect " + temp.File(name));
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
        EXPECT_NE(result.output.find(name), std::string::npos) << result.output;
    }
}

}  // namespace
}  // namespace glimmerbox::sspack
