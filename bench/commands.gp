# ns per command against Java thread count, bridge (in each isolation mode, and
# the 64-bit JVM's) and floor, from commands.dat
# (written by bench.Report); run in the results folder by scripts/bench.sh.
set terminal pngcairo size 900,540 font "sans,11"
set output "commands.png"
set title "Command round trip: bridge against floor, and with the libraries in quorvanejni-host (median)"
set xlabel "Java threads, each with its own array"
set ylabel "µs per processNativeCommand on each thread"
set logscale x 2
set xtics ("1" 1, "2" 2, "4" 4, "8" 8)
set xrange [0.8:10]
set yrange [0:*]
set grid ytics
set key top left
plot "commands.dat" using 1:($2/1000) with linespoints lw 2 pt 7 lc rgb "#c0392b" title "bridge, trace on disk", \
     ""             using 1:($3/1000) with linespoints lw 2 pt 6 dt 2 lc rgb "#c0392b" title "floor, trace on disk", \
     ""             using 1:($4/1000) with linespoints lw 2 pt 5 lc rgb "#2471a3" title "bridge, trace on tmpfs", \
     ""             using 1:($5/1000) with linespoints lw 2 pt 4 dt 2 lc rgb "#2471a3" title "floor, trace on tmpfs", \
     ""             using 1:($6/1000) with linespoints lw 2 pt 9 lc rgb "#7d3c98" title "bridge, libraries in quorvanejni-host, disk", \
     ""             using 1:($7/1000) with linespoints lw 2 pt 11 lc rgb "#148f77" title "bridge, libraries in quorvanejni-host, tmpfs", \
     ""             using 1:($8/1000) with linespoints lw 2 pt 9 dt 3 lc rgb "#7d3c98" title "64-bit JVM's bridge (host), disk", \
     ""             using 1:($9/1000) with linespoints lw 2 pt 11 dt 3 lc rgb "#148f77" title "64-bit JVM's bridge (host), tmpfs"
