// Operators and conversions: per-type rules, error texts, ordering, equality, truth and text forms.

#include "VmInternals.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace tinypy;
using namespace tptest;

// Checks the machine's operator functions by calling them directly on values built in C++, with no
// script code run. Results are read straight from the returned value's fields or turned into a
// string for comparison, while calls that must raise go through Uncaught, which yields the error's
// text. Values used again by later calls are mostly passed through Keep first. Several tests pin
// down conversions at the edge of the 32-bit range, where numbers held as doubles meet integer
// operations.
TP_VM_SUITE(OperatorTest);

namespace {

using BinaryOp = tp_obj (*)(tp_machine*, const tp_obj&, const tp_obj&);

// One row of the table below: op is called with a and b as numbers, and the result must equal
// expected exactly, with no tolerance.
struct NumberCase {
    const char* name;
    BinaryOp op;
    double a, b, expected;
};

}  // namespace

TEST_P(OperatorTest, NumberOperators)
{
    // The integer operators work on operands cut to 32 bits. Shift counts wrap at 32, so 1 << 33
    // shifts by 1 and gives 2, and 1 << 31 lands on the sign bit. Modulo drops fractions (7.9
    // counts as 7) and takes the sign of the left operand: 7 mod -3 is 1, -7 mod 3 is -1. A number
    // out of range, such as 4294967296, becomes -2147483648, which and-ing with -1 leaves as it
    // is.
    const NumberCase cases[] = {
        {"add", tp_add, 1.5, 2, 3.5},       {"sub", tp_sub, 1, 2.5, -1.5},
        {"mul", tp_mul, 3, -2, -6},         {"div", tp_div, 1, 4, 0.25},
        {"pow", tp_pow, 2, 10, 1024},       {"mod", tp_mod, 7, -3, 1},
        {"mod", tp_mod, -7, 3, -1},         {"mod", tp_mod, 7.9, 3, 1},
        {"lsh", tp_lsh, 1, 33, 2},          {"lsh", tp_lsh, 1, 31, -2147483648.0},
        {"rsh", tp_rsh, -8, 1, -4},         {"rsh", tp_rsh, -1, 40, -1},
        {"and", tp_bitwise_and, 12, 10, 8}, {"or", tp_bitwise_or, 12, 10, 14},
        {"xor", tp_bitwise_xor, 12, 10, 6}, {"and of out-of-range", tp_bitwise_and, 4294967296.0, -1, -2147483648.0},
    };
    for (const NumberCase& c : cases)
        EXPECT_EQ(c.op(tp, Num(c.a), Num(c.b)).num, c.expected) << c.name << " " << c.a << " " << c.b;
    EXPECT_EQ(tp_bitwise_not(tp, Num(0)).num, -1);
    // 5.9 is cut to 5 before its bits are flipped, giving -6.
    EXPECT_EQ(tp_bitwise_not(tp, Num(5.9)).num, -6);
    // Division stays in floating point, so a zero divisor gives infinity, while modulo by zero
    // raises an error.
    EXPECT_TRUE(std::isinf(tp_div(tp, Num(1), Num(0)).num));
}

TEST_P(OperatorTest, StringAndListOperators)
{
    tp_obj ab = Keep(Copy("ab"));
    EXPECT_EQ(Text(tp_mul(tp, ab, Num(3))), "ababab");
    EXPECT_EQ(Text(tp_mul(tp, Num(3), ab)), "ababab");
    EXPECT_EQ(Text(tp_mul(tp, ab, Num(0))), "");
    EXPECT_EQ(Text(tp_mul(tp, ab, Num(-2))), "");
    // A fractional count is cut, not rounded: 2.9 repeats the text twice.
    EXPECT_EQ(Text(tp_mul(tp, ab, Num(2.9))), "abab");
    // Counts past the 32-bit range: nothing on the negative side, an empty text whatever the count.
    EXPECT_EQ(Text(tp_mul(tp, ab, Num(-3e9))), "");
    // Zero bytes repeated any number of times still need no memory, so the huge count must not
    // raise the MemoryError that a one-byte text gets in OperatorErrors.
    EXPECT_EQ(Text(tp_mul(tp, Keep(Copy("")), Num(1e10))), "");
    EXPECT_EQ(Text(tp_add(tp, ab, Str("cd"))), "abcd");

    tp_obj left = Keep(tp_make_list(tp));
    _tp_list_append_grey(tp, left.list, Num(1));
    tp_obj right = Keep(tp_make_list(tp));
    _tp_list_append_grey(tp, right.list, Num(2));
    // Adding lists builds a new one; the length checks on left and right below would fail if the
    // items were appended to an operand instead.
    tp_obj sum = tp_add(tp, left, right);
    ASSERT_EQ(sum.list->len, 2);
    EXPECT_EQ(sum.list->items[1].num, 2);
    EXPECT_EQ(left.list->len, 1);
    EXPECT_EQ(right.list->len, 1);
    // The same list as both operands must give 1 + 1 = 2 items.
    tp_obj twice = tp_add(tp, left, left);
    EXPECT_EQ(twice.list->len, 2);
}

