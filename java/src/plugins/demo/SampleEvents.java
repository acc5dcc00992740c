package plugins.demo;

import plugins.aen.AenRecordBuilder;
import plugins.aen.EventArguments;
import plugins.aen.LdGroup;
import plugins.aen.PdGroup;
import plugins.aen.Progress;

/** Event records the demo asks the simulators to report, a few argument types of each kind. */
final class SampleEvents {
    /** Registration id of the demo's own events ("DEMO"), to tell them from a scenario's. */
    static final int REGISTRATION_ID = 0x4F4D4544;

    private SampleEvents() {
    }

    /** The count records for ctrlId, numbered from firstSequence (1 up); the kind follows the number. */
    static byte[][] forController(int ctrlId, int count, int firstSequence) {
        byte[][] records = new byte[count][];
        for (int i = 0; i < count; i++) {
            records[i] = sample((firstSequence - 1 + i) % 4)
                    .controllerId(ctrlId)
                    .registrationId(REGISTRATION_ID)
                    .sequenceNumber(firstSequence + i)
                    .timeStamp(0x2E000000 + firstSequence + i)
                    .build();
        }
        return records;
    }

    private static AenRecordBuilder sample(int kind) {
        return switch (kind) {
            case 0 -> new AenRecordBuilder().eventCode(0x67).locale(1).eventClass(-1)
                    .arguments(new EventArguments.LdProgress(new LdGroup(2, 2), new Progress(32768, 95)))
                    .description("Rebuild progress on LD 2");
            case 1 -> new AenRecordBuilder().eventCode(0x72).locale(2).eventClass(1)
                    .arguments(new EventArguments.PdState(new PdGroup(0x1A, 1, 4), 0x18, 0x14))
                    .description("State change on PD 1A(e1/s4)");
            case 2 -> new AenRecordBuilder().eventCode(0x114).locale(1).eventClass(2)
                    .arguments(new EventArguments.Strip(4294967301L, new LdGroup(0, 0)))
                    .description("Uncorrectable medium error on LD 0");
            default -> new AenRecordBuilder().eventCode(0x1B8).locale(8).eventClass(0)
                    .arguments(new EventArguments.Text("Battery relearn started"))
                    .description("Battery event");
        };
    }
}
