#include "platform/headless/HeadlessPlatform.h"

namespace glimmerbox {

HeadlessPlatform::HeadlessPlatform(const HeadlessPlatformOptions& options)
    : clock_(options.now),
      loop_(clock_),
      display_(loop_, options.monitors),
      shell_(options.programPath, options.folderRoot),
      registry_(registryStore_) {
    services_.clock = &clock_;
    services_.loop = &loop_;
    services_.http = &http_;
    services_.display = &display_;
    services_.registry = &registry_;
    services_.shell = &shell_;
    services_.media = &media_;
    services_.dialogs = &dialogs_;
    services_.text = &text_;
}

// Workers still running hold on to the services: let them finish first.
HeadlessPlatform::~HeadlessPlatform() {
    loop_.DrainWorkers();
}

}  // namespace glimmerbox
