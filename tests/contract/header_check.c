/* The names of the contract as a C or C++ library uses them: constants in constant
 * expressions, the entry points as values of the entry point type. */
#include <quorvanejni/controller_library.h>

unsigned char qvBlock[QV_LIB_COMMAND_SIZE];
unsigned char qvRecord[QV_AEN_RECORD_SIZE];
unsigned char qvVersionReply[QV_VERSION_DATA_SIZE];
const char* const qvEntryPointNames[] = {QV_IR_ENTRY_POINT, QV_IR2_ENTRY_POINT};
const char* const qvLibraryFiles[] = {QV_IR_LIBRARY_FILE, QV_IR2_LIBRARY_FILE};
QvProcessLibCommandFn const qvEntryPoints[] = {ProcessLibCommandIR, ProcessLibCommandIR2};
QvAenCallbackFn qvCallback;
typedef char qv_lib_type_is_the_top_byte[QV_LIB_TYPE(0x02000001u) == QV_LIB_TYPE_IR2 ? 1 : -1];