TEST_P(OperatorTest, OperatorErrors)
{
    // Each call is wrapped in a function so that it raises inside Uncaught and not while the table
    // is being built.
    struct Case {
        std::function<void()> op;
        const char* error;
    };
    tp_obj s = Keep(Copy("s"));
    tp_obj n = Num(1);
    // The modulo rows depend on the cut to 32 bits: 0.5 becomes 0 and counts as a zero divisor,
    // and 1e10 becomes -2147483648, whose quotient by -1 does not fit in 32 bits. For repeats,
    // 2147483648 is the first count past the largest 32-bit integer.
    const Case cases[] = {
        {[&] { tp_add(tp, n, s); }, "(tp_add) TypeError: ?"},
        {[&] { tp_sub(tp, s, s); }, "(tp_sub) TypeError: unsupported operand type(s)"},
        {[&] { tp_mul(tp, s, s); }, "(tp_mul) TypeError: ?"},
        {[&] { tp_div(tp, s, n); }, "(tp_div) TypeError: unsupported operand type(s)"},
        {[&] { tp_pow(tp, n, s); }, "(tp_pow) TypeError: unsupported operand type(s)"},
        {[&] { tp_mod(tp, s, n); }, "(tp_mod) TypeError: unsupported operand type(s)"},
        {[&] { tp_lsh(tp, s, n); }, "(tp_lsh) TypeError: unsupported operand type(s)"},
        {[&] { tp_rsh(tp, n, s); }, "(tp_rsh) TypeError: unsupported operand type(s)"},
        {[&] { tp_bitwise_and(tp, s, n); }, "(tp_bitwise_and) TypeError: unsupported operand type(s)"},
        {[&] { tp_bitwise_or(tp, s, n); }, "(tp_bitwise_or) TypeError: unsupported operand type(s)"},
        {[&] { tp_bitwise_xor(tp, s, n); }, "(tp_bitwise_xor) TypeError: unsupported operand type(s)"},
        {[&] { tp_bitwise_not(tp, s); }, "(tp_bitwise_not) TypeError: unsupported operand type"},
        {[&] { tp_mod(tp, n, Num(0)); }, "(tp_mod) ZeroDivisionError: integer modulo by zero"},
        {[&] { tp_mod(tp, n, Num(0.5)); }, "(tp_mod) ZeroDivisionError: integer modulo by zero"},
        {[&] { tp_mod(tp, Num(-2147483648.0), Num(-1)); }, "(tp_mod) OverflowError: integer modulo overflow"},
        {[&] { tp_mod(tp, Num(1e10), Num(-1)); }, "(tp_mod) OverflowError: integer modulo overflow"},
        {[&] { tp_mul(tp, s, Num(3e9)); }, "(tp_malloc) MemoryError: out of memory"},
        {[&] { tp_mul(tp, Num(1e10), s); }, "(tp_malloc) MemoryError: out of memory"},
        {[&] { tp_mul(tp, s, Num(2147483648.0)); }, "(tp_malloc) MemoryError: out of memory"},
        {[&] { tp_len(tp, n); }, "(tp_len) TypeError: len() of unsized object"},
        {[&] { tp_iter(tp, n, n); }, "(tp_iter) TypeError: iteration over non-sequence"},
    };
    for (const Case& c : cases) EXPECT_EQ(Uncaught(c.op), c.error);
}

