# The benchmark picture drawn by gnuplot: the price bars of a CSV window
# (Date,Open,High,Low,Close), a panel above them with the 14-day rate of change
# and its zero line, 640x480 PNG.
# Usage: gnuplot -e "in='window.csv'; out='chart.png'" chart.gp
set datafile separator ','
period = 14
array C[400]
stats in skip 1 using (C[int($0) + 1] = $5) nooutput
n = STATS_records
roc(i) = i > period ? (C[i] - C[i - period]) / C[i - period] * 100 : NaN

set terminal png size 640,480 background '#000000'
set border lc rgb '#AA0000'
set tics textcolor rgb '#FFFFFF'
set output out
set multiplot
unset key
set xrange [0:n + 1]
set lmargin at screen 0.02
set rmargin at screen 0.98

# The panel: rate of change and the zero line.
set tmargin at screen 0.97
set bmargin at screen 0.76
set format x ''
plot in skip 1 using ($0 + 1):(roc($0 + 1)) with lines lc rgb '#5555FF', \
     0 with lines dt 3 lc rgb '#FFFFFF'

# The price bars: high-low, open and close ticks.
set tmargin at screen 0.72
set bmargin at screen 0.05
plot in skip 1 using ($0 + 1):2:4:3:5 with financebars lc rgb '#AAAAAA'
unset multiplot
