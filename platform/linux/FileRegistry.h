#pragma once
// The Linux registry: each root is a REGEDIT4 text file in the user's configuration folder
// ($XDG_CONFIG_HOME/glimmerbox, else ~/.config/glimmerbox). A change is written to a temporary
// file, synced and renamed over the old file while a lock file is held, so readers never see a
// half-written file and a killed writer leaves the previous version intact. A file that does
// not parse is moved aside (name.bad-TIME) and the root starts empty.

#include <string>

#include "platform/shared/StoredRegistry.h"

namespace glimmerbox {

class FileRegistryStore : public RegistryStore {
  public:
    // The folder is created (mode 0700) when missing.
    explicit FileRegistryStore(std::string folder);

    RegistryTree Load(RegistryRoot root) override;
    bool Commit(RegistryRoot root, const std::vector<RegistryChange>& changes) override;

    std::string FileOf(RegistryRoot root) const;
    static std::string DefaultFolder();

  private:
    std::string folder_;
};

}  // namespace glimmerbox
