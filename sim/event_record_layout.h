// The event record's layout under the names the simulator uses; the offsets
// are the published contract's, as for any controller library.
#pragma once

#include <cstddef>

#include "quorvanejni/controller_library.h"

namespace sim::event_record {

constexpr size_t kSize = QV_AEN_RECORD_SIZE;
constexpr size_t kStatus = QV_AEN_STATUS;
constexpr size_t kControllerId = QV_AEN_CONTROLLER_ID;
constexpr size_t kRegistrationId = QV_AEN_REGISTRATION_ID;
constexpr size_t kSequenceNumber = QV_AEN_SEQUENCE_NUMBER;
constexpr size_t kTimeStamp = QV_AEN_TIME_STAMP;
constexpr size_t kEventCode = QV_AEN_EVENT_CODE;
constexpr size_t kLocale = QV_AEN_LOCALE;
constexpr size_t kClass = QV_AEN_CLASS;
constexpr size_t kArgumentType = QV_AEN_ARGUMENT_TYPE;
constexpr size_t kArgumentArea = QV_AEN_ARGUMENTS;
constexpr size_t kArgumentAreaSize = QV_AEN_ARGUMENTS_SIZE;
constexpr size_t kDescription = QV_AEN_DESCRIPTION;
constexpr size_t kDescriptionSize = QV_AEN_DESCRIPTION_SIZE;

}  // namespace sim::event_record
