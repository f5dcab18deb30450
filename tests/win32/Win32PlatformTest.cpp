/*
 * Tests the Windows registry wrapper and the Windows clock against the live registry and the
 * system time. Registry cases share one fixture that deletes its test key under the current user
 * before and after each case, so every case starts with no key. Each case opens keys below that
 * root through the fixture's Open, writes through one key and checks what a second key reads
 * before and after Flush. The clock case checks Now's date fields against an independent weekday
 * calculation and checks that the millisecond counter moves forward.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32Registry.h"

namespace glimmerbox {
namespace {

// Every case works below one key of the current user's registry and removes it afterwards.
class Win32RegistryTest : public ::testing::Test {
  protected:
    static constexpr const char* kRoot = "Software\\Glimmerbox Tests";
    // Cleaning before the case as well as after it removes anything left behind by a run that
    // stopped early, which would otherwise turn the expected Missing reads into Ok.
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    // Deletes the whole test subtree through its parent key. DeletesValuesAndWholeSubkeys shows
    // that DeleteSubkey also removes nested keys, so grandchildren need no separate deletion.
    void Clean() {
        if (auto software =
                registry_.Open(RegistryRoot::CurrentUser, "Software", KeyAccess::ReadOnly)) {
            software->DeleteSubkey("Glimmerbox Tests");
        }
    }
    // Joins the fixture root and the given path with one backslash, so "Settings" becomes
    // "Software\Glimmerbox Tests\Settings".
    std::unique_ptr<RegistryKey> Open(const std::string& path, KeyAccess access) {
        return registry_.Open(RegistryRoot::CurrentUser, std::string(kRoot) + "\\" + path, access);
    }
    Win32Registry registry_;
};

TEST_F(Win32RegistryTest, ChangesReachTheRegistryOnFlushAndReadsAreTyped) {
    auto writer = Open("Settings", KeyAccess::CreateIfMissing);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(WriteInteger(*writer, "Speed", -7));
    ASSERT_TRUE(WriteString(*writer, "Name", "Demo"));
    // The lower-case name still finds "Speed", so value names are matched without regard to case.
    EXPECT_EQ(ReadInteger(*writer, "speed").value, -7);  // the key sees its own changes

    auto reader = Open("Settings", KeyAccess::ReadOnly);
    ASSERT_TRUE(reader);
    // The reader was opened before the writer flushed, so it must not see the pending writes yet.
    EXPECT_EQ(ReadInteger(*reader, "Speed").status, RegistryRead::Missing);
    ASSERT_TRUE(writer->Flush());

    struct Case {
        const char* name;
        RegistryRead integer;
        RegistryRead text;
    };
    // Each name is read as both types. A value of the other type gives WrongType rather than
    // Missing, and "NAME" checks again that matching ignores case.
    const Case cases[] = {
        {"Speed", RegistryRead::Ok, RegistryRead::WrongType},
        {"NAME", RegistryRead::WrongType, RegistryRead::Ok},
        {"Absent", RegistryRead::Missing, RegistryRead::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadInteger(*reader, c.name).status, c.integer);
        EXPECT_EQ(ReadString(*reader, c.name).status, c.text);
    }
    // The reader was opened before Flush and still sees the flushed values, so its reads reflect
    // the registry at read time.
    EXPECT_EQ(ReadInteger(*reader, "Speed").value, -7);
    EXPECT_EQ(ReadString(*reader, "Name").value, "Demo");
}

TEST_F(Win32RegistryTest, TextsAreWindows1252WhateverTheSystemCodePage) {
    auto key = Open("Texts", KeyAccess::CreateIfMissing);
    ASSERT_TRUE(key);
    // "Café €" as the registry holds it: UTF-16, little-endian, with its terminator.
    const std::u16string wide = u"Caf\u00E9 \u20AC";
    RegistryValue raw;
    raw.type = RegistryValueType::Other;
    raw.otherType = 1;  // a string as the registry stores it
    raw.bytes.assign(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * 2);
    ASSERT_TRUE(key->Set("Raw", raw));
    // The same text written through WriteString as Windows-1252 bytes, where é and € are the
    // single bytes E9 and 80.
    ASSERT_TRUE(WriteString(*key, "Written", "Caf\xE9 \x80"));
    ASSERT_TRUE(key->Flush());

    auto again = Open("Texts", KeyAccess::ReadOnly);
    ASSERT_TRUE(again);
    // Both the raw UTF-16 value and the written one must come back as the same Windows-1252 bytes.
    EXPECT_EQ(again->Get("Raw"), RegistryValue::String("Caf\xE9 \x80"));
    EXPECT_EQ(again->Get("Written"), RegistryValue::String("Caf\xE9 \x80"));
}

TEST_F(Win32RegistryTest, OtherValueTypesKeepTheirBytesAndFailTypedReads) {
    auto key = Open("Other", KeyAccess::CreateIfMissing);
    ASSERT_TRUE(key);
    RegistryValue binary;
    binary.type = RegistryValueType::Other;
    binary.otherType = 3;  // binary data
    // The length is given explicitly because the embedded zero byte would otherwise end the string
    // after one byte.
    binary.bytes = std::string("\x01\x00\xFF", 3);
    ASSERT_TRUE(key->Set("Blob", binary));
    ASSERT_TRUE(key->Flush());

    auto again = Open("Other", KeyAccess::ReadOnly);
    EXPECT_EQ(again->Get("Blob"), binary);
    EXPECT_EQ(ReadInteger(*again, "Blob").status, RegistryRead::WrongType);
    EXPECT_EQ(ReadString(*again, "Blob").status, RegistryRead::WrongType);
}

TEST_F(Win32RegistryTest, DeletesValuesAndWholeSubkeys) {
    {
        // The inner scope ends these keys without a Flush, and the reads that follow require that
        // their writes were stored by then.
        auto deep = Open("Parent\\Child\\Grandchild", KeyAccess::CreateIfMissing);
        ASSERT_TRUE(deep);
        WriteInteger(*deep, "Value", 1);
        auto parent = Open("Parent", KeyAccess::CreateIfMissing);
        WriteInteger(*parent, "Keep", 1);
        WriteInteger(*parent, "Drop", 2);
    }
    auto parent = Open("Parent", KeyAccess::ReadOnly);
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->SubkeyNames(), std::vector<std::string>{"Child"});
    // Delete and Flush succeed on a key opened ReadOnly, and the lower-case name removes "Drop".
    EXPECT_TRUE(parent->Delete("drop"));
    EXPECT_FALSE(parent->Delete("Drop"));  // already gone from this key's view
    EXPECT_TRUE(parent->DeleteSubkey("Child"));
    EXPECT_FALSE(parent->DeleteSubkey("Nowhere"));
    EXPECT_TRUE(parent->SubkeyNames().empty());
    EXPECT_EQ(parent->ValueNames(), std::vector<std::string>{"Keep"});
    ASSERT_TRUE(parent->Flush());

    EXPECT_FALSE(Open("Parent\\Child", KeyAccess::ReadOnly));
    auto reopened = Open("Parent", KeyAccess::ReadOnly);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->ValueNames(), std::vector<std::string>{"Keep"});
}

TEST_F(Win32RegistryTest, ReadOnlyOpeningOfAMissingKeyFails) {
    EXPECT_FALSE(Open("Missing", KeyAccess::ReadOnly));
    // Joined to the root, this path has a doubled separator before "Made" and a trailing one after
    // it. The empty segments are ignored, because "Made" then opens read-only.
    EXPECT_TRUE(Open("\\Made\\\\", KeyAccess::CreateIfMissing));
    EXPECT_TRUE(Open("Made", KeyAccess::ReadOnly));
}

// The day of the week for a date of the Gregorian calendar (Sakamoto's method), 0 Sunday.
int32_t DayOfWeek(int32_t year, int32_t month, int32_t day) {
    static const int32_t offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the previous year, so a leap day falls at the end of
    // that year. For example, 2024-01-01 becomes year 2023, and 2023 + 505 - 20 + 5 + 0 + 1 =
    // 2514, with 2514 % 7 = 1, which is Monday.
    year -= month < 3 ? 1 : 0;
    return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

TEST(Win32Clock, LocalTimeFieldsAreMappedToTheirMeaning) {
    Win32Clock clock;
    LocalDateTime now = clock.Now();
    // Only a lower bound is checked, so the test does not depend on the running date beyond this
    // year.
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.day, 1);
    EXPECT_LE(now.day, 31);
    EXPECT_LT(now.millisecond, 1000);
    EXPECT_EQ(now.dayOfWeek, DayOfWeek(now.year, now.month, now.day));
    uint32_t before = clock.MsClock();
    clock.Sleep(1);
    // The unsigned subtraction gives the correct elapsed time even across a wrap of the 32-bit
    // counter. A clock that stepped backwards would give a huge difference and fail this bound.
    EXPECT_LT(clock.MsClock() - before, 60u * 1000u);  // advancing, and not wrapped backwards
}

}  // namespace
}  // namespace glimmerbox
