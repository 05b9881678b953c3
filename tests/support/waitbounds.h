#pragma once

// Included ahead of every test program's own code (see tests/CMakeLists.txt).
//
// A wait in a test ends on the event it waits for; its time limit only ends a
// wait that has gone wrong, and must never be a budget that a slow or busy
// machine misses while nothing is wrong. So every limit (the waits in
// support/webtestmain.h and every QTRY_* macro, with or without an explicit
// timeout) is stretched by QM_TEST_TIMEOUT_SCALE, 3 by default.

#include <QtGlobal>
#include <QtTest>

namespace qm::test {

// The limit actually used for a wait written with the given one.
qint64 generousBound(int timeoutMs);

} // namespace qm::test

#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout)                                                                   \
    const int qt_test_timeoutValue = int(qm::test::generousBound(timeout));                        \
    const int qt_test_step = qt_test_timeoutValue < 350 ? qt_test_timeoutValue / 7 + 1 : 50;       \
    { QTRY_LOOP_IMPL(expr, qt_test_timeoutValue, qt_test_step) }                                   \
    QTRY_TIMEOUT_DEBUG_IMPL(expr, qt_test_timeoutValue, qt_test_step)
