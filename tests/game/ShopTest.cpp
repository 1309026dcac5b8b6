/*
 * Plays the in-game shop through PurchaseFixture: scripted finger input goes in, frames are
 * stepped, and the tests read back cards, coins, buildings and the counts of placement starts and
 * completions. They cover dealing, the price check at the press, payment at the release, and the
 * blocking of cards during a placement. Timing matters, as a placement can end while the pressed
 * card is still shrinking. The purchase and blocking tests first wait 0.6 s, by when three cards
 * are dealt (at 0, 0.2 and 0.4 s) and fully grown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/tween/Tweens.h"
#include "tests/game/PlacementFixture.h"

using engine::Ref;
using engine::Vector3;

namespace {

// Tests the condition before each step and once more after the last. It returns false at the
// limit, so a small limit also proves that something happened quickly.
bool StepUntil(PurchaseFixture& f, const std::function<bool()>& done, int frames = 200) {
    for (int i = 0; i < frames; ++i) {
        if (done()) return true;
        f.Step();
    }
    return done();
}

// The scale is animated, so it is compared with a small tolerance rather than exactly.
bool AtFullSize(const BuildingCard& card) {
    return Vector3::Distance(card.transform().localScale, Vector3::one()) < 1e-4f;
}

// Press a card and keep the finger down where it pressed.
void PressAndHold(PurchaseFixture& f, const BuildingCard& card) {
    // With no up event the placement stays open, and the caller sees the state between press and
    // release.
    f.Script({{0, "down", PurchaseFixture::CardCenter(card)}});
    f.Step(2);
}

}  // namespace

TEST(ShopDealing, DealsOneCardEveryFifthOfASecondUpToTheCount) {
    for (int count : {0, 1, 3}) {
        SCOPED_TRACE(count);
        PurchaseFixture f({.buildingCount = count});
        // The shop's first frame deals card 0; card i comes 0.2 s x i later.
        struct Look {
            float at;  // seconds after the first frame
            int shown;
        };
        // Card 1 is due at 0.2 s and card 2 at 0.4 s, and the looks fall clear of those times. For
        // a count of 1, the look at 0.25 s expects min(2, 1) = 1 card.
        const Look looks[] = {{0, 1}, {0.1f, 1}, {0.25f, 2}, {0.3f, 2}, {0.45f, 3}, {1.0f, 3}};
        f.Step();
        float now = 0;
        for (const Look& l : looks) {
            // The look times are absolute, so step just the difference: from 0.1 to 0.25 is 0.15
            // s.
            f.StepSeconds(l.at - now);
            now = l.at;
            EXPECT_EQ(static_cast<int>(f.ShownCards().size()), std::min(l.shown, count)) << "at " << l.at;
        }
        EXPECT_EQ(f.EffectsHeard("card"), count);
        for (const Ref<BuildingCard>& card : f.ShownCards()) {
            EXPECT_TRUE(AtFullSize(*card));
            EXPECT_EQ(card->BuildingCost(), 10);
            EXPECT_TRUE(card->transform().IsChildOf(*f.store->BuildingCardParent()));
        }
    }
}

TEST(ShopDealing, ADealtCardPopsInOverAFewFrames) {
    PurchaseFixture f({.buildingCount = 1});
    f.Step();
    const Ref<BuildingCard> card = f.ShownCards().at(0);
    // Right after the deal the card is still under half size; 0.17 s later its growth must be
    // over.
    EXPECT_LT(card->transform().localScale.x, 0.5f);
    f.StepSeconds(0.17f);
    EXPECT_TRUE(AtFullSize(*card));
}

TEST(ShopPurchase, ABalanceEqualToTheCostIsEnough) {
    struct Case {
        const char* name;
        int coins;
        bool starts;
    };
    const Case cases[] = {{"coins equal to the cost", 25, true}, {"one coin short", 24, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseFixture f({.coins = c.coins, .buildingCount = 3, .cost = 25});
        f.StepSeconds(0.6f);
        const Ref<BuildingCard> card = f.ShownCards().at(1);
        PressAndHold(f, *card);
        // Longer than the card's 0.15 s shrink, so an accepted card is already hidden here.
        f.StepSeconds(0.2f);
        EXPECT_EQ(f.placementStarts, c.starts ? 1 : 0);
        EXPECT_EQ(static_cast<bool>(f.BuildingInPlacement()), c.starts);
        EXPECT_EQ(card->gameObject().activeSelf(), !c.starts) << "the pressed card shrinks away";
        EXPECT_EQ(f.ToastShown(), !c.starts);
        if (!c.starts) {
            EXPECT_EQ(f.ToastText(), "Not enough Coins");
            EXPECT_TRUE(AtFullSize(*card));
        }
        EXPECT_EQ(f.Coins(), c.coins) << "nothing is paid at the press";
        // The hidden card is not replaced while its building is still held, which leaves two of
        // three.
        EXPECT_EQ(f.ShownCards().size(), c.starts ? 2u : 3u);
    }
}

TEST(ShopBlocking, OneBuildingAtATimeAndTheOthersFreeOnceItIsReleased) {
    PurchaseFixture f({.coins = 100, .buildingCount = 3});
    f.StepSeconds(0.6f);
    // Taken before the press and kept, because ShownCards() leaves out a card once it is hidden.
    auto cards = f.ShownCards();
    ASSERT_EQ(cards.size(), 3u);
    // The finger ends on an enemy cell, where the building cannot stay, so it is sent back to its
    // card.
    f.Script({{0, "down", PurchaseFixture::CardCenter(*cards[0])},
              {0.1, "move", f.FingerFor(*f.enemyCell), 0.1},
              {0.4, "up", std::nullopt}});
    f.Step(3);
    ASSERT_EQ(f.placementStarts, 1);
    for (const auto& card : cards) EXPECT_TRUE(card->IsPlacementStarted());
    // A second finger on another card, and the pressed card while it shrinks: both refused.
    cards[1]->OnBuyButtonClicked();
    cards[0]->OnBuyButtonClicked();
    EXPECT_EQ(f.placementStarts, 1);
    EXPECT_EQ(f.Buildings().size(), 1u);

    ASSERT_TRUE(StepUntil(f, [&] { return f.placementCompletes == 1; }));
    for (const auto& card : cards) EXPECT_FALSE(card->IsPlacementStarted());
    // While the returned building flies back, the other cards already accept presses; its own stays hidden.
    cards[0]->OnBuyButtonClicked();
    // Still 1, because card 0 is refused while its own building is on the way back; the press on
    // card 2 then makes it 2.
    EXPECT_EQ(f.placementStarts, 1);
    cards[2]->OnBuyButtonClicked();
    EXPECT_EQ(f.placementStarts, 2);
    EXPECT_FALSE(cards[0]->gameObject().activeSelf());
    f.StepSeconds(0.5f);
    EXPECT_TRUE(cards[0]->gameObject().activeSelf());
    EXPECT_TRUE(AtFullSize(*cards[0]));
    // Starting two placements has cost nothing, since payment waits for a successful release.
    EXPECT_EQ(f.Coins(), 100);
}

TEST(ShopBlocking, ASecondTapOnACardWhoseBuildingFliesBackIsIgnored) {
    PurchaseFixture f({.coins = 100, .buildingCount = 3, .platform = engine::PlatformKind::Android});
    f.StepSeconds(0.6f);
    const Ref<BuildingCard> card = f.ShownCards().at(0);
    // A tap without a move: the building flies back at once, while the card still shrinks.
    f.Script({{0, "down", PurchaseFixture::CardCenter(*card)}, {0.03, "up", std::nullopt}});
    // The limit of 10 frames keeps this inside the shrink, which the next check relies on.
    ASSERT_TRUE(StepUntil(
        f, [&] { return f.placementCompletes == 1; }, 10));
    ASSERT_TRUE(card->gameObject().activeSelf()) << "still shrinking";
    card->OnBuyButtonClicked();
    EXPECT_EQ(f.placementStarts, 1);
    f.StepSeconds(0.6f);
    // The ignored tap must leave neither a hidden card nor a stray building behind.
    EXPECT_EQ(f.ShownCards().size(), 3u);
    EXPECT_TRUE(AtFullSize(*card));
    EXPECT_EQ(f.Buildings().size(), 0u);
}

TEST(ShopPurchase, PaysAtTheReleaseAndDealsANewCardAtOnce) {
    PurchaseFixture f({.coins = 100, .buildingCount = 3, .cost = 30});
    f.StepSeconds(0.6f);
    auto before = f.ShownCards();
    f.DragCardTo(*before[1], f.FingerFor(*f.freeCell));
    ASSERT_TRUE(StepUntil(f, [&] { return f.placementCompletes == 1; }));
    // 100 - 30 = 70, in memory and in the save alike, by the time the placement completes.
    EXPECT_EQ(f.Coins(), 70);
    EXPECT_EQ(f.SavedCoins(), 70);
    auto after = f.ShownCards();
    ASSERT_EQ(after.size(), 3u);
    // Three sounds from the opening deal and one for the replacement card.
    EXPECT_EQ(f.EffectsHeard("card"), 4);
    EXPECT_FALSE(f.Buildings().at(0)->IsActive()) << "paid before the snap ends";
    f.StepSeconds(0.3f);
    EXPECT_TRUE(f.Buildings().at(0)->IsActive());
    for (const auto& card : f.ShownCards()) EXPECT_TRUE(AtFullSize(*card));
}

TEST(ShopPurchase, AQuickPurchaseNeverHidesTheNextCard) {
    for (int count : {1, 3}) {
        SCOPED_TRACE(count);
        PurchaseFixture f({.coins = 1000, .buildingCount = count});
        f.StepSeconds(0.6f);
        GridCellComponent* targets[] = {f.freeCell, f.freeCell2};
        for (GridCellComponent* cell : targets) {
            const Ref<BuildingCard> card = f.ShownCards().at(0);
            // Released well within the card's 0.15 s shrink.
            f.Script({{0, "down", PurchaseFixture::CardCenter(*card)},
                      {0.02, "move", f.FingerFor(*cell)},
                      {0.06, "up", std::nullopt}});
            // The fixture lives through both purchases, so the target is counted from the current
            // number: 1, then 2.
            const int done = f.placementCompletes + 1;
            ASSERT_TRUE(StepUntil(
                f, [&] { return f.placementCompletes == done; }, 8));
            ASSERT_TRUE(engine::Tweens::IsTweening(card->transform()) || card->gameObject().activeSelf());
            if (count == 1) {
                // The pool hands the very card back at once: the race the shrink's late end would lose.
                EXPECT_TRUE(f.ShownCards().at(0).IsSameAs(card));
            }
            // Past the end of the shrink: had it still acted on the newly dealt card, that card
            // would now be hidden or too small.
            f.StepSeconds(0.5f);
            const auto shown = f.ShownCards();
            ASSERT_EQ(static_cast<int>(shown.size()), count);
            for (const auto& c : shown) EXPECT_TRUE(AtFullSize(*c));
        }
        // Two buildings at the default cost of 10: 1000 - 20 = 980.
        EXPECT_EQ(f.Coins(), 980);
        EXPECT_EQ(f.freeCell->GetBuilding()->IsActive(), true);
        EXPECT_EQ(f.freeCell2->GetBuilding()->IsActive(), true);
    }
}
