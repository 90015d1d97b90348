/* The launch's barest floor: a process that prints a line and ends, with only the C library. */
#include <stdio.h>

int main(void) {
  puts("hello");
  return 0;
}
