/* Runs two commands alternately, each run a process of its own with its output discarded, and
   prints the median CPU time (user + system, from wait4) of each and their ratio, then the same
   for the least of each (the runs least disturbed by the rest of the machine). Alternating runs
   share whatever else the machine is doing.
   usage: cpu-ratio RUNS COMMAND_A... -- COMMAND_B...  */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../cpu-run.h"

static double run(char **argv) { return run_cpu(argv, 0); }

int main(int argc, char **argv) {
  int split = 0;
  for (int i = 2; i < argc; ++i)
    if (strcmp(argv[i], "--") == 0) split = i;
  const int runs = argc > 1 ? atoi(argv[1]) : 0;
  if (runs < 1 || split < 3 || split == argc - 1) {
    fprintf(stderr, "usage: %s RUNS COMMAND_A... -- COMMAND_B...\n", argv[0]);
    return 2;
  }
  argv[split] = NULL;
  char **a = argv + 2, **b = argv + split + 1;
  double *ta = malloc(sizeof(double) * (size_t)runs), *tb = malloc(sizeof(double) * (size_t)runs);
  for (int i = 0; i < 3; ++i) run(a), run(b); /* warm the caches */
  for (int i = 0; i < runs; ++i) ta[i] = run(a), tb[i] = run(b);
  const double ma = median(ta, runs), mb = median(tb, runs); /* sorts both */
  printf("%.2f %.2f %.2f %.2f %.2f %.2f\n", 1000 * ma, 1000 * mb, mb / ma, 1000 * ta[0],
         1000 * tb[0], tb[0] / ta[0]);
  free(ta);
  free(tb);
  return 0;
}
