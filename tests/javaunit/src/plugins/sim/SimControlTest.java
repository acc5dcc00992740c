package plugins.sim;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.util.Arrays;
import org.junit.jupiter.api.Test;
import plugins.aen.AenRecordBuilder;
import plugins.packet.CommandPacket;

class SimControlTest {

    @Test
    void simReportEventsCarriesCountThenRecords() {
        byte[] first = new AenRecordBuilder().sequenceNumber(1).build();
        byte[] second = new AenRecordBuilder().sequenceNumber(2).build();
        CommandPacket p = SimControl.reportEvents(0x02000000, first, second);
        assertEquals(0xF0, p.cmdType());
        assertEquals(1, p.cmd());
        assertEquals(4 + 2 * 268, p.dataSize());
        assertEquals(2, p.dataInt(0));
        assertArrayEquals(first, p.dataBytes(4, 268));
        assertArrayEquals(second, p.dataBytes(4 + 268, 268));
        assertThrows(IllegalArgumentException.class, () -> SimControl.reportEvents(0, new byte[267]));
    }

    @Test
    void simWaitCarriesTheTimeoutAndReadsTheCounts() {
        CommandPacket p = SimControl.waitForEventThreads(0, 2500);
        assertEquals(0xF0, p.cmdType());
        assertEquals(2, p.cmd());
        assertEquals(12, p.dataSize(), "room for both counts after the timeout");
        assertEquals(2500, p.dataInt(0));
        p.putDataInt(4, 3).putDataInt(8, 2);
        assertEquals(3, SimControl.callbacksMade(p));
        assertEquals(2, SimControl.callbacksReturnedOne(p));
    }

    @Test
    void simQueryReadsItsFourWords() {
        CommandPacket p = SimControl.query(0x02000000);
        assertEquals(3, p.cmd());
        assertEquals(16, p.dataSize());
        p.putDataInt(0, 0xF7001234).putDataInt(4, 5).putDataInt(8, 4).putDataInt(12, 1);
        assertEquals(0xF7001234, SimControl.registeredCallback(p));
        assertEquals(5, SimControl.callbacksMade(p));
        assertEquals(4, SimControl.callbacksReturnedOne(p));
        assertEquals(1, SimControl.threadsRunning(p));
    }

    @Test
    void simReportEventsTakesOneToSixtyFourRecords() {
        assertThrows(IllegalArgumentException.class, () -> SimControl.reportEvents(0));
        byte[][] tooMany = new byte[65][];
        Arrays.fill(tooMany, new byte[268]);
        assertThrows(IllegalArgumentException.class, () -> SimControl.reportEvents(0, tooMany));
        byte[][] most = new byte[64][];
        Arrays.fill(most, new byte[268]);
        assertEquals(64, SimControl.reportEvents(0, most).dataInt(0));
    }
}
