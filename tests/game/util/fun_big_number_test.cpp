/*
 * Checks arithmetic on numbers held as a float mantissa and an int power of ten. Results come back
 * through two reference parameters, and the returned int says whether the operation was allowed: a
 * refused addition or subtraction answers 0 and hands back the first operand. Normalising brings a
 * finite, non-zero mantissa to a size from 1 up to but not including 10 and moves the exponent to
 * match. Tables drive most cases, and single tests cover values that a table of finite numbers
 * cannot show.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "game/util/fun.h"

namespace {

// Stands for m times 10 to the power e: {9.05f, 2} is 905.
struct Big {
  float m;
  int e;
};

struct BinaryCase {
  const char* name;
  int (*op)(float, int, float, int, float&, int&);
  Big a, b;
  int answer;
  Big result;
};

// Gives multiplyE the function type of the table. It reports no refusal here, so the answer is a
// constant 1 that the rows expect.
int Multiply(float am, int ae, float bm, int be, float& m, int& e) {
  Fun::multiplyE(am, ae, bm, be, m, e);
  return 1;
}
int Divide(float am, int ae, float bm, int be, float& m, int& e) {
  Fun::divideE(am, ae, bm, be, m, e);
  return 1;
}

class BigNumberOps : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(BigNumberOps, GiveTheExpectedPair) {
  const auto& c = GetParam();
  // No row expects these start values, so an operation that leaves its outputs unwritten fails,
  // also on a refusal.
  float m = -123;
  int e = -123;
  EXPECT_EQ(c.op(c.a.m, c.a.e, c.b.m, c.b.e, m, e), c.answer);
  EXPECT_FLOAT_EQ(m, c.result.m);
  EXPECT_EQ(e, c.result.e);
}

// Operands are brought to one exponent first: for 9e2 + 5e0 the 5 becomes 0.05e2, giving 9.05e2. A
// sum of 10 carries, so 9.5e3 + 5e2 ends as 1e4. The unnormalised row is 500 - 5 = 495 and is
// allowed although the second exponent is larger, so raw exponents do not decide. A difference of
// zero comes back with exponent 0. At the int limits the mantissa is still normalised, 9 + 9
// giving 1.8, while the exponent stays put.
INSTANTIATE_TEST_SUITE_P(
    Table, BigNumberOps,
    ::testing::Values(
        BinaryCase{"add_same_exponent", Fun::addE, {5, 0}, {7, 0}, 1, {1.2f, 1}},
        BinaryCase{"add_refuses_negative", Fun::addE, {5, 3}, {-1, 0}, 0, {5, 3}},
        BinaryCase{"add_zero", Fun::addE, {5, 3}, {0, 9}, 1, {5, 3}},
        BinaryCase{"add_smaller_scaled", Fun::addE, {9, 2}, {5, 0}, 1, {9.05f, 2}},
        BinaryCase{"add_larger_second", Fun::addE, {5, 0}, {9, 2}, 1, {9.05f, 2}},
        BinaryCase{"add_carries", Fun::addE, {9.5f, 3}, {5, 2}, 1, {1, 4}},
        BinaryCase{"sub_to_zero", Fun::subE, {5, 0}, {5, 0}, 1, {0, 0}},
        BinaryCase{"sub_equal_big_to_zero", Fun::subE, {5, 7}, {5, 7}, 1, {0, 0}},
        BinaryCase{"sub_refuses_larger", Fun::subE, {5, 0}, {6, 0}, 0, {5, 0}},
        BinaryCase{"sub_refuses_negative", Fun::subE, {5, 0}, {-1, 0}, 0, {5, 0}},
        BinaryCase{"sub_zero", Fun::subE, {5, 0}, {0, 0}, 1, {5, 0}},
        BinaryCase{"sub_smaller_exponent", Fun::subE, {1, 3}, {5, 2}, 1, {5, 2}},
        BinaryCase{"sub_refuses_larger_exponent", Fun::subE, {9, 2}, {1, 3}, 0, {9, 2}},
        BinaryCase{"sub_unnormalised_larger_exponent", Fun::subE, {500, 0}, {0.5f, 1}, 1, {4.95f, 2}},
        BinaryCase{"multiply", Multiply, {5, 3}, {4, 2}, 1, {2, 6}},
        BinaryCase{"divide", Divide, {2, 6}, {4, 2}, 1, {5, 3}},
        BinaryCase{"multiply_negative", Multiply, {-5, 0}, {3, 1}, 1, {-1.5f, 2}},
        // Exponents at the ends of the int range: kept there, never wrapped.
        BinaryCase{"multiply_past_the_largest_exponent", Multiply, {5, INT_MAX}, {4, INT_MAX}, 1, {2, INT_MAX}},
        BinaryCase{"divide_past_the_smallest_exponent", Divide, {5, INT_MIN}, {5, INT_MAX}, 1, {1, INT_MIN}},
        BinaryCase{"add_exponents_far_apart", Fun::addE, {5, INT_MIN}, {3, INT_MAX}, 1, {3, INT_MAX}},
        BinaryCase{"sub_exponents_far_apart", Fun::subE, {5, INT_MAX}, {3, INT_MIN}, 1, {5, INT_MAX}},
        BinaryCase{"add_carry_at_the_largest_exponent", Fun::addE, {9, INT_MAX}, {9, INT_MAX}, 1, {1.8f, INT_MAX}}),
    [](const auto& info) { return std::string(info.param.name); });

struct NormaliseCase {
  Big in, out;
};

class BigNumberCheckE : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(BigNumberCheckE, Normalises) {
  const auto& c = GetParam();
  float m = 0;
  int e = 0;
  EXPECT_EQ(Fun::checkE(c.in.m, c.in.e, m, e), 1);
  EXPECT_FLOAT_EQ(m, c.out.m);
  EXPECT_EQ(e, c.out.e);
}

// The value stays equal while the exponent moves against the mantissa: 0.05e3 is 50, so 5e1, and
// 3e30 with exponent 10 gives 30 + 10 = 40. Zero has no leading digit to scale by and keeps its
// exponent 7.
INSTANTIATE_TEST_SUITE_P(Table, BigNumberCheckE,
                         ::testing::Values(NormaliseCase{{12500, 0}, {1.25f, 4}}, NormaliseCase{{0.05f, 3}, {5, 1}},
                                           NormaliseCase{{-250, 0}, {-2.5f, 2}}, NormaliseCase{{0, 7}, {0, 7}},
                                           NormaliseCase{{1, 5}, {1, 5}}, NormaliseCase{{-1, 5}, {-1, 5}},
                                           NormaliseCase{{9.99f, -2}, {9.99f, -2}},
                                           NormaliseCase{{10, 0}, {1, 1}}, NormaliseCase{{-0.5f, 0}, {-5, -1}},
                                           NormaliseCase{{3e30f, 10}, {3, 40}}));

TEST(BigNumber, ExponentComesFromTheRoundedText) {
  // 99.999999 prints as 1.000000E+002, so it is scaled by 10^-2, not 10^-1.
  float m = 0;
  int e = 0;
  Fun::checkE(99.999999f, 0, m, e);
  EXPECT_EQ(e, 2);
  EXPECT_NEAR(m, 1.0f, 1e-6f);
}

TEST(BigNumber, NonFiniteMantissaIsKept) {
  for (float x : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    float m = 0;
    int e = 0;
    EXPECT_EQ(Fun::checkE(x, 3, m, e), 1);
    EXPECT_EQ(e, 3);
    // NaN is unequal even to itself, so the mantissa is compared by kind and not by value.
    EXPECT_EQ(std::isnan(m), std::isnan(x));
  }
  float m = 0;
  int e = 0;
  Fun::divideE(1, 0, 0, 0, m, e);  // never raises
  EXPECT_TRUE(std::isinf(m));
}

TEST(BigNumber, CanSubComparesNormalisedForms) {
  struct Case {
    Big a, b;
    int expected;
  };
  // Pairs are compared by value: 200e0 against 3e1 is 200 - 30 and allowed, 2 - 30 is not. Equal
  // numbers may be subtracted, and a negative second operand is refused just as subE refuses it.
  for (const Case& c : {Case{{2, 5}, {3, 4}, 1}, Case{{2, 4}, {3, 4}, 0}, Case{{3, 4}, {3, 4}, 1},
                        Case{{2, 4}, {-1, 0}, 0}, Case{{200, 0}, {3, 1}, 1}, Case{{2, 0}, {30, 0}, 0}})
    EXPECT_EQ(Fun::canSub(c.a.m, c.a.e, c.b.m, c.b.e), c.expected)
        << c.a.m << "e" << c.a.e << " - " << c.b.m << "e" << c.b.e;
}

TEST(BigNumber, UnitSuffixes) {
  // Five entries come before the two-letter pairs, so the size is 5 + 26 * 26 = 681. With letters
  // counted from 0, a pair sits at 5 + 26 * first + second: "ba" at 31 and "zz" at 5 + 650 + 25 =
  // 680. ASSERT guards the fixed indexes below.
  ASSERT_EQ(Fun::bigUnit.size(), 681u);
  EXPECT_EQ(Fun::bigUnit[0], "");
  EXPECT_EQ(Fun::bigUnit[1], "k");
  EXPECT_EQ(Fun::bigUnit[4], "t");
  EXPECT_EQ(Fun::bigUnit[5], "aa");
  EXPECT_EQ(Fun::bigUnit[6], "ab");
  EXPECT_EQ(Fun::bigUnit[31], "ba");
  EXPECT_EQ(Fun::bigUnit[680], "zz");
}

}  // namespace
