// The event record's layout under the names the simulator uses; the offsets
// themselves are the bridge's own, so the two cannot drift apart.
#pragma once

#include <cstddef>

#include "events/aen_record.h"

namespace sim::event_record {

constexpr size_t kSize = aen_record::kSize;
constexpr size_t kStatus = aen_record::kStatus;
constexpr size_t kControllerId = aen_record::kControllerId;
constexpr size_t kRegistrationId = aen_record::kRegistrationId;
constexpr size_t kSequenceNumber = event_detail::kSequenceNumber;
constexpr size_t kTimeStamp = event_detail::kTimeStamp;
constexpr size_t kEventCode = event_detail::kEventCode;
constexpr size_t kLocale = event_detail::kLocale;
constexpr size_t kClass = event_detail::kClass;
constexpr size_t kArgumentType = event_detail::kArgumentType;
constexpr size_t kArgumentArea = event_detail::kArguments;
constexpr size_t kArgumentAreaSize = event_detail::kArgumentsSize;
constexpr size_t kDescription = event_detail::kDescription;
constexpr size_t kDescriptionSize = event_detail::kDescriptionSize;

}  // namespace sim::event_record
