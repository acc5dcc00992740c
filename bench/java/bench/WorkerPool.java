package bench;

import java.util.concurrent.CountDownLatch;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.Semaphore;
import java.util.function.IntConsumer;

/**
 * Threads that live for the whole run, so a trial times the work and not the start of
 * threads. {@link #run} hands the same work to the first n workers, lets them start
 * together and returns when all are done, with each one's start and end time.
 */
final class WorkerPool implements AutoCloseable {
    private final Thread[] threads;
    private final Semaphore[] go;
    private volatile IntConsumer work;
    private volatile CyclicBarrier start;
    private volatile CountDownLatch done;
    private volatile boolean closing;
    private final long[][] times;
    private final Throwable[] failures;

    WorkerPool(int size) {
        threads = new Thread[size];
        go = new Semaphore[size];
        times = new long[size][2];
        failures = new Throwable[size];
        for (int i = 0; i < size; i++) {
            final int index = i;
            go[i] = new Semaphore(0);
            threads[i] = new Thread(() -> serve(index), "command-worker-" + i);
            threads[i].setDaemon(true);
            threads[i].start();
        }
    }

    /** Runs work(index) on workers 0..n-1 at once; their {start, end} nanoTimes. */
    long[][] run(int n, IntConsumer task) {
        work = task;
        start = new CyclicBarrier(n);
        done = new CountDownLatch(n);
        for (int i = 0; i < n; i++) {
            failures[i] = null;
            go[i].release();
        }
        try {
            done.await();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new IllegalStateException("interrupted while the workers ran", e);
        }
        long[][] result = new long[n][];
        for (int i = 0; i < n; i++) {
            if (failures[i] != null) {
                throw new IllegalStateException("worker " + i + " failed", failures[i]);
            }
            result[i] = times[i].clone();
        }
        return result;
    }

    private void serve(int index) {
        while (true) {
            go[index].acquireUninterruptibly();
            if (closing) {
                return;
            }
            try {
                start.await();
                times[index][0] = System.nanoTime();
                work.accept(index);
                times[index][1] = System.nanoTime();
            } catch (Throwable e) {
                failures[index] = e;
            }
            done.countDown();
        }
    }

    @Override
    public void close() {
        closing = true;
        for (Semaphore s : go) {
            s.release();
        }
    }
}
