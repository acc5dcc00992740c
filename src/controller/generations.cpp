/*
 * Constant data that lets the same code serve either controller library by picking a row.
 */
#include "controller/generations.h"

#include "quorvanejni/controller_library.h"

// Generation values index the rows, so their order must match the enum. Values are positional too:
// nearly all fields are const char*, so two swapped texts would still compile. The first row has
// null for routedText and versionFailedAppendedText, so check those before use.
const GenerationFacts kGenerations[kGenerationCount] = {
    {
        QV_IR_LIBRARY_FILE,
        QV_IR_ENTRY_POINT,
        "Inside dllInstance != NULL.\n",
        "pfnProcessLibCommand != NULL.\n",
        nullptr,
        "Initialize library for IR1 returned: ",
        "No IR 1 controllers are found in the system!\n",
        "QuorvaneIR",
        "QuorvaneIR Version: Failed to Get the version of the quorvaneIR.",
        nullptr,  // nothing stands before the first library's part
        true,     // the second library is not asked
    },
    {
        QV_IR2_LIBRARY_FILE,
        QV_IR2_ENTRY_POINT,
        "Inside dllInstanceIR2 != NULL.\n",
        "pfnProcessLibCommandIR2 != NULL.\n",
        "Inside the case ctrlIdPtr == ir2_libType.\n",
        "Initialize library for IR2 returned: ",
        "No IR 2 controllers are found in the system!\n",
        "QuorvaneIR-2",
        "QuorvaneIR Version: Failed to Get the version of the quorvaneIR or QuorvaneIR2.",
        "Version: Failed to Get the version of the quorvaneIR2.",
        false,
    },
};
