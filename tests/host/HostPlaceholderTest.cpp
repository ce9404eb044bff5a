/*
 * Registers a single GoogleTest case that succeeds without checking anything.
 */
#include <gtest/gtest.h>
TEST(Exports, Placeholder) { SUCCEED(); }
