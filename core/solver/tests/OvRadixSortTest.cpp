/*
 * Runs the serial, parallel and in-place radix sorts, the k-way merge and the parallel memcpy on
 * small fixed inputs and on seeded random data. The random cases take their expected order from
 * std::sort or std::stable_sort over a copy of the same input. A triplet's value holds its
 * insertion index, so comparing values after a sort shows whether equal keys kept their order. The
 * LSD sorts move the data between the array and a scratch buffer on each pass, so the parity of
 * the pass count and the copy-back flag decide where the result lies, and several tests check the
 * returned pointer for that.
 */
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <random>
#include <vector>

#include "SolverTestSupport.h"
#include "solver/OvRadixSort.h"

namespace {

std::vector<unsigned> randomValues(size_t n, unsigned seed, unsigned maxValue = 0xffffffffu)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<unsigned> dist(0, maxValue);
    std::vector<unsigned> v(n);
    for (auto& x : v)
        x = dist(gen);
    return v;
}

// Triplets whose value records the insertion order, to check stability.
std::vector<Triplet> randomTriplets(size_t n, int maxIndex, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(0, maxIndex);
    std::vector<Triplet> t;
    t.reserve(n);
    for (size_t i = 0; i < n; ++i)
        t.emplace_back(dist(gen), dist(gen), double(i));
    return t;
}

// The argument is a copy, so the caller can still sort its own data. std::stable_sort leaves equal
// triplets in insertion order, which makes it the reference for the stable sorts.
std::vector<Triplet> stableSorted(std::vector<Triplet> t)
{
    std::stable_sort(t.begin(), t.end());
    return t;
}

// actual is a bare pointer and must hold at least expected.size() triplets. Pass checkValues as
// false for a sort that may reorder equal keys. A failed ASSERT leaves only this helper, so the
// calling test goes on.
void expectSameTriplets(const std::vector<Triplet>& expected, const Triplet* actual, bool checkValues)
{
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(expected[i].key(), actual[i].key()) << "at " << i;
        if (checkValues) {
            ASSERT_EQ(expected[i].value(), actual[i].value()) << "at " << i;
        }
    }
}

} // namespace

TEST(OvRadixSort, SmallLsdExampleInTwoPasses)
{
    // Three key bits in digits of two make two passes: the low two bits give 5, 5, 1, 3, then the
    // top bit gives 1, 3, 5, 5. An even count of passes ends in v.
    std::vector<unsigned> v{5, 3, 5, 1};
    unsigned* result = OvLsdRadixSort(v.data(), v.size(), nullptr, true, 2, 3, 0);
    EXPECT_EQ(result, v.data());
    EXPECT_EQ(v, (std::vector<unsigned>{1, 3, 5, 5}));
}

TEST(OvRadixSort, OddPassCountWithoutCopyBackEndsInScratch)
{
    std::vector<unsigned> v{5, 3, 5, 1};
    std::vector<unsigned> scratch(4);
    // Three passes of one bit: the data holds the order after two of them.
    unsigned* result = OvLsdRadixSort(v.data(), v.size(), scratch.data(), false, 1, 3, 0);
    // The passes go v to scratch, scratch to v, v to scratch, so with copy-back off the caller
    // must read the returned pointer, not v.
    EXPECT_EQ(result, scratch.data());
    EXPECT_EQ(scratch, (std::vector<unsigned>{1, 3, 5, 5}));
    EXPECT_EQ(v, (std::vector<unsigned>{5, 5, 1, 3}));  // sorted by the low two bits, stable
}

TEST(OvRadixSort, TrivialInputsAreLeftAlone)
{
    unsigned one = 7;
    EXPECT_EQ(OvLsdRadixSort(&one, 1, nullptr, true, 8, 32, 0), &one);
    EXPECT_EQ(OvPLsdRadixSort<unsigned>(nullptr, 0, nullptr, true, 4, 8, 32, 0), nullptr);
    std::vector<unsigned> v{3, 1, 2};
    EXPECT_EQ(OvLsdRadixSort(v.data(), 3, nullptr, true, 8, 0, 0), v.data());
    EXPECT_EQ(v, (std::vector<unsigned>{3, 1, 2}));
}

TEST(OvRadixSort, DigitWidthRule)
{
    // These widths fit the fewest passes of at most 12 bits, with bits / passes rounded up: 25
    // bits need three passes and 25 / 3 gives 9, 64 bits need six and give 11.
    const std::vector<std::pair<unsigned, unsigned>> cases{
        {0, 0}, {1, 1}, {12, 12}, {13, 7}, {24, 12}, {25, 9}, {27, 9}, {36, 12}, {42, 11}, {59, 12}, {64, 11}};
    for (const auto& c : cases)
        EXPECT_EQ(OvRadixDigitWidth(c.first), c.second) << c.first << " bits";
}

