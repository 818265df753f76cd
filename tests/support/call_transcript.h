// Views of a call transcript ("object->Method(arguments)" lines), so that a
// test checks the part of it that it is about: the order of some calls, the
// calls one object received, or the arguments one call was given.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Calls = std::vector<std::string>;

// Each call without its arguments: "rmDevice->SetShades(16)" gives
// "rmDevice->SetShades".
inline Calls Methods(const Calls& calls) {
    Calls methods;
    for (const std::string& call : calls)
        methods.push_back(call.substr(0, call.find('(')));
    return methods;
}

// The calls made on one object, in order, arguments included.
inline Calls CallsOn(const Calls& calls, const std::string& object) {
    Calls on;
    const std::string prefix = object + "->";
    for (const std::string& call : calls)
        if (call.rfind(prefix, 0) == 0)
            on.push_back(call);
    return on;
}

// The argument text of every call of `method` ("object->Method"), in order.
inline Calls ArgumentsOf(const Calls& calls, const std::string& method) {
    Calls arguments;
    const std::string open = method + "(";
    for (const std::string& call : calls)
        if (call.rfind(open, 0) == 0 && call.back() == ')')
            arguments.push_back(call.substr(open.size(), call.size() - open.size() - 1));
    return arguments;
}

// Whether `expected` appear in `calls` in this order; other calls may come
// between them.
inline ::testing::AssertionResult AppearInOrder(const Calls& calls, const Calls& expected) {
    auto next = calls.begin();
    for (const std::string& wanted : expected) {
        next = std::find(next, calls.end(), wanted);
        if (next == calls.end()) {
            auto result = ::testing::AssertionFailure()
                          << "\"" << wanted << "\" missing or out of order in:";
            for (const std::string& call : calls)
                result << "\n  " << call;
            return result;
        }
        ++next;
    }
    return ::testing::AssertionSuccess();
}
