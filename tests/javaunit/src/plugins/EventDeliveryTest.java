package plugins;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertSame;

import java.util.concurrent.atomic.AtomicReference;
import org.junit.jupiter.api.Test;

/** pluginCallback's forwarding, without loading the bridge. */
class EventDeliveryTest {

    @Test
    void listenerGetsTheSameArray() {
        AtomicReference<byte[]> seen = new AtomicReference<>();
        byte[] record = new byte[268];
        assertEquals(0, EventDelivery.forward(seen::set, record));
        assertSame(record, seen.get());
    }

    @Test
    void noListenerIsFine() {
        assertEquals(0, EventDelivery.forward(null, new byte[268]));
    }

    @Test
    void nothingThrownByTheListenerReachesTheCallbackLoop() {
        assertEquals(-1, EventDelivery.forward(r -> { throw new IllegalStateException("listener bug"); }, new byte[1]));
        assertEquals(-1, EventDelivery.forward(r -> { throw new StackOverflowError(); }, new byte[1]));
    }
}
