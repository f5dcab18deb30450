/*
 * Passes each named-data request from the overlay animations straight to the package it holds.
 * Every result, success flag included, is exactly what the package's own lookup returns.
 */
#include "saver/overlays/SaverDataProvider.h"

#include "saver/package/SaverPackage.h"

namespace glimmerbox {

bool TSaverDataProvider::LoadStream(MemoryStream& stream, std::string_view name) {
    return package_.LoadStream(stream, name);
}

bool TSaverDataProvider::LoadString(std::string& text, std::string_view name) {
    return package_.LoadString(text, name);
}

bool TSaverDataProvider::LoadInteger(int32_t& value, std::string_view name) {
    return package_.LoadInteger(value, name);
}

bool TSaverDataProvider::HasEntry(std::string_view name) {
    return package_.HasEntry(name);
}

}  // namespace glimmerbox
