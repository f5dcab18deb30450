#pragma once
// The Windows registry itself. Texts are the program's Windows-1252 bytes, converted to and from
// the registry's UTF-16 with that code page whatever the system's own code page is.
//
// A key's changes wait in the key until Flush or its destruction and then reach the registry in
// the order they were made, as the other platforms' stores do. Reads see those pending changes
// over the registry's current contents; the registry offers no snapshot of a key, so a value
// another process changes meanwhile is seen at once.

#include "platform/Registry.h"

namespace glimmerbox {

class Win32Registry : public Registry {
  public:
    std::unique_ptr<RegistryKey> Open(RegistryRoot root, std::string_view path,
                                      KeyAccess access) override;
};

}  // namespace glimmerbox
