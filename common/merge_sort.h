// A stable merge sort of a list of 32-bit indices, bottom up: runs of 1, 2, 4 ...
// entries are merged from one list into the other, the left run first on ties.
// scratch holds n entries. A few hundred bytes of code where the library's stable
// sort takes kilobytes, at the same speed for the lists the setup sorts.
#pragma once
#include <stdint.h>
#include <string.h>

// before(x, y) is true when x goes strictly before y.
template <class Before>
void mergeSort(uint32_t* list, uint32_t* scratch, uint32_t n, Before before) {
    uint32_t* from = list;
    uint32_t* to = scratch;
    for (uint32_t width = 1; width < n; width *= 2) {
        for (uint32_t start = 0; start < n; start += 2 * width) {
            uint32_t mid = n - start > width ? start + width : n;
            uint32_t end = n - mid > width ? mid + width : n;
            uint32_t i = start, j = mid, k = start;
            while (i < mid && j < end) to[k++] = before(from[j], from[i]) ? from[j++] : from[i++];
            while (i < mid) to[k++] = from[i++];
            while (j < end) to[k++] = from[j++];
        }
        uint32_t* merged = to;
        to = from;
        from = merged;
    }
    if (from != list) memcpy(list, from, (size_t)n * sizeof *list);
}
