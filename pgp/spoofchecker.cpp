// Loading ICU's spoof checker when it is first needed.
#include "spoofchecker.h"

#include <dlfcn.h>
#include <unicode/uspoof.h>
#include <unicode/uvernum.h>

#include <cstdint>

namespace pgpkw::kwpgp {

// ICU's C functions carry its version in their names (uspoof_open is
// uspoof_open_72): its header's macros make the names, and these turn them
// into strings for dlsym.
#define KWPGP_ICU_NAME(function) KWPGP_ICU_STRING(function)
#define KWPGP_ICU_STRING(name) #name

struct SpoofChecker::Functions {
    decltype(&uspoof_open) open = nullptr;
    decltype(&uspoof_setChecks) setChecks = nullptr;
    decltype(&uspoof_setRestrictionLevel) setRestrictionLevel = nullptr;
    decltype(&uspoof_check2UTF8) check = nullptr;
    decltype(&uspoof_getSkeletonUTF8) skeleton = nullptr;
};

namespace {

// The spoof checker is in ICU's i18n library, of the version that kwpgp was
// built with.
constexpr char kLibrary[] = "libicui18n.so." U_ICU_VERSION_SHORT;

template <typename Function>
bool Find(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// ICU's functions, or none when the library or one of them is missing. The
// library stays loaded for the rest of the process.
std::optional<SpoofChecker::Functions> LoadIcu()
{
    void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return std::nullopt;
    SpoofChecker::Functions icu;
    bool found = Find(library, KWPGP_ICU_NAME(uspoof_open), icu.open) &&
                 Find(library, KWPGP_ICU_NAME(uspoof_setChecks), icu.setChecks) &&
                 Find(library, KWPGP_ICU_NAME(uspoof_setRestrictionLevel), icu.setRestrictionLevel) &&
                 Find(library, KWPGP_ICU_NAME(uspoof_check2UTF8), icu.check) &&
                 Find(library, KWPGP_ICU_NAME(uspoof_getSkeletonUTF8), icu.skeleton);
    if (!found)
        return std::nullopt;
    return icu;
}

// Latin with one other script (not Cyrillic or Greek, whose letters pass
// for Latin ones), no invisible characters, digits of one system only.
USpoofChecker* MakeChecker(const SpoofChecker::Functions& icu)
{
    UErrorCode error = U_ZERO_ERROR;
    USpoofChecker* checker = icu.open(&error);
    if (U_FAILURE(error) || checker == nullptr)
        return nullptr;
    icu.setChecks(checker, USPOOF_RESTRICTION_LEVEL | USPOOF_INVISIBLE | USPOOF_MIXED_NUMBERS, &error);
    icu.setRestrictionLevel(checker, USPOOF_MODERATELY_RESTRICTIVE);
    // Made once and kept for the process, as ICU keeps its data.
    return U_FAILURE(error) ? nullptr : checker;
}

}  // namespace

const SpoofChecker* SpoofChecker::Get()
{
    static const std::optional<Functions> icu = LoadIcu();
    static const std::optional<SpoofChecker> checker = []() -> std::optional<SpoofChecker> {
        USpoofChecker* made = icu ? MakeChecker(*icu) : nullptr;
        if (made == nullptr)
            return std::nullopt;
        return SpoofChecker(&*icu, made);
    }();
    return checker ? &*checker : nullptr;
}

bool SpoofChecker::FindsFault(std::string_view text) const
{
    UErrorCode error = U_ZERO_ERROR;
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t found = m_icu->check(static_cast<USpoofChecker*>(m_checker), text.data(), length, nullptr, &error);
    return found != 0 || U_FAILURE(error);
}

std::optional<std::string> SpoofChecker::Skeleton(std::string_view text) const
{
    auto* checker = static_cast<USpoofChecker*>(m_checker);
    const auto length = static_cast<std::int32_t>(text.size());
    UErrorCode error = U_ZERO_ERROR;
    std::int32_t needed = m_icu->skeleton(checker, 0, text.data(), length, nullptr, 0, &error);
    if (error != U_BUFFER_OVERFLOW_ERROR || needed <= 0)
        return std::nullopt;
    std::string skeleton(static_cast<std::size_t>(needed), '\0');
    error = U_ZERO_ERROR;
    needed = m_icu->skeleton(checker, 0, text.data(), length, skeleton.data(), needed, &error);
    if (U_FAILURE(error))
        return std::nullopt;
    skeleton.resize(static_cast<std::size_t>(needed));
    return skeleton;
}

}  // namespace pgpkw::kwpgp
