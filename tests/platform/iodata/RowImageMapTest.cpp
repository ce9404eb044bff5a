// The index of kept row images against a std::map doing the same: a wrong answer here would
// make a save skip a change (an image found for the wrong ID) or re-read rows for nothing.
#include "iodata/RowImageMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

using namespace iodata;

namespace {

TRowImage ImageOf(const std::string& id, int version) {
    TRowImage image;
    image.AddText(id);
    image.AddInt(version);
    return image;
}

} // namespace

TEST(RowImageMap, AnswersAsAMapThroughInsertsReplacementsAndErasures) {
    TRowImageMap images;
    std::map<std::string, int> model;
    std::mt19937 random(7);
    // Decimal IDs as the bill allocates them, and a few texts as imported bills have.
    auto idOf = [](int n) { return n % 97 == 0 ? "K-" + std::to_string(n) : std::to_string(n); };
    for (int step = 0; step < 60000; ++step) {
        const std::string id = idOf(static_cast<int>(random() % 5000));
        switch (random() % 4) {
        case 0:
        case 1:
            images.Put(id, ImageOf(id, step));
            model[id] = step;
            break;
        case 2:
            images.Erase(id);
            model.erase(id);
            break;
        default: {
            const TRowImage* found = images.Find(id);
            auto it = model.find(id);
            ASSERT_EQ(found != nullptr, it != model.end()) << id << " at step " << step;
            if (found) {
                EXPECT_TRUE(*found == ImageOf(id, it->second)) << id;
            }
        }
        }
    }
    EXPECT_EQ(images.Size(), model.size());
    for (int n = 0; n < 5000; ++n) {
        const std::string id = idOf(n);
        auto it = model.find(id);
        const TRowImage* found = images.Find(id);
        ASSERT_EQ(found != nullptr, it != model.end()) << id;
        if (found) {
            EXPECT_TRUE(*found == ImageOf(id, it->second)) << id;
        }
    }
    images.Clear();
    EXPECT_EQ(images.Size(), 0u);
    EXPECT_EQ(images.Find("1"), nullptr);
}

TEST(RowImageMap, AKeptImageStaysWhereItIsWhileOtherIDsComeAndGo) {
    TRowImageMap images;
    TRowImage& first = images.Put("1", ImageOf("1", 1));
    for (int n = 2; n < 20000; ++n)
        images.Put(std::to_string(n), ImageOf(std::to_string(n), n));
    for (int n = 2; n < 20000; n += 2)
        images.Erase(std::to_string(n));
    EXPECT_EQ(images.Find("1"), &first);
    EXPECT_TRUE(first == ImageOf("1", 1));
    // Replacing keeps the place too; an empty image (no row) is kept as such.
    EXPECT_EQ(&images.Put("1", TRowImage()), &first);
    ASSERT_NE(images.Find("1"), nullptr);
    EXPECT_TRUE(images.Find("1")->Empty());
    EXPECT_EQ(images.Size(), 1u + 20000 / 2 - 1);
}
