#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Names the instances of a table-driven test after the `name` field of their case, so
// that a failure reads "Table/TiAsChi" rather than "Table/3":
//   INSTANTIATE_TEST_SUITE_P(Table, SomeTest, testing::ValuesIn(kCases), caseName);
inline constexpr auto caseName = [](const auto &info) { return std::string(info.param.name); };

// Prints a case that has a printable `name` field by that name, where gtest shows a
// parameter ("GetParam() = TiAsChi" in a failure and in --gtest_list_tests) instead of
// its bytes. gtest calls PrintTo unqualified, so only argument-dependent lookup finds a
// printer of ours: the case tables live in each test file's unnamed namespace, and every
// unnamed namespace of one file is the same namespace, so the printer is defined there.
namespace {

template<typename Case>
    requires requires(const Case &c, std::ostream &os) { os << c.name; }
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

} // namespace
