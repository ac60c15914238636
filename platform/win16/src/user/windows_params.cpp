// Tokens for pointers in lParam (see windows_params.h). Tokens are issued in
// a stack, since the sends that carry them nest; the value marks them off
// from small integers that a caller may pass in lParam by mistake.
#include "user/windows_params.h"

#include <vector>

namespace win16::detail {

namespace {

constexpr LPARAM kTokenBase = 0x7E000000;

std::vector<PointerTarget>& LiveTargets()
{
    static std::vector<PointerTarget> targets;
    return targets;
}

}  // namespace

PointerParam::PointerParam(const void* pointer, std::size_t size)
    : m_token(kTokenBase + static_cast<LPARAM>(LiveTargets().size()))
{
    LiveTargets().push_back({const_cast<void*>(pointer), size});
}

PointerParam::~PointerParam()
{
    LiveTargets().pop_back();
}

std::optional<PointerTarget> ResolvePointerParam(LPARAM token)
{
    const std::vector<PointerTarget>& targets = LiveTargets();
    if (token < kTokenBase || token - kTokenBase >= static_cast<LPARAM>(targets.size()))
        return std::nullopt;
    return targets[static_cast<std::size_t>(token - kTokenBase)];
}

}  // namespace win16::detail
