#pragma once

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "base/Exceptions.h"

// Runs action and checks that it raises exactly the exception class E with
// the given message. Returns false (after a failure) when it does not.
template <class E, class F>
::testing::AssertionResult Raises(F&& action, const std::string& message) {
    try {
        action();
    } catch (const Exception& e) {
        if (typeid(e) != typeid(E))
            return ::testing::AssertionFailure() << "raised " << e.ClassName() << ": " << e.Message();
        if (e.Message() != message)
            return ::testing::AssertionFailure() << "message \"" << e.Message() << "\", expected \"" << message << '"';
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "nothing raised";
}
