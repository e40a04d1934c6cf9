#include "install/progress_bars.h"
#include "app/setup_state.h"
#include <commctrl.h>

enum { PROGRESS_FULL = 200 };

// Bar positions are posted, not sent: a send waits while the user-interface thread
// repaints the bar (one to two milliseconds under Wine), which made the integrity check
// of a 30 MB archive three times slower. Posted messages keep their order, so the bars
// are full before the final message that follows them is handled. A position a bar was
// last given is not posted again.
static HWND shownPage;
static uint64_t shownValue[3];

void setProgress(int32_t pos1, uint32_t total1, int32_t pos2, uint32_t total2, int32_t pos3,
                 uint32_t total3) {
    const struct {
        int id;
        int32_t pos;
        uint32_t total;
    } bars[] = {{2013, pos1, total1}, {2014, pos2, total2}, {2015, pos3, total3}};
    HWND page = setup.pageWindow;
    if (page != shownPage) {
        shownPage = page;
        for (uint64_t& v : shownValue) v = UINT64_MAX;
    }
    for (int i = 0; i < 3; i++) {
        if (bars[i].pos == -1) continue;
        uint64_t value = bars[i].total ? static_cast<uint64_t>(static_cast<uint32_t>(bars[i].pos)) *
                                             PROGRESS_FULL / bars[i].total
                                       : 0;
        if (value == shownValue[i]) continue;
        shownValue[i] = value;
        PostMessageA(GetDlgItem(page, bars[i].id), PBM_SETPOS, static_cast<WPARAM>(value), 0);
    }
}
