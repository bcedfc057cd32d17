/* Stands in for a library of the Vulkan driver stack that leaks a block and
 * is unloaded before the leak check runs at exit. */
#include <stdlib.h>

void* volatile brimcast_unloaded_block;

void brimcast_leak_from_unloaded_library(void) {
    brimcast_unloaded_block = realloc(NULL, 128);
    brimcast_unloaded_block = NULL;
}
