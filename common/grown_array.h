// An array of plain items that doubles when full, for lists whose length is known only
// once they are read through.
#pragma once
#include <stdint.h>
#include <stdlib.h>

// Makes room in *items for one more beyond count. false when memory ran out (the array
// is then as it was).
template <typename T> bool growArray(T** items, uint32_t count, uint32_t* capacity) {
    if (count < *capacity) return true;
    uint32_t grown = *capacity ? *capacity * 2 : 32;
    void* bigger = realloc(*items, grown * sizeof(T));
    if (!bigger) return false;
    *items = static_cast<T*>(bigger);
    *capacity = grown;
    return true;
}
