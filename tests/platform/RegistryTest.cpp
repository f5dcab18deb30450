/*
 * Exercises the registry in three layers. RegistryTree holds keys and ordered values whose names
 * match in any letter case. ToRegedit4 and FromRegedit4 turn a tree into REGEDIT4 text and back
 * under one root name. StoredRegistry hands out key objects over a MemoryRegistryStore. A key
 * object reads its own writes at once, while other key objects see them only after Flush or after
 * the writing key is released.
 */
#include <gtest/gtest.h>

#include "platform/shared/MemoryRegistryStore.h"
#include "platform/shared/Regedit4.h"

namespace glimmerbox {
namespace {

// Builds a value of the Other kind from a raw numeric type and its bytes as given.
RegistryValue Other(uint32_t type, std::string bytes) {
    RegistryValue value;
    value.type = RegistryValueType::Other;
    value.otherType = type;
    value.bytes = std::move(bytes);
    return value;
}

TEST(RegistryTree, Regedit4TextKeepsEveryKindOfValue) {
    RegistryTree tree;
    RegistryTree::Key& key = tree.Ensure("Software\\Glimmerbox\\My \"Saver\"");
    std::string allBytes;
    // Bytes 1 through 255, so every nonzero byte has to survive the round trip.
    for (int b = 1; b < 256; ++b) {
        allBytes += static_cast<char>(b);
    }
    // The top of the 32-bit range is expected as eight lowercase hex digits after dword:.
    RegistryTree::SetValue(key, "Seconds", RegistryValue::Dword(0xFFFFFFFB));
    RegistryTree::SetValue(key, "Effect", RegistryValue::String("\x01\x02\x0A\x0D\x22\x5C\x78"));
    RegistryTree::SetValue(key, "Plain", RegistryValue::String("C:\\Music\\\"a\".mp3"));
    RegistryTree::SetValue(key, "Every byte", RegistryValue::String(allBytes));
    // An empty name is the key's default value, which the hand-written file further down spells as
    // @.
    RegistryTree::SetValue(key, "", RegistryValue::String("default"));
    RegistryTree::SetValue(key, "Binary", Other(3, std::string("\x00\xFF\x10", 3)));
    RegistryTree::SetValue(key, "Multi", Other(7, std::string("a\0b\0\0", 5)));
    // Type 11 is expected to come out as hex(b), its type written in hex.
    RegistryTree::SetValue(key, "Quad", Other(11, std::string(8, '\x01')));
    // A subkey with no values, which the comparison after reading back still requires.
    tree.Ensure("Software\\Glimmerbox\\My \"Saver\"\\PlayList");

    std::string text = ToRegedit4(tree, "HKEY_CURRENT_USER");
    EXPECT_TRUE(text.starts_with("REGEDIT4\n"));
    EXPECT_NE(text.find("\"Seconds\"=dword:fffffffb"), std::string::npos);
    EXPECT_NE(text.find("\"Quad\"=hex(b):01,"), std::string::npos);
    std::string error;
    std::optional<RegistryTree> back =
        FromRegedit4(text, "HKEY_CURRENT_USER", &error);
    ASSERT_TRUE(back) << error;
    EXPECT_TRUE(*back == tree);
    // Every line of the file is printable text.
    for (char c : text) {
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
    }
}

TEST(RegistryTree, NamesCompareWithoutRegardToCase) {
    RegistryTree tree;
    RegistryTree::SetValue(tree.Ensure("Software\\Glimmerbox\\Demo"), "Seconds",
                           RegistryValue::Dword(5));
    // A path in other letters and with a trailing backslash still finds the key, which keeps the
    // spelling it was created with.
    const RegistryTree::Key* key = tree.Find("SOFTWARE\\glimmerbox\\demo\\");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->path, "Software\\Glimmerbox\\Demo");
    ASSERT_NE(RegistryTree::FindValue(*key, "SECONDS"), nullptr);
    EXPECT_EQ(tree.ChildNames("software"), std::vector<std::string>{"Glimmerbox"});
}

// Values keep the order they were first set in, whatever is overwritten or deleted later.
TEST(RegistryTree, ValuesKeepTheirOrderThroughChangesAndDeletions) {
    RegistryTree tree;
    RegistryTree::Key& key = tree.Ensure("K");
    for (const char* name : {"a", "B", "c", "D", "e"}) {
        RegistryTree::SetValue(key, name, RegistryValue::String(name));
    }
    // b overwrites B in place and keeps the spelling B, C deletes c, a missing name changes
    // nothing, and f is appended at the end.
    RegistryTree::SetValue(key, "b", RegistryValue::Dword(2));
    RegistryTree::DeleteValue(key, "C");
    RegistryTree::DeleteValue(key, "missing");
    RegistryTree::SetValue(key, "f", RegistryValue::Dword(6));
    std::vector<std::string> names;
    for (const auto& [name, value] : key.values) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "B", "D", "e", "f"}));
    EXPECT_EQ(RegistryTree::FindValue(key, "b")->number, 2u);
    EXPECT_EQ(RegistryTree::FindValue(key, "c"), nullptr);
    EXPECT_EQ(RegistryTree::FindValue(key, "E")->bytes, "e");
    EXPECT_EQ(RegistryTree::FindValue(key, "F")->number, 6u);
}

