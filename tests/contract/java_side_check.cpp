// What java/generator/ContractToJava.java read from the contract header and
// the dump's name tables (contract_as_read.h, made by the build) against
// those headers themselves: a misread constant, a field lost, moved or put in
// another order, or a name changed fails the compile. The build is the test.
#include <cstddef>

#include "contract_as_read.h"
#include "events/aen_arguments.h"
#include "events/aen_names.h"
#include "quorvanejni/controller_library.h"

namespace {

#define QV_SAME_CONSTANT_(name, value) static_assert((name) == (value), #name " as the Java side read it");
QV_JAVA_READ_CONSTANTS(QV_SAME_CONSTANT_)
#undef QV_SAME_CONSTANT_

// Each field read names an offset of the header's, and has it; in the order,
// widths and kinds of the header's table.
#define QV_SAME_OFFSET_(type, field, offset, width, kind, name) \
  static_assert(QV_ARGS_##type##_##field == (offset), #type " " #field " as the Java side read it");
QV_JAVA_READ_ARGUMENT_FIELDS(QV_SAME_OFFSET_)
#undef QV_SAME_OFFSET_

#define QV_READ_FIELD_(type, field, offset, width, kind, name) \
  aen_arguments::ContractField{DQ_EVT_ARGS_##type, (offset), (width), (kind) == QV_AEN_TEXT},
constexpr aen_arguments::ContractField kReadFields[] = {QV_JAVA_READ_ARGUMENT_FIELDS(QV_READ_FIELD_)};
#undef QV_READ_FIELD_

#define QV_NAME_(value, text) aen_names::Name{(value), (text)},
constexpr aen_names::Name kReadLocales[] = {QV_JAVA_READ_LOCALES(QV_NAME_)};
constexpr aen_names::Name kReadClasses[] = {QV_JAVA_READ_CLASSES(QV_NAME_)};
#undef QV_NAME_

constexpr bool SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

template <size_t N, size_t M>
constexpr bool SameFields(const aen_arguments::ContractField (&a)[N], const aen_arguments::ContractField (&b)[M]) {
  if (N != M) return false;
  for (size_t i = 0; i < N; ++i) {
    if (a[i].type != b[i].type || a[i].offset != b[i].offset || a[i].width != b[i].width || a[i].text != b[i].text) {
      return false;
    }
  }
  return true;
}

template <size_t N, size_t M>
constexpr bool SameNames(const aen_names::Name (&a)[N], const aen_names::Name (&b)[M]) {
  if (N != M) return false;
  for (size_t i = 0; i < N; ++i) {
    if (a[i].value != b[i].value || !SameText(a[i].text, b[i].text)) return false;
  }
  return true;
}

static_assert(SameFields(aen_arguments::kContractFields, kReadFields),
              "the argument fields as the Java side read them");
static_assert(SameNames(aen_names::kLocales, kReadLocales), "the locale names as the Java side read them");
static_assert(SameNames(aen_names::kClasses, kReadClasses), "the class names as the Java side read them");

}  // namespace
