#include "playfield/ball.h"

#include <gtest/gtest.h>

TEST(Placeholder, Builds) {
    SUCCEED();
}