// Enough values for the index to grow many times and be rebuilt after deletions: every name is
// found in any letter case, a deleted one is not, and an overwrite in other letters keeps the
// first spelling.
TEST(RegistryTree, FindsEveryValueOfAKeyWithManyValues) {
    RegistryTree tree;
    RegistryTree::Key& key = tree.Ensure("K");
    // 5000 values make the name index grow many times. Deleting every seventh one from 0 removes
    // 715 of them, since 4998 is the last, and leaves 4285.
    constexpr uint32_t kCount = 5000;
    for (uint32_t i = 0; i < kCount; ++i) {
        RegistryTree::SetValue(key, "Value" + std::to_string(i), RegistryValue::Dword(i));
    }
    for (uint32_t i = 0; i < kCount; i += 7) {
        RegistryTree::DeleteValue(key, "VALUE" + std::to_string(i));
    }
    // Value0 is gone, so the first value left is Value1, still under its first spelling but now
    // holding 99.
    RegistryTree::SetValue(key, "vALUE1", RegistryValue::Dword(99));
    ASSERT_EQ(key.values.size(), kCount - (kCount + 6) / 7);
    EXPECT_EQ(key.values[0].first, "Value1");
    for (uint32_t i = 0; i < kCount; ++i) {
        const RegistryValue* value = RegistryTree::FindValue(key, "vAlUe" + std::to_string(i));
        if (i % 7 == 0) {
            EXPECT_EQ(value, nullptr) << i;
        } else {
            ASSERT_NE(value, nullptr) << i;
            EXPECT_EQ(value->number, i == 1 ? 99u : i);
        }
    }
    EXPECT_EQ(RegistryTree::FindValue(key, "Value"), nullptr);
}

TEST(RegistryTree, ReadsFilesWrittenByHandIncludingContinuedHexLines) {
    // CRLF line ends, the blank line and the line starting with ; are skipped, the hex line ending
    // in a backslash continues on the indented next line, and @ names the default value.
    const std::string text =
        "REGEDIT4\r\n"
        "\r\n"
        "; a comment\r\n"
        "[HKEY_CURRENT_USER\\Software\\Glimmerbox\\Demo]\r\n"
        "\"Seconds\"=dword:0000000c\r\n"
        "\"Effect\"=hex(1):01,02,\\\r\n"
        "  73,00\r\n"
        "\"Count\"=hex(4):10,00,00,00\r\n"
        "@=\"x\"\r\n";
    std::optional<RegistryTree> tree = FromRegedit4(text, "HKEY_CURRENT_USER");
    ASSERT_TRUE(tree);
    const RegistryTree::Key* key = tree->Find("Software\\Glimmerbox\\Demo");
    ASSERT_NE(key, nullptr);
    // dword:0000000c reads as 12, and the hex(4) bytes 10,00,00,00 read as the dword 16, lowest
    // byte first.
    EXPECT_EQ(*RegistryTree::FindValue(*key, "Seconds"), RegistryValue::Dword(12));
    // The continued hex(1) lines join into four bytes, and the value expected from them is a
    // three-character string without the final zero byte.
    EXPECT_EQ(*RegistryTree::FindValue(*key, "Effect"), RegistryValue::String("\x01\x02s"));
    EXPECT_EQ(*RegistryTree::FindValue(*key, "Count"), RegistryValue::Dword(16));
    EXPECT_EQ(*RegistryTree::FindValue(*key, ""), RegistryValue::String("x"));
}

TEST(RegistryTree, RefusesTextThatIsNotARegistryFile) {
    // Each text must give no tree: a wrong header, a value before any key, another root or a
    // lengthened root name, an unclosed key line, nine dword digits, a bad or empty hex field, an
    // unclosed string, a name without a value, or a line of neither kind.
    const char* cases[] = {
        "",
        "REGEDIT5\n",
        "REGEDIT4\n\"a\"=dword:1\n",                               // value before any key
        "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software]\n",              // another root
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software\n",                // unterminated key
        "REGEDIT4\n[HKEY_CURRENT_USER]\n\"a\"=dword:123456789\n",  // nine digits
        "REGEDIT4\n[HKEY_CURRENT_USER]\n\"a\"=dword:xyz\n",
        "REGEDIT4\n[HKEY_CURRENT_USER]\n\"a\"=\"unterminated\n",
        "REGEDIT4\n[HKEY_CURRENT_USER]\n\"a\"=hex:0g\n",
        "REGEDIT4\n[HKEY_CURRENT_USER]\n\"a\"=hex:01,,02\n",
        "REGEDIT4\n[HKEY_CURRENT_USER]\n\"a\"\n",
        "REGEDIT4\n[HKEY_CURRENT_USERX]\n",
        "REGEDIT4\n[HKEY_CURRENT_USER]\ngarbage\n",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(FromRegedit4(text, "HKEY_CURRENT_USER")) << text;
    }
}