TEST_P(OperatorTest, OrderingAcrossAndWithinTypes)
{
    tp_obj a = Str("a"), ab = Str("ab"), b = Str("b");
    // Values of different types are ordered by type before their contents matter: None, then
    // numbers, then strings, so even 1e9 sorts before an empty string.
    EXPECT_LT(tp_cmp(tp, tp_None, Num(0)), 0);
    EXPECT_LT(tp_cmp(tp, Num(1e9), Str("")), 0);
    EXPECT_LT(tp_cmp(tp, a, ab), 0);
    EXPECT_GT(tp_cmp(tp, b, ab), 0);
    // Read as a signed char, 0xff would be -1 and sort before "a" (97); unsigned it is 255.
    EXPECT_GT(tp_cmp(tp, Str("\xff"), a), 0) << "bytes compare unsigned";
    // NaN is neither less nor greater, so the result is 0. A 0 from tp_cmp therefore does not
    // imply tp_equal, which is false for two NaNs.
    EXPECT_EQ(tp_cmp(tp, Num(std::nan("")), Num(1)), 0);
    EXPECT_EQ(tp_cmp(tp, Num(-1), Num(2)), -1);

    tp_obj l1 = Keep(tp_make_list(tp));
    tp_obj l2 = Keep(tp_make_list(tp));
    _tp_list_append_grey(tp, l1.list, Num(1));
    _tp_list_append_grey(tp, l2.list, Num(1));
    EXPECT_EQ(tp_cmp(tp, l1, l2), 0);
    _tp_list_append_grey(tp, l2.list, Num(0));
    EXPECT_LT(tp_cmp(tp, l1, l2), 0) << "shorter first";

    tp_obj d1 = Keep(tp_make_dict(tp));
    tp_obj d2 = Keep(tp_make_dict(tp));
    EXPECT_EQ(tp_cmp(tp, d1, d1), 0);
    // Distinct dicts are ordered by address, which differs from run to run, so the expected sign
    // is computed from the pointers.
    EXPECT_EQ(tp_cmp(tp, d1, d2) < 0, d1.dict < d2.dict);
    // Both operands carry the same unknown type, so the order of types cannot settle the
    // comparison and the error is reached.
    tp_obj bad{};
    bad.type = 7;
    EXPECT_EQ(Uncaught([&] { tp_cmp(tp, bad, bad); }), "(tp_cmp) TypeError: ?");
}

TEST_P(OperatorTest, Equality)
{
    tp_obj d1 = Keep(tp_make_dict(tp));
    tp_obj d2 = Keep(tp_make_dict(tp));
    for (tp_obj d : {d1, d2}) {
        tp_set(tp, d, Str("k"), Num(1));
        tp_set(tp, d, Str("s"), Str("v"));
    }
    EXPECT_TRUE(tp_equal(tp, d1, d2));
    tp_set(tp, d2, Str("s"), Str("w"));
    EXPECT_FALSE(tp_equal(tp, d1, d2));
    tp_obj o1 = d1;
    // The kind is stored in the value, not in the dict it points to, so o1 is an object sharing
    // d1's dict.
    o1.kind = TP_DICT_OBJECT;
    // d1 is replaced by a clone inside the call, while o1 still points to the old dict. The
    // contents match, so equal contents are not enough here.
    EXPECT_FALSE(tp_equal(tp, o1, d1 = Keep(tp_dict_clone(tp, d1))));
    EXPECT_TRUE(tp_equal(tp, o1, o1));

    tp_obj inner1 = Keep(tp_make_list(tp));
    tp_obj inner2 = Keep(tp_make_list(tp));
    _tp_list_append_grey(tp, inner1.list, Num(1));
    _tp_list_append_grey(tp, inner2.list, Num(1));
    tp_obj outer1 = Keep(tp_make_list_n(tp, 1, &inner1));
    tp_obj outer2 = Keep(tp_make_list_n(tp, 1, &inner2));
    EXPECT_TRUE(tp_equal(tp, inner1, inner2));
    EXPECT_FALSE(tp_equal(tp, outer1, outer2)) << "inner lists compare by identity";

    EXPECT_TRUE(tp_equal(tp, tp_None, tp_None));
    EXPECT_FALSE(tp_equal(tp, Num(std::nan("")), Num(std::nan(""))));
    EXPECT_FALSE(tp_equal(tp, Num(0), Str("0")));
    EXPECT_TRUE(tp_equal(tp, Num(0), Num(-0.0)));
}

TEST_P(OperatorTest, DictHoldingItselfDoesNotRecurseForever)
{
    // Comparing dicts descends into dicts held as values, so a dict that holds itself would never
    // finish without the depth limit.
    tp_obj d1 = Keep(tp_make_dict(tp));
    tp_set(tp, d1, Str("self"), d1);
    tp_obj d2 = Keep(tp_dict_clone(tp, d1));
    EXPECT_EQ(Uncaught([&] { tp_equal(tp, d1, d2); }), "(tp_equal) RuntimeError: maximum comparison depth exceeded");
    // The depth count lives in the machine and must be back at 0 after the error, or later
    // comparisons would start with part of the limit used up.
    EXPECT_EQ(tp->equal_depth, 0);
}

