/*
 * Pins the numbers of the displacement simulation: SeedFields filling four grids from crt::rand,
 * StepFields advancing a wave over the interior, and PokeCentre and PokeNode pulling one node down
 * by 0.1. The fixture reseeds with 1 before each test, and the pointer-to-member table lets each
 * check walk all four grids alike. Expected values are exact wherever the code must give the same
 * bits, as when StepFields is compared with a reference step that visits the nodes in another
 * order.
 */
#include <sim/DisplacementField.h>

#include <platform/crt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

namespace {

using Grid = double[kFieldNodeCount];
using GridMember = Grid DisplacementField::*;

// Pairs a grid's name, used in failure traces, with a pointer to that grid inside the field.
struct NamedGrid {
    const char* name;
    GridMember grid;
};

// The two displacement grids come first, so the poke test can borrow the names of entries 0 and 1
// for its u and v axes.
constexpr NamedGrid kAllGrids[] = {
    {"uDisplacement", &DisplacementField::uDisplacement},
    {"vDisplacement", &DisplacementField::vDisplacement},
    {"uVelocity", &DisplacementField::uVelocity},
    {"vVelocity", &DisplacementField::vVelocity},
};

// True for nodes on the outer ring, which StepFields and PokeNode must leave exactly as seeded.
bool IsBorder(int row, int column) {
    return row == 0 || column == 0 || row == kFieldNodesPerSide - 1 ||
           column == kFieldNodesPerSide - 1;
}

// The generator is process-wide, so every test that seeds starts it afresh
// and does not depend on what ran before.
class DisplacementFieldTest : public testing::Test {
protected:
    void SetUp() override { crt::srand(1); }