TEST(OvRadixSort, ValuesAgainstStdSortForEdgeSizes)
{
    for (size_t n : {size_t(2), size_t(5), size_t(127), size_t(128), size_t(1023), size_t(1024), size_t(20000)}) {
        const auto data = randomValues(n, unsigned(n));
        auto expected = data;
        std::sort(expected.begin(), expected.end());

        auto serial = data;
        // Digits of 11 bits cover 32 in three passes, an odd count, so serial holds the result
        // only because copy-back is on.
        OvLsdRadixSort(serial.data(), n, nullptr, true, 11, 32, 0);
        EXPECT_EQ(serial, expected) << "serial, n = " << n;

        for (int threads : {0, 1, 3, 4, 8}) {
            auto parallel = data;
            OvPLsdRadixSort(parallel.data(), n, nullptr, true, threads, 8, 32, 0);
            EXPECT_EQ(parallel, expected) << "parallel, n = " << n << ", threads " << threads;
        }

        auto inPlace = data;
        OvSkaRadixSort(inPlace.data(), n);
        EXPECT_EQ(inPlace, expected) << "in place, n = " << n;
    }
}

TEST(OvRadixSort, FiveElementsOverFourThreads)
{
    // Parts of 1, 1, 1 and 2 elements; the remainder must not be lost.
    std::vector<unsigned> v{9, 7, 5, 3, 1};
    OvPLsdRadixSort(v.data(), v.size(), nullptr, true, 4, 4, 4, 0);
    EXPECT_EQ(v, (std::vector<unsigned>{1, 3, 5, 7, 9}));
}

TEST(OvRadixSort, InPlaceSortOfFewTopBytes)
{
    // 1000 values with 3 distinct top bytes take the American flag loop first.
    std::vector<unsigned> v = randomValues(1000, 11, 0xffffff);
    // The random values stop at 0xffffff, so the top byte is free and the OR sets it to 0, 1 or 2.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] |= unsigned(i % 3) << 24;
    auto expected = v;
    std::sort(expected.begin(), expected.end());
    OvSkaRadixSort(v.data(), v.size());
    EXPECT_EQ(v, expected);
}

TEST(OvRadixSort, TripletExampleFromEverySort)
{
    const std::vector<Triplet> input{Triplet(2, 1, 0.0), Triplet(1, 7, 1.0), Triplet(2, 0, 2.0), Triplet(1, 7, 3.0)};
    const std::vector<std::pair<int, int>> expected{{1, 7}, {1, 7}, {2, 0}, {2, 1}};
    auto check = [&](const Triplet* t, const char* which) {
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(t[i].ptr(), expected[i].first) << which;
            EXPECT_EQ(t[i].index(), expected[i].second) << which;
        }
    };
    auto a = input;
    check(OvLsdRadixSort(a.data(), 4, nullptr, true, 4, 64, 0), "lsd");
    EXPECT_EQ(a[0].value(), 1.0);  // stable: the first (1, 7) first
    auto b = input;
    check(OvPLsdRadixSort(b.data(), 4, nullptr, true, 2, 5, 64, 0), "parallel lsd");
    auto c = input;
    check(OvPLsdRadixSortTriplets<1>(c.data(), 4, 7, nullptr, true, 3, 0), "triplets");
    auto d = input;
    OvSkaRadixSort(d.data(), 4);
    check(d.data(), "in place");
}

TEST(OvRadixSort, TripletDriverAgainstStableSort)
{
    // maxIndex 1000 sorts in two stages of one pass; 10^8 sorts the whole key.
    for (int maxIndex : {1, 1000, 100000000}) {
        for (int threads : {1, 3, 8}) {
            auto data = randomTriplets(20000, maxIndex, unsigned(maxIndex + threads));
            const auto expected = stableSorted(data);
            Triplet* result = OvPLsdRadixSortTriplets<1>(data.data(), data.size(), maxIndex, nullptr, true, threads, 0);
            ASSERT_EQ(result, data.data());
            // With maxIndex 1 there are at most four different keys among 20000 triplets, so equal
            // keys abound and comparing the values is a strict test of stability.
            expectSameTriplets(expected, result, true);
        }
    }
}

TEST(OvRadixSort, TripletDriverWithCallerScratch)
{
    auto data = randomTriplets(5000, 1000, 3);
    const auto expected = stableSorted(data);
    // Indices up to 1000 take one pass a stage, data to scratch and back to data, so the result is
    // in data though copy-back is off.
    std::vector<Triplet> scratch(data.size());
    Triplet* result = OvPLsdRadixSortTriplets<1>(data.data(), data.size(), 1000, scratch.data(), false, 2, 0);
    EXPECT_EQ(result, data.data());  // both stages make the same number of passes
    expectSameTriplets(expected, result, true);
}