TEST_P(OperatorTest, Truth)
{
    tp_obj empty = Keep(tp_make_list(tp));
    tp_obj fn = Keep(tp_make_native_function(tp, tp_list_sort_method));
    int x = 0;
    tp_obj data = Keep(tp_make_data(tp, 1, &x));
    EXPECT_FALSE(tp_truth(tp, tp_None));
    EXPECT_FALSE(tp_truth(tp, Num(0.0)));
    EXPECT_TRUE(tp_truth(tp, Num(std::nan(""))));
    EXPECT_TRUE(tp_truth(tp, Str("0")));
    EXPECT_FALSE(tp_truth(tp, Str("")));
    EXPECT_FALSE(tp_truth(tp, empty));
    EXPECT_FALSE(tp_truth(tp, tp->params_lists.list->items[5]));
    EXPECT_TRUE(tp_truth(tp, fn));
    EXPECT_TRUE(tp_truth(tp, data));
    EXPECT_TRUE(tp_truth(tp, tp->builtins));
}

TEST_P(OperatorTest, TextForms)
{
    struct Case {
        double value;
        const char* text;
    };
    // A number very close to an integer prints as that integer (1.0000001 gives "1"); others get
    // six decimals. 1e10 passes the integer path and prints as the 32-bit minimum.
    const Case cases[] = {{3, "3"},
                          {-3.0, "-3"},
                          {2.5, "2.500000"},
                          {-2.5, "-2.500000"},
                          {1.0000001, "1"},
                          {1e-7, "0"},
                          {123456.5, "123456.500000"},
                          {1e10, "-2147483648"},
                          {-0.0, "0"},
                          // around the small integers whose texts are shared
                          {0, "0"},
                          {1023, "1023"},
                          {1024, "1024"},
                          {-1, "-1"},
                          {1023.0000001, "1023"},
                          {5.0000001, "5"},
                          {512.5, "512.500000"}};
    for (const Case& c : cases) EXPECT_EQ(Text(tp_to_string(tp, Num(c.value))), c.text) << c.value;
    EXPECT_EQ(Text(tp_to_string(tp, tp_None)), "None");
    tp_obj d = Keep(tp_make_dict(tp));
    // rfind with position 0 can only match at the start, so this checks the prefix and ignores the
    // address, which varies.
    EXPECT_EQ(Text(tp_to_string(tp, d)).rfind("<dict 0x", 0), 0u);
    EXPECT_EQ(Text(tp_to_string(tp, tp->params_lists)).rfind("<list 0x", 0), 0u);
    tp_obj fn = Keep(tp_make_native_function(tp, tp_list_sort_method));
    EXPECT_EQ(Text(tp_to_string(tp, fn)).rfind("<fnc 0x", 0), 0u);
    int x = 0;
    char expected[64];
    // The text shows the pointer stored in the data value, here the address of x.
    std::snprintf(expected, sizeof expected, "<data 0x%llx>",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&x)));
    EXPECT_EQ(Text(tp_to_string(tp, tp_make_data(tp, 1, &x))), expected);
    tp_obj odd{};
    // An unknown type still gets a text, whereas tp_cmp raises an error for one.
    odd.type = 12;
    EXPECT_EQ(Text(tp_to_string(tp, odd)), "<?unknown type?>");
    tp_obj s = Keep(Copy("same"));
    // Comparing the char pointers proves that a string is returned as it is, without a copy.
    EXPECT_EQ(tp_to_string(tp, s).chars, s.chars);
}

TEST_P(OperatorTest, OptionalReads)
{
    tp_obj d = Keep(tp_make_dict(tp));
    tp_obj meta = Keep(tp_make_dict(tp));
    tp_set(tp, meta, Str("inherited"), Num(1));
    d.dict->meta = meta;
    // The -1 is a marker: a failed read must leave out untouched.
    tp_obj out = Num(-1);
    EXPECT_FALSE(tp_get_if_present(tp, &out, d, Str("inherited"))) << "no meta lookup";
    EXPECT_EQ(out.num, -1);
    tp_set(tp, d, Str("own"), Num(2));
    EXPECT_TRUE(tp_get_if_present(tp, &out, d, Str("own")));
    EXPECT_EQ(out.num, 2);
    tp_obj empty = Keep(tp_make_list(tp));
    // With None as the key, a read from a list takes an item out; an empty list reports false
    // instead of raising.
    EXPECT_FALSE(tp_get_if_present(tp, &out, empty, tp_None));
    tp_obj list = Keep(tp_make_list(tp));
    _tp_list_append_grey(tp, list.list, Num(7));
    EXPECT_TRUE(tp_get_if_present(tp, &out, list, tp_None));
    EXPECT_EQ(out.num, 7);
    // The item was removed by the read, not just copied: the length went from 1 to 0.
    EXPECT_EQ(list.list->len, 0);
}
