#pragma once
// An entry's unpacked bytes a block at a time, for hashing every entry of a package. The rules
// and results are those of the run time's ExtractInBlocks; only the inflater differs: ISA-L's,
// which unpacks the long runs a hostile entry is made of several times faster than zlib's (a
// 2 GB entry in under a second instead of six), and ordinary entries about twice as fast.

#include <string>

#include "saver/package/EntryExtraction.h"

namespace glimmerbox::sspack {

ExtractResult ReadEntryBlocks(const std::string& programPath, const EntryLocation& entry,
                              const EntryBlockReader& take);

}  // namespace glimmerbox::sspack
