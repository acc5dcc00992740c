package e2e;

import static org.junit.jupiter.api.Assertions.fail;

import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.stream.Collectors;

/**
 * Output written by several threads: each thread's texts keep their order and
 * each text lands whole, but the threads' texts may fall between each other.
 * The check accepts exactly the outputs that are such a merge.
 */
final class Interleaving {
    private Interleaving() {
    }

    static void assertMerge(String what, List<List<String>> threads, String actual, Object context) {
        if (!isMerge(actual, threads, 0, new int[threads.size()], new HashSet<>())) {
            String expected = threads.stream()
                    .map(texts -> String.join("", texts))
                    .collect(Collectors.joining("\n=== next thread ===\n"));
            fail(what + " is no merge of the threads' texts.\n=== expected, per thread ===\n" + expected
                    + "\n=== actual ===\n" + actual + "\n=== context ===\n" + context);
        }
    }

    private static boolean isMerge(String actual, List<List<String>> threads, int at, int[] next,
            Set<List<Integer>> failed) {
        boolean allDone = true;
        for (int t = 0; t < threads.size(); t++) {
            allDone &= next[t] == threads.get(t).size();
        }
        if (allDone) {
            return at == actual.length();
        }
        List<Integer> state = java.util.Arrays.stream(next).boxed().toList();
        if (failed.contains(state)) {
            return false;
        }
        for (int t = 0; t < threads.size(); t++) {
            if (next[t] == threads.get(t).size()) {
                continue;
            }
            String text = threads.get(t).get(next[t]);
            if (actual.startsWith(text, at)) {
                next[t]++;
                boolean found = isMerge(actual, threads, at + text.length(), next, failed);
                next[t]--;
                if (found) {
                    return true;
                }
            }
        }
        failed.add(state);
        return false;
    }
}
