#pragma once

#include <gtest/gtest.h>

#include <string>

// Names the instances of a table-driven test after the `name` field of their case, so
// that a failure reads "Table/TiAsChi" rather than "Table/3":
//   INSTANTIATE_TEST_SUITE_P(Table, SomeTest, testing::ValuesIn(kCases), caseName);
inline constexpr auto caseName = [](const auto &info) { return std::string(info.param.name); };
