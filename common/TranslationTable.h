#pragma once
// The translation table that renames dialog texts. Both programs load it from a text of
// "key=value" lines grouped under section lines; the saver reads the section "Screen Saver",
// the setup program the section "Setup".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimmerbox {

class TranslationTable {
  public:
    // Lines end in CR LF, LF or CR; a final line break adds no empty line. A line without "="
    // (an empty one too) opens a section named by the whole line. With a section name only the
    // pairs of sections of that name are kept; without one, every pair of the text.
    void Load(std::string_view text, std::optional<std::string_view> sectionName);
    void Clear();
    bool Empty() const { return keys_.empty(); }

    // The translation of a text, or the text itself. A line break of the text (CR LF) is
    // written "#13" in the table's keys and values.
    std::string Translate(std::string_view text) const;

    const std::vector<std::string>& Keys() const { return keys_; }
    const std::vector<std::string>& Values() const { return values_; }

  private:
    std::vector<std::string> keys_;
    std::vector<std::string> values_;
};

// Splits a text into lines the way the classic string list does.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace glimmerbox
