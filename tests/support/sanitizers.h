// Whether this build runs under AddressSanitizer, for the few checks whose figures its shadow
// memory changes. g++ defines __SANITIZE_ADDRESS__, clang answers __has_feature.
#pragma once

namespace kaskom::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace kaskom::test
