#pragma once

#include <gtest/gtest.h>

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