    // Draws from wherever the generator stands, so two calls in a row give different fields; tests
    // that need seed 1's field call it first or reseed.
    static std::unique_ptr<DisplacementField> SeededField() {
        auto field = std::make_unique<DisplacementField>();
        SeedFields(*field);
        return field;
    }
};

struct SeededNode {
    int row;
    int column;
    double uDisplacement, vDisplacement, uVelocity, vVelocity;
};

TEST_F(DisplacementFieldTest, SeedsTheFirstNodesFromTheStartUpSequence) {
    // These match the first draws of seed 1 taken four to a node in grid order, each as (draw %
    // 100 − 50) × 0.0001: 41 gives −0.0009 and 26500 gives −0.0050, and node (0, 1) starts at the
    // fifth draw, 19169, giving +0.0019.
    constexpr SeededNode kNodes[] = {
        {0, 0, -0.0009, +0.0017, -0.0016, -0.0050},
        {0, 1, +0.0019, -0.0026, +0.0028, +0.0008},
    };
    const auto field = SeededField();
    for (const SeededNode& node : kNodes) {
        SCOPED_TRACE(testing::Message() << "node (" << node.row << ", " << node.column << ")");
        const int index = FieldIndex(node.row, node.column);
        EXPECT_DOUBLE_EQ(field->uDisplacement[index], node.uDisplacement);
        EXPECT_DOUBLE_EQ(field->vDisplacement[index], node.vDisplacement);
        EXPECT_DOUBLE_EQ(field->uVelocity[index], node.uVelocity);
        EXPECT_DOUBLE_EQ(field->vVelocity[index], node.vVelocity);
    }
}

TEST_F(DisplacementFieldTest, SeedsWholeMultiplesOfTheScaleFromMinus50To49) {
    const auto field = SeededField();
    for (const NamedGrid& named : kAllGrids) {
        SCOPED_TRACE(named.name);
        std::set<long> steps;
        for (double value : (*field).*named.grid) {
            // Rounds back to the whole step, e.g. −0.0037 to −37, so the exact check below can
            // require the value to be that step times 0.0001 to the last bit.
            const long step = std::lround(value * 10000.0);
            ASSERT_GE(step, -50);
            ASSERT_LE(step, 49);
            ASSERT_EQ(value, static_cast<double>(step) * 0.0001);
            steps.insert(step);
        }
        // 2,500 draws per grid reach every one of the 100 values.
        EXPECT_EQ(steps.size(), 100u);
    }
}

TEST_F(DisplacementFieldTest, SeedingIsTheSameOnEveryRun) {
    const auto first = SeededField();
    crt::srand(1);
    const auto second = SeededField();
    EXPECT_EQ(std::memcmp(first.get(), second.get(), sizeof(DisplacementField)), 0);
}

TEST_F(DisplacementFieldTest, SeedingDrawsExactlyTenThousandNumbersAndNeverReseeds) {
    for (int draw = 0; draw < 10000; ++draw) {
        static_cast<void>(crt::rand());
    }
    // The 10,001st draw after seed 1; after srand(1) and one seeding the next draw must equal it,
    // so SeedFields takes exactly 4 × 2,500 draws.
    const int drawAfterSeeding = crt::rand();

    crt::srand(1);
    const auto first = SeededField();
    EXPECT_EQ(crt::rand(), drawAfterSeeding);

    crt::srand(1);
    // A seeding that follows another must differ from one done alone, which shows SeedFields
    // continues the sequence rather than reseeding.
    static_cast<void>(SeededField());
    const auto second = SeededField();
    EXPECT_NE(std::memcmp(first.get(), second.get(), sizeof(DisplacementField)), 0);
}

TEST_F(DisplacementFieldTest, BorderNeverMovesUnderStepsAndPokes) {
    auto field = SeededField();
    const DisplacementField seeded = *field;
    for (int frame = 0; frame < 300; ++frame) {
        // Pokes on two frames of every three, 200 pokes in all, with a step on each of the 300
        // frames.
        if (frame % 3 != 2) {
            PokeCentre(*field);
        }
        StepFields(*field);
    }
    for (const NamedGrid& named : kAllGrids) {
        SCOPED_TRACE(named.name);
        for (int row = 0; row < kFieldNodesPerSide; ++row) {
            for (int column = 0; column < kFieldNodesPerSide; ++column) {
                if (IsBorder(row, column)) {
                    const int index = FieldIndex(row, column);
                    ASSERT_EQ(((*field).*named.grid)[index], (seeded.*named.grid)[index])
                        << "node (" << row << ", " << column << ")";
                }
            }
        }
    }
    // The waves did reach the interior.
    const int nextToBorder = FieldIndex(1, 1);
    // Without this the border check would also pass for a step that moved nothing.
    EXPECT_NE(field->uDisplacement[nextToBorder], seeded.uDisplacement[nextToBorder]);
}

TEST_F(DisplacementFieldTest, UniformDisplacementAtRestStaysUnchanged) {
    // Covers zero, both edges of the seeded range, and large and non-terminating values; v gets
    // the negated level so the two grids differ.
    constexpr double kLevels[] = {0.0, 0.0049, -0.005, 0.3, -1.25, 1.0 / 3.0, 12345.678};
    for (double level : kLevels) {
        SCOPED_TRACE(level);
        auto field = std::make_unique<DisplacementField>();
        std::fill(std::begin(field->uDisplacement), std::end(field->uDisplacement), level);
        std::fill(std::begin(field->vDisplacement), std::end(field->vDisplacement), -level);
        const DisplacementField before = *field;
        // Two steps, so the second starts from what the first wrote back; with velocities zero and
        // no neighbour differing, nothing may change.
        StepFields(*field);
        StepFields(*field);
        // Compared by value: a level of -0.0 may come back as +0.0.
        for (const NamedGrid& named : kAllGrids) {
            for (int index = 0; index < kFieldNodeCount; ++index) {
                ASSERT_EQ(((*field).*named.grid)[index], (before.*named.grid)[index])
                    << named.name << " " << index;
            }
        }
    }
}

struct NodeValue {
    int row;
    int column;
    double velocity;
    double displacement;
};

// All zero but one poke; the u and v grids must show the same numbers.
TEST_F(DisplacementFieldTest, OnePokeSpreadsToTheNeighboursStepByStep) {
    // Worked from a −0.1 pull at the centre: its velocity gains −0.4 × −0.1 = 0.04 and its
    // displacement becomes −0.1 + 0.1 × 0.04 = −0.096; each neighbour's velocity gains 0.1 × −0.1
    // = −0.01 and its displacement 0.1 × −0.01 = −0.001.
    constexpr NodeValue kAfterOneStep[] = {
        {25, 25, 0.04, -0.096},  {24, 25, -0.01, -0.001}, {26, 25, -0.01, -0.001},
        {25, 24, -0.01, -0.001}, {25, 26, -0.01, -0.001},
    };
    constexpr GridMember kVelocity[] = {&DisplacementField::uVelocity,
                                        &DisplacementField::vVelocity};
    constexpr GridMember kDisplacement[] = {&DisplacementField::uDisplacement,
                                            &DisplacementField::vDisplacement};

    auto field = std::make_unique<DisplacementField>();
    PokeCentre(*field);
    StepFields(*field);
    for (int axis = 0; axis < 2; ++axis) {
        SCOPED_TRACE(kAllGrids[axis].name);
        const Grid& velocity = (*field).*kVelocity[axis];
        const Grid& displacement = (*field).*kDisplacement[axis];
        int nonZero = 0;
        for (int index = 0; index < kFieldNodeCount; ++index) {
            // Counts nodes where either value left zero: the centre and its four neighbours, and
            // no more.
            nonZero += displacement[index] != 0.0 || velocity[index] != 0.0;
        }
        EXPECT_EQ(nonZero, 5);
        for (const NodeValue& node : kAfterOneStep) {
            const int index = FieldIndex(node.row, node.column);
            EXPECT_NEAR(velocity[index], node.velocity, 1e-15) << node.row << ", " << node.column;
            EXPECT_NEAR(displacement[index], node.displacement, 1e-15)
                << node.row << ", " << node.column;
        }
    }

    StepFields(*field);
    for (int axis = 0; axis < 2; ++axis) {
        SCOPED_TRACE(kAllGrids[axis].name);
        const Grid& displacement = (*field).*kDisplacement[axis];
        // The disturbance has reached every node within two steps of the
        // centre, and no other.
        for (int row = 0; row < kFieldNodesPerSide; ++row) {
            for (int column = 0; column < kFieldNodesPerSide; ++column) {
                // Manhattan distance at most 2, since each step carries a value one node further.
                const bool reached = std::abs(row - 25) + std::abs(column - 25) <= 2;
                EXPECT_EQ(displacement[FieldIndex(row, column)] != 0.0, reached)
                    << row << ", " << column;
            }
        }
        // From the first step's values the centre's velocity gains 0.1 × 4 × −0.001 − 0.4 × −0.096
        // = 0.038 to reach 0.078, so its displacement becomes −0.096 + 0.0078 = −0.0882.
        EXPECT_NEAR(displacement[FieldIndex(25, 25)], -0.0882, 1e-15);
    }
}

TEST_F(DisplacementFieldTest, EachPokeSubtractsATenthWithoutLimit) {
    // Counts up to 1000 show that no limit stops the pull.
    constexpr int kPokeCounts[] = {0, 1, 2, 7, 100, 1000};
    const int centre = FieldIndex(25, 25);
    for (int pokes : kPokeCounts) {
        SCOPED_TRACE(pokes);
        crt::srand(1);
        auto field = SeededField();
        const DisplacementField seeded = *field;
        for (int poke = 0; poke < pokes; ++poke) {
            PokeCentre(*field);
        }
        // Repeated subtraction rounds once per poke.
        const double tolerance = 1e-12 * (pokes + 1);
        // For 7 pokes the centre must sit 0.7 below its seeded value, within 8e-12.
        EXPECT_NEAR(field->uDisplacement[centre], seeded.uDisplacement[centre] - pokes * 0.1,
                    tolerance);
        EXPECT_NEAR(field->vDisplacement[centre], seeded.vDisplacement[centre] - pokes * 0.1,
                    tolerance);

        // Nothing else moves, velocities included.
        field->uDisplacement[centre] = seeded.uDisplacement[centre];
        field->vDisplacement[centre] = seeded.vDisplacement[centre];
        // With the two pulled values put back, the whole field must match the seeded copy byte for
        // byte.
        EXPECT_EQ(std::memcmp(field.get(), &seeded, sizeof(DisplacementField)), 0);
    }
}

TEST_F(DisplacementFieldTest, PokeNodePullsExactlyItsOwnInteriorNodeAndRefusesTheBorder) {
    struct Case {
        int row;
        int column;
        bool pulled;
    };
    // The interior spans rows and columns 1 to 48; the ring at 0 and 49, and −1 and 50 outside the
    // 50-node side, must all return false.
    constexpr Case kCases[] = {
        {25, 25, true},  {1, 1, true},    {48, 48, true},  {1, 48, true},   {10, 37, true},
        {0, 25, false},  {49, 25, false}, {25, 0, false},  {25, 49, false}, {0, 0, false},
        {49, 49, false}, {-1, 25, false}, {25, 50, false}, {50, 50, false},
    };
    const auto seeded = SeededField();
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.row << ", " << c.column);
        DisplacementField field = *seeded;
        EXPECT_EQ(PokeNode(field, c.row, c.column), c.pulled);
        if (c.pulled) {
            // The same subtraction as the centre pull, so the same bits.
            const int node = FieldIndex(c.row, c.column);
            EXPECT_EQ(field.uDisplacement[node], seeded->uDisplacement[node] - 0.1);
            EXPECT_EQ(field.vDisplacement[node], seeded->vDisplacement[node] - 0.1);
            field.uDisplacement[node] = seeded->uDisplacement[node];
            field.vDisplacement[node] = seeded->vDisplacement[node];
        }
        // Nothing else moves, velocities included; a refusal moves nothing.
        EXPECT_EQ(std::memcmp(&field, seeded.get(), sizeof(DisplacementField)), 0);
    }
}

