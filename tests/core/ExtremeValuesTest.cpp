// Every number a package stores, at the ends of its type. The sanitizer build ends a test on an
// overflow; here the show must go on showing pictures and end on an exit key, whatever an item
// record or the header holds.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "saver/package/ItemTable.h"
#include "saver/package/PackageHeader.h"
#include "tests/core/ShowHarness.h"
#include "tests/support/TestPictures.h"

namespace glimmerbox::testing {
namespace {

constexpr int32_t kExtremes[] = {0, -1, std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::max()};

// A small show with everything an item can carry on screen: a caption, a logo, motion.
sspack::PackageSpec RichShow() {
    sspack::PackageSpec spec = SolidPictures(2, 40, 30);
    spec.header.MotionRandom = true;
    spec.logo = SolidPng(8, 8, MakeColor32(250, 250, 250));
    spec.header.LogoExt = ".png";
    for (sspack::PackageSpec::Item& item : spec.items) {
        item.record.Caption = "A caption";
        item.record.FontSize = 12;
        item.record.LabelAntialiased = 1;
        item.record.LabelShadow = 1;
    }
    return spec;
}

// Runs the show for a few virtual seconds, then presses Escape; true when it showed a picture
// and ended.
::testing::AssertionResult RunsAndEnds(const sspack::PackageSpec& spec) {
    ShowRun run("160x120");
    run.Package(spec);
    if (run.Start() != StartOutcome::Run) {
        return ::testing::AssertionFailure() << "did not start";
    }
    run.Key(5000, key::kEscape);
    run.RunUntil(6000);
    if (run.ShownItems().empty()) {
        return ::testing::AssertionFailure() << "showed nothing";
    }
    if (!run.Exited()) {
        return ::testing::AssertionFailure() << "did not end on Escape";
    }
    return ::testing::AssertionSuccess();
}

template <typename Record>
void SetNumber(Record& record, const RecordField<Record>& field, int32_t value) {
    if (field.kind == FieldKind::Integer) {
        record.*std::get<int32_t Record::*>(field.member) = value;
    } else {
        record.*std::get<uint32_t Record::*>(field.member) = static_cast<uint32_t>(value);
    }
}

bool IsAuthorNumber(FieldKind kind, FieldSource source) {
    return source == FieldSource::Author && (kind == FieldKind::Integer || kind == FieldKind::Colour);
}

TEST(ExtremeValues, EveryNumberOfAnItemRecord) {
    for (const ItemField& field : ItemFields()) {
        if (!IsAuthorNumber(field.kind, field.source)) {
            continue;
        }
        for (int32_t value : kExtremes) {
            sspack::PackageSpec spec = RichShow();
            for (sspack::PackageSpec::Item& item : spec.items) {
                SetNumber(item.record, field, value);
            }
            EXPECT_TRUE(RunsAndEnds(spec)) << field.name << " = " << value;
        }
    }
}

TEST(ExtremeValues, EveryNumberOfThePackageHeader) {
    for (const HeaderField& field : HeaderFields()) {
        if (!IsAuthorNumber(field.kind, field.source)) {
            continue;
        }
        for (int32_t value : kExtremes) {
            sspack::PackageSpec spec = RichShow();
            SetNumber(spec.header, field, value);
            EXPECT_TRUE(RunsAndEnds(spec)) << field.name << " = " << value;
        }
    }
}

}  // namespace
}  // namespace glimmerbox::testing
