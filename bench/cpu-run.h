/* What the CPU timers of the benchmark scripts share: one timed run of a command and the median
   of the times. A header of static functions, so that each timer stays one file to compile. */
#ifndef CUIYU_BENCH_CPU_RUN_H
#define CUIYU_BENCH_CPU_RUN_H

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

/* Runs argv as a process of its own with its output discarded (and its errors, when
   quiet_errors) and gives its CPU time, user + system, its children included. A failed run ends
   the timer: a time of a command that did not do its work means nothing. */
static double run_cpu(char** argv, int quiet_errors) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (quiet_errors)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, NULL, argv, environ) != 0) {
        perror(argv[0]);
        exit(2);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s%s%s failed\n", argv[0], argv[1] ? " " : "", argv[1] ? argv[1] : "");
        exit(2);
    }
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

static int ascending(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

/* Sorts times: times[0] is then the least. */
static double median(double* times, int n) {
    qsort(times, (size_t)n, sizeof *times, ascending);
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

#endif
