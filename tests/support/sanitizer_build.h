#pragma once

// VORTIXA_UNDER_ASAN is defined in builds with AddressSanitizer (unoptimized in the test script), where tests that
// compare against the slow reference recognizer run fewer cases.
#if defined(__SANITIZE_ADDRESS__)
#define VORTIXA_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORTIXA_UNDER_ASAN 1
#endif
#endif