TEST(StoredRegistry, KeysSeeTheirOwnChangesAndCommitThemOnFlush) {
    MemoryRegistryStore store;
    StoredRegistry registry(store);
    // Opening a missing key read-only yields no key rather than creating one.
    EXPECT_EQ(registry.Open(RegistryRoot::CurrentUser, "Software\\X", KeyAccess::ReadOnly),
              nullptr);

    auto writer =
        registry.Open(RegistryRoot::CurrentUser, "\\Software\\X\\", KeyAccess::CreateIfMissing);
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(WriteInteger(*writer, "Seconds", 7));
    EXPECT_EQ(ReadInteger(*writer, "Seconds").value, 7);

    auto reader = registry.Open(RegistryRoot::CurrentUser, "Software\\X", KeyAccess::ReadOnly);
    ASSERT_NE(reader, nullptr);  // the key itself exists from its creation on
    // A second key object for the same path does not see the writer's unflushed value.
    EXPECT_EQ(ReadInteger(*reader, "Seconds").status, RegistryRead::Missing);

    EXPECT_TRUE(writer->Flush());
    // After Flush, a new key object opened in other letters reads the value, and reading that
    // dword as a string reports WrongType.
    auto later = registry.Open(RegistryRoot::CurrentUser, "software\\x", KeyAccess::ReadOnly);
    EXPECT_EQ(ReadInteger(*later, "Seconds").value, 7);
    EXPECT_EQ(ReadString(*later, "Seconds").status, RegistryRead::WrongType);
}

TEST(StoredRegistry, TwoKeysChangingTheSameRootKeepBothChanges) {
    MemoryRegistryStore store;
    StoredRegistry registry(store);
    auto a = registry.Open(RegistryRoot::CurrentUser, "S\\A", KeyAccess::CreateIfMissing);
    auto b = registry.Open(RegistryRoot::CurrentUser, "S\\A", KeyAccess::CreateIfMissing);
    WriteString(*a, "one", "1");
    WriteString(*b, "two", "2");
    // Releasing both keys without Flush commits both writes, and the second commit does not lose
    // the first one's value.
    a.reset();
    b.reset();
    auto check = registry.Open(RegistryRoot::CurrentUser, "S\\A", KeyAccess::ReadOnly);
    EXPECT_EQ(ReadString(*check, "one").value, "1");
    EXPECT_EQ(ReadString(*check, "two").value, "2");
}

TEST(StoredRegistry, DeletesValuesAndWholeSubkeys) {
    MemoryRegistryStore store;
    StoredRegistry registry(store);
    {
        auto key = registry.Open(RegistryRoot::CurrentUser, "S\\Saver", KeyAccess::CreateIfMissing);
        WriteInteger(*key, "a", 1);
        WriteInteger(*key, "b", 2);
        auto playlist = registry.Open(RegistryRoot::CurrentUser, "S\\Saver\\PlayList\\Deep",
                                      KeyAccess::CreateIfMissing);
        WriteString(*playlist, "item0", "x");
    }
    auto key = registry.Open(RegistryRoot::CurrentUser, "S\\Saver", KeyAccess::CreateIfMissing);
    // Only direct children are listed, so Deep stays under PlayList.
    EXPECT_EQ(key->SubkeyNames(), std::vector<std::string>{"PlayList"});
    // Delete and DeleteSubkey match names in any letter case and return false when nothing was
    // there. Deleting PlayList also removes Deep.
    EXPECT_TRUE(key->Delete("A"));
    EXPECT_FALSE(key->Delete("missing"));
    EXPECT_TRUE(key->DeleteSubkey("playlist"));
    EXPECT_FALSE(key->DeleteSubkey("playlist"));
    EXPECT_TRUE(key->Flush());
    EXPECT_EQ(key->ValueNames(), std::vector<std::string>{"b"});
    EXPECT_EQ(
        registry.Open(RegistryRoot::CurrentUser, "S\\Saver\\PlayList\\Deep", KeyAccess::ReadOnly),
        nullptr);
}

TEST(StoredRegistry, RefusesNamesAFileLineCannotCarry) {
    MemoryRegistryStore store;
    StoredRegistry registry(store);
    // A newline in a key path is refused on open, and a tab in a value name is refused on write.
    EXPECT_EQ(registry.Open(RegistryRoot::CurrentUser, "S\\bad\nname", KeyAccess::CreateIfMissing),
              nullptr);
    auto key = registry.Open(RegistryRoot::CurrentUser, "S", KeyAccess::CreateIfMissing);
    EXPECT_FALSE(WriteInteger(*key, "tab\tname", 1));
}

}  // namespace
}  // namespace glimmerbox
