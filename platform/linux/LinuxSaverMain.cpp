// The run time's entry on Linux: the portable program with the developer tools.

#include <iostream>
#include <string>
#include <vector>

#include "platform/linux/MappedFiles.h"
#include "platform/linux/PictureMemory.h"
#include "saver/core/SaverProgram.h"
#include "saver/devtools/DeveloperTools.h"

int main(int argc, char** argv) {
    glimmerbox::SetUpPictureMemory();
    glimmerbox::SetFileViewOpener(glimmerbox::MapFileRange);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return glimmerbox::RunSaverProgram(arguments, &glimmerbox::SaverDeveloperTools(), std::cout,
                                       std::cerr);
}
