#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <typeinfo>

#include "base/Exceptions.h"

// Runs action and checks that it raises exactly the exception class E with
// the given message; then hands the exception to check for what else it
// carries (a reply code, an error number). Use as
// EXPECT_TRUE(Raises<E>(action, message)).
template <class E, class F, class C>
::testing::AssertionResult Raises(F&& action, const std::string& message, C&& check) {
    try {
        action();
    } catch (const Exception& e) {
        if (typeid(e) != typeid(E))
            return ::testing::AssertionFailure() << "raised " << e.ClassName() << ": " << e.Message();
        if (e.Message() != message)
            return ::testing::AssertionFailure() << "message \"" << e.Message() << "\", expected \"" << message << '"';
        check(static_cast<const E&>(e));
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "nothing raised";
}

template <class E, class F>
::testing::AssertionResult Raises(F&& action, const std::string& message) {
    return Raises<E>(std::forward<F>(action), message, [](const E&) {});
}

// Raises<E>, and the exception came at least atLeast seconds after the
// action's start and less than below.
template <class E, class F>
::testing::AssertionResult RaisesAfter(F&& action, const std::string& message, double atLeast, double below) {
    const auto start = std::chrono::steady_clock::now();
    auto raised = Raises<E>(std::forward<F>(action), message);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!raised) return raised;
    if (seconds < atLeast || seconds >= below)
        return ::testing::AssertionFailure() << "raised after " << seconds << " s";
    return ::testing::AssertionSuccess();
}
