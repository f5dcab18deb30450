/*
 * Tests of the headless developer tools: the --serve and --sample-resources options, the sampling
 * of the process's own memory, descriptors and threads, and a full run whose headline feed comes
 * from a local file. Sampling writes one JSON object per line, and JsonLines reads such a file
 * back. The last test runs a show twice, with and without the served feed, and compares a frame at
 * the same virtual time.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "gfx/codecs/PictureDecoder.h"
#include "nlohmann/json.hpp"
#include "saver/devtools/HeadlessResources.h"
#include "saver/devtools/HeadlessRun.h"
#include "tests/core/ShowHarness.h"

namespace glimmerbox::testing {
namespace {

// nlohmann::json::parse throws on a line that is not JSON, so a malformed sample line fails the
// test with an exception.
std::vector<nlohmann::json> JsonLines(const std::string& file) {
    std::ifstream in(file);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

// Each --serve value is split at its last "=" into an address and a file. A value with no "=", an
// empty address or an empty file name is refused with a reason. --sample-resources needs a
// following file name.
TEST(HeadlessOptions, ParseServedFilesAndResourceSamples) {
    std::string error;
    auto options = ParseHeadlessOptions(
        "/bin/saver",
        {"--sample-resources", "r.jsonl", "--serve", "http://a.example/feed?x=1=feed.xml",
         "--serve", "http://b.example/=b.xml", "/s"},
        error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->resourcesFile, "r.jsonl");
    // The last "=" ends the address, so an address may carry a query.
    using Served = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(options->servedFiles,
              (Served{{"http://a.example/feed?x=1", "feed.xml"}, {"http://b.example/", "b.xml"}}));
    EXPECT_EQ(options->modeArguments, std::vector<std::string>{"/s"});
    for (const char* bad : {"feed.xml", "=feed.xml", "http://a.example/="}) {
        std::string why;
        EXPECT_FALSE(ParseHeadlessOptions("/bin/saver", {"--serve", bad}, why)) << bad;
        EXPECT_FALSE(why.empty());
    }
    std::string why;
    EXPECT_FALSE(ParseHeadlessOptions("/bin/saver", {"--sample-resources"}, why));
}

TEST(HeadlessResources, CountsWhatTheProcessHolds) {
    // The baseline is taken before the temp folder and file exist, so the later counts differ only
    // by what the test holds open.
    std::optional<ResourceSample> before = SampleOwnResources();
    ASSERT_TRUE(before);
    EXPECT_GT(before->residentKb, 0u);
    EXPECT_GE(before->threads, 1);

    TempFolder temp;
    WriteFile(temp.File("held"), std::string("x"));
    std::ifstream held(temp.File("held"));
    std::promise<void> release;
    // The worker blocks on the future, so it is certain to be alive while the second sample is
    // taken.
    std::thread worker([done = release.get_future()]() mutable { done.wait(); });
    std::optional<ResourceSample> during = SampleOwnResources();
    // The promise must be set before join, or join would wait forever on the blocked worker.
    release.set_value();
    worker.join();
    ASSERT_TRUE(during);
    // One more descriptor (the open ifstream) and one more thread (the worker).
    EXPECT_EQ(during->descriptors, before->descriptors + 1);
    EXPECT_EQ(during->threads, before->threads + 1);
}

// A quiet stretch that passes several sample times writes each of them, and nothing is written
// past the end of the run.
TEST(HeadlessResources, SamplesEveryIntervalUpToTheEnd) {
    TempFolder temp;
    {
        // A sample every 60,000 virtual ms, up to an end of 250,000 ms. The sampler's scope closes
        // before the file is read, so everything it wrote is on disk by then.
        ResourceSampler sampler(temp.File("r.jsonl"), 60'000, 250'000);
        sampler.Reach(10);       // 0
        sampler.Reach(59'999);   // nothing due
        // One call that passes several due times writes a line for each of them, not just one.
        sampler.Reach(185'000);  // 60, 120, 180
        sampler.Reach(900'000);  // 240; 300 is past the end
        EXPECT_TRUE(sampler.Good());
    }
    std::vector<int> seconds;
    for (const nlohmann::json& line : JsonLines(temp.File("r.jsonl"))) {
        seconds.push_back(line["virtual_s"].get<int>());
        EXPECT_GT(line["rss_kb"].get<int64_t>(), 0);
        EXPECT_GE(line["fds"].get<int>(), 0);
        EXPECT_GE(line["threads"].get<int>(), 1);
    }
    // 300 would come next, but it lies past the 250 s end.
    EXPECT_EQ(seconds, (std::vector<int>{0, 60, 120, 180, 240}));
}

// A show whose headline feed is a local file: the ticker shows what the file says, and the
// samples cover the run minute by minute.
TEST(HeadlessRun, ServesAFeedFileAndSamplesResources) {
    TempFolder temp;
    sspack::PackageSpec spec = SolidPictures(2, 120, 90);
    // The box is drawn on each picture as it is composed, from the second one on.
    spec.header.Seconds = 2;
    spec.header.RssPosition = 3;  // top centre
    spec.strings[PackageString::RssUrls] = "http://feeds.example/news.xml";
    // A hundred zero bytes stand ahead of the package, as in a program with the package appended.
    Bytes program(100, 0);
    Bytes package = sspack::WritePackage(spec);
    program.insert(program.end(), package.begin(), package.end());
    WriteFile(temp.File("ticker.scr"), program);
    WriteFile(temp.File("feed.xml"),
              std::string("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>t</title>"
                          "<item><title>WWWWWWWWWWWW</title><link>http://x/1</link></item>"
                          "</channel></rss>"));

    // Runs the same 150 s show at 320x240, dumping a frame every 5 s (0.2 fps) and sampling
    // resources. Only the served run maps the feed address to the local file.
    auto run = [&](const std::string& name, bool serve) {
        std::vector<std::string> arguments = {"--package", temp.File("ticker.scr"), "--headless"};
        arguments.insert(arguments.end(), {"--monitors", "320x240", "--seconds", "150"});
        arguments.insert(arguments.end(), {"--frames", temp.File(name), "--fps", "0.2"});
        arguments.insert(arguments.end(), {"--sample-resources", temp.File(name + ".jsonl")});
        if (serve) {
            arguments.push_back("--serve");
            arguments.push_back("http://feeds.example/news.xml=" + temp.File("feed.xml"));
        }
        arguments.push_back("/s");
        std::string error;
        auto options = ParseHeadlessOptions("/bin/saver", arguments, error);
        EXPECT_TRUE(options) << error;
        return options ? RunHeadless(*options) : -1;
    };
    EXPECT_EQ(run("served", true), 0);
    EXPECT_EQ(run("unserved", false), 0);

    // Both runs dump a frame at 10,000 ms on screen 0, so the frames differ only by what the
    // served headline adds.
    std::unique_ptr<PictureDecoder> served = LoadPictureFile(temp.File("served/s0_010000.png"));
    std::unique_ptr<PictureDecoder> unserved = LoadPictureFile(temp.File("unserved/s0_010000.png"));
    ASSERT_TRUE(served && unserved);
    int32_t differing = 0;
    for (int32_t y = 0; y < 240; ++y) {
        for (int32_t x = 0; x < 320; ++x) {
            differing += served->Picture().Pixel(x, y) != unserved->Picture().Pixel(x, y);
        }
    }
    EXPECT_GT(differing, 50);

    std::vector<nlohmann::json> samples = JsonLines(temp.File("served.jsonl"));
    // A 150 s run sampled each minute gives lines at 0, 60 and 120 s.
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples.back()["virtual_s"], 120);

    std::string why;
    auto missing =
        ParseHeadlessOptions("/bin/saver",
                             {"--package", temp.File("ticker.scr"), "--serve",
                              "http://feeds.example/news.xml=" + temp.File("none.xml"), "/s"},
                             why);
    // A missing served file is not caught while parsing; RunHeadless then ends with exit code 2.
    ASSERT_TRUE(missing) << why;
    EXPECT_EQ(RunHeadless(*missing), 2);
}

}  // namespace
}  // namespace glimmerbox::testing
