/* A C program of an integrator's that calls the plug-in's bounded runtime: built against
 * the installed headers and plug-in only (through pkg-config or find_package). */
#include <stdio.h>
#include <string.h>

#include "bounded.h"

int main(void) {
  char text[8];
  int n = snprintf_s(text, sizeof text, sizeof text - 1, "%d-%s", 42, "ok");
  if (n != 5 || strcmp(text, "42-ok") != 0) {
    fprintf(stderr, "snprintf_s: %d \"%s\", expected 5 \"42-ok\"\n", n, text);
    return 1;
  }
  /* Longer than count (7): -1, and the first 7 characters kept, never more. */
  n = snprintf_s(text, sizeof text, sizeof text - 1, "%s", "longer than eight");
  if (n != -1 || strcmp(text, "longer ") != 0) {
    fprintf(stderr, "snprintf_s past count: %d \"%s\", expected -1 \"longer \"\n", n, text);
    return 1;
  }
  printf("caller: snprintf_s ok\n");
  return 0;
}
