package plugins.demo;

import static plugins.demo.DemoLog.say;

import plugins.aen.AenRecord;
import plugins.aen.EventNames;

/** Prints one received event as Java decoded it. */
final class EventPrinter {
    private EventPrinter() {
    }

    static void print(int number, AenRecord event) {
        if (!event.carriesEvent()) {
            say("event %d: status 0x%X, no event in the record", number, event.status());
            return;
        }
        say("event %d from controller 0x%08X (%s), registration %d: sequence %d, code %d, time stamp %d",
                number, event.controllerId(), Generations.name(event.controllerId()), event.registrationId(),
                Integer.toUnsignedLong(event.sequenceNumber()), Integer.toUnsignedLong(event.eventCode()),
                Integer.toUnsignedLong(event.timeStamp()));
        say("  class %d %s, locale 0x%X %s", event.eventClass(), EventNames.eventClass(event.eventClass()),
                event.locale(), EventNames.locale(event.locale()));
        say("  description \"%s\"", event.description());
        String typeName = EventNames.argumentType(event.argumentType());
        say("  arguments, type %d %s: %s", event.argumentType(), typeName == null ? "(no layout)" : typeName,
                event.arguments());
    }
}