TEST(OvRadixSort, ParallelSortsInsideAnotherParallelRegion)
{
    // Nested regions get a team of one: every part must still be sorted.
    const auto values = randomValues(50000, 5);
    auto expectedValues = values;
    std::sort(expectedValues.begin(), expectedValues.end());
    auto triplets = randomTriplets(50000, 100000000, 6);
    const auto expectedTriplets = stableSorted(triplets);
    std::vector<unsigned> sortedValues[2];
    std::vector<Triplet> sortedTriplets[2];
#pragma omp parallel num_threads(2)
    {
        const int t = omp_get_thread_num();
        sortedValues[t] = values;
        OvPLsdRadixSort(sortedValues[t].data(), values.size(), nullptr, true, 8, 8, 32, 0);
        sortedTriplets[t] = triplets;
        OvPLsdRadixSortTriplets<1>(sortedTriplets[t].data(), triplets.size(), 100000000, nullptr, true, 8, 0);
    }
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(sortedValues[t], expectedValues);
        expectSameTriplets(expectedTriplets, sortedTriplets[t].data(), true);
    }
}

TEST(OvRadixSort, InPlaceTripletSortKeepsTheMultiset)
{
    auto data = randomTriplets(30000, 300, 9);
    const auto expected = stableSorted(data);
    OvSkaRadixSort(data.data(), data.size());
    expectSameTriplets(expected, data.data(), false);
    double sum = 0.0, expectedSum = 0.0;
    for (size_t i = 0; i < data.size(); ++i) {
        sum += data[i].value();
        expectedSum += expected[i].value();
    }
    // The values are the whole numbers from 0 to 29999. Their sum, 449985000, is exact in a double
    // in whatever order they are added, so the exact comparison needs no tolerance.
    EXPECT_EQ(sum, expectedSum);
}

TEST(OvMergeKVectors, TwoArraysTakeTheSecondOnEqualKeys)
{
    const std::vector<Triplet> a0{Triplet(0, 1, 10.0), Triplet(0, 4, 11.0)};
    const std::vector<Triplet> a1{Triplet(0, 1, 20.0), Triplet(0, 2, 21.0)};
    std::vector<Triplet> out(4);
    OvMergeKVectors<Triplet>({a0.data(), a1.data()}, {2, 2}, out.data());
    // Key (0, 1) is in both arrays, and 20.0 from the second comes out before 10.0 from the first,
    // so the merge does not keep the order of the arrays for equal keys.
    const std::vector<double> order{20.0, 10.0, 21.0, 11.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i].value(), order[i]);
}

TEST(OvMergeKVectors, ThreeAndMoreArrays)
{
    const std::vector<unsigned> a{3}, b{1, 5}, c{2, 4};
    std::vector<unsigned> out(5);
    OvMergeKVectors<unsigned>({a.data(), b.data(), c.data()}, {1, 2, 2}, out.data());
    EXPECT_EQ(out, (std::vector<unsigned>{1, 2, 3, 4, 5}));

    std::vector<std::vector<unsigned>> parts;
    QVector<const unsigned*> pointers;
    QVector<quint64> counts;
    std::vector<unsigned> all;
    for (unsigned k = 0; k < 9; ++k) {
        parts.push_back(randomValues(100 + 37 * k, k + 1, 5000));
        std::sort(parts.back().begin(), parts.back().end());
        all.insert(all.end(), parts.back().begin(), parts.back().end());
    }
    for (const auto& p : parts) {
        pointers.append(p.data());
        counts.append(p.size());
    }
    std::sort(all.begin(), all.end());
    std::vector<unsigned> merged(all.size());
    OvMergeKVectors(pointers, counts, merged.data());
    EXPECT_EQ(merged, all);
}

TEST(OvParallelMemcpy, CopiesBelowAndAtTheThreshold)
{
    // One byte short of 10 MiB, 10 MiB itself and two bytes past it. Split over three threads,
    // 10485760 leaves one byte over, which must be copied too. For 0 the vectors are empty and
    // dst's pointer must still come back.
    for (quint64 bytes : {quint64(0), quint64(10485759), quint64(10485760), quint64(10485762)}) {
        std::vector<unsigned char> src(bytes), dst(bytes, 0);
        for (quint64 i = 0; i < bytes; ++i)
            src[i] = static_cast<unsigned char>(i * 7 + 3);
        EXPECT_EQ(OvParallelMemcpy(dst.data(), src.data(), bytes, 3, OvParallelMemcpyMinBytes), dst.data());
        EXPECT_TRUE(dst == src) << bytes << " bytes";
    }
}
