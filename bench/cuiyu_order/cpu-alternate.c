/* Runs commands in turn, round after round, each run a process of its own with its output
   discarded, and prints each command's median CPU time (user + system, from wait4, its children
   included) and its ratio to the first command's, then the same for the least of each run (the
   runs least disturbed by the rest of the machine). Before every run, PREPARE runs untimed (it
   puts back what the last run changed). Runs of the commands alternate, so they share whatever
   else the machine is doing.
   usage: cpu-alternate RUNS PREPARE... -- FIRST... -- OTHER... [-- OTHER...]  */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../cpu-run.h"

enum { kMaxCommands = 8 };

static double run(char **argv) { return run_cpu(argv, 1); }

int main(int argc, char **argv) {
  const int runs = argc > 1 ? atoi(argv[1]) : 0;
  char **commands[kMaxCommands + 1];
  int count = 0;
  commands[count++] = argv + 2; /* PREPARE */
  for (int i = 2; i < argc && count <= kMaxCommands; ++i) {
    if (strcmp(argv[i], "--") == 0) {
      argv[i] = NULL;
      commands[count++] = argv + i + 1;
    }
  }
  int empty = 0;
  for (int c = 0; c < count; ++c) empty |= commands[c][0] == NULL;
  if (runs < 1 || count < 3 || empty) {
    fprintf(stderr, "usage: %s RUNS PREPARE... -- FIRST... -- OTHER... [-- OTHER...]\n", argv[0]);
    return 2;
  }
  char **prepare = commands[0];
  const int timed = count - 1;
  double *times[kMaxCommands];
  for (int c = 0; c < timed; ++c) times[c] = malloc(sizeof(double) * (size_t)runs);
  for (int c = 0; c < timed; ++c) run(prepare), run(commands[c + 1]); /* warm the caches */
  for (int i = 0; i < runs; ++i) {
    for (int c = 0; c < timed; ++c) {
      run(prepare);
      times[c][i] = run(commands[c + 1]);
    }
  }
  /* One line per command: median ms, ratio of medians, least ms, ratio of the least. */
  const double first = median(times[0], runs), firstLeast = times[0][0];
  for (int c = 0; c < timed; ++c) {
    const double m = median(times[c], runs); /* sorts: [0] is then the least */
    printf("%.2f %.2f %.2f %.2f\n", 1000 * m, m / first, 1000 * times[c][0],
           times[c][0] / firstLeast);
    free(times[c]);
  }
  return 0;
}
