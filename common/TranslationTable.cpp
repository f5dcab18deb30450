/*
 * Splits the text into lines, then files each "key=value" line into two parallel vectors, so index
 * i of the keys always matches index i of the values. Translation is a linear search in which the
 * first equal key wins.
 */
#include "common/TranslationTable.h"

#include "common/TextUtil.h"

namespace glimmerbox {

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // A CR followed by LF counts as one break. "a\r\nb" gives two lines, while "a\n\nb"
            // keeps the empty middle line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

void TranslationTable::Load(std::string_view text, std::optional<std::string_view> sectionName) {
    Clear();
    std::optional<std::string> currentSection;  // none before the first section line
    for (const std::string& line : SplitLines(text)) {
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            currentSection = line;
            continue;
        }
        // Pairs before the first section line belong to no section, so they are kept only when no
        // name is given. The name must match exactly, case included.
        if (sectionName && currentSection != *sectionName) {
            continue;
        }
        // The split is at the first '=', so a value may itself contain '='.
        keys_.push_back(line.substr(0, equals));
        values_.push_back(line.substr(equals + 1));
    }
}

void TranslationTable::Clear() {
    keys_.clear();
    values_.clear();
}

std::string TranslationTable::Translate(std::string_view text) const {
    if (keys_.empty()) {
        return std::string(text);
    }
    std::string key = ReplaceAll(text, "\r\n", "#13");
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) {
            return ReplaceAll(values_[i], "#13", "\r\n");
        }
    }
    return std::string(text);
}

}  // namespace glimmerbox
