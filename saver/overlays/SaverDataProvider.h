#pragma once
// The run time's source of named package data for the overlay animations: the named-data
// table of the running program's own package.

#include "saver/overlays/OverlayAnimation.h"

namespace glimmerbox {

class SaverPackage;

class TSaverDataProvider : public TOverlayDataProvider {
  public:
    // The package must outlive the provider.
    explicit TSaverDataProvider(const SaverPackage& package) : package_(package) {}

    bool LoadStream(MemoryStream& stream, std::string_view name) override;
    bool LoadString(std::string& text, std::string_view name) override;
    bool LoadInteger(int32_t& value, std::string_view name) override;
    bool HasEntry(std::string_view name) override;

  private:
    const SaverPackage& package_;
};

}  // namespace glimmerbox
