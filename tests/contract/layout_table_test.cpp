// The dump's layout table (events/aen_arguments.h) against the contract
// header's (QV_AEN_ARGUMENT_FIELDS): the compile-time check that holds them
// together finds every kind of drift between the two.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "events/aen_arguments.h"

namespace {

using aen_arguments::ContractField;
using aen_arguments::kContractFields;
using aen_arguments::kLayouts;

// Passes the length along with the data, so a contract with a field too few or too many can be
// compared as well.
bool SameAs(const std::vector<ContractField>& contract) {
  return aen_arguments::SameAsContract(kLayouts.data(), kLayouts.size(), contract.data(), contract.size());
}

std::vector<ContractField> Contract() { return {std::begin(kContractFields), std::end(kContractFields)}; }

// The first field of argument type 18, the text.
size_t TextField() {
  // Searched for rather than written down as a number, so the drift case that uses it survives
  // fields being added in front.
  for (size_t i = 0; i < aen_arguments::kContractFieldCount; ++i) {
    if (kContractFields[i].text) return i;
  }
  return 0;
}

TEST(LayoutTable, AgreesWithTheContractHeader) {
  EXPECT_TRUE(SameAs(Contract()));
  // The two ends are pinned by type, so agreement cannot come from a table that starts or stops at
  // the wrong place.
  EXPECT_EQ(kContractFields[0].type, DQ_EVT_ARGS_CDB_SENSE);
  EXPECT_EQ(kContractFields[aen_arguments::kContractFieldCount - 1].type, DQ_EVT_ARGS_TIME);
}

// One way the tables can part: the change is applied in place to a fresh copy of the contract's
// fields.
struct Drift {
  const char* what;
  std::function<void(std::vector<ContractField>&)> apply;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would show the
// parameter as raw bytes.
void PrintTo(const Drift& drift, std::ostream* out) { *out << drift.what; }

class LayoutDrift : public testing::TestWithParam<Drift> {};

TEST_P(LayoutDrift, IsFound) {
  std::vector<ContractField> contract = Contract();
  GetParam().apply(contract);
  EXPECT_FALSE(SameAs(contract));
}

// Test names allow no spaces, so cases are called Case0 to Case8 by position, and one inserted in
// the middle renumbers those behind it. The swap keeps the length and the set of fields, so only a
// comparison that minds the order finds it.
INSTANTIATE_TEST_SUITE_P(
    LayoutTable, LayoutDrift,
    testing::Values(
        Drift{"a field moved by a byte", [](auto& c) { c[5].offset++; }},
        Drift{"a field one byte wider", [](auto& c) { c[5].width++; }},
        Drift{"the last field dropped", [](auto& c) { c.pop_back(); }},
        Drift{"a field in the middle dropped", [](auto& c) { c.erase(c.begin() + 7); }},
        Drift{"a field added", [](auto& c) { c.push_back(c.back()); }},
        Drift{"a field given to the next type", [](auto& c) { c[0].type++; }},
        Drift{"two fields of a type swapped", [](auto& c) { std::swap(c[0], c[1]); }},
        Drift{"the text no longer a text", [](auto& c) { c[TextField()].text = false; }},
        Drift{"a number turned into a text", [](auto& c) { c[0].text = true; }}),
    [](const testing::TestParamInfo<Drift>& info) { return "Case" + std::to_string(info.index); });

// Drift on the dump's side is found as well.
TEST(LayoutTable, DriftInTheDumpsTableIsFound) {
  // A copy by value, so the shared table stays as it is for the other tests.
  auto layouts = kLayouts;
  layouts[6].fields[2].offset++;  // type 7's progress
  EXPECT_FALSE(aen_arguments::SameAsContract(layouts.data(), layouts.size(), kContractFields,
                                             aen_arguments::kContractFieldCount));
}

}  // namespace
