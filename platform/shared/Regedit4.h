#pragma once
// The REGEDIT4 text form of a registry tree, as the Linux registry files hold it.

#include <optional>
#include <string>
#include <string_view>

#include "platform/shared/RegistryTree.h"

namespace glimmerbox {

std::string ToRegedit4(const RegistryTree& tree, std::string_view rootName);
// Nothing when the text is not a REGEDIT4 file of that root; `error` says why.
std::optional<RegistryTree> FromRegedit4(std::string_view text, std::string_view rootName,
                                         std::string* error = nullptr);

}  // namespace glimmerbox