// PokeCentre must act on node (25, 25); interleaving pulls with steps checks this over up to 100
// rounds, and the final EXPECT_NE makes sure the fields changed at all.
TEST_F(DisplacementFieldTest, PokeNodeAtTheCentreGivesTheCentrePullsNumbers) {
    constexpr int kPokeCounts[] = {1, 2, 7, 100};
    for (int pokes : kPokeCounts) {
        SCOPED_TRACE(pokes);
        const auto seeded = SeededField();
        DisplacementField byCentre = *seeded;
        DisplacementField byNode = *seeded;
        // Pulled and stepped alike for a while, the two fields stay equal bit for bit.
        for (int poke = 0; poke < pokes; ++poke) {
            PokeCentre(byCentre);
            EXPECT_TRUE(PokeNode(byNode, 25, 25));
            StepFields(byCentre);
            StepFields(byNode);
        }
        EXPECT_EQ(std::memcmp(&byCentre, &byNode, sizeof(DisplacementField)), 0);
        EXPECT_NE(std::memcmp(&byCentre, seeded.get(), sizeof(DisplacementField)), 0);
    }
}

// An independent step that visits the interior bottom-up, column by column,
// from right to left.
void StepInReverseColumnOrder(DisplacementField& field) {
    // Neighbours are read only from this start-of-step copy, so the visiting order cannot feed new
    // values into later nodes; StepFields must behave the same way for the bits to match.
    const DisplacementField start = field;
    // 0.1 for each of the four neighbours less 0.4 of the node, summed in this fixed order of
    // terms, since another order can round differently.
    auto laplacian = [](const Grid& s, int row, int column) {
        return 0.1 * s[FieldIndex(row + 1, column)] + 0.1 * s[FieldIndex(row, column + 1)] +
               0.1 * s[FieldIndex(row, column - 1)] + 0.1 * s[FieldIndex(row - 1, column)] -
               0.4 * s[FieldIndex(row, column)];
    };
    // From 48 down to 1 in both directions: the interior only, leaving the border untouched.
    for (int column = kFieldNodesPerSide - 2; column >= 1; --column) {
        for (int row = kFieldNodesPerSide - 2; row >= 1; --row) {
            const int index = FieldIndex(row, column);
            field.vVelocity[index] += laplacian(start.vDisplacement, row, column);
            // Displacement takes the velocity just updated, not the one from the start of the
            // step.
            field.vDisplacement[index] += 0.1 * field.vVelocity[index];
            field.uVelocity[index] += laplacian(start.uDisplacement, row, column);
            field.uDisplacement[index] += 0.1 * field.uVelocity[index];
        }
    }
}

TEST_F(DisplacementFieldTest, StepMatchesAReferenceVisitingInAnotherOrder) {
    auto field = SeededField();
    auto reference = std::make_unique<DisplacementField>(*field);
    // Twenty pulled frames, then forty free ones, checked after every step so the first step that
    // differs is the one reported.
    for (int frame = 0; frame < 60; ++frame) {
        if (frame < 20) {
            PokeCentre(*field);
            PokeCentre(*reference);
        }
        StepFields(*field);
        StepInReverseColumnOrder(*reference);
        ASSERT_EQ(std::memcmp(field.get(), reference.get(), sizeof(DisplacementField)), 0)
            << "after step " << frame;
    }
}

} // namespace
