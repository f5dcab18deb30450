#include "saver/trans/EffectFamilies.h"

#include <array>

namespace glimmerbox {

namespace {

constexpr std::array kFamilies = {
    EffectFamily{115, 116, RunFades},
};

}  // namespace

const EffectFamily* FindEffectFamily(int32_t effectId) {
    for (const EffectFamily& family : kFamilies) {
        if (effectId >= family.first && effectId <= family.last) {
            return &family;
        }
    }
    return nullptr;
}

}  // namespace glimmerbox
