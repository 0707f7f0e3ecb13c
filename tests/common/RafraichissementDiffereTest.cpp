#include "common/RafraichissementDiffere.h"

#include <gtest/gtest.h>

// Outside a run each change refreshes at once; during a run every change waits and the run's end
// refreshes once, or not at all when nothing asked; a run begun inside another ends both.
TEST(RafraichissementDiffereTest, UnRafraichissementParSuiteDeChangements) {
    int rafraichis = 0;
    RafraichissementDiffere r([&] { ++rafraichis; });
    auto changer = [&] {
        if (!r.differer())
            ++rafraichis;
    };

    changer();
    EXPECT_EQ(rafraichis, 1);
    {
        const auto suspension = r.suspendre();
        changer();
        changer();
        changer();
        EXPECT_EQ(rafraichis, 1);
    }
    EXPECT_EQ(rafraichis, 2);
    { const auto suspension = r.suspendre(); }
    EXPECT_EQ(rafraichis, 2);
    {
        const auto dehors = r.suspendre();
        changer();
        {
            const auto dedans = r.suspendre();
            changer();
        }
        EXPECT_EQ(rafraichis, 3);
        changer();
        EXPECT_EQ(rafraichis, 4);
    }
    EXPECT_EQ(rafraichis, 4);
}
