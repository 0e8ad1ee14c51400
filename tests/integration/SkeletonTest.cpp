/*
 * Passes as soon as the test program builds and runs.
 */
#include <gtest/gtest.h>
TEST(IntegrationSkeleton, Builds) { SUCCEED(); }
