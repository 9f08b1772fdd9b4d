// Marks a test, or the rest of one, that checks an answer of our Linux layer
// which the system gives differently or not at all; `reason` says which. On
// Windows the test is reported as skipped with that reason.
#ifndef ORVIK_TESTS_SUPPORT_LINUX_ONLY_H
#define ORVIK_TESTS_SUPPORT_LINUX_ONLY_H

#include <gtest/gtest.h>

#ifdef _WIN32
#define ORVIK_LINUX_ONLY(reason) GTEST_SKIP() << "Linux only: " << (reason)
#else
#define ORVIK_LINUX_ONLY(reason) static_cast<void>(0)
#endif

#endif
