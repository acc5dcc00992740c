/* The names of the contract as a C or C++ library uses them: constants in
 * constant expressions, the layout table expanded into a table of one's own,
 * the byte-order helpers, the entry points as values of the entry point
 * type. Built as C99, C11, C++98 and C++17, warning-free and pedantic. */
#include <quorvanejni/controller_library.h>

unsigned char qvBlock[QV_LIB_COMMAND_SIZE];
unsigned char qvRecord[QV_AEN_RECORD_SIZE];
unsigned char qvVersionReply[QV_VERSION_DATA_SIZE];
unsigned char qvRegistration[QV_REGISTRATION_RECORD_MIN_SIZE];
const char* const qvLibraryFiles[] = {QV_IR_LIBRARY_FILE, QV_IR2_LIBRARY_FILE};
const char* const qvEntryPointNames[] = {QV_IR_ENTRY_POINT, QV_IR2_ENTRY_POINT};
typedef char qv_lib_type_is_the_top_byte[QV_LIB_TYPE(0x02000001u) == QV_LIB_TYPE_IR2 ? 1 : -1];
typedef char qv_detail_fields_in_order[QV_AEN_SEQUENCE_NUMBER < QV_AEN_TIME_STAMP &&
                                               QV_AEN_ARGUMENT_TYPE < QV_AEN_ARGUMENTS ? 1 : -1];
typedef char qv_named_offsets[QV_ARGS_LD_PROG_PROGRESS == 48 && QV_ARGS_PD_LBA_LD_LD_NUMBER == 58 ? 1 : -1];
typedef char qv_signed_class[QV_AEN_CLASS_DEBUG < 0 && QV_AEN_LOCALE_ALL == 0xFFFF ? 1 : -1];

struct QvField {
  int type;
  const char* field;
  int offset;
  int width;
  int kind;
  const char* name;
};
#define QV_CHECK_FIELD(type, field, offset, width, kind, name) {DQ_EVT_ARGS_##type, #field, offset, width, kind, name},
const struct QvField qvFields[] = {QV_AEN_ARGUMENT_FIELDS(QV_CHECK_FIELD){0, 0, 0, 0, 0, 0}};

uint32_t QvRoundTrip(void) {
  QvStoreU16(qvRecord + QV_AEN_STATUS, 0);
  QvStoreU32(qvRecord + QV_AEN_SEQUENCE_NUMBER, 4242u);
  QvStoreU64(qvRecord + QV_ARGS_STRIP_STRIP, QvLoadU64(qvRecord + QV_ARGS_LD_COUNT_COUNT));
  return QvLoadU32(qvRecord + QV_AEN_SEQUENCE_NUMBER) + QvLoadU16(qvRecord + QV_AEN_LOCALE);
}

QvAenCallbackFn qvCallback;
#if !defined(QV_CONTRACT_LAYOUT_ONLY)
QvProcessLibCommandFn const qvEntryPoints[] = {ProcessLibCommandIR, ProcessLibCommandIR2};
#endif
